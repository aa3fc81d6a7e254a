// Arc geometry: circles through points, bulges, arc bounds, and the polylines the drawing
// functions emit, against worked-out values.
#include "document/UCurveUtil.h"

#include "geomtest.h"

#include <gtest/gtest.h>
#include <numbers>

namespace pemtrix {
namespace {

using test::Dist;
using test::RecordPath;
constexpr double kPi = std::numbers::pi;

double Deg(double d) {
    return d * kPi / 180;
}

TEST(UCurveUtil, CircumCircleAndItsDegenerateCase) {
    TPoint c;
    double r;
    CircumCircle({0, 0}, {10, 10}, {20, 0}, c, r);
    EXPECT_EQ(c, (TPoint{10, 0}));
    EXPECT_DOUBLE_EQ(r, 10);
    CircumCircle({-4, 0}, {0, -8}, {4, 0}, c, r);
    EXPECT_EQ(c, (TPoint{0, -3}));
    EXPECT_DOUBLE_EQ(r, 5);
    // Collinear: the centroid (truncating division by 3) and the distance to P2.
    CircumCircle({0, 0}, {10, 0}, {20, 0}, c, r);
    EXPECT_EQ(c, (TPoint{10, 0}));
    EXPECT_DOUBLE_EQ(r, 0);
    CircumCircle({0, 0}, {-1, 0}, {-3, 0}, c, r);
    EXPECT_EQ(c, (TPoint{-1, 0})); // -4 div 3 = -1
}

TEST(UCurveUtil, ArcThroughPointsRunsUpwardFromP1ToP3) {
    TArcInfo a = ArcThroughPoints({0, 0}, {10, -10}, {20, 0});
    EXPECT_EQ(a.CenterX, 10);
    EXPECT_EQ(a.CenterY, 0);
    EXPECT_EQ(a.Radius, 10);
    EXPECT_DOUBLE_EQ(a.StartAngle, kPi);
    EXPECT_DOUBLE_EQ(a.EndAngle, 0);
    a = ArcThroughPoints({0, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(a.Radius, 0);
    EXPECT_EQ(a.StartAngle, 0);
    EXPECT_EQ(a.EndAngle, 0);
}

TEST(UCurveUtil, ArcPointRoundsHalfAwayFromZero) {
    TArcInfo a;
    a.CenterX = 100;
    a.CenterY = 50;
    EXPECT_EQ(ArcPoint(a, 2.5, 0), (TPoint{103, 50}));
    EXPECT_EQ(ArcPoint(a, 2.5, kPi), (TPoint{97, 50}));
    EXPECT_EQ(ArcPoint(a, 2.5, kPi / 2), (TPoint{100, 53}));
}

TEST(UCurveUtil, BulgeOfAndBulgePointOfAgree) {
    struct Case {
        TPoint p1, p2, p3;
        int bulge;
    };
    const Case cases[] = {
        {{0, 0}, {10, -10}, {20, 0}, 10}, // minor arc above a left-to-right chord
        {{0, 0}, {10, 10}, {20, 0}, -10}, // below
        {{-4, 0}, {0, -8}, {4, 0}, 8},    // major arc: P2 and the centre on one side
        {{-4, 0}, {0, 8}, {4, 0}, -8},    {{0, 0}, {10, 0}, {20, 0}, 0}, // collinear
        {{0, 0}, {30, 0}, {20, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BulgeOf(c.p1, c.p2, c.p3), c.bulge) << c.p2.X << "," << c.p2.Y;
        if (c.bulge != 0) {
            EXPECT_EQ(BulgePointOf(c.p1, c.p3, c.bulge), c.p2);
        }
    }
    EXPECT_EQ(PointSide({0, 0}, {20, 0}, {10, -10}), 1);
    EXPECT_EQ(PointSide({0, 0}, {20, 0}, {10, 10}), -1);
    EXPECT_EQ(PointSide({0, 0}, {20, 0}, {30, 0}), 0);
    // Clamped to +-4000; a chord shorter than 0.1 answers P1.
    EXPECT_EQ(BulgePointOf({0, 0}, {100, 0}, 5000), (TPoint{50, -4000}));
    EXPECT_EQ(BulgePointOf({0, 0}, {100, 0}, -99999), (TPoint{50, 4000}));
    EXPECT_EQ(BulgePointOf({7, 8}, {7, 8}, 50), (TPoint{7, 8}));
    // Truncation toward zero.
    EXPECT_EQ(BulgePointOf({0, 0}, {3, 0}, 1), (TPoint{1, -1}));
}

TEST(UCurveUtil, ArcFromBulge) {
    TArcInfo a;
    // Bulge 0: the half circle over the chord.
    EXPECT_TRUE(ArcFromBulge({0, 0}, {20, 0}, 0, a));
    EXPECT_EQ(a.Radius, 10);
    EXPECT_EQ(a.CenterX, 10);
    EXPECT_EQ(a.CenterY, 0);
    EXPECT_DOUBLE_EQ(a.StartAngle, kPi);
    EXPECT_DOUBLE_EQ(a.EndAngle, 0);

    // R = L^2 / 8h + h / 2 = 5, centre 3 below the chord's middle on the far side.
    EXPECT_TRUE(ArcFromBulge({-4, 0}, {4, 0}, 8, a));
    EXPECT_EQ(a.Radius, 5);
    EXPECT_EQ(a.CenterX, 0);
    EXPECT_EQ(a.CenterY, -3);
    EXPECT_NEAR(a.StartAngle, kPi - std::atan(0.75), 1e-12);
    EXPECT_NEAR(a.EndAngle, std::atan(0.75), 1e-12);

    // A negative bulge mirrors the centre and swaps the angles.
    EXPECT_TRUE(ArcFromBulge({-4, 0}, {4, 0}, -8, a));
    EXPECT_EQ(a.CenterY, 3);
    EXPECT_NEAR(a.StartAngle, 2 * kPi - std::atan(0.75), 1e-12);
    EXPECT_NEAR(a.EndAngle, kPi + std::atan(0.75), 1e-12);

    // A chord shorter than 0.9 reports False and leaves the radius as it was.
    a.Radius = 77;
    EXPECT_FALSE(ArcFromBulge({5, 5}, {5, 5}, 30, a));
    EXPECT_EQ(a.Radius, 77);
}

TEST(UCurveUtil, ArcBoundsAddTheCrossedExtremes) {
    TArcInfo a;
    a.Radius = 100;
    a.StartAngle = Deg(350);
    a.EndAngle = Deg(10);
    EXPECT_EQ(GetArcBounds(a), (TRect{98, -17, 100, 17}));
    TPoint s, m, e;
    GetArcPoints(a, s, m, e);
    EXPECT_EQ(m, (TPoint{100, 0}));
    a.StartAngle = Deg(10);
    a.EndAngle = Deg(350);
    EXPECT_EQ(GetArcBounds(a), (TRect{-100, -100, 98, 100}));
    GetArcPoints(a, s, m, e);
    EXPECT_EQ(m, (TPoint{-100, 0}));
    // Same quadrant, passing through 0: all four extremes.
    a.StartAngle = Deg(20);
    a.EndAngle = Deg(10);
    EXPECT_EQ(GetArcBounds(a), (TRect{-100, -100, 100, 100}));
    a.StartAngle = Deg(10);
    a.EndAngle = Deg(20);
    EXPECT_EQ(GetArcBounds(a), (TRect{94, 17, 98, 34}));
}

TEST(UCurveUtil, DrawArcTruncatesTowardTheCentre) {
    TArcInfo a;
    a.CenterX = 500;
    a.CenterY = 500;
    a.Radius = 300;
    a.StartAngle = Deg(10);
    a.EndAngle = Deg(100);
    const auto p = RecordPath([&](TCanvas* c) { DrawArc(c, a); });
    ASSERT_GE(p.Points.size(), 45u);
    EXPECT_LE(p.Points.size(), 47u); // 2-degree steps
    EXPECT_EQ(p.Types[0], PT_MOVETO);
    bool someInside = false;
    for (const TPoint& q : p.Points) {
        EXPECT_LE(Dist(q, 500, 500), 300.0 + 1e-9);
        EXPECT_GE(Dist(q, 500, 500), 298.5);
        if (Dist(q, 500, 500) < 299.5) someInside = true;
    }
    EXPECT_TRUE(someInside);
    EXPECT_EQ(p.Points.back(), (TPoint{500 + static_cast<int>(300 * std::cos(Deg(100))), 500 + 295}));
}

TEST(UCurveUtil, QuadCurvePassesThroughTheMiddlePointAndRoundsHalfAway) {
    const auto p = RecordPath([](TCanvas* c) { DrawQuadCurve(c, {0, 0}, {0, 14}, {0, 0}); });
    std::vector<int> ys;
    for (const TPoint& q : p.Points) ys.push_back(q.Y);
    // 4 * 14 * t * (1 - t): 6.125, 10.5, 13.125, 14, ...
    EXPECT_EQ(ys, (std::vector<int>{0, 6, 11, 13, 14, 13, 11, 6, 0}));
}

TEST(UCurveUtil, ThickQuadCurveBandWithTruncatingAverages) {
    const auto p = RecordPath([&](TCanvas* c) {
        c->Pen()->SetWidth(4);
        DrawThickQuadCurve(c, {0, 0}, {40, 0}, {80, 0});
        EXPECT_EQ(c->Pen()->Width(), 4);
    });
    std::vector<TPoint> expected{{0, -2}};
    for (int j = 0; j <= 8; ++j) expected.push_back({10 * j, 2});
    expected.push_back({80, -2});
    // Inner left points: (-2 + -2 + 1) div 2 = -1.
    for (int j = 7; j >= 1; --j) expected.push_back({10 * j, -1});
    expected.push_back({0, -2});
    EXPECT_EQ(p.Points, expected);
}

TEST(UCurveUtil, ThickArcBandSpansThePenWidth) {
    TArcInfo a;
    a.CenterX = 0;
    a.CenterY = 0;
    a.Radius = 1000;
    a.StartAngle = Deg(0);
    a.EndAngle = Deg(90);
    const auto p = RecordPath([&](TCanvas* c) {
        c->Pen()->SetWidth(5);
        DrawThickArc(c, a);
        EXPECT_EQ(c->Pen()->Width(), 5);
    });
    // h = 3: outer radius 1003, inner radius 1000 + 3 - 5 = 998, start on 997.
    EXPECT_EQ(p.Points[0], (TPoint{997, 0}));
    double outer = 0, inner = 1e9;
    for (size_t i = 1; i < p.Points.size(); ++i) {
        outer = std::max(outer, Dist(p.Points[i], 0, 0));
        inner = std::min(inner, Dist(p.Points[i], 0, 0));
    }
    EXPECT_NEAR(outer, 1003, 1.5);
    EXPECT_NEAR(inner, 998, 1.5);
    // Radius >= 500: 4-degree steps on each side.
    EXPECT_NEAR(static_cast<double>(p.Points.size()), 1 + 2 * 24, 2);
}

TEST(UCurveUtil, DrawCurveChoosesArcOrQuadratic) {
    // Collinear: the quadratic, a straight line through the middle point.
    auto p = RecordPath([](TCanvas* c) { DrawCurve(c, {0, 0}, {50, 0}, {100, 0}); });
    EXPECT_EQ(p.Points.size(), 9u);
    for (const TPoint& q : p.Points) EXPECT_EQ(q.Y, 0);
    // A bulge of 30 on a chord of 200: an arc of 2-degree steps.
    const TPoint mid = BulgePointOf({0, 0}, {200, 0}, 30);
    p = RecordPath([&](TCanvas* c) { DrawCurve(c, {0, 0}, mid, {200, 0}); });
    EXPECT_GT(p.Points.size(), 9u);
    // A bulge of 20 is not more than 20: the quadratic.
    const TPoint flat = BulgePointOf({0, 0}, {200, 0}, 20);
    p = RecordPath([&](TCanvas* c) { DrawCurve(c, {0, 0}, flat, {200, 0}); });
    EXPECT_EQ(p.Points.size(), 9u);
    // A radius of 8000 or more: the quadratic.
    const TPoint wide = BulgePointOf({0, 0}, {6000, 0}, 500); // R = 9250
    p = RecordPath([&](TCanvas* c) { DrawCurve(c, {0, 0}, wide, {6000, 0}); });
    EXPECT_EQ(p.Points.size(), 9u);
    // The thick form closes its band.
    p = RecordPath([&](TCanvas* c) {
        c->Pen()->SetWidth(6);
        DrawThickCurve(c, {0, 0}, mid, {200, 0});
    });
    EXPECT_TRUE(p.Types.back() & PT_CLOSEFIGURE);
}

TEST(UCurveUtil, DegenerateInputGivesDefinedResults) {
    // Points far apart: the side tests run beyond 32 bits, so collinear points stay collinear and
    // a point one unit off the chord lies on its side.
    const TPoint big{2000000000, -2000000000}, far{-2000000000, 2000000000};
    EXPECT_EQ(PointSide(big, far, {0, 0}), 0);
    EXPECT_EQ(BulgeOf(big, {0, 0}, far), 0);
    const int side = PointSide(big, far, {0, 1});
    EXPECT_NE(side, 0);
    const int bulge = BulgeOf(big, {0, 1}, far);
    EXPECT_TRUE(bulge == 0 || (bulge < 0) == (side < 0)) << bulge; // never against its side
    // Three points at one place: no circle, and its bounds are that point.
    TArcInfo a = ArcThroughPoints({7, 9}, {7, 9}, {7, 9});
    EXPECT_EQ(a.Radius, 0);
    EXPECT_EQ(GetArcBounds(a), (TRect{7, 9, 7, 9}));
    EXPECT_EQ(BulgeOf({5, 5}, {5, 5}, {5, 5}), 0);
    a.StartAngle = 1e300;
    a.EndAngle = -1e300;
    a.Radius = 10;
    const auto p = RecordPath([&](TCanvas* c) {
        DrawArc(c, a);
        DrawArcSide(c, a, true);
        DrawArcSide(c, a, false);
    });
    EXPECT_LT(p.Points.size(), 1000u);
}

} // namespace
} // namespace pemtrix
