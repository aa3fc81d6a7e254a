// Strokes: building, bounds, emission as path calls and subdividing.
#include "document/UStroke.h"

#include "document/UFaceInfo.h"
#include "geomtest.h"

#include <QPainterPath>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using test::RecordPath;

// Relies on the points lying in one array: the pointer from GetPoints(0) plus GetCount() marks its
// end. The vector is a copy, so later changes to the stroke do not touch it.
std::vector<TPoint> PointsOf(const TStroke& s) {
    return std::vector<TPoint>(s.GetPoints(0), s.GetPoints(0) + s.GetCount());
}
std::vector<uint8_t> KindsOf(const TStroke& s) {
    return std::vector<uint8_t>(s.GetKinds(0), s.GetKinds(0) + s.GetCount());
}

TEST(UStroke, CountBoundsAndAssign) {
    TStroke s;
    // A stroke without points reports an all-zero rectangle.
    EXPECT_EQ(s.GetBounds(), (TRect{0, 0, 0, 0}));
    s.AddPoint(10, -5, skMoveTo);
    s.AddPoint(-3, 40, skLineTo);
    s.AddPoint(7, 2, skLineToClose);
    EXPECT_EQ(s.GetCount(), 3);
    // Right and bottom are the extreme coordinates themselves.
    EXPECT_EQ(s.GetBounds(), (TRect{-3, -5, 10, 40}));
    // Growing the count keeps the points already there: index 1 still has Y 40. Assign below must
    // carry over all five entries, the two added ones included.
    s.SetCount(5);
    EXPECT_EQ(s.GetCount(), 5);
    EXPECT_EQ(s.GetPoints(1)->Y, 40);

    TStroke copy;
    copy.Assign(&s);
    EXPECT_EQ(PointsOf(copy), PointsOf(s));
    EXPECT_EQ(KindsOf(copy), KindsOf(s));
    TFaceInfo other;
    copy.Assign(&other); // any other source is ignored
    EXPECT_EQ(copy.GetCount(), 5);
}

// Even without points, DrawFigure leaves a path with one figure in it: a move-to and a closing
// line, both at the origin.
TEST(UStroke, EmptyStrokeEmitsAZeroLengthClosedFigure) {
    TStroke s;
    const auto p = RecordPath([&](TCanvas* c) { s.DrawFigure(c); });
    ASSERT_EQ(p.Points.size(), 2u);
    EXPECT_EQ(p.Points[0], (TPoint{0, 0}));
    EXPECT_EQ(p.Points[1], (TPoint{0, 0}));
    EXPECT_EQ(p.Types, (std::vector<uint8_t>{PT_MOVETO, PT_LINETO | PT_CLOSEFIGURE}));
}

// The stroke stores four corners and marks the last with kind 3, a line that closes. On emission
// that corner becomes a plain line (2), and a fifth point back at (10, 20) carries the close flag,
// so the types end in 2, 3.
TEST(UStroke, RectangleFigureClosesBackToItsStart) {
    TStroke s;
    s.SetRect(TRect{10, 20, 110, 70});
    EXPECT_EQ(KindsOf(s), (std::vector<uint8_t>{6, 2, 2, 3}));
    const auto p = RecordPath([&](TCanvas* c) { s.DrawFigure(c); });
    EXPECT_EQ(p.Points, (std::vector<TPoint>{{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}}));
    EXPECT_EQ(p.Types, (std::vector<uint8_t>{6, 2, 2, 2, 3}));
}

// Each case starts with a valid move-to and line-to, and the path has to end at two points. In the
// first case the valid line after kind 9 is dropped as well, because emission does not resume
// after a bad kind. A Bézier segment takes three points, so runs of one or two are left out whole.
// The last path point has the close flag in every case.
TEST(UStroke, MalformedKindsStopTheEmissionWithoutReadingPastThePoints) {
    struct Case {
        const char* name;
        std::vector<std::pair<TPoint, uint8_t>> pts;
        size_t emitted; // path points
    };
    const Case cases[] = {
        {"unknown kind", {{{0, 0}, 6}, {{10, 0}, 2}, {{10, 10}, 9}, {{0, 10}, 2}}, 2},
        {"Bezier run of one point", {{{0, 0}, 6}, {{10, 0}, 2}, {{20, 0}, 4}}, 2},
        {"Bezier run of two points", {{{0, 0}, 6}, {{10, 0}, 2}, {{20, 0}, 4}, {{20, 10}, 4}}, 2},
        {"lone closing Bezier kind", {{{0, 0}, 6}, {{10, 0}, 2}, {{20, 0}, 5}}, 2},
    };
    for (const Case& c : cases) {
        TStroke s;
        for (const auto& [pt, k] : c.pts) s.AddPoint(pt.X, pt.Y, k);
        const auto p = RecordPath([&](TCanvas* cv) { s.DrawFigure(cv); });
        EXPECT_EQ(p.Points.size(), c.emitted) << c.name;
        ASSERT_FALSE(p.Types.empty()) << c.name;
        EXPECT_TRUE(p.Types.back() & PT_CLOSEFIGURE) << c.name;
    }
}

TEST(UStroke, OpenFigureStaysOpenAndMoveToStartsANewFigure) {
    TStroke s;
    s.AddPoint(0, 0, skMoveTo);
    s.AddPoint(10, 0, skLineTo);
    s.AddPoint(50, 50, skMoveTo);
    s.AddPoint(60, 50, skLineTo);
    s.AddPoint(60, 60, skLineToClose);
    const auto p = RecordPath([&](TCanvas* c) { s.DrawFigure(c); });
    EXPECT_EQ(p.Types, (std::vector<uint8_t>{6, 2, 6, 2, 2, 3}));
    EXPECT_EQ(p.Points.back(), (TPoint{50, 50})); // closed to the second figure's start
}

TEST(UStroke, EllipseMatchesTheBezierCircleOfQt) {
    TStroke s;
    // The centre is (50, 30), so the control points lie at 50 ± 28 = 78 and 22 across and at 30 ±
    // 17 = 13 and 47 down. The outline starts at the right-hand middle and runs over the top
    // first.
    s.SetEllipse(TRect{0, 0, 100, 60});
    // a = RoundHalfAway(27.614) = 28, b = RoundHalfAway(16.569) = 17.
    const std::vector<TPoint> expected = {{100, 30}, {100, 13}, {78, 0},  {50, 0},  {22, 0},
                                          {0, 13},   {0, 30},   {0, 47},  {22, 60}, {50, 60},
                                          {78, 60},  {100, 47}, {100, 30}};
    EXPECT_EQ(PointsOf(s), expected);
    // Thirteen points are one start and four Bézier triples; only the last point of the last
    // triple has the closing kind.
    std::vector<uint8_t> kinds(13, skBezier);
    kinds[0] = skMoveTo;
    kinds[12] = skBezierClose;
    EXPECT_EQ(KindsOf(s), kinds);

    // Outside check: Qt's ellipse uses the same factor; it goes to the bottom first, so its points
    // are mirrored about the centre line.
    for (const TRect r : {TRect{0, 0, 100, 60}, TRect{-40, 10, 260, 410}, TRect{3, 7, 1003, 207}}) {
        s.SetEllipse(r);
        QPainterPath q;
        q.addEllipse(QRectF(r.Left, r.Top, r.Width(), r.Height()));
        ASSERT_EQ(q.elementCount(), 13);
        for (int i = 0; i < 13; ++i) {
            // Stroke points are whole numbers while Qt keeps fractions, hence the tolerance of one
            // unit.
            EXPECT_NEAR(s.GetPoints(i)->X, q.elementAt(i).x, 1.0) << i;
            EXPECT_NEAR(s.GetPoints(i)->Y, r.Top + r.Bottom - q.elementAt(i).y, 1.0) << i;
        }
    }
    // Emitted: four Bézier segments, then the closing line to the start.
    const auto p = RecordPath([&](TCanvas* c) { s.DrawFigure(c); });
    // The ellipse's last point already equals its start, yet the closing line is still added: 13 +
    // 1 = 14 points.
    EXPECT_EQ(p.Points.size(), 14u);
    EXPECT_EQ(p.Types.back(), PT_LINETO | PT_CLOSEFIGURE);
}

TEST(UStroke, RoundRectCornersAndZeroDiameter) {
    TStroke s;
    s.SetRoundRect(TRect{0, 0, 200, 100}, 40);
    ASSERT_EQ(s.GetCount(), 21);
    // r = 20, b = RoundHalfAway(11.046) = 11.
    EXPECT_EQ(*s.GetPoints(0), (TPoint{200, 20}));
    // The first corner follows from r and b: 20 - 11 = 9 for the first control point, 200 - 20 +
    // 11 = 191 for the second, and 200 - 20 = 180 where the curve ends on the top edge.
    EXPECT_EQ(*s.GetPoints(1), (TPoint{200, 9}));
    EXPECT_EQ(*s.GetPoints(2), (TPoint{191, 0}));
    EXPECT_EQ(*s.GetPoints(3), (TPoint{180, 0}));
    EXPECT_EQ(*s.GetPoints(12), (TPoint{9, 100}));
    EXPECT_EQ(*s.GetKinds(20), skLineToClose);
    EXPECT_EQ(s.GetBounds(), (TRect{0, 0, 200, 100}));

    // A zero diameter keeps the same point layout, so code that indexes the points still works;
    // only the positions fall together.
    s.SetRoundRect(TRect{0, 0, 200, 100}, 0);
    // Every corner segment collapses onto its corner.
    for (int i : {0, 1, 2, 3, 4}) EXPECT_EQ(*s.GetPoints(i), (TPoint{200, 0})) << i;
    for (int i : {5, 6, 7, 8}) EXPECT_EQ(*s.GetPoints(i), (TPoint{0, 0})) << i;
    EXPECT_EQ(s.GetBounds(), (TRect{0, 0, 200, 100}));
}

TEST(UStroke, SubdivideSplitsLinesAndKeepsCurvesAndCloses) {
    TStroke s;
    s.AddPoint(0, 0, skMoveTo);
    s.AddPoint(20, 0, skLineTo);
    s.Subdivide();
    // A length of 20 becomes four pieces of 5. Further down, 12 becomes two pieces of 6 and a
    // length of 4 stays whole. Both original end points are kept.
    EXPECT_EQ(PointsOf(s), (std::vector<TPoint>{{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}));
    EXPECT_EQ(KindsOf(s), (std::vector<uint8_t>{6, 2, 2, 2, 2}));

    // A closed square: the closing edge is split too and its last point closes the figure.
    s.Clear();
    s.AddPoint(0, 0, skMoveTo);
    s.AddPoint(12, 0, skLineTo);
    s.AddPoint(12, 12, skLineTo);
    s.AddPoint(0, 12, skLineToClose);
    s.Subdivide();
    // The edge from (0, 12) back to the start has no stored end point. Its middle (0, 6) is added
    // and takes over the closing kind, (0, 12) turns into a plain line, and the start is not
    // repeated.
    EXPECT_EQ(PointsOf(s),
              (std::vector<TPoint>{{0, 0}, {6, 0}, {12, 0}, {12, 6}, {12, 12}, {6, 12}, {0, 12}, {0, 6}}));
    EXPECT_EQ(KindsOf(s), (std::vector<uint8_t>{6, 2, 2, 2, 2, 2, 2, 3}));

    // A second figure's first segment starts at its own move-to.
    s.Clear();
    s.AddPoint(0, 0, skMoveTo);
    s.AddPoint(4, 0, skLineTo);
    s.AddPoint(100, 100, skMoveTo);
    s.AddPoint(120, 100, skLineTo);
    s.Subdivide();
    EXPECT_EQ(PointsOf(s), (std::vector<TPoint>{
                               {0, 0}, {4, 0}, {100, 100}, {105, 100}, {110, 100}, {115, 100}, {120, 100}}));

    // Bézier triples are copied as they are; a short run at the end is copied, nothing more.
    s.Clear();
    s.AddPoint(0, 0, skMoveTo);
    s.AddPoint(0, 100, skBezier);
    s.AddPoint(100, 100, skBezier);
    s.AddPoint(100, 0, skBezier);
    s.AddPoint(50, 50, skBezier);
    s.Subdivide();
    EXPECT_EQ(s.GetCount(), 5);
    EXPECT_EQ(*s.GetPoints(4), (TPoint{50, 50}));

    // A huge segment (from a damaged document) stays bounded.
    s.Clear();
    // The two X values lie 4,000,000,000 apart, more than a signed 32-bit integer holds. The
    // number of pieces is capped, and the last point must still be the exact end of the segment,
    // not a rounded one.
    s.AddPoint(-2000000000, 0, skMoveTo);
    s.AddPoint(2000000000, 5, skLineTo);
    s.Subdivide();
    EXPECT_LE(s.GetCount(), 65537 + 1);
    EXPECT_EQ(*s.GetPoints(s.GetCount() - 1), (TPoint{2000000000, 5}));

    s.Clear();
    s.Subdivide();
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(UStroke, AppendPathReadsTheCanvasPathBack) {
    // The small image only gives the canvas something to draw on. Path coordinates are not clipped
    // to it: (30, 40) comes back unchanged from a 4 by 4 image.
    QImage img(4, 4, QImage::Format_RGB32);
    TCanvas c(&img);
    c.BeginPath();
    c.MoveTo(1, 2);
    c.LineTo(30, 2);
    c.LineTo(30, 40);
    c.CloseFigure();
    c.EndPath();
    TStroke s;
    s.AddPoint(9, 9, skMoveTo);
    s.AppendPath(&c);
    // AppendPath adds behind the point already present. CloseFigure adds no point of its own; it
    // turns the kind of (30, 40) from 2 into 3, which is the form DrawFigure closes from.
    EXPECT_EQ(PointsOf(s), (std::vector<TPoint>{{9, 9}, {1, 2}, {30, 2}, {30, 40}}));
    EXPECT_EQ(KindsOf(s), (std::vector<uint8_t>{6, 6, 2, 3}));
}

} // namespace
} // namespace pemtrix
