// Filtered resizing and the recursive Gaussian blur, on small bitmaps with worked-out values.
#include "imaging/UGRResample.h"

#include "imaging/UGRBlender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace pemtrix;

namespace {

std::unique_ptr<TBitmap> Grey(int w, int h, const std::vector<uint8_t>& pixels = {}, uint8_t fill = 0) {
    auto b = std::make_unique<TBitmap>();
    b->NewImage(pf8bit, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->ScanLine(y)[x] = pixels.empty() ? fill : pixels[size_t(y) * w + x];
    return b;
}

std::vector<uint8_t> Row(TBitmap* b, int y, int bytes) {
    return std::vector<uint8_t>(b->ScanLine(y), b->ScanLine(y) + bytes);
}

} // namespace

TEST(Resize, WorkedRows) {
    struct {
        std::vector<uint8_t> src;
        int dw, filter;
        std::vector<uint8_t> want;
    } cases[] = {
        // Enlarging two pixels to four: a, a, (a + b) / 2 rounded half up, b.
        {{4, 0}, 4, rfLinear, {4, 4, 2, 0}},
        {{0, 4}, 4, rfLinear, {0, 0, 2, 4}},
        {{10, 21}, 4, rfLinear, {10, 10, 16, 21}},
        // Halving averages pairs, truncated.
        {{10, 13, 200, 201}, 2, rfLinear, {11, 200}},
        // 3 to 2: (p0 + p1 / 2) x 2/3 and (p1 / 2 + p2) x 2/3 in 16.16 weights, truncated
        // (70 and 50 exactly; the weight 43690 / 65536 is a little under 2/3).
        {{90, 30, 60}, 2, rfLinear, {69, 49}},
        // Cubic on a ramp: the samples at the source centres keep their values, those between
        // interpolate (worked through the Horner steps; the edges repeat the end pixels).
        {{0, 40, 80, 120}, 8, rfCubic, {0, 0, 18, 40, 60, 80, 103, 120}},
    };
    for (const auto& c : cases) {
        auto src = Grey(int(c.src.size()), 1, c.src);
        auto dst = Grey(c.dw, 1);
        ResizeToBitmap(dst.get(), src.get(), c.filter);
        EXPECT_EQ(Row(dst.get(), 0, c.dw), c.want);
    }
}

TEST(Resize, ColumnsFollowTheSameArithmeticAsRows) {
    // A column resized vertically must give what the same values resized horizontally give.
    std::vector<uint8_t> values{3, 250, 17, 99, 140, 0, 255};
    for (int filter : {rfLinear, rfCubic})
        for (int n : {2, 3, 5, 11, 16}) {
            auto row = Grey(7, 1, values), col = Grey(1, 7, values);
            auto r = Grey(n, 1), c = Grey(1, n);
            ResizeToBitmap(r.get(), row.get(), filter);
            ResizeToBitmap(c.get(), col.get(), filter);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(int(c->ScanLine(i)[0]), int(r->ScanLine(0)[i]), 1)
                    << filter << " " << n << " " << i;
        }
}

// Enlarging keeps a uniform image exactly; reducing may lose one level, because the area weights
// are truncated to 16 bits.
TEST(Resize, UniformStaysUniformAndFormatsFollowTheSource) {
    for (TPixelFormat f : {pf8bit, pf24bit, pf32bit})
        for (int filter : {rfLinear, rfCubic})
            for (auto [w, h] : {std::pair{5, 3}, {40, 17}, {13, 13}, {100, 7}}) {
                auto src = std::make_unique<TBitmap>();
                src->NewImage(f, 13, 13);
                for (int y = 0; y < 13; ++y)
                    for (int i = 0; i < src->BytesPerLine(); ++i) src->ScanLine(y)[i] = 137;
                auto dst = std::make_unique<TBitmap>();
                dst->NewImage(pf24bit, w, h);
                ResizeToBitmap(dst.get(), src.get(), filter);
                ASSERT_EQ(dst->PixelFormat(), f);
                ASSERT_EQ(dst->Width(), w);
                int bpp = f == pf8bit ? 1 : f == pf24bit ? 3 : 4;
                int lowest = w >= 13 && h >= 13 ? 137 : 136;
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < w * bpp; ++i) {
                        ASSERT_LE(dst->ScanLine(y)[i], 137) << w << "x" << h;
                        ASSERT_GE(dst->ScanLine(y)[i], lowest) << w << "x" << h;
                    }
            }
}

TEST(Resize, BadInputDoesNothing) {
    auto src = Grey(4, 4, {}, 50);
    auto dst = Grey(2, 2, {}, 9);
    ResizeFiltered(dst.get(), src.get(), TRect{2, 2, 6, 4}, rfLinear); // outside the source
    EXPECT_EQ(dst->ScanLine(0)[0], 9);
    ResizeFiltered(dst.get(), src.get(), TRect{2, 2, 2, 4}, rfLinear); // empty
    EXPECT_EQ(dst->ScanLine(0)[0], 9);
    ResizeToBitmap(dst.get(), nullptr, rfLinear);
    ResizeToBitmap(nullptr, src.get(), rfLinear);
    auto mono = std::make_unique<TBitmap>();
    mono->NewImage(pf1bit, 8, 8);
    ResizeToBitmap(dst.get(), mono.get(), rfLinear);
    EXPECT_EQ(dst->ScanLine(0)[0], 9);
}

TEST(Blur, CoefficientsHaveUnitGain) {
    for (int r : {1, 2, 5, 10, 50, 51, 100}) {
        TDericheCoefficients k = DericheCoefficients(BlurSigma(r));
        double sn = 0, sm = 0, sd = 0;
        for (int i = 0; i <= 4; ++i) sn += k.n[i], sm += k.m[i], sd += k.d[i];
        EXPECT_NEAR((sn + sm) / (1 + sd), 1.0, 0.0015) << r;
    }
}

namespace {

// The recursion written plainly in double precision for one line, edges continued.
std::vector<double> ReferenceLine(const std::vector<uint8_t>& x, int radius) {
    TDericheCoefficients k = DericheCoefficients(BlurSigma(radius));
    const int L = int(x.size());
    std::vector<double> yp(L), ym(L), out(L);
    for (int i = 0; i < L; ++i) {
        double v = 0;
        for (int q = 0; q <= 4; ++q) {
            if (i - q >= 0)
                v += k.n[q] * x[i - q] - (q ? k.d[q] * yp[i - q] : 0);
            else
                v += (k.n[q] - k.ep[q]) * x[0];
        }
        yp[i] = v;
    }
    for (int i = L - 1; i >= 0; --i) {
        double v = 0;
        for (int q = 1; q <= 4; ++q) {
            if (i + q < L)
                v += k.m[q] * x[i + q] - k.d[q] * ym[i + q];
            else
                v += (k.m[q] - k.em[q]) * x[L - 1];
        }
        ym[i] = v;
        out[i] = yp[i] + ym[i];
    }
    return out;
}

} // namespace

TEST(Blur, RowsAndColumnsMatchThePlainRecursion) {
    std::mt19937 rng(7);
    const int w = 61, h = 37;
    std::vector<uint8_t> px(size_t(w) * h);
    for (auto& p : px) p = uint8_t(rng() % 256);
    for (int radius : {2, 10, 50, 51, 80}) {
        // Horizontal only, then vertical only, each against the reference per line.
        for (bool horizontal : {true, false}) {
            auto b = Grey(w, h, px);
            GaussianBlur(b.get(), TRect{0, 0, w, h}, horizontal ? 0 : radius, horizontal ? radius : 0);
            int worst = 0;
            int lines = horizontal ? h : w, len = horizontal ? w : h;
            for (int l = 0; l < lines; ++l) {
                std::vector<uint8_t> line(len);
                for (int i = 0; i < len; ++i)
                    line[i] = horizontal ? px[size_t(l) * w + i] : px[size_t(i) * w + l];
                auto ref = ReferenceLine(line, radius);
                for (int i = 0; i < len; ++i) {
                    double r = ref[i];
                    int want =
                        int(std::clamp(radius <= 50 ? std::floor(r + 0.5) : std::trunc(r), 0.0, 255.0));
                    int got = horizontal ? b->ScanLine(l)[i] : b->ScanLine(i)[l];
                    worst = std::max(worst, std::abs(got - want));
                }
            }
            // The fixed-point path rounds its coefficients to 16 bits, which shifts the gain a
            // little for large radii.
            EXPECT_LE(worst, radius >= 30 && radius <= 50 ? 2 : 1)
                << "radius " << radius << (horizontal ? " rows" : " columns");
        }
    }
}

TEST(Blur, UniformStaysUniformAndNarrowRectsStay) {
    for (int radius : {1, 10, 51, 120}) {
        auto b = Grey(23, 19, {}, 137);
        GaussianBlurBitmap(b.get(), radius);
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 23; ++x) ASSERT_EQ(b->ScanLine(y)[x], 137) << radius;
    }
    // A one-pixel-wide rectangle blurred along its rows stays as it was.
    std::vector<uint8_t> px{0, 255, 0, 255, 10, 200, 30, 40, 50};
    auto b = Grey(3, 3, px);
    GaussianBlur(b.get(), TRect{1, 0, 2, 3}, 0, 20);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(b->ScanLine(y)[x], px[size_t(y) * 3 + x]);
}

TEST(Blur, ClipsToTheBitmapAndRefusesOtherFormats) {
    std::vector<uint8_t> px(100);
    for (int i = 0; i < 100; ++i) px[i] = uint8_t(i % 2 ? 255 : 0);
    auto b = Grey(10, 10, px);
    GaussianBlur(b.get(), TRect{5, -20, 40, 40}, 3, 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b->ScanLine(y)[x], px[size_t(y) * 10 + x]); // left half untouched
    EXPECT_NE(b->ScanLine(5)[7], px[57]);

    auto b16 = std::make_unique<TBitmap>();
    b16->NewImage(pf16bit, 4, 4);
    b16->ScanLine(1)[2] = 0xAB;
    GaussianBlurBitmap(b16.get(), 5);
    EXPECT_EQ(b16->ScanLine(1)[2], 0xAB);
}

TEST(Blur, EveryVectorUnitGivesThePlainCodesBytes) {
    // The vector code runs the fixed-point recursion of the plain code lane for lane: it must give
    // the same bytes, for short and long lines, every pixel size, both directions, a rectangle
    // inside the bitmap, and content from noise to the hardest edges (0 and 255 side by side).
    struct Case {
        TPixelFormat format;
        int w, h, radiusY, radiusX;
        TRect rect;
    } cases[] = {
        {pf24bit, 157, 93, 10, 10, {0, 0, 157, 93}}, {pf24bit, 61, 3, 1, 2, {0, 0, 61, 3}},
        {pf8bit, 200, 1, 0, 50, {0, 0, 200, 1}},     {pf8bit, 1, 70, 37, 0, {0, 0, 1, 70}},
        {pf32bit, 45, 40, 50, 5, {3, 4, 44, 39}},    {pf24bit, 70, 37, 4, 17, {9, 0, 61, 37}},
        {pf8bit, 333, 5, 3, 3, {0, 0, 333, 5}},      {pf32bit, 2, 2, 10, 10, {0, 0, 2, 2}},
        {pf24bit, 1, 40, 5, 5, {0, 0, 1, 40}},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        for (int content = 0; content < 3; ++content) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " radii " << c.radiusY << ", "
                                            << c.radiusX << " content " << content);
            TBitmap original;
            original.NewImage(c.format, c.w, c.h);
            for (int y = 0; y < c.h; ++y)
                for (int i = 0; i < original.BytesPerLine(); ++i)
                    original.ScanLine(y)[i] = content == 0   ? uint8_t(rng())
                                              : content == 1 ? uint8_t(((i / 3 + y) / 2) % 2 ? 255 : 0)
                                                             : uint8_t(i * 255 / original.BytesPerLine());
            TBitmap plain;
            plain.Assign(&original);
            TVectorUnit before = LimitVectorUnit(vuNone);
            GaussianBlur(&plain, c.rect, c.radiusY, c.radiusX);
            for (TVectorUnit unit : {vuAVX2, vuAVX512}) {
                LimitVectorUnit(unit);
                TBitmap fast;
                fast.Assign(&original);
                GaussianBlur(&fast, c.rect, c.radiusY, c.radiusX);
                for (int y = 0; y < c.h; ++y)
                    ASSERT_EQ(Row(&fast, y, plain.BytesPerLine()), Row(&plain, y, plain.BytesPerLine()))
                        << "row " << y << " with vector unit " << int(unit);
            }
            LimitVectorUnit(before);
        }
    }
}
