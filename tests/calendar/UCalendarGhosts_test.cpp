// The calendar's handle designers and move ghost, asked before the general ones: the eight resize
// handles of the unturned rectangle in each designer's order, no rotate or bulge handle, nothing
// off a site, and a dragged copy of a connected block that leaves its group.
#include "calendar/UCalendarGhosts.h"

#include "calendar/ULOCalendar.h"
#include "document/UAction.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULOText.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/doshapes.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

struct CalendarGhosts : ::testing::Test {
    static void SetUpTestSuite() { test::RegisterCalendarOnce(); }
    void SetUp() override {
        UndoList().Clear();
        test::MakePixelPage(site, 2000, 2000);
    }
    void TearDown() override {
        GhostList().Clear();
        UndoList().Clear();
    }
    template <class T> T* Add(const TRect& R) {
        auto* o = new T(&site);
        o->SetLogBounds(R);
        site.AddDrawObject(o);
        return o;
    }
    std::vector<std::tuple<int, TPoint, TCursor>> Handles() {
        std::vector<std::tuple<int, TPoint, TCursor>> v;
        for (int i = 0; i < site.PivotCount(); ++i) {
            TPivot* p = site.Pivots(i);
            const TRect g = p->PixelBounds();
            const int half = p->HandleSize() / 2;
            v.emplace_back(p->Kind(), TPoint{g.Left + half, g.Top + half}, p->Cursor());
        }
        return v;
    }
    TDrawSite site{nullptr};
};

} // namespace

TEST_F(CalendarGhosts, HandlePointsCursorsAndOrders) {
    // Odd sizes and a negative corner: the middles truncate toward zero.
    const std::vector<TCalendarHandle> h = CalendarHandles(-101, 10, 100, 31, {0, 1, 2, 3, 4, 5, 6, 7});
    const TCalendarHandle want[8] = {{0, {-101, 10}, crSizeNWSE}, {1, {-101, 25}, crSizeWE},
                                     {2, {-101, 41}, crSizeNESW}, {3, {-51, 10}, crSizeNS},
                                     {4, {-51, 41}, crSizeNS},    {5, {-1, 10}, crSizeNESW},
                                     {6, {-1, 25}, crSizeWE},     {7, {-1, 41}, crSizeNWSE}};
    ASSERT_EQ(h.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(h[i].Kind, want[i].Kind);
        EXPECT_EQ(h[i].Point.X, want[i].Point.X) << i;
        EXPECT_EQ(h[i].Point.Y, want[i].Point.Y) << i;
        EXPECT_EQ(h[i].Cursor, want[i].Cursor) << i;
    }
    // The designer asked first (the rectangle one) adds 2, 5, 0, 1, 3, 4, 6, 7.
    auto* text = Add<TLOText>({100, 100, 400, 300});
    text->SetSelected(true);
    site.UpdatePivots();
    std::vector<int> kinds;
    for (auto& [k, p, c] : Handles()) kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<int>{2, 5, 0, 1, 3, 4, 6, 7}));
    UCalendarTextGhost::TDOTextGhostDesigner textDesigner;
    site.FreePivots();
    ASSERT_TRUE(textDesigner.CreatePivots(text));
    kinds.clear();
    for (auto& [k, p, c] : Handles()) kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CalendarGhosts, TurnedAndBentObjectsKeepOnlyTheEightResizeHandles) {
    auto* text = Add<TLOText>({100, 100, 400, 300});
    text->SetAngle(30);
    auto* image = Add<TLOImage>({500, 500, 900, 800});
    image->SetAngle(45);
    auto* bent = Add<TLOText>({1000, 100, 1400, 300});
    bent->SetBulge(50);
    text->SetSelected(true);
    image->SetSelected(true);
    bent->SetSelected(true);
    site.UpdatePivots();
    ASSERT_EQ(site.PivotCount(), 24);
    for (auto& [k, p, c] : Handles()) {
        EXPECT_GE(k, 0);
        EXPECT_LE(k, 7);
    }
    // Corner 0 of the text sits on the unturned rectangle.
    bool found = false;
    for (auto& [k, p, c] : Handles()) found = found || (k == 0 && p.X == 100 && p.Y == 100);
    EXPECT_TRUE(found);
    // A line has no position and size: its own designer's end handles serve it.
    site.SelectAll(false);
    auto* line = new TLOLine(&site);
    site.AddDrawObject(line);
    line->SetSelected(true);
    UCalendarRectGhost::TDORectGhostDesigner rect;
    EXPECT_FALSE(rect.CreatePivots(line));
    // Off a site nothing is made.
    TLOText loose(nullptr);
    EXPECT_FALSE(rect.CreatePivots(&loose));
}

TEST_F(CalendarGhosts, ACopyDraggedOffAConnectedBlockLeavesItsGroup) {
    auto* block = Add<TLOCalendar>({100, 100, 700, 700});
    block->SetConnectNo(3);
    auto* text = Add<TLOText>({800, 800, 900, 900});
    TDOCalendarMoveGhostDesigner designer;
    EXPECT_FALSE(designer.CreateGhost(text, hkMove));
    EXPECT_FALSE(designer.CreateGhost(block, 0));
    for (bool copy : {true, false}) {
        ASSERT_TRUE(designer.CreateGhost(block, hkMove));
        ASSERT_EQ(GhostList().Count(), 1);
        EXPECT_NE(dynamic_cast<TCalendarMoveGhost*>(GhostList().Items(0)), nullptr);
        const int before = site.DrawObjectCount();
        GhostList().BeginTrack(&site, site.GetLogClientRect(), {200, 200}, 0);
        GhostList().Track(copy ? TShiftState(ssCtrl) : TShiftState(0), {500, 500});
        GhostList().Track(copy ? TShiftState(ssCtrl) : TShiftState(0), {600, 600});
        GhostList().EndTrack();
        EXPECT_EQ(block->ConnectNo(), 3);
        if (copy) {
            ASSERT_EQ(site.DrawObjectCount(), before + 1);
            auto* dropped = dynamic_cast<TLOCalendar*>(site.DrawObjects(site.DrawObjectCount() - 1));
            ASSERT_NE(dropped, nullptr);
            EXPECT_EQ(dropped->ConnectNo(), 0);
            EXPECT_EQ(dropped->Left(), 500);
            EXPECT_EQ(block->Left(), 100);
        } else {
            EXPECT_EQ(site.DrawObjectCount(), before);
            EXPECT_EQ(block->Left(), 500);
        }
    }
    // A plain text still runs the general move ghost through the designer list.
    ASSERT_TRUE(DesignerList().CreateGhost(text, hkMove));
    EXPECT_EQ(dynamic_cast<TCalendarMoveGhost*>(GhostList().Items(0)), nullptr);
}

} // namespace pemtrix
