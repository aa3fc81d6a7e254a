// The ghosts and designers of lines, curves, rectangles and turns, driven by the mouse on a shown
// site in pixel units: resizing from each handle with and without Shift, minimum sizes and flips,
// turned objects, turning in 45 degree steps, line ends locked with Shift, curve ends mirrored,
// bulges limited and bent, creation of every kind from a 1 x 1 start, undo and redo.
#include "document/UAction.h"
#include "document/UCurveGhost.h"
#include "document/UCurveUtil.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/ULineGhost.h"
#include "document/UMoveGhost.h"
#include "document/URectGhost.h"
#include "document/URotateGhost.h"
#include "document/objects/ULOAlphaMask.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOCurve.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULOText.h"
#include "doshapes.h"
#include "framework/UCoordUtil.h"
#include "objtest.h"
#include "platform/graphics/Cursors.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pemtrix {
namespace {

// A shown 600 x 400 site in pixel units with the designers of the document registered.
struct GhostTest : ::testing::Test {
    TDrawSite site{nullptr};
    TMoveOptions saved = MoveOptions;
    void SetUp() override {
        test::RegisterObjectsOnce();
        test::MakePixelPage(site, 600, 400);
        site.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&site));
        UndoList().Clear();
        MoveOptions = TMoveOptions{};
    }
    void TearDown() override {
        GhostList().Cancel();
        UndoList().Clear();
        MoveOptions = saved;
    }
    template <class T> T* Add(std::function<void(T*)> Setup) {
        auto* o = new T(&site);
        Setup(o);
        site.AddDrawObject(o);
        return o;
    }
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        QTest::mousePress(&site, Qt::LeftButton, Keys, From);
        QTest::mouseMove(&site, (From + To) / 2);
        QTest::mouseMove(&site, To);
        QTest::mouseRelease(&site, Qt::LeftButton, Keys, To);
    }
    // Selects the object with a click where it is hit, so that its handles are placed.
    void Select(QPoint At) {
        QTest::mouseClick(&site, Qt::LeftButton, Qt::NoModifier, At);
        site.UpdatePivots();
    }
    TPivot* PivotOfKind(int Kind, int Nth = 0) {
        for (int i = 0; i < site.PivotCount(); ++i)
            if (site.Pivots(i)->Kind() == Kind && Nth-- == 0) return site.Pivots(i);
        return nullptr;
    }
    QPoint Centre(TPivot* P) {
        const TRect r = P->PixelBounds();
        return QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    }
    QPoint Client(TPoint P) { return QPoint(P.X, P.Y); }
};

TEST_F(GhostTest, ResizingFromEachHandle) {
    // (100, 100, 200, 160), each handle dragged by (20, 10).
    const TRect expected[8] = {{120, 110, 200, 160}, {120, 100, 200, 160}, {120, 100, 200, 170},
                               {100, 110, 200, 160}, {100, 100, 200, 170}, {100, 110, 220, 160},
                               {100, 100, 220, 160}, {100, 100, 220, 170}};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // A shape that does not turn has all eight resize handles.
        auto* r = Add<test::TTestShape>([](test::TTestShape* o) {
            o->SetLogBounds(TRect{100, 100, 200, 160});
        });
        Select(QPoint(150, 130));
        TPivot* p = PivotOfKind(k);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Cursor(), HandleCursor(k));
        const QPoint at = Centre(p);
        Drag(at, at + QPoint(20, 10));
        EXPECT_EQ(r->LogRect(), expected[k]);
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList().UndoCaption(), "サイズ変更");
        UndoList().Undo();
        EXPECT_EQ(r->LogRect(), (TRect{100, 100, 200, 160}));
        UndoList().Redo();
        EXPECT_EQ(r->LogRect(), expected[k]);
        UndoList().Clear();
        delete r;
    }
}

TEST_F(GhostTest, AspectMinimumSizeAndFlips) {
    // Shift keeps a plain rectangle's aspect and the opposite corner; a picture keeps it without.
    struct Case {
        bool Picture;
        Qt::KeyboardModifiers Keys;
        bool Aspect;
    } cases[] = {{false, Qt::ShiftModifier, true},
                 {false, Qt::NoModifier, false},
                 {true, Qt::NoModifier, true},
                 {true, Qt::ShiftModifier, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture * 2 + (c.Keys != Qt::NoModifier));
        TLORectBase* o;
        if (c.Picture)
            o = Add<TLOImage>([](TLOImage* i) { i->SetLogBounds(TRect{100, 100, 250, 190}); });
        else
            o = Add<TLORect>([](TLORect* r) { r->SetLogBounds(TRect{100, 100, 250, 190}); });
        // An image with no picture draws nothing, so it is selected directly.
        o->SetSelected(true);
        site.SetPivotsDirty();
        site.UpdatePivots();
        const QPoint at = Centre(PivotOfKind(7));
        Drag(at, at + QPoint(60, 10), c.Keys);
        const TRect r = o->LogRect();
        EXPECT_EQ(r.TopLeft(), (TPoint{100, 100}));
        if (c.Aspect)
            EXPECT_NEAR(double(r.Width()) / r.Height(), 150.0 / 90, 0.03);
        else
            EXPECT_EQ(r, (TRect{100, 100, 310, 200}));
        delete o;
    }

    // A corner dragged past the opposite one flips the rectangle; the minimum is 20 x 20,
    // nothing with Ctrl.
    auto* r = Add<TLORect>([](TLORect* o) {
        o->SetLogBounds(TRect{100, 100, 200, 160});
        o->SetFillInside(true);
    });
    Select(QPoint(150, 130));
    QPoint at = Centre(PivotOfKind(7));
    Drag(at, at + QPoint(-150, -100));
    EXPECT_EQ(r->LogRect(), (TRect{50, 60, 100, 100}));
    site.UpdatePivots();
    at = Centre(PivotOfKind(0));
    Drag(at, at + QPoint(45, 38));
    EXPECT_EQ(r->LogRect(), (TRect{80, 80, 100, 100}));
    site.UpdatePivots();
    at = Centre(PivotOfKind(0));
    Drag(at, at + QPoint(15, 17), Qt::ControlModifier);
    EXPECT_EQ(r->LogRect(), (TRect{95, 97, 100, 100}));
}

TEST_F(GhostTest, TurnedObjectsGetRotateHandlesAndKeepTheOppositeSide) {
    auto* r = Add<TLORect>([](TLORect* o) {
        o->SetLogBounds(TRect{200, 100, 300, 200});
        o->SetFillInside(true);
        o->SetAngle(90);
    });
    Select(QPoint(250, 150));
    // Rotate handles at the places of kinds 2 and 5, no resize handles there.
    EXPECT_EQ(PivotOfKind(2), nullptr);
    EXPECT_EQ(PivotOfKind(5), nullptr);
    TPivot* rot = PivotOfKind(hkRotate);
    ASSERT_TRUE(rot);
    EXPECT_TRUE(PivotOfKind(hkRotate, 1));
    EXPECT_EQ(rot->Cursor(), RotateCursor);
    EXPECT_FALSE(ScreenCursor(RotateCursor)->pixmap().isNull());
    // Turned by 90: handle 6 (the right side's middle) is at the bottom on the screen; dragging
    // it down by 40 makes the rectangle 40 wider and keeps the top side (handle 1) in place.
    TPivot* side = PivotOfKind(6);
    ASSERT_TRUE(side);
    const QPoint before1 = Centre(PivotOfKind(1));
    const QPoint at = Centre(side);
    EXPECT_NEAR(at.y(), 200, 3);
    Drag(at, at + QPoint(0, 40));
    EXPECT_EQ(r->Width(), 140);
    EXPECT_EQ(r->Height(), 100);
    site.UpdatePivots();
    const QPoint after1 = Centre(PivotOfKind(1));
    EXPECT_NEAR(after1.x(), before1.x(), 1);
    EXPECT_NEAR(after1.y(), before1.y(), 1);
}

TEST_F(GhostTest, TurningInFortyFiveDegreeSteps) {
    auto* r = Add<TLORect>([](TLORect* o) {
        o->SetLogBounds(TRect{250, 150, 350, 250});
        o->SetFillInside(true);
    });
    // Pressed at 0 degrees from the centre (300, 200), moved to the given angle.
    struct Case {
        int Degrees;
        bool Shift;
        int Angle;
    } cases[] = {{22, true, 0},     {23, true, 45}, {-23, true, -45}, {30, false, 30},
                 {-100, true, -90}, {67, true, 45}, {68, true, 90}};
    for (const Case& c : cases) {
        TRotateGhost g(r, hkRotate);
        g.SetSite(&site);
        g.Start(TPoint{400, 200});
        const double a = c.Degrees * std::numbers::pi / 180;
        const TPoint to{300 + int(std::lround(100 * std::cos(a))), 200 + int(std::lround(100 * std::sin(a)))};
        g.Move(c.Shift ? ssShift : 0, TPoint{to.X - 400, to.Y - 200});
        EXPECT_EQ(GetDOInterface<IDORotate>(g.GhostCopy())->GetAngle(), c.Angle) << c.Degrees;
    }
    // By the mouse on a rotate handle: one record "回転".
    Select(QPoint(300, 200));
    TPivot* rot = PivotOfKind(hkRotate);
    ASSERT_TRUE(rot);
    const QPoint at = Centre(rot);
    // Half a turn around the centre, in two steps.
    Drag(at, QPoint(600 - at.x(), 400 - at.y()));
    EXPECT_NEAR(std::abs(r->GetAngle()), 180, 2);
    EXPECT_EQ(UndoList().UndoCaption(), "回転");
    UndoList().Undo();
    EXPECT_EQ(r->GetAngle(), 0);
}

TEST_F(GhostTest, LineEndsAndShiftLock) {
    struct Case {
        QPoint To;
        bool Shift;
        TPoint End;
    } cases[] = {
        {{300, 130}, false, {300, 130}},
        {{300, 130}, true, {300, 100}}, // flatter than 45 degrees: horizontal
        {{180, 250}, true, {100, 250}}, // steeper: vertical
        {{250, 250}, true, {100, 250}}, // equal: vertical
    };
    for (const Case& c : cases) {
        auto* l = Add<TLOLine>([](TLOLine* o) {
            o->SetStartPoint(TPoint{100, 100});
            o->SetEndPoint(TPoint{200, 100});
        });
        Select(QPoint(150, 100));
        TPivot* end = PivotOfKind(hkLineEnd);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->Cursor(), crSizeWE);
        Drag(Centre(end), c.To, c.Shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(l->StartPoint(), (TPoint{100, 100}));
        EXPECT_EQ(l->EndPoint(), c.End) << c.To.x() << "," << c.To.y() << " " << c.Shift;
        EXPECT_EQ(UndoList().UndoCaption(), "移動・サイズ変更");
        UndoList().Undo();
        EXPECT_EQ(l->EndPoint(), (TPoint{200, 100}));
        UndoList().Clear();
        delete l;
    }
}

TEST_F(GhostTest, CurveEndsMirrorAndBulgesAreLimited) {
    auto* c = Add<TLOCurve>([](TLOCurve* o) {
        o->SetStartPoint(TPoint{200, 200});
        o->SetEndPoint(TPoint{400, 200});
        o->SetBulge(50);
        o->SetLineWidth(4);
    });
    Select(QPoint(300, 150));
    ASSERT_TRUE(PivotOfKind(hkCurveBulge));
    EXPECT_EQ(PivotOfKind(hkCurveBulge)->Cursor(), crSizeNS);
    // The end dragged outwards along the chord: the start moves out as far.
    Drag(Centre(PivotOfKind(hkCurveEnd)), QPoint(430, 200));
    EXPECT_EQ(c->StartPoint(), (TPoint{170, 200}));
    EXPECT_EQ(c->EndPoint(), (TPoint{430, 200}));
    EXPECT_NEAR(c->Bulge(), 50, 1);
    site.UpdatePivots();
    // With Shift only the dragged end moves.
    Drag(Centre(PivotOfKind(hkCurveStart)), QPoint(150, 220), Qt::ShiftModifier);
    EXPECT_EQ(c->StartPoint(), (TPoint{150, 220}));
    EXPECT_EQ(c->EndPoint(), (TPoint{430, 200}));
    site.UpdatePivots();
    // The bulge dragged far away is limited to the page's smaller side (400).
    TCurveGhost g(c, hkCurveBulge);
    g.SetSite(&site);
    g.SetLimitRect(site.GetLogClientRect());
    g.Start(TPoint{0, 0});
    g.Move(0, TPoint{0, -5000});
    // (the bulge point is whole units, so the bulge read back from it may fall short by a little)
    EXPECT_NEAR(std::abs(static_cast<TLOCurve*>(g.GhostCopy())->Bulge()), 400, 3);
    // A bulge handle dragged by the mouse bends the curve; undo straightens it back.
    const int before = c->Bulge();
    Drag(Centre(PivotOfKind(hkCurveBulge)), Centre(PivotOfKind(hkCurveBulge)) + QPoint(0, -40));
    EXPECT_NEAR(c->Bulge(), before + 40, 3);
    UndoList().Undo();
    EXPECT_EQ(c->Bulge(), before);
    // A handle kind the curve designer does not know goes on to the next designer.
    EXPECT_FALSE(TDOCurveGhostDesigner().CreateGhost(c, 3));
}

TEST_F(GhostTest, BulgeBentAroundThePageCentreKeepsTheLength) {
    MoveOptions.CircumMove = true;
    auto* c = Add<TLOCurve>([](TLOCurve* o) {
        o->SetStartPoint(TPoint{200, 100});
        o->SetEndPoint(TPoint{400, 100});
        o->SetBulge(0);
    });
    TCurveGhost g(c, hkCurveBulge);
    g.SetSite(&site);
    g.SetLimitRect(site.GetLogClientRect());
    g.Start(TPoint{300, 100});
    g.Move(0, TPoint{0, -20}); // onto the circle of radius 120 around (300, 200)
    auto* copy = static_cast<TLOCurve*>(g.GhostCopy());
    for (TPoint p : {copy->StartPoint(), copy->EndPoint()})
        EXPECT_NEAR(std::hypot(p.X - 300, p.Y - 200), 120, 1.5);
    // The arc keeps the chord's length (200) as its length.
    const double a1 = std::atan2(copy->StartPoint().Y - 200, copy->StartPoint().X - 300);
    const double a2 = std::atan2(copy->EndPoint().Y - 200, copy->EndPoint().X - 300);
    EXPECT_NEAR(120 * std::abs(a2 - a1), 200, 3);
    // Alt alone moves the bulge freely.
    TCurveGhost free(c, hkCurveBulge);
    free.SetSite(&site);
    free.SetLimitRect(site.GetLogClientRect());
    free.Start(TPoint{300, 100});
    free.Move(ssAlt, TPoint{0, -20});
    EXPECT_EQ(static_cast<TLOCurve*>(free.GhostCopy())->StartPoint(), (TPoint{200, 100}));
}

TEST_F(GhostTest, CreatingEachKindFromAOnePixelStart) {
    struct Case {
        const char* Name;
        std::function<TLabelObject*(TDrawSite*)> Make;
        std::function<void(TLabelObject*)> Check;
    } cases[] = {
        {"line", [](TDrawSite* s) { return new TLOLine(s); },
         [](TLabelObject* o) {
             auto* l = static_cast<TLOLine*>(o);
             EXPECT_EQ(l->StartPoint(), (TPoint{100, 120}));
             EXPECT_EQ(l->EndPoint(), (TPoint{260, 200}));
         }},
        {"curve", [](TDrawSite* s) { return new TLOCurve(s); },
         [](TLabelObject* o) {
             auto* c = static_cast<TLOCurve*>(o);
             EXPECT_EQ(c->StartPoint(), (TPoint{100, 120}));
             EXPECT_EQ(c->EndPoint(), (TPoint{260, 200}));
             EXPECT_EQ(c->Bulge(), 30);
         }},
        // The rectangle grows from the 1 x 1 it starts as.
        {"rectangle", [](TDrawSite* s) { return new TLORect(s); },
         [](TLabelObject* o) {
             EXPECT_EQ(static_cast<TLORect*>(o)->LogRect(), (TRect{100, 120, 261, 201}));
         }},
        {"ellipse", [](TDrawSite* s) { return new TLOCircle(s); },
         [](TLabelObject* o) {
             EXPECT_EQ(static_cast<TLOCircle*>(o)->LogRect(), (TRect{100, 120, 261, 201}));
         }},
        {"mask", [](TDrawSite* s) { return new TLOAlphaMask(s); },
         [](TLabelObject* o) {
             EXPECT_EQ(static_cast<TLOAlphaMask*>(o)->LogRect(), (TRect{100, 120, 261, 201}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // As the object creator places it: owned by the site, on it hidden, its creation ghost
        // waiting for the next press.
        TLabelObject* o = c.Make(&site);
        site.AddDrawObject(o);
        o->SetVisible(false);
        o->CreateGhost(hkCreate);
        ASSERT_EQ(GhostList().Count(), 1);
        Drag(QPoint(100, 120), QPoint(260, 200));
        ASSERT_EQ(site.IndexOfObject(o), 0);
        c.Check(o);
        EXPECT_TRUE(o->Visible());
        EXPECT_TRUE(o->Selected());
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList().UndoCaption(), "追加");
        UndoList().Undo();
        EXPECT_EQ(site.IndexOfObject(o), -1);
        UndoList().Redo();
        EXPECT_EQ(site.IndexOfObject(o), 0);
        UndoList().Clear();
        site.RemoveDrawObject(o);
        delete o;

        // A press and release on the spot adds nothing: the object is taken off and freed.
        int destroyed = 0;
        TLabelObject* gone = c.Make(&site);
        site.AddDrawObject(gone);
        gone->SetVisible(false);
        TListener listener([&](TObject*, const TGUID& id) { destroyed += id == NID_GoingAway; });
        gone->Notifier()->Connect(&listener);
        gone->CreateGhost(hkCreate);
        QTest::mouseClick(&site, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(site.DrawObjectCount(), 0);
        EXPECT_EQ(UndoList().Count(), 0);
    }
}

TEST_F(GhostTest, RectangleDesignerLeavesTheBulgeHandleToTheCurveDesigner) {
    auto* r = Add<TLORect>([](TLORect* o) { o->SetLogBounds(TRect{10, 10, 50, 50}); });
    TDORectGhostDesigner d;
    EXPECT_FALSE(d.CreateGhost(r, hkCurveBulge));
    EXPECT_EQ(GhostList().Count(), 0);
    EXPECT_TRUE(d.CreateGhost(r, 42)); // an unknown kind: taken, nothing started
    EXPECT_EQ(GhostList().Count(), 0);
    auto* l = Add<TLOLine>([](TLOLine* o) { o->SetEndPoint(TPoint{50, 50}); });
    EXPECT_FALSE(d.CreatePivots(l));
    EXPECT_TRUE(TDOLineGhostDesigner().CreateGhost(l, 42));
}

// A rectangle that can bend: its chord runs across the middle of its rectangle, and it answers the
// curve interface as a bendable text does.
class TBendShape : public test::TTestShape, public IDOCurve {
    PEMTRIX_CLASS(TBendShape, test::TTestShape)
public:
    explicit TBendShape(TComponent* AOwner) : TTestShape(AOwner) {}
    PEMTRIX_DO_INTERFACE(test::TTestShape)
    int Bulge = 0;
    void GetStartPoint(TPoint& P) override { P = TPoint{Left(), Top() + Height() / 2}; }
    void GetEndPoint(TPoint& P) override { P = TPoint{Left() + Width(), Top() + Height() / 2}; }
    void SetStartPoint(const TPoint&) override {}
    void SetEndPoint(const TPoint&) override {}
    void BeginEdit() override {}
    void EndEdit() override {}
    void GetBulgePoint(TPoint& P) override {
        TPoint s, e;
        GetStartPoint(s);
        GetEndPoint(e);
        P = BulgePointOf(s, e, Bulge);
    }
    void SetBulgePoint(const TPoint& P) override {
        TPoint s, e;
        GetStartPoint(s);
        GetEndPoint(e);
        const int b = BulgeOf(s, P, e);
        if (b == Bulge) return;
        Bulge = b;
        Changed();
    }

protected:
    void* GetInterface(const TGUID& iid) override {
        if (iid == IDOCurve::IID || iid == IDOLine::IID) return static_cast<IDOCurve*>(this);
        return TTestShape::GetInterface(iid);
    }
    void AssignTo(TPersistent* Dest) override {
        if (auto* d = dynamic_cast<TBendShape*>(Dest); d && d->Bulge != Bulge) {
            d->Bulge = Bulge;
            d->Changed();
        }
        TTestShape::AssignTo(Dest);
    }
};

TEST_F(GhostTest, StraightBendableObjectsGetTheBulgeHandle) {
    auto* t = Add<TBendShape>([](TBendShape* o) { o->SetLogBounds(TRect{100, 100, 300, 160}); });
    Select(QPoint(200, 130));
    TPivot* bulge = PivotOfKind(hkCurveBulge);
    ASSERT_TRUE(bulge);
    EXPECT_EQ(bulge->Cursor(), crSizeNS);
    EXPECT_EQ(Centre(bulge), QPoint(200, 130));
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(PivotOfKind(k)) << k;
    // The bulge handle starts a curve drag, which the rectangle designer leaves to the curve one.
    Drag(Centre(bulge), Centre(bulge) + QPoint(0, -40));
    EXPECT_NEAR(t->Bulge, 40, 2);
    EXPECT_EQ(UndoList().UndoCaption(), "移動・サイズ変更");
    // Bent, it gets the rectangle designer's handles only.
    site.UpdatePivots();
    EXPECT_EQ(PivotOfKind(hkCurveBulge), nullptr);
    EXPECT_TRUE(PivotOfKind(7));
    UndoList().Undo();
    EXPECT_EQ(t->Bulge, 0);
    // An object that cannot bend has no bulge handle.
    auto* r = Add<TLORect>([](TLORect* o) {
        o->SetLogBounds(TRect{350, 100, 450, 160});
        o->SetFillInside(true);
    });
    Select(QPoint(400, 130));
    EXPECT_TRUE(r->Selected());
    EXPECT_EQ(PivotOfKind(hkCurveBulge), nullptr);
    EXPECT_TRUE(PivotOfKind(hkRotate));
}

TEST_F(GhostTest, TextsBendByTheirBulgeHandleAndStopSizingThemselvesWhenResized) {
    auto* t = Add<TLOText>([](TLOText* o) {
        TStringList l;
        l.SetText("あいうえお");
        o->SetText(&l);
        o->SetLogBounds(TRect{100, 100, 400, 160});
    });
    t->SetSelected(true);
    site.SetPivotsDirty();
    site.UpdatePivots();
    TPivot* bulge = PivotOfKind(hkCurveBulge);
    ASSERT_TRUE(bulge);
    EXPECT_EQ(Centre(bulge), QPoint(250, 130));
    // A small bend snaps back to straight; a larger one bends the text.
    Drag(Centre(bulge), Centre(bulge) + QPoint(0, -20));
    EXPECT_EQ(t->Bulge(), 0);
    site.UpdatePivots();
    Drag(Centre(PivotOfKind(hkCurveBulge)), Centre(PivotOfKind(hkCurveBulge)) + QPoint(0, -90));
    EXPECT_NEAR(t->Bulge(), 90, 3);
    EXPECT_EQ(UndoList().UndoCaption(), "移動・サイズ変更");
    site.UpdatePivots();
    EXPECT_EQ(PivotOfKind(hkCurveBulge), nullptr); // bent: the rectangle's handles only
    UndoList().Undo();
    EXPECT_EQ(t->Bulge(), 0);

    t->SetAutoSize(true);
    site.SetPivotsDirty();
    site.UpdatePivots();
    const QPoint at = Centre(PivotOfKind(6));
    Drag(at, at + QPoint(60, 0));
    EXPECT_FALSE(t->AutoSize());
    EXPECT_GT(t->Width(), 300);
}

} // namespace
} // namespace pemtrix
