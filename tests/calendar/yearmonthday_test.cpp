// Date arithmetic, the day tables and the date cursor.
#include "calendar/UYearMonthDay.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>

#include <QImage>

using namespace pemtrix;
namespace chr = std::chrono;

namespace {

// Installs tables for one test and removes them afterwards.
class TablesScope {
public:
    // The scope keeps the pointers it found and puts those back, so scopes can nest. It does not
    // own the tables: declare them before the scope, so that they are destroyed after it. Passing
    // nullptr runs a test without that table.
    TablesScope(TYMDCacheData* moon, TYMDCacheData* w6) : fMoon(MoonAgeData), fW6(W6Z24Data) {
        MoonAgeData = moon;
        W6Z24Data = w6;
    }
    ~TablesScope() {
        MoonAgeData = fMoon;
        W6Z24Data = fW6;
    }

private:
    TYMDCacheData* fMoon;
    TYMDCacheData* fW6;
};

// Binary mode keeps zero bytes and line ends as they are. A second call with the same name
// replaces the file, which the loops over file sizes rely on.
std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = test::ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Nothing is checked here; an impossible date gives a value whose ok() is false. The casts are
// needed because braces do not allow narrowing from int to unsigned.
chr::year_month_day Ymd(int y, int m, int d) {
    return chr::year_month_day{chr::year{y}, chr::month{static_cast<unsigned>(m)},
                               chr::day{static_cast<unsigned>(d)}};
}

} // namespace

TEST(DateFunctions, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(CalIsLeapYear(2000));
    EXPECT_TRUE(CalIsLeapYear(2004));
    // Divisible by 100 but not by 400, so no leap year, unlike 2000.
    EXPECT_FALSE(CalIsLeapYear(2100));
    EXPECT_FALSE(CalIsLeapYear(2003));
    EXPECT_EQ(CalDaysInMonth(2100, 2), 28);
    EXPECT_EQ(CalDaysInMonth(2000, 2), 29);
    EXPECT_EQ(CalDaysInMonth(2003, 4), 30);
    // A month outside 1..12 answers -1 instead of a length.
    EXPECT_EQ(CalDaysInMonth(2003, 13), -1);
    EXPECT_EQ(CalDaysInMonth(2003, 0), -1);
}

TEST(DateFunctions, WeekdayAndDayNumberAgreeWithTheStandardLibrary) {
    // Every day of the covered range and a margin on both sides.
    const chr::sys_days mjdEpoch = chr::sys_days{Ymd(1858, 11, 17)};
    // The standard calendar serves as the independent reference. ASSERT stops at the first wrong
    // day, where EXPECT could print tens of thousands of failures.
    for (chr::sys_days day = chr::sys_days{Ymd(1985, 1, 1)}; day <= chr::sys_days{Ymd(2155, 12, 31)};
         day += chr::days{1}) {
        const chr::year_month_day ymd{day};
        const int y = int(ymd.year()), m = int(unsigned(ymd.month())), d = int(unsigned(ymd.day()));
        // Both sides number the weekdays from 0 for Sunday to 6 for Saturday.
        ASSERT_EQ(DayOfWeekFormula(y, m, d), int(chr::weekday{day}.c_encoding()))
            << y << "-" << m << "-" << d;
        // Day numbers count from 1858-11-17 as day 0, the Modified Julian Day.
        ASSERT_EQ(DateToDayNumber(y, m, d), (day - mjdEpoch).count()) << y << "-" << m << "-" << d;
    }
    EXPECT_EQ(DateToDayNumber(2000, 1, 1), 51544);
}

TEST(DateFunctions, WeekRows) {
    // Without tables the weekdays come from the formula, so the results do not depend on almanac
    // data. The last argument of the calls below is the weekday a row starts on, 0 for Sunday.
    TablesScope none(nullptr, nullptr);
    // June 2002 starts on a Saturday.
    EXPECT_EQ(CalWeekCount(2002, 6, 0), 6);
    // Rows from Monday are 1-2, 3-9, 10-16, 17-23 and 24-30. From Sunday the 1st and the 30th each
    // stand alone in a row, which makes six.
    EXPECT_EQ(CalWeekCount(2002, 6, 1), 5);
    // February 2015 starts on a Sunday and has 28 days.
    EXPECT_EQ(CalWeekCount(2015, 2, 0), 4);
    // From Monday, Sunday the 1st takes a row of its own ahead of four more.
    EXPECT_EQ(CalWeekCount(2015, 2, 1), 5);
    // Rows are numbered from 1, so the number for the last day equals the week count.
    EXPECT_EQ(CalWeekOfMonth(2002, 6, 1, 0), 1);
    EXPECT_EQ(CalWeekOfMonth(2002, 6, 2, 0), 2);
    EXPECT_EQ(CalWeekOfMonth(2002, 6, 30, 0), 6);
    EXPECT_EQ(CalWeekOfMonth(2002, 6, 30, 1), 5);
}

TEST(DayTable, CellsAndTheirBounds) {
    TYMDCacheData t;
    EXPECT_EQ(TYMDCacheData::CellIndex(1989, 1, 1), 0);
    // Each year takes 12 * 31 = 372 cells, whatever the real month lengths: 162 * 372 + 11 * 31 +
    // 30 = 60635.
    EXPECT_EQ(TYMDCacheData::CellIndex(2151, 12, 31), 60635);
    EXPECT_EQ(TYMDCacheData::CellIndex(2151, 12, 32), -1);
    EXPECT_EQ(TYMDCacheData::CellIndex(1988, 12, 31), -1);
    EXPECT_EQ(TYMDCacheData::CellIndex(2000, 13, 1), -1);
    EXPECT_EQ(TYMDCacheData::CellIndex(2000, 2, 30), (2000 - 1989) * 372 + 31 + 29); // slot exists
    t.SetValue(2151, 12, 31, 0xBEEF);
    // Writes outside the table are dropped without an error, and reads there give 0, as for an
    // empty cell.
    t.SetValue(2151, 12, 32, 7);
    t.SetValue(1988, 12, 31, 7);
    EXPECT_EQ(t.GetValue(2151, 12, 31), 0xBEEF);
    EXPECT_EQ(t.GetValue(2151, 12, 32), 0);
    EXPECT_EQ(t.GetValue(1988, 12, 31), 0);
    // The arguments after the date are a shift and a mask: 0xBEEF shifted right by 4 and masked
    // with 0xF leaves 0xE, shifted by 12 it leaves 0xB.
    EXPECT_EQ(t.GetBits(2151, 12, 31, 4, 0xF), 0xEu);
    EXPECT_EQ(t.GetBits(2151, 12, 31, 12, 0xF), 0xBu);
    t.Clear();
    EXPECT_EQ(t.GetValue(2151, 12, 31), 0);
}

TEST(DayTable, LoadsTheRawLittleEndianImage) {
    std::string bytes(TYMDCacheData::kByteSize, '\0');
    // The low byte comes first, so 34 12 reads as 0x1234. Cell n starts at byte 2 * n.
    bytes[0] = '\x34';
    bytes[1] = '\x12';
    bytes[2 * 60635] = '\xFF';
    bytes[2 * 60635 + 1] = '\x80';
    const int feb29 = TYMDCacheData::CellIndex(2000, 2, 29);
    bytes[2 * feb29] = '\x05';
    TYMDCacheData t;
    t.LoadFromFile(WriteFile("good.tbl", bytes));
    EXPECT_EQ(t.GetValue(1989, 1, 1), 0x1234);
    EXPECT_EQ(t.GetValue(2151, 12, 31), 0x80FF);
    EXPECT_EQ(t.GetValue(2000, 2, 29), 5);
    // February has slots for the 30th and 31st, so March 1 lies three cells after February 29 and
    // is untouched by its value.
    EXPECT_EQ(t.GetValue(2000, 3, 1), 0);
}

TEST(DayTable, ShortFilesLeaveTheMissingCellsZeroAndLongerOnesAreRefused) {
    const size_t full = TYMDCacheData::kByteSize;
    // Every file byte is 0x11: a whole cell reads 0x1111, a cell cut after its low byte 0x0011.
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(60001), full - 1, full}) {
        TYMDCacheData t;
        // Left in the last cell to show that a load also overwrites what the file does not reach:
        // with a short file it must become 0, not stay 42.
        t.SetValue(2151, 12, 31, 42);
        t.LoadFromFile(WriteFile("short.tbl", std::string(size, '\x11')));
        // Looks at the first and last cells and at those around the cut. For 7 bytes, cell 2 is
        // whole, cell 3 has only its low byte and cell 4 has nothing. The condition keeps the
        // unsigned subtraction from wrapping at sizes 0 and 1.
        for (size_t cell : {size_t(0), size / 2 - (size >= 2 ? 1 : 0), size / 2, size / 2 + 1,
                            size_t(TYMDCacheData::kCellCount - 1)}) {
            // For a full file size / 2 is already one past the last cell.
            if (cell >= size_t(TYMDCacheData::kCellCount)) continue;
            // The reverse of CellIndex. Cell 3 is 1989-1-4 and cell 60635 is 2151-12-31; cell % 31
            // works for the day because 372 is a multiple of 31.
            const int y = 1989 + int(cell / 372), m = 1 + int(cell % 372 / 31), d = 1 + int(cell % 31);
            const uint16_t expected = 2 * cell + 1 < size ? 0x1111 : 2 * cell < size ? 0x0011 : 0;
            EXPECT_EQ(t.GetValue(y, m, d), expected) << size << " bytes, cell " << cell;
        }
    }
    TYMDCacheData t;
    t.SetValue(2000, 1, 1, 42);
    for (size_t size : {full + 1, full * 2}) {
        const std::string path = WriteFile("long.tbl", std::string(size, '\x11'));
        // Caught by hand because the message is checked as well: it has to name the full size,
        // 121272 bytes.
        try {
            t.LoadFromFile(path);
            ADD_FAILURE() << "a file of " << size << " bytes was accepted";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("121272"), std::string::npos) << e.what();
        }
        // A file that is too long is refused before the table is changed, whereas a short one
        // replaces the whole content.
        EXPECT_EQ(t.GetValue(2000, 1, 1), 42);
    }
    EXPECT_THROW(t.LoadFromFile(test::ScratchDir() + "/missing.tbl"), EFOpenError);
}

TEST(AlmanacQueries, WithoutTablesAndWithEmptyCells) {
    {
        TablesScope none(nullptr, nullptr);
        // The weekday falls back to the formula, while the other almanac queries have no
        // substitute and answer -1.
        EXPECT_EQ(CalDayOfWeek(2002, 6, 1), 6);
        EXPECT_EQ(CalDayOfWeek(1900, 1, 1), 1); // the formula has no range
        EXPECT_EQ(RokuyoOfDate(2002, 6, 1), -1);
        EXPECT_EQ(SolarTermOfDate(2002, 6, 1), -1);
        EXPECT_EQ(ZassetsuOfDate(2002, 6, 1), -1);
        EXPECT_EQ(MoonAgeOfDate(2002, 6, 1), -1);
        // Without a table a date counts if it really exists and lies in the table's years, 1989 to
        // 2151.
        EXPECT_TRUE(IsCalendarDate(2000, 2, 29));
        EXPECT_FALSE(IsCalendarDate(2001, 2, 29));
        EXPECT_FALSE(IsCalendarDate(1988, 12, 31));
        EXPECT_FALSE(IsCalendarDate(2152, 1, 1));
    }
    // The w6 cell packs four fields from the low bits up: weekday at bit 0, rokuyo at bit 3,
    // seasonal day at bit 6, solar term at bit 10. Each is stored plus one so that 0 can mean
    // none; the queries take the one off again, which is why a stored 7 reads as weekday 6.
    TYMDCacheData moon, w6;
    // weekday 7 (Saturday) + 1, rokuyo 5 + 1, seasonal 10 + 1, solar term 23 + 1
    w6.SetValue(2002, 6, 1, uint16_t(7 | 6 << 3 | 11 << 6 | 24 << 10));
    moon.SetValue(2002, 6, 1, 30000);
    TablesScope with(&moon, &w6);
    EXPECT_EQ(CalDayOfWeek(2002, 6, 1), 6);
    EXPECT_EQ(RokuyoOfDate(2002, 6, 1), 5);
    EXPECT_EQ(ZassetsuOfDate(2002, 6, 1), 10);
    EXPECT_EQ(SolarTermOfDate(2002, 6, 1), 23);
    EXPECT_EQ(MoonAgeOfDate(2002, 6, 1), 30000);
    EXPECT_TRUE(IsCalendarDate(2002, 6, 1));
    // An empty cell: no data at all.
    EXPECT_EQ(CalDayOfWeek(2002, 6, 2), -1);
    EXPECT_EQ(RokuyoOfDate(2002, 6, 2), -1);
    EXPECT_EQ(ZassetsuOfDate(2002, 6, 2), -1);
    EXPECT_EQ(SolarTermOfDate(2002, 6, 2), -1);
    // The moon table has no such offset, so an empty cell or a year beyond the table reads as age
    // 0. The -1 appears only when no table is installed.
    EXPECT_EQ(MoonAgeOfDate(2002, 6, 2), 0);
    EXPECT_EQ(MoonAgeOfDate(2152, 1, 1), 0);
    // June 2 is a real date, but with a table installed the empty cell decides.
    EXPECT_FALSE(IsCalendarDate(2002, 6, 2));
}

TEST(AlmanacQueries, NameTables) {
    // Solar terms count from the spring equinox as 0, which puts the winter solstice at 18. An
    // index outside a name table gives an empty string.
    EXPECT_EQ(SolarTermName(0), "春分");
    EXPECT_EQ(SolarTermName(18), "冬至");
    EXPECT_EQ(SolarTermName(23), "啓蟄");
    EXPECT_EQ(SolarTermName(24), "");
    EXPECT_EQ(SolarTermName(-1), "");
    EXPECT_EQ(RokuyoName(0), "先勝");
    EXPECT_EQ(RokuyoName(5), "赤口");
    EXPECT_EQ(RokuyoName(6), "");
    EXPECT_EQ(ZassetsuName(1), "節分");
    EXPECT_EQ(ZassetsuName(10), "土用");
    EXPECT_EQ(ZassetsuName(11), "");
}

TEST(DateCursor, StartsOnTodaysMonthOrOnTheFallback) {
    // The hook fills in the date and returns whether it has one. It is global, so it must be set
    // before the cursor is constructed.
    SetTodayFunc([](int& y, int& m, int& d) {
        y = 2024, m = 5, d = 17;
        return true;
    });
    TYearMonthDay a;
    EXPECT_EQ(a.GetYear(), 2024);
    EXPECT_EQ(a.GetMonth(), 5);
    // The cursor takes over today's year and month but starts on the 1st, not on the 17th.
    EXPECT_EQ(a.GetDay(), 1);
    SetTodayFunc([](int&, int&, int&) { return false; });
    TYearMonthDay b;
    // With no date from the hook the cursor starts at 1998-1-1.
    EXPECT_EQ(b.GetYear(), 1998);
    EXPECT_EQ(b.GetMonth(), 1);
    EXPECT_EQ(b.GetDay(), 1);
    // Takes the hook away again, otherwise cursors in later tests would still ask it.
    SetTodayFunc(nullptr);
}

TEST(DateCursor, SettersCheckTheirRangesAndTheDayIsClampedOnRead) {
    TYearMonthDay c;
    c.SetYear(2000);
    // The setter ignores 1989 and 2151, although the day tables have cells for both.
    c.SetYear(1989);
    c.SetYear(2151);
    EXPECT_EQ(c.GetYear(), 2000);
    c.SetMonth(2);
    c.SetMonth(13);
    // The day setter checks only against 31, not against the month. 31 is accepted in February and
    // comes out as 29 on reading; 32 is ignored.
    c.SetDay(31);
    c.SetDay(32);
    EXPECT_EQ(c.GetMonth(), 2);
    EXPECT_EQ(c.GetDay(), 29);
    c.SetYear(2001);
    c.SetDay(31);
    EXPECT_EQ(c.GetDay(), 28);
}

TEST(DateCursor, Steps) {
    TablesScope none(nullptr, nullptr);
    // Each row gives a start date, the step as a member pointer and the expected date. Month steps
    // keep the day where they can and otherwise shorten it: January 31 becomes February 28.
    struct Case {
        int y, m, d;
        void (TYearMonthDay::*step)();
        int ey, em, ed;
    } cases[] = {
        {2002, 12, 31, &TYearMonthDay::NextDay, 2003, 1, 1},
        {2002, 3, 1, &TYearMonthDay::PrevDay, 2002, 2, 28},
        {2004, 3, 1, &TYearMonthDay::PrevDay, 2004, 2, 29},
        {2003, 1, 1, &TYearMonthDay::PrevDay, 2002, 12, 31},
        {2002, 2, 28, &TYearMonthDay::NextDay, 2002, 3, 1},
        {2002, 1, 31, &TYearMonthDay::NextMonth, 2002, 2, 28},
        {2002, 12, 15, &TYearMonthDay::NextMonth, 2003, 1, 15},
        {2002, 1, 15, &TYearMonthDay::PrevMonth, 2001, 12, 15},
        {2002, 3, 31, &TYearMonthDay::PrevMonth, 2002, 2, 28},
    };
    for (const Case& k : cases) {
        TYearMonthDay c;
        c.SetYear(k.y);
        c.SetMonth(k.m);
        c.SetDay(k.d);
        (c.*k.step)();
        // Both dates are folded into one number, 2002-2-28 into 20020228, so a failure shows the
        // whole date.
        EXPECT_EQ(c.GetYear() * 10000 + c.GetMonth() * 100 + c.GetDay(), k.ey * 10000 + k.em * 100 + k.ed)
            << k.y << "-" << k.m << "-" << k.d;
    }
}

TEST(DateCursor, BackToWeekdayWalksBackToTheWeekday) {
    TablesScope none(nullptr, nullptr);
    TYearMonthDay c;
    c.SetYear(2002);
    c.SetMonth(6);
    c.SetDay(2); // a Sunday
    // Already on the wanted weekday, so the cursor does not move.
    c.BackToWeekday(0);
    EXPECT_EQ(c.GetDay(), 2);
    c.BackToWeekday(1); // the Monday before: 2002-05-27
    EXPECT_EQ(c.GetMonth(), 5);
    EXPECT_EQ(c.GetDay(), 27);
    // Weekdays outside 0..6 leave the cursor where it is.
    c.BackToWeekday(7); // ignored
    c.BackToWeekday(-1);
    EXPECT_EQ(c.GetDay(), 27);
}

TEST(DateCursor, BackToWeekdayTakesTheFormulaWhereTheTableHasNoWeekday) {
    // A table with the true weekdays, except for one empty cell inside its range.
    TYMDCacheData w6;
    // Real days only; the slots for impossible dates stay empty. The stored weekday is one higher
    // than the formula's, since 0 marks an empty cell.
    for (int y = TYMDCacheData::kFirstYear; y <= TYMDCacheData::kLastYear; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= CalDaysInMonth(y, m); ++d)
                w6.SetValue(y, m, d, uint16_t(DayOfWeekFormula(y, m, d) + 1));
    // A Saturday. Walks from the 8th start on the hole, and walks from Sunday the 9th have to pass
    // it.
    w6.SetValue(2000, 1, 8, 0);
    TablesScope with(nullptr, &w6);
    // Walks that leave the table (a block reaching back to 1988, a month from 2152 on) or cross
    // the empty cell.
    const chr::year_month_day starts[] = {Ymd(1989, 1, 1), Ymd(1989, 1, 3), Ymd(2152, 1, 1),  Ymd(2155, 3, 1),
                                          Ymd(2000, 1, 9), Ymd(2000, 1, 8), Ymd(2151, 12, 31)};
    for (const chr::year_month_day& start : starts) {
        for (int w = 0; w <= 6; ++w) {
            const chr::sys_days from{start};
            // The number of days to go back, 0 to 6. From Sunday 2000-1-9 to Saturday it is (0 - 6
            // + 7) % 7 = 1, which lands on the empty cell.
            const int back = (int(chr::weekday{from}.c_encoding()) - w + 7) % 7;
            const chr::year_month_day want{from - chr::days{back}};
            TYearMonthDay c;
            // The fields are set directly because the setters would ignore years such as 1989 and
            // 2152.
            c.FYear = int(start.year());
            c.FMonth = int(unsigned(start.month()));
            c.FDay = int(unsigned(start.day()));
            c.FPending = true;
            ASSERT_NO_THROW(c.BackToWeekday(w));
            EXPECT_EQ(c.GetYear() * 10000 + c.GetMonth() * 100 + c.GetDay(),
                      int(want.year()) * 10000 + int(unsigned(want.month())) * 100 +
                          int(unsigned(want.day())))
                << "from " << int(start.year()) << "-" << unsigned(start.month()) << "-"
                << unsigned(start.day()) << " back to weekday " << w;
        }
    }
}

TEST(DateCursor, BackToWeekdayStopsAfterSixStepsOnAnInconsistentTable) {
    TYMDCacheData w6;
    // Both years are filled because the walk from January 3 goes back into December 1999.
    for (int y = 1999; y <= 2000; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) w6.SetValue(y, m, d, 2); // every day a Monday
    TablesScope with(nullptr, &w6);
    TYearMonthDay c;
    c.SetYear(2000);
    c.SetMonth(1);
    c.SetDay(3);
    c.BackToWeekday(0);
    // No cell ever says Sunday, so the walk gives up after six steps: January 3 less six days is
    // December 28.
    EXPECT_EQ(c.GetYear() * 10000 + c.GetMonth() * 100 + c.GetDay(), 19991228);
}

TEST(DateCursor, IsLastWeek) {
    TablesScope none(nullptr, nullptr);
    TYearMonthDay c;
    c.SetYear(2002);
    c.SetMonth(6);
    c.FWeekStart = 0;
    // With rows from Sunday the 30th is alone in the sixth row, while the 29th closes the fifth.
    for (int d : {29, 30}) {
        c.SetDay(d);
        EXPECT_EQ(c.IsLastWeek(), d == 30) << d;
    }
    c.FWeekStart = 1; // rows from Monday: the 24th..30th is the fifth and last row
    c.SetDay(24);
    EXPECT_TRUE(c.IsLastWeek());
    c.SetDay(23);
    EXPECT_FALSE(c.IsLastWeek());
}

namespace {

// Colours the pixel centres of the disc's square by painting the shapes in order; answers the
// lit fraction of the disc and of its right half.
struct Coverage {
    // Both are shares from 0 to 1; litRight is measured against the right half alone, so the two
    // can be compared directly.
    double lit, litRight;
};
Coverage Paint(int size, int age) {
    // Seven units taller than wide and away from the origin: the disc has to take its size from
    // the width and sit at the top of the rectangle.
    const TRect r{10, 20, 10 + size, 20 + size + 7};
    const std::vector<TMoonShape> shapes = MoonPhaseShapes(r, age);
    int inDisc = 0, lit = 0, right = 0, litRightCount = 0;
    for (int y = r.Top; y < r.Top + size; ++y) {
        for (int x = r.Left; x < r.Left + size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double cx = r.Left + size / 2.0, cy = r.Top + size / 2.0;
            if (std::hypot(px - cx, py - cy) > size / 2.0) continue;
            bool isLit = false, painted = false;
            // Shapes are layers, so the last one covering a point decides whether it is lit.
            for (const TMoonShape& s : shapes) {
                bool inside;
                if (s.Kind == mskEllipse) {
                    const double a = (s.Bounds.Right - s.Bounds.Left) / 2.0,
                                 b = (s.Bounds.Bottom - s.Bounds.Top) / 2.0;
                    const double ex = (s.Bounds.Left + s.Bounds.Right) / 2.0,
                                 ey = (s.Bounds.Top + s.Bounds.Bottom) / 2.0;
                    // The test on a avoids a division by zero for an ellipse without width, which
                    // then covers nothing.
                    inside = a > 0 && std::pow((px - ex) / a, 2) + std::pow((py - ey) / b, 2) <= 1.0;
                } else {
                    // A half shape takes in everything on its side of the middle column. Its round
                    // edge needs no test, as points outside the disc were skipped above.
                    const int m = s.Bounds.Left + size / 2;
                    inside = s.Kind == mskRightHalf ? px >= m : px <= m;
                }
                if (inside) {
                    isLit = s.Lit;
                    painted = true;
                }
            }
            // The shapes together must leave no gap in the disc.
            EXPECT_TRUE(painted);
            ++inDisc;
            lit += isLit;
            if (px > cx) {
                ++right;
                litRightCount += isLit;
            }
        }
    }
    return {double(lit) / inDisc, double(litRightCount) / right};
}

} // namespace

TEST(MoonDisc, LitShareFollowsThePhaseAndTheSide) {
    const int s = 200;
    for (int age = 0; age < kLunationUnits; age += 997) {
        const double phase = age * 2 * 3.141592653589793 / kLunationUnits;
        // The lit share of a sphere seen at this phase: 0 at new moon, one half at the quarters, 1
        // at full moon.
        const double expected = (1 - std::cos(phase)) / 2;
        const Coverage c = Paint(s, age);
        // The tolerance allows for counting whole pixels and for shape bounds in whole units.
        EXPECT_NEAR(c.lit, expected, 0.03) << "age " << age;
        // Waxing: the lit part is on the right; waning: on the left.
        if (expected > 0.05 && expected < 0.95) {
            // Age 15119 is the full moon, where the lit side changes. Near new and full moon both
            // shares are almost equal, so the sides are compared only in between.
            if (age < 15119)
                EXPECT_GT(c.litRight, c.lit) << "age " << age;
            else
                EXPECT_LT(c.litRight, c.lit) << "age " << age;
        }
    }
    // At these two ages the result must be exact, without a single pixel of the other colour.
    EXPECT_EQ(Paint(s, 0).lit, 0.0);
    EXPECT_EQ(Paint(s, 15119).lit, 1.0);
}

TEST(MoonDisc, AgesWrapAroundTheLunation) {
    const TRect r{0, 0, 40, 40};
    auto same = [&](int a, int b) {
        const auto x = MoonPhaseShapes(r, a), y = MoonPhaseShapes(r, b);
        // ASSERT leaves the lambda when the counts differ, so the loop cannot index past the end
        // of y.
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].Kind, y[i].Kind);
            EXPECT_EQ(x[i].Bounds, y[i].Bounds);
            EXPECT_EQ(x[i].Lit, y[i].Lit);
        }
    };
    same(0, kLunationUnits);
    // The % operator keeps the sign in C++, so a negative age needs more than a plain remainder to
    // land on the last unit.
    same(-1, kLunationUnits - 1);
    same(5000, 5000 + 3 * kLunationUnits);
    same(5000, 5000 - 2 * kLunationUnits);
}

TEST(MoonDisc, DrawsOnACanvas) {
    // Lit $C8FFFF and dark $004040 as calendar blocks use them, on a white picture.
    auto render = [](int age) {
        QImage img(60, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block destroys the canvas before the picture is returned, so drawing has
            // ended by then.
            TCanvas c(&img);
            DrawMoonPhase(&c, TRect{5, 5, 45, 48}, age, 0xC8FFFF, 0x004040);
        }
        return img;
    };
    // Counts pixels in columns x0 up to but not including x1. The mask removes the alpha byte,
    // leaving only the colour to compare.
    auto count = [](const QImage& img, QRgb rgb, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x < x1; ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return n;
    };
    // The drawing colours have blue in the high byte: 0xC8FFFF is red FF, green FF, blue C8.
    const QRgb lit = qRgb(0xFF, 0xFF, 0xC8), dark = qRgb(0x40, 0x40, 0x00);
    const QImage newMoon = render(0), fullMoon = render(15119), firstQuarter = render(kLunationUnits / 4),
                 lastQuarter = render(3 * kLunationUnits / 4);
    EXPECT_EQ(count(newMoon, lit, 0, 60), 0);
    // A disc 40 across covers about 1257 pixels, so 1000 leaves room for edge pixels.
    EXPECT_GT(count(newMoon, dark, 0, 60), 1000);
    EXPECT_EQ(count(fullMoon, dark, 0, 60), 0);
    EXPECT_GT(count(fullMoon, lit, 0, 60), 1000);
    // The disc stays inside its 40 x 40 square at the top-left of the rectangle.
    EXPECT_EQ(count(fullMoon, lit, 45, 60), 0);
    // Row 47 still belongs to the rectangle but lies below the square, which ends at 45, so it
    // stays white.
    EXPECT_EQ(fullMoon.pixel(25, 47) & 0xFFFFFF, 0xFFFFFFu);
    // First quarter lit on the right, last quarter on the left.
    EXPECT_GT(count(firstQuarter, lit, 26, 45), 500);
    // The dividing line is at x = 25; columns 24 and 25 are left out so that rounding there does
    // not matter.
    EXPECT_EQ(count(firstQuarter, lit, 5, 24), 0);
    EXPECT_GT(count(lastQuarter, lit, 5, 24), 500);
    EXPECT_EQ(count(lastQuarter, lit, 26, 45), 0);
}
