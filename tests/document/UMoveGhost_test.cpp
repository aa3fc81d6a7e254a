// The move ghost: how the keys modify the options, free moves with snapping, the axis lock and the
// page limit, moves on the circle around the page centre and along its radius, finishing into a
// move record, a dropped copy or nothing, and whole drags on a shown site driven by the mouse.
#include "document/UMoveGhost.h"

#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "doshapes.h"
#include "framework/UCoordUtil.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pemtrix {
namespace {

using test::AddShape;
using test::TTestShape;

TRect BoundsOf(TDrawObject* Obj) {
    TRect r;
    GetDOInterface<IDOEncloseBounds>(Obj)->GetLogBounds(r);
    return r;
}

// Snaps every coordinate to the nearest multiple of Grid; remembers the points asked for.
struct GridSnap {
    int Grid;
    std::vector<TPoint> Asked;
    void Install() {
        SnapProvider = [this](TUniversalGhost*, const TPoint& P, TPoint& D) {
            Asked.push_back(P);
            auto nearest = [this](int v) {
                const int below = v - ((v % Grid) + Grid) % Grid;
                return v - below <= below + Grid - v ? below - v : below + Grid - v;
            };
            D = TPoint{nearest(P.X), nearest(P.Y)};
        };
    }
};

// A 1000 x 1000 page in pixel units: the page centre is (500, 500). Restores the global state.
struct MoveGhostTest : ::testing::Test {
    TDrawSite site{nullptr};
    TMoveOptions savedOptions = MoveOptions;
    void SetUp() override {
        test::MakePixelPage(site, 1000, 1000);
        UndoList().Clear();
    }
    void TearDown() override {
        MoveOptions = savedOptions;
        SnapProvider = nullptr;
        UndoList().Clear();
    }
    template <class G = TMoveGhost>
    std::unique_ptr<G> Ghost(TDrawObject* Obj, const TMoveOptions& Options, TPoint Start) {
        auto g = std::make_unique<G>(Obj, hkMove);
        g->SetOptions(Options);
        g->SetSite(&site);
        g->SetLimitRect(site.GetLogClientRect());
        g->Start(Start);
        return g;
    }
};

TMoveOptions Opts(bool Circum, bool Parallel, bool RotateAround, bool CircumRotate, bool Phased) {
    TMoveOptions o;
    o.CircumMove = Circum;
    o.ParallelMove = Parallel;
    o.RotateAroundCenter = RotateAround;
    o.CircumRotate = CircumRotate;
    o.CircumPhased = Phased;
    return o;
}

bool operator==(const TMoveOptions& a, const TMoveOptions& b) {
    return a.CircumMove == b.CircumMove && a.ParallelMove == b.ParallelMove &&
           a.RotateAroundCenter == b.RotateAroundCenter && a.CircumRotate == b.CircumRotate &&
           a.CircumPhased == b.CircumPhased && a.PhaseAngle == b.PhaseAngle;
}

TEST_F(MoveGhostTest, KeysModifyTheOptions) {
    EXPECT_TRUE(TMoveOptions{} == Opts(false, false, false, false, false));
    EXPECT_EQ(TMoveOptions{}.PhaseAngle, 30);

    const TMoveOptions none = Opts(false, false, false, false, false);
    const TMoveOptions circular = Opts(true, false, false, true, true);
    const TMoveOptions free = Opts(false, true, true, true, false);
    struct Case {
        const char* Name;
        bool Simple;
        TMoveOptions Options;
        TShiftState Shift;
        TMoveOptions Expected;
    } cases[] = {
        {"Alt keeps only the turn on the circle", false, circular, ssAlt,
         Opts(false, false, false, true, false)},
        {"Alt on a free move", false, free, ssAlt, Opts(false, false, false, true, false)},
        {"Shift+Alt switches to the circle", false, none, ssShift | ssAlt,
         Opts(true, false, false, false, false)},
        {"Shift+Alt switches back", false, circular, ssShift | ssAlt, Opts(false, false, false, true, true)},
        {"Shift toggles stepping on the circle", false, circular, ssShift,
         Opts(true, false, false, true, false)},
        {"Shift locks a free move", false, none, ssShift, Opts(false, true, false, false, false)},
        {"Shift unlocks a locked move", false, free, ssShift, Opts(false, false, true, true, false)},
        {"Ctrl changes nothing", false, circular, ssCtrl | ssLeft, circular},
        {"no keys", false, free, 0, free},
        {"simple ghost: only free moves", true, circular, 0, Opts(false, false, false, false, true)},
        {"simple ghost ignores Shift+Alt", true, none, ssShift | ssAlt, none},
    };
    TTestShape* s = AddShape(site, TRect{100, 100, 140, 140});
    for (const Case& c : cases) {
        std::unique_ptr<TMoveGhost> g =
            c.Simple ? std::unique_ptr<TMoveGhost>(Ghost<TSimpleMoveGhost>(s, c.Options, {}))
                     : Ghost(s, c.Options, {});
        TMoveOptions got;
        g->GetConstraint(got, c.Shift);
        EXPECT_TRUE(got == c.Expected) << c.Name;
    }

    // A ghost takes the global options when it is made, and keeps them.
    MoveOptions = circular;
    MoveOptions.PhaseAngle = 45;
    TMoveGhost g(s, hkMove);
    MoveOptions = none;
    EXPECT_TRUE(g.Options().CircumMove);
    EXPECT_EQ(g.Options().PhaseAngle, 45);
    EXPECT_EQ(g.Caption(), "移動");
}

TEST_F(MoveGhostTest, FreeMovesSnapLockAndStayInsideThePage) {
    TTestShape* s = AddShape(site, TRect{100, 100, 140, 130});
    const TMoveOptions none = Opts(false, false, false, false, false);
    struct Case {
        const char* Name;
        TShiftState Shift;
        TPoint Offset;
        TRect Expected;
    } cases[] = {
        {"free", 0, {30, 10}, {130, 110, 170, 140}},
        {"locked to the larger x", ssShift, {30, 10}, {130, 100, 170, 130}},
        {"locked to the larger y", ssShift, {5, -20}, {100, 80, 140, 110}},
        {"equal components keep x", ssShift, {-8, 8}, {100, 108, 140, 138}},
        // The centre would be at -80: it is kept 10 units inside.
        {"page limit", 0, {-200, 0}, {-10, 100, 30, 130}},
        {"page limit at the bottom right", 0, {2000, 2000}, {970, 975, 1010, 1005}},
    };
    for (const Case& c : cases) {
        auto g = Ghost(s, none, TPoint{120, 115});
        g->Move(c.Shift, c.Offset);
        EXPECT_EQ(BoundsOf(g->GhostCopy()), c.Expected) << c.Name;
        EXPECT_EQ(s->LogRect(), (TRect{100, 100, 140, 130})) << c.Name; // the object waits for Finish
    }

    // Snapping: the corners are asked top-left, bottom-right, bottom-left, top-right, and each
    // axis takes the smallest correction among them.
    GridSnap snap{50, {}};
    snap.Install();
    auto g = Ghost(s, none, TPoint{120, 115});
    g->Move(0, TPoint{13, 7}); // (113, 107, 153, 137)
    EXPECT_EQ(snap.Asked, (std::vector<TPoint>{{113, 107}, {153, 137}, {113, 137}, {153, 107}}));
    EXPECT_EQ(BoundsOf(g->GhostCopy()), (TRect{110, 100, 150, 130})); // x by -3 (right), y by -7 (top)
    // On a tie the earlier corner wins: left +3 before right -3.
    TTestShape* wide = AddShape(site, TRect{40, 300, 146, 320});
    auto t = Ghost(wide, none, TPoint{50, 310});
    t->Move(0, TPoint{7, 0});
    EXPECT_EQ(BoundsOf(t->GhostCopy()), (TRect{50, 300, 156, 320}));
    // No offset, no snapping.
    snap.Asked.clear();
    g->Move(0, TPoint{0, 0});
    EXPECT_TRUE(snap.Asked.empty());
    EXPECT_EQ(BoundsOf(g->GhostCopy()), (TRect{100, 100, 140, 130}));
}

double DegreesAround(TPoint Z, TPoint P) {
    return std::atan2(P.Y - Z.Y, P.X - Z.X) * 180 / std::numbers::pi;
}

// The difference of two angles in degrees, brought into -180..180.
double AngleGap(double A, double B) {
    return std::remainder(A - B, 360.0);
}

TEST_F(MoveGhostTest, CircumferenceMovesInThirtyDegreeSteps) {
    const TPoint z{500, 500};
    TTestShape* s = AddShape(site, TRect{780, 480, 820, 520}); // centre (800, 500): radius 300, 0 degrees
    s->Rotates = true;
    s->SetAngle(10);
    struct Case {
        double Pointer; // degrees around the page centre, at radius 300
        int Landed;     // where the object's centre ends up
    } cases[] = {
        {40, 30}, {50, 60}, {14, 0}, {16, 30}, {-20, -30}, {-10, 0}, {100, 90}, {170, 180}, {-170, -180},
    };
    GridSnap snap{7, {}};
    snap.Install(); // moves on the circle are never snapped
    for (bool turn : {false, true}) {
        for (const Case& c : cases) {
            const double a = c.Pointer * std::numbers::pi / 180;
            const TPoint p{z.X + int(std::lround(300 * std::cos(a))),
                           z.Y + int(std::lround(300 * std::sin(a)))};
            auto g = Ghost(s, Opts(true, false, false, turn, true), TPoint{800, 500});
            g->Move(0, TPoint{p.X - 800, p.Y - 500});
            ASSERT_FALSE(g->IsRadialMove()) << c.Pointer;
            const TPoint centre = RectCenter(BoundsOf(g->GhostCopy()));
            EXPECT_NEAR(AngleGap(DegreesAround(z, centre), c.Landed), 0, 0.5) << c.Pointer;
            EXPECT_NEAR(std::hypot(centre.X - z.X, centre.Y - z.Y), 300, 2) << c.Pointer;
            EXPECT_EQ(RectWidth(BoundsOf(g->GhostCopy())), 40);
            // Turning with the position adds the angle moved to the object's own.
            auto* rot = GetDOInterface<IDORotate>(g->GhostCopy());
            EXPECT_EQ(rot->GetAngle(), turn ? 10 + c.Landed : 10) << c.Pointer;
        }
    }

    // Without steps the centre follows the pointer's angle.
    auto g = Ghost(s, Opts(true, false, false, false, false), TPoint{800, 500});
    g->Move(0, TPoint{-70, 193}); // the pointer at (730, 693): 40.0 degrees
    EXPECT_NEAR(DegreesAround(z, RectCenter(BoundsOf(g->GhostCopy()))), 40.0, 0.5);
}

TEST_F(MoveGhostTest, RadialMovesSlideAlongTheObjectsOwnRadius) {
    // The object sits straight above the centre; the pointer goes 100 outward on another ray.
    TTestShape* s = AddShape(site, TRect{480, 180, 520, 220});
    GridSnap snap{7, {}};
    snap.Install();
    auto g = Ghost(s, Opts(true, false, false, true, false), TPoint{800, 500});
    g->Move(0, TPoint{100, 10});
    EXPECT_TRUE(g->IsRadialMove());
    EXPECT_EQ(BoundsOf(g->GhostCopy()), (TRect{480, 80, 520, 120}));
    // Inward by 50, on a ray turned a little: still radial.
    g->Move(0, TPoint{-50, -5});
    EXPECT_TRUE(g->IsRadialMove());
    EXPECT_EQ(BoundsOf(g->GhostCopy()), (TRect{480, 229, 520, 269})); // 49.9 inward, truncated
    // Sideways: a move around the centre.
    g->Move(0, TPoint{0, 60});
    EXPECT_FALSE(g->IsRadialMove());
}

TEST_F(MoveGhostTest, FreeMovesTurnAroundTheCentreWhenAsked) {
    TTestShape* s = AddShape(site, TRect{780, 480, 820, 520});
    s->Rotates = true;
    s->SetAngle(10);
    for (bool around : {false, true}) {
        auto g = Ghost(s, Opts(false, false, around, false, false), TPoint{800, 500});
        g->Move(0, TPoint{-300, -300}); // the centre goes from 0 to -90 degrees
        EXPECT_EQ(BoundsOf(g->GhostCopy()), (TRect{480, 180, 520, 220}));
        EXPECT_EQ(GetDOInterface<IDORotate>(g->GhostCopy())->GetAngle(), around ? -80 : 10);
    }
}

TEST_F(MoveGhostTest, FinishMovesCopiesOrDoesNothing) {
    const TMoveOptions none = Opts(false, false, false, false, false);
    TTestShape* s = AddShape(site, TRect{100, 100, 140, 130});
    s->SetSelected(true);

    // Out and back again: nothing to record.
    auto back = Ghost(s, none, TPoint{120, 115});
    back->Move(0, TPoint{30, 0});
    back->Move(0, TPoint{0, 0});
    back->Finish(0);
    back->Finish(ssCtrl); // not even a copy
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(site.DrawObjectCount(), 1);
    EXPECT_EQ(s->LogRect(), (TRect{100, 100, 140, 130}));

    // A move: one record that undoes and redoes it.
    auto move = Ghost(s, none, TPoint{120, 115});
    move->Move(0, TPoint{30, 10});
    move->Finish(0);
    EXPECT_EQ(s->LogRect(), (TRect{130, 110, 170, 140}));
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "移動");
    UndoList().Undo();
    EXPECT_EQ(s->LogRect(), (TRect{100, 100, 140, 130}));
    UndoList().Redo();
    EXPECT_EQ(s->LogRect(), (TRect{130, 110, 170, 140}));
    UndoList().Clear();

    // With Ctrl a selected copy is dropped at the new place; the original stays, deselected.
    auto copy = Ghost(s, none, TPoint{150, 125});
    copy->Move(ssCtrl, TPoint{0, 50});
    copy->Finish(ssCtrl);
    ASSERT_EQ(site.DrawObjectCount(), 2);
    auto* dropped = dynamic_cast<TTestShape*>(site.DrawObjects(1));
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(dropped, s);
    EXPECT_EQ(dropped->LogRect(), (TRect{130, 160, 170, 190}));
    EXPECT_TRUE(dropped->Selected());
    EXPECT_EQ(dropped->Owner(), &site);
    EXPECT_EQ(s->LogRect(), (TRect{130, 110, 170, 140}));
    EXPECT_FALSE(s->Selected());
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "ドラッグコピー");
    UndoList().Undo();
    EXPECT_EQ(site.DrawObjectCount(), 1);
    UndoList().Redo();
    EXPECT_EQ(site.DrawObjectCount(), 2);
    UndoList().Clear();

    // The simple ghost moves with Ctrl held and never copies.
    const int objects = site.DrawObjectCount();
    auto simple = Ghost<TSimpleMoveGhost>(s, none, TPoint{150, 125});
    simple->Move(ssCtrl, TPoint{-30, -10});
    simple->Finish(ssCtrl);
    EXPECT_EQ(site.DrawObjectCount(), objects);
    EXPECT_EQ(s->LogRect(), (TRect{100, 100, 140, 130}));
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "移動");
}

// ------------------------------------------------------------------------------ with the mouse

// Move ghosts for the test shapes, as the shapes' designer gives them.
class TMoveDesigner : public TDODesigner {
public:
    bool CreateGhost(TLabelObject* Obj, int Kind) override {
        if (!dynamic_cast<TTestShape*>(Obj)) return false;
        if (Kind == hkMove) GhostList().Add(std::make_unique<TMoveGhost>(Obj, Kind));
        return true;
    }
};

// A shown 400 x 300 site in pixel units: the page centre is (200, 150).
struct MouseMoveTest : ::testing::Test {
    TDrawSite site{nullptr};
    TMoveDesigner* designer = nullptr;
    TMoveOptions savedOptions = MoveOptions;
    void SetUp() override {
        test::MakePixelPage(site, 400, 300);
        site.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&site));
        auto d = std::make_unique<TMoveDesigner>();
        designer = d.get();
        DesignerList().Add(std::move(d));
        UndoList().Clear();
        MoveOptions = TMoveOptions{};
    }
    void TearDown() override {
        DesignerList().Remove(designer);
        GhostList().Cancel();
        MoveOptions = savedOptions;
        SnapProvider = nullptr;
        UndoList().Clear();
    }
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        QTest::mousePress(&site, Qt::LeftButton, Keys, From);
        QTest::mouseMove(&site, (From + To) / 2);
        QTest::mouseMove(&site, To);
        QTest::mouseRelease(&site, Qt::LeftButton, Keys, To);
    }
    QImage Settled() {
        site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
        return site.Surface().copy();
    }
};

TEST_F(MouseMoveTest, DragMovesTheObjectWithOneUndoableRecord) {
    TTestShape* s = AddShape(site, TRect{100, 100, 140, 140});
    Drag(QPoint(120, 120), QPoint(150, 130));
    EXPECT_EQ(s->LogRect(), (TRect{130, 110, 170, 150}));
    EXPECT_EQ(GhostList().Count(), 0);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "移動");
    QImage shown = Settled();
    EXPECT_EQ(shown.pixelColor(160, 140), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(105, 105), QColor(Qt::white));

    UndoList().Undo();
    EXPECT_EQ(s->LogRect(), (TRect{100, 100, 140, 140}));
    shown = Settled();
    EXPECT_EQ(shown.pixelColor(105, 105), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(160, 140), QColor(Qt::white));
    UndoList().Redo();
    EXPECT_EQ(s->LogRect(), (TRect{130, 110, 170, 150}));

    // Pressing and releasing on the spot records nothing.
    QTest::mouseClick(&site, Qt::LeftButton, Qt::NoModifier, QPoint(150, 130));
    EXPECT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(s->LogRect(), (TRect{130, 110, 170, 150}));
}

TEST_F(MouseMoveTest, CtrlDragDropsACopy) {
    TTestShape* s = AddShape(site, TRect{100, 100, 140, 140});
    Drag(QPoint(120, 120), QPoint(220, 140), Qt::ControlModifier);
    ASSERT_EQ(site.DrawObjectCount(), 2);
    TDrawObject* copy = site.DrawObjects(1);
    EXPECT_EQ(BoundsOf(copy), (TRect{200, 120, 240, 160}));
    EXPECT_TRUE(copy->Selected());
    EXPECT_EQ(s->LogRect(), (TRect{100, 100, 140, 140}));
    EXPECT_FALSE(s->Selected());
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "ドラッグコピー");
    const QImage shown = Settled();
    EXPECT_EQ(shown.pixelColor(105, 105), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(230, 150), QColor(Qt::red));
}

TEST_F(MouseMoveTest, SnapPullsTheObjectOntoTheGrid) {
    TTestShape* s = AddShape(site, TRect{100, 100, 140, 140});
    GridSnap snap{50, {}};
    snap.Install();
    // (113, 107, 153, 147): the right edge is 3 from 150, the bottom 3 from 150.
    Drag(QPoint(120, 120), QPoint(133, 127));
    EXPECT_EQ(s->LogRect(), (TRect{110, 110, 150, 150}));
}

TEST_F(MouseMoveTest, SelectedObjectsMoveTogether) {
    TTestShape* a = AddShape(site, TRect{100, 100, 140, 140});
    TTestShape* b = AddShape(site, TRect{250, 200, 290, 230}, clBlue);
    QTest::mouseClick(&site, Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
    QTest::mouseClick(&site, Qt::LeftButton, Qt::ShiftModifier, QPoint(260, 210));
    ASSERT_TRUE(a->Selected());
    ASSERT_TRUE(b->Selected());
    Drag(QPoint(120, 120), QPoint(150, 100));
    EXPECT_EQ(a->LogRect(), (TRect{130, 80, 170, 120}));
    EXPECT_EQ(b->LogRect(), (TRect{280, 180, 320, 210}));
    EXPECT_EQ(UndoList().Count(), 2); // one record each
    UndoList().Undo();
    UndoList().Undo();
    EXPECT_EQ(a->LogRect(), (TRect{100, 100, 140, 140}));
    EXPECT_EQ(b->LogRect(), (TRect{250, 200, 290, 230}));
}

TEST_F(MouseMoveTest, CircularMovesShowTheirCircleWhileDragging) {
    MoveOptions.CircumMove = true;
    TTestShape* s = AddShape(site, TRect{280, 130, 320, 170}); // centre (300, 150): radius 100
    const QImage before = Settled();
    QTest::mousePress(&site, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    ASSERT_EQ(GhostList().Count(), 1);
    const QImage during = site.Surface().copy();
    // Left of the centre nothing but the dashed circle changes (drawn inside its bounds, so up to
    // two pixels short of the radius).
    int onCircle = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < 200; ++x) {
            if (before.pixel(x, y) == during.pixel(x, y)) continue;
            const double d = std::hypot(x - 200, y - 150);
            EXPECT_NEAR(d, 100, 2.5) << x << "," << y;
            ++onCircle;
        }
    EXPECT_GT(onCircle, 50);
    // Moved a quarter turn: the object follows the circle, and release leaves no outline.
    QTest::mouseMove(&site, QPoint(250, 200));
    QTest::mouseMove(&site, QPoint(200, 250));
    QTest::mouseRelease(&site, Qt::LeftButton, Qt::NoModifier, QPoint(200, 250));
    const TPoint c = RectCenter(s->LogRect());
    EXPECT_NEAR(c.X, 200, 1);
    EXPECT_NEAR(c.Y, 250, 1);
    QCoreApplication::processEvents(); // the repaint of what moved
    const QImage after = site.Surface().copy();
    EXPECT_EQ(after, Settled());
}

} // namespace
} // namespace pemtrix
