// The calendar block's model: ratios, the month shown, the geometry of cells and slots, bounds and
// resizing, copying and style sharing, and how it is stored.
#include "calendar/UCalSchedule.h"
#include "calendar/ULOYearMonth.h"
#include "document/UDrawSite.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/objtest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Returns the grid lines along one direction: the near edge of the first cell, then the far edge
// of each cell. Seven columns give eight values, and a grid of n rows gives n + 1. Columns are
// read from row 0 and rows from column 0.
std::vector<int> Edges(const TCalendarGeometry& g, bool Columns) {
    std::vector<int> v;
    for (int i = 0; i <= (Columns ? 6 : g.Rows - 1); ++i) {
        const TRect c = Columns ? g.Cell(i, 0) : g.Cell(0, i);
        if (i == 0) v.push_back(Columns ? c.Left : c.Top);
        v.push_back(Columns ? c.Right : c.Bottom);
    }
    return v;
}

} // namespace

// An inset is size times ratio over 10000, so a ratio of 100 is one percent. An exact half goes to
// the even neighbour: 2.5 gives 2 and 3.5 gives 4. In the last case the product is 4000000000000,
// so it has to be formed in 64 bits before the division.
TEST(CalendarRatios, InsetsRoundHalfToEvenAfterAnIntegerProduct) {
    struct Case {
        int size, ratio, inset;
    } cases[] = {
        {600, 100, 6},                 // 6.0
        {250, 100, 2},                 // 2.5 -> 2
        {350, 100, 4},                 // 3.5 -> 4
        {588, 500, 29},                // 29.4
        {-250, 100, -2},               // -2.5 -> -2
        {2000000, 2000000, 400000000}, // the product beyond 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(RatioInset(c.size, c.ratio), c.inset) << c.size << " " << c.ratio;
    EXPECT_EQ(CalcRatioRect({0, 0, 600, 600}, {100, 100, 100, 100}), (TRect{6, 6, 594, 594}));
    // Left and right are shares of the width, top and bottom shares of the height. With 100 by 200
    // the insets are 15, 0, 35 and 50, so 10 + 15 = 25, 110 - 35 = 75 and 220 - 50 = 170.
    EXPECT_EQ(CalcRatioRect({10, 20, 110, 220}, {1500, 0, 3500, 2500}), (TRect{25, 20, 75, 170}));
}

TEST(CalendarGeometry, CrossCellsShareTheirEdgesExactly) {
    auto b = MakeBlock(2002, 6);
    // Without margins and without a header band the columns divide the block's full width, so the
    // expected edges are plain sevenths.
    b->SetCalRect({0, 0, 0, 0});
    b->SetWeekRatio(0);
    b->SetLogBounds({0, 0, 588, 600});
    EXPECT_EQ(Edges(b->Geometry(), true), (std::vector<int>{0, 84, 168, 252, 336, 420, 504, 588}));
    b->SetLogBounds({0, 0, 590, 600});
    // A seventh of 590 is 84.29. Every edge is rounded from its own multiple, so 168.57 gives 169
    // and the last edge is exactly 590; adding up rounded widths of 84 would end at 588.
    EXPECT_EQ(Edges(b->Geometry(), true), (std::vector<int>{0, 84, 169, 253, 337, 421, 506, 590}));

    // The default block: area 6..594, a header band of 500/10000 of its height, six rows below.
    auto d = MakeBlock(2002, 6);
    const TCalendarGeometry g = d->Geometry();
    EXPECT_EQ(g.Area, (TRect{6, 6, 594, 594}));
    // The header is 588 x 500 / 10000 = 29.4 high, rounded to 29, so it ends at 6 + 29 = 35, where
    // the days begin.
    EXPECT_EQ(g.Header, (TRect{6, 6, 594, 35}));
    EXPECT_EQ(g.Days, (TRect{6, 35, 594, 594}));
    EXPECT_EQ(g.HeaderCell(1), (TRect{90, 6, 174, 35}));
    // The offset is rounded before the top is added. The third line lies at 3 x 93.17 = 279.5,
    // which becomes 280 and then 315; rounding 314.5 itself to even would give 314.
    EXPECT_EQ(Edges(g, false), (std::vector<int>{35, 128, 221, 315, 408, 501, 594})); // 559 / 6
}

// The month needs as many rows as its days plus the days before the 1st fill. From Sunday, June
// 2002 has 6 + 30 = 36 cells and six rows; from Monday 5 + 30 = 35 and five. Without automatic
// rows the grid keeps six, and LastRow tells which is the last one holding a day of the month.
TEST(CalendarGeometry, RowsAndTheFirstGridDay) {
    struct Case {
        int y, m, startWeek;
        bool autoRows;
        int rows, lastRow;
        TCalDay first;
    } cases[] = {
        {2002, 6, 0, false, 6, 5, {2002, 5, 26}}, // June 2002 starts on a Saturday
        {2002, 6, 1, true, 5, 4, {2002, 5, 27}},  // from Monday it needs five rows
        {2009, 2, 0, false, 6, 3, {2009, 2, 1}},  // 28 days from a Sunday: rows 4 and 5 stay empty
        {2009, 2, 0, true, 4, 3, {2009, 2, 1}},
        {2003, 1, 3, false, 6, 4, {2003, 1, 1}},  // a Wednesday start on a Wednesday
        {2003, 1, 10, false, 6, 4, {2003, 1, 1}}, // a stored weekday beyond the week counts modulo 7
    };
    for (const Case& c : cases) {
        auto b = MakeBlock(c.y, c.m);
        b->SetStartWeek(c.startWeek);
        b->SetCrossRowAuto(c.autoRows);
        const TCalendarGeometry g = b->Geometry();
        SCOPED_TRACE(Format("%d-%d from %d", c.y, c.m, c.startWeek));
        EXPECT_EQ(g.Rows, c.rows);
        EXPECT_EQ(g.LastRow, c.lastRow);
        EXPECT_EQ(g.First.Year, c.first.Year);
        EXPECT_EQ(g.First.Month, c.first.Month);
        EXPECT_EQ(g.First.Day, c.first.Day);
        if (c.autoRows) {
            // With automatic rows the height is shared among the rows in use: 559 / 5 = 111.8, so
            // the second row begins at 35 + 112 = 147.
            const double h = (g.Days.Bottom - g.Days.Top) / double(c.rows);
            EXPECT_EQ(g.Cell(0, 1).Top, g.Days.Top + int(std::nearbyint(h)));
        }
    }
}

// Python's calendar module worked out every month of the tables' years (month_grids.txt, checked
// against it by calendar.month_grids_python): the weekday of the 1st and the week rows for each
// first weekday, with the almanac's weekdays and with the formula's.
TEST(CalendarGeometry, MonthGridsAgreeWithPythonsCalendar) {
    std::ifstream f(SourceDir() + "/tests/calendar/month_grids.txt");
    ASSERT_TRUE(f);
    std::vector<std::vector<int>> rows;
    for (std::string line; std::getline(f, line);) {
        std::istringstream in(line);
        std::vector<int> v(10);
        // A line holds ten numbers: year, month, weekday of the 1st, and the row count for each of
        // the seven first weekdays. Numbers missing from a short line stay 0 and show up as wrong
        // below.
        for (int& x : v) in >> x;
        rows.push_back(v);
    }
    ASSERT_EQ(rows.size(), 163u * 12);
    auto check = [&](const char* what) {
        auto b = MakeBlock(2002, 1);
        b->SetCrossRowAuto(true);
        // Mismatches are counted and reported once, since a pass looks at 1956 months with seven
        // first weekdays each, 13692 grids.
        int wrong = 0;
        for (const std::vector<int>& r : rows) {
            // The tables' outer years lie outside what the cursor takes: reach them by origin.
            b->SetYear(2000);
            b->SetMonth(1);
            // The origin counts months from January 2000, the cursor set just before. December
            // 1999, for example, is (1999 - 2000) x 12 + 12 - 1 = -1.
            b->SetMonthOrigin((r[0] - 2000) * 12 + r[1] - 1);
            if (CalendarWeekday(r[0], r[1], 1) != r[2]) ++wrong;
            for (int k = 0; k < 7; ++k) {
                b->SetStartWeek(k);
                const TCalendarGeometry g = b->Geometry();
                if (g.Year != r[0] || g.Month != r[1] || g.Rows != r[3 + k]) ++wrong;
                // The number of days shown before the 1st. The 7 is added because the difference
                // can be as low as -6, and % would keep the minus sign.
                const int lead = (r[2] - k + 7) % 7;
                // Without leading days the grid starts on the 1st, otherwise in the month before.
                // June 2002 from Sunday has 6 leading days, so the grid starts on 31 - 6 + 1 = 26
                // May.
                if (lead == 0 ? g.First.Day != 1
                              : g.First.Day != CalDaysInMonth(g.First.Year, g.First.Month) - lead + 1)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << what;
    };
    check("formula");
    // The scope object puts the almanac's tables in place until the test ends, so the pass with
    // the formula has to run before it.
    TAlmanacScope tables;
    check("almanac");
}

// A day-row block has no header, so its days take the whole area. It has 31 slots whatever the
// month, here February with 28 days, which keeps a day at the same place in every month.
TEST(CalendarGeometry, SlotsAndHalvesOfTheDayRowKinds) {
    auto b = MakeBlock(2003, 2);
    b->SetKind(ckVertical);
    TCalendarGeometry g = b->Geometry();
    EXPECT_EQ(g.Days, (TRect{6, 6, 594, 594}));
    EXPECT_EQ(g.SlotCount(), 31);
    EXPECT_EQ(g.Slot(g.Days, 31, 0), (TRect{6, 6, 594, 25})); // 588 / 31 = 18.97
    // The offset of slot 30 is 30 x 18.97 = 569.03, so it starts at 6 + 569 = 575 and ends on the
    // area's edge.
    EXPECT_EQ(g.Slot(g.Days, 31, 30), (TRect{6, 575, 594, 594}));
    EXPECT_EQ(b->GetFirstDateCellRect(), (TRect{6, 6, 594, 25}));
    b->SetSplit(csTwinHalf);
    // The geometry is a copy taken at the time of the call, so it has to be fetched again after a
    // change of the block.
    g = b->Geometry();
    // The 31 slots are shared by two halves, and the larger half needs 16.
    EXPECT_EQ(g.SlotCount(), 16);
    EXPECT_EQ(g.Half(0), (TRect{6, 6, 300, 594}));
    EXPECT_EQ(g.Half(1), (TRect{300, 6, 594, 594}));
    EXPECT_EQ(b->GetFirstDateCellRect(), (TRect{6, 6, 300, 43})); // 588 / 16 = 36.75
    b->SetKind(ckHorizontal);
    g = b->Geometry();
    // Vertical blocks have their halves side by side; horizontal ones have them one above the
    // other, and their slots run from left to right.
    EXPECT_EQ(g.Half(0), (TRect{6, 6, 594, 300}));
    // The edges lie at 36.75 and 73.5 from the left, rounded to 37 and 74, hence 43 and 80.
    EXPECT_EQ(g.Slot(g.Half(1), 16, 1), (TRect{43, 300, 80, 594}));
    EXPECT_EQ(b->GetFirstDateCellRect(), (TRect{6, 6, 43, 300}));
    b->SetKind(ckCross);
    b->SetCrossRowAuto(true); // the first cell stays that of six rows
    // February 2003 starts on a Saturday and needs (6 + 28) / 7, so five rows. The cell still ends
    // at 35 + 93 = 128, as with six; a fifth of the height would end at 147.
    EXPECT_EQ(b->GetFirstDateCellRect(), (TRect{6, 35, 90, 128}));
    EXPECT_EQ(b->GetFirstWeekCellRect(), (TRect{6, 6, 90, 35}));
}

TEST(CalendarMonth, TheOriginIsCountedAndOutOfRangeValuesTakeTodays) {
    // Fixes today's date for the test, since values out of range are replaced by today's year or
    // month.
    TTodayScope today(2024, 7, 3);
    struct Case {
        int year, month, origin;
        int shownYear, shownMonth;
    } cases[] = {
        {2003, 1, -1, 2002, 12},
        {2002, 12, 1, 2003, 1},
        {2002, 1, 25, 2004, 2},
        {1500, 5, 0, 2024, 5},  // the year is not taken
        {2002, 13, 0, 2002, 7}, // the month is not taken
        {1500, 0, 0, 2024, 7},
        {2002, 1, 2147483647, 2002 + 2147483647 / 12, 1 + 2147483647 % 12},
        {2002, 1, -2147483647 - 1, 2002 - 178956971, 5}, // -2^31 months: 178956970 years and 8 months back
    };
    // Origin 25 from January 2002 is two years and one month, so February 2004. Year and month are
    // replaced independently: a bad month leaves a good year as it is. For the lowest int, going 8
    // months back from January crosses one more year boundary, which makes 178956971 years and
    // May.
    for (const Case& c : cases) {
        const TShownMonth m = ShownMonth(c.year, c.month, c.origin);
        EXPECT_EQ(m.Year, c.shownYear) << c.year << "/" << c.month << " + " << c.origin;
        EXPECT_EQ(m.Month, c.shownMonth) << c.year << "/" << c.month << " + " << c.origin;
    }
    // A block that far out still has a grid (the formula gives its weekdays).
    auto b = MakeBlock(2002, 1);
    b->SetMonthOrigin(2147483647);
    const TCalendarGeometry g = b->Geometry();
    EXPECT_GE(g.Rows, 4);
    // The year is 178958972 here, and twelve times that is 2147507664, beyond a 32-bit int, so the
    // months are counted in 64 bits. The first grid day may not lie after the month shown.
    EXPECT_LE(int64_t(g.First.Year) * 12 + g.First.Month, int64_t(g.Year) * 12 + g.Month);
}

// A cell owns its left and top edge but not its right and bottom one, so a point on a shared line
// belongs to one cell. Point 90, 128 lies in column 1 of row 1, which is 8 days after 26 May, 3
// June.
TEST(CalendarGeometry, DateAtPointFindsTheCellOfThePoint) {
    auto b = MakeBlock(2002, 6);
    struct Case {
        int x, y;
        int year, month, day;
    } cases[] = {
        {6, 35, 2002, 5, 26},   // the exact top-left corner of the first cell
        {90, 128, 2002, 6, 3},  // the left edge of column 1, row 1
        {89, 127, 2002, 5, 26}, // just inside the first cell
        {593, 593, 2002, 7, 6}, // the last cell of the sixth row
        {594, 300, 0, 0, 0},    // right of the last column
        {300, 20, 0, 0, 0},     // the weekday header
    };
    for (const Case& c : cases) {
        // The values start at -1 so that the zeros expected for a point outside the cells must
        // have been written by the call.
        int y = -1, m = -1, d = -1;
        b->DateAtPoint(c.x, c.y, y, m, d);
        EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.year, c.month, c.day}))
            << c.x << "," << c.y;
    }
    // Rows after the last one holding the month are not cells; other kinds have none.
    auto feb = MakeBlock(2009, 2);
    int y, m, d;
    // With six rows, y = 550 falls into the last one, 501 to 594. February 2009 fills rows 0 to 3,
    // so no date is found.
    feb->DateAtPoint(100, 550, y, m, d);
    EXPECT_EQ(d, 0);
    b->SetKind(ckVertical);
    b->DateAtPoint(100, 100, y, m, d);
    EXPECT_EQ(d, 0);
}

// Grid lines are centred on the block's edges, so the bounds grow by half the line width. An odd
// width puts the smaller half left and top: 3 gives 1 and 2, while 4 gives 2 and 2.
TEST(CalendarBlock, BoundsHoldTheGridLinesAndResizingScalesTheVisibleFonts) {
    auto b = MakeBlock(2002, 6);
    TRect r;
    b->GetLogBounds(r);
    EXPECT_EQ(r, (TRect{-1, -1, 602, 602})); // width 3: 1 left and top, 2 right and bottom
    b->SetlnWidth(4);
    b->GetLogBounds(r);
    EXPECT_EQ(r, (TRect{-2, -2, 602, 602}));

    b->DateObj()->Font()->SetHeight(-40);
    b->U24setsuki()->Font()->SetHeight(-40); // hidden: keeps its height
    // Fonts follow the height alone. It grows from 600 to 900, so -40 becomes -60, although the
    // width is halved at the same time. The hidden part keeps its font, so showing it later brings
    // back the old height.
    b->SetEncloseSize(300, 900);
    EXPECT_EQ(b->Width(), 300);
    EXPECT_EQ(b->Height(), 900);
    EXPECT_EQ(b->DateObj()->Font()->Height(), -60);
    EXPECT_EQ(b->WeekObj()->Font()->Height(), -18); // -12 x 900 / 600
    EXPECT_EQ(b->U24setsuki()->Font()->Height(), -40);
}

TEST(CalendarBlock, NewBlocksHaveTheirPartsAndTheProgramsHooks) {
    RegisterCalendarOnce();
    TCalSchedule* seen = nullptr;
    int stamps = 0;
    // The hooks are shared by the whole program and capture locals of this test, so they must be
    // cleared before the test ends.
    CalendarHooks().ScheduleProvider = [&] { return seen; };
    CalendarHooks().StampPicture = [&](int, TPicture*) { ++stamps; };
    TCalSchedule schedule(nullptr);
    seen = &schedule;
    // The constructor reads the hooks: it asks the provider for a schedule and takes over the
    // picture hooks. That is why seen is set before it, and why the block goes on working after
    // the hooks are cleared.
    TLOCalendar b(nullptr);
    ClearCalendarHooks();
    EXPECT_EQ(b.UsrSchedule(), &schedule);
    ASSERT_TRUE(b.StampPictureHook);
    b.StampPictureHook(1, nullptr);
    EXPECT_EQ(stamps, 1);
    // No hook was registered for this picture, so the block's own stays empty.
    EXPECT_FALSE(b.MarkPictureHook);

    EXPECT_EQ(b.DateObj()->RatioRect(), (TRect{1500, 0, 3500, 0}));
    EXPECT_EQ(b.DateObj()->Alignment(), 0);
    EXPECT_EQ(b.Holiday()->Font()->Color(), TColor(255));
    EXPECT_EQ(b.U6you()->RatioRect(), (TRect{0, 500, 500, 7500}));
    EXPECT_EQ(b.Stamp()->RatioRect(), (TRect{0, 5000, 0, 0}));
    for (TCalObj* i : {b.WeekObj(), b.DateObj(), b.Holiday(), b.U6you()}) EXPECT_TRUE(i->Visible());
    for (TCalObj* i : {b.U24setsuki(), b.Zassetsu(), b.Getsurei(), b.Schedule(), b.Stamp()})
        EXPECT_FALSE(i->Visible());
    EXPECT_EQ(b.WeekObj()->Font()->Name(), "IPAPGothic");
    EXPECT_EQ(b.WeekObj()->Font()->Size(), 9);
    // At 96 dots per inch 9 points are 9 x 96 / 72 = 12 pixels; a negative font height measures
    // the characters without the internal leading.
    EXPECT_EQ(b.WeekObj()->Font()->Height(), -12);

    // The schedule belongs to the program: a block never keeps one that is gone.
    {
        TCalSchedule gone(nullptr);
        // The schedule is destroyed at the end of this block while b still refers to it. The block
        // has to be told and drop its pointer, or the next paint would use freed memory.
        b.SetUsrSchedule(&gone);
    }
    EXPECT_EQ(b.UsrSchedule(), nullptr);
}

TEST(CalendarBlock, ChangesRepaintAndSignalOnce) {
    auto b = MakeBlock(2002, 6);
    int changes = 0;
    // Four of the six calls change something: the line colour, the ratio, the font colour and the
    // margins. The changes to the date part and its font are made on inner objects and still have
    // to reach the block's handler.
    b->OnModify = [&](TObject*) { ++changes; };
    b->SetlnColor(0x123456);
    b->SetlnColor(0x123456); // the same value: nothing
    b->DateObj()->SetRatioRectTop(100);
    b->DateObj()->Font()->SetColor(0xFF);
    // Four values change in one call, which must give one signal and not four.
    b->SetCalRect({1, 2, 3, 4});
    b->SetCalRect({1, 2, 3, 4});
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(b->CalRectBottom(), 4);
}

// The flag of the block is passed on to its pictures when it is set, in both directions.
TEST(CalendarBlock, TransparentSetsEveryPicture) {
    auto b = MakeBlock(2002, 6);
    TPictureEx p;
    FillPicture(&p, 4, 4, clWhite);
    b->SetDatePic(&p);
    b->SetDate5Pic(&p);
    b->SetTransparent(true);
    EXPECT_TRUE(b->DatePic()->Graphic()->Transparent());
    EXPECT_TRUE(b->Date5Pic()->Graphic()->Transparent());
    b->SetTransparent(false);
    EXPECT_FALSE(b->DatePic()->Graphic()->Transparent());

    // A paint draws the pictures as the block says, and that is no change of the block.
    b->SetTransparent(true);
    // The block keeps its own copy of a picture: p is still opaque although the block's earlier
    // copy was made transparent. Assigning does not apply the block's flag, so the paint below has
    // to do it.
    b->SetDatePic(&p); // an opaque picture
    ASSERT_FALSE(b->DatePic()->Graphic()->Transparent());
    int changes = 0;
    b->OnModify = [&](TObject*) { ++changes; };
    QImage img(600, 600, QImage::Format_RGB32);
    TCanvas c(&img);
    b->PaintTo(&c);
    c.ReleaseHandle();
    EXPECT_TRUE(b->DatePic()->Graphic()->Transparent());
    EXPECT_EQ(changes, 0);
}

// Every stored key, in the order a block is stored: its bases' keys, then its own (the schedule
// never).
TEST(CalendarBlock, IsStoredWithEveryPropertyInOrder) {
    auto b = MakeBlock(2002, 6);
    TMemoryStream m;
    WriteComponent(&m, b.get());
    // Writing leaves the position at the end of the stream, so it is set back before reading.
    m.SetPosition(0);
    TReader r(&m);
    // The reader has to follow the layout of the stream: signature, prefix, class name, component
    // name, then the properties until the end of the list.
    r.ReadSignature();
    TFilerFlags flags;
    int pos;
    r.ReadPrefix(flags, pos);
    EXPECT_EQ(r.ReadStr(), "TLOCalendar");
    // This is the component's name, read just to move past it.
    r.ReadStr();
    std::vector<std::string> keys;
    while (!r.EndOfList()) {
        const std::string key = r.ReadStr();
        // The keys of the parts' fonts are their own; only the first of each part is listed.
        if (key.find('.') == std::string::npos || key.find(".Visible") != std::string::npos)
            keys.push_back(key);
        // The value has to be skipped after each key, whether the key is listed or not, or the
        // next ReadStr would start inside the value.
        r.SkipValue();
    }
    // The order is part of the stored form. A property added to the block, or moved within it,
    // changes the keys read here and needs the same change in this list.
    const std::vector<std::string> expected = {"ConnectNo",
                                               "Kind",
                                               "CalRectLeft",
                                               "CalRectTop",
                                               "CalRectRight",
                                               "CalRectBottom",
                                               "Year",
                                               "Month",
                                               "MonthOrigin",
                                               "WeekObj.Visible",
                                               "DateObj.Visible",
                                               "Holiday.Visible",
                                               "U6you.Visible",
                                               "U24setsuki.Visible",
                                               "Zassetsu.Visible",
                                               "Getsurei.Visible",
                                               "Schedule.Visible",
                                               "Stamp.Visible",
                                               "BaseTilePic",
                                               "lnVertical",
                                               "lnHorizontal",
                                               "lnWidth",
                                               "lnColor",
                                               "WeekdayCol",
                                               "HolidayCol",
                                               "SatdayCol",
                                               "SundayCol",
                                               "WeekdayBkCol",
                                               "HolidayBkCol",
                                               "SatdayBkCol",
                                               "SundayBkCol",
                                               "WeekStyle",
                                               "wkWeekdayCol",
                                               "wkSundayCol",
                                               "wkSatdayCol",
                                               "wkWeekdayBkCol",
                                               "wkSundayBkCol",
                                               "wkSatdayBkCol",
                                               "hdCircleColor",
                                               "OtherMonth",
                                               "DateBaseCol",
                                               "WeekBaseCol",
                                               "Transparent",
                                               "SundayBaseCol",
                                               "SaturdayBaseCol",
                                               "UserStyleHide",
                                               "PrevNext",
                                               "StartWeek",
                                               "WeekRatio",
                                               "rBLineVisible",
                                               "rBLineLength",
                                               "rBLineWidth",
                                               "rBLnWkdayCol",
                                               "rBLnStdayCol",
                                               "rBLnSndayCol",
                                               "rBLnHldayCol",
                                               "wBLineWidth",
                                               "wBLnLftMargin",
                                               "wBLnRitMargin",
                                               "wBLineColor",
                                               "WkLineNoDisp",
                                               "Split",
                                               "DateLine",
                                               "WeekLine",
                                               "TopLine",
                                               "UserWkHoliday",
                                               "UserWkHolidayDay",
                                               "UserWkHolidayCol",
                                               "UserWkHolidayBkCol",
                                               "WkUserWkHolidayCol",
                                               "WkUserWkHolidayBkCol",
                                               "UserWkHolidayBaseCol",
                                               "RBLnUserWkHldayCol",
                                               "CrossRowAuto"};
    // The drawing-object bases' keys come first (the logical rectangle first of all).
    ASSERT_GE(keys.size(), expected.size());
    EXPECT_EQ((std::vector<std::string>(keys.begin(), keys.begin() + 4)),
              (std::vector<std::string>{"Left", "Top", "Width", "Height"}));
    // The block's own keys are the tail of the list, so a base may gain a key without breaking
    // this comparison. The size was asserted first because stepping back further than the vector
    // is long would be undefined.
    EXPECT_EQ(std::vector<std::string>(keys.end() - long(expected.size()), keys.end()), expected);
}

TEST(CalendarBlock, RoundTripsAndIgnoresAStoredSchedule) {
    RegisterCalendarOnce();
    auto b = MakeBlock(2003, 4);
    TCalSchedule schedule(nullptr);
    // A schedule is attached before storing, so that its absence from the bytes and from the copy
    // means something.
    b->SetUsrSchedule(&schedule);
    b->SetKind(ckHorizontal);
    b->SetSplit(csLatterHalf);
    b->SetWeekStyle(wtJpnLong);
    b->SetMonthOrigin(-3);
    b->SetSatdayCol(0x00FF00);
    b->SetConnectNo(7);
    b->Getsurei()->SetVisible(true);
    // The name has full-width characters, so the round trip also covers text outside ASCII.
    b->Getsurei()->Font()->SetName("ＭＳ 明朝");
    FillPicture(b->BasePic(), 3, 2, clRed);
    std::string bytes;
    std::unique_ptr<TLOCalendar> back = RoundTrip(b.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(bytes.find("UsrSchedule"), std::string::npos);
    EXPECT_EQ(back->Kind(), ckHorizontal);
    EXPECT_EQ(back->Split(), csLatterHalf);
    EXPECT_EQ(back->WeekStyle(), wtJpnLong);
    EXPECT_EQ(back->MonthOrigin(), -3);
    EXPECT_EQ(back->SatdayCol(), TColor(0x00FF00));
    EXPECT_EQ(back->ConnectNo(), 7);
    EXPECT_TRUE(back->Getsurei()->Visible());
    EXPECT_EQ(back->Getsurei()->Font()->Name(), "ＭＳ 明朝");
    EXPECT_EQ(back->BasePic()->Width(), 3);
    EXPECT_EQ(back->UsrSchedule(), nullptr);

    // A stream that names a schedule (as the program's own once did) is read without it.
    const std::string hand = HandStream("TLOCalendar", [](TWriter& w) {
        w.WritePropName("Year");
        w.WriteInteger(2010);
        w.WritePropName("UsrSchedule");
        w.WriteIdent("dataMain.Schedule");
        w.WritePropName("Month");
        w.WriteInteger(9);
    });
    std::unique_ptr<TLOCalendar> read = ReadBytes<TLOCalendar>(hand);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Year(), 2010);
    EXPECT_EQ(read->Month(), 9);
    EXPECT_EQ(read->UsrSchedule(), nullptr);
}

TEST(CalendarBlock, AssignCopiesEverythingButTheHighlight) {
    auto a = MakeBlock(2002, 6);
    a->SetLogBounds({10, 20, 310, 420});
    a->SetConnectNo(3);
    a->SetDateBaseCol(0x112233);
    a->Schedule()->SetVisible(true);
    a->Schedule()->SetRatioRectBottom(1234);
    // The highlight is set on the source so that its absence from the copy is a result of Assign.
    a->SetHighlightDate(2002, 6, 3);
    int marks = 0;
    a->MarkPictureHook = [&](int, TPicture*) { ++marks; };
    TLOCalendar b(nullptr);
    b.Assign(a.get());
    EXPECT_EQ(b.LogRect(), (TRect{10, 20, 310, 420}));
    EXPECT_EQ(b.ConnectNo(), 3);
    EXPECT_EQ(b.DateBaseCol(), TColor(0x112233));
    EXPECT_TRUE(b.Schedule()->Visible());
    EXPECT_EQ(b.Schedule()->RatioRectBottom(), 1234);
    ASSERT_TRUE(b.MarkPictureHook);
    // The hook is called through the copy and counted in the source's variable, which shows that
    // it was carried over and not just set to something.
    b.MarkPictureHook(0, nullptr);
    EXPECT_EQ(marks, 1);
    int y, m, d;
    EXPECT_FALSE(b.HighlightDate(y, m, d));
}

// Two sheets with a connected block and heading each: the edited sheet's style goes to the other
// sheet's objects of the same number and class, which keep their own months.
TEST(ConnectedStyle, SharedBetweenTwoSheetsByConnectionNumber) {
    RegisterCalendarOnce();
    TDrawSite sheet1(nullptr), sheet2(nullptr);
    // The objects are created with their sheet as owner and then added to it; the test does not
    // delete them.
    auto* edited = new TLOCalendar(&sheet1);
    edited->SetLogBounds({100, 100, 700, 500});
    edited->SetConnectNo(2);
    // The edited block shows January 2003 and the other one August 2004 with an origin of 1, so a
    // month copied by mistake would be noticed.
    edited->SetYear(2003);
    edited->SetMonth(1);
    edited->SetKind(ckVertical);
    edited->DateObj()->Font()->SetHeight(-30);
    sheet1.AddDrawObject(edited);
    auto* heading = new TLOYearMonth(&sheet1);
    heading->SetConnectNo(2);
    heading->SetYearStyle(1);
    heading->SetFooterText("年");
    sheet1.AddDrawObject(heading);

    auto* other = new TLOCalendar(&sheet2);
    other->SetConnectNo(2);
    other->SetYear(2004);
    other->SetMonth(8);
    other->SetMonthOrigin(1);
    sheet2.AddDrawObject(other);
    auto* otherHeading = new TLOYearMonth(&sheet2);
    otherHeading->SetConnectNo(2);
    otherHeading->SetYear(2005);
    sheet2.AddDrawObject(otherHeading);
    // It has no connection number, so the loop has to pass it by and it keeps the default kind.
    auto* unconnected = new TLOCalendar(&sheet2);
    sheet2.AddDrawObject(unconnected);

    // What the document does for each connected object of the other sheet.
    for (int i = 0; i < sheet2.DrawObjectCount(); ++i) {
        auto* o = dynamic_cast<TLOConnected*>(sheet2.DrawObjects(i));
        // Objects that cannot be connected, and those without a positive number, are left alone.
        if (!o || o->ConnectNo() <= 0) continue;
        for (int j = 0; j < sheet1.DrawObjectCount(); ++j) {
            auto* s = dynamic_cast<TLOConnected*>(sheet1.DrawObjects(j));
            // The class has to match as well as the number: block and heading both carry number 2,
            // and without the second test the heading would be paired with the block that comes
            // before it.
            if (s && s->ConnectNo() == o->ConnectNo() && s->ClassType() == o->ClassType()) {
                // The target comes first and the source second.
                CopyConnectedStyle(o, s);
                // The first match in the order of the sheet wins, so a later object with the same
                // number and class has no effect.
                break;
            }
        }
    }
    EXPECT_EQ(other->Kind(), ckVertical);
    // Position and size belong to the style: the rectangle of the edited block is taken over,
    // while year, month and origin stay.
    EXPECT_EQ(other->LogRect(), (TRect{100, 100, 700, 500}));
    EXPECT_EQ(other->DateObj()->Font()->Height(), -30);
    EXPECT_EQ((std::vector<int>{other->Year(), other->Month(), other->MonthOrigin()}),
              (std::vector<int>{2004, 8, 1}));
    EXPECT_EQ(otherHeading->YearStyle(), 1);
    // The caption mixes both sheets: the heading's own year 2005, shown with two digits by the
    // copied year style and followed by the copied footer text.
    EXPECT_EQ(otherHeading->GetCaption(), "05年");
    EXPECT_EQ(unconnected->Kind(), ckCross);

    // Another class is never given the style; a direct call with one is refused.
    CopyConnectedStyle(heading, edited);
    // CopyConnectedStyle leaves a target of another class unchanged without raising anything,
    // while AssignStyleTo throws. A caller of the latter has to compare the classes itself.
    EXPECT_EQ(heading->YearStyle(), 1);
    EXPECT_THROW(edited->AssignStyleTo(heading), EInvalidCast);
}
