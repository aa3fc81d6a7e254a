// The painting of calendar blocks: the passes and calls recorded through a recording set of
// drawing calls, and the pixels of a painted month.
#include "calendar/UCalSchedule.h"
#include "document/UDrawSite.h"
#include "framework/UAppFrame.h"
#include "framework/UScaler.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/textfixture.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

std::vector<TCall> Record(TLOCalendar& B) {
    TRecordingCanvas rec;
    B.PaintOn(rec);
    return rec.Calls;
}

bool Inside(const TRect& Inner, const TRect& Outer) {
    return Inner.Left >= Outer.Left && Inner.Right <= Outer.Right && Inner.Top >= Outer.Top &&
           Inner.Bottom <= Outer.Bottom;
}

// The cross-grid cell of a date.
TRect CellOf(const TLOCalendar& B, int y, int m, int d) {
    const TCalendarGeometry g = B.Geometry();
    TCalDay day = g.First;
    for (int i = 0; i < (g.LastRow + 1) * 7; ++i, day.Next())
        if (day.Year == y && day.Month == m && day.Day == d) return g.Cell(i % 7, i / 7);
    ADD_FAILURE() << "no cell for " << y << "-" << m << "-" << d;
    return {};
}

// The calls of a kind drawn in a cell: those whose rectangle has its centre there (a text's line
// may stand out of a small part).
std::vector<const TCall*> In(const std::vector<TCall>& Calls, const std::string& Kind, const TRect& Cell) {
    std::vector<const TCall*> out;
    for (const TCall& c : Calls) {
        const int x = (c.Rect.Left + c.Rect.Right) / 2, y = (c.Rect.Top + c.Rect.Bottom) / 2;
        if (c.Kind == Kind && x >= Cell.Left && x < Cell.Right && y >= Cell.Top && y < Cell.Bottom)
            out.push_back(&c);
    }
    return out;
}

const TCall* TextIn(const std::vector<TCall>& Calls, const TRect& Cell, const std::string& Text) {
    for (const TCall* c : In(Calls, "text", Cell))
        if (c->Text == Text) return c;
    return nullptr;
}

std::vector<std::string> Texts(const std::vector<TCall>& Calls) {
    std::vector<std::string> out;
    for (const TCall& c : Calls)
        if (c.Kind == "text") out.push_back(c.Text);
    return out;
}

} // namespace

TEST(CalendarPaint, TheWeekdayHeaderOfACrossBlock) {
    auto b = MakeBlock(2002, 6);
    std::vector<TCall> calls = Record(*b);
    const TCalendarGeometry g = b->Geometry();
    const char* names[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    ASSERT_GE(calls.size(), 14u);
    for (int c = 0; c < 7; ++c) {
        const TCall& t = calls[size_t(2 * c)];
        const TCall& l = calls[size_t(2 * c + 1)];
        EXPECT_EQ(t.Kind, "text");
        EXPECT_EQ(t.Text, names[c]);
        EXPECT_EQ(t.Color, c == 0 ? TColor(255) : c == 6 ? TColor(0xFF0000) : TColor(0));
        EXPECT_EQ(t.Rect.Left, g.HeaderCell(c).Left);
        EXPECT_EQ(t.Rect.Right, g.HeaderCell(c).Right);
        EXPECT_EQ(l.Kind, "lines");
        EXPECT_EQ(l.Rect, g.HeaderCell(c));
        EXPECT_EQ(l.Edges, c == 6 ? (ceLeft | ceTop | ceRight) : (ceLeft | ceTop));
        EXPECT_EQ(l.Width, 3);
    }

    // Starting on Monday with the underline, a band colour and a band picture; no lines in the
    // header.
    b->SetStartWeek(1);
    b->SetwBLineColor(0x00FF00);
    b->SetwBLnLftMargin(1000);
    b->SetwBLineWidth(5);
    b->SetWeekBaseCol(0x202020);
    FillPicture(b->WeekPic(), 4, 4, clBlue);
    b->SetWkLineNoDisp(true);
    b->SetWeekStyle(wtJpnShort);
    calls = Record(*b);
    ASSERT_GE(calls.size(), 10u);
    EXPECT_EQ(calls[0].Kind, "lines");
    EXPECT_EQ(calls[0].Edges, ceBottom);
    EXPECT_EQ(calls[0].Rect, CalcRatioRect(g.Header, {1000, 0, 0, 0}));
    EXPECT_EQ(calls[0].Width, 5);
    EXPECT_EQ(calls[1].Kind, "fill");
    EXPECT_EQ(calls[1].Rect, g.Header);
    EXPECT_EQ(calls[2].Kind, "picture");
    EXPECT_EQ(calls[2].Rect, g.Header);
    // Seven names, each on its colour's background (white means none: no fill).
    EXPECT_EQ(std::string(calls[3].Text), "月");
    EXPECT_EQ(calls[9].Text, "日");
    EXPECT_EQ(calls[9].Color, TColor(255));

    // A hidden header draws nothing, and its band stays.
    b->WeekObj()->SetUserHide(true);
    calls = Record(*b);
    EXPECT_EQ(calls[0].Kind, "lines");
    EXPECT_EQ(calls[0].Rect.Top, 35);
}

TEST(CalendarPaint, CrossDaysInThreePassesOverTheRowsOfTheMonth) {
    auto b = MakeBlock(2009, 2); // four rows of days
    b->WeekObj()->SetVisible(false);
    b->U6you()->SetVisible(false);
    b->SetDateBaseCol(0x445566);
    FillPicture(b->DatePic(), 4, 4, clRed);
    TRecordingCanvas rec;
    b->PaintOn(rec);
    // Base colours and pictures of the 28 cells, then per cell its number and its lines.
    std::string perCell;
    for (int i = 0; i < 28; ++i) perCell += "tl";
    EXPECT_EQ(rec.Kinds(), std::string(28, 'c') + std::string(28, 'p') + perCell);
    // The last row's cells close the grid at the bottom; the last column at the right.
    const std::vector<TCall> lines = rec.Of("lines");
    EXPECT_EQ(lines[0].Edges, ceTop | ceLeft);
    EXPECT_EQ(lines[6].Edges, ceTop | ceLeft | ceRight);
    EXPECT_EQ(lines[21].Edges, ceTop | ceBottom | ceLeft);
    EXPECT_EQ(lines[27].Edges, ceTop | ceBottom | ceLeft | ceRight);
}

TEST(CalendarPaint, DayTypesChooseColoursAndCellPictures) {
    THolidayScope holidays("2002;6;15;1\n"); // a Saturday
    auto b = MakeBlock(2002, 6);
    TCalSchedule schedule(nullptr);
    auto* item = new TCalScheduleItem(nullptr);
    item->SetDate(2002, 6, 5); // a Wednesday the schedule makes a holiday
    item->SetAsHoliday(true);
    schedule.AddItem(item);
    b->SetUsrSchedule(&schedule);
    b->SetHolidayCol(0x0000A1);
    b->SetHolidayBkCol(0x0000A2);
    b->SetSundayCol(0x0000B1);
    b->SetSundayBkCol(0x0000B2);
    b->SetSatdayCol(0xC10000);
    b->SetSatdayBkCol(0xC20000);
    b->SetUserWkHoliday(true);
    b->SetUserWkHolidayDay(3);
    b->SetUserWkHolidayCol(0x00D100);
    b->SetUserWkHolidayBkCol(0x00D200);
    b->SetWeekdayCol(0x111111);
    b->SetWeekdayBkCol(0x121212);
    TPictureEx* pictures[] = {b->DatePic(), b->Date2Pic(), b->Date3Pic(), b->Date4Pic(), b->Date5Pic()};
    for (TPictureEx* p : pictures) FillPicture(p, 4, 4, clRed);
    const std::vector<TCall> calls = Record(*b);
    struct Case {
        int day;
        TColor color, back;
        TPictureEx* picture;
    } cases[] = {
        {15, 0x0000A1, 0x0000A2, b->Date4Pic()}, // a holiday on a Saturday is a holiday
        {8, 0xC10000, 0xC20000, b->Date2Pic()},  {9, 0x0000B1, 0x0000B2, b->Date3Pic()},
        {5, 0x0000A1, 0x0000A2, b->Date4Pic()}, // the schedule's holiday
        {12, 0x00D100, 0x00D200, b->Date5Pic()}, {13, 0x111111, 0x121212, b->DatePic()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        const TRect cell = CellOf(*b, 2002, 6, c.day);
        const TCall* number = TextIn(calls, cell, std::to_string(c.day));
        ASSERT_TRUE(number);
        EXPECT_EQ(number->Color, c.color);
        const std::vector<const TCall*> fills = In(calls, "fill", cell);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0]->Color, c.back);
        EXPECT_EQ(fills[0]->Rect, CalcRatioRect(cell, b->DateObj()->RatioRect()));
        const std::vector<const TCall*> pics = In(calls, "picture", cell);
        ASSERT_EQ(pics.size(), 1u);
        EXPECT_EQ(pics[0]->Picture, c.picture);
    }

    // A weekly holiday on Sunday never applies: Sunday comes first.
    b->SetUserWkHolidayDay(0);
    const std::vector<TCall> sunday = Record(*b);
    EXPECT_EQ(TextIn(sunday, CellOf(*b, 2002, 6, 9), "9")->Color, TColor(0x0000B1));
}

TEST(CalendarPaint, TwoCellPicturesAlternate) {
    auto b = MakeBlock(2002, 6);
    FillPicture(b->DatePic(), 4, 4, clRed);
    FillPicture(b->Date2Pic(), 4, 4, clBlue);
    std::vector<TCall> pics;
    {
        TRecordingCanvas rec;
        b->PaintOn(rec);
        pics = rec.Of("picture");
    }
    ASSERT_EQ(pics.size(), 42u);
    EXPECT_EQ(pics[0].Picture, b->DatePic());
    EXPECT_EQ(pics[1].Picture, b->Date2Pic());
    EXPECT_EQ(pics[7].Picture, b->Date2Pic()); // index 7: row 1, column 0

    b->SetKind(ckVertical);
    b->SetSplit(csTwinHalf);
    TRecordingCanvas rec;
    b->PaintOn(rec);
    pics = rec.Of("picture");
    ASSERT_EQ(pics.size(), 32u);
    EXPECT_EQ(pics[0].Picture, b->DatePic());   // day 1
    EXPECT_EQ(pics[16].Picture, b->Date2Pic()); // day 17
    EXPECT_EQ(pics[17].Picture, b->DatePic());
}

TEST(CalendarPaint, NeighbouringMonthsWithoutOtherMonthGetNoTexts) {
    auto b = MakeBlock(2002, 6);
    b->SetDateBaseCol(0x445566);
    FillPicture(b->DatePic(), 4, 4, clRed);
    b->SetrBLineVisible(true);
    b->SetrBLineLength(5000);
    const std::vector<TCall> calls = Record(*b);
    const TRect may31 = CellOf(*b, 2002, 5, 31);
    EXPECT_EQ(In(calls, "cell", may31).size(), 1u);
    EXPECT_EQ(In(calls, "picture", may31).size(), 1u);
    EXPECT_EQ(In(calls, "lines", may31).size(), 2u); // the grid and the corner line
    EXPECT_TRUE(In(calls, "text", may31).empty());
    const TRect june1 = CellOf(*b, 2002, 6, 1);
    EXPECT_EQ(In(calls, "text", june1).size(), 1u); // the number (no rokuyo without the almanac)
}

TEST(CalendarPaint, ASmallDateFontOfAnotherMonthDrawsNoNumberButItsItems) {
    THolidayScope holidays("2002;5;31;1\n");
    auto b = MakeBlock(2002, 6);
    b->SetOtherMonth(true);
    b->SethdCircleColor(0x0080FF);
    b->DateObj()->Font()->SetSize(1); // 3/4 of it is 0 for the other months
    TCalSchedule schedule(nullptr);
    for (int d : {31, 30}) {
        auto* item = new TCalScheduleItem(nullptr);
        item->SetDate(2002, 5, d);
        item->SetHowToDisplay(2);
        schedule.AddItem(item);
    }
    b->SetUsrSchedule(&schedule);
    std::vector<int> marks;
    b->MarkPictureHook = [&](int m, TPicture*) { marks.push_back(m); };
    const std::vector<TCall> calls = Record(*b);
    const TRect may31 = CellOf(*b, 2002, 5, 31);
    EXPECT_EQ(TextIn(calls, may31, "31"), nullptr);
    EXPECT_EQ(In(calls, "circle", may31).size(), 1u);
    EXPECT_TRUE(TextIn(calls, may31, "休日"));
    EXPECT_TRUE(marks.empty()); // no number: no mark
    // The month's own days keep size 1.
    EXPECT_EQ(TextIn(calls, CellOf(*b, 2002, 6, 1), "1")->Points, 1);
}

TEST(CalendarPaint, HalvesAndTheDaysAfterTheMonth) {
    auto b = MakeBlock(2003, 2);
    b->SetKind(ckVertical);
    b->SetSplit(csLatterHalf);
    b->SetWeekStyle(wtNone);
    b->U6you()->SetVisible(false);
    std::vector<TCall> calls = Record(*b);
    std::vector<std::string> expected;
    for (int d = 17; d <= 28; ++d) expected.push_back(std::to_string(d));
    EXPECT_EQ(Texts(calls), expected);
    b->SetOtherMonth(true);
    calls = Record(*b);
    for (int d = 1; d <= 4; ++d) expected.push_back(std::to_string(d));
    EXPECT_EQ(Texts(calls), expected);
    const std::vector<TCall> texts = [&] {
        TRecordingCanvas rec;
        b->PaintOn(rec);
        return rec.Of("text");
    }();
    EXPECT_EQ(texts[12].Points, 6); // March 1 at 3/4 of 9 points
    EXPECT_EQ(texts[11].Points, 9);
}

// Slot lines and the separators beside the number and the weekday name, per kind and half.
TEST(CalendarPaint, SlotLinesOfTheDayRowKinds) {
    struct Case {
        TCalendarKind kind;
        TCalendarSplit split;
        int first, second, firstOfSecondHalf;
    } cases[] = {
        {ckVertical, csAll, ceBottom | ceTop | ceLeft | ceRight, ceBottom | ceLeft | ceRight, -1},
        {ckVertical, csTwinHalf, ceBottom | ceTop | ceLeft, ceBottom | ceLeft,
         ceBottom | ceTop | ceLeft | ceRight},
        {ckHorizontal, csAll, ceRight | ceLeft | ceTop | ceBottom, ceRight | ceTop | ceBottom, -1},
        {ckHorizontal, csTwinHalf, ceRight | ceLeft | ceTop, ceRight | ceTop,
         ceRight | ceLeft | ceTop | ceBottom},
    };
    for (const Case& c : cases) {
        auto b = MakeBlock(2003, 2);
        b->SetKind(c.kind);
        b->SetSplit(c.split);
        const TCalendarGeometry g = b->Geometry();
        TRecordingCanvas rec;
        b->PaintOn(rec);
        const std::vector<TCall> lines = rec.Of("lines");
        // Per slot: its lines, the date separator, the weekday separator.
        SCOPED_TRACE(int(c.kind) * 10 + int(c.split));
        const TRect region = c.split == csTwinHalf ? g.Half(0) : g.Days;
        const TRect slot0 = g.Slot(region, g.SlotCount(), 0);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0].Rect, slot0);
        EXPECT_EQ(lines[0].Edges, c.first);
        EXPECT_EQ(lines[3].Edges, c.second);
        const TRect date = CalcRatioRect(slot0, b->DateObj()->RatioRect());
        const TRect separator = c.kind == ckVertical ? TRect{date.Left, slot0.Top, date.Right, slot0.Bottom}
                                                     : TRect{slot0.Left, date.Top, slot0.Right, date.Bottom};
        EXPECT_EQ(lines[1].Rect, separator);
        EXPECT_EQ(lines[1].Edges, c.kind == ckVertical ? ceRight : ceBottom);
        if (c.firstOfSecondHalf >= 0) EXPECT_EQ(lines[16 * 3].Edges, c.firstOfSecondHalf);
    }

    // February in 31 rows: the rows after the 28th get their lines and nothing else.
    auto b = MakeBlock(2003, 2);
    b->SetKind(ckVertical);
    TRecordingCanvas rec;
    b->PaintOn(rec);
    EXPECT_EQ(rec.Of("lines").size(), 31u * 3);
    const TCalendarGeometry g = b->Geometry();
    EXPECT_TRUE(In(rec.Calls, "text", g.Slot(g.Days, 31, 29)).empty());
    b->SetlnVertical(false);
    TRecordingCanvas without;
    b->PaintOn(without);
    EXPECT_EQ(without.Of("lines").size(), 28u * 3);
}

TEST(CalendarPaint, ScheduleMarksAreCentredOnTheDateNumbers) {
    TFixedTextBackend text; // ASCII: 16 wide with 12 of ink, lines 32 high at 9 points
    auto b = MakeBlock(2002, 6);
    TCalSchedule schedule(nullptr);
    auto add = [&](int d, int mark) {
        auto* item = new TCalScheduleItem(nullptr);
        item->SetDate(2002, 6, d);
        item->SetHowToDisplay(mark);
        schedule.AddItem(item);
    };
    add(3, 4);
    add(20, 7);
    add(21, -1);
    b->SetUsrSchedule(&schedule);
    std::vector<int> asked;
    b->MarkPictureHook = [&](int m, TPicture* p) {
        asked.push_back(m);
        FillPicture(p, 4, 4, clRed);
    };
    TRecordingCanvas rec;
    b->PaintOn(rec);
    EXPECT_EQ(asked, (std::vector<int>{4, 7}));
    const std::vector<TCall> pictures = rec.Of("picture");
    ASSERT_EQ(pictures.size(), 2u);
    // The widest number ("10" and up) is 28 of ink, a line 32: boxes of 28 x 32 grown by two
    // thirds each way (19, 21) give 66 x 74, and the mark is the square of 66 in it.
    for (int i = 0; i < 2; ++i) {
        const int day = i == 0 ? 3 : 20;
        const TCall* number = TextIn(rec.Calls, CellOf(*b, 2002, 6, day), std::to_string(day));
        ASSERT_TRUE(number);
        // Left-aligned ink starts at the edge of the number's band.
        const int inkLeft = number->Rect.Left, inkRight = inkLeft + (day < 10 ? 12 : 28);
        const TRect& m = pictures[size_t(i)].Rect;
        EXPECT_EQ(m.Right - m.Left, 66);
        EXPECT_EQ(m.Bottom - m.Top, 66);
        EXPECT_NEAR((m.Left + m.Right) / 2.0, (inkLeft + inkRight) / 2.0, 1.0);
        EXPECT_NEAR((m.Top + m.Bottom) / 2.0, (number->Rect.Top + number->Rect.Bottom) / 2.0, 1.0);
        EXPECT_TRUE(pictures[size_t(i)].Transparent);
    }

    b->SetUserStyleHide(true);
    asked.clear();
    Record(*b);
    EXPECT_TRUE(asked.empty());
    // With no number drawn at all there is nothing to centre a mark on.
    b->SetUserStyleHide(false);
    b->DateObj()->Font()->SetHeight(0);
    Record(*b);
    EXPECT_TRUE(asked.empty());
}

TEST(CalendarPaint, StampsMoonsAndTheAlmanacParts) {
    TAlmanacScope tables;
    auto b = MakeBlock(2002, 6);
    b->WeekObj()->SetVisible(false);
    b->Getsurei()->SetVisible(true);
    b->Getsurei()->SetRatioRect({5000, 5000, 0, 0});
    b->Stamp()->SetVisible(true);
    b->U24setsuki()->SetVisible(true);
    TCalSchedule schedule(nullptr);
    for (int icon : {1203, -1}) {
        auto* item = new TCalScheduleItem(nullptr);
        item->SetDate(2002, 6, icon < 0 ? 11 : 10);
        item->SetIcon(icon);
        item->SetDescription("歯医者");
        schedule.AddItem(item);
    }
    b->SetUsrSchedule(&schedule);
    b->Schedule()->SetVisible(true);
    std::vector<int> stamps;
    b->StampPictureHook = [&](int code, TPicture* p) {
        stamps.push_back(code);
        FillPicture(p, 4, 4, clRed);
    };
    TRecordingCanvas rec;
    b->PaintOn(rec);
    EXPECT_EQ(stamps, std::vector<int>{1203});
    const TRect june10 = CellOf(*b, 2002, 6, 10);
    const std::vector<const TCall*> stamp = In(rec.Calls, "picture", june10);
    ASSERT_EQ(stamp.size(), 1u);
    const TRect area = CalcRatioRect(june10, b->Stamp()->RatioRect());
    EXPECT_EQ(stamp[0]->Rect.Right - stamp[0]->Rect.Left,
              std::min(area.Right - area.Left, area.Bottom - area.Top));
    EXPECT_TRUE(TextIn(rec.Calls, june10, "歯医者"));
    EXPECT_TRUE(TextIn(rec.Calls, CellOf(*b, 2002, 6, 21), "夏至"));
    EXPECT_TRUE(TextIn(rec.Calls, CellOf(*b, 2002, 6, 10), RokuyoName(RokuyoOfDate(2002, 6, 10))));
    // One moon a day of the month, with the day's age.
    const std::vector<TCall> moons = rec.Of("moon");
    ASSERT_EQ(moons.size(), 30u);
    EXPECT_EQ(moons[24].Age, MoonAgeOfDate(2002, 6, 25));
    EXPECT_TRUE(Inside(moons[24].Rect, CalcRatioRect(CellOf(*b, 2002, 6, 25), {5000, 5000, 0, 0})));
}

TEST(CalendarPaint, BasePictureStretchedOrTiled) {
    auto b = MakeBlock(2002, 6);
    FillPicture(b->BasePic(), 250, 200, clRed);
    std::vector<TCall> calls = Record(*b);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].Kind, "picture");
    EXPECT_EQ(calls[0].Rect, (TRect{0, 0, 600, 600}));
    b->SetBaseTilePic(true);
    TRecordingCanvas rec;
    b->PaintOn(rec);
    std::vector<std::string> tiles;
    for (const TCall& c : rec.Of("picture")) tiles.push_back(RectText(c.Rect));
    EXPECT_EQ(tiles, (std::vector<std::string>{"(0,0,250,200)", "(250,0,500,200)", "(500,0,750,200)",
                                               "(0,200,250,400)", "(250,200,500,400)", "(500,200,750,400)",
                                               "(0,400,250,600)", "(250,400,500,600)", "(500,400,750,600)"}));
}

// Pictures outside the area being painted are neither asked for nor drawn.
TEST(CalendarPaint, OnlyVisibleStampsAreLoaded) {
    auto b = MakeBlock(2002, 6);
    b->Stamp()->SetVisible(true);
    TCalSchedule schedule(nullptr);
    for (int d = 1; d <= 30; ++d) {
        auto* item = new TCalScheduleItem(nullptr);
        item->SetDate(2002, 6, d);
        item->SetIcon(d);
        schedule.AddItem(item);
    }
    b->SetUsrSchedule(&schedule);
    std::vector<int> asked;
    b->StampPictureHook = [&](int code, TPicture* p) {
        asked.push_back(code);
        FillPicture(p, 4, 4, clRed);
    };
    QImage img(600, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas canvas(&img);
    const TRect june12 = CellOf(*b, 2002, 6, 12);
    canvas.IntersectClipRect(june12.Left + 10, june12.Top + 30, june12.Right - 10, june12.Bottom - 10);
    TRecordingCanvas rec(&canvas, true);
    b->PaintOn(rec);
    canvas.ReleaseHandle();
    EXPECT_EQ(asked, std::vector<int>{12});
}

// A painted month: a holiday's number in red, a Saturday's in blue, a moon disc in its colours.
TEST(CalendarPaint, PixelsOfAPaintedMonth) {
    TAlmanacScope tables;
    THolidayScope holidays("2002;6;15;1\n");
    auto b = MakeBlock(2002, 6);
    b->SetLogBounds({0, 0, 1200, 1200});
    b->DateObj()->Font()->SetSize(14);
    b->Holiday()->SetVisible(false); // its name is red as well
    b->Getsurei()->SetVisible(true);
    b->Getsurei()->SetRatioRect({5000, 5000, 500, 500});
    QImage img(1200, 1200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TCanvas canvas(&img);
        b->PaintTo(&canvas);
        canvas.ReleaseHandle();
    }
    auto count = [&](const TRect& r, auto pred) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (pred(img.pixelColor(x, y))) ++n;
        return n;
    };
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto blue = [](QColor c) { return c.blue() > 200 && c.green() < 60 && c.red() < 60; };
    auto numberArea = [&](int d) { return CalcRatioRect(CellOf(*b, 2002, 6, d), b->DateObj()->RatioRect()); };
    EXPECT_GT(count(numberArea(15), red), 20);
    EXPECT_EQ(count(numberArea(15), blue), 0);
    EXPECT_GT(count(numberArea(8), blue), 20);
    EXPECT_EQ(count(numberArea(8), red), 0);
    EXPECT_EQ(count(numberArea(12), red) + count(numberArea(12), blue), 0);

    // June 20 2002 lies two days after the first quarter: most of the disc is lit.
    auto lit = [](QColor c) { return c == QColor(0xFF, 0xFF, 0xC8); };
    auto dark = [](QColor c) { return c == QColor(0x40, 0x40, 0x00); };
    const int age = MoonAgeOfDate(2002, 6, 20);
    ASSERT_GT(age, 7 * 1024);
    ASSERT_LT(age, 14 * 1024);
    const TRect moon = CalcRatioRect(CellOf(*b, 2002, 6, 20), {5000, 5000, 500, 500});
    const int l = count(moon, lit), d = count(moon, dark);
    EXPECT_GT(l, d);
    EXPECT_GT(d, 0);
    // The left half of the disc holds the dark part, the right half is lit.
    const TRect rightHalf{(moon.Left + moon.Right) / 2 + 2, moon.Top, moon.Right, moon.Bottom};
    EXPECT_EQ(count(rightHalf, dark), 0);
}

namespace {

// Measures every text anew with the platform's fonts while it lives (what they measure is kept
// only for the platform's own back end).
class TMeasureAnew : public TTextBackend {
public:
    TMeasureAnew() : FPlatform(SetTextBackend(this)) {}
    ~TMeasureAnew() override { SetTextBackend(FPlatform); }
    TTextMetric GetTextMetrics(TCanvas* c) override { return FPlatform->GetTextMetrics(c); }
    bool GetOutlineTextMetrics(TCanvas* c, TOutlineTextMetric& otm) override {
        return FPlatform->GetOutlineTextMetrics(c, otm);
    }
    bool GetCharABCWidths(TCanvas* c, char32_t ch, TABC& abc) override {
        return FPlatform->GetCharABCWidths(c, ch, abc);
    }
    int TextWidth(TCanvas* c, const std::string& text) override { return FPlatform->TextWidth(c, text); }
    void TextOut(TCanvas* c, int x, int y, const std::string& text) override {
        FPlatform->TextOut(c, x, y, text);
    }
    void TextOutRun(TCanvas* c, int x, int y, const std::vector<std::string>& chars,
                    const std::vector<int>& advances) override {
        FPlatform->TextOutRun(c, x, y, chars, advances);
    }

private:
    TTextBackend* FPlatform;
};

} // namespace

// What a site keeps from one repaint to the next (glyph runs, measured lines) never shows what a
// change made out of date: after a repaint from what the first paint kept, a change of a font, a
// colour, the month or the zoom repaints as a new site painting with every text measured anew.
TEST(CalendarPaint, ARepaintAfterAChangeIsAFreshPaint) {
    TAlmanacScope tables;
    THolidayScope holidays("2024;1;8;1\n2024;2;12;1\n");
    TAppFrame frame;
    struct TChange {
        const char* Name;
        std::function<void(TLOCalendar&, TDrawSite&)> Apply;
    };
    const TChange changes[] = {
        {"date face", [](TLOCalendar& b, TDrawSite&) { b.DateObj()->Font()->SetName("ＭＳ Ｐ明朝"); }},
        {"date size", [](TLOCalendar& b, TDrawSite&) { b.DateObj()->Font()->SetSize(20); }},
        {"rokuyo style", [](TLOCalendar& b, TDrawSite&) { b.U6you()->Font()->SetStyle(fsBold); }},
        {"Sunday colour", [](TLOCalendar& b, TDrawSite&) { b.SetSundayCol(clGreen); }},
        {"holiday circle", [](TLOCalendar& b, TDrawSite&) { b.SethdCircleColor(0x80FF80); }},
        {"month", [](TLOCalendar& b, TDrawSite&) { b.SetMonth(2); }},
        {"zoom", [](TLOCalendar&, TDrawSite& s) { s.Scaler()->SetScale(150); }},
    };
    auto setUp = [](TDrawSite& site) {
        site.Scaler()->SetUnitDPI(254);
        site.SetColor(clWhite);
        site.SetBorder(false);
        site.SetLogSize(700, 720);
        auto* b = new TLOCalendar(&site);
        b->SetLogBounds({20, 20, 680, 700});
        b->SetYear(2024);
        b->SetMonth(1);
        b->SetWeekStyle(wtJpnShort);
        b->Getsurei()->SetVisible(true);
        b->Getsurei()->SetRatioRect({6000, 5500, 500, 500});
        b->SethdCircleColor(0xD0D0FF);
        site.AddDrawObject(b);
        return b;
    };
    auto paint = [](TDrawSite& site) {
        site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
        return site.Surface().copy();
    };
    for (const TChange& c : changes) {
        SCOPED_TRACE(c.Name);
        TDrawSite site(nullptr);
        TLOCalendar* b = setUp(site);
        paint(site);
        const QImage before = paint(site);
        c.Apply(*b, site);
        const QImage after = paint(site);
        TDrawSite fresh(nullptr);
        c.Apply(*setUp(fresh), fresh);
        QImage expected;
        {
            TMeasureAnew anew;
            expected = paint(fresh);
        }
        EXPECT_NE(after, before) << "the change does not show";
        EXPECT_EQ(after, expected);
    }
}

// A block whose paint fails shows the failure mark, and the failure is reported after the paint.
TEST(CalendarPaint, AFailedPaintShowsTheMarkAndIsReportedAfterThePaint) {
    RegisterCalendarOnce();
    TAppFrame frame;
    std::vector<std::string> reports;
    frame.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
    TDrawSite site(nullptr);
    site.Scaler()->SetUnitDPI(ScreenLogPixelsY());
    site.SetColor(clWhite);
    site.SetBorder(false);
    site.SetLogSize(200, 200);
    auto* b = new TLOCalendar(&site);
    b->SetLogBounds({10, 10, 190, 190});
    b->Stamp()->SetVisible(true);
    TCalSchedule schedule(nullptr);
    auto* item = new TCalScheduleItem(nullptr);
    b->SetYear(2002);
    b->SetMonth(6);
    item->SetDate(2002, 6, 12);
    item->SetIcon(3);
    schedule.AddItem(item);
    b->SetUsrSchedule(&schedule);
    b->StampPictureHook = [](int, TPicture*) { throw Exception("stamp broke"); };
    site.AddDrawObject(b);
    site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
    EXPECT_TRUE(reports.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, std::vector<std::string>{"stamp broke"});
    site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
    int red = 0;
    const QImage& surface = site.Surface();
    for (int y = b->PixelTop(); y < b->PixelTop() + b->PixelHeight(); ++y)
        for (int x = b->PixelLeft(); x < b->PixelLeft() + b->PixelWidth(); ++x)
            if (surface.pixelColor(x, y) == QColor(Qt::red)) ++red;
    EXPECT_GT(red, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);
}

// Moon discs on pixels are copied from pictures made once: the pixels are those of the disc's
// shapes drawn in place, for ages through the month, at places and sizes whose corners fall
// differently on the device pixels, under a clip, with thin and wide pens, on both image formats
// that screens and pages use, and again from the pictures kept. The pen and the brush end as the
// shapes leave them. A pen that does not copy draws the shapes themselves.
TEST(CalendarPaint, MoonPicturesAreTheDiscsShapes) {
    struct TScale {
        int Viewport, Window;
    };
    const TScale scales[] = {{794, 2100}, {600, 254}, {1, 1}};
    const int ages[] = {
        0, 3000, kLunationUnits / 4, 15119, 20000, 3 * kLunationUnits / 4, kLunationUnits - 100};
    const TPenMode modes[] = {TPenMode::pmCopy, TPenMode::pmXor};
    for (const TScale& k : scales)
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888})
            for (int width : {1, 3})
                for (int offset : {0, 3, 7})
                    for (int side : {37, 64})
                        for (TPenMode mode : modes)
                            for (int age : ages) {
                                SCOPED_TRACE(std::to_string(k.Viewport) + "/" + std::to_string(k.Window) +
                                             " width " + std::to_string(width) + " at " +
                                             std::to_string(offset) + " side " + std::to_string(side) +
                                             " age " + std::to_string(age));
                                const TRect square{40 + offset, 30 + 2 * offset, 40 + offset + side,
                                                   30 + 2 * offset + side};
                                auto paint = [&](bool picture) {
                                    QImage img(300, 300, format);
                                    img.fill(QColor(0x30, 0x90, 0xE0));
                                    TCanvas canvas(&img);
                                    canvas.SetMapMode(MM_ANISOTROPIC);
                                    canvas.SetWindowExt(k.Window, k.Window);
                                    canvas.SetViewportExt(k.Viewport, k.Viewport);
                                    if (offset == 3)
                                        canvas.IntersectClipRect(0, 0, 40 + offset + side / 2, 300);
                                    canvas.Pen()->SetWidth(width);
                                    canvas.Pen()->SetMode(mode);
                                    if (picture) {
                                        TCalendarCanvas calendar(&canvas);
                                        calendar.Moon(square, age);
                                    } else {
                                        DrawMoonPhase(&canvas, square, age, MoonLitColor, MoonDarkColor);
                                    }
                                    canvas.ReleaseHandle();
                                    EXPECT_EQ(canvas.Pen()->Style(), TPenStyle::psSolid);
                                    return std::tuple(img, canvas.Pen()->Color(), canvas.Brush()->Color(),
                                                      canvas.Brush()->Style());
                                };
                                const auto shapes = paint(false);
                                QImage blank(300, 300, format);
                                blank.fill(QColor(0x30, 0x90, 0xE0));
                                // (By XOR the shapes of a full or a new disc may cover each other to
                                // nothing.)
                                if (mode == TPenMode::pmCopy)
                                    EXPECT_NE(std::get<0>(shapes), blank) << "no disc drawn";
                                for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(paint(true), shapes);
                            }
}
