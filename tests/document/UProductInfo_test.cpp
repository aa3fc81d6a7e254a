// Product and creator records and the product database: captions, identities, the entries of a
// new and of a saved database, the database's place for the user, and a database that is damaged.
#include "document/UProductInfo.h"

#include "document/ULabelSheetInfo.h"

#include "docfixtures.h"
#include "framework/UAppFrame.h"
#include "framework/UDocFile.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace pemtrix {
namespace {

using namespace test;

// Product records get their captions, are copied and compared by identity, and are stored in and
// read back from a database file. SaveInfo and DeleteInfo work on the opened database, and Save is
// what brings saved records to the disk, so the tests call Open first and reopen the file in a
// second object to see what was written. The database tests share a fixture that sends the user's
// folders to a scratch directory and collects message boxes instead of showing them. Damaged files
// and the stored byte order of the identities are tested on files of their own.
std::vector<std::string> Captions(const TProductInfo& R) {
    std::vector<std::string> out;
    for (int i = 0; i < R.Items()->Count(); ++i) out.push_back(R.Items()->Items(i)->FieldName());
    return out;
}

TEST(ProductInfo, CaptionsAreEnsuredWithoutLosingItems) {
    TProductInfo record(nullptr);
    EXPECT_EQ(Captions(record), (std::vector<std::string>{"メインタイトル", "サブタイトル", "担当者",
                                                          "コピーライト", "バージョン", "日付", "自由項目1",
                                                          "自由項目2", "自由項目3", "自由項目4"}));
    // From an older document: item 6 captioned otherwise gets its caption back, item 8 keeps its
    // own; the twelfth item stays.
    record.Items()->Items(6)->SetFieldName("備考");
    record.Items()->Items(8)->SetFieldName("印刷所");
    record.Items()->Add()->SetFieldName("追加1");
    record.Items()->Add()->SetFieldName("追加2");
    // Only item 6 is changed back here: item 8 keeps its other caption, and the two added items
    // raise the count from ten to twelve without being cut off.
    record.EnsureCaptions();
    const auto c = Captions(record);
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[6], "自由項目1");
    EXPECT_EQ(c[8], "印刷所");
    EXPECT_EQ(c[11], "追加2");

    TProductInfo other(nullptr);
    // Two new records with the same captions and no text still differ, so identity does not come
    // from the contents. Assign copies it along with the items.
    EXPECT_FALSE(other.SameIdentity(&record));
    record.Items()->Items(0)->Info()->SetText("一行目\r\n二行目");
    other.Assign(&record);
    EXPECT_TRUE(other.SameIdentity(&record));
    // The text is kept as lines and each line is ended with a line break when read back, so the
    // result has one more than was set.
    EXPECT_EQ(other.Items()->Items(0)->Info()->Text(), "一行目\r\n二行目\r\n");
    EXPECT_EQ(other.Items()->Count(), 12);
}

class ProductDB : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterForDocumentTests();
        Root = ScratchDir();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Root + "/data"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        ResetFrameSystemHooks();
        // The hook reads Root through the captured fixture, so TearDown has to reset it before the
        // fixture is destroyed.
        FrameSystemHooks().ExecutableFile = [this] { return Root + "/bin/pemtrix"; };
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        // Answers at once with mrOk, so a test never waits for a user, and keeps the text for
        // later checks.
        Frame->OnMessageBox = [this](const std::string& m, const std::vector<TBitBtnKind>&, int, int) {
            Messages.push_back(m);
            return mrOk;
        };
    }
    void TearDown() override {
        // The frame goes first, while the hooks it was created under are still in place.
        Frame.reset();
        ResetFrameSystemHooks();
    }
    std::string Root;
    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Messages;
};

TEST_F(ProductDB, LivesInTheUsersSystemFolderNotBesideTheProgram) {
    // The placeholder leads to a path under the data folder set in SetUp, although the program is
    // said to be in Root/bin. A plain path, as in the next check, passes through unchanged.
    EXPECT_EQ(ProductDBFileName("$(ProductDB)"), Root + "/data/PemtrixVer.3/1.0/System/pemtrix.qdb");
    EXPECT_EQ(ProductDBFileName(Root + "/elsewhere/my.qdb"), Root + "/elsewhere/my.qdb");
}

TEST_F(ProductDB, ANewDatabaseReachesTheDiskOnlyWithARecord) {
    TProductDB db;
    db.Open();
    EXPECT_EQ(db.FileName(), Root + "/data/PemtrixVer.3/1.0/System/pemtrix.qdb");
    // A new database already has five entries that do not count as products. The creator record is
    // one of them, at entry 0, which is why it has an overall index below but no product index.
    EXPECT_EQ(db.EntryCount(), 5);
    EXPECT_EQ(db.GetProductCount(), 0);
    EXPECT_FALSE(db.Modified());
    TProductInfo creator(nullptr);
    db.GetCreatorJ(&creator);
    EXPECT_EQ(Captions(creator).size(), 11u);
    EXPECT_EQ(Captions(creator)[7], "ホームページ");
    EXPECT_EQ(db.IndexOfProduct(&creator), -1);
    EXPECT_EQ(db.IndexOf(&creator), 0);
    EXPECT_THROW(db.GetProduct(0, &creator), EListError);
    // Opening and reading leave the disk untouched; the file appears only once a record has been
    // saved.
    EXPECT_FALSE(std::filesystem::exists(db.FileName()));

    TProductInfo first(nullptr), second(nullptr);
    first.Items()->Items(0)->Info()->SetText("一つ目");
    second.Items()->Items(0)->Info()->SetText("二つ目");
    db.SaveInfo(&first);
    db.SaveInfo(&second);
    first.Items()->Items(1)->Info()->SetText("副題");
    db.SaveInfo(&first); // the same identity: written into its own entry
    // Three calls of SaveInfo give two products, since the third carries the identity of the
    // first. The second record also keeps its index 1.
    EXPECT_EQ(db.GetProductCount(), 2);
    EXPECT_EQ(db.IndexOfProduct(&second), 1);
    EXPECT_TRUE(db.Modified());
    db.Save();
    EXPECT_FALSE(db.Modified());

    TProductDB again(nullptr, db.FileName());
    again.Open();
    TProductInfo read(nullptr);
    again.GetProduct(0, &read);
    EXPECT_TRUE(read.SameIdentity(&first));
    EXPECT_EQ(read.Items()->Items(1)->Info()->Text(), "副題\r\n");
    // The record is found by identity, and the one after it moves up, so product 0 is now the
    // second record.
    again.DeleteInfo(&first);
    EXPECT_EQ(again.GetProductCount(), 1);
    again.GetProduct(0, &read);
    EXPECT_TRUE(read.SameIdentity(&second));
}

TEST_F(ProductDB, ADamagedDatabaseIsSetAsideAndANewOneBegins) {
    const std::string dir = Root + "/db";
    std::filesystem::create_directories(dir);
    // A file that is no compound file, and one whose first entry holds another class.
    const std::string garbage = dir + "/garbage.qdb";
    // The temporary stream is closed at the end of the statement, so the whole text is in the file
    // before a database opens it.
    std::ofstream(garbage) << "not a database";
    const std::string foreign = dir + "/foreign.qdb";
    {
        TProductDB db(nullptr, foreign);
        db.Open();
        db.SaveInfo(std::make_unique<TProductInfo>(nullptr).get());
        db.Save();
        TFileStorage f(foreign, 2);
        TDocStreamList entries(&f, "Infos\\NameList");
        // Entry 0 of a valid database is overwritten with a component of another class under the
        // usual name. The file stays a readable compound file, so the damage shows only when the
        // entry is read. Leaving the block releases the stream before the storage, and both before
        // the loop reads the file.
        auto s = entries.OpenStream(0, kModeCreate);
        TLabelSheetInfo other(nullptr);
        WriteComponentRes(s.get(), "ProductInfo", &other);
    }
    for (const std::string& file : {garbage, foreign}) {
        std::ifstream in(file, std::ios::binary);
        // Read before Open, because Open moves the file away; the copy set aside must match these
        // bytes exactly.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Messages.clear();
        TProductDB db(nullptr, file);
        db.Open();
        EXPECT_EQ(db.EntryCount(), 5) << file;
        EXPECT_EQ(db.SetAsideFile(), file + ".damaged") << file;
        std::ifstream aside(db.SetAsideFile(), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()),
                  bytes);
        ASSERT_EQ(Messages.size(), 1u) << file;
        EXPECT_NE(Messages[0].find(db.SetAsideFile()), std::string::npos) << Messages[0];
        // The new database exists only in memory at this point, so nothing is left under the old
        // name.
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    // A second damaged file of the same name does not replace the first one set aside.
    std::ofstream(garbage) << "damaged again";
    // The loop has already left garbage.qdb.damaged behind, so the next free name gets a number.
    TProductDB db(nullptr, garbage);
    db.Open();
    EXPECT_EQ(db.SetAsideFile(), garbage + ".damaged1");
}

// The identities as the platform stores GUIDs, read by Python's uuid from the file that olefile
// reads.
TEST_F(ProductDB, IdentitiesAreStoredInTheGuidByteOrder) {
    TProductDB db(nullptr, Root + "/guid.qdb");
    db.Open();
    TProductInfo product(nullptr);
    db.SaveInfo(&product);
    db.Save();
    const std::string script = Root + "/guid.py";
    // The script takes the last name in the list, which is the product just saved. It then
    // searches for the GUID property and skips 10 bytes: 1 for the name's length, 4 for the name,
    // 1 for the value type and 4 for the size of 16. The 16 bytes that follow are read with
    // bytes_le, where the first three fields are little-endian.
    std::ofstream(script)
        << "import olefile, sys, uuid\n"
           "f = olefile.OleFileIO(sys.argv[1])\n"
           "names = f.openstream('Infos/NameList').read()[4:].decode().split('\\r\\n')[:-1]\n"
           "data = f.openstream('Infos/' + names[-1]).read()\n"
           "at = data.index(b'\\x04GUID\\x0a\\x10\\x00\\x00\\x00') + 10\n"
           "print('{' + str(uuid.UUID(bytes_le=data[at:at + 16])).upper() + '}')\n";
    // Starts as a failure, so a program that never sets the code cannot pass for a successful run.
    int rc = -1;
    const std::string out = RunProgram({"/usr/bin/python3", script, db.FileName()}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, product.ID().ToString() + "\n");
}

} // namespace
} // namespace pemtrix
