/*
 * Parses INI text from memory and from files and checks what is kept, what is found and what is
 * refused. Dump turns all parsed sections into one string, so a single comparison covers order,
 * duplicates and trimming. Write puts exact bytes on disk for the constructor that takes a path,
 * which has to cope with two encodings and a size limit.
 */
#include "platform/base/Codec.h"
#include "platform/base/IniFiles.h"
#include "platform/base/SysUtils.h"
#include "tests/testsupport.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

std::string Dump(const TMemIniFile& Ini) {
    std::string S;
    for (const auto& Sec : Ini.Sections()) {
        S += "[" + Sec.Name + "]";
        for (const auto& E : Sec.Entries) S += " " + E.Key + "=" + E.Value + ";";
        S += "\n";
    }
    return S;
}

void Write(const std::string& Path, const std::string& Bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be opened on the next line.
    std::ofstream(Path, std::ios::binary) << Bytes;
}

} // namespace

TEST(MemIniFile, KeepsFileOrderAndDuplicates) {
    // Mixes CRLF, lone CR and LF line ends and leaves the last line without one. The backslash at
    // the end of "Folder=b\" belongs to the value and does not join the next line.
    const TMemIniFile Ini = TMemIniFile::FromText("stray=before any section\r\n"
                                                  "; comment\r\n"
                                                  "[B]\r\n"
                                                  "  Folder = a\\ \r\n"
                                                  "x=1\r"
                                                  "Folder=b\\\n"
                                                  "no equals sign\n"
                                                  "\n"
                                                  "[ A ]\n"
                                                  "k==v=\n"
                                                  "[b]\n"
                                                  "Folder=c");
    // The line before any section, the comment and the line without an equals sign are gone, and
    // outer spaces are trimmed. [B] and [b] stay separate sections, and the repeated Folder key
    // stays twice.
    EXPECT_EQ(Dump(Ini), "[B] Folder=a\\; x=1; Folder=b\\;\n"
                         "[A] k==v=;\n"
                         "[b] Folder=c;\n");
}

TEST(MemIniFile, LookupsIgnoreCaseAndFindTheFirst) {
    const TMemIniFile Ini = TMemIniFile::FromText("[Genre]\nCaption=花\ncaption=second\nTransparent=1\n"
                                                  "Hex=$1F\nBad=1x\n[GENRE]\nCaption=third\n");
    struct Case {
        const char *Section, *Key, *Value;
    } Cases[] = {
        {"genre", "CAPTION", "花"},
        {"Genre", "Transparent", "1"},
        {"Genre", "Missing", "(default)"},
        {"Other", "Caption", "(default)"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Ini.ReadString(C.Section, C.Key, "(default)"), C.Value) << C.Section << "/" << C.Key;
    EXPECT_EQ(Ini.ReadInteger("GENRE", "transparent", 0), 1);
    // A leading $ marks hexadecimal: $1F is 16 + 15 = 31.
    EXPECT_EQ(Ini.ReadInteger("Genre", "Hex", 0), 31);
    // "1x" is not taken as 1; a value that is not wholly a number gives the default, just as a
    // missing key does.
    EXPECT_EQ(Ini.ReadInteger("Genre", "Bad", -7), -7);
    EXPECT_EQ(Ini.ReadInteger("Genre", "Missing", -7), -7);
    EXPECT_TRUE(Ini.ValueExists("genre", "caption"));
    EXPECT_FALSE(Ini.ValueExists("genre", "Folder"));
    EXPECT_EQ(Ini.FindSection("genre"), &Ini.Sections()[0]);
}

TEST(MemIniFile, ReadsUtf8WithBomAndCp932AndRefusesLargeFiles) {
    const std::string Dir = test::ScratchDir();
    const std::string Text = "[写真]\r\nCaption=四季の風景\r\n";
    Write(Dir + "/utf8.dat", "\xEF\xBB\xBF" + Text);
    // Nothing in this file names its encoding, so the reader has to work it out from the bytes.
    Write(Dir + "/cp932.dat", Utf8ToCp932(Text));
    for (const char* Name : {"/utf8.dat", "/cp932.dat"}) {
        TMemIniFile Ini(Dir + Name);
        EXPECT_EQ(Ini.ReadString("写真", "Caption", ""), "四季の風景") << Name;
    }
    // The text before the padding is 8 bytes long, so this file has exactly kMaxFileSize bytes and
    // is still accepted. The next one is 8 bytes over.
    Write(Dir + "/limit.dat", "[S]\nk=v\n" + std::string(size_t(TMemIniFile::kMaxFileSize) - 8, ' '));
    EXPECT_EQ(TMemIniFile(Dir + "/limit.dat").ReadString("S", "k", ""), "v");
    Write(Dir + "/large.dat", "[S]\nk=v\n" + std::string(size_t(TMemIniFile::kMaxFileSize), ' '));
    EXPECT_THROW(TMemIniFile(Dir + "/large.dat"), EFOpenError);
    EXPECT_THROW(TMemIniFile(Dir + "/missing.dat"), EFOpenError);
    // Braces are needed: with parentheses the statement would declare a variable called Dir
    // instead of opening the directory.
    EXPECT_THROW(TMemIniFile{Dir}, EFOpenError);
}
