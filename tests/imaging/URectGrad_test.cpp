// Gradient tiles: the maps against their analytic forms, the ramp against hand-worked values, and
// painting through a bitmap canvas.
#include "imaging/URectGrad.h"

#include "imaging/UGRResample.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace pemtrix;

namespace {

constexpr double kPi = std::numbers::pi;

uint32_t TilePixel(int row, int col) {
    const uint8_t* p = GradientTile()->ScanLine(row) + 3 * col;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16; // as a TColor
}

int MapAt(const TGradFill& f, int row, int col) {
    return f.Map()[size_t(row * kGradTileSize + col)];
}

double X(int col) {
    return 2.0 * col / 127 - 1;
}

} // namespace

TEST(Gradient, TablesAndRampIndex) {
    const TGradTables& t = GradientTables();
    EXPECT_EQ(t.Distance[0], 367831);  // corner cell: Round(Hypot(63.5, 63.5) x 4096)
    EXPECT_EQ(t.Angle[0], -9651);      // Round(-3 pi / 4 x 4096) = Round(-9651.1)
    EXPECT_EQ(t.Distance[2079], 2896); // centre cell (63, 63): Round(0.7071 x 4096)
    EXPECT_EQ(TGradFill::RampIndex(-5, 0, kGradRadius), 0);
    EXPECT_EQ(TGradFill::RampIndex(kGradRadius, 0, kGradRadius), 1023);
    EXPECT_EQ(TGradFill::RampIndex(kGradRadius - 1, 0, kGradRadius), 1023); // MulDiv gives 1024
    EXPECT_EQ(TGradFill::RampIndex(2896, 0, kGradRadius), 8);               // 8.06
    EXPECT_EQ(TGradFill::RampIndex(0, -12868, 12868), 512);
}

TEST(Gradient, RampInterpolatesByTruncation) {
    TGradFillAngled f;
    f.SetCount(2);
    f.SetColor(0, 0xFFFFFF);
    f.SetColor(1, 0x000000);
    EXPECT_EQ(f.ColorAt(0, 1024), 0xFFFFFF);
    // x = 1023 / 1024: Trunc(0.999 x -255) + 255 = 1; the far end never reaches black exactly.
    EXPECT_EQ(f.ColorAt(1023, 1024), 0x010101);
    // x = 0.5: Trunc(-127.5) + 255 = 128.
    EXPECT_EQ(f.ColorAt(512, 1024), 0x808080);
    f.Reverse = true;
    EXPECT_EQ(f.ColorAt(1023, 1024), 0xFFFFFF);
    f.Reverse = false;
    f.SetColor(0, 0xFF0000);
    f.SetColor(1, 0x0000FF);
    // Blue from 255 to 0, red from 0 to 255, at x = 0.25: red Trunc(63.75) = 63, blue 255 + Trunc(-63.75) =
    // 192.
    EXPECT_EQ(f.ColorAt(256, 1024), 0xC0003F);
}

TEST(Gradient, LinearAndBoxMapsFollowTheirAnalyticForms) {
    for (int angle : {0, 30, 45, 90, 135, 200, 270, 315}) {
        TGradFillAngled lin;
        lin.SetAngle(angle);
        lin.PrepareMap();
        TGradFillDiamond box;
        box.SetAngle(angle);
        box.PrepareMap();
        const double t = (360 - angle) * kPi / 180, c = std::cos(t), s = std::sin(t);
        const double m = std::max(std::abs(c), std::abs(s));
        for (int row = 0; row < 128; ++row)
            for (int col = 0; col < 128; ++col) {
                const double x = X(col), y = X(row);
                const double l = std::clamp(512 + 512 * m * (y * c + x * s), 0.0, 1023.0);
                ASSERT_NEAR(MapAt(lin, row, col), l, 1.5) << angle << " " << row << " " << col;
                const double b = std::clamp(
                    1024 * m * std::max(std::abs(y * c + x * s), std::abs(x * c - y * s)), 0.0, 1023.0);
                ASSERT_NEAR(MapAt(box, row, col), b, 2.0) << angle << " " << row << " " << col;
            }
    }
}

TEST(Gradient, CircleAndConeMapsFollowTheirAnalyticForms) {
    TGradFillCircle circle;
    circle.PrepareMap();
    EXPECT_EQ(MapAt(circle, 0, 0), 1023);
    EXPECT_EQ(MapAt(circle, 127, 0), 1023);
    EXPECT_EQ(MapAt(circle, 64, 63), 8);
    for (int offsetDeg : {0, 90, 200}) {
        TGradFillCone cone;
        cone.SetAngle(offsetDeg);
        cone.PrepareMap();
        for (int row = 0; row < 128; ++row)
            for (int col = 0; col < 128; ++col) {
                const double d = std::hypot(col - 63.5, row - 63.5) * 4096;
                ASSERT_NEAR(MapAt(circle, row, col), std::min(1023.0, d * 1024 / kGradRadius), 1.0);
                double n = std::atan2(col - 63.5, row - 63.5) * 4096 + cone.AngleOffset();
                while (n < -12868) n += 25736;
                while (n > 12868) n -= 25736;
                const double e = std::min(1023.0, (n + 12868) * 1024 / 25736);
                const double diff = std::abs(MapAt(cone, row, col) - e);
                ASSERT_TRUE(diff <= 1.0 || diff >= 1022) << offsetDeg << " " << row << " " << col;
            }
    }
}

TEST(Gradient, AngleNormalisation) {
    struct Case {
        int set, expected;
    } cases[] = {{-90, 270}, {450, 90}, {360, 360}, {-720, 0}, {725, 5}};
    for (const Case& c : cases) {
        TGradFillCone cone;
        cone.SetAngle(c.set);
        EXPECT_EQ(cone.Angle(), c.expected);
        EXPECT_EQ(cone.AngleOffset(), int(std::lround(c.expected * kPi / 180 * 4096)));
    }
    TGradFillAngled a0, a360;
    a0.SetAngle(0);
    a360.SetAngle(360);
    a0.PrepareMap();
    a360.PrepareMap();
    EXPECT_EQ(a0.Map(), a360.Map());
}

TEST(Gradient, ColourListGrowsAndConeRingCloses) {
    TGradFillCone f;
    f.SetColor(299, 0x123456);
    EXPECT_EQ(f.Count(), 300);
    EXPECT_EQ(f.Color(299), 0x123456);
    EXPECT_EQ(f.Color(5), 0);
    f.SetCount(2);
    f.SetColor(0, 0xFFFFFF);
    f.SetColor(1, 0);
    f.PrepareColors();
    // Three ramp colours white, black, white: entry 1023 is x = 2046 / 1024, 254 from black.
    EXPECT_EQ(f.Ramp()[0], 255);
    EXPECT_EQ(f.Ramp()[3 * 512], 0);
    EXPECT_EQ(f.Ramp()[3 * 1023], 254);
    EXPECT_EQ(f.Count(), 2);
}

TEST(Gradient, PaintedTiles) {
    TBitmap bmp;
    bmp.NewImage(pf24bit, 128, 128);
    const std::vector<TColor> wb = {0xFFFFFF, 0x000000};
    PaintGradient(bmp.Canvas(), {0, 0, 128, 128}, wb, 270, rgkSimple);
    for (int row : {0, 77, 127}) {
        EXPECT_EQ(TilePixel(row, 0), 0xFFFFFF);
        EXPECT_EQ(TilePixel(row, 127), 0x010101);
    }
    // The tile is drawn at its own size: the bitmap holds the same pixels, a white top-left one
    // included.
    struct Drawn {
        std::vector<TColor> colors;
        int angle;
        rgGradationKind kind;
    } drawn[] = {{{0xFFFFFF, 0x102030}, 200, rgkConeClockwise}, {wb, 315, rgkSimple}};
    for (const Drawn& d : drawn) {
        PaintGradient(bmp.Canvas(), {0, 0, 128, 128}, d.colors, d.angle, d.kind);
        for (int row = 0; row < 128; row += 9)
            for (int col = 0; col < 128; col += 7) {
                ASSERT_EQ(uint32_t(bmp.Pixel(col, row)), TilePixel(row, col)) << d.kind;
            }
    }
    EXPECT_EQ(TilePixel(0, 0), 0xFFFFFFu);
    PaintGradient(bmp.Canvas(), {0, 0, 128, 128}, wb, 0, rgkSimple);
    EXPECT_EQ(TilePixel(0, 50), 0xFFFFFF);
    EXPECT_EQ(TilePixel(127, 50), 0x010101);

    PaintGradient(bmp.Canvas(), {0, 0, 64, 64}, {0x3366CC}, 45, rgkBoxToCenter);
    for (int row = 0; row < 128; row += 5)
        for (int col = 0; col < 128; col += 3) ASSERT_EQ(TilePixel(row, col), 0x3366CC);

    // To the rim runs the ramp backwards: the corners take the first colour, the centre the last.
    PaintGradient(bmp.Canvas(), {0, 0, 128, 128}, wb, 0, rgkCircleToRim);
    EXPECT_EQ(TilePixel(0, 0), 0xFFFFFF);
    EXPECT_LT(TilePixel(63, 63) & 0xFF, 8);
    PaintGradient(bmp.Canvas(), {0, 0, 128, 128}, wb, 0, rgkCircleToCenter);
    EXPECT_EQ(TilePixel(0, 0), 0x010101);
    EXPECT_EQ(TilePixel(63, 63), 0xFEFEFE); // index 8: 255 + Trunc(8 / 1024 x -255) = 254
}

// On a printer the tile is resampled smoothly to the whole rectangle, in column bands that keep
// every bitmap within the pixel limit, and the pixels are those of one resampling of the tile.
TEST(Gradient, PrinterPathResamplesInBandsWithinThePixelLimit) {
    const struct {
        int w, h;
        int64_t limit; // 0: the cap
        rgGradationKind kind;
    } cases[] = {
        {300, 1000, 60000, rgkCircleToRim},   // five bands, the rectangle five times the limit
        {200, 2000, 30000, rgkConeClockwise}, // uneven last band
        {300, 1000, 0, rgkSimple},            // one band
        {90, 60, 0, rgkBoxToCenter},          // reduced both ways
        {140, 100, 0, rgkSimple},             // wider, reduced down
    };
    const std::vector<TColor> colors = {0xFF0000, 0x00FF80, 0x2040C0};
    for (const auto& c : cases) {
        TBitmap page;
        page.NewImage(pf24bit, c.w + 7, c.h + 5);
        page.Canvas()->SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
        page.Canvas()->Brush()->SetColor(0x123456);
        page.Canvas()->FillRect(TRect{0, 0, c.w + 7, c.h + 5});
        SetImagePixelLimit(c.limit);
        try {
            PaintGradient(page.Canvas(), {4, 3, 4 + c.w, 3 + c.h}, colors, 30, c.kind);
        } catch (const Exception& e) {
            ADD_FAILURE() << c.w << "x" << c.h << ": " << e.Message();
        }
        SetImagePixelLimit(0);
        TBitmap whole;
        whole.NewImage(pf24bit, c.w, c.h);
        ResizeToBitmap(&whole, GradientTile(), rfLinear);
        for (int y = 0; y < c.h + 5; ++y)
            for (int x = 0; x < c.w + 7; ++x) {
                const bool inside = x >= 4 && x < 4 + c.w && y >= 3 && y < 3 + c.h;
                const TColor want = inside ? whole.Pixel(x - 4, y - 3) : TColor(0x123456);
                ASSERT_EQ(page.Pixel(x, y), want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

TEST(Gradient, NoColoursOrEmptyRectanglePaintsNothing) {
    TBitmap bmp;
    bmp.NewImage(pf24bit, 8, 8);
    bmp.ScanLine(3)[3] = 77;
    PaintGradient(bmp.Canvas(), {0, 0, 8, 8}, {}, 0, rgkSimple);
    PaintGradient(bmp.Canvas(), {0, 0, 8, 8}, {}, 0, rgkConeClockwise);
    PaintGradient(bmp.Canvas(), {5, 5, 2, 8}, {0xFFFFFF}, 0, rgkSimple);
    EXPECT_EQ(bmp.Pixel(1, 3), TColor(77 << 16));
    EXPECT_EQ(bmp.Pixel(0, 0), TColor(0));
    TGradFillAngled f; // no colours: the ramp is black, nothing outside the list is read
    f.PrepareColors();
    EXPECT_EQ(f.ColorAt(500, 1024), 0);
}
