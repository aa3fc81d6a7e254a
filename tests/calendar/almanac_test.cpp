// The generated almanac and holiday tables: the holiday law worked out by hand for sample years,
// and published facts of the lunisolar calendar.
#include "calendar/UHolidays.h"
#include "calendar/UYearMonthDay.h"
#include "tests/testsupport.h"
#include "tools/almanac/AlmanacTables.h"
#include "tools/almanac/Astronomy.h"
#include "tools/almanac/HolidayLaw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

using namespace pemtrix;

namespace {

// The tables the build generated, loaded once as the program loads them.
class GeneratedTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string dir = test::BinaryDir() + "/app/";
        moon = std::make_unique<TYMDCacheData>();
        w6 = std::make_unique<TYMDCacheData>();
        holidays = std::make_unique<THolidays>();
        moon->LoadFromFile(dir + "MoonAge.tbl");
        w6->LoadFromFile(dir + "W6Z24.tbl");
        holidays->LoadFromFile(dir + "Holiday.tbl");
    }
    void SetUp() override {
        MoonAgeData = moon.get();
        W6Z24Data = w6.get();
        HolidayData = holidays.get();
    }
    void TearDown() override {
        MoonAgeData = nullptr;
        W6Z24Data = nullptr;
        HolidayData = nullptr;
    }
    static std::string Holiday(int y, int m, int d) {
        const int i = HolidayOfDate(y, m, d);
        return i < 0 ? "" : holidays->GetName(i);
    }

    static inline std::unique_ptr<TYMDCacheData> moon, w6;
    static inline std::unique_ptr<THolidays> holidays;
};

} // namespace

TEST_F(GeneratedTables, HolidaysOfSampleYearsByTheLaw) {
    // Worked out by hand from the Act on National Holidays and its amendments; equinox days as
    // published for the past years.
    struct Case {
        int y, m, d;
        const char* name; // "" = an ordinary day
    } cases[] = {
        // 1990: the enthronement ceremony; a Sunday holiday moves to Monday.
        {1990, 1, 15, "成人の日"},
        {1990, 3, 21, "春分の日"},
        {1990, 4, 29, "みどりの日"},
        {1990, 4, 30, "振替休日"},
        {1990, 5, 4, "国民の休日"},
        {1990, 9, 23, "秋分の日"},
        {1990, 9, 24, "振替休日"},
        {1990, 11, 12, "即位礼正殿の儀"},
        {1990, 12, 23, "天皇誕生日"},
        {1990, 12, 24, "振替休日"},
        // 1992..1999: May 4th between two holidays, but not on a Sunday or a
        // substitute holiday before 2007; the royal wedding.
        {1992, 5, 3, "憲法記念日"},
        {1992, 5, 4, "振替休日"},
        {1993, 5, 4, "国民の休日"},
        {1993, 6, 9, "結婚の儀"},
        {1997, 5, 4, ""},
        {1997, 5, 5, "こどもの日"},
        {1997, 5, 6, ""},
        {1998, 5, 4, "振替休日"},
        {1999, 5, 4, "国民の休日"},
        // 1995/1996: Marine Day from 1996 on July 20th.
        {1995, 7, 20, ""},
        {1996, 7, 20, "海の日"},
        {1996, 7, 21, ""},
        // 1999/2000: Coming-of-Age and Health-Sports Day become Mondays.
        {1999, 1, 15, "成人の日"},
        {1999, 10, 10, "体育の日"},
        {1999, 10, 11, "振替休日"},
        {2000, 1, 10, "成人の日"},
        {2000, 1, 15, ""},
        {2000, 10, 9, "体育の日"},
        {2000, 10, 10, ""},
        // 2002/2003: Marine Day and Respect-for-the-Aged Day become Mondays.
        {2002, 7, 20, "海の日"},
        {2002, 9, 15, "敬老の日"},
        {2002, 9, 16, "振替休日"},
        {2003, 7, 21, "海の日"},
        {2003, 7, 20, ""},
        {2003, 9, 15, "敬老の日"},
        {2004, 9, 20, "敬老の日"},
        {2004, 9, 15, ""},
        // 2006/2007: Showa Day, Greenery Day on May 4th, the new substitute rule.
        {2006, 4, 29, "みどりの日"},
        {2006, 5, 4, "国民の休日"},
        {2007, 4, 29, "昭和の日"},
        {2007, 4, 30, "振替休日"},
        {2007, 5, 4, "みどりの日"},
        {2008, 5, 4, "みどりの日"},
        {2008, 5, 5, "こどもの日"},
        {2008, 5, 6, "振替休日"},
        {2009, 5, 3, "憲法記念日"},
        {2009, 5, 6, "振替休日"},
        {2009, 9, 21, "敬老の日"},
        {2009, 9, 22, "国民の休日"},
        {2009, 9, 23, "秋分の日"},
        {2012, 9, 22, "秋分の日"},
        {2015, 9, 22, "国民の休日"},
        // 2016: Mountain Day.
        {2016, 8, 11, "山の日"},
        {2015, 8, 11, ""},
        {2018, 12, 23, "天皇誕生日"},
        {2018, 12, 24, "振替休日"},
        // 2019: the accession; no Emperor's Birthday.
        {2019, 4, 29, "昭和の日"},
        {2019, 4, 30, "国民の休日"},
        {2019, 5, 1, "即位の日"},
        {2019, 5, 2, "国民の休日"},
        {2019, 5, 3, "憲法記念日"},
        {2019, 5, 6, "振替休日"},
        {2019, 7, 15, "海の日"},
        {2019, 8, 12, "振替休日"},
        {2019, 10, 14, "体育の日"},
        {2019, 10, 22, "即位礼正殿の儀"},
        {2019, 12, 23, ""},
        {2019, 2, 23, ""},
        // 2020, 2021: the moved days of the Games; Sports Day.
        {2020, 2, 23, "天皇誕生日"},
        {2020, 2, 24, "振替休日"},
        {2020, 7, 20, ""},
        {2020, 7, 23, "海の日"},
        {2020, 7, 24, "スポーツの日"},
        {2020, 8, 10, "山の日"},
        {2020, 8, 11, ""},
        {2020, 10, 12, ""},
        {2021, 7, 19, ""},
        {2021, 7, 22, "海の日"},
        {2021, 7, 23, "スポーツの日"},
        {2021, 8, 8, "山の日"},
        {2021, 8, 9, "振替休日"},
        {2021, 10, 11, ""},
        {2022, 7, 18, "海の日"},
        {2022, 8, 11, "山の日"},
        {2022, 10, 10, "スポーツの日"},
        // Recent and coming years.
        {2023, 1, 1, "元日"},
        {2023, 1, 2, "振替休日"},
        {2024, 2, 11, "建国記念の日"},
        {2024, 2, 12, "振替休日"},
        {2024, 9, 22, "秋分の日"},
        {2024, 9, 23, "振替休日"},
        {2025, 3, 20, "春分の日"},
        {2025, 11, 24, "振替休日"},
        {2026, 5, 6, "振替休日"},
        {2026, 9, 21, "敬老の日"},
        {2026, 9, 22, "国民の休日"},
        {2026, 9, 23, "秋分の日"},
        {2032, 9, 21, "国民の休日"},
        {2037, 9, 22, "国民の休日"},
        // The autumnal equinox of 2074 falls three minutes after a JST midnight: pinned, so that a
        // change of the Sun's model cannot move the holiday unnoticed.
        {2074, 9, 22, ""},
        {2074, 9, 23, "秋分の日"},
        // The last year of the table keeps the present law.
        {2150, 1, 1, "元日"},
        {2150, 1, 12, "成人の日"},
        {2150, 2, 23, "天皇誕生日"},
        {2150, 7, 20, "海の日"},
        {2150, 8, 11, "山の日"},
        {2150, 8, 12, ""},
        {2150, 10, 12, "スポーツの日"},
        {2150, 11, 23, "勤労感謝の日"},
        // 1989 and 2151 are outside the holiday range.
        {1989, 1, 1, ""},
        {2151, 1, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Holiday(c.y, c.m, c.d), c.name) << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(GeneratedTables, HolidayFileHoldsExactlyTheLawsDays) {
    // The computed law, read back through the table text, day by day.
    almanac::AlmanacTables tables = almanac::BuildAlmanac();
    almanac::HolidayCalendar law(almanac::kFirstYear, almanac::kLastYear, tables.vernalEquinox,
                                 tables.autumnalEquinox);
    THolidays reread;
    reread.LoadFromText(almanac::HolidayTableText(law, 1990, 2150));
    for (int y = 1989; y <= 2151; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const int want = (y == 1989 || y == 2151) ? almanac::hdNone : law.Of(y, m, d);
                const int index = want == almanac::hdNone ? -1 : want;
                ASSERT_EQ(holidays->GetHolidayIndex(y, m, d), index) << y << "-" << m << "-" << d;
                ASSERT_EQ(reread.GetHolidayIndex(y, m, d), index) << y << "-" << m << "-" << d;
                if (index >= 0) {
                    ASSERT_EQ(holidays->GetName(index), almanac::HolidayName(want));
                }
            }
        }
    }
    // 1989 as the law had it, though the table cannot hold it.
    EXPECT_EQ(law.Of(1989, 1, 16), almanac::hdSubstitute);
    EXPECT_EQ(law.Of(1989, 2, 24), almanac::hdFuneral);
    EXPECT_EQ(law.Of(1989, 4, 29), almanac::hdGreenery);
    EXPECT_EQ(law.Of(1989, 12, 23), almanac::hdEmperorBirthday);
    EXPECT_THROW(law.Of(2152, 1, 1), std::out_of_range);
}

TEST_F(GeneratedTables, EveryYearAfterTheGamesRepeatsThePresentLaw) {
    const std::multiset<std::string> present = {
        "元日",       "成人の日",     "建国記念の日", "天皇誕生日",   "春分の日", "昭和の日",
        "憲法記念日", "みどりの日",   "こどもの日",   "海の日",       "山の日",   "敬老の日",
        "秋分の日",   "スポーツの日", "文化の日",     "勤労感謝の日",
    };
    for (int y = 2022; y <= 2150; ++y) {
        std::multiset<std::string> got;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= CalDaysInMonth(y, m); ++d) {
                const std::string n = Holiday(y, m, d);
                if (!n.empty() && n != "振替休日" && n != "国民の休日") got.insert(n);
                // A substitute holiday closes a run of holidays that starts on a Sunday.
                if (n == "振替休日") {
                    long day = almanac::DayNumber(y, m, d) - 1;
                    for (;; --day) {
                        int py, pm, pd;
                        almanac::CivilFromDayNumber(day, py, pm, pd);
                        ASSERT_FALSE(Holiday(py, pm, pd).empty()) << y << "-" << m << "-" << d;
                        if (CalDayOfWeek(py, pm, pd) == 0) break;
                    }
                }
            }
        EXPECT_EQ(got, present) << y;
    }
}

TEST_F(GeneratedTables, LunisolarCalendarMatchesPublishedDates) {
    // Rokuyo follows the lunisolar month and day: (month + day) mod 6 = 2 is 先勝 (index 0).
    auto rokuyo = [](int month, int day) { return RokuyoName((month + day + 4) % 6); };
    struct Case {
        int y, m, d;
        int month, day; // the lunisolar date (a leap month has its number)
    } cases[] = {
        {2020, 1, 25, 1, 1},
        {2021, 2, 12, 1, 1},
        {2022, 2, 1, 1, 1},
        {2023, 1, 22, 1, 1},
        {2024, 2, 10, 1, 1},
        {2025, 1, 29, 1, 1},
        {2026, 2, 17, 1, 1},
        {2034, 2, 19, 1, 1},
        {2024, 1, 1, 11, 20},
        {2012, 4, 21, 3, 1},
        {2014, 10, 24, 9, 1},
        {2017, 6, 24, 5, 1},
        {2020, 5, 23, 4, 1},
        {2023, 3, 22, 2, 1},
        {2025, 7, 25, 6, 1},
        {2023, 3, 21, 2, 30},
        // The 2033 case, resolved as the leap eleventh month from 2033-12-22.
        {2033, 8, 25, 8, 1},
        {2033, 9, 23, 9, 1},
        {2033, 11, 22, 11, 1},
        {2033, 12, 22, 11, 1},
        {2034, 1, 20, 12, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RokuyoName(RokuyoOfDate(c.y, c.m, c.d)), rokuyo(c.month, c.day))
            << c.y << "-" << c.m << "-" << c.d;

    // The generator's own months: leap months of the years above.
    const almanac::AlmanacTables tables = almanac::BuildAlmanac();
    std::map<int, std::pair<int, long>>
        leaps; // gregorian year of the leap month's start -> (number, first day)
    for (const almanac::LunarMonth& lm : tables.months) {
        if (!lm.leap) continue;
        int y, m, d;
        almanac::CivilFromDayNumber(lm.firstDay, y, m, d);
        leaps[y] = {lm.number, lm.firstDay};
    }
    const std::pair<int, std::tuple<int, int, int, int>> expected[] = {
        {2012, {3, 2012, 4, 21}},   {2014, {9, 2014, 10, 24}}, {2017, {5, 2017, 6, 24}},
        {2020, {4, 2020, 5, 23}},   {2023, {2, 2023, 3, 22}},  {2025, {6, 2025, 7, 25}},
        {2033, {11, 2033, 12, 22}},
    };
    for (const auto& [year, want] : expected) {
        const auto [number, y, m, d] = want;
        ASSERT_TRUE(leaps.count(year)) << year;
        EXPECT_EQ(leaps[year].first, number) << year;
        EXPECT_EQ(leaps[year].second, almanac::DayNumber(y, m, d)) << year;
    }
    for (int year : {2013, 2015, 2016, 2018, 2019, 2021, 2022, 2024, 2026, 2027})
        EXPECT_FALSE(leaps.count(year)) << year;
}

TEST_F(GeneratedTables, SolarTermsSeasonalDaysAndMoonAge) {
    // Solar terms as published by the national observatory.
    struct Term {
        int y, m, d;
        const char* name;
    } terms[] = {
        {2024, 3, 20, "春分"}, {2024, 2, 4, "立春"},   {2023, 6, 21, "夏至"}, {2025, 12, 22, "冬至"},
        {2021, 2, 3, "立春"},  {2019, 11, 22, "小雪"}, {2017, 2, 4, "立春"},
    };
    for (const Term& t : terms)
        EXPECT_EQ(SolarTermName(SolarTermOfDate(t.y, t.m, t.d)), t.name) << t.y << t.m << t.d;
    EXPECT_EQ(SolarTermOfDate(2025, 12, 21), -1);
    EXPECT_EQ(SolarTermOfDate(2025, 12, 23), -1);
    // Seasonal days on the first day of each period.
    struct Seasonal {
        int y, m, d, index;
    } seasonal[] = {
        {2024, 2, 3, 1}, {2024, 3, 17, 2}, {2024, 5, 1, 4},  {2024, 8, 31, 8}, {2024, 9, 19, 9},
        {2021, 2, 2, 1}, {2025, 3, 17, 2}, {2025, 9, 20, 9}, {2025, 5, 1, 4},
    };
    for (const Seasonal& s : seasonal) EXPECT_EQ(ZassetsuOfDate(s.y, s.m, s.d), s.index) << s.y << s.m << s.d;
    EXPECT_EQ(ZassetsuOfDate(2024, 3, 18), -1); // the period is marked on its first day only
    int perYear = 0;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d) perYear += ZassetsuOfDate(2030, m, d) >= 0;
    EXPECT_EQ(perYear, 11);
    // Moon age at noon JST: new moon 2024-01-11 20:57 JST, so the 12th at noon is about 15.05 h.
    EXPECT_NEAR(MoonAgeOfDate(2024, 1, 12), 15.05 / 24 * 1024, 3);
    EXPECT_GT(MoonAgeOfDate(2024, 1, 11), 29 * 1024);
    // Every real day has a weekday; impossible dates are empty in both tables.
    EXPECT_EQ(CalDayOfWeek(1989, 1, 1), 0);
    EXPECT_EQ(CalDayOfWeek(2151, 12, 31), 5);
    EXPECT_EQ(W6Z24Data->GetValue(2100, 2, 29), 0);
    EXPECT_EQ(MoonAgeData->GetValue(2100, 2, 29), 0);
    EXPECT_TRUE(IsCalendarDate(2000, 2, 29));
    EXPECT_FALSE(IsCalendarDate(2100, 2, 29));
}
