// The holiday table reader.
#include "calendar/UHolidays.h"
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

using namespace pemtrix;

namespace {

using Date = std::tuple<int, int, int>;

// Binary mode keeps the CRLF pairs and CP932 bytes exactly as given. The temporary stream closes
// at the end of its statement, so the file is complete before the path goes back to the caller.
std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = test::ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Every date (real or not) that holds a holiday, with its index.
std::set<std::tuple<int, int, int, int>> Marked(const THolidays& h) {
    // The scan is wider than the years that can hold holidays (1990 to 2150), so an entry stored
    // outside them would show up as an extra. Day 31 is tried in every month because slots such as
    // 2003-2-30 can be marked too. Index 0 is a real holiday; only a negative result means none.
    std::set<std::tuple<int, int, int, int>> out;
    for (int y = 1985; y <= 2155; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d)
                if (int i = h.GetHolidayIndex(y, m, d); i >= 0) out.insert({y, m, d, i});
    return out;
}

// The name section has to be there even though these tests look only at dates: a text lacking
// either header loads nothing. Definitions may use indexes that have no name, so the single name
// line is enough.
THolidays FromDefinitions(const std::string& defs) {
    THolidays h;
    h.LoadFromText("[HolidayName]\n1,元日\n\n[HolidayDef]\n" + defs);
    return h;
}

} // namespace

TEST(HolidayDefinitions, ListsRangesAndBounds) {
    struct Case {
        const char* line;
        std::set<std::tuple<int, int, int, int>> expected; // empty: skipped or nothing stored
        int countIfLarge;                                  // when the set is too long to list
    };
    // Both ends are included: years(1990, 2150, 1, 1, 0) yields 161 entries.
    auto years = [](int from, int to, int m, int d, int i) {
        std::set<std::tuple<int, int, int, int>> s;
        for (int y = from; y <= to; ++y) s.insert({y, m, d, i});
        return s;
    };
    // Each row is a single definition line, year;month;day;index. Ranges may be open at either
    // end, and overlaps do no harm: in "1-3,-2,30-" the part "-2" repeats days 1 and 2, and "30-"
    // runs to 31.
    const Case cases[] = {
        {"*;1;1;0", years(1990, 2150, 1, 1, 0), 0}, // 1989 and 2151 never get holidays
        {"2000-;11;3;4", years(2000, 2150, 11, 3, 4), 0},
        {"-1995;11;3;4", years(1990, 1995, 11, 3, 4), 0},
        {"2005-2003;1;1;1", {}, 0},
        {"2003 2004;1;1;1", {}, 0}, // a blank is not a list separator
        {"2003;2;30;1", {{2003, 2, 30, 1}}, 0},
        {"2003;1;1;x", {}, 0},
        {"2003;1;1;-1", {}, 0},
        {"2003;1;1;1;x", {{2003, 1, 1, 1}}, 0},
        {"2003;1;1;1.5", {{2003, 1, 1, 0}}, 0}, // a number that is not an integer counts 0
        {" 2003 ; 5 ; 3 , 4 , 5 ; 7 ", {{2003, 5, 3, 7}, {2003, 5, 4, 7}, {2003, 5, 5, 7}}, 0},
        {"2003\xE3\x80\x80;\xE3\x80\x80"
         "1;1;2",
         {{2003, 1, 1, 2}},
         0}, // full-width blanks
        {"1989,2151,1980,2003;1;1;3", {{2003, 1, 1, 3}}, 0},
        {"2003;0,13,12;1;3", {{2003, 12, 1, 3}}, 0},
        {"2003;12;0,32,31;3", {{2003, 12, 31, 3}}, 0},
        {"2003;1-;31;3", {}, 12}, // months 1..12 with day 31: real dates and empty slots alike
        {"2003;1;1-3,-2,30-;3",
         {{2003, 1, 1, 3}, {2003, 1, 2, 3}, {2003, 1, 3, 3}, {2003, 1, 30, 3}, {2003, 1, 31, 3}},
         0},
        {"1990-2000000000;1;1;1", years(1990, 2150, 1, 1, 1), 0}, // huge ranges are clipped, not walked
        {"99999999999;1;1;1", {}, 0},                             // beyond 32 bits counts 0
        {"2003;1;1;10000", {}, 0},                                // index beyond the cap
        {"2003;1;1;9999", {{2003, 1, 1, 9999}}, 0},
        {"2003;1;1", {}, 0},
        {"2003;1;;1", {}, 0},
        {"2003;'1';1;1", {}, 0},
        {"$7D3;1;1;1", {}, 0},
        {"2003,;1;1;1", {{2003, 1, 1, 1}}, 0},
    };
    for (const Case& c : cases) {
        const auto got = Marked(FromDefinitions(std::string(c.line) + "\n"));
        // With a nonzero count only the number of marked slots is compared. "2003;1-;31;3" gives
        // one slot per month, 12 in all, 2003-2-31 among them.
        if (c.countIfLarge) {
            EXPECT_EQ(got.size(), size_t(c.countIfLarge)) << c.line;
        } else {
            EXPECT_EQ(got, c.expected) << c.line;
        }
    }
}

TEST(HolidayDefinitions, LaterLinesOverwriteAndTheSectionEndsAtALineWithoutSemicolon) {
    // The "*" line marks every year first, then the second line replaces 2003 only, so 2002 keeps
    // index 1. "end" has no semicolon and closes the section, which leaves the line for January 3
    // unread.
    const THolidays h = FromDefinitions("*;1;1;1\n2003;1;1;2\n2003;1;2;3\nend\n2003;1;3;4\n");
    EXPECT_EQ(h.GetHolidayIndex(2002, 1, 1), 1);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), 2);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 2), 3);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 3), -1);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 4), -1);
    // A day outside the table answers -1, the same as a date without a holiday.
    EXPECT_EQ(h.GetHolidayIndex(2151, 12, 32), -1);
}

TEST(HolidayNames, IndexesNamesAndSectionRules) {
    THolidays h;
    // The definitions stand before the names and both headers are in another case than elsewhere,
    // so neither order nor case matters. The first line precedes any header and is skipped.
    h.LoadFromText(";1,2021/01/01\r\n"
                   "[holidaydef]\r\n"
                   "2003;1;1;9\r\n"
                   "2003;1;2;3\r\n"
                   "\r\n"
                   "[HOLIDAYNAME]\r\n"
                   "3,成人の日\r\n"
                   "1,\"元 日\",extra\r\n"
                   "3,成人  の日\r\n"
                   "x,零\r\n"
                   "stop\r\n"
                   "5,後\r\n");
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), 9);
    EXPECT_EQ(h.GetName(9), ""); // a holiday without a name line
    // Quotes keep the blank inside the field, and the third field is ignored.
    EXPECT_EQ(h.GetName(1), "元 日");
    EXPECT_EQ(h.GetName(3), "成人"); // blanks separate fields; the later line replaces the name
    EXPECT_EQ(h.GetName(0), "零");   // an index that is not a number counts 0
    EXPECT_EQ(h.GetName(2), "");
    // "stop" has no comma and ends the name section, so the line for index 5 is not read.
    EXPECT_EQ(h.GetName(5), "");
    EXPECT_EQ(h.GetName(-1), "");
    EXPECT_EQ(h.GetName(100), "");
    // Only indexes 0, 1 and 3 hold names, so this is not the number of distinct names.
    EXPECT_EQ(h.NameCount(), 4);
}

TEST(HolidayNames, BadNameLinesRefuseTheFile) {
    // In order: no name, a blank name, a quoted comma that leaves a single field, a negative
    // index, one above the cap of 9999, and one too big for 32 bits. All contain a comma, so none
    // of them simply ends the section as "stop" does above.
    for (const char* bad : {"1,", "1,   ", "\"1,2\"", "-1,元日", "10000,元日", "99999999999999,元日"}) {
        THolidays h;
        // The list is filled first so that the checks after the exception can tell an emptied list
        // from a kept one: index 2 would be the old content, index 1 the valid definition read
        // ahead of the bad name line.
        h.LoadFromText("[HolidayName]\n2,振替休日\n[HolidayDef]\n*;1;1;2\n");
        ASSERT_EQ(h.GetHolidayIndex(2003, 1, 1), 2);
        EXPECT_THROW(h.LoadFromText(std::string("[HolidayDef]\n*;1;1;1\n[HolidayName]\n") + bad + "\n"),
                     EStringListError)
            << bad;
        EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), -1) << bad;
        EXPECT_EQ(h.NameCount(), 0) << bad;
    }
}

TEST(HolidayFile, HeadersMustBothBeWholeLines) {
    // The first two texts lack one header each; in the third a leading blank spoils the first
    // header. None of them raises, the list just stays empty.
    for (const char* text : {"[HolidayName]\n1,元日\n", "[HolidayDef]\n*;1;1;1\n",
                             " [HolidayName]\n1,元日\n[HolidayDef]\n*;1;1;1\n"}) {
        THolidays h;
        h.LoadFromText(text);
        EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), -1) << text;
        EXPECT_EQ(h.NameCount(), 0) << text;
    }
}

TEST(HolidayFile, ReadsCp932AndUtf8FilesAndReloadsFromEmpty) {
    const std::string text =
        ";1,2021/01/01\r\n[HolidayName]\r\n1,元日\r\n2,勤労感謝の日\r\n\r\n[HolidayDef]\r\n"
        "1990-2150;1;1;1\r\n1990-2150;11;23;2\r\n";
    THolidays h;
    h.LoadFromFile(WriteFile("cp932.tbl", Utf8ToCp932(text)));
    EXPECT_EQ(h.GetHolidayIndex(2003, 11, 23), 2);
    EXPECT_EQ(h.GetName(2), "勤労感謝の日");
    // The second file has neither November 23 nor name 2, so anything left over from the first
    // load would show below. No encoding is passed in either call; the reader tells it from the
    // bytes.
    h.LoadFromFile(WriteFile("utf8.tbl", "[HolidayName]\n1,元日\n[HolidayDef]\n1990-2150;1;1;1\n"));
    EXPECT_EQ(h.GetName(1), "元日");
    EXPECT_EQ(h.GetName(2), "");
    EXPECT_EQ(h.GetHolidayIndex(2003, 11, 23), -1);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), 1);
}

TEST(HolidayFile, UnreadableOrOversizedFilesRaiseAndLeaveTheListEmpty) {
    THolidays h;
    h.LoadFromText("[HolidayName]\n1,元日\n[HolidayDef]\n*;1;1;1\n");
    // The old content is gone even though the file could not be opened.
    EXPECT_THROW(h.LoadFromFile(test::ScratchDir() + "/missing.tbl"), EFOpenError);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), -1);
    EXPECT_EQ(h.GetName(1), "");
    // Filled again, because the failed load above emptied the list and the next check needs
    // something to lose.
    h.LoadFromText("[HolidayName]\n1,元日\n[HolidayDef]\n*;1;1;1\n");
    // One byte over the limit is enough to be refused.
    EXPECT_THROW(h.LoadFromFile(WriteFile("huge.tbl", std::string(THolidays::kMaxFileSize + 1, ';'))),
                 EReadError);
    EXPECT_EQ(h.GetHolidayIndex(2003, 1, 1), -1);
}

TEST(HolidayNames, ANulByteEndsTheNameLine) {
    // A NUL byte in a name line ends its text; it must not stop the reader from advancing.
    static const char withNul[] = "[HolidayName]\n17,勤労\0感謝の日\n2,元日\n[HolidayDef]\n*;1;1;2\n";
    THolidays h;
    // The length is passed explicitly, since a string built from the bare pointer would stop at
    // the first NUL. The subtraction drops only the terminator of the literal.
    h.LoadFromText(std::string(withNul, sizeof withNul - 1));
    EXPECT_EQ(h.GetName(17), "勤労");
    EXPECT_EQ(h.GetName(2), "元日");
    // The literal is split after \0 because "\017" would be read as one octal escape.
    static const char leadingNul[] = "[HolidayName]\n\0"
                                     "17,x\n[HolidayDef]\n";
    // With the NUL in front the line has no text left, and that is refused like a bad name line
    // instead of ending the section.
    EXPECT_THROW(h.LoadFromText(std::string(leadingNul, sizeof leadingNul - 1)), EStringListError);
}
