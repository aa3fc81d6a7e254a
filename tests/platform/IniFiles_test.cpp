// The ordered INI reader: file order and repeated keys and sections kept, the first match found
// without regard to case, blanks around keys and values dropped, comments and stray lines passed
// over, UTF-8 or CP932 text with any line ends.
#include "platform/base/Codec.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/IniFiles.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;

TEST(IniText, KeepsFileOrderAndFindsTheFirstMatch) {
    TIniText ini;
    ini.LoadFromText("orphan=1\r\n[One]\r\n b = 2 \r\na=1\r\nB=3\r\n; a comment\r\nbare line\r\n\r\n"
                     "[ two ]\nx=\n[ONE]\na=late\rlast=value=with=equals");
    ASSERT_EQ(ini.SectionCount(), 3);
    TStringList names;
    ini.ReadSections(&names);
    EXPECT_EQ(names.CommaText(), "One,two,ONE");
    TStringList keys;
    ini.ReadSection("one", &keys);
    EXPECT_EQ(keys.CommaText(), "b,a,B,\"bare line\"");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"One", "b", "2"},        {"one", "A", "1"},         {"Two", "x", ""},
                 {"two", "y", "<none>"},   {"ONE", "last", "<none>"}, {"Three", "a", "<none>"},
                 {"", "orphan", "<none>"}, {"one", "bare line", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.value) << c.section << "." << c.key;
    // The repeated section keeps its own lines.
    ASSERT_EQ(ini.Section(2).Lines.size(), 2u);
    EXPECT_EQ(ini.Section(2).Lines[1].Key, "last");
    EXPECT_EQ(ini.Section(2).Lines[1].Value, "value=with=equals");
}

TEST(IniText, ReadsUtf8AndCp932Files) {
    const std::string dir = test::ScratchDir();
    const std::string text = "[定型]\r\n名前=ＣＤラベル,はがき\r\n";
    std::ofstream(dir + "/utf8.dat", std::ios::binary) << "\xEF\xBB\xBF" << text;
    std::ofstream(dir + "/cp932.dat", std::ios::binary) << Utf8ToCp932(text);
    for (const char* name : {"/utf8.dat", "/cp932.dat"}) {
        TIniText ini(dir + name);
        EXPECT_EQ(ini.ReadString("定型", "名前", ""), "ＣＤラベル,はがき") << name;
    }
    EXPECT_THROW(TIniText(dir + "/missing.dat"), EStreamError);
}
