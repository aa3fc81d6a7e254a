// The plug-in host: scanning the plug-in folder by category, creating servers, the host object,
// and libraries that are not plug-ins.
#include "framework/UAppFrame.h"
#include "framework/UPluginHost.h"
#include "platform/storage/CompoundFileError.h"
#include "tests/framework/plugins/PluginKit.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

using namespace pemtrix;

namespace {

// These tests drive the plug-in host against real shared objects from the Plugins folder beside
// the executable, or from copies in a scratch folder. The fixture builds a loaded frame and then a
// host object. A TPluginList is made for one category, filled by ScanFolder and then asked to
// create servers by index. Seen reads back through the probe interface what a created server was
// told by the host. The last test calls the host object directly.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Host = TInterfacePtr<IOCClientV1>(new TOCAppFrameClient);
    }
    // Only the frame goes here. Host is a fixture member, so it keeps its reference until the
    // fixture itself is destroyed.
    void TearDown() override { Frame.reset(); }

    static std::string BuiltPlugins() {
        return QCoreApplication::applicationDirPath().toStdString() + "/Plugins";
    }

    // Gives "name@library file" in list order, so one comparison checks the names, their order and
    // the library each came from.
    std::vector<std::string> Names(const TPluginList& l) {
        std::vector<std::string> v;
        for (int i = 0; i < l.GetCount(); ++i)
            v.push_back(l.GetServerName(i) + "@" +
                        QFileInfo(QString::fromStdString(l.Server(i).LibraryPath)).fileName().toStdString());
        return v;
    }

    std::unique_ptr<TAppFrame> Frame;
    TInterfacePtr<IOCClientV1> Host;
};

// Gives a pair of empty strings if the object has no probe interface. QueryInterface has already
// counted a reference, so Adopt takes it over without adding another. GetSeen returns allocated
// copies, which are freed here once converted.
std::pair<std::string, std::string> Seen(IOCPluginObject* o) {
    void* p = nullptr;
    if (o->QueryInterface(testplugin::ITestProbe::IID, &p) != S_OK) return {};
    auto probe = TInterfacePtr<testplugin::ITestProbe>::Adopt(static_cast<testplugin::ITestProbe*>(p));
    char16_t *a = nullptr, *e = nullptr;
    probe->GetSeen(&a, &e);
    std::pair<std::string, std::string> r{PluginTextToUtf8(a), PluginTextToUtf8(e)};
    std::free(a);
    std::free(e);
    return r;
}

} // namespace

TEST_F(PluginTest, ScanSortsServersIntoTheirCategories) {
    EXPECT_EQ(PluginFolder(), BuiltPlugins());
    TPluginList images(CATID_ImageServer), second(CATID_SecondServer);
    images.ScanFolder(PluginFolder(), Host.Get());
    second.ScanFolder(PluginFolder(), Host.Get());
    EXPECT_EQ(Names(images), (std::vector<std::string>{"スキャナー A@image.so", "Scanner B@image.so"}));
    // The entry of image.so comes before those of second.so, and a class offered by two libraries
    // stays listed once for each.
    EXPECT_EQ(Names(second), (std::vector<std::string>{"共有サーバー@image.so", "共有サーバー (2)@second.so",
                                                       "作れないサーバー@second.so"}));
    EXPECT_TRUE(images.Server(1).CLSID == testplugin::CLSID_ScanB);
    EXPECT_TRUE(second.Server(0).CLSID == second.Server(1).CLSID); // one class, two libraries
    EXPECT_THROW(images.Server(2), EListError);

    // A server is made through its own library and is handed the host.
    auto object = images.CreateServer(0, Host.Get());
    ASSERT_TRUE(object);
    // The second string is the expansion of "[$(AppName)]", so this also shows that creation
    // handed the host to the server.
    EXPECT_EQ(Seen(object.Get()), std::make_pair(std::string("PemtrixVer.3"), std::string("[PemtrixVer.3]")));
    EXPECT_TRUE(second.CreateServer(1, Host.Get()));

    // A listed class the library cannot make raises the failure code.
    try {
        second.CreateServer(2, Host.Get());
        FAIL() << "no exception";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), CLASS_E_CLASSNOTAVAILABLE);
    }
}

TEST_F(PluginTest, EmptyOrMissingFolderGivesEmptyLists) {
    TPluginList list(CATID_ImageServer);
    list.ScanFolder(test::ScratchDir(), Host.Get());
    list.ScanFolder(test::ScratchDir() + "/none", Host.Get());
    list.ScanFolder("", Host.Get());
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(PluginTest, FilesThatAreNotPluginsAreSkipped) {
    const QString dir = QString::fromStdString(test::ScratchDir());
    const QString built = QString::fromStdString(BuiltPlugins());
    ASSERT_TRUE(QFile::copy(built + "/image.so", dir + "/image.so"));
    ASSERT_TRUE(QFile::copy(built + "/broken.so", dir + "/broken.so"));
    ASSERT_TRUE(QFile::copy(built + "/second.so", dir + "/loose.so"));
    // The content is a copy of second.so, so what can rule this file out is its permissions, not
    // its code.
    QFile::setPermissions(dir + "/loose.so", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                                 QFile::WriteOther | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(built + "/second.so", dir + "/second.plugin"));
    {
        QFile garbage(dir + "/garbage.so");
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be
        // read as part of the escape.
        garbage.write("\x7f"
                      "ELF but not really");
    }
    QDir().mkpath(dir + "/folder.so");

    TPluginList images(CATID_ImageServer), second(CATID_SecondServer);
    images.ScanFolder(dir.toStdString(), Host.Get());
    second.ScanFolder(dir.toStdString(), Host.Get());
    // What is left comes from image.so alone: two image servers and one shared server.
    EXPECT_EQ(images.GetCount(), 2);
    EXPECT_EQ(Names(second), (std::vector<std::string>{"共有サーバー@image.so"}));

    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {{"garbage.so", "garbage.so"},
                 {"broken.so", "no DllGetClassObject entry"},
                 {"loose.so", "writable by other users"},
                 {"second.plugin", "not a shared object"},
                 {"missing.so", "cannot be read"}};
    // Creating directly by path skips the folder scan, so each file is refused by the loader
    // itself. The reason is read before the next call can replace it.
    for (const auto& c : cases) {
        TInterfacePtr<IOCPluginObject> object;
        EXPECT_EQ(CreatePluginObject((dir + "/" + c.file).toStdString(), CLSID_ServerEnumerator, Host.Get(),
                                     object),
                  CO_E_DLLNOTFOUND)
            << c.file;
        EXPECT_FALSE(object);
        EXPECT_NE(LastPluginLoadError().find(c.reason), std::string::npos) << LastPluginLoadError();
    }

    // A server whose library has gone raises the not-found code.
    QFile::remove(dir + "/image.so");
    // The list still holds the entry from its scan, so index 0 is valid and the error comes from
    // loading, not from the list.
    EXPECT_THROW(images.CreateServer(0, Host.Get()), EOleSysError);
}

TEST_F(PluginTest, HostObjectAnswers) {
    // Outputs start as a non-null junk pointer, so a call that leaves its output untouched cannot
    // pass for one that clears it.
    char16_t* text = reinterpret_cast<char16_t*>(0x1);
    ASSERT_EQ(Host->GetRegistryKey(&text), S_OK);
    EXPECT_EQ(PluginTextToUtf8(text), "Software\\Tessaline\\Pemtrix\\1.0\\Settings");
    std::free(text);

    // An undefined macro fails with the safe-call code and a cleared output.
    text = reinterpret_cast<char16_t*>(0x1);
    EXPECT_EQ(Host->ExpandMacro(u"$(NoSuchMacro)", &text), E_UNEXPECTED);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(Host->ExpandMacro(u"日本語 $(AppName)", &text), S_OK);
    EXPECT_EQ(PluginTextToUtf8(text), "日本語 PemtrixVer.3");
    std::free(text);

    void* window = reinterpret_cast<void*>(0x1);
    QApplication::setActiveWindow(nullptr);
    EXPECT_LT(Host->GetActiveFormHandle(&window), 0);
    EXPECT_EQ(window, nullptr);
    QWidget form;
    form.show();
    QApplication::setActiveWindow(&form);
    // Activation is asynchronous, so the handle is asked for only once the window is really
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(Host->GetActiveFormHandle(&window), S_OK);
    EXPECT_EQ(window, &form);

    void* p = nullptr;
    EXPECT_EQ(Host->QueryInterface(IOCClientV1::IID, &p), S_OK);
    // The successful query added a reference, which has to be given back.
    static_cast<IOCClientV1*>(p)->_Release();
}
