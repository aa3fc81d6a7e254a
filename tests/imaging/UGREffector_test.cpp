// Pixel effects on small 24- and 32-bit bitmaps, against values worked out by hand or by a plain
// reference loop.
#include "imaging/UGREffector.h"

#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pemtrix;

namespace {

using PixelFn = std::function<uint8_t(int x, int y, int channel)>;

// Builds the test bitmaps by asking fn for one byte at a time; channel is the byte's place in the
// pixel, so 0 is blue, 1 green, 2 red and 3 the fourth byte of a 32-bit pixel. f has to be pf24bit
// or pf32bit, because any other format would be addressed as three bytes per pixel.
std::unique_ptr<TBitmap> Make(TPixelFormat f, int w, int h, const PixelFn& fn) {
    auto b = std::make_unique<TBitmap>();
    b->NewImage(f, w, h);
    const int bpp = f == pf32bit ? 4 : 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c) b->ScanLine(y)[x * bpp + c] = fn(x, y, c);
    return b;
}

uint8_t Px(const TBitmap& b, int x, int y, int c) {
    const int bpp = b.PixelFormat() == pf32bit ? 4 : 3;
    return b.ScanLine(y)[x * bpp + c];
}

// 3 x 3 box blur with the edge pixels repeated, s / 9 rounded half up.
std::unique_ptr<TBitmap> ReferenceBlur(const TBitmap& s) {
    const int w = s.Width(), h = s.Height();
    return Make(s.PixelFormat(), w, h, [&](int x, int y, int c) -> uint8_t {
        if (c == 3) return 0;
        int sum = 0;
        // Clamping the neighbour's coordinates repeats the edge: at (0, 0) the corner pixel counts
        // four times, and in a bitmap one pixel wide the three columns are the same one.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += Px(s, std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1), c);
        // Doubling before the division keeps the rounding in integers: a sum of 4 gives 17 / 18 =
        // 0 and a sum of 5 gives 19 / 18 = 1. A uniform value v sums to 9v and comes back as v.
        return uint8_t((2 * sum + 9) / 18);
    });
}

// A failing ASSERT leaves just this helper, and the calling test goes on. The sizes are checked
// first so that the loops stay inside both bitmaps. The default of three channels leaves the
// fourth byte of 32-bit pixels out, which lets ReferenceBlur put 0 there.
void ExpectSame(const TBitmap& a, const TBitmap& b, int channels = 3) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(Px(a, x, y, c), Px(b, x, y, c)) << x << "," << y << "," << c;
}

// The sums wrap at 256, which puts steep steps between some neighbours: pixel (1, 1) holds 128,
// 181, 234 and, at 32 bits, 31 in the fourth byte.
const PixelFn kPattern = [](int x, int y, int c) { return uint8_t((x * 37 + y * 91 + c * 53) % 256); };

} // namespace

TEST(Effects, HslRoundTripAndRedTestedBeforeGreen) {
    double h, s, l;
    RGBToHSL(1, 1, 0, h, s, l); // red and green both maximal: the red formula gives 60
    EXPECT_DOUBLE_EQ(h, 60);
    EXPECT_DOUBLE_EQ(s, 1);
    EXPECT_DOUBLE_EQ(l, 0.5);
    RGBToHSL(1, 0, 1, h, s, l); // magenta: (G - B) / d = -1, brought to 300
    EXPECT_DOUBLE_EQ(h, 300);
    double r, g, b;
    HSLToRGB(300, 1, 0.5, r, g, b);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(g, 0);
    EXPECT_DOUBLE_EQ(b, 1);
}

TEST(Effects, TintWithWhiteGivesLuminanceAndSepiaFollowsTheHslTable) {
    auto src = Make(pf24bit, 2, 1, [](int x, int, int c) {
        return x == 0 ? uint8_t(c == 0 ? 10 : c == 1 ? 200 : 50) : 255;
    });
    TBitmap dst;
    TGREffectMonoTone e;
    e.Source = src.get();
    e.Dest = &dst;
    e.SourceRect = {0, 0, 2, 1};
    e.RefColor = 0xFFFFFF;
    e.Apply();
    // (29 x 10 + 150 x 200 + 77 x 50) shr 8 = 133.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Px(dst, 0, 0, c), 133);
    // The bytes are blue 0x66, green 0x80 and red 0xA0. With saturation 58 / 248 at lightness 133,
    // red minus blue comes to 57.06 centred on 133, which gives 104.47, 130.05 and 161.53; the
    // expected bytes are these truncated.
    e.RefColor = 0x6680A0; // sepia; values from colorsys: hue 26.9, saturation 0.234, lightness 133/255
    e.Apply();
    EXPECT_EQ(Px(dst, 0, 0, 0), 104);
    EXPECT_EQ(Px(dst, 0, 0, 1), 130);
    EXPECT_EQ(Px(dst, 0, 0, 2), 161);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Px(dst, 1, 0, c), 255);
}

TEST(Effects, LightTable) {
    struct Case {
        int brightness, contrast, j, expected;
    } cases[] = {
        {0, 0, 0, 0},      {0, 0, 77, 77},     {0, 0, 255, 255},   // identity
        {20, 0, 100, 151}, {20, 0, 210, 255},                      // j + 51, clamped
        {0, -50, 0, 64},   {0, -50, 100, 114}, {0, -50, 255, 191}, // j / 2 + 63.75
        {0, 100, 127, 0},  {0, 100, 128, 255},                     // threshold at 0.5
        {100, 0, 0, 255},  {-100, 0, 255, 0},  {300, 0, 0, 255},   // clamped to [-1, 1]
    };
    // Brightness is a percentage of 255: 20 adds 51, so 100 becomes 151 and 210 stops at 255.
    // Contrast scales the distance from the middle, and -50 halves it: 100 gives 50 + 63.75 =
    // 113.75, rounded to 114. At contrast 100 the middle falls between 127 and 128, which go to 0
    // and 255.
    for (const Case& c : cases)
        EXPECT_EQ(BuildLightTable(c.brightness, c.contrast)[c.j], c.expected)
            << c.brightness << " " << c.contrast << " " << c.j;
}

TEST(Effects, BrightnessContrastWritesOnlyColourBytesOfTheRectangle) {
    auto src = Make(pf32bit, 4, 3, kPattern);
    TBitmap dst;
    TGREffectBrightnessContrast e;
    e.Source = src.get();
    e.Dest = &dst;
    e.SourceRect = {1, 1, 4, 3};
    e.Brightness = 20;
    e.Apply();
    ASSERT_EQ(dst.PixelFormat(), pf32bit);
    ASSERT_EQ(dst.Width(), 3);
    ASSERT_EQ(dst.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Px(dst, x, y, c), std::min(255, Px(*src, x + 1, y + 1, c) + 51));
            // kPattern gives a nonzero fourth byte throughout this rectangle, so a 0 here shows
            // that it was not copied from the source.
            EXPECT_EQ(Px(dst, x, y, 3), 0);
        }
}

TEST(Effects, BlurMatchesTheReferenceForEachPassCountAndShape) {
    for (TPixelFormat f : {pf24bit, pf32bit})
        for (auto [w, h] : {std::pair{5, 4}, {1, 4}, {5, 1}, {1, 1}, {2, 2}}) {
            auto src = Make(f, w, h, kPattern);
            std::unique_ptr<TBitmap> expected = ReferenceBlur(*src);
            for (int passes = 1; passes <= 3; ++passes) {
                TBitmap dst;
                TGREffectBlur e;
                e.Source = src.get();
                e.Dest = &dst;
                e.SourceRect = {0, 0, w, h};
                e.PassCount = passes;
                e.Apply();
                SCOPED_TRACE(testing::Message() << w << "x" << h << " passes " << passes);
                ExpectSame(dst, *expected);
                // The reference advances one blur per round, while the effect starts again from
                // src with a higher PassCount. Rounding to bytes between passes is therefore part
                // of what has to match.
                expected = ReferenceBlur(*expected);
            }
        }
}

TEST(Effects, OneRowOrColumnBlursToItselfWhenFlatAlongIt) {
    auto src = Make(pf24bit, 1, 6, [](int, int, int c) { return uint8_t(40 + c); });
    TBitmap dst;
    TGREffectBlur e;
    e.Source = src.get();
    e.Dest = &dst;
    e.SourceRect = {0, 0, 1, 6};
    e.Apply();
    ExpectSame(dst, *src);
}

TEST(Effects, BlurOfASubRectangleAndInPlace) {
    auto src = Make(pf24bit, 6, 5, kPattern);
    // The part is cut out before it is blurred, so the reference repeats the rectangle's own edge
    // pixels. An effect that averaged in source pixels from outside the rectangle would differ.
    auto part = Make(pf24bit, 3, 2, [&](int x, int y, int c) { return Px(*src, x + 2, y + 1, c); });
    TBitmap dst;
    TGREffectBlur e;
    e.Source = src.get();
    e.Dest = &dst;
    e.SourceRect = {2, 1, 5, 3};
    e.Apply();
    ExpectSame(dst, *ReferenceBlur(*part));
    // Source and Dest the same bitmap: the source pixels are read before they are replaced.
    auto expected = ReferenceBlur(*src);
    e.Dest = src.get();
    e.SourceRect = {0, 0, 6, 5};
    e.Apply();
    ExpectSame(*src, *expected);
}

TEST(Effects, UnsharpMaskSharpensEdgesAndKeepsFlatAreas) {
    auto src = Make(pf24bit, 4, 1, [](int x, int, int) { return uint8_t(x < 2 ? 50 : 200); });
    TBitmap dst;
    TGREffectUnsharpMask e;
    e.Source = src.get();
    e.Dest = &dst;
    e.SourceRect = {0, 0, 4, 1};
    e.Amount = 1; // one blur pass, as BlurCount -1 asks
    e.Apply();
    // Blurred row 50 100 150 200; 2 x source - blurred = 50 0 250 200.
    const int expected[] = {50, 0, 250, 200};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Px(dst, x, 0, c), expected[x]);
    auto flat = Make(pf24bit, 3, 3, [](int, int, int) { return uint8_t(99); });
    e.Source = flat.get();
    e.SourceRect = {0, 0, 3, 3};
    // In a flat area the blurred value equals the source, so their difference is 0 and the amount
    // has no effect.
    e.Amount = 2.4;
    e.Apply();
    ExpectSame(dst, *flat);
}

TEST(Effects, ColourChange) {
    // 24 bits: blue 0x30, green 0x20, red 0x10 is the colour 0x302010.
    auto src = Make(pf24bit, 2, 1, [](int x, int, int c) { return uint8_t(x == 0 ? 0x30 - 0x10 * c : 7); });
    TBitmap dst;
    TGREffectColorChange e;
    e.Source = src.get();
    e.Dest = &dst;
    e.SourceRect = {0, 0, 2, 1};
    e.FromColor = 0x302010;
    e.ToColor = 0x0000FF; // red
    e.Apply();
    EXPECT_EQ(Px(dst, 0, 0, 0), 0);
    EXPECT_EQ(Px(dst, 0, 0, 1), 0);
    EXPECT_EQ(Px(dst, 0, 0, 2), 255);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Px(dst, 1, 0, c), 7);

    // 32 bits: only the colour bytes are compared; the fourth byte is kept, matched or not.
    for (uint8_t fourth : {uint8_t(0), uint8_t(9), uint8_t(0xFF)}) {
        auto s32 = Make(pf32bit, 2, 1, [&](int x, int, int c) {
            return c == 3 ? fourth : x == 0 ? uint8_t(0x30 - 0x10 * c) : uint8_t(0x31);
        });
        e.Source = s32.get();
        e.SourceRect = {0, 0, 2, 1};
        e.Apply();
        EXPECT_EQ(Px(dst, 0, 0, 0), 0) << int(fourth);
        EXPECT_EQ(Px(dst, 0, 0, 1), 0) << int(fourth);
        EXPECT_EQ(Px(dst, 0, 0, 2), 255) << int(fourth);
        EXPECT_EQ(Px(dst, 0, 0, 3), fourth);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(Px(dst, 1, 0, c), Px(*s32, 1, 0, c)) << int(fourth);
    }

    // A 32-bit bitmap painted on through its canvas.
    TBitmap painted;
    painted.NewImage(pf32bit, 3, 2);
    painted.Canvas()->Brush()->SetColor(0x302010);
    // The fill covers columns 0 and 1; column 2 keeps its initial pixels and must pass through
    // unchanged. Whatever the fill leaves in the fourth byte must not prevent the match.
    painted.Canvas()->FillRect(TRect{0, 0, 2, 2});
    e.Source = &painted;
    e.SourceRect = {0, 0, 3, 2};
    e.Apply();
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(dst.Pixel(0, y), TColor(0x0000FF)) << y;
        EXPECT_EQ(dst.Pixel(1, y), TColor(0x0000FF)) << y;
        EXPECT_EQ(dst.Pixel(2, y), painted.Pixel(2, y)) << y;
    }
}

TEST(Effects, UnsupportedOrBadInputLeavesDestAlone) {
    TBitmap dst;
    dst.NewImage(pf24bit, 2, 2);
    dst.ScanLine(0)[0] = 42;
    // The 42 marks the old content of dst. Taking the effect by its base class lets the blur and
    // the unsharp mask share the check.
    auto check = [&](TGREffector& e) {
        e.Apply();
        EXPECT_EQ(dst.Width(), 2);
        EXPECT_EQ(dst.ScanLine(0)[0], 42);
    };
    TBitmap eight;
    eight.NewImage(pf8bit, 4, 4);
    auto src = Make(pf24bit, 4, 4, kPattern);
    TGREffectBlur blur;
    blur.Dest = &dst;
    blur.Source = &eight;
    blur.SourceRect = {0, 0, 4, 4};
    check(blur);
    blur.Source = src.get();
    // These rectangles stick out of the 4 x 4 source by one pixel on the left, the right and the
    // bottom. The whole call is refused; the rectangle is not clipped.
    for (TRect r : {TRect{-1, 0, 2, 2}, TRect{3, 3, 5, 4}, TRect{0, 0, 4, 5}}) {
        blur.SourceRect = r;
        check(blur);
    }
    TGREffectUnsharpMask sharp;
    sharp.Dest = &dst;
    sharp.Source = src.get();
    sharp.SourceRect = {2, 2, 6, 6};
    check(sharp);
    // An empty rectangle gives an empty destination.
    blur.SourceRect = {1, 1, 1, 3};
    blur.Apply();
    EXPECT_TRUE(dst.Empty());
}
