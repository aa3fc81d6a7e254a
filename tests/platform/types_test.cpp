/*
 * Checks the numeric, rectangle and colour primitives at the points where their rules are easy to
 * get wrong: ties in rounding, overflow, exclusive edges, 32-bit wrapping and the byte order of
 * colours. The rounding and MulDiv tests run tables that put neighbouring rules side by side on
 * the same operands. The rectangle test reuses one variable, so its checks depend on the call just
 * before them.
 */
#include "platform/base/SysUtils.h"
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace pemtrix;

TEST(Round, HalvesGoToEvenNeighbour) {
    // 1e15 + 0.5 is held exactly in a double, so it is a true tie and goes to the even
    // 1000000000000000. The last row is the largest double below 0.5; adding 0.5 and taking the
    // floor would wrongly give 1.
    struct Case {
        double in;
        int64_t out;
    } cases[] = {{0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {3.5, 4},
                 {-0.5, 0},
                 {-1.5, -2},
                 {-2.5, -2},
                 {2.4999, 2},
                 {2.5001, 3},
                 {-2.5001, -3},
                 {1e15 + 0.5, 1000000000000000},
                 {0.49999999999999994, 0}};
    for (const auto& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(Round, HalfAwayAndTruncate) {
    struct Case {
        double in;
        int64_t away, trunc;
    } cases[] = {{0.5, 1, 0}, {2.5, 3, 2}, {-2.5, -3, -2}, {-0.4, 0, 0}, {-1.7, -2, -1}, {1.9999, 2, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfAway(c.in), c.away) << c.in;
        EXPECT_EQ(Trunc(c.in), c.trunc) << c.in;
    }
}

TEST(Round, UnrepresentableValuesRaise) {
    EXPECT_THROW(Round(std::nan("")), EInvalidOp);
    // 1e19 is beyond the int64_t maximum of about 9.22e18.
    EXPECT_THROW(Round(1e19), EInvalidOp);
    EXPECT_THROW(Trunc(-1e300), EInvalidOp);
    EXPECT_THROW(RoundHalfAway(INFINITY), EInvalidOp);
    // -2^63 is exactly representable as a double and is the lowest int64_t, so it must not be
    // refused.
    EXPECT_EQ(Trunc(-9223372036854775808.0), INT64_MIN);
}

TEST(MulDiv, RoundsHalfAwayWithWideIntermediate) {
    // out: MulDiv, the Delphi rule (-1 on overflow; only where the operands fit in 32 bits);
    // clamped: MulDivClamped on the same operands.
    struct Case {
        // Held in 64 bits so that rows can go beyond the int range. With INT64_MAX three times the
        // product does not even fit in 64 bits, yet the clamped result must still be right.
        int64_t a, b, c;
        // A zero divisor gives -1 from both functions. They part on overflow: 2000000000 * 2 / 1
        // gives -1 from one and INT32_MAX from the other. A -1 from MulDiv can also be a true
        // quotient, so it does not prove an error.
        int out, clamped;
    } cases[] = {
        {10, 10, 3, 33, 33},
        {10, 10, 6, 17, 17},
        {5, 1, 2, 3, 3},
        {-5, 1, 2, -3, -3},
        {5, -1, 2, -3, -3},
        {-5, -1, 2, 3, 3},
        {7, 3, 0, -1, -1},
        {0, 5, 7, 0, 0},
        {1, 1, 3, 0, 0},
        {2, 1, 3, 1, 1},
        {100000, 100000, 100000, 100000, 100000},
        {2000000000, 2, 4, 1000000000, 1000000000},
        {2000000000, 2, 1, -1, INT32_MAX},
        {INT32_MIN, 1, 1, INT32_MIN, INT32_MIN},
        {INT32_MIN, -1, 1, -1, INT32_MAX},
        {INT32_MIN, 1, -1, -1, INT32_MAX},
        {-2147483647, 2, 2, -2147483647, -2147483647},
        {96, 1440, 2540, 54, 54},
        {-2000000000, 3, 1, -1, INT32_MIN},
        {INT64_MAX, INT64_MAX, INT64_MAX, -1, INT32_MAX},
        {INT64_MIN, 3, 2, -1, INT32_MIN},
        {int64_t(1) << 40, 3, int64_t(1) << 20, -1, 3145728},
    };
    for (const auto& c : cases) {
        // True only if the operands survive the cast to 32 bits; otherwise the int parameters
        // would cut them, and the row's out value is not compared.
        if (c.a == int32_t(c.a) && c.b == int32_t(c.b) && c.c == int32_t(c.c)) {
            EXPECT_EQ(MulDiv(int(c.a), int(c.b), int(c.c)), c.out) << c.a << "*" << c.b << "/" << c.c;
        }
        EXPECT_EQ(MulDivClamped(c.a, c.b, c.c), c.clamped) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(Rect, IntersectUnionAndPointTests) {
    TRect r;
    EXPECT_TRUE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
    EXPECT_EQ(r, Rect(5, 5, 10, 10));
    // Touching edges do not overlap: right and bottom are exclusive.
    EXPECT_FALSE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
    // A failed intersection still writes its output, replacing the rectangle left from the call
    // above.
    EXPECT_TRUE(IsRectEmpty(r));
    // An empty rectangle adds nothing to a union; if its corner counted, the result would start at
    // (0, 0).
    EXPECT_TRUE(UnionRect(r, Rect(0, 0, 0, 0), Rect(3, 4, 5, 6)));
    EXPECT_EQ(r, Rect(3, 4, 5, 6));
    EXPECT_TRUE(UnionRect(r, Rect(0, 0, 2, 2), Rect(3, 4, 5, 6)));
    EXPECT_EQ(r, Rect(0, 0, 5, 6));
    EXPECT_TRUE(PtInRect(Rect(0, 0, 10, 10), Point(0, 0)));
    EXPECT_FALSE(PtInRect(Rect(0, 0, 10, 10), Point(10, 5)));
    EXPECT_FALSE(PtInRect(Rect(0, 0, 10, 10), Point(5, 10)));
    // The last two arguments are width and height, so right is 2 + 4 and bottom 3 + 5.
    EXPECT_EQ(Bounds(2, 3, 4, 5), Rect(2, 3, 6, 8));
    r = Rect(1, 1, 3, 3);
    // Inflating moves both sides outwards, giving (0, -1, 4, 5); the offset then adds 10 to left
    // and right.
    InflateRect(r, 1, 2);
    OffsetRect(r, 10, 0);
    EXPECT_EQ(r, Rect(10, -1, 14, 5));
    // Coordinates wrap in 32 bits, as the platform's integer arithmetic does.
    r = Rect(-2000000000, 0, 2000000000, 10);
    OffsetRect(r, 2000000000, 0);
    EXPECT_EQ(r.Left, 0);
    // The sum 4000000000 wraps to -294967296, so right ends up below left.
    EXPECT_EQ(r.Right, int(4000000000u - 4294967296u));
    EXPECT_EQ(Rect(-2000000000, 0, 2000000000, 1).Width(), int(4000000000u - 4294967296u));
}

TEST(Color, ComponentsAndIdents) {
    // Red sits in the lowest byte and blue in the third, so the hex value reads in reverse order
    // of the arguments.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    // System colours have the top bit set and are negative as a signed TColor, hence the cast
    // before comparing.
    EXPECT_EQ(uint32_t(clBtnFace), 0x8000000Fu);
    EXPECT_EQ(uint32_t(clInfoBk), 0x80000018u);
    std::string ident;
    // ASSERT stops the test here on failure, as ident would have no meaningful name to compare.
    ASSERT_TRUE(ColorToIdent(clMoneyGreen, ident));
    EXPECT_EQ(ident, "clMoneyGreen");
    ASSERT_TRUE(ColorToIdent(clBtnFace, ident));
    EXPECT_EQ(ident, "clBtnFace");
    EXPECT_FALSE(ColorToIdent(0x123456, ident));
    TColor c;
    // Names are looked up without regard to case.
    ASSERT_TRUE(IdentToColor("CLWINDOWTEXT", c));
    EXPECT_EQ(c, clWindowText);
    EXPECT_FALSE(IdentToColor("clNoSuchColour", c));
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(ColorToString(clNone), "clNone");
    EXPECT_EQ(StringToColor("$00FF8000"), 0xFF8000);
    EXPECT_EQ(StringToColor("clRed"), clRed);
    EXPECT_THROW(StringToColor("reddish"), EConvertError);
}

TEST(Color, QtConversion) {
    QColor q = ToQColor(RGB(10, 20, 30));
    EXPECT_EQ(q.red(), 10);
    EXPECT_EQ(q.green(), 20);
    EXPECT_EQ(q.blue(), 30);
    EXPECT_EQ(q.alpha(), 255);
    // clNone converts to a fully transparent colour, unlike the opaque one above.
    EXPECT_EQ(ToQColor(clNone).alpha(), 0);
    EXPECT_EQ(FromQColor(QColor(1, 2, 3)), RGB(1, 2, 3));
    // System colours resolve to an RGB value without the system bit.
    EXPECT_GE(ColorToRGB(clWindow), 0);
    EXPECT_EQ(ColorToRGB(0x00ABCDEF), 0x00ABCDEF);
}
