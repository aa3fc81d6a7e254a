/*
 * Pins down the exact text results and failure behaviour of the platform's string, number and file
 * name helpers. Many cases sit in local tables of inputs and expected results that a loop runs
 * through. Conversions are tried in their different failure styles: a false return, a caller's
 * default, or an EConvertError whose wording is compared too. The tests share no state, but within
 * the string editing and file system tests the steps build on one another and must keep their
 * order.
 */
#include "platform/base/SysUtils.h"
#include "tests/testsupport.h"

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

using namespace pemtrix;

// An integer argument keeps its own width: -1 passed as an int prints under %u as 4294967295, the
// int64_t -1 as 18446744073709551615. Precision is a minimum digit count for %d, a maximum number
// of characters for %s and the number of significant digits for %e, so %.3e gives -1.23E+004.
TEST(Format, Conversions) {
    // The Format calls run while the table is built, so an exception from one row ends the test
    // before a single comparison is made.
    struct Case {
        // An explicit index also moves the position for what follows: '%1:s %0:s %s' takes
        // argument 1, then 0, then the one after 0, giving 'b a b'. Widths count characters, not
        // bytes, so the two-character Japanese string gets two spaces to reach four.
        std::string got, want;
    } cases[] = {
        {Format("%d", 42), "42"},
        {Format("%d", -42), "-42"},
        {Format("%5d|%-5d|", 42, 42), "   42|42   |"},
        {Format("%.4d", -7), "-0007"},
        {Format("%2.2d", 5), "05"},
        {Format("%d", int64_t(-9000000000)), "-9000000000"},
        {Format("%u", -1), "4294967295"},
        {Format("%u", int64_t(-1)), "18446744073709551615"},
        {Format("%x", 255), "FF"},
        {Format("%.8x", 0xABCD), "0000ABCD"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%x", int64_t(-1)), "FFFFFFFFFFFFFFFF"},
        {Format("%s and %s", "a", std::string("b")), "a and b"},
        {Format("[%6s][%-6s]", "ab", "ab"), "[    ab][ab    ]"},
        {Format("%.2s", "abcdef"), "ab"},
        {Format("[%4s]", "日本"), "[  日本]"},
        {Format("%.1s", "日本"), "日"},
        {Format("%f", 1.0), "1.00"},
        {Format("%.3f", 3.14159), "3.142"},
        {Format("%.0f", 0.5), "1"},
        {Format("%.0f", 2.5), "3"},
        {Format("%.2f", 2.675), "2.67"}, // 2.67499999999999982 in binary
        {Format("%.2f", -0.001), "0.00"},
        {Format("%8.2f", -3.5), "   -3.50"},
        {Format("%e", 1.5), "1.50000000000000E+000"},
        {Format("%.3e", -12345.678), "-1.23E+004"},
        {Format("%g", 0.1), "0.1"},
        {Format("%g", 1e20), "1E020"},
        {Format("%g", 123456.0), "123456"},
        {Format("%g", 0.0001), "0.0001"},
        {Format("%g", 0.00001), "1E-005"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", 999.5), "1,000"},
        {Format("%m", 1234.0), "\xC2\xA5"
                               "1,234"},
        {Format("%m", -5.0), "-\xC2\xA5"
                             "5"},
        {Format("100%%"), "100%"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%*d", 4, 7), "   7"},
        {Format("%-*d|", 4, 7), "7   |"},
        {Format("%.*f", 1, 2.25), "2.3"}, // exact halves round away from zero
        {Format("%D %S", 3, "x"), "3 x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, BadFormatsAndArgumentsRaise) {
    EXPECT_THROW(Format("%d"), EConvertError);
    EXPECT_THROW(Format("%d", "text"), EConvertError);
    EXPECT_THROW(Format("%s", 5), EConvertError);
    EXPECT_THROW(Format("%q", 5), EConvertError);
    EXPECT_THROW(Format("%", 5), EConvertError);
    EXPECT_THROW(Format("%5:d", 1), EConvertError);
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand. The first %d
    // uses up the 1 and the second finds nothing.
    try {
        Format("%d %d", 1);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "No argument for format '%d %d'");
    }
}

// Decimal input must fit the signed 32-bit range, while hex input may fill all 32 bits: $FFFFFFFF
// becomes -1, but $100000000 needs a 33rd bit and fails.
TEST(StrToInt, ClassLibraryRules) {
    struct Case {
        const char* in;
        bool ok;
        // Only a filler on rows that fail; the default is expected there instead.
        int value;
    } cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"-123", true, -123},
        {"+7", true, 7},
        {"  42", true, 42}, // leading spaces are skipped
        {"42 ", false, 0},  // trailing ones are not
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"0x1A", true, 26},
        {"x10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, // hex wraps into the negative range
        {"$100000000", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"1.0", false, 0},
        {"\t5", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects this start value, so a conversion that reports success without storing
        // its result is noticed, even where the result is 0.
        int v = 12345;
        EXPECT_EQ(TryStrToInt(c.in, v), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.in;
        }
        // No row parses to -99, so the default cannot be mistaken for a converted number.
        EXPECT_EQ(StrToIntDef(c.in, -99), c.ok ? c.value : -99) << c.in;
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    // The input is 2^63, one more than INT64_MAX, so the default comes back.
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: a 32-bit -1 needs eight digits and is not cut to two.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t(-2), 1), "FFFFFFFFFFFFFFFE");
}

// Output keeps 15 significant digits, which hides the binary error in 0.1 + 0.2. A number with 16
// integer digits, such as 1e15, switches to exponent form, and so does 1e-5, while 0.0001 is still
// written out.
TEST(FloatText, ToAndFromStrings) {
    struct Out {
        double in;
        const char* text;
    } outs[] = {
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {1e-5, "1E-5"},
        {0.0001, "0.0001"},
        {-1.5e-10, "-1.5E-10"},
        {2e100, "2E100"},
        {NAN, "NAN"},
        {-INFINITY, "-INF"},
    };
    for (const auto& o : outs) EXPECT_EQ(FloatToStr(o.in), o.text) << o.in;
    struct In {
        const char* text;
        bool ok;
        double value;
    } ins[] = {
        {"1.5", true, 1.5}, {" -2.25 ", true, -2.25}, {"1e3", true, 1000}, {"1E-2", true, 0.01},
        {".5", true, 0.5},  {"5.", true, 5},          {"+3", true, 3},     {"1,5", false, 0},
        {"", false, 0},     {"e5", false, 0},         {"1e", false, 0},    {"inf", false, 0},
        {"nan", false, 0},  {"0x10", false, 0},       {"1e999", false, 0}, {"1e-999", true, 0},
    };
    for (const auto& i : ins) {
        // Starting at -1 shows that the underflowing '1e-999' really stores 0; overflow, as in
        // '1e999', is a failure instead.
        double v = -1;
        EXPECT_EQ(TryStrToFloat(i.text, v), i.ok) << i.text;
        if (i.ok) {
            EXPECT_DOUBLE_EQ(v, i.value) << i.text;
        }
    }
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    // The exact half goes away from zero; rounding to even would give 1234.
    EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 0), "1235");
    // Here 3 is the number of significant digits and 2 the least number of exponent digits, hence
    // E-04.
    EXPECT_EQ(FloatToStrF(0.000123, ffExponent, 3, 2), "1.23E-04");
}

TEST(Strings, TrimCaseAndCompare) {
    // Control characters are trimmed like spaces, so the trailing \x01 goes too.
    EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("\xE3\x80\x80x\xE3\x80\x80"), "\xE3\x80\x80x\xE3\x80\x80"); // the ideographic space stays
    // UpperCase changes ASCII letters only and leaves the full-width letter's bytes alone.
    EXPECT_EQ(UpperCase("abc\xEF\xBD\x81"), "ABC\xEF\xBD\x81");
    EXPECT_EQ(AnsiUpperCase("abc\xEF\xBD\x81"), "ABC\xEF\xBC\xA1"); // full-width letters too
    EXPECT_EQ(LowerCase("ABC"), "abc");
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "abd"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    // CompareStr goes by character code, where 'B' (0x42) comes before 'a' (0x61); ignoring case
    // would reverse the order.
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_EQ(AnsiCompareText("\xEF\xBD\x81", "\xEF\xBC\xA1"), 0);
    // Case is folded but width is not: the plain and the full-width letter stay different.
    EXPECT_LT(AnsiCompareText("a", "\xEF\xBD\x81"), 0);
}

TEST(Strings, Quoting) {
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiQuotedStr("say \"x\"", '"'), "\"say \"\"x\"\"\"");
    std::string src = "'a''b' rest";
    // The extraction moves this pointer past the closing quote. It points into src, which must
    // stay alive and unchanged while p is in use.
    const char* p = src.data();
    EXPECT_EQ(AnsiExtractQuotedStr(p, src.data() + src.size(), '\''), "a'b");
    EXPECT_EQ(std::string(p), " rest");
    EXPECT_EQ(AnsiDequotedStr("'x''y'", '\''), "x'y");
    // The second quote is neither doubled nor last, so the text does not count as quoted and comes
    // back whole.
    EXPECT_EQ(AnsiDequotedStr("'x'y", '\''), "'x'y");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
}

TEST(Strings, ReplaceFlags) {
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", 0), "aXb-c");
    EXPECT_EQ(StringReplace("axbxc", "x", "-", 0), "a-bxc");
    EXPECT_EQ(StringReplace("axbxc", "x", "-", rfReplaceAll), "a-b-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
    // The search goes on after the inserted text; looking at it again would find new matches
    // without end.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("$(Name) $(name)", "$(NAME)", "v", rfReplaceAll | rfIgnoreCase), "v v");
}

TEST(Strings, CharacterPositions) {
    // The literal is split because b and c are hex digits and would otherwise be read as part of
    // the \x escape before them.
    const std::string s = "a\xE6\xBC\xA2"
                          "b\xEF\xBD\xB1"
                          "c"; // a 漢 b ｱ c
    EXPECT_EQ(Length(s), 5);
    EXPECT_EQ(Copy(s, 2, 2), "\xE6\xBC\xA2"
                             "b");
    // A start before the first character counts as 1, and a count past the end is cut to what is
    // there.
    EXPECT_EQ(Copy(s, 0, 1), "a");
    EXPECT_EQ(Copy(s, 5, 10), "c");
    EXPECT_EQ(Copy(s, 6, 1), "");
    EXPECT_EQ(Copy(s, 2, 0), "");
    EXPECT_EQ(Pos("b", s), 3);
    EXPECT_EQ(Pos("\xEF\xBD\xB1", s), 4);
    EXPECT_EQ(Pos("z", s), 0);
    EXPECT_EQ(Pos("", s), 0);
    // The result counts from the start of the string, not from the search offset.
    EXPECT_EQ(PosEx("a", "abca", 2), 4);
    EXPECT_EQ(PosEx("a", "abca", 0), 0);
    // A byte that is the tail of a character does not match on its own.
    EXPECT_EQ(Pos("\xA2", s), 0);
    std::string t = s;
    // Takes out characters 2 and 3, four bytes in all; the insertions below work on what is left.
    Delete(t, 2, 2);
    EXPECT_EQ(t, "a\xEF\xBD\xB1"
                 "c");
    Insert("\xE6\xBC\xA2", t, 2);
    EXPECT_EQ(t, "a\xE6\xBC\xA2\xEF\xBD\xB1"
                 "c");
    // A position past the end appends.
    Insert("!", t, 99);
    EXPECT_EQ(t.back(), '!');
    EXPECT_EQ(CopyBytes("abcdef", 2, 3), "bcd");
    // The byte version does find the tail byte: a is byte 1 and the next character fills bytes 2
    // to 4.
    EXPECT_EQ(PosBytes("\xA2", s), 4);
}

TEST(FileNames, Parts) {
    // The extension starts at the last dot after the last slash, so the dot in '/a.dir/file' does
    // not count, while '.hidden' is all extension.
    struct Case {
        const char* in;
        const char* path;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", ".txt"}, {"c.tar.gz", "", "c.tar.gz", ".gz"},
        {"/a.dir/file", "/a.dir/", "file", ""},   {"/a/", "/a/", "", ""},
        {".hidden", "", ".hidden", ".hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in;
        EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in;
        EXPECT_EQ(ExtractFileExt(c.in), c.ext) << c.in;
    }
    EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
    // The root keeps its slash, since dropping it would leave an empty path.
    EXPECT_EQ(ExtractFileDir("/c.txt"), "/");
    EXPECT_EQ(ChangeFileExt("/a/b.c/d.txt", ".bak"), "/a/b.c/d.bak");
    EXPECT_EQ(ChangeFileExt("/a/b.c/d", ".bak"), "/a/b.c/d.bak");
    EXPECT_EQ(ChangeFileExt("d.txt", ""), "d");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(FileNames, FileSystemFunctions) {
    std::string dir = test::ScratchDir();
    std::string deep = dir + "/x/y/z";
    EXPECT_FALSE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    std::string f = deep + "/f.txt";
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // size is read.
    std::ofstream(f) << "abc";
    EXPECT_TRUE(FileExists(f));
    EXPECT_EQ(FileSizeOf(f), 3);
    std::string g = deep + "/g.txt";
    EXPECT_TRUE(RenameFile(f, g));
    EXPECT_FALSE(FileExists(f));
    // The rename took f away, so it is created again to give the next rename a source.
    std::ofstream(f) << "new";
    EXPECT_FALSE(RenameFile(f, g)); // never replaces an existing file
    EXPECT_EQ(FileSizeOf(g), 3);
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(DeleteFile(f));
    EXPECT_FALSE(DeleteFile(deep)); // not a file
    EXPECT_EQ(ExpandFileName(dir + "/x/./y/../y/z"), deep);
}
