// Blending through an alpha map and the clipping of copies, on small bitmaps.
#include "imaging/UGRBlender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace pemtrix;

namespace {

std::unique_ptr<TBitmap> Make(TPixelFormat f, int w, int h, uint8_t fill) {
    auto b = std::make_unique<TBitmap>();
    b->NewImage(f, w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < b->BytesPerLine(); ++i) b->ScanLine(y)[i] = fill;
    return b;
}

struct Scene {
    std::unique_ptr<TBitmap> src, dst, map;
    TGRBlendAlphaMapRatio blend;
    Scene(TPixelFormat f, int w, int h, uint8_t s, uint8_t d, uint8_t m, int ratio)
        : src(Make(f, w, h, s)), dst(Make(f, w, h, d)), map(Make(pf8bit, w, h, m)) {
        blend.Source = src.get();
        blend.Dest = dst.get();
        blend.AlphaMap = map.get();
        blend.SourceRect = blend.DestRect = blend.AlphaMapRect = TRect{0, 0, w, h};
        blend.Ratio = ratio;
    }
};

} // namespace

// Runs f once with each vector unit the blend can use (those the processor lacks fall back to the
// next narrower one), naming the unit in failures.
template <class F> void WithEachVectorUnit(F f) {
    for (TVectorUnit unit : {vuAVX512, vuAVX2, vuNone}) {
        SCOPED_TRACE(testing::Message() << "vector unit " << int(unit));
        TVectorUnit before = LimitVectorUnit(unit);
        f();
        LimitVectorUnit(before);
    }
}

TEST(Blend, EveryCoverageSourceAndDestinationMatchesTheTable) {
    // Every (source, destination) byte pair at every coverage k (ratio 100 makes k the map byte):
    // row k holds the 65536 pairs in its channel bytes, and each must become
    // d + BlendTable[k][s - d + 255] in byte arithmetic. 32-bit pixels keep their fourth byte.
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(testing::Message() << PixelFormatBits(format) << " bits");
        const int bpp = format == pf32bit ? 4 : 3;
        const int w = (65536 + 2) / 3;
        Scene sc(format, w, 256, 0, 0, 0, 100);
        auto pairAt = [&](int x, int c) { return (3 * x + c) & 0xFFFF; }; // s in the high byte, d in the low
        WithEachVectorUnit([&] {
            for (int k = 0; k < 256; ++k) {
                uint8_t* s = sc.src->ScanLine(k);
                uint8_t* d = sc.dst->ScanLine(k);
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        s[bpp * x + c] = uint8_t(pairAt(x, c) >> 8);
                        d[bpp * x + c] = uint8_t(pairAt(x, c));
                    }
                    if (bpp == 4) s[4 * x + 3] = 0xEE, d[4 * x + 3] = uint8_t(x);
                }
                std::memset(sc.map->ScanLine(k), k, size_t(w));
            }
            sc.blend.Blend();
            for (int k = 0; k < 256; ++k) {
                const uint8_t* d = sc.dst->ScanLine(k);
                int bad = 0;
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        const int sv = pairAt(x, c) >> 8, dv = pairAt(x, c) & 0xFF;
                        bad += d[bpp * x + c] != uint8_t(dv + BlendTable[k][sv - dv + 255]);
                    }
                    if (bpp == 4) bad += d[4 * x + 3] != uint8_t(x);
                }
                ASSERT_EQ(bad, 0) << "coverage " << k;
            }
        });
    }
}

TEST(Blend, CoverageIsTheMapByteTimesTheRatio) {
    // Full source over an empty destination, and the other way round: each channel becomes
    // k = MulDiv(m, ratio, 100), and 255 - k, for every map byte m at every ratio.
    const int w = 256 + 37;
    Scene up(pf24bit, w, 1, 255, 0, 0, 0), down(pf24bit, w, 1, 0, 255, 0, 0);
    for (int x = 0; x < w; ++x) up.map->ScanLine(0)[x] = down.map->ScanLine(0)[x] = uint8_t(x);
    WithEachVectorUnit([&] {
        for (int ratio = -1; ratio <= 101; ++ratio) {
            std::memset(up.dst->ScanLine(0), 0, size_t(w) * 3);
            std::memset(down.dst->ScanLine(0), 255, size_t(w) * 3);
            up.blend.Ratio = down.blend.Ratio = ratio;
            up.blend.Blend();
            down.blend.Blend();
            for (int x = 0; x < w; ++x) {
                const int k = MulDiv(x & 255, std::clamp(ratio, 0, 100), 100);
                ASSERT_EQ(up.dst->ScanLine(0)[3 * x + 2], k) << "map " << x << " ratio " << ratio;
                ASSERT_EQ(down.dst->ScanLine(0)[3 * x], 255 - k) << "map " << x << " ratio " << ratio;
            }
        }
    });
}

TEST(Blend, RatioAndCoverageCases) {
    struct {
        uint8_t s, d, m;
        int ratio;
        uint8_t want;
    } cases[] = {
        {200, 17, 255, 100, 200}, // full coverage at 100 %: a copy
        {255, 0, 255, 50, 128},   // k = MulDiv(255, 50, 100) = 128
        {0, 255, 255, 50, 127},   // step trunc(128 * -255 / 255) = -128
        {255, 0, 0, 100, 0},      // no coverage
        {255, 0, 255, 0, 0},      // ratio 0
        {255, 0, 255, 150, 255},  // ratio above 100 counts as 100
        {255, 10, 255, -5, 10},   // below 0 counts as 0
    };
    for (auto c : cases) {
        Scene sc(pf24bit, 3, 2, c.s, c.d, c.m, c.ratio);
        sc.blend.Blend();
        EXPECT_EQ(sc.dst->ScanLine(1)[4], c.want) << int(c.s) << " over " << int(c.d) << " at " << c.ratio;
    }
}

TEST(Blend, ThirtyTwoBitPixelsKeepTheirFourthByte) {
    Scene sc(pf32bit, 2, 2, 255, 0, 255, 100);
    sc.dst->ScanLine(0)[3] = 77;
    sc.src->ScanLine(0)[3] = 5;
    sc.blend.Blend();
    EXPECT_EQ(sc.dst->ScanLine(0)[0], 255);
    EXPECT_EQ(sc.dst->ScanLine(0)[3], 77);
}

TEST(Blend, RefusedSetUpsLeaveTheDestinationAlone) {
    auto check = [](Scene& sc) {
        sc.blend.Blend();
        EXPECT_EQ(sc.dst->ScanLine(0)[0], 9);
    };
    {
        Scene sc(pf24bit, 4, 4, 200, 9, 255, 100);
        auto d32 = Make(pf32bit, 4, 4, 9);
        sc.blend.Dest = d32.get();
        sc.blend.Blend();
        EXPECT_EQ(d32->ScanLine(0)[0], 9); // 24 bits over 32 bits
    }
    {
        Scene sc(pf24bit, 4, 4, 200, 9, 255, 100);
        auto map24 = Make(pf24bit, 4, 4, 255);
        sc.blend.AlphaMap = map24.get();
        check(sc); // the map must be 8 bits
    }
    {
        Scene sc(pf24bit, 4, 4, 200, 9, 255, 100);
        sc.blend.DestRect = TRect{0, 0, 3, 4};
        check(sc); // would need stretching
    }
    {
        Scene sc(pf24bit, 4, 4, 200, 9, 255, 100);
        sc.blend.AlphaMapRect = TRect{1, 0, 5, 4};
        check(sc); // the map area reaches outside the map
    }
}

TEST(Blend, DestinationHalfOutsideBlendsOnlyTheInsidePart) {
    // An 8 x 1 source whose right half lands on the right half of a 4 x 1 destination.
    Scene sc(pf24bit, 8, 1, 0, 9, 255, 100);
    sc.dst = Make(pf24bit, 4, 1, 9);
    sc.blend.Dest = sc.dst.get();
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c) sc.src->ScanLine(0)[3 * x + c] = uint8_t(100 + x);
    sc.blend.DestRect = TRect{-4, 0, 4, 1};
    sc.blend.Blend();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(sc.dst->ScanLine(0)[3 * x], 104 + x) << x;
}

TEST(Blend, CoverageIsReadWhereThePixelLands) {
    // The source rectangle reaches 5 pixels past the source's left edge, so source pixels 0..4
    // land on destination 5..9, where the map has no coverage: nothing may change there.
    Scene sc(pf24bit, 10, 1, 200, 9, 0, 100);
    for (int x = 0; x < 5; ++x) sc.map->ScanLine(0)[x] = 255;
    sc.blend.SourceRect = TRect{-5, 0, 5, 1};
    sc.blend.Blend();
    for (int x = 0; x < 10; ++x) EXPECT_EQ(sc.dst->ScanLine(0)[3 * x], 9) << x;
}

TEST(ClipStretchBlit, ClipsBothSidesInStep) {
    struct {
        TRect srcBounds, dstBounds, src, dst;
        bool ok, stretch;
        TRect cs, cd;
    } cases[] = {
        // 1:1, the source clipped on the left moves the destination with it.
        {{0, 0, 10, 10},
         {0, 0, 20, 20},
         {-2, 0, 6, 4},
         {5, 5, 13, 9},
         true,
         false,
         {0, 0, 6, 4},
         {7, 5, 13, 9}},
        // 1:1, the destination clipped on the right moves the source with it.
        {{0, 0, 10, 10},
         {0, 0, 10, 10},
         {0, 0, 8, 8},
         {6, 0, 14, 8},
         true,
         false,
         {0, 0, 4, 8},
         {6, 0, 10, 8}},
        // Stretched by 2 with the source clipped at the left: the destination loses 2 x 2 pixels.
        {{0, 0, 10, 10},
         {0, 0, 40, 40},
         {-2, 0, 8, 10},
         {0, 0, 20, 20},
         true,
         true,
         {0, 0, 8, 10},
         {4, 0, 20, 20}},
        // Nothing left.
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 4, 4}, {20, 20, 24, 24}, false, false, {}, {}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 5, 5}, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        TClipStretchBlit b;
        b.SourceBounds = c.srcBounds, b.DestBounds = c.dstBounds, b.SourceRect = c.src, b.DestRect = c.dst;
        ASSERT_EQ(ClipStretchBlit(b), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(b.Stretch, c.stretch);
        EXPECT_TRUE(b.ClippedSource == c.cs) << b.ClippedSource.Left << "," << b.ClippedSource.Right;
        EXPECT_TRUE(b.ClippedDest == c.cd) << b.ClippedDest.Left << "," << b.ClippedDest.Right;
    }
}
