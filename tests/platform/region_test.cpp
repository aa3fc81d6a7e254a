// Regions as pixel sets and the path recorder's point kinds.
#include "platform/graphics/GdiPath.h"
#include "platform/graphics/Region.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

int Area(const TRegion& r) {
    int n = 0;
    for (const TRect& q : r.Rects()) n += q.Width() * q.Height();
    return n;
}

TEST(Region, CombineModesAndKinds) {
    const TRegion a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    struct Case {
        int mode, area, kind;
    } cases[] = {
        {RGN_AND, 25, SIMPLEREGION},   {RGN_OR, 175, COMPLEXREGION},  {RGN_XOR, 150, COMPLEXREGION},
        {RGN_DIFF, 75, COMPLEXREGION}, {RGN_COPY, 100, SIMPLEREGION},
    };
    for (const Case& k : cases) {
        TRegion d;
        EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.kind) << k.mode;
        EXPECT_EQ(Area(d), k.area) << k.mode;
    }
    TRegion d = a;
    EXPECT_EQ(d.Combine(a, b, 99), RGN_ERROR);
    EXPECT_EQ(d, a);
    TRegion none;
    EXPECT_EQ(CombineRgn(d, a, CreateRectRgn(20, 20, 30, 30), RGN_AND), NULLREGION);
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.Box(), (TRect{}));
}

TEST(Region, ShapesFollowTheirPixelRules) {
    // Right and bottom edges are outside.
    const TRegion r = CreateRectRgn(2, 3, 6, 8);
    EXPECT_TRUE(PtInRegion(r, 2, 3));
    EXPECT_TRUE(PtInRegion(r, 5, 7));
    EXPECT_FALSE(PtInRegion(r, 6, 7));
    EXPECT_FALSE(PtInRegion(r, 5, 8));
    // Reversed corners give the same rectangle.
    EXPECT_EQ(CreateRectRgn(6, 8, 2, 3), r);

    const TRegion e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    EXPECT_FALSE(PtInRegion(e, 19, 9));
    EXPECT_EQ(e.Box(), (TRect{0, 0, 20, 10}));
    EXPECT_NEAR(Area(e), 3.14159 * 10 * 5, 12);

    const TRegion rr = CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 20, 0));
    EXPECT_TRUE(PtInRegion(rr, 0, 20));
    EXPECT_FALSE(PtInRegion(rr, 2, 2));
    EXPECT_TRUE(PtInRegion(rr, 4, 4));
    EXPECT_TRUE(PtInRegion(rr, 39, 20));

    // A star drawn in one stroke: the centre is a hole under ALTERNATE only.
    const TPoint star[5] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    EXPECT_FALSE(PtInRegion(CreatePolygonRgn(star, 5, ALTERNATE), 50, 50));
    EXPECT_TRUE(PtInRegion(CreatePolygonRgn(star, 5, WINDING), 50, 50));
    EXPECT_TRUE(CreatePolygonRgn(star, 2, WINDING).IsEmpty());
    EXPECT_TRUE(CreatePolygonRgn(nullptr, 5, WINDING).IsEmpty());

    TRegion moved = r;
    OffsetRgn(moved, -2, -3);
    EXPECT_EQ(moved.Box(), (TRect{0, 0, 4, 5}));
    EXPECT_TRUE(RectInRegion(r, TRect{5, 7, 9, 9}));
    EXPECT_FALSE(RectInRegion(r, TRect{6, 8, 9, 9}));
}

TEST(GdiPath, KindsCloseFiguresAndValidation) {
    TGdiPath p;
    p.MoveTo({0, 0});
    p.MoveTo({1, 1}); // a lone move is replaced
    p.LineTo({5, 1});
    p.BezierTo({6, 2}, {6, 4}, {5, 5});
    p.CloseFigure();
    p.LineTo({9, 9}); // continues from the closed figure's start
    const std::vector<uint8_t> expect = {
        PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO};
    EXPECT_EQ(p.Types(), expect);
    EXPECT_EQ(p.Points()[5], QPointF(1, 1));

    TGdiPath q;
    // Rejected sequences leave the path untouched.
    EXPECT_FALSE(q.Append({{0, 0}, {1, 1}}, {PT_LINETO, PT_LINETO}));                        // no move first
    EXPECT_FALSE(q.Append({{0, 0}, {1, 1}, {2, 2}}, {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO})); // short run
    EXPECT_FALSE(q.Append({{0, 0}}, {PT_MOVETO, PT_LINETO}));                                // sizes differ
    EXPECT_FALSE(q.Append({{0, 0}, {1, 1}}, {PT_MOVETO, 0x08}));                             // unknown kind
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Append(p.Points(), p.Types()));
    EXPECT_EQ(q.Types(), p.Types());

    q.Flatten(0.1);
    for (uint8_t t : q.Types()) EXPECT_NE(t & ~PT_CLOSEFIGURE, PT_BEZIERTO);
    EXPECT_GT(q.Count(), p.Count());
    // The flattened curve stays within the tolerance of the true curve's end point.
    EXPECT_EQ(q.Points()[static_cast<size_t>(q.Count()) - 3], QPointF(5, 5));
}

} // namespace
} // namespace pemtrix
