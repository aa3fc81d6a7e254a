// Lines and curves: end-point geometry (angle, enclosing size, turning), the painted stroke and
// its bounds, hit tests, degenerate and huge input, assignment and stream round trips.
#include "document/objects/ULOCurve.h"
#include "document/objects/ULOLine.h"
#include "objtest.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::Rgb;
using test::SetSolid;

std::unique_ptr<TLOLine> Line(TPoint S, TPoint E, int W = 10) {
    auto l = std::make_unique<TLOLine>(nullptr);
    l->SetStartPoint(S);
    l->SetEndPoint(E);
    l->SetLineWidth(W);
    SetSolid(l->LineColor(), clRed);
    return l;
}

TEST(LineObject, AngleAndEnclosingSize) {
    struct AngleCase {
        TPoint S, E;
        int Angle;
    } angles[] = {
        {{0, 0}, {100, 0}, 0},    {{0, 0}, {-100, 0}, 180},   {{0, 0}, {0, -100}, -90},
        {{0, 0}, {100, 100}, 45}, {{0, 0}, {-100, -1}, -179}, {{5, 5}, {5, 5}, 0},
    };
    for (const AngleCase& c : angles) EXPECT_EQ(Line(c.S, c.E)->GetAngle(), c.Angle) << c.E.X << "," << c.E.Y;

    // Turning by 90 about the chord's middle (50, 0).
    auto l = Line({0, 0}, {100, 0});
    l->SetAngle(90);
    EXPECT_EQ(l->StartPoint(), (TPoint{50, -50}));
    EXPECT_EQ(l->EndPoint(), (TPoint{50, 50}));
    EXPECT_EQ(l->GetAngle(), 90);
    int changes = 0;
    l->OnModify = [&](TObject*) { ++changes; };
    l->SetAngle(90);
    EXPECT_EQ(changes, 0);

    struct SizeCase {
        TPoint S, E;
        int W, H;
        TPoint S2, E2;
    } sizes[] = {
        {{0, 0}, {100, 50}, 200, 100, {0, 0}, {190, 90}},
        {{100, 50}, {0, 0}, 200, 100, {190, 90}, {0, 0}},
        {{0, 50}, {100, 0}, 60, 30, {0, 20}, {50, 0}},
    };
    for (const SizeCase& c : sizes) {
        auto s = Line(c.S, c.E);
        s->SetEncloseSize(c.W, c.H);
        EXPECT_EQ(s->StartPoint(), c.S2);
        EXPECT_EQ(s->EndPoint(), c.E2);
    }
}

TEST(LineObject, PaintsTheWidenedStrokeWithRoundCaps) {
    auto l = Line({20, 50}, {180, 50});
    TRect b;
    l->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{15, 45, 185, 55}));
    const QImage img = PaintOnImage(l.get(), 200, 100);
    struct Px {
        int X, Y;
        bool Red;
    } px[] = {{100, 45, true}, {100, 54, true}, {100, 44, false}, {100, 55, false},
              {15, 50, true},  {14, 50, false}, {184, 50, true},  {185, 50, false}};
    for (const Px& p : px) EXPECT_EQ(img.pixelColor(p.X, p.Y) == QColor(Qt::red), p.Red) << p.X << "," << p.Y;

    // A gradient (top to bottom) spans the stroke's bounds and shows only on the stroke.
    TColorSpec* g = l->LineColor();
    g->SetKind(cskGradation);
    g->SetGradAngle(0);
    g->GradColors()->SetCount(2);
    g->GradColors()->SetColor(0, clBlack);
    g->GradColors()->SetColor(1, clWhite);
    const QImage grad = PaintOnImage(l.get(), 200, 100);
    EXPECT_LT(qGray(grad.pixel(100, 45)), 40);
    EXPECT_GT(qGray(grad.pixel(100, 54)), 215);
    EXPECT_EQ(grad.pixelColor(100, 30), QColor(Qt::white));
}

TEST(LineObject, HitTestFollowsTheStroke) {
    auto l = Line({0, 0}, {100, 100}, 10);
    // Off a site the hit area is three units wider than the stroke.
    EXPECT_TRUE(l->HitTest(TPoint{50, 50}));
    EXPECT_TRUE(l->HitTest(TPoint{54, 50}));
    EXPECT_FALSE(l->HitTest(TPoint{60, 50}));
    EXPECT_FALSE(l->HitTest(TPoint{100, 0})); // in the bounds, off the stroke
}

TEST(LineObject, DegenerateAndHugeLinesStayBounded) {
    // A line of no length is the round cap alone.
    auto dot = Line({50, 50}, {50, 50}, 20);
    const QImage d = PaintOnImage(dot.get(), 100, 100);
    EXPECT_EQ(d.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(d.pixelColor(50, 41), QColor(Qt::red));
    EXPECT_EQ(d.pixelColor(50, 38), QColor(Qt::white));
    EXPECT_EQ(d.pixelColor(42, 42), QColor(Qt::white)); // a dot, not a square

    // Coordinates and widths from a hostile document: the paint covers the image, and takes no
    // memory or time beyond what the image shows.
    auto huge = Line({-2147483647, -2147483647}, {2147483647, 2147483647}, 2147483647);
    EXPECT_EQ(huge->StartPoint(), (TPoint{-int(MaxLogCoord), -int(MaxLogCoord)}));
    TRect b;
    huge->GetLogBounds(b);
    EXPECT_LE(b.Left, -int(MaxLogCoord));
    EXPECT_GE(b.Right, int(MaxLogCoord));
    const QImage h = PaintOnImage(huge.get(), 64, 64);
    EXPECT_EQ(h.pixelColor(0, 63), QColor(Qt::red));
    EXPECT_TRUE(huge->HitTest(TPoint{0, 0}));

    auto none = Line({10, 10}, {90, 10}, -5);
    const QImage n = PaintOnImage(none.get(), 100, 30);
    EXPECT_EQ(n.pixelColor(50, 10), QColor(Qt::red)); // thinner than one unit: one unit
}

TEST(LineObject, AssignAndStreamRoundTrip) {
    auto src = Line({10, 20}, {300, -40}, 25);
    src->LineColor()->SetStyle(TBrushStyle::bsCross);
    src->SetBlendRatio(60);
    TLOLine dst(nullptr);
    dst.Assign(src.get());
    EXPECT_EQ(dst.StartPoint(), (TPoint{10, 20}));
    EXPECT_EQ(dst.EndPoint(), (TPoint{300, -40}));
    EXPECT_EQ(dst.LineWidth(), 25);
    EXPECT_EQ(dst.LineColor()->Color(), clRed);
    EXPECT_EQ(dst.GetAngle(), src->GetAngle());
    EXPECT_EQ(dst.BlendRatio(), 60);

    std::string bytes;
    auto back = test::RoundTrip(src.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->EndPoint(), (TPoint{300, -40}));
    EXPECT_EQ(back->LineColor()->Style(), TBrushStyle::bsCross);
    EXPECT_EQ(bytes.find("Angle"), std::string::npos); // derived from the points, never stored
}

std::unique_ptr<TLOCurve> Curve(TPoint S, TPoint E, int Bulge, int W = 6) {
    auto c = std::make_unique<TLOCurve>(nullptr);
    c->SetStartPoint(S);
    c->SetEndPoint(E);
    c->SetBulge(Bulge);
    c->SetLineWidth(W);
    SetSolid(c->LineColor(), clBlue);
    return c;
}

TEST(CurveObject, PaintsTheArcOrTheQuadraticThroughTheBulgePoint) {
    EXPECT_EQ(TLOCurve(nullptr).Bulge(), 30);
    struct Case {
        int Bulge;
        TPoint On, Off;
    } cases[] = {
        {0, {100, 100}, {100, 90}},    // straight through the chord's middle
        {60, {100, 40}, {100, 100}},   // above a left-to-right chord
        {-60, {100, 160}, {100, 100}}, // below
        {15, {100, 85}, {100, 100}},   // small bulges are the quadratic through the point
    };
    for (const Case& c : cases) {
        auto curve = Curve({20, 100}, {180, 100}, c.Bulge);
        TPoint b;
        curve->GetBulgePoint(b);
        EXPECT_EQ(b.Y, 100 - c.Bulge);
        const QImage img = PaintOnImage(curve.get(), 200, 200);
        EXPECT_EQ(img.pixelColor(c.On.X, c.On.Y), QColor(Qt::blue)) << c.Bulge;
        EXPECT_EQ(img.pixelColor(c.Off.X, c.Off.Y), QColor(Qt::white)) << c.Bulge;
        EXPECT_TRUE(curve->HitTest(c.On));
        EXPECT_FALSE(curve->HitTest(c.Off));
        TRect r;
        curve->GetLogBounds(r);
        EXPECT_TRUE(PtInRect(r, c.On));
    }
}

TEST(CurveObject, GeometryEdits) {
    auto c = Curve({0, 0}, {100, 50}, 30);
    TRect b;
    c->GetLogBounds(b);
    c->SetEncloseSize(2 * b.Width(), 2 * b.Height());
    EXPECT_EQ(c->StartPoint(), (TPoint{0, 0}));
    EXPECT_EQ(c->EndPoint(), (TPoint{200, 100}));
    EXPECT_EQ(c->Bulge(), 30);

    // The bulge point sets the bulge; a point on the chord straightens the curve.
    auto s = Curve({0, 100}, {200, 100}, 30);
    s->SetBulgePoint(TPoint{100, 20});
    EXPECT_NEAR(s->Bulge(), 80, 1);
    s->SetBulgePoint(TPoint{100, 100});
    EXPECT_EQ(s->Bulge(), 0);

    // A half turn swaps the ends about the centre of the bounds.
    auto t = Curve({0, 0}, {100, 0}, 40);
    TRect tb;
    t->GetLogBounds(tb);
    t->SetAngle(180);
    const int cx = (tb.Left + tb.Right) / 2;
    EXPECT_EQ(t->StartPoint().X, 2 * cx - 0);
    EXPECT_EQ(t->EndPoint().X, 2 * cx - 100);
}

TEST(CurveObject, AssignAndStreamRoundTrip) {
    auto src = Curve({10, 10}, {400, 90}, -120, 14);
    TLOCurve dst(nullptr);
    dst.Assign(src.get());
    EXPECT_EQ(dst.Bulge(), -120);
    EXPECT_EQ(dst.EndPoint(), (TPoint{400, 90}));
    auto back = test::RoundTrip(src.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Bulge(), -120);
    EXPECT_EQ(back->LineWidth(), 14);
    // A line receiving a curve takes what lines have.
    TLOLine line(nullptr);
    line.Assign(src.get());
    EXPECT_EQ(line.EndPoint(), (TPoint{400, 90}));
}

} // namespace
} // namespace pemtrix
