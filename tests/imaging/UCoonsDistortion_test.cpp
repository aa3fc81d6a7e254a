// Coons distortion: the identity patch, shared corners, smooth points, flattening and the "Data"
// layout.
#include "imaging/UCoonsDistortion.h"

#include "platform/streaming/Classes.h"

#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

void Identity(TCoonsDistortion& d) {
    for (int c = 0; c < 4; ++c) d.SetCount(TCoonsCurve(c), 2);
    d.SetPoint(ccTop, 0, {0, 0});
    d.SetPoint(ccTop, 1, {1, 0});
    d.SetPoint(ccBottom, 0, {0, 1});
    d.SetPoint(ccBottom, 1, {1, 1}); // shared into right 1 and, through the corners, all eight ends
    d.SetSourceRect({0, 0, 64, 32});
    d.SetTargetRect({10, 20, 210, 120});
}

TPoint Map(TCoonsDistortion& d, int x, int y) {
    TPoint p{x, y};
    d.TransformPoint(p);
    return p;
}

} // namespace

TEST(Coons, IdentityPatchMapsLinearlyAndCornersAreShared) {
    TCoonsDistortion d;
    Identity(d);
    EXPECT_EQ(d.GetPoint(ccLeft, 0).X, 0);
    EXPECT_EQ(d.GetPoint(ccRight, 0).X, 1);
    EXPECT_EQ(d.GetPoint(ccRight, 1).Y, 1);
    EXPECT_EQ(d.GetPoint(ccLeft, 1).Y, 1);
    struct Case {
        int x, y, ex, ey;
    } cases[] = {{0, 0, 10, 20}, {64, 32, 210, 120}, {16, 8, 60, 45}, {32, 16, 110, 70}, {-16, 40, -40, 145}};
    for (const Case& c : cases) {
        const TPoint p = Map(d, c.x, c.y);
        EXPECT_EQ(p.X, c.ex) << c.x;
        EXPECT_EQ(p.Y, c.ey) << c.y;
    }
    // Moving a corner moves it on both curves (the per-curve names reach the same points).
    d.SetTopPoint(0, {0.25, 0.125});
    EXPECT_EQ(d.GetLeftPoint(0).X, 0.25);
    d.SetRightPoint(1, {0.75, 1});
    EXPECT_EQ(d.GetBottomPoint(1).X, 0.75);
    EXPECT_EQ(d.GetPoint(ccBottom, 1).X, 0.75);
    EXPECT_EQ(Map(d, 0, 0).X, 10 + 50);
    // Flattening gives the plain mapping again.
    d.ScaleByRatio(0);
    EXPECT_EQ(Map(d, 16, 8).X, 60);
    EXPECT_EQ(Map(d, 0, 0).Y, 20);
}

TEST(Coons, SmoothPointBendsThroughTheSegmentMidpoints) {
    TCoonsDistortion d;
    Identity(d);
    d.SetCount(ccTop, 3);
    d.SetPoint(ccTop, 0, {0, 0});
    d.SetPoint(ccTop, 1, {0.5, -0.25});
    d.SetPoint(ccTop, 2, {1, 0});
    const TCoonsPoint kink = d.Eval(ccTop, 0.5);
    EXPECT_DOUBLE_EQ(kink.Y, -0.25);
    d.SetFlag(ccTop, 1, true);
    // Midpoints (0.25, -0.125) and (0.75, -0.125), w = 0.5: 0.25 m0 + 0.5 p + 0.25 m1.
    const TCoonsPoint arc = d.Eval(ccTop, 0.5);
    EXPECT_DOUBLE_EQ(arc.X, 0.5);
    EXPECT_DOUBLE_EQ(arc.Y, -0.1875);
    // The neighbour of a point past the end comes from the next curve: top 3 is right 1.
    EXPECT_EQ(d.GetPoint(ccTop, 3).Y, 1);
    EXPECT_FALSE(d.GetFlag(ccTop, 7));
}

TEST(Coons, TooFewPointsOrNoSizeLeavesPointsAlone) {
    TCoonsDistortion d;
    EXPECT_EQ(Map(d, 5, 6).X, 5);
    Identity(d);
    d.SetCount(ccLeft, 1);
    EXPECT_EQ(Map(d, 5, 6).X, 5);
    Identity(d);
    d.SetCount(ccLeft, 2);
    d.SetTargetRect({3, 3, 3, 9});
    EXPECT_EQ(Map(d, 5, 6).Y, 6);
}

TEST(Coons, DataLayoutRoundTripAndHostileCounts) {
    TCoonsDistortion d, other;
    EXPECT_FALSE(d.IsSameID(&other));
    Identity(d);
    d.SetCount(ccTop, 3);
    d.SetCount(ccBottom, 3);
    d.SetPoint(ccTop, 1, {0.5, 0.0625});
    d.SetFlag(ccTop, 1, true);
    TMemoryStream m;
    d.WriteData(&m);
    EXPECT_EQ(m.Size(), 16 + 16 + 10 * 20 + 10);
    m.SetPosition(0);
    TCoonsDistortion back;
    back.ReadData(&m);
    EXPECT_TRUE(back.IsSameID(&d));
    EXPECT_EQ(back.Count(ccTop), 3);
    EXPECT_EQ(back.GetPoint(ccTop, 1).Y, 0.0625);
    EXPECT_TRUE(back.GetFlag(ccTop, 1));
    EXPECT_FALSE(back.GetFlag(ccTop, 0));

    TMemoryStream bad;
    bad.WriteBuffer(m.Memory(), 16);
    const int32_t counts[4] = {2, 2, 0x7FFFFFFF, 2};
    bad.WriteBuffer(counts, 16);
    bad.SetPosition(0);
    EXPECT_THROW(back.ReadData(&bad), EReadError);
    EXPECT_EQ(back.Count(ccTop), 3); // unchanged
}
