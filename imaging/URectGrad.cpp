/*
 * Paints linear, box, circle and cone gradients by rendering each into one small shared tile and
 * scaling that to the target. PaintGradient picks the fill class and hands it the colours; Render
 * then lets the class fill a map of ramp indexes and the colour ramp, and combines both into the
 * tile. Since the tile is shared, it has to be drawn before the next Render overwrites it.
 */
#include "imaging/URectGrad.h"

#include "framework/UCanvas.h"
#include "imaging/UGRResample.h"
#include "imaging/UGraphicsUtil.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace pemtrix {

namespace {

constexpr int kCells = kGradTileSize * kGradTileSize;

double DegToRad(double d) {
    return d * std::numbers::pi / 180;
}

// The result lies in 0..360 with both ends possible: -90 becomes 270, and 720 becomes 360.
int NormaliseAngle(int a) {
    while (a < 0) a += 360;
    while (a > 360) a -= 360;
    return a;
}

// Calls fn(row, column, k) for the eight cells (four on the diagonal) that mirror table entry
// (i, j), k numbering them in the fixed order of the cone's angle offsets.
template <class Fn> void ForOctant(Fn fn) {
    // e counts the pairs i <= j, 64 x 65 / 2 = 2080 of them, and must advance exactly as in
    // GradientTables, which fills its entries in this order.
    int e = 0;
    for (int i = 0; i < 64; ++i)
        for (int j = i; j < 64; ++j, ++e) {
            // The first four targets are the cell turned by quarter turns about the tile's centre,
            // the last four its mirror images.
            fn(e, i, j, 0);
            fn(e, 127 - j, i, 1);
            fn(e, 127 - i, 127 - j, 2);
            fn(e, j, 127 - i, 3);
            // On the diagonal the mirror images coincide with the turned cells. Skipping them
            // visits each cell once: 2016 x 8 + 64 x 4 = 16384.
            if (i != j) {
                fn(e, j, i, 4);
                fn(e, 127 - i, j, 5);
                fn(e, 127 - j, 127 - i, 6);
                fn(e, i, 127 - j, 7);
            }
        }
}

// The 16.16 constants of the linear and box maps: C and S scaled by M x 512 x 65536.
void AngleConstants(int angle, double& C, double& S) {
    const double t = DegToRad(360 - angle);
    const double c = std::cos(t), s = std::sin(t);
    // M makes the ramp span the tile from end to end at multiples of 45 degrees: at 0 it is 1, at
    // 45 both products are 0.5 and add up along the diagonal. In between the corners overshoot, so
    // the maps clamp.
    const double m = std::max(std::abs(c), std::abs(s));
    C = c * m * 1024 / 2 * 65536;
    S = s * m * 1024 / 2 * 65536;
}

} // namespace

const TGradTables& GradientTables() {
    static const TGradTables tables = [] {
        TGradTables t{};
        int e = 0;
        for (int i = 0; i < 64; ++i)
            for (int j = i; j < 64; ++j, ++e) {
                // The centre lies between cells 63 and 64, hence 63.5. Entry 0 is the corner and
                // gives 367831, which is kGradRadius.
                t.Distance[e] = int(Round(std::hypot(j - 63.5, i - 63.5) * 4096));
                t.Angle[e] = int(Round(std::atan2(j - 63.5, i - 63.5) * 4096));
            }
        return t;
    }();
    return tables;
}

// The tile is created on first use and stays owned here; callers must not delete it.
TBitmap* GradientTile() {
    static std::unique_ptr<TBitmap> tile = [] {
        auto b = std::make_unique<TBitmap>();
        b->NewImage(pf24bit, kGradTileSize, kGradTileSize);
        return b;
    }();
    return tile.get();
}

// ---------------------------------------------------------------------------------------------

TGradFill::TGradFill() : fColors(1, 0), fMap(kCells, 0) {}

void TGradFill::SetCount(int n) {
    if (n < 0 || n == fCount) return;
    // The extra entry lets ColorAt read a right-hand neighbour even when there is a single colour.
    fColors.resize(size_t(n) + 1, 0);
    fColors[size_t(n)] = 0;
    fCount = n;
}

void TGradFill::SetColor(int i, TColor c) {
    if (i < 0) return;
    if (i >= fCount) SetCount(i + 1);
    fColors[size_t(i)] = c;
}

TColor TGradFill::ColorAt(int i, int n) const {
    if (fCount <= 0 || n <= 0) return 0;
    i = std::clamp(i, 0, n - 1);
    // Dividing by n, not n - 1, keeps k + 1 within the list, and the last colour is approached but
    // not reached: from black to white with n = 1024, entry 512 gives 127 and entry 1023 gives
    // 254.
    const int64_t p = int64_t(Reverse ? n - 1 - i : i) * (fCount - 1);
    const double x = double(p) / n;
    const int k = int(Trunc(x));
    const double f = Frac(x);
    const uint32_t a = uint32_t(fColors[size_t(k)]), b = uint32_t(fColors[size_t(k) + 1]);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        const int v = std::clamp(int(Trunc(f * (cb - ca))) + ca, 0, 255);
        out |= uint32_t(v) << shift;
    }
    return TColor(out);
}

void TGradFill::PrepareColors() {
    for (int i = 0; i < kGradRampSize; ++i) {
        const uint32_t c = uint32_t(ColorAt(i, kGradRampSize));
        fRamp[size_t(3 * i)] = uint8_t(c);
        fRamp[size_t(3 * i + 1)] = uint8_t(c >> 8);
        fRamp[size_t(3 * i + 2)] = uint8_t(c >> 16);
    }
}

int TGradFill::RampIndex(int v, int lo, int hi) {
    // These tests also cover lo == hi, so the division below never sees zero. MulDiv rounds, and a
    // v just under hi can come out as 1024, hence the cap.
    if (v <= lo) return 0;
    if (v >= hi) return kGradRampSize - 1;
    return std::min(MulDiv(v - lo, kGradRampSize, hi - lo), kGradRampSize - 1);
}

void TGradFill::Render() {
    PrepareMap();
    PrepareColors();
    TBitmap* tile = GradientTile();
    for (int row = 0; row < kGradTileSize; ++row) {
        uint8_t* d = tile->ScanLine(row);
        const uint16_t* m = fMap.data() + row * kGradTileSize;
        for (int col = 0; col < kGradTileSize; ++col, d += 3) {
            const uint8_t* rgb = fRamp.data() + 3 * m[col];
            d[0] = rgb[2];
            d[1] = rgb[1];
            d[2] = rgb[0];
        }
    }
    tile->Changed();
}

// ---------------------------------------------------------------------------------------------

void TGradFillAngled::SetAngle(int a) {
    fAngle = NormaliseAngle(a);
}

void TGradFillAngled::PrepareMap() {
    double C, S;
    AngleConstants(fAngle, C, S);
    // Fixed-point value of the top-left cell. At angle 0 it is 0, dx is 0 and dy is 528416, so row
    // 127 reaches 67108832, which is index 1023.
    const int32_t base = int32_t(-Trunc(C) - Trunc(S - 33554432));
    const int32_t dx = int32_t(Trunc(S * 2 / 127)), dy = int32_t(Trunc(C * 2 / 127));
    int32_t rowValue = base;
    for (int row = 0; row < kGradTileSize; ++row, rowValue += dy) {
        int32_t v = rowValue;
        for (int col = 0; col < kGradTileSize; ++col, v += dx)
            fMap[size_t(row * kGradTileSize + col)] = uint16_t(std::clamp(v / 65536, 0, kGradRampSize - 1));
    }
}

void TGradFillDiamond::PrepareMap() {
    double C, S;
    AngleConstants(fAngle, C, S);
    // u is the ramp of the angled fill and v the same ramp at a right angle to it. Below, both
    // become distances from the centre line, and the larger one draws squares, from near 0 around
    // the centre to 1023 at the rim.
    const int32_t ubase = int32_t(-Trunc(C) - Trunc(S - 33554432));
    const int32_t udx = int32_t(Trunc(2 * S / 127)), udy = int32_t(Trunc(2 * C / 127));
    const int32_t vbase = int32_t(-Trunc(-S) - Trunc(C - 33554432));
    const int32_t vdx = int32_t(Trunc(2 * C / 127)), vdy = int32_t(Trunc(-2 * S / 127));
    int32_t urow = ubase, vrow = vbase;
    for (int row = 0; row < kGradTileSize; ++row, urow += udy, vrow += vdy) {
        int32_t u = urow, v = vrow;
        for (int col = 0; col < kGradTileSize; ++col, u += udx, v += vdx) {
            const int64_t du = std::llabs(2 * int64_t(u) - 67108864),
                          dv = std::llabs(2 * int64_t(v) - 67108864);
            fMap[size_t(row * kGradTileSize + col)] =
                uint16_t(std::clamp<int64_t>(std::max(du, dv) / 65536, 0, kGradRampSize - 1));
        }
    }
}

void TGradFillCircle::PrepareMap() {
    const TGradTables& t = GradientTables();
    // A corner is kGradRadius away and gets 1023, the middle of an edge about 724.
    ForOctant([&](int e, int row, int col, int) {
        fMap[size_t(row * kGradTileSize + col)] = uint16_t(RampIndex(t.Distance[size_t(e)], 0, kGradRadius));
    });
}

void TGradFillCone::SetAngle(int a) {
    TGradFillAngled::SetAngle(a);
    // The angle in the tables' unit: 90 degrees give 6434, a quarter turn.
    fOffset = int(Round(DegToRad(fAngle) * 4096));
}

void TGradFillCone::PrepareColors() {
    if (fCount <= 0) {
        TGradFill::PrepareColors();
        return;
    }
    // Close the ring: the ramp ends with the first colour again.
    fColors[size_t(fCount)] = fColors[0];
    const int count = fCount;
    // ColorAt reads fCount, so raising it for the call makes the ramp run through the closing
    // colour as well; afterwards the list's real length has to be restored.
    fCount = count + 1; // reads at most up to the spare entry
    TGradFill::PrepareColors();
    fCount = count;
}

void TGradFillCone::PrepareMap() {
    const TGradTables& t = GradientTables();
    ForOctant([&](int e, int row, int col, int k) {
        const int a = t.Angle[size_t(e)];
        static constexpr int kSign[8] = {1, 1, 1, 1, -1, -1, -1, -1};
        static constexpr int kAdd[8] = {0,
                                        kGradQuarterTurn,
                                        kGradHalfTurn,
                                        kGradThreeQuarters,
                                        -kGradThreeQuarters,
                                        -kGradHalfTurn,
                                        -kGradQuarterTurn,
                                        0};
        // A turned cell adds quarter turns to the table angle, a mirrored one negates it first.
        // For the top-left diagonal at angle 0, n is -9651 and the index 3217 x 1024 / 25736 =
        // 128: the ramp starts at the top middle and runs counter-clockwise.
        int n = kSign[k] * a + kAdd[k] + fOffset;
        while (n < -kGradHalfTurn) n += kGradFullTurn;
        while (n > kGradHalfTurn) n -= kGradFullTurn;
        fMap[size_t(row * kGradTileSize + col)] = uint16_t(RampIndex(n, -kGradHalfTurn, kGradHalfTurn));
    });
}

// ---------------------------------------------------------------------------------------------

namespace {

// Pixels of one column band of the printer path.
constexpr int64_t kGradBandPixels = int64_t(1) << 22;

// The tile resampled smoothly to the whole rectangle, without a bitmap of the rectangle's size
// (at printer resolution a page-sized one exceeds the pixel limit). The resampling is separable and
// its rows hold whole byte values in between, so widening the tile's rows first and then stretching
// column bands of them down gives the pixels of one resampling of the whole tile.
void DrawTileSmoothly(TCanvas* canvas, const TRect& rect) {
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    TBitmap rows;
    rows.NewImage(pf24bit, w, kGradTileSize);
    ResizeToBitmap(&rows, GradientTile(), rfLinear);
    // A band is as wide as the budget allows: at h = 7000 that is 4194304 / 7000 = 599 columns,
    // unless ImagePixelLimit is lower. h must be positive, which PaintGradient has checked.
    const int64_t budget = std::min(kGradBandPixels, ImagePixelLimit());
    const int band = int(std::clamp<int64_t>(budget / h, 1, w));
    TBitmap piece;
    for (int x = 0; x < w; x += band) {
        const int bw = std::min(band, w - x);
        if (piece.Width() != bw) piece.NewImage(pf24bit, bw, h);
        ResizeFiltered(&piece, &rows, TRect{x, 0, x + bw, kGradTileSize}, rfLinear);
        canvas->Draw(rect.Left + x, rect.Top, &piece);
    }
}

} // namespace

void PaintGradient(TCanvas* canvas, const TRect& rect, const std::vector<TColor>& colors, int angle,
                   rgGradationKind kind) {
    // No colours: the ramp would have nothing to interpolate; paint nothing.
    if (!canvas || colors.empty() || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    std::unique_ptr<TGradFill> fill;
    switch (kind) {
    case rgkBoxToRim:
    case rgkBoxToCenter: {
        auto f = std::make_unique<TGradFillDiamond>();
        f->SetAngle(angle);
        fill = std::move(f);
        break;
    }
    case rgkCircleToRim:
    case rgkCircleToCenter:
        fill = std::make_unique<TGradFillCircle>();
        break;
    case rgkConeClockwise:
    case rgkConeCounterClockwise: {
        auto f = std::make_unique<TGradFillCone>();
        f->SetAngle(angle);
        fill = std::move(f);
        break;
    }
    default: {
        auto f = std::make_unique<TGradFillAngled>();
        f->SetAngle(angle);
        fill = std::move(f);
    }
    }
    // Box and circle maps have their lowest indexes at the centre, so with Reverse the centre
    // shows the end of the colour list and the rim its first colour.
    fill->Reverse = kind == rgkBoxToRim || kind == rgkCircleToRim || kind == rgkConeClockwise;
    fill->SetCount(int(colors.size()));
    for (size_t k = 0; k < colors.size(); ++k) fill->SetColor(int(k), colors[k]);
    fill->Render();

    // The copy mode is put back on both ways out, so a failed draw does not leave the caller's
    // canvas changed.
    const TCopyMode saved = canvas->CopyMode();
    canvas->SetCopyMode(SRCCOPY);
    try {
        if (IsPrintingCanvas(canvas)) {
            DrawTileSmoothly(canvas, rect);
        } else {
            StretchDrawLocked(canvas, rect, GradientTile());
        }
    } catch (...) {
        canvas->SetCopyMode(saved);
        throw;
    }
    canvas->SetCopyMode(saved);
}

} // namespace pemtrix
