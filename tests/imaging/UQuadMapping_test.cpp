// Polygon scan conversion, mapping bitmaps onto quadrilaterals, and turning bitmaps with their masks.
#include "imaging/UQuadMapping.h"

#include "ImagingFixtures.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UTransformer.h"
#include "platform/base/SysUtils.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <set>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// ------------------------------------------------------------------------------- scan conversion

struct Span {
    int Y, LX, RX;
    double A1, DA1, A2, DA2, A3;
    bool operator==(const Span&) const = default;
};

void PrintTo(const Span& s, std::ostream* os) {
    *os << "y" << s.Y << " " << s.LX << ".." << s.RX << " a1 " << s.A1 << "+" << s.DA1 << " a2 " << s.A2
        << "+" << s.DA2 << " a3 " << s.A3;
}

void Record(void* userData, int y, int lx, const PolyVertex& inc, const PolyVertex& value, int rx) {
    static_cast<std::vector<Span>*>(userData)->push_back(
        Span{y, lx, rx, value.A1, inc.A1, value.A2, inc.A2, value.A3});
}

std::vector<Span> Scan(const std::vector<PolyVertex>& v, uint8_t mask, TPolyWindow window) {
    std::vector<Span> spans;
    ScanPolygon(v.data(), int(v.size()) - 1, mask, &spans, &Record, window);
    return spans;
}

constexpr TPolyWindow kWide{-100, -100, 100, 100};

// The triangle (0, 0), (6, 0), (0, 6) with A1 = 10 + 2X and A2 = Y: line y covers the pixels
// whose centres lie inside, 0 .. 5 - y; A1 is 11 at the centre of pixel 0 and grows by 2.
std::vector<Span> StaircaseSpans(int y0, int y1, int x0, int x1) {
    std::vector<Span> spans;
    for (int y = std::max(0, y0); y <= std::min(5, y1); ++y) {
        const int lx = std::max(0, x0), rx = std::min(5 - y, x1);
        if (lx <= rx) spans.push_back(Span{y, lx, rx, 10 + 2 * (lx + 0.5), 2, y + 0.5, 0, 0});
    }
    return spans;
}

TEST(ScanPolygon, SpansOfSmallPolygons) {
    const PolyVertex a{0, 0, 10, 0, 7}, b{6, 0, 22, 0, 7}, c{0, 6, 10, 6, 7};
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        TPolyWindow window;
        std::vector<Span> expected;
    } cases[] = {
        {"clockwise on the screen", {a, b, c}, kWide, StaircaseSpans(-100, 100, -100, 100)},
        {"counter-clockwise", {a, c, b}, kWide, StaircaseSpans(-100, 100, -100, 100)},
        {"started elsewhere", {c, a, b}, kWide, StaircaseSpans(-100, 100, -100, 100)},
        {"clipped to the window", {a, b, c}, TPolyWindow{1, 2, 3, 4}, StaircaseSpans(2, 4, 1, 3)},
        // Centres on the left and right edges count in: 3 pixels wide on half pixels covers 4.
        {"centres on the side edges",
         {{0.5, 0.2, 0, 0, 0}, {3.5, 0.2, 0, 0, 0}, {3.5, 2.2, 0, 0, 0}, {0.5, 2.2, 0, 0, 0}},
         kWide,
         {{0, 0, 3, 0, 0, 0, 0, 0}, {1, 0, 3, 0, 0, 0, 0, 0}}},
        {"centres just outside",
         {{0.6, 0.6, 0, 0, 0}, {3.4, 0.6, 0, 0, 0}, {3.4, 2.4, 0, 0, 0}, {0.6, 2.4, 0, 0, 0}},
         kWide,
         {{1, 1, 2, 0, 0, 0, 0, 0}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Scan(k.vertices, kPolyA1 | kPolyA2, k.window), k.expected) << k.name;

    // Only the masked attributes are interpolated.
    for (const Span& s : Scan({a, b, c}, kPolyA3, kWide)) {
        EXPECT_EQ(s.A1, 0);
        EXPECT_EQ(s.A2, 0);
        EXPECT_EQ(s.A3, 7);
    }
}

TEST(ScanPolygon, DegenerateAndRefusedPolygons) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<PolyVertex> vertices;
        TPolyWindow window;
    } nothing[] = {
        {"two vertices", {{0, 0}, {5, 5}}, kWide},
        {"flat: no line centre inside", {{0, 1}, {6, 1}, {3, 1}}, kWide},
        {"a vertex is not a number", {{0, 0}, {6, 0}, {nan, 6}}, kWide},
        {"a vertex far out", {{0, 0}, {1e30, 0}, {0, 6}}, kWide},
        {"empty window", {{0, 0}, {6, 0}, {0, 6}}, TPolyWindow{3, 0, 2, 5}},
        {"window below the polygon", {{0, 0}, {6, 0}, {0, 6}}, TPolyWindow{0, 6, 10, 9}},
    };
    for (const Case& k : nothing) EXPECT_TRUE(Scan(k.vertices, 3, k.window).empty()) << k.name;

    // A sliver narrower than 0.00001: its spans divide by 1 and stay finite.
    const auto sliver = Scan({{2.5, 0, 0, 0}, {2.500001, 0, 8, 0}, {2.5, 4, 0, 0}}, kPolyA1, kWide);
    ASSERT_EQ(sliver.size(), 4u);
    for (const Span& s : sliver) {
        EXPECT_EQ(s.LX, 2);
        EXPECT_EQ(s.RX, 2);
        EXPECT_TRUE(std::isfinite(s.A1) && std::isfinite(s.DA1));
    }
}

// ------------------------------------------------------------------------------- bitmaps

// A bitmap of the test pattern's colours in the given format.
std::unique_ptr<TBitmap> PatternBitmap(TPixelFormat format, int w, int h) {
    auto b = std::make_unique<TBitmap>();
    b->NewImage(pf24bit, w, h);
    const Pixels p = Pattern(w, h);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = p.Rgb[size_t(y * w + x)];
            row[3 * x] = uint8_t(c);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
    b->Changed();
    b->SetPixelFormat(format);
    return b;
}

// An 8-bit bitmap with a palette of its own and index (x + 3y) mod 16 at (x, y).
std::unique_ptr<TBitmap> PaletteBitmap(int w, int h) {
    std::vector<TRGBQuad> table;
    for (int i = 0; i < 16; ++i)
        table.push_back(TRGBQuad{uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * 5 + 3), 0});
    auto b = std::make_unique<TBitmap>();
    b->NewImage(pf8bit, w, h, table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->ScanLine(y)[x] = uint8_t((x + 3 * y) % 16);
    b->Changed();
    return b;
}

int PixelBytes(const TBitmap& b) {
    return PixelFormatBits(b.PixelFormat()) / 8;
}

// The raw bytes of one pixel.
std::string Raw(const TBitmap& b, int x, int y) {
    const int n = PixelBytes(b);
    return std::string(reinterpret_cast<const char*>(b.ScanLine(y)) + size_t(x) * n, size_t(n));
}

// Dest pixel (x, y) must be the source's raw pixel at Where(x, y) everywhere.
template <typename F>
void ExpectSampled(const TBitmap& dest, const TBitmap& source, F where, const std::string& what) {
    for (int y = 0; y < dest.Height(); ++y)
        for (int x = 0; x < dest.Width(); ++x) {
            const TPoint s = where(x, y);
            ASSERT_EQ(Raw(dest, x, y), Raw(source, s.X, s.Y)) << what << " at " << x << "," << y;
        }
}

const TPixelFormat kMapped[] = {pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};

TEST(MapBitmapToQuad, QuarterTurnInEveryFormatKeepsPixelsAndPalette) {
    for (TPixelFormat f : kMapped) {
        auto source = f == pf8bit ? PaletteBitmap(5, 3) : PatternBitmap(f, 5, 3);
        // Corners of a 5 x 3 picture turned clockwise, moved by (10, -7).
        TBitmap dest;
        TRect bounds;
        MapBitmapToQuad(&dest, bounds, {13, -7}, {13, -2}, {10, -2}, {10, -7}, source.get(),
                        TRect{0, 0, 5, 3}, clRed);
        const std::string what = "format " + std::to_string(int(f));
        EXPECT_EQ(bounds, (TRect{10, -7, 13, -2})) << what;
        ASSERT_EQ(dest.Width(), 3) << what;
        ASSERT_EQ(dest.Height(), 5) << what;
        EXPECT_EQ(dest.PixelFormat(), f) << what;
        EXPECT_EQ(dest.ColorTable(), source->ColorTable()) << what;
        ExpectSampled(
            dest, *source,
            [](int x, int y) {
                return TPoint{y, 2 - x};
            },
            what);
    }
}

TEST(MapBitmapToQuad, OnePixelWideQuadsArePainted) {
    auto source = PatternBitmap(pf24bit, 4, 5);
    TBitmap dest;
    TRect bounds;
    // One column: its centre samples the source's middle column 2.
    MapBitmapToQuad(&dest, bounds, {0, 0}, {1, 0}, {1, 5}, {0, 5}, source.get(), TRect{0, 0, 4, 5}, clRed);
    ASSERT_EQ(dest.Width(), 1);
    ASSERT_EQ(dest.Height(), 5);
    ExpectSampled(
        dest, *source,
        [](int, int y) {
            return TPoint{2, y};
        },
        "column");

    // One row: u starts at a quarter pixel and grows by a half, v is the middle row 2.
    auto wide = PatternBitmap(pf24bit, 3, 4);
    MapBitmapToQuad(&dest, bounds, {0, 0}, {6, 0}, {6, 1}, {0, 1}, wide.get(), TRect{0, 0, 3, 4}, clRed);
    ASSERT_EQ(dest.Width(), 6);
    ASSERT_EQ(dest.Height(), 1);
    ExpectSampled(
        dest, *wide,
        [](int x, int) {
            return TPoint{x / 2, 2};
        },
        "row");
}

TEST(MapBitmapToQuad, SamplesBeyondTheSourceTakeItsEdge) {
    // The source rectangle reaches four pixels past every side of a 4 x 4 source. u is raised to
    // column 0 only at each span's start and then steps on; v starts at -3.5 at the top. Every
    // sample is held inside the source, the extra row standing for the last one.
    auto source = PatternBitmap(pf32bit, 4, 4);
    TBitmap dest;
    TRect bounds;
    MapBitmapToQuad(&dest, bounds, {0, 0}, {12, 0}, {12, 12}, {0, 12}, source.get(), TRect{-4, -4, 8, 8},
                    clRed);
    ASSERT_EQ(dest.Width(), 12);
    ASSERT_EQ(dest.Height(), 12);
    ExpectSampled(
        dest, *source,
        [](int x, int y) {
            return TPoint{std::min(x, 3), std::clamp(y - 4, 0, 3)};
        },
        "clamped");
}

TEST(MapBitmapToQuad, BadInputDrawsNothing) {
    auto keep = PatternBitmap(pf24bit, 2, 2);
    const Pixels before = PixelsOf(*keep);
    auto expectKept = [&](TBitmap* source, const char* what) {
        TRect bounds;
        MapBitmapToQuad(keep.get(), bounds, {0, 0}, {3, 0}, {3, 3}, {0, 3}, source, TRect{0, 0, 3, 3}, clRed);
        EXPECT_EQ(PixelsOf(*keep), before) << what;
        EXPECT_EQ(keep->PixelFormat(), pf24bit) << what;
    };
    for (TPixelFormat f : {pf1bit, pf4bit}) {
        auto source = PatternBitmap(f, 3, 3);
        expectKept(source.get(), "unmapped format");
    }
    TBitmap empty;
    expectKept(&empty, "empty source");

    auto source = PatternBitmap(pf24bit, 3, 3);
    TRect bounds;
    EXPECT_THROW(MapBitmapToQuad(keep.get(), bounds, {INT_MIN, 0}, {INT_MAX, 0}, {INT_MAX, 3}, {INT_MIN, 3},
                                 source.get(), TRect{0, 0, 3, 3}, clRed),
                 EInvalidGraphic);
    EXPECT_EQ(PixelsOf(*keep), before) << "too large";
}

// Crossing number of the pixel centre (x + 0.5, y + 0.5) against the quadrilateral; Far is set
// when the centre lies more than 0.6 pixels from every edge, so that the answer cannot hang on how
// an edge is rounded.
bool InsideQuad(const TPoint (&q)[4], int x, int y, bool& far) {
    const double px = x + 0.5, py = y + 0.5;
    bool inside = false;
    far = true;
    for (int i = 0; i < 4; ++i) {
        const double ax = q[i].X, ay = q[i].Y, bx = q[(i + 1) % 4].X, by = q[(i + 1) % 4].Y;
        if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0;
        if (std::hypot(px - (ax + t * dx), py - (ay + t * dy)) <= 0.6) far = false;
    }
    return inside;
}

// Concave quadrilaterals (a picture bent along a line) are mapped, not refused: every pixel whose
// centre lies clearly inside shows the picture, every one clearly outside the back colour.
TEST(MapBitmapToQuad, ConcaveQuadsAreMapped) {
    auto source = PatternBitmap(pf24bit, 4, 4);
    const TColor back = TColor(0x010203);
    const TPoint quads[][4] = {
        {{0, 0}, {20, 10}, {0, 20}, {8, 10}}, // a dart: the notch on the left
        {{0, 0}, {16, 0}, {16, 16}, {8, 6}},  // the bottom-left corner pushed in
        {{2, 0}, {14, 3}, {6, 5}, {0, 14}},   // the bottom-right corner pushed in
    };
    for (const auto& q : quads) {
        TBitmap dest;
        TRect bounds;
        MapBitmapToQuad(&dest, bounds, q[0], q[1], q[2], q[3], source.get(), TRect{0, 0, 4, 4}, back);
        ASSERT_EQ(dest.Width(), bounds.Right - bounds.Left);
        int inside = 0;
        for (int y = 0; y < dest.Height(); ++y)
            for (int x = 0; x < dest.Width(); ++x) {
                bool far = false;
                TPoint shifted[4];
                for (int i = 0; i < 4; ++i) shifted[i] = TPoint{q[i].X - bounds.Left, q[i].Y - bounds.Top};
                const bool in = InsideQuad(shifted, x, y, far);
                if (!far) continue;
                inside += in;
                EXPECT_EQ(dest.Pixel(x, y) != back, in) << q[2].X << " at " << x << "," << y;
            }
        EXPECT_GT(inside, 20);
    }
}

// Any four corners, crossed, collinear or repeated ones included, give a bitmap of the bounding box
// that holds only the back colour and the picture's own pixels.
TEST(MapBitmapToQuad, AnyQuadPaintsOnlyPicturePixels) {
    for (TPixelFormat f : {pf8bit, pf24bit, pf32bit}) {
        auto source = f == pf8bit ? PaletteBitmap(5, 4) : PatternBitmap(f, 5, 4);
        std::set<std::string> colours;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) colours.insert(Raw(*source, x, y));
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % 41) - 10;
        };
        for (int k = 0; k < 300; ++k) {
            TPoint q[4];
            for (auto& p : q) p = TPoint{next(), next()};
            if (k % 7 == 0) q[2] = q[0]; // a repeated corner
            TBitmap dest;
            TRect bounds;
            MapBitmapToQuad(&dest, bounds, q[0], q[1], q[2], q[3], source.get(), TRect{0, 0, 5, 4}, clBlack);
            ASSERT_EQ(dest.Width(), bounds.Right - bounds.Left);
            ASSERT_EQ(dest.Height(), bounds.Bottom - bounds.Top);
            for (int y = 0; y < dest.Height(); ++y)
                for (int x = 0; x < dest.Width(); ++x) {
                    if (dest.Pixel(x, y) == clBlack) continue;
                    ASSERT_TRUE(colours.count(Raw(dest, x, y))) << k << " at " << x << "," << y;
                }
        }
    }
    // A crossed quadrilateral maps part of the picture.
    auto source = PatternBitmap(pf24bit, 4, 4);
    TBitmap dest;
    TRect bounds;
    MapBitmapToQuad(&dest, bounds, {0, 0}, {12, 12}, {12, 0}, {0, 12}, source.get(), TRect{0, 0, 4, 4},
                    clBlack);
    int mapped = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) mapped += dest.Pixel(x, y) != clBlack;
    EXPECT_GT(mapped, 0);
}

// ------------------------------------------------------------------------------- rotation

TEST(RotateGraphic, ZeroDegreesGivesTheSameBitmap) {
    for (TPixelFormat f : kMapped) {
        auto source = f == pf8bit ? PaletteBitmap(7, 4) : PatternBitmap(f, 7, 4);
        TBitmap dest;
        RotateGraphic(source.get(), &dest, 0, clRed, TSize{7, 4});
        const std::string what = "format " + std::to_string(int(f));
        ASSERT_EQ(dest.Width(), 7) << what;
        ASSERT_EQ(dest.Height(), 4) << what;
        EXPECT_EQ(dest.PixelFormat(), f) << what;
        EXPECT_EQ(dest.ColorTable(), source->ColorTable()) << what;
        ExpectSampled(
            dest, *source,
            [](int x, int y) {
                return TPoint{x, y};
            },
            what);
    }
}

TEST(RotateGraphic, QuarterTurns) {
    // Worked by hand: a b c / d e f turned a quarter clockwise (y down) is d a / e b / f c.
    auto small = PatternBitmap(pf24bit, 3, 2);
    TBitmap dest;
    RotateGraphic(small.get(), &dest, 90, clRed, TSize{3, 2});
    ASSERT_EQ(dest.Width(), 2);
    ASSERT_EQ(dest.Height(), 3);
    const TPoint from[3][2] = {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 1}, {2, 0}}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(dest.Pixel(x, y), small->Pixel(from[y][x].X, from[y][x].Y));

    // Against ImageMagick, whose positive angles also turn clockwise on the screen.
    const std::string dir = ScratchDir();
    for (TPixelFormat f : {pf16bit, pf24bit}) {
        auto source = PatternBitmap(f, 9, 5);
        WritePpm(dir + "/src.ppm", PixelsOf(*source));
        for (int angle : {90, 180, 270, -90}) {
            RotateGraphic(source.get(), &dest, angle, clRed, TSize{9, 5});
            ASSERT_EQ(
                Shell("cd '" + dir + "' && convert src.ppm -rotate " + std::to_string(angle) + " out.ppm"),
                0);
            EXPECT_EQ(PixelsOf(dest), ReadPpm(dir + "/out.ppm")) << "angle " << angle << " format " << int(f);
        }
    }
}

TEST(RotateGraphic, AnyAngleSamplesInsideAndKeepsBackColorOutside) {
    // For each pixel centre the exact inverse turn gives the ideal sample. Well inside, the pixel is
    // one of the source pixels next to it (the corners are rounded to whole pixels); well outside,
    // it is the back colour.
    constexpr int kW = 37, kH = 23;
    auto source = PatternBitmap(pf24bit, kW, kH);
    const TColor back = 0x010203;
    for (int angle : {17, 45, 123, 200, 333, -71}) {
        TBitmap dest;
        RotateGraphic(source.get(), &dest, angle, back, TSize{kW, kH});
        TRotator r;
        r.SetAngle(angle);
        TPoint c[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        for (TPoint& p : c) {
            r.TransformPoint(p);
            minX = std::min(minX, p.X), minY = std::min(minY, p.Y);
            maxX = std::max(maxX, p.X), maxY = std::max(maxY, p.Y);
        }
        ASSERT_EQ(dest.Width(), maxX - minX) << angle;
        ASSERT_EQ(dest.Height(), maxY - minY) << angle;
        const double t = angle * std::numbers::pi / 180, cs = std::cos(t), sn = std::sin(t);
        int inside = 0;
        for (int y = 0; y < dest.Height(); ++y)
            for (int x = 0; x < dest.Width(); ++x) {
                const double X = x + 0.5 + minX, Y = y + 0.5 + minY;
                const double sx = X * cs + Y * sn, sy = -X * sn + Y * cs;
                const TColor got = dest.Pixel(x, y);
                if (sx < -1.5 || sy < -1.5 || sx > kW + 1.5 || sy > kH + 1.5) {
                    ASSERT_EQ(got, back) << angle << " outside at " << x << "," << y;
                } else if (sx > 1.5 && sy > 1.5 && sx < kW - 1.5 && sy < kH - 1.5) {
                    ++inside;
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx)
                            near = source->Pixel(int(sx) + dx, int(sy) + dy) == got;
                    ASSERT_TRUE(near) << angle << " inside at " << x << "," << y;
                }
            }
        EXPECT_GT(inside, kW * kH / 2) << angle;
        EXPECT_EQ(dest.Pixel(0, 0), back) << angle;
    }
    // 45 degrees turns a 10 x 10 square into the box of (0, 0), (7, 7), (0, 14), (-7, 7); the
    // corners outside take the back colour in every format (one each format holds exactly).
    for (TPixelFormat f : kMapped) {
        auto square = f == pf8bit ? PaletteBitmap(10, 10) : PatternBitmap(f, 10, 10);
        const TRGBQuad entry = f == pf8bit ? square->ColorTable()[5] : TRGBQuad{};
        const TColor exact =
            f == pf8bit ? TColor(entry.rgbRed | entry.rgbGreen << 8 | entry.rgbBlue << 16) : TColor(0x0810F8);
        TBitmap dest;
        RotateGraphic(square.get(), &dest, 45, exact, TSize{10, 10});
        ASSERT_EQ(dest.Width(), 14) << int(f);
        ASSERT_EQ(dest.Height(), 14) << int(f);
        for (const TPoint& p : {TPoint{0, 0}, TPoint{13, 0}, TPoint{0, 13}, TPoint{13, 13}})
            EXPECT_EQ(dest.Pixel(p.X, p.Y), exact) << int(f) << " at " << p.X << "," << p.Y;
        if (f == pf8bit) {
            EXPECT_EQ(dest.ScanLine(0)[0], 5);
        }
    }
}

TEST(RotateGraphic, ScalesFirstAndTakesOtherPictures) {
    // Two pixels, red and blue, scaled to 4 x 2 and turned a quarter: blue above red, 2 x 4.
    TBitmap source;
    source.NewImage(pf24bit, 2, 1);
    source.Canvas()->SetPixel(0, 0, clRed);
    source.Canvas()->SetPixel(1, 0, clBlue);
    TBitmap dest;
    RotateGraphic(&source, &dest, 90, clWhite, TSize{4, 2});
    ASSERT_EQ(dest.Width(), 2);
    ASSERT_EQ(dest.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(dest.Pixel(x, y), y < 2 ? clRed : clBlue) << x << "," << y;

    // A picture that is not a bitmap becomes 24-bit.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(0x10, 0x20, 0x30));
    TPNGImage png;
    png.SetImage(image);
    RotateGraphic(&png, &dest, 180, clWhite, TSize{3, 2});
    EXPECT_EQ(dest.PixelFormat(), pf24bit);
    ASSERT_EQ(dest.Width(), 3);
    ASSERT_EQ(dest.Height(), 2);
    EXPECT_EQ(dest.Pixel(2, 1), TColor(0x302010));

    // Nothing to turn: Dest stays.
    TBitmap empty;
    RotateGraphic(&empty, &dest, 90, clWhite, TSize{3, 2});
    RotateGraphic(&png, &dest, 90, clWhite, TSize{0, 2});
    RotateGraphic(&png, &dest, 90, clWhite, TSize{3, -1});
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Height(), 2);
}

// ------------------------------------------------------------------------------- with mask

constexpr TColor kKey = 0x00FF00;

// 4 x 3, the key colour at (0, 0) and (3, 1), other pixels grey levels.
std::unique_ptr<TSafetyBitmap> KeyedBitmap() {
    auto b = std::make_unique<TSafetyBitmap>();
    b->NewImage(pf24bit, 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int v = 40 + 10 * (x + 4 * y);
            b->Canvas()->SetPixel(x, y, TColor(v | v << 8 | v << 16));
        }
    b->Canvas()->SetPixel(0, 0, kKey);
    b->Canvas()->SetPixel(3, 1, kKey);
    b->SetTransparentColor(kKey);
    b->SetTransparent(true);
    return b;
}

bool MaskSet(TSafetyBitmap& b, int x, int y) {
    TBitmap mask;
    b.MaskedImage()->GetMask(&mask);
    return mask.Pixel(x, y) == clWhite;
}

TEST(RotateGraphicWithMask, TheMaskTurnsWithThePicture) {
    auto source = KeyedBitmap();
    TSafetyBitmap dest;
    RotateGraphicWithMask(source.get(), &dest, 90, TSize{4, 3});
    ASSERT_EQ(dest.Width(), 3);
    ASSERT_EQ(dest.Height(), 4);
    EXPECT_TRUE(dest.Transparent());
    EXPECT_FALSE(dest.MaskedImage()->MaskDirty());
    // Source (x, y) lands on (2 - y, x).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const int sx = y, sy = 2 - x;
            const bool key = (sx == 0 && sy == 0) || (sx == 3 && sy == 1);
            EXPECT_EQ(MaskSet(dest, x, y), key) << x << "," << y;
            EXPECT_EQ(dest.Pixel(x, y), source->Pixel(sx, sy)) << x << "," << y;
        }

    // Turned by 45 degrees, the corners outside the picture are white and transparent: drawn over
    // red they stay red, while the middle shows the picture.
    RotateGraphicWithMask(source.get(), &dest, 45, TSize{4, 3});
    ASSERT_GT(dest.Width(), 4);
    EXPECT_EQ(dest.Pixel(0, 0), clWhite);
    EXPECT_TRUE(MaskSet(dest, 0, 0));
    TBitmap target;
    target.NewImage(pf24bit, dest.Width(), dest.Height());
    target.Canvas()->Brush()->SetColor(clRed);
    target.Canvas()->FillRect(TRect{0, 0, dest.Width(), dest.Height()});
    target.Canvas()->Draw(0, 0, &dest);
    EXPECT_EQ(target.Pixel(0, 0), clRed);
    EXPECT_EQ(target.Pixel(dest.Width() - 1, dest.Height() - 1), clRed);
    const TColor middle = target.Pixel(dest.Width() / 2, dest.Height() / 2);
    EXPECT_NE(middle, clRed);
    EXPECT_NE(middle, clWhite);

    // Not transparent: a plain turn over white.
    source->SetTransparent(false);
    RotateGraphicWithMask(source.get(), &dest, 45, TSize{4, 3});
    EXPECT_FALSE(dest.Transparent());
    EXPECT_EQ(dest.Pixel(0, 0), clWhite);
}

} // namespace
