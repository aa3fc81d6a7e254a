// Path-addressed structured storage over the compound-file engine.
#include "framework/Pathutil.h"
#include "framework/UDocFile.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// Turns a storage failure into a number that can be compared: the error code of an EOleSysError,
// or 0 if F returns normally. Other exception types pass through and fail the calling test.
int32_t CodeOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const EOleSysError& E) {
        return E.ErrorCode();
    }
    return 0;
}

// The stream is closed on return, so callers can open the same path again at once. Missing folders
// on the path are created along the way.
void WriteText(TDocStorage* Node, const std::string& Path, const std::string& Text) {
    TDocStream S(Node, Path, kModeCreate);
    S.WriteBuffer(Text.data(), int64_t(Text.size()));
}

// Opens with mode 0, for reading only, and takes the length from the stream itself, so embedded
// zero bytes survive.
std::string ReadText(TDocStorage* Node, const std::string& Path) {
    TDocStream S(Node, Path, 0);
    std::string T(size_t(S.Size()), '\0');
    S.ReadBuffer(T.data(), S.Size());
    return T;
}

// Reads the file from disk without going through the storage classes, and so shows what has really
// been written rather than pending edits.
std::vector<uint8_t> FileBytes(const std::string& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

} // namespace

// The low hex digit is the access mode and the next one the sharing mode. A sharing digit of 0
// becomes 0x10, exclusive, so 0x0001 gives 0x11. The value 0xFFFF stands apart: it asks for
// creation with exclusive read and write access, 0x1012.
TEST(UDocFile, ModeToSTGM) {
    struct Case {
        uint16_t Mode;
        uint32_t Flags;
    } Cases[] = {{0xFFFF, 0x1012}, {0x0000, 0x10}, {0x0001, 0x11}, {0x0002, 0x12}, {0x0010, 0x10},
                 {0x0020, 0x20},   {0x0032, 0x32}, {0x0040, 0x40}, {0x0041, 0x41}};
    for (auto& C : Cases) EXPECT_EQ(ModeToSTGM(C.Mode), C.Flags) << C.Mode;
    // Each value breaks one rule: access digits 3 and 4, sharing digits 5 and F, and a bit above
    // the low byte.
    for (uint16_t Bad : {0x0003, 0x0050, 0x00F0, 0x0100, 0x0004})
        EXPECT_EQ(CodeOf([&] { ModeToSTGM(Bad); }), STG_E_INVALIDFLAG) << Bad;
}

TEST(UDocFile, NodesReuseOpenStoragesOfSharedLeadingElements) {
    TTemporaryStorage Root;
    TDocStorage AB(&Root, "a\\b", true);
    TDocStorage AX(&Root, "a\\x", true);
    TDocStorage Z(&Root, "z", true);
    // A chain starts with the root and has one open storage per path element, so a\b gives three
    // entries and index 1 is the storage of a.
    ASSERT_EQ(AB.Chain().size(), 3u);
    // "A" matches "a" without regard to case: the open storage of a is reused.
    TDocStorage AC(&Root, "A\\c", true);
    EXPECT_EQ(AC.Chain()[1], AB.Chain()[1]);
    EXPECT_EQ(AX.Chain()[1], AB.Chain()[1]);
    // The deepest sharer wins; it is the one found first on a tie.
    TDocStorage ABD(&Root, "a\\b\\d", true);
    // Nodes for a\b, a\x and A\c share only a with this path, while the first also shares b, so
    // its storage is reused one level deeper.
    EXPECT_EQ(ABD.Chain()[2], AB.Chain()[2]);
    // A node that shares nothing is not taken.
    TDocStorage Q(&Root, "q", true);
    EXPECT_NE(Q.Chain()[1], Z.Chain()[1]);
    // The root lists the nodes opened on it but not itself: AB, AX, Z, AC, ABD and Q. A node
    // leaves the list when it is destroyed, as the block below shows.
    EXPECT_EQ(Root.OpenNodes().size(), 6u);
    {
        TDocStorage Tmp(&AB, "..\\b", false);
        EXPECT_EQ(Tmp.Path(), "a\\b");
        EXPECT_EQ(Root.OpenNodes().size(), 7u);
    }
    EXPECT_EQ(Root.OpenNodes().size(), 6u);
    // The path starts at a\b, two levels deep. Two steps up reach the root, and the third would
    // leave it.
    EXPECT_THROW(TDocStorage(&AB, "..\\..\\..", false), EPathUtil);
}

TEST(UDocFile, CreatingAStreamCreatesItsFolders) {
    TTemporaryStorage Root;
    EXPECT_FALSE(Root.StorageExists("one"));
    WriteText(&Root, "one\\two\\data", "hello");
    EXPECT_TRUE(Root.StorageExists("one\\two"));
    EXPECT_TRUE(Root.StreamExists("ONE\\Two\\data"));
    EXPECT_EQ(ReadText(&Root, "one\\two\\data"), "hello");
    // Opening without create needs the folders.
    EXPECT_EQ(CodeOf([&] { TDocStream S(&Root, "missing\\data", 2); }), STG_E_FILENOTFOUND);
    // The failed open must not leave the folder behind as a side effect.
    EXPECT_FALSE(Root.StorageExists("missing"));
    EXPECT_FALSE(Root.StreamExists("missing\\folder\\data"));
    EXPECT_FALSE(Root.StreamExists("one\\two")); // a storage, not a stream
    // Element names the format cannot hold fail and never get cut short.
    EXPECT_EQ(CodeOf([&] { WriteText(&Root, std::string(32, 'n'), "x"); }), STG_E_INVALIDNAME);
    EXPECT_EQ(CodeOf([&] { WriteText(&Root, "a:b", "x"); }), STG_E_INVALIDNAME);
    // Had the name of 32 characters been cut to the 31 that fit, a stream of this name would now
    // exist.
    EXPECT_FALSE(Root.StreamExists(std::string(31, 'n')));
}

TEST(UDocFile, DeleteMoveCopyAndNames) {
    TTemporaryStorage Root;
    WriteText(&Root, "s\\b", "1");
    WriteText(&Root, "s\\aa", "2");
    WriteText(&Root, "s\\C", "3");
    TDocStorage S(&Root, "s", false);
    // The unnamed node is gone at the end of the statement, but the storage it created stays.
    TDocStorage(&S, "sub", true);
    TStringList Names;
    S.GetStreamNames(&Names);
    // Names come in the order of the compound file: shorter ones first, then by letter without
    // regard to case. That puts C after b and aa last.
    EXPECT_EQ(Names.Text(), "b\r\nC\r\naa\r\n");
    Names.Clear();
    S.GetStorageNames(&Names);
    EXPECT_EQ(Names.Text(), "sub\r\n");

    S.MoveElement("aa", "sub\\moved");
    EXPECT_FALSE(S.StreamExists("aa"));
    EXPECT_EQ(ReadText(&S, "sub\\moved"), "2");
    S.MoveElement("\\s\\b", "..\\top"); // paths from the root and upward
    EXPECT_EQ(ReadText(&Root, "top"), "1");

    // Deleting reports whether there was something to delete. A missing element, or a missing
    // folder on the way to it, gives false and not an exception.
    EXPECT_TRUE(S.DeleteElement("C"));
    EXPECT_FALSE(S.DeleteElement("C"));
    EXPECT_FALSE(S.DeleteElement("nofolder\\C"));

    TTemporaryStorage Other;
    TDocStorage Dest(&Other, "copy", true);
    S.CopyTo(&Dest);
    // The copy takes the contents of s and not s itself, so the path is copy\sub\moved without an
    // s in between.
    EXPECT_EQ(ReadText(&Other, "copy\\sub\\moved"), "2");
    // A node at any depth gives the file name of its root's storage; a null pointer or a node
    // attached to nothing gives an empty string.
    EXPECT_EQ(GetStorageFileName(&Dest), Other.Storage()->FileName());
    EXPECT_EQ(GetStorageFileName(nullptr), "");
    TDocStorage Empty;
    EXPECT_EQ(GetStorageFileName(&Empty), "");
}

TEST(UDocFile, StreamSeekAndSetSize) {
    TTemporaryStorage Root;
    TDocStream S(&Root, "s", kModeCreate);
    S.WriteBuffer("abcdefgh", 8);
    // Three back from the end of 8 bytes is offset 5, which holds f.
    EXPECT_EQ(S.Seek(-3, soEnd), 5);
    char C;
    S.ReadBuffer(&C, 1);
    EXPECT_EQ(C, 'f');
    S.SetSize(4); // the position moves to the new size
    EXPECT_EQ(S.Position(), 4);
    EXPECT_EQ(S.Size(), 4);
    // Counts of zero or less transfer nothing and return 0; they do not raise an error.
    EXPECT_EQ(S.Read(&C, 0), 0);
    EXPECT_EQ(S.Write(&C, -1), 0);
    TDocStream R(&Root, "s", 0);
    EXPECT_EQ(CodeOf([&] { R.Write("x", 1); }), STG_E_ACCESSDENIED);
}

TEST(UDocFile, NameListsNumberNamesAndSaveThemselves) {
    TTemporaryStorage Root;
    {
        TDocStreamList L(&Root, "Pictures\\NameList");
        EXPECT_EQ(L.Prefix(), "NameList");
        EXPECT_TRUE(Root.StreamExists("Pictures\\NameList"));
        for (int I = 0; I < 3; ++I) EXPECT_EQ(L.AddNewName(), I);
        L.DeleteStream(1);
        EXPECT_EQ(L.Count(), 2);
        // The counter tells how many numbers have been handed out, not how many names are left, so
        // deleting one does not lower it.
        EXPECT_EQ(L.Counter(), 3);
        EXPECT_FALSE(L.StreamExists(2)); // index equal to the count
        EXPECT_FALSE(L.StreamExists(0)); // named but never written
        L.OpenStream(0, kModeCreate)->WriteBuffer("pic", 3);
        EXPECT_TRUE(L.StreamExists(0));
        // Indexes close up after a deletion: NameList2 moved from index 2 to 1, so an index held
        // across a DeleteStream may refer to another name.
        EXPECT_EQ(L.GetPath(1), "Pictures\\NameList2");
    }
    std::string Raw = ReadText(&Root, "Pictures\\NameList");
    // The stream starts with the counter as four little-endian bytes, followed by one name per
    // CRLF line. The explicit length of 4 is needed because the literal contains zero bytes.
    EXPECT_EQ(Raw, std::string("\x03\0\0\0", 4) + "NameList0\r\nNameList2\r\n");
    // Loading does not save, and names are never handed out twice.
    TDocStorageList L(&Root, "Pictures\\NameList");
    EXPECT_EQ(L.Count(), 2);
    // AddNewName returns the position in the list, while the number in the name comes from the
    // counter. Here they differ: index 2, name NameList3.
    EXPECT_EQ(L.AddNewName(), 2);
    EXPECT_EQ(L[2], "NameList3");
    L.OpenStorage(2, true);
    EXPECT_TRUE(Root.StorageExists("Pictures\\NameList3"));
    L.DeleteStorage(2);
    EXPECT_FALSE(Root.StorageExists("Pictures\\NameList3"));
}

TEST(UDocFile, NameListsFromFilesStayInsideTheirFolder) {
    TTemporaryStorage Root;
    WriteText(&Root, "Secret", "keep");
    // The list is built by hand with a counter of 5 and three entries: one that climbs out of the
    // folder, a valid one, and one of 40 characters, too long for an element name. The last has no
    // line end and still counts as an entry.
    WriteText(&Root, "List\\L", std::string("\x05\0\0\0", 4) + "..\\Secret\r\nok\r\n" + std::string(40, 'x'));
    TDocStreamList L(&Root, "List\\L");
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L.Counter(), 5);
    // Bad names are kept in the list, so the others keep their indexes, and are refused when a
    // path is needed. StreamExists answers false for them without throwing.
    EXPECT_EQ(CodeOf([&] { L.GetPath(0); }), STG_E_INVALIDNAME);
    EXPECT_EQ(CodeOf([&] { L.DeleteStream(0); }), STG_E_INVALIDNAME);
    EXPECT_EQ(CodeOf([&] { L.OpenStream(0, 0); }), STG_E_INVALIDNAME);
    EXPECT_FALSE(L.StreamExists(0));
    EXPECT_FALSE(L.StreamExists(2));
    EXPECT_EQ(ReadText(&Root, "Secret"), "keep");
    EXPECT_EQ(L.GetPath(1), "List\\ok");
}

// A new number lies at or above the counter and above each listed number with the same prefix, and
// then moves past stored elements. In the second case the counter is 1 but p9 matches without
// regard to case, so P10 follows. In the third, P0 leads to 1, and the stored P1 and P2 push it to
// P3.
TEST(UDocFile, NewNamesSkipNamesAndElementsThatExist) {
    // A list stream from a file: its counter, its names; elements stored in its folder.
    struct Case {
        const char* What;
        int32_t Counter;
        std::vector<std::string> Names, Elements, Next;
    } Cases[] = {
        {"a sound list", 3, {"P0", "P2"}, {"P0", "P2"}, {"P3", "P4"}},
        {"a counter below the names", 1, {"P0", "P5", "p9", "P1x"}, {"P5"}, {"P10", "P11"}},
        {"an element that is not listed", 0, {"P0"}, {"P0", "P1", "P2"}, {"P3", "P4"}},
        {"a negative counter", -7, {}, {"P0"}, {"P1", "P2"}},
        {"other prefixes and numbers", 2, {"Q9", "P", "P-4", "P00000000001"}, {}, {"P2", "P3"}},
    };
    for (const auto& C : Cases) {
        TTemporaryStorage Root;
        std::string List(4, '\0');
        // Writes the counter low byte first. The cast to unsigned keeps the bit pattern of
        // negative values: -7 is stored as F9 FF FF FF.
        for (int I = 0; I < 4; ++I) List[size_t(I)] = char(uint32_t(C.Counter) >> (8 * I));
        for (const auto& N : C.Names) List += N + "\r\n";
        WriteText(&Root, "F\\P", List);
        for (const auto& E : C.Elements) WriteText(&Root, "F\\" + E, "stored " + E);
        TDocStreamList L(&Root, "F\\P");
        for (const auto& Want : C.Next) {
            const int I = L.AddNewName();
            EXPECT_EQ(L[I], Want) << C.What;
            // The stream is opened with kModeCreate, so a name that was already in use would put
            // stored data at risk. The check after this loop reads the old elements back for that
            // reason.
            L.OpenStream(I, kModeCreate)->WriteBuffer("new", 3);
        }
        // Nothing stored was replaced.
        for (const auto& E : C.Elements) EXPECT_EQ(ReadText(&Root, "F\\" + E), "stored " + E) << C.What;
    }
}

TEST(UDocFile, ModifiedFollowsEveryWrite) {
    TTemporaryStorage Root;
    Root.SetModified(false);
    EXPECT_FALSE(Root.GetModified());
    Root.SetModified(true);
    EXPECT_TRUE(Root.GetModified());
    Root.SetModified(false);
    // Two edits within the same clock tick still read as modified.
    WriteText(&Root, "a", "1");
    EXPECT_TRUE(Root.GetModified());
    Root.SetModified(false);
    {
        TDocStream S(&Root, "a", 2);
        S.WriteBuffer("2", 1);
    }
    // Writing through a stream opened on an existing element marks the root as modified, just as
    // creating one does.
    EXPECT_TRUE(Root.GetModified());
    Root.SetModified(false);
    EXPECT_FALSE(Root.GetModified());
    TDocStream R(&Root, "a", 0);
    char C;
    R.ReadBuffer(&C, 1);
    // Opening and reading must leave the state alone, or merely looking at a document would make
    // it count as edited.
    EXPECT_FALSE(Root.GetModified());
    EXPECT_GT(Root.GetModifiedTime(), 40000.0); // a date after 2009, in UTC days
}

TEST(UDocFile, FileRootsCreateOpenAndRefuse) {
    std::string P = test::ScratchDir() + "/file.cfb";
    {
        TFileStorage F(P, kModeCreate);
        EXPECT_EQ(F.Flags(), 0x12u);
        EXPECT_TRUE(fs::exists(P)) << "created at once";
        // The first root holds the file exclusively, so a second open is refused even within the
        // same process and even for reading.
        EXPECT_EQ(CodeOf([&] { TFileStorage Again(P, 0); }), STG_E_SHAREVIOLATION);
        WriteText(&F, "dir\\s", "data");
        EXPECT_TRUE(F.GetModified());
    } // released: saved
    TFileStorage R(P, 0);
    // Mode 0 gives read access with exclusive sharing, hence 0x10. Opening works here only because
    // the block above has released its root.
    EXPECT_FALSE(R.Writable());
    EXPECT_EQ(R.Flags(), 0x10u);
    EXPECT_EQ(ReadText(&R, "dir\\s"), "data");
    EXPECT_EQ(GetStorageFileName(&R), P);
    // Creation needs write access, even with CreateIfMissing.
    EXPECT_EQ(CodeOf([&] { TDocStorage N(&R, "new", true); }), STG_E_ACCESSDENIED);
    // A name list on a read-only root opens its stream for reading and creates nothing.
    EXPECT_EQ(CodeOf([&] { TDocStreamList L(&R, "dir\\List"); }), STG_E_FILENOTFOUND);
    EXPECT_EQ(CodeOf([&] { TFileStorage Bad(test::ScratchDir() + "/none.cfb", 0); }), STG_E_FILENOTFOUND);
}

TEST(UDocFile, OnlyACommitWritesAFileRoot) {
    std::string P = test::ScratchDir() + "/root.cfb";
    {
        TFileStorage F(P, kModeCreate);
        WriteText(&F, "s", "first");
    }
    // Pairs the inode with the contents. The bytes show whether the data changed, the inode
    // whether the file was replaced by another one under the same name.
    auto Identity = [&] {
        struct stat St;
        EXPECT_EQ(::stat(P.c_str(), &St), 0);
        return std::pair{St.st_ino, FileBytes(P)};
    };
    const auto Saved = Identity();
    {
        TFileStorage F(P, 2);
        WriteText(&F, "s", "second");
        WriteText(&F, "t", std::string(70000, 't'));
        // Asking and clearing the modified state, and the modification time, leave the file alone.
        EXPECT_TRUE(F.GetModified());
        EXPECT_GT(F.GetModifiedTime(), 40000.0);
        F.SetModified(false);
        EXPECT_FALSE(F.GetModified());
        EXPECT_EQ(Identity(), Saved);
        // Clearing the modified flag does not discard the edits: Commit still writes them. The new
        // inode shows that it puts a new file in place of the old one.
        F.Commit();
        EXPECT_NE(Identity().first, Saved.first);
        EXPECT_FALSE(F.GetModified());
    }
    TFileStorage R(P, 0);
    EXPECT_EQ(ReadText(&R, "s"), "second");
}

TEST(UDocFile, WorkingCopiesLoadAndSaveOverTheirFile) {
    std::string P = test::ScratchDir() + "/doc.cfb";
    {
        TFileStorage F(P, kModeCreate);
        WriteText(&F, "Sheets\\Sheet0", "first");
        // Clearing the flag does not keep the release from saving; the load below finds the
        // stream.
        F.SetModified(false);
    }
    TTemporaryStorage W;
    W.LoadFromFile(P);
    EXPECT_FALSE(W.GetModified());
    EXPECT_EQ(ReadText(&W, "Sheets\\Sheet0"), "first");
    WriteText(&W, "Sheets\\Sheet0", "second");
    WriteText(&W, "Sheets\\Sheet1", std::string(100000, 'z'));
    EXPECT_TRUE(W.GetModified());
    auto Before = FileBytes(P);
    EXPECT_EQ(ReadText(&W, "Sheets\\Sheet0"), "second");
    EXPECT_EQ(FileBytes(P), Before) << "edits stay in the working copy";
    W.SaveToFile(P);
    // Saving makes the working copy count as unmodified, and the file can then be opened
    // separately while the copy is still alive.
    EXPECT_FALSE(W.GetModified());
    TFileStorage R(P, 0);
    EXPECT_EQ(ReadText(&R, "Sheets\\Sheet0"), "second");
    EXPECT_EQ(ReadText(&R, "Sheets\\Sheet1"), std::string(100000, 'z'));
    // A failed load leaves the root usable.
    std::string NotCf = test::ScratchDir() + "/plain.txt";
    std::ofstream(NotCf) << "not a compound file at all, but long enough to have a header of some sort......";
    EXPECT_NE(CodeOf([&] { W.LoadFromFile(NotCf); }), 0);
    // The failed load kept the contents from before, including the text edited after the first
    // load.
    EXPECT_EQ(ReadText(&W, "Sheets\\Sheet0"), "second");
    {
        TDocStorage Open(&W, "Sheets", false);
        // A load replaces the contents that open nodes refer to, so it is refused while one
        // exists. Close the nodes on a working copy before loading into it.
        EXPECT_THROW(W.LoadFromFile(P), EInvalidOperation);
    }
}
