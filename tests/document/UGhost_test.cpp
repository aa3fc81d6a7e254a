// Drag feedback and the ghost list: XOR outlines on the site's surface that erase themselves,
// tracking, finishing and cancelling, the rubber band, object ghosts with undo and the snap hook.
#include "document/UDOAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "document/ULORectBase.h"
#include "document/UPivot.h"
#include "document/USelectGhost.h"
#include "document/UUniversalGhost.h"
#include "doshapes.h"
#include "framework/UAppFrame.h"
#include "framework/UScaler.h"

#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using TGhostBox = test::TTestShape;

// Sits at namespace scope, so the class is registered before the tests run.
TClassRegistration boxClass({test::TTestShape::StaticClass()});

// Moves its copy by the offset.
class TShiftGhost : public TUniversalGhost {
public:
    // The starting rectangle comes from the object itself, and the base class holds a separate
    // copy that Move changes. The caption decides about undo: with an empty one the finished drag
    // changes the object but leaves no undo record.
    TShiftGhost(TDrawObject* Obj, const std::string& Caption) : TUniversalGhost(Obj, hkMoveKind) {
        SetCaption(Caption);
        Origin = static_cast<TGhostBox*>(Obj)->LogRect();
    }
    // The site asks the designer for this same kind, -1, when the mouse presses on a box.
    static constexpr int hkMoveKind = -1;
    // The rectangle when the ghost was made. Move starts from it every time, because the offsets
    // it gets count from the press point and not from the last position.
    TRect Origin;
    // The top-left corner follows the pointer and snaps.
    void Move(TShiftState, const TPoint& Offset) override {
        TRect r = Origin;
        OffsetRect(r, Offset.X, Offset.Y);
        TPoint corner;
        // SnapPoint yields the corrected corner and leaves the point unchanged when nothing snaps.
        // Shifting the whole rectangle by the difference keeps its width and height.
        SnapPoint(TPoint{r.Left, r.Top}, corner);
        OffsetRect(r, corner.X - r.Left, corner.Y - r.Top);
        // Only the copy moves during the drag. The object takes over the new rectangle when the
        // ghost finishes.
        static_cast<TGhostBox*>(GhostCopy())->SetLogBounds(r);
    }
};

// Move ghosts and six-pixel handles for the test boxes; remembers the kinds asked for.
class TBoxDesigner : public TDODesigner {
public:
    // One entry per ghost made, so its length also tells how many boxes a press has picked up.
    std::vector<int> Kinds;
    // Off by default, so a press near a box's corner reaches the box and not a handle.
    bool Handles = false;
    // Other classes are refused before the kind is noted, so Kinds speaks of test boxes alone.
    bool CreateGhost(TLabelObject* Obj, int Kind) override {
        if (!dynamic_cast<TGhostBox*>(Obj)) return false;
        Kinds.push_back(Kind);
        GhostList().Add(std::make_unique<TShiftGhost>(Obj, "移動"));
        return true;
    }
    // A box without a parent gets no handle, since the parent is what places it.
    bool CreatePivots(TLabelObject* Obj) override {
        auto* b = dynamic_cast<TGhostBox*>(Obj);
        if (!Handles || !b || !b->Parent()) return false;
        // The handle is centred on the top-left corner: with the corner at x = 20 its six pixels
        // start at 17.
        b->Parent()->PlacePivot(new TLabelPivot(b, 0, crSizeNWSE), TPoint{b->Left(), b->Top()});
        return true;
    }
};

// Records what the list asks of it.
struct Calls {
    // Several probes can write to the same log, which makes the order of calls between ghosts
    // visible.
    std::vector<std::string> log;
};
class TProbeGhost : public TGhost {
public:
    TProbeGhost(Calls& c, std::string name, bool failFinish = false)
        : C(c), Name(std::move(name)), FailFinish(failFinish) {}
    // A reference, so the log has to outlive every call the list makes on the probe.
    Calls& C;
    std::string Name;
    bool FailFinish;
    // Zero means never: Draws is counted up before the comparison, so it is at least 1 there.
    int FailOnDraw = 0; // raises at this call of Draw
    int Draws = 0;
    void Start(const TPoint& P) override {
        C.log.push_back(Name + " start " + std::to_string(P.X) + "," + std::to_string(P.Y));
    }
    void Draw() override {
        C.log.push_back(Name + " draw");
        // The entry is written before the error is raised, so the failing call appears in the log
        // as well.
        if (++Draws == FailOnDraw) throw Exception("draw broke");
    }
    void Move(TShiftState Shift, const TPoint& O) override {
        C.log.push_back(Name + " move " + std::to_string(O.X) + "," + std::to_string(O.Y) + " s" +
                        std::to_string(Shift));
    }
    void Finish(TShiftState Shift) override {
        C.log.push_back(Name + " finish s" + std::to_string(Shift));
        // As in Draw, the log shows the call that fails. That lets a test check that nothing came
        // after it.
        if (FailFinish) throw Exception("finish broke");
    }
};

// A shown site whose logical unit is one pixel.
struct GhostSite : ::testing::Test {
    TDrawSite site{nullptr};
    void SetUp() override {
        // With the unit set to the screen's resolution, mouse points, logical rectangles and
        // surface pixels share the same numbers in these tests.
        site.Scaler()->SetUnitDPI(ScreenLogPixelsY());
        site.SetColor(clWhite);
        site.SetBorder(false);
        site.SetLogSize(120, 90);
        site.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&site));
        auto d = std::make_unique<TBoxDesigner>();
        // The list owns the designer after the move below, so the plain pointer is kept for the
        // tests and for TearDown.
        designer = d.get();
        DesignerList().Add(std::move(d));
    }
    TBoxDesigner* designer = nullptr;
    // The designer, ghost and undo lists and the snap hook are global and outlive the fixture.
    // Whatever a test leaves in them would reach the next one.
    void TearDown() override {
        DesignerList().Remove(designer);
        // Taken off before Clear, which calls it when the list is not empty. The handlers capture
        // locals of the test body, and those no longer exist here.
        GhostList().OnClear = nullptr;
        GhostList().Clear();
        // The hook may also hold references to a finished test's locals.
        SnapProvider = nullptr;
        // Emptied while the site and its boxes still exist, since the site is a member and goes
        // after TearDown.
        UndoList().Clear();
    }
    // Right and Bottom are exclusive: a box {20, 20, 60, 50} fills columns 20 to 59 and rows 20 to
    // 49.
    TGhostBox* Box(TRect r, TColor fill = clRed) {
        auto* b = new TGhostBox(&site);
        b->SetLogBounds(r);
        b->Fill = fill;
        site.AddDrawObject(b);
        return b;
    }
    // Paints the whole client area first, so that pending changes are in the picture. The copy is
    // needed because later XOR drawing alters the surface in place.
    QImage Settled() {
        site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
        return site.Surface().copy();
    }
};

// The pixels where two pictures differ.
std::vector<QPoint> Diff(const QImage& a, const QImage& b) {
    // Both pictures must have the same size, as b is read at the coordinates of a.
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.push_back(QPoint(x, y));
    return out;
}

TEST_F(GhostSite, OutlinesAreXorDotsThatEraseThemselves) {
    TGhostBox* box = Box({20, 20, 60, 50});
    const QImage before = Settled();
    GhostList().Add(std::make_unique<TShiftGhost>(box, "移動"));
    // Starting the track draws the outline at once, directly on the surface and without a paint
    // event.
    GhostList().BeginTrack(&site, site.GetLogClientRect(), TPoint{30, 30}, 0);
    const QImage drawn = site.Surface().copy();

    // Every changed pixel lies on the outline and is the XOR of white with what was there.
    const std::vector<QPoint> changed = Diff(before, drawn);
    ASSERT_FALSE(changed.empty());
    for (const QPoint& p : changed) {
        const bool onOutline = ((p.x() == 20 || p.x() == 59) && p.y() >= 20 && p.y() <= 49) ||
                               ((p.y() == 20 || p.y() == 49) && p.x() >= 20 && p.x() <= 59);
        EXPECT_TRUE(onOutline) << p.x() << "," << p.y();
        // The mask drops the top byte, which carries no colour. Inverting the rest turns white
        // into black and the red fill FF0000 into 00FFFF.
        EXPECT_EQ(drawn.pixel(p) & 0xFFFFFF, ~before.pixel(p) & 0xFFFFFF);
    }
    // Dotted as a one-pixel cosmetic dot pen: runs of three pixels on, three off.
    std::vector<int> runs;
    int run = 0;
    // Columns 20 and 59 are left out because the vertical edges meet the bottom row there and
    // would blur the dot pattern.
    for (int x = 21; x < 59; ++x) {
        if (drawn.pixel(x, 49) != before.pixel(x, 49))
            ++run;
        else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    // The first run may be cut by the start at column 21, and a run still open at column 58 is not
    // stored. The loop leaves out the first and last stored runs, so it takes three to compare at
    // least one.
    ASSERT_GE(runs.size(), 3u);
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 3);

    // A repaint during the drag keeps the outline; moving redraws it elsewhere.
    site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
    // The outline has to be on the new picture exactly once. Without it, or with a second XOR, the
    // dots would be missing.
    EXPECT_TRUE(Diff(drawn, site.Surface()).empty());
    // An offset of (10, 5) takes the outline from (20, 20) to (30, 25). A changed pixel left of 30
    // or above 25 would be a leftover of the old outline.
    GhostList().Track(0, TPoint{40, 35});
    const std::vector<QPoint> moved = Diff(before, site.Surface());
    ASSERT_FALSE(moved.empty());
    for (const QPoint& p : moved) EXPECT_TRUE(p.x() >= 30 && p.y() >= 25) << p.x() << "," << p.y();

    GhostList().Cancel();
    EXPECT_TRUE(Diff(before, site.Surface()).empty());
    EXPECT_EQ(box->LogRect(), (TRect{20, 20, 60, 50})); // cancelling changes nothing
}

TEST_F(GhostSite, TrackFinishAndClear) {
    Calls c;
    int cleared = 0;
    // Counts how often the list reports being cleared, whether the drag ended by EndTrack or by
    // Cancel.
    GhostList().OnClear = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &GhostList());
        ++cleared;
    };
    GhostList().Clear();
    EXPECT_EQ(cleared, 0); // an empty list clears silently

    // A press and release without movement finishes nothing.
    GhostList().Add(std::make_unique<TProbeGhost>(c, "a"));
    EXPECT_TRUE(GhostListBusy());
    GhostList().BeginTrack(&site, TRect{0, 0, 100, 80}, TPoint{5, 6}, ssShift | ssLeft);
    // The list keeps the key bits and drops the mouse buttons, so letting go of a button does not
    // look like a change of keys.
    EXPECT_EQ(GhostList().LastShift(), ssShift);
    GhostList().Track(ssShift | ssLeft, TPoint{5, 6});
    GhostList().Track(ssShift, TPoint{5, 6}); // only a button bit differs
    EXPECT_FALSE(GhostList().Moved());
    GhostList().EndTrack();
    // The first draw shows the outline and the second erases it. Neither Move nor Finish is
    // called, yet the list is cleared and reports it.
    EXPECT_EQ(c.log, (std::vector<std::string>{"a start 5,6", "a draw", "a draw"}));
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(GhostListBusy());

    // Two ghosts in order; a shift change alone is a move; Finish gets the kept keys.
    c.log.clear();
    GhostList().Add(std::make_unique<TProbeGhost>(c, "a"));
    GhostList().Add(std::make_unique<TProbeGhost>(c, "b"));
    EXPECT_FALSE(GhostList().IsSelecting());
    GhostList().BeginTrack(&site, TRect{0, 0, 100, 80}, TPoint{5, 6}, 0);
    EXPECT_TRUE(GhostList().Dragging());
    EXPECT_EQ(GhostList().Items(0)->LimitRect(), (TRect{0, 0, 100, 80}));
    EXPECT_EQ(GhostList().Items(1)->Site(), &site);
    // The point is the same, but Ctrl is new, so the ghosts get a Move with offset 0,0. They see
    // the button bit as well: 4 for Ctrl and 8 for left make s12.
    GhostList().Track(ssCtrl | ssLeft, TPoint{5, 6});
    EXPECT_TRUE(GhostList().Moved());
    GhostList().Track(ssCtrl | ssLeft, TPoint{9, 4});
    EXPECT_EQ(GhostList().LastPoint(), (TPoint{9, 4}));
    GhostList().EndTrack();
    // Every step runs through all ghosts before the next begins: erase all, move all, draw all.
    // Erasing has to come before moving, because the XOR only cancels at the old position. Offsets
    // count from the start, so (9, 4) less (5, 6) gives 4,-2, and Finish gets the keys without the
    // button, s4.
    const std::vector<std::string> want{
        "a start 5,6", "b start 5,6", "a draw",          "b draw",                              // begin
        "a draw",      "b draw",      "a move 0,0 s12",  "b move 0,0 s12",  "a draw", "b draw", // keys
        "a draw",      "b draw",      "a move 4,-2 s12", "b move 4,-2 s12", "a draw", "b draw", // move
        "a draw",      "b draw",      "a finish s4",     "b finish s4"};                        // end
    EXPECT_EQ(c.log, want);
    EXPECT_EQ(cleared, 2);
    EXPECT_FALSE(GhostList().Dragging());

    // Cancel erases and finishes nothing.
    c.log.clear();
    GhostList().Add(std::make_unique<TProbeGhost>(c, "a"));
    GhostList().BeginTrack(&site, TRect{0, 0, 100, 80}, TPoint{0, 0}, 0);
    GhostList().Track(0, TPoint{3, 3});
    GhostList().Cancel();
    // The last draw is the one that erases, with no finish after it.
    EXPECT_EQ(c.log.back(), "a draw");
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_EQ(cleared, 3);
}

TEST_F(GhostSite, FinishThatRaisesStillEndsTheDrag) {
    TGhostBox* box = Box({10, 10, 30, 30});
    Calls c;
    int cleared = 0;
    GhostList().OnClear = [&](TObject*) { ++cleared; };
    GhostList().Add(std::make_unique<TProbeGhost>(c, "a", true));
    GhostList().Add(std::make_unique<TProbeGhost>(c, "b"));
    GhostList().BeginTrack(&site, site.GetLogClientRect(), TPoint{50, 50}, 0);
    // The point counts from the box's own corner. In the site's units (5, 5) would lie outside
    // this box.
    EXPECT_FALSE(box->CMHitTest(TPoint{5, 5})); // objects ignore the mouse during a drag
    GhostList().Track(0, TPoint{60, 60});
    // The error reaches the caller, but the list is emptied and the drag state reset first, so the
    // next drag can start.
    EXPECT_THROW(GhostList().EndTrack(), Exception);
    EXPECT_EQ(c.log.back(), "a finish s0"); // the rest is not finished
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_FALSE(GhostList().Dragging());
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(box->CMHitTest(TPoint{5, 5}));

    // A ghost that raises while tracking ends the drag too, and the outline the other ghost has
    // drawn goes with a repaint.
    const QImage before = Settled();
    GhostList().Add(std::make_unique<TShiftGhost>(box, "移動"));
    auto probe = std::make_unique<TProbeGhost>(c, "c");
    // The probe's first draw shows it, the second erases it before the move and the third follows
    // the move. It stands second in the list, so by then the shift ghost has drawn its outline at
    // the new place.
    probe->FailOnDraw = 3; // after the move, once the other outline is drawn again
    GhostList().Add(std::move(probe));
    GhostList().BeginTrack(&site, site.GetLogClientRect(), TPoint{15, 15}, 0);
    EXPECT_FALSE(Diff(before, site.Surface()).empty());
    EXPECT_THROW(GhostList().Track(0, TPoint{20, 20}), Exception);
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_EQ(cleared, 2);
    // Right after the error the outline is still on the surface.
    EXPECT_FALSE(Diff(before, site.Surface()).empty());
    // Lets the event loop run, so the requested repaint can take place.
    QTest::qWait(20);
    EXPECT_TRUE(Diff(before, site.Surface()).empty());
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));
}

TEST_F(GhostSite, RubberBandIsClampedAndSelectsWhatLiesInside) {
    TGhostBox* a = Box({10, 10, 30, 30});
    TGhostBox* b = Box({40, 10, 60, 30});
    TGhostBox* c = Box({10, 50, 30, 70});
    struct Case {
        // The band keeps the order of the two points, so a drag up and left gives a Right smaller
        // than Left. A Right of -1 stands for the page's right edge, which is only known at run
        // time.
        TPoint from, to;
        TRect band;
        bool a, b, c;
    } cases[] = {
        {{5, 5}, {65, 35}, {5, 5, 65, 35}, true, true, false},
        {{65, 75}, {8, 8}, {65, 75, 8, 8}, true, true, true},      // dragged up and left
        {{35, 5}, {500, 35}, {35, 5, -1, 35}, false, true, false}, // clamped to the page
        {{5, 5}, {29, 29}, {5, 5, 29, 29}, false, false, false},   // one pixel short of a
        {{5, 5}, {30, 30}, {5, 5, 30, 30}, true, false, false},
    };
    const int pageRight = site.GetLogClientRect().Right;
    for (const Case& k : cases) {
        site.SelectAll(false);
        // Each case needs a new ghost, since EndTrack empties the list.
        GhostList().Add(std::make_unique<TSelectGhost>());
        EXPECT_TRUE(GhostList().IsSelecting());
        GhostList().BeginTrack(&site, site.GetLogClientRect(), k.from, 0);
        GhostList().Track(0, k.to);
        // Valid only until EndTrack destroys the ghost, so the band is read before that.
        auto* band = static_cast<TSelectGhost*>(GhostList().Items(0));
        TRect want = k.band;
        if (want.Right < 0) want.Right = pageRight;
        EXPECT_EQ(band->Band(), want);
        GhostList().EndTrack();
        // A box counts as inside when the band reaches its exclusive edges: a ends at 30, so a
        // band to 29 misses it and one to 30 takes it. The end point's X differs in all cases and
        // names the failing one.
        EXPECT_EQ(a->Selected(), k.a) << k.to.X;
        EXPECT_EQ(b->Selected(), k.b) << k.to.X;
        EXPECT_EQ(c->Selected(), k.c) << k.to.X;
    }
}

TEST_F(GhostSite, ObjectGhostAssignsWithOrWithoutUndo) {
    TGhostBox* box = Box({10, 10, 30, 30});
    std::vector<bool> assigning;
    TListener watch([&](TObject* S, const TGUID& ID) {
        // Notes, at each change notice of the box, whether the flag was set at that moment. A
        // check after the drag could not show this, as the flag is cleared again by then.
        if (S == box && ID == NID_Changed) assigning.push_back(box->GhostAssigning());
    });
    watch.Connect(box->Notifier()->BroadcasterInterface());

    auto drag = [&](const std::string& caption, TPoint to) {
        GhostList().Add(std::make_unique<TShiftGhost>(box, caption));
        auto* g = static_cast<TUniversalGhost*>(GhostList().Items(0));
        // The copy is an object of its own without an owner, so moving it cannot disturb the site.
        EXPECT_NE(g->GhostCopy(), box);
        EXPECT_EQ(g->GhostCopy()->Owner(), nullptr);
        EXPECT_EQ(g->Target(), box);
        EXPECT_EQ(g->Kind(), -1);
        const TRect before = box->LogRect();
        GhostList().BeginTrack(&site, site.GetLogClientRect(), TPoint{15, 15}, 0);
        EXPECT_EQ(g->StartPoint(), (TPoint{15, 15}));
        GhostList().Track(0, to);
        EXPECT_EQ(box->LogRect(), before); // only the copy moves
        GhostList().EndTrack();
    };
    // From (15, 15) to (20, 25) is an offset of (5, 10), which takes the box from (10, 10) to (15,
    // 20).
    drag("移動", TPoint{20, 25});
    EXPECT_EQ(box->LogRect(), (TRect{15, 20, 35, 40}));
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "移動");
    EXPECT_EQ(assigning, (std::vector<bool>{true}));
    EXPECT_FALSE(box->GhostAssigning());
    UndoList().Undo();
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));

    drag("", TPoint{25, 15});
    EXPECT_EQ(box->LogRect(), (TRect{20, 10, 40, 30}));
    // The count still includes the record undone above. That is why it is 1 while there is nothing
    // to undo.
    EXPECT_EQ(UndoList().Count(), 1); // no record without a caption
    EXPECT_FALSE(UndoList().CanUndo());

    // Moving back to the start changes nothing, so no record is kept.
    drag("移動", TPoint{15, 15});
    EXPECT_EQ(UndoList().Count(), 1);

    // An assignment that raises passes the error on, keeps no record and clears the flag.
    box->FailAssign = true;
    // The error passes from the assignment through EndTrack and out of the helper, which has
    // nothing to clean up itself.
    EXPECT_THROW(drag("移動", TPoint{30, 30}), Exception);
    box->FailAssign = false;
    EXPECT_FALSE(box->GhostAssigning());
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(GhostList().Count(), 0);

    // The object destroyed during the drag: the ghost forgets it.
    GhostList().Add(std::make_unique<TShiftGhost>(box, "移動"));
    GhostList().BeginTrack(&site, site.GetLogClientRect(), TPoint{15, 15}, 0);
    GhostList().Track(0, TPoint{18, 18});
    // Deleted in the middle of a drag, while the ghost in the list still refers to it. EndTrack
    // must then get by without a target and adds no undo record.
    delete box;
    EXPECT_EQ(static_cast<TUniversalGhost*>(GhostList().Items(0))->Target(), nullptr);
    GhostList().EndTrack();
    EXPECT_EQ(UndoList().Count(), 1);
}

TEST_F(GhostSite, SnapTakesTheSmallestCorrectionPerAxis) {
    TGhostBox* box = Box({10, 10, 30, 30});
    TShiftGhost g(box, "移動");
    TPoint d;
    const TPoint one{13, 27};
    // The second argument is the index of the last point, not the count, so 0 asks about one
    // point.
    g.SnapDelta(&one, 0, d);
    EXPECT_EQ(d, (TPoint{NoSnap, NoSnap})); // no provider
    TPoint q;
    g.SnapPoint(one, q);
    EXPECT_EQ(q, one);

    // A grid of 10 units: the correction to the nearest line.
    std::vector<TUniversalGhost*> asked;
    SnapProvider = [&](TUniversalGhost* G, const TPoint& P, TPoint& D) {
        asked.push_back(G);
        // Rounds to the nearest multiple of ten and returns the way there: 13 gives -3 and 27
        // gives 3. Negative values have their own branch because integer division truncates toward
        // zero. It turns -8 into -10, a correction of -2, where the other branch would give 8.
        auto near = [](int v) { return (v >= 0 ? (v + 5) / 10 : (v - 5) / 10) * 10 - v; };
        D = TPoint{near(P.X), near(P.Y)};
    };
    // In the second case the points yield (-3, 3), (4, -1) and (-4, -2). The smallest amounts are
    // -3 on X from the first point and -1 on Y from the second. In the last case X offers 2 and
    // then -2, and the earlier 2 stays.
    struct Case {
        std::vector<TPoint> points;
        int n;
        TPoint delta;
    } cases[] = {
        {{{13, 27}}, 0, {-3, 3}},
        {{{13, 27}, {36, 21}, {44, -8}}, 2, {-3, -1}}, // each axis from its own point
        {{{13, 27}, {36, 21}, {44, -8}}, 1, {-3, -1}},
        {{{13, 27}, {36, 29}, {44, -8}}, 0, {-3, 3}}, // only the points up to N
        {{{13, 27}}, -1, {NoSnap, NoSnap}},
        {{{-12, 7}, {2, 5}}, 1, {2, 3}}, // ties keep the earlier point
    };
    for (const Case& k : cases) {
        asked.clear();
        g.SnapDelta(k.points.data(), k.n, d);
        EXPECT_EQ(d, k.delta) << k.points.size() << " " << k.n;
        // The provider is asked once per point from 0 to N, and not at all for N = -1.
        EXPECT_EQ(asked.size(), static_cast<size_t>(std::max(0, k.n + 1)));
        for (TUniversalGhost* a : asked) EXPECT_EQ(a, &g);
    }
    g.SnapPoint(TPoint{13, 27}, q);
    EXPECT_EQ(q, (TPoint{10, 30}));
    // NoSnap marks an axis without a correction and must not be added as a distance: X stays 13
    // while Y becomes 27 + 4 = 31.
    SnapProvider = [](TUniversalGhost*, const TPoint&, TPoint& D) { D = TPoint{NoSnap, 4}; };
    g.SnapPoint(TPoint{13, 27}, q);
    EXPECT_EQ(q, (TPoint{13, 31})); // an axis without correction stays
}

TEST_F(GhostSite, InvertedHandleInvertsBackWhenHidden) {
    TGhostBox* box = Box({40, 40, 70, 70});
    const QImage before = Settled();
    auto* handle = new TPivot(box, 0, crSizeAll); // a movable object's plain handle inverts
    site.PlacePivot(handle, TPoint{40, 40});
    // Five pixels centred on 40, so columns and rows 38 to 42. The handle covers part of the box
    // and part of the page, and both must be inverted.
    EXPECT_EQ(handle->PixelBounds(), (TRect{38, 38, 43, 43}));
    const QImage shown = Settled();
    for (const QPoint& p : Diff(before, shown)) EXPECT_TRUE(QRect(38, 38, 5, 5).contains(p));
    for (int y = 38; y < 43; ++y)
        for (int x = 38; x < 43; ++x)
            EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    // Hiding inverts once more on the surface: no repaint of the buffer is needed.
    handle->SetVisible(false);
    // A second XOR restores the pixels only if they still hold the first one, so nothing may be
    // painted between showing and hiding.
    EXPECT_TRUE(Diff(before, site.Surface()).empty());

    // The handle of an object that cannot move is a white square in a black frame.
    box->SetMovable(false);
    handle->SetVisible(true);
    const QImage fixed = Settled();
    // The two opposite corners lie on the frame and (40, 40) is the middle of the square.
    EXPECT_EQ(fixed.pixelColor(38, 38), QColor(Qt::black));
    EXPECT_EQ(fixed.pixelColor(40, 40), QColor(Qt::white));
    EXPECT_EQ(fixed.pixelColor(42, 42), QColor(Qt::black));
}

// ---- the site's mouse path ------------------------------------------------------------------

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    // The modifiers go with the press and the release; the moves between are sent without them.
    // The halfway point makes the drag track more than once.
    QTest::mousePress(w, Qt::LeftButton, mods, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, mods, to);
}

TEST_F(GhostSite, RubberBandWithTheMouse) {
    TGhostBox* a = Box({10, 10, 30, 30});
    TGhostBox* b = Box({40, 10, 60, 30});
    TGhostBox* c = Box({10, 50, 30, 70});
    int clearedGhosts = 0;
    site.OnClearGhost = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &site);
        ++clearedGhosts;
    };
    // The site's mouse events come after its own handling.
    std::vector<std::string> events;
    // The text shows the state at the time of the event: the drag already runs at the press, and
    // at the release the selection is made and the ghosts are gone. The s8 is the left button
    // alone.
    site.OnMouseDown = [&](TObject*, Qt::MouseButton, TShiftState s, int x, int y) {
        events.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " s" + std::to_string(s) +
                         (GhostList().Dragging() ? " dragging" : ""));
    };
    site.OnMouseUp = [&](TObject*, Qt::MouseButton, TShiftState, int x, int y) {
        events.push_back("up " + std::to_string(x) + "," + std::to_string(y) +
                         (a->Selected() ? " selected" : "") + (GhostList().Count() ? " ghosts" : ""));
    };
    c->SetSelected(true);
    Drag(&site, QPoint(5, 5), QPoint(65, 35));
    EXPECT_EQ(events, (std::vector<std::string>{"down 5,5 s8 dragging", "up 65,35 selected"}));
    site.OnMouseDown = nullptr;
    site.OnMouseUp = nullptr;
    EXPECT_TRUE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(c->Selected()); // a band without Shift starts a new selection
    EXPECT_EQ(clearedGhosts, 1);
    // The site's own hook on the global list must not stay behind after the drag.
    EXPECT_FALSE(GhostList().OnClear);

    site.SelectAll(false);
    c->SetSelected(true);
    // Dragged up and left, the band covers 35 to 65 by 5 to 35. That holds b, while a ends at 30
    // and lies outside.
    Drag(&site, QPoint(65, 35), QPoint(35, 5), Qt::ShiftModifier);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_TRUE(c->Selected()); // Shift keeps it

    // A press without movement selects nothing new; a non-selectable object is empty space.
    site.SelectAll(false);
    a->SetSelectable(false);
    QTest::mouseClick(&site, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(GhostList().Count(), 0);
    // One for each of the three presses, the click without movement included.
    EXPECT_EQ(clearedGhosts, 3);
}

TEST_F(GhostSite, BandOutlineOnTheSurfaceAndEscapeCancels) {
    TGhostBox* a = Box({10, 10, 30, 30});
    const QImage before = Settled();
    QTest::mousePress(&site, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&site, QPoint(50, 40));
    ASSERT_TRUE(GhostList().IsSelecting());
    const std::vector<QPoint> band = Diff(before, site.Surface());
    ASSERT_FALSE(band.empty());
    for (const QPoint& p : band) {
        // The band runs from 5 to the exclusive 50 and 40, so its last column is 49 and its last
        // row 39.
        const bool edge = ((p.x() == 5 || p.x() == 49) && p.y() >= 5 && p.y() < 40) ||
                          ((p.y() == 5 || p.y() == 39) && p.x() >= 5 && p.x() < 50);
        EXPECT_TRUE(edge) << p.x() << "," << p.y();
    }
    QTest::keyClick(&site, Qt::Key_Escape);
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_TRUE(Diff(before, site.Surface()).empty());
    // The button is still down after Escape, so a late release arrives. It must not finish a drag
    // that is already over.
    QTest::mouseRelease(&site, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(a->Selected()); // the cancelled band selects nothing
}

TEST_F(GhostSite, MovingAnObjectWithUndoAndTheSnapHook) {
    TGhostBox* box = Box({10, 10, 30, 30});
    // A click selects and finishes nothing.
    QTest::mouseClick(&site, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_TRUE(box->Selected());
    // The press makes a ghost at once, before it is known whether the mouse will move. Without
    // movement it is dropped and leaves no undo record.
    EXPECT_EQ(designer->Kinds, (std::vector<int>{-1}));
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));
    EXPECT_EQ(UndoList().Count(), 0);

    // The offset (12, 4) takes the corner from (10, 10) to (22, 14); no snap hook is set yet.
    Drag(&site, QPoint(15, 15), QPoint(27, 19));
    EXPECT_EQ(box->LogRect(), (TRect{22, 14, 42, 34}));
    EXPECT_EQ(UndoList().UndoCaption(), "移動");
    UndoList().Undo();
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));
    UndoList().Redo();
    EXPECT_EQ(box->LogRect(), (TRect{22, 14, 42, 34}));

    // A grid of 10 units pulls the corner.
    SnapProvider = [](TUniversalGhost*, const TPoint& P, TPoint& D) {
        D = TPoint{(P.X + 5) / 10 * 10 - P.X, (P.Y + 5) / 10 * 10 - P.Y};
    };
    // The offset (8, 17) would put the corner at (30, 31), and the grid pulls it to (30, 30).
    Drag(&site, QPoint(25, 20), QPoint(33, 37));
    EXPECT_EQ(box->LogRect(), (TRect{30, 30, 50, 50}));
}

TEST_F(GhostSite, KeysDuringADrag) {
    TGhostBox* box = Box({10, 10, 30, 30});
    QTest::mousePress(&site, Qt::LeftButton, {}, QPoint(15, 15));
    ASSERT_TRUE(GhostList().Dragging());
    EXPECT_FALSE(box->CMHitTest(TPoint{5, 5}));
    // A key event carries no position of its own, so the real cursor is put on the press point.
    QCursor::setPos(site.mapToGlobal(QPoint(15, 15)));
    QTest::keyPress(&site, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(GhostList().Moved()); // a key alone re-tracks
    EXPECT_EQ(GhostList().LastShift(), ssShift);
    QTest::keyRelease(&site, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(GhostList().LastShift(), 0u);
    QTest::mouseMove(&site, QPoint(40, 40));
    QTest::keyClick(&site, Qt::Key_Escape);
    EXPECT_FALSE(GhostList().Dragging());
    QTest::mouseRelease(&site, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_TRUE(box->CMHitTest(TPoint{5, 5}));
}

TEST_F(GhostSite, LosingTheFocusCancels) {
    TGhostBox* box = Box({10, 10, 30, 30});
    // A widget only has the focus in an active window, and without the focus clearFocus would have
    // nothing to take away.
    site.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&site));
    QTest::mousePress(&site, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseMove(&site, QPoint(40, 40));
    ASSERT_TRUE(site.hasFocus());
    ASSERT_TRUE(GhostList().Dragging());
    site.clearFocus();
    EXPECT_EQ(GhostList().Count(), 0);
    // The release after the cancelled drag must leave the box where it was.
    QTest::mouseRelease(&site, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));
}

TEST_F(GhostSite, HandlesDuringADragAndSeveralSelected) {
    designer->Handles = true;
    TGhostBox* a = Box({10, 10, 30, 30});
    TGhostBox* b = Box({50, 10, 70, 30});
    QTest::mouseClick(&site, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseClick(&site, Qt::LeftButton, Qt::ShiftModifier, QPoint(55, 15));
    // One handle for each of the two selected boxes.
    ASSERT_EQ(site.PivotCount(), 2);
    EXPECT_EQ(site.Pivots(0)->Cursor(), crDefault); // two selected: handles only move all
    // Forgets the kinds of the two clicks, so the check below sees this press alone.
    designer->Kinds.clear();
    // The handle of a at (10, 10): both objects move.
    QTest::mousePress(&site, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(designer->Kinds, (std::vector<int>{-1, -1}));
    EXPECT_FALSE(site.Pivots(0)->Visible()); // hidden while dragging
    QTest::mouseMove(&site, QPoint(20, 15));
    QTest::mouseRelease(&site, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(a->LogRect(), (TRect{20, 15, 40, 35}));
    EXPECT_EQ(b->LogRect(), (TRect{60, 15, 80, 35}));
    ASSERT_EQ(site.PivotCount(), 2);
    EXPECT_TRUE(site.Pivots(0)->Visible());
    // The handle has followed its box: the corner is now at 20, and half of six pixels to the left
    // is 17.
    EXPECT_EQ(site.Pivots(0)->PixelBounds().Left, 17);

    // Shift-press on a selected object without moving deselects it.
    QTest::mouseClick(&site, Qt::LeftButton, Qt::ShiftModifier, QPoint(65, 20));
    EXPECT_FALSE(b->Selected());
    EXPECT_TRUE(a->Selected());

    // Also when it cannot move (no drag starts), right after a drag that moved.
    Drag(&site, QPoint(25, 20), QPoint(30, 20));
    EXPECT_EQ(a->LogRect(), (TRect{25, 15, 45, 35}));
    a->SetMovable(false);
    // The box now starts at (25, 15), so the press hits it. With no ghost to tell a click from a
    // drag, the site must still deselect, and the earlier drag's movement must not count.
    QTest::mouseClick(&site, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 20));
    EXPECT_FALSE(a->Selected());
}

TEST_F(GhostSite, AFailingFinishIsReportedAndEndsTheDrag) {
    // Has to exist during the drags, as its OnException receives the errors that arise in the
    // site's events.
    TAppFrame frame;
    std::vector<std::string> reports;
    frame.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
    TGhostBox* box = Box({10, 10, 30, 30});
    box->FailAssign = true;
    Drag(&site, QPoint(15, 15), QPoint(25, 25)); // reported, not thrown out of the event
    EXPECT_EQ(reports, std::vector<std::string>{"assign broke"});
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_FALSE(GhostList().Dragging());
    EXPECT_EQ(box->LogRect(), (TRect{10, 10, 30, 30}));
    box->FailAssign = false;
    // The failed drag leaves nothing behind that blocks the next: the offset (10, 10) now moves
    // the box.
    Drag(&site, QPoint(15, 15), QPoint(25, 25));
    EXPECT_EQ(box->LogRect(), (TRect{20, 20, 40, 40}));
}

// Runs without the fixture, so no TearDown empties the ghost list; the release at the end has to
// do it.
TEST(GhostScroll, AutoScrollsTheEnclosingArea) {
    QScrollArea area;
    auto* site = new TDrawSite(nullptr);
    site->Scaler()->SetUnitDPI(ScreenLogPixelsY());
    site->SetLogSize(400, 400);
    // The scroll area takes ownership of the site, which is why it is made with new and not
    // deleted here.
    area.setWidget(site);
    area.resize(150, 150);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QTest::mousePress(site, Qt::LeftButton, {}, QPoint(20, 20));
    // The press lands on the empty page, so the drag is a rubber band.
    ASSERT_TRUE(GhostList().IsSelecting());
    const int v = area.verticalScrollBar()->value();
    QTest::mouseMove(site, QPoint(20, 60));
    EXPECT_EQ(area.verticalScrollBar()->value(), v); // inside: no scroll
    // The area is 150 pixels high, so y = 300 lies below the visible part. One such move scrolls
    // by one single step. The x stays inside, so the horizontal bar does not change.
    QTest::mouseMove(site, QPoint(20, 300));
    EXPECT_EQ(area.verticalScrollBar()->value(), v + area.verticalScrollBar()->singleStep());
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    QTest::mouseRelease(site, Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_EQ(GhostList().Count(), 0);
}

} // namespace
} // namespace pemtrix
