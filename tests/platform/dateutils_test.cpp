/*
 * Checks conversions between calendar dates, clock times, Unix times and serial day numbers, in
 * which the whole part counts days from 1899-12-30 and the fraction is the time of day. Encoding
 * is compared with known numbers and then undone by decoding, so an error in either direction
 * shows. Format pictures are compared with fixed texts, and the Japanese eras and weekdays with
 * ICU, which a Python script run as a separate process supplies. The tests do not depend on each
 * other or on their order.
 */
#include "platform/base/DateUtils.h"
#include "platform/base/SysUtils.h"
#include "tests/testsupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

using namespace pemtrix;

TEST(DateTime, EncodeMatchesKnownDayNumbers) {
    struct Case {
        int y, m, d;
        // Day 0 is 1899-12-30 and earlier days are negative. 1900-01-01 is 2, and 31 + 28 days
        // later 1900-03-01 is 61, since 1900 is not a leap year.
        double serial;
        // Runs from 1 for Sunday to 7 for Saturday.
        int dayOfWeek;
    } cases[] = {
        {1899, 12, 30, 0, 7},       {1899, 12, 31, 1, 1},    {1900, 1, 1, 2, 2},       {1900, 3, 1, 61, 5},
        {1970, 1, 1, 25569, 5},     {2000, 2, 29, 36585, 3}, {2026, 12, 18, 46374, 6}, {1, 1, 1, -693593, 2},
        {9999, 12, 31, 2958465, 6}, {1899, 12, 29, -1, 6},
    };
    for (const auto& c : cases) {
        TDateTime d = EncodeDate(c.y, c.m, c.d);
        EXPECT_EQ(d, c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, dd;
        DecodeDate(d, y, m, dd);
        // Packs the three parts into one number, such as 20261218, so that a single check covers
        // them all.
        EXPECT_EQ(y * 10000 + m * 100 + dd, c.y * 10000 + c.m * 100 + c.d);
        // The time of day does not change the day (before 1899-12-30 it is the fraction's magnitude).
        EXPECT_EQ(DayOfWeek(d >= 0 ? d + 0.75 : d - 0.75), c.dayOfWeek) << c.y << "-" << c.m << "-" << c.d;
    }
    TDateTime out;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, out));
    // Together with the next line this marks the limits of the calendar: years 1 and 9999 are
    // accepted in the table above, 0 and 10000 are not.
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
    EXPECT_THROW(EncodeDate(2024, 4, 31), EConvertError);
}

TEST(DateTime, EveryDayRoundTripsInOrder) {
    // The day before the first one, so that the check for consecutive numbers already holds on the
    // first pass.
    TDateTime prev = EncodeDate(1800, 1, 1) - 1;
    for (int y = 1800; y <= 2400; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // The loop takes its limit from DaysInAMonth, so a wrong month length would also show,
            // as a jump in the day numbers or a date that cannot be encoded.
            for (int d = 1; d <= DaysInAMonth(y, m); ++d) {
                TDateTime t = EncodeDate(y, m, d);
                // ASSERT stops at the first bad day; with more than 219,000 days, one mistake
                // could otherwise flood the output.
                ASSERT_EQ(t, prev + 1) << y << "-" << m << "-" << d;
                int yy, mm, dd;
                DecodeDate(t, yy, mm, dd);
                ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
                prev = t;
            }
        }
    }
}

TEST(DateTime, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2100, 2), 28);
    EXPECT_EQ(DaysInAMonth(2024, 4), 30);
    // A month outside 1 to 12 gives 0 days and no exception.
    EXPECT_EQ(DaysInAMonth(2024, 13), 0);
}

TEST(DateTime, TimesAndNegativeDates) {
    TDateTime t = EncodeTime(13, 45, 30, 250);
    int h, n, s, ms;
    DecodeTime(t, h, n, s, ms);
    // Two digits each for hour, minute and second and three for milliseconds: 13:45:30.250 becomes
    // 134530250.
    EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134530250);
    EXPECT_THROW(EncodeTime(24, 0, 0, 1), EConvertError);
    EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
    // Before 1899-12-30 the fraction's magnitude is the time of day: -1.25 is 1899-12-29 06:00.
    TDateTime dt = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    EXPECT_DOUBLE_EQ(dt, -1.25);
    int y, m, d;
    DecodeDateTime(dt, y, m, d, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    // A time within half a millisecond of midnight carries into the next day.
    DecodeDateTime(EncodeDate(2024, 2, 28) + 0.9999999999, y, m, d, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
    EXPECT_EQ(h + n + s + ms, 0);
    // Values outside the calendar decode to zeros instead of looping or overflowing.
    DecodeDate(1e300, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    DecodeDate(std::nan(""), y, m, d);
    EXPECT_EQ(y + m + d, 0);
}

TEST(DateTime, UnixAndLocalTime) {
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1970, 1, 2)), 86400);
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569);
    // This time falls within a day, and its fraction has no exact binary form, so the way back
    // must absorb the rounding error to give the same second.
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
    time_t now = time(nullptr);
    EXPECT_EQ(DateTimeToTimeT(TimeTToDateTime(now)), now);
    TDateTime a = Now();
    // The clock is read twice and time() gives whole seconds only, so the two may differ a little;
    // two seconds are allowed.
    EXPECT_NEAR(a, TimeTToDateTime(time(nullptr)), 2.0 / 86400);
    EXPECT_EQ(Date(), std::trunc(a));
}

TEST(DateTime, FormatPictures) {
    // Month, day, minute and second have one digit, so padded and unpadded pictures give different
    // texts, and the afternoon hour tells the 12-hour clock from the 24-hour one.
    TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45); // a Tuesday
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy/mm/dd", "2024/03/05"},
        {"yy-m-d", "24-3-5"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"h:mm", "14:07"}, // m after h is minutes
        {"mm/dd hh:mm", "03/05 14:07"},
        {"mmm mmmm", "3月 3月"},
        {"ddd dddd", "火 火曜日"},
        {"ddddd", "2024/03/05"},
        {"dddddd", "2024年3月5日"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 午後"},
        {"ampm h", "午後 14"}, // only a marker after the hour makes it a 12-hour clock
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"c", "2024/03/05 14:07:09"},
        {"\"yyyy\" 'mm' yyyy", "yyyy mm 2024"},
        {"gge\"年\"", "令和6年"},
        {"ggee", "令和06"},
        {"yyyy年m月d日(ddd)", "2024年3月5日(火)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt), c.text) << c.format;
    // An era can change within a year: 7 January 1989 is still year 64 of one era, and the next
    // day is year 1 of the following one.
    EXPECT_EQ(FormatDateTime("ge", EncodeDate(1989, 1, 7)), "昭64");
    EXPECT_EQ(FormatDateTime("ge", EncodeDate(1989, 1, 8)), "平1");
    // At midnight exactly, "c" leaves out the time.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 1, 2)), "2024/01/02");
    // Hour 0 is shown as 12 on the 12-hour clock.
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeDateTime(2024, 1, 2, 0, 0, 0, 0)), "12 am");
    EXPECT_EQ(DateToStr(dt), "2024/03/05");
}

// The era and weekday pictures against ICU's Japanese calendar (python3-icu), on the days either
// side of every era's start and on dates inside the eras.
TEST(DateTime, ErasAndWeekdaysAgreeWithTheJapaneseCalendarOfIcu) {
    const int dates[][3] = {
        {1868, 9, 8},   {1868, 9, 9},   {1873, 1, 1},   {1900, 2, 28}, {1912, 7, 29}, {1912, 7, 30},
        {1912, 12, 31}, {1926, 12, 24}, {1926, 12, 25}, {1927, 1, 1},  {1945, 8, 15}, {1989, 1, 7},
        {1989, 1, 8},   {1999, 12, 31}, {2000, 2, 29},  {2019, 4, 30}, {2019, 5, 1},  {2019, 12, 31},
        {2020, 1, 1},   {2024, 3, 5},   {2099, 12, 31},
    };
    const std::string dir = pemtrix::test::ScratchDir();
    {
        // The inner block closes the file before the script starts, so that all lines have reached
        // the disk.
        std::ofstream list(dir + "/dates");
        for (const auto& d : dates) list << d[0] << ' ' << d[1] << ' ' << d[2] << '\n';
    }
    // Starts as a failure value, so a status that is never set cannot pass for success.
    int status = -1;
    const std::string out =
        pemtrix::test::CommandOutput("/usr/bin/python3 " + pemtrix::test::SourceDir() +
                                         "/tests/platform/outside/japanese_calendar.py " + dir + "/dates",
                                     &status);
    ASSERT_EQ(status, 0) << "python3-icu failed: " << out;
    std::istringstream lines(out);
    for (const auto& d : dates) {
        std::string icu;
        // The script is expected to print one line per date in the order of the list; a missing
        // line ends the test here.
        ASSERT_TRUE(std::getline(lines, icu)) << d[0];
        const TDateTime day = EncodeDate(d[0], d[1], d[2]);
        // The bars are no picture letters and are copied as they are, which gives the same layout
        // as the script's lines: era, year, long weekday, short weekday.
        EXPECT_EQ(FormatDateTime("gg|e|dddd|ddd", day), icu) << d[0] << "-" << d[1] << "-" << d[2];
        EXPECT_EQ(FormatDateTime("aaaa|aaa", day), FormatDateTime("dddd|ddd", day));
        // "g" is the era's first character; "ee" pads the year to two digits.
        const std::string era = icu.substr(0, icu.find('|'));
        // Three bytes are one character, because these kanji take three bytes each in UTF-8.
        EXPECT_EQ(FormatDateTime("g", day), era.substr(0, 3));
        // Skips the era and the bar behind it; the next line cuts at the following bar, leaving
        // only the year.
        std::string year = icu.substr(era.size() + 1);
        year = year.substr(0, year.find('|'));
        EXPECT_EQ(FormatDateTime("ee", day), (year.size() < 2 ? "0" : "") + year);
    }
}
