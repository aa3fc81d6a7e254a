/*
 * Checks the conversions between UTF-8, CP932 and UTF-16 and the reading of text files whose
 * encoding has to be detected. Hand-picked characters and malformed input come first, then the
 * whole double-byte table is compared with Python's codec, which needs python3 on the path.
 * Conversions report damage either by throwing or by replacing and counting, and the tests hold
 * both styles to the same inputs. Byte strings are compared or printed as hex so that a failure
 * stays readable.
 */
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"
#include "tests/testsupport.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

using namespace pemtrix;

namespace {
// The loop variable must be unsigned: a negative char would be widened and print as eight digits.
// The upper-case digits matter too, since these strings serve as keys of the Python table below.
std::string Hex(std::string_view bytes) {
    std::string s;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}
std::string U8(char32_t c) {
    return Utf8FromCodePoint(c);
}
} // namespace

TEST(Cp932, KnownCharactersRoundTrip) {
    // The hex text also carries the width: two digits are a single-byte character, four a
    // double-byte one.
    struct Case {
        char32_t ch;
        const char* cp932;
    } cases[] = {
        {U'A', "41"},    {U'\\', "5C"},   {U'~', "7E"},    {U'あ', "82A0"},
        {U'ア', "8341"}, {U'漢', "8ABF"}, {U'表', "955C"}, // trail byte 0x5C
        {U'ｱ', "B1"},    {U'ﾟ', "DF"},    {U'｡', "A1"},    // half-width katakana
        {U'①', "8740"},  {U'Ⅰ', "8754"},  {U'㈱', "878A"}, // NEC special characters
        {U'ⅰ', "FA40"},  {U'纊', "FA5C"}, {U'黑', "FC4B"}, // IBM extensions
        {U'～', "8160"}, {U'∥', "8161"},  {U'－', "817C"}, {U'￢', "81CA"},
    };
    for (const auto& c : cases) {
        std::string cp = Utf8ToCp932(U8(c.ch));
        EXPECT_EQ(Hex(cp), c.cp932) << uint32_t(c.ch);
        EXPECT_EQ(Cp932ToUtf8(cp), U8(c.ch)) << uint32_t(c.ch);
        EXPECT_TRUE(IsCp932Encodable(c.ch));
        EXPECT_EQ(IsDoubleByteChar(c.ch), std::string(c.cp932).size() == 4) << uint32_t(c.ch);
    }
    // NEC-selected IBM extensions decode to the same characters as the IBM codes.
    EXPECT_EQ(Cp932ToUtf8("\xED\x40"), U8(U'纊'));
    EXPECT_EQ(Cp932ToUtf8("\xEE\xEF"), U8(U'ⅰ'));
}

TEST(Cp932, UnmappableCharacters) {
    // Two characters here have no CP932 code, U+00E9 and U+1F600. The exception must name the
    // first.
    const std::string mixed = "a" + U8(U'é') + "b" + U8(0x1F600) + U8(U'漢');
    try {
        Utf8ToCp932(mixed);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("U+00E9"), std::string::npos) << e.what();
    }
    // A failed try must leave the caller's string alone, not half written.
    std::string out = "unchanged";
    EXPECT_FALSE(TryUtf8ToCp932(mixed, out));
    EXPECT_EQ(out, "unchanged");
    int replaced = -1;
    // Replacement goes by character, not by byte: the two-byte and the four-byte sequence each
    // give one '?'.
    EXPECT_EQ(Utf8ToCp932Lossy(mixed, &replaced), "a?b?\x8A\xBF");
    EXPECT_EQ(replaced, 2);
    EXPECT_FALSE(IsCp932Encodable(mixed));
    EXPECT_TRUE(IsCp932Encodable("abc" + U8(U'漢')));
    // One-way forms: held lossily, not exactly.
    EXPECT_FALSE(IsCp932Encodable(char32_t(0x00A5)));
    EXPECT_THROW(Utf8ToCp932(U8(0x00A5)), EConvertError);
    // These two do get a code, but 5C decodes to a backslash and 8160 to U+FF5E, so the way back
    // fails and they count as replaced.
    EXPECT_EQ(Utf8ToCp932Lossy(U8(0x00A5) + U8(0x301C), &replaced), "\x5C\x81\x60");
    EXPECT_EQ(replaced, 2);
    // Malformed UTF-8.
    EXPECT_THROW(Utf8ToCp932("a\xFF"), EConvertError);
    EXPECT_EQ(Utf8ToCp932Lossy("a\xC3", &replaced), "a?");
    EXPECT_EQ(replaced, 1);
}

TEST(Cp932, InvalidBytesAreReplacedAndCounted) {
    // Starts at a count no conversion can report, so the first check proves that the function sets
    // it.
    int replaced = -1;
    // A lead byte at the end, a lead byte with a bad trail (the trail survives), unassigned single bytes.
    EXPECT_EQ(Cp932ToUtf8("a\x82", &replaced), "a\xEF\xBF\xBD");
    EXPECT_EQ(replaced, 1);
    // The literal is split because 'A' is a hex digit and would otherwise become part of the
    // escape.
    EXPECT_EQ(Cp932ToUtf8("\x82"
                          "A",
                          &replaced),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(replaced, 1);
    // The counter is set afresh by each call: three bad bytes give 3, not 3 added to the earlier
    // 1.
    EXPECT_EQ(Cp932ToUtf8("\x80\xA0\xFD", &replaced), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(replaced, 3);
    EXPECT_EQ(Cp932ToUtf8("\x82\xA0\x82", &replaced), U8(U'あ') + "\xEF\xBF\xBD");
}

TEST(Cp932, LengthsAndLeadBytes) {
    // A character CP932 cannot hold counts as one byte, the '?' that would replace it, although
    // IsDoubleByteChar below calls the same character wide.
    EXPECT_EQ(Cp932Length("ab" + U8(U'漢') + U8(U'ｱ') + U8(0x1F600)), 2u + 2 + 1 + 1);
    // Lead bytes form two ranges, 81-9F and E0-FC; the gap between them holds the half-width
    // katakana, which are single bytes. The checks sit on the edges.
    EXPECT_TRUE(IsCp932LeadByte(0x81));
    EXPECT_TRUE(IsCp932LeadByte(0x9F));
    EXPECT_TRUE(IsCp932LeadByte(0xE0));
    EXPECT_TRUE(IsCp932LeadByte(0xFC));
    EXPECT_FALSE(IsCp932LeadByte(0xA1));
    EXPECT_FALSE(IsCp932LeadByte(0xDF));
    EXPECT_FALSE(IsCp932LeadByte(0x80));
    EXPECT_FALSE(IsCp932LeadByte(0xFD));
    EXPECT_FALSE(IsDoubleByteChar("a"));
    // Given a string, only the first character decides.
    EXPECT_TRUE(IsDoubleByteChar(U8(U'漢') + "x"));
    EXPECT_TRUE(IsDoubleByteChar(char32_t(0x1F600))); // not held: as wide as a double-byte character
}

// Python's cp932 codec is an independent table of the same code page. Both decode every byte pair
// alike. Encoding may choose a different one of two codes of the same character (Python prefers
// the NEC-selected rows, we the IBM rows as Windows does), so the encoding check is that what we
// write decodes back to the character, and that every character Python holds exactly we hold too.
// The single bytes 0x80, 0xA0 and 0xFD-0xFF are left unmapped here.
TEST(Cp932, AgreesWithPythonOnEveryCode) {
    std::string dir = test::ScratchDir();
    std::string script = dir + "/dump.py";
    // The script writes two kinds of line: four hex digits with the code point or '-', then 'U'
    // and a code point with 1 or 0 for whether it survives encoding and decoding. The byte pairs
    // come first, so the decode table is complete before any encoding is checked against it.
    std::ofstream(script) << R"(import sys
out = open(sys.argv[1], 'w')
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
    for trail in range(0x40, 0xFD):
        if trail == 0x7F: continue
        b = bytes([lead, trail])
        try: out.write('%s %X\n' % (b.hex(), ord(b.decode('cp932'))))
        except UnicodeDecodeError: out.write('%s -\n' % b.hex())
for cp in range(0x80, 0x10000):
    if 0xD800 <= cp <= 0xDFFF: continue
    try: exact = chr(cp).encode('cp932').decode('cp932') == chr(cp)
    except UnicodeError: exact = False
    out.write('U%X %d\n' % (cp, exact))
)";
    std::string table = dir + "/table.txt";
    ASSERT_EQ(std::system(("python3 " + script + " " + table).c_str()), 0);
    std::ifstream in(table);
    std::map<std::string, char32_t> pythonDecode; // CP932 bytes (hex) -> code point
    // The dump covers byte pairs only, so the single-byte katakana are filled in by formula: B1
    // gives FF61 + 10 hex = FF71. Without them correct one-byte encodings would look wrong.
    for (int b = 0xA1; b <= 0xDF; ++b)
        pythonDecode[Hex(std::string(1, char(b)))] = char32_t(0xFF61 + b - 0xA1);
    std::string key, value;
    int decoded = 0, encoded = 0, mismatches = 0;
    while (in >> key >> value) {
        if (key[0] != 'U') {
            std::string bytes;
            bytes += char(std::stoi(key.substr(0, 2), nullptr, 16));
            bytes += char(std::stoi(key.substr(2, 2), nullptr, 16));
            int bad = 0;
            std::string utf8 = Cp932ToUtf8(bytes, &bad);
            bool ok;
            if (value == "-") {
                // Only the presence of a replacement is checked, not the count, since a bad pair
                // may lose one byte or both.
                ok = bad > 0;
            } else {
                char32_t cp = char32_t(std::stoul(value, nullptr, 16));
                // Python prints the bytes in lower case, while Hex looks them up in upper case.
                pythonDecode[UpperCase(key)] = cp;
                ok = bad == 0 && utf8 == U8(cp);
            }
            // Prints the first nine mismatches of both kinds together but goes on counting, so a
            // broken table does not flood the log.
            if (!ok && ++mismatches < 10)
                ADD_FAILURE() << "decode " << key << " python " << value << " ours " << Hex(utf8);
            ++decoded;
        } else {
            char32_t cp = char32_t(std::stoul(key.substr(1), nullptr, 16));
            // These are the characters Python gives to the single bytes that are left unmapped
            // here, so the two sides differ by design.
            if (cp == 0x80 || (cp >= 0xF8F0 && cp <= 0xF8F3)) continue;
            std::string ours;
            bool held = TryUtf8ToCp932(U8(cp), ours);
            auto back = pythonDecode.find(Hex(ours));
            // If we hold the character, Python must decode our bytes to the same one, whichever
            // code was chosen. If we do not, Python must not hold it exactly either.
            bool ok = held ? back != pythonDecode.end() && back->second == cp : value == "0";
            if (!ok && ++mismatches < 10)
                ADD_FAILURE() << "encode " << key << " python exact " << value << " ours "
                              << (held ? Hex(ours) : "-");
            ++encoded;
        }
    }
    // 31 + 29 lead bytes times 189 - 1 trail bytes, 11280 pairs. This and the next check catch a
    // dump that was cut short, which would otherwise pass with no mismatches.
    EXPECT_EQ(decoded, 60 * 188);
    EXPECT_GT(encoded, 60000);
    EXPECT_EQ(mismatches, 0);
}

TEST(Utf8, DecodingRejectsMalformedSequences) {
    // In malformed input each bad byte counts as one character, so a truncated three-byte sequence
    // has length 2. The literal U+FFFD is valid, so finding it in decoded text does not prove
    // damage.
    struct Case {
        std::string in;
        bool valid;
        size_t length;
    } cases[] = {
        {"abc", true, 3},
        {"\xE6\xBC\xA2", true, 1},
        {"\xF0\x9F\x98\x80", true, 1},
        {"\xEF\xBF\xBD", true, 1},      // a literal U+FFFD
        {"\xC0\x80", false, 2},         // overlong NUL
        {"\xE0\x80\xAF", false, 3},     // overlong
        {"\xED\xA0\x80", false, 3},     // surrogate
        {"\xF4\x90\x80\x80", false, 4}, // beyond U+10FFFF
        {"\xE6\xBC", false, 2},         // truncated
        {"\x80", false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.in), c.valid) << Hex(c.in);
        EXPECT_EQ(Utf8Length(c.in), c.length) << Hex(c.in);
    }
}

TEST(Utf16, RoundTripAndLoneSurrogates) {
    std::string s = "a" + U8(U'漢') + U8(0x1F600);
    std::u16string w = Utf8ToUtf16(s);
    // U+1F600 less 10000 hex is F600; its upper ten bits, 3D, give D83D and its lower ten, 200,
    // give DE00.
    EXPECT_EQ(w, (std::u16string{u'a', u'漢', char16_t(0xD83D), char16_t(0xDE00)}));
    EXPECT_EQ(Utf16ToUtf8(w), s);
    int bad = 0;
    // An unpaired high surrogate must not swallow the unit after it: the x survives between two
    // replacements.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'x', char16_t(0xDC00)}, &bad), "\xEF\xBF\xBD"
                                                                                           "x"
                                                                                           "\xEF\xBF\xBD");
    EXPECT_EQ(bad, 2);
    Utf8ToUtf16("\xFF", &bad);
    EXPECT_EQ(bad, 1);
}

TEST(TextFiles, Utf8WithOrWithoutBomElseCp932) {
    std::string dir = test::ScratchDir();
    // A BOM settles the encoding and is not part of the text. Without one, bytes that form valid
    // UTF-8 are taken as such and all others as CP932; an empty file counts as UTF-8.
    struct Case {
        std::string bytes, text;
        bool utf8;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "\xE6\xBC\xA2"
         "a",
         U8(U'漢') + "a", true},
        {"\xE6\xBC\xA2"
         "a",
         U8(U'漢') + "a", true},
        {"\x8A\xBF"
         "a"
         "\xB1",
         U8(U'漢') + "a" + U8(U'ｱ'), false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        std::string path = dir + "/t.txt";
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Starts as the opposite of the expected answer, so a call that never sets the flag fails.
        bool utf8 = !c.utf8;
        EXPECT_EQ(ReadTextFile(path, &utf8), c.text);
        EXPECT_EQ(utf8, c.utf8);
    }
    EXPECT_THROW(ReadTextFile(dir + "/missing.txt"), EFOpenError);
}

TEST(Cp932, ConvertsOnManyThreadsAtOnce) {
    const std::string text = U8(U'漢') + "abc" + U8(U'ｱ') + U8(U'①');
    const std::string want = Utf8ToCp932(text);
    // The workers only count, and the one assertion runs on the main thread after they are done.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (Utf8ToCp932(text) != want || Cp932ToUtf8(want) != text) ++failures;
            }
        });
    }
    // Joining comes before the count is read and before the locals the threads captured by
    // reference go away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}
