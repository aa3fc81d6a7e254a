// Rotation of integer points about a centre.
#include "imaging/UTransformer.h"

#include <gtest/gtest.h>

using namespace pemtrix;

TEST(Rotator, QuarterTurnsAndRounding) {
    TRotator r;
    r.CenterX = 10;
    r.CenterY = 20;
    struct Case {
        int angle, x, y, ex, ey;
    } cases[] = {
        {0, 15, 20, 15, 20},
        {90, 15, 20, 10, 25}, // clockwise on the screen: right of the centre goes below
                              // it
        {180, 15, 21, 5, 19},
        {270, 15, 20, 10, 15},
        {-90, 15, 20, 10, 15},
        {45, 11, 20, 11, 21}, // (0.7071, 0.7071) rounds to (1, 1)
        // cos 60 degrees is 0.5000000000000001: rounded, not truncated, both ways from zero.
        {60, 11, 20, 11, 21},
        {60, 9, 20, 9, 19},
        // sin 30 degrees is 0.49999999999999994: it stays below the half, so 0 (adding a half
        // and taking the floor would give 1).
        {30, 11, 20, 11, 20},
        {30, 9, 20, 9, 20},
    };
    for (const Case& c : cases) {
        r.SetAngle(c.angle);
        TPoint p{c.x, c.y};
        r.TransformPoint(p);
        EXPECT_EQ(p.X, c.ex) << c.angle;
        EXPECT_EQ(p.Y, c.ey) << c.angle;
    }
    r.SetAngle(90);
    std::vector<TPoint> stroke = {{10, 20}, {12, 20}, {10, 23}};
    r.TransformStroke(stroke);
    EXPECT_EQ(stroke[0].X, 10);
    EXPECT_EQ(stroke[1].Y, 22);
    EXPECT_EQ(stroke[2].X, 7);
}
