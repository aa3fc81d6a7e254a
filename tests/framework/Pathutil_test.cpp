// Path routines: storage paths and the file-system helpers.
#include "framework/Pathutil.h"
#include "platform/streaming/Classes.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
namespace fs = std::filesystem;

// A leading backslash in the name drops the base, so "\\x" on "a\\b" gives "x", while a leading
// backslash of the base itself survives. The row "..\\..\\z" removes b, then a, and leaves "z".
TEST(Pathutil, NormalizePathResolvesDotsAndRoots) {
    struct Case {
        const char* Name;
        const char* Base;
        const char* Want;
    } Cases[] = {
        {"..\\c", "a\\b", "a\\c"},
        {"..", "a\\b", "a"},
        {"\\x", "a\\b", "x"},
        {".\\c\\.", "a\\b", "a\\b\\c"},
        {"c\\", "a", "a\\c"},
        {"", "a\\b", "a\\b"},
        {"c", "", "c"},
        {"c", "\\a", "\\a\\c"},
        {"..\\..\\z", "a\\b", "z"},
        {"x\\\\y", "", "x\\y"},
        {"表\\ソ", "能", "能\\表\\ソ"},
    };
    for (auto& C : Cases) EXPECT_EQ(NormalizePath(C.Name, C.Base), C.Want) << C.Name << " on " << C.Base;
    // Three ways to climb too far: one ".." more than the base has elements, ".." on an empty
    // base, and ".." after a leading backslash has dropped the base.
    for (auto [Name, Base] : {std::pair{"..\\..\\..", "a\\b"}, {"..", ""}, {"\\..", "a"}}) {
        try {
            NormalizePath(Name, Base);
            ADD_FAILURE() << Name;
        } catch (const EPathUtil& E) {
            EXPECT_EQ(E.Message(), "too many \"..\"");
        }
    }
}

TEST(Pathutil, BackslashesAndElements) {
    // Only a single-byte character can end the text: never the last byte of a longer one.
    EXPECT_FALSE(EndsWithChar("ソ", '\xBD')); // U+30BD is E3 82 BD
    EXPECT_TRUE(EndsWithChar("dir\\", '\\'));
    EXPECT_EQ(AddTrailingBackslash("dir\\ソ"), "dir\\ソ\\");
    // An empty path stays empty, as a lone backslash would turn it into a rooted one.
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("a\\"), "a\\");
    // One call takes off one backslash, not the whole run.
    EXPECT_EQ(RemoveTrailingBackslash("a\\\\"), "a\\");
    EXPECT_EQ(RemoveTrailingBackslash("表"), "表");
    EXPECT_EQ(JoinPath("a", "b"), "a\\b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    // The call cuts its argument: it returns the first element and leaves the rest behind the
    // separator. With no separator left P ends up empty, which a caller's loop can test.
    std::string P = "表\\b\\c";
    EXPECT_EQ(SplitFirstElement(P), "表");
    EXPECT_EQ(P, "b\\c");
    P = "last";
    EXPECT_EQ(SplitFirstElement(P), "last");
    EXPECT_EQ(P, "");
    using V = std::vector<std::string>;
    // Leading, doubled and trailing separators give no empty elements. The second argument is a
    // set of separator characters, a backslash alone by default.
    EXPECT_EQ(PathElements("\\a\\\\表\\"), (V{"a", "表"}));
    EXPECT_EQ(PathElements("a/b\\c"), (V{"a/b", "c"})); // "/" is part of a storage name
    EXPECT_EQ(PathElements("Data\\Stamps/Stamp.lst", "\\/"), (V{"Data", "Stamps", "Stamp.lst"}));
    EXPECT_EQ(PathElements("\\\\"), V{});
}

TEST(Pathutil, FileSystemHelpers) {
    std::string D = test::ScratchDir() + "/tree";
    fs::create_directories(D + "/sub/deeper");
    fs::create_directories(D + "/.hidden");
    for (auto F : {"/a.txt", "/sub/b.txt", "/sub/deeper/c.txt", "/.dot", "/.hidden/x"})
        std::ofstream(D + F) << "x";
    TStringList L;
    // Hidden files are left out, and so is whatever lies in a hidden folder.
    ListFilesRecursive(&L, D);
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L[0], D + "/a.txt");
    EXPECT_EQ(L[1], D + "/sub/b.txt");
    EXPECT_EQ(L[2], D + "/sub/deeper/c.txt");
    // A missing folder neither throws nor clears the list.
    ListFilesRecursive(&L, D + "/missing");
    EXPECT_EQ(L.Count(), 3);
    EXPECT_TRUE(DirExists(D));
    EXPECT_FALSE(DirExists(D + "/a.txt"));
    // The file is created empty at once, which reserves the name: a second call with the same
    // prefix must give another. Removing it is the caller's job.
    std::string T = MakeTempFileName("qzt");
    EXPECT_EQ(fs::path(T).filename().string().rfind("qzt", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(T));
    EXPECT_EQ(fs::file_size(T), 0u);
    std::string T2 = MakeTempFileName("qzt");
    EXPECT_NE(T2, T);
    fs::remove(T);
    fs::remove(T2);
}
