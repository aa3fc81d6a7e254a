/*
 * Maps a bitmap rectangle onto a four-cornered shape by scan conversion, and builds rotation on
 * top of that. RotateGraphic brings the graphic to the wanted size, turns its corners and gives
 * them to MapBitmapToQuad, which attaches source coordinates to the corners and lets ScanPolygon
 * walk the lines. Each span found comes back through a callback to MapSpan, which copies the
 * pixels. Pixel centres at half coordinates decide what is covered, and the source coordinates are
 * evaluated at the same centres.
 */
#include "imaging/UQuadMapping.h"

#include "imaging/UMaskedImage.h"
#include "imaging/UTransformer.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pemtrix {

namespace {

// Below this a distance between two edge ends or span ends counts as none, and 1 divides instead.
constexpr double kTiny = 0.00001;

double Divisor(double d) {
    return std::fabs(d) < kTiny ? 1 : d;
}

// The masked attributes' increments from P to Q over the distance D, and their values Frac steps
// past P.
void SetupAttributes(const PolyVertex& p, const PolyVertex& q, double d, double frac, uint8_t mask,
                     PolyVertex& value, PolyVertex& inc) {
    // With A1 running from 10 to 30 over a distance of 4, the growth is 5 and the value half a
    // step in is 12.5. Attributes outside the mask are left untouched.
    if (mask & kPolyA1) {
        inc.A1 = (q.A1 - p.A1) / d;
        value.A1 = p.A1 + inc.A1 * frac;
    }
    if (mask & kPolyA2) {
        inc.A2 = (q.A2 - p.A2) / d;
        value.A2 = p.A2 + inc.A2 * frac;
    }
    if (mask & kPolyA3) {
        inc.A3 = (q.A3 - p.A3) / d;
        value.A3 = p.A3 + inc.A3 * frac;
    }
}

// One polygon edge as it crosses the scan lines: X and the attributes at the current line, and
// their growth per line.
struct TEdge {
    PolyVertex Value, Inc;
};

void EdgeStepY(const PolyVertex& p, const PolyVertex& q, int y, uint8_t mask, TEdge& e) {
    const double dy = Divisor(q.Y - p.Y);
    const double frac = y + 0.5 - p.Y;
    e = TEdge{};
    e.Inc.X = (q.X - p.X) / dy;
    e.Value.X = p.X + e.Inc.X * frac;
    SetupAttributes(p, q, dy, frac, mask, e.Value, e.Inc);
}

void StepVertex(TEdge& e, uint8_t mask) {
    e.Value.X += e.Inc.X;
    if (mask & kPolyA1) e.Value.A1 += e.Inc.A1;
    if (mask & kPolyA2) e.Value.A2 += e.Inc.A2;
    if (mask & kPolyA3) e.Value.A3 += e.Inc.A3;
}

void ScanSpan(int y, const PolyVertex& l, const PolyVertex& r, uint8_t mask, void* userData,
              TPolySpanRoutine routine, const TPolyWindow& window) {
    // Clipped while still floating, so that a far edge never overflows an int.
    const double lx = std::max(std::ceil(l.X - 0.5), double(window.X0));
    const double rx = std::min(std::floor(r.X - 0.5), double(window.X1));
    // Written as a negation so that an X that is not a number also ends here.
    if (!(lx <= rx)) return;
    const double dx = Divisor(r.X - l.X);
    PolyVertex value, inc;
    // The offset is measured to the first pixel after clipping. With an edge at -3 and a window
    // starting at 0 it is 3.5, so the attributes do not shift when the left part is cut off.
    SetupAttributes(l, r, dx, lx + 0.5 - l.X, mask, value, inc);
    routine(userData, y, int(lx), inc, value, int(rx));
}

// ScanPolygon casts rounded Y values to int and relies on this bound to keep them in range.
bool Usable(const PolyVertex& v) {
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::fabs(v.X) <= kPolyCoordLimit &&
           std::fabs(v.Y) <= kPolyCoordLimit;
}

// ------------------------------------------------------------------------------- quad mapping

struct TQuadSpanData {
    std::vector<const uint8_t*> SourceRows; // one extra entry repeating the last row
    std::vector<uint8_t*> DestRows;
    int64_t SourceWidth = 0;
    int64_t SourceHeight = 0;
};

// 16.16 fixed point, truncated toward zero. Values are held within +-2^40 (far beyond any bitmap,
// so the clamped columns and rows come out the same) so that stepping a span cannot overflow.
int64_t Fixed(double a) {
    constexpr double kLimit = 1099511627776.0; // 2^40
    double t = a * 65536;
    if (!(t > -kLimit))
        t = -kLimit;
    else if (t > kLimit)
        t = kLimit;
    return int64_t(t);
}

// Copies one source pixel per target pixel, without blending. The target position is not checked
// here: the window given to ScanPolygon has to lie inside DestRows and the row width.
template <int Bytes>
void MapSpan(void* userData, int y, int lx, const PolyVertex& inc, const PolyVertex& value, int rx) {
    const auto& q = *static_cast<const TQuadSpanData*>(userData);
    const int64_t limit = q.SourceWidth << 16;
    int64_t u = Fixed(value.A1), v = Fixed(value.A2);
    const int64_t du = Fixed(inc.A1), dv = Fixed(inc.A2);
    if (u < 0) u = 1; // still column 0
    if (u >= limit) u = limit - 1;
    // Columns and rows are held inside the source (the extra row included) on every pixel: after
    // the start clamp, or along a degenerate edge, the stepping can leave it. The last pixel of the
    // span is written like the others.
    const int64_t lastColumn = q.SourceWidth - 1, lastRow = q.SourceHeight;
    uint8_t* d = q.DestRows[size_t(y)] + size_t(lx) * Bytes;
    for (int x = lx; x <= rx; ++x, d += Bytes) {
        const int64_t column = std::clamp<int64_t>(u >> 16, 0, lastColumn);
        // Row SourceHeight is allowed because of the extra entry: with 50 rows, v = 50.0 reads
        // entry 50, which repeats row 49.
        const int64_t row = std::clamp<int64_t>(v >> 16, 0, lastRow);
        std::memcpy(d, q.SourceRows[size_t(row)] + column * Bytes, Bytes);
        u += du;
        v += dv;
    }
}

// Bytes per pixel of the formats that are mapped; 0 for the others.
int MappedPixelBytes(TPixelFormat format) {
    switch (format) {
    case pf8bit:
        return 1;
    case pf15bit:
    case pf16bit:
        return 2;
    case pf24bit:
        return 3;
    case pf32bit:
    case pfDevice: // 32 bits per pixel here
        return 4;
    default:
        return 0;
    }
}

TPixelFormat IndependentFormat(TPixelFormat format) {
    return format == pfDevice ? pf32bit : format;
}

void FillBitmap(TBitmap& bitmap, TColor color) {
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(ColorToRGB(color));
    canvas->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

} // namespace

// HighIndex is the last index, so 2 means a triangle. Two edges run down from the topmost vertex,
// one through falling and one through rising indices, and remaining counts the edges not yet taken
// by either. Each line gets at most one span, so the outline may cross a line only twice, as a
// convex one does. One unusable vertex drops the whole polygon.
void ScanPolygon(const PolyVertex* vertices, int highIndex, uint8_t mask, void* userData,
                 TPolySpanRoutine spanRoutine, const TPolyWindow& window) {
    if (!vertices || !spanRoutine || highIndex < 2) return;
    int top = 0;
    for (int i = 0; i <= highIndex; ++i) {
        if (!Usable(vertices[i])) return;
        if (vertices[i].Y < vertices[top].Y) top = i;
    }
    int li = top, ri = top;
    int remaining = highIndex + 1;
    int y = int(std::ceil(vertices[top].Y - 0.5));
    int ly = y - 1, ry = y - 1;
    TEdge l, r;
    while (remaining > 0) {
        while (ly <= y && remaining > 0) {
            --remaining;
            const int i = li > 0 ? li - 1 : highIndex;
            EdgeStepY(vertices[li], vertices[i], y, mask, l);
            ly = int(std::floor(vertices[i].Y + 0.5));
            li = i;
        }
        while (ry <= y && remaining > 0) {
            --remaining;
            const int i = ri < highIndex ? ri + 1 : 0;
            EdgeStepY(vertices[ri], vertices[i], y, mask, r);
            ry = int(std::floor(vertices[i].Y + 0.5));
            ri = i;
        }
        while (y < ly && y < ry) {
            if (y > window.Y1) return; // the lines left are all below the window
            if (y >= window.Y0) {
                // Which side lies left depends on the vertex order, so the ends are compared on
                // each line.
                if (l.Value.X <= r.Value.X)
                    ScanSpan(y, l.Value, r.Value, mask, userData, spanRoutine, window);
                else
                    ScanSpan(y, r.Value, l.Value, mask, userData, spanRoutine, window);
            }
            ++y;
            // The edges also step on lines above the window, or they would be behind when the
            // window begins.
            StepVertex(l, mask);
            StepVertex(r, mask);
        }
    }
}

void MapBitmapToQuad(TBitmap* dest, TRect& bounds, TPoint p0, TPoint p1, TPoint p2, TPoint p3,
                     const TBitmap* source, const TRect& sourceRect, TColor backColor) {
    const TPoint corners[4] = {p0, p1, p2, p3};
    bounds = TRect{p0.X, p0.Y, p0.X, p0.Y};
    for (const TPoint& p : corners) {
        bounds.Left = std::min(bounds.Left, p.X);
        bounds.Top = std::min(bounds.Top, p.Y);
        bounds.Right = std::max(bounds.Right, p.X);
        bounds.Bottom = std::max(bounds.Bottom, p.Y);
    }
    // The bounds are already set here, so a caller can ask for them alone by passing a null
    // bitmap.
    if (!dest || !source) return;
    const int bytes = MappedPixelBytes(source->PixelFormat());
    if (bytes == 0 || source->Width() <= 0 || source->Height() <= 0) return;
    const int64_t w64 = int64_t(bounds.Right) - bounds.Left, h64 = int64_t(bounds.Bottom) - bounds.Top;
    CheckImageSize(w64, h64);
    const int w = int(w64), h = int(h64);

    // Drawing goes to a separate bitmap and reaches dest last, so source stays intact while it is
    // read even if both are the same object.
    TBitmap result;
    result.NewImage(IndependentFormat(source->PixelFormat()), w, h, source->ColorTable());
    if (w > 0 && h > 0) {
        FillBitmap(result, backColor);
        TPoint shifted[4];
        for (int i = 0; i < 4; ++i)
            shifted[i] = TPoint{corners[i].X - bounds.Left, corners[i].Y - bounds.Top};
        const double l = sourceRect.Left, t = sourceRect.Top, r = sourceRect.Right, b = sourceRect.Bottom;
        // The corners are matched in order: p0 gets the left top, p1 the right top, p2 the right
        // bottom, p3 the left bottom. Another order mirrors, turns or twists the picture.
        const double attributes[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
        PolyVertex vertices[4];
        for (int i = 0; i < 4; ++i)
            vertices[i] =
                PolyVertex{double(shifted[i].X), double(shifted[i].Y), attributes[i][0], attributes[i][1], 0};
        TQuadSpanData data;
        data.SourceWidth = source->Width();
        data.SourceHeight = source->Height();
        data.SourceRows.resize(size_t(source->Height()) + 1);
        for (int y = 0; y < source->Height(); ++y) data.SourceRows[size_t(y)] = source->ScanLine(y);
        data.SourceRows.back() = data.SourceRows[size_t(source->Height()) - 1];
        data.DestRows.resize(size_t(h));
        for (int y = 0; y < h; ++y) data.DestRows[size_t(y)] = result.ScanLine(y);
        TPolySpanRoutine routine = bytes == 1   ? &MapSpan<1>
                                   : bytes == 2 ? &MapSpan<2>
                                   : bytes == 3 ? &MapSpan<3>
                                                : &MapSpan<4>;
        ScanPolygon(vertices, 3, kPolyA1 | kPolyA2, &data, routine, TPolyWindow{0, 0, w - 1, h - 1});
        result.Changed();
    }
    dest->Assign(&result);
}

void RotateGraphic(TGraphic* source, TBitmap* dest, int angle, TColor backColor, TSize size) {
    if (!source || !dest || source->Empty() || size.cx <= 0 || size.cy <= 0) return;
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    TBitmap scaled;
    // At the wanted size the pixels are copied without resampling. Formats that MapSpan cannot
    // handle become 24 bits, since MapBitmapToQuad would return without a result for them.
    if (bitmap && bitmap->Width() == size.cx && bitmap->Height() == size.cy) {
        scaled.Assign(bitmap);
        scaled.SetTransparent(false);
        if (MappedPixelBytes(scaled.PixelFormat()) == 0) scaled.SetPixelFormat(pf24bit);
    } else {
        const bool keepFormat = bitmap && MappedPixelBytes(bitmap->PixelFormat()) != 0;
        scaled.NewImage(keepFormat ? IndependentFormat(bitmap->PixelFormat()) : pf24bit, size.cx, size.cy,
                        keepFormat ? bitmap->ColorTable() : std::vector<TRGBQuad>{});
        FillBitmap(scaled, backColor);
        const TRect all{0, 0, size.cx, size.cy};
        if (bitmap) {
            // The picture's own pixels, not its transparent drawing.
            TBitmap plain;
            plain.Assign(bitmap);
            plain.SetTransparent(false);
            scaled.Canvas()->StretchDraw(all, &plain);
        } else {
            scaled.Canvas()->StretchDraw(all, source);
        }
    }
    TRotator rotator;
    rotator.SetAngle(angle);
    TPoint corners[4] = {{0, 0}, {size.cx, 0}, {size.cx, size.cy}, {0, size.cy}};
    // Corners may turn negative; MapBitmapToQuad moves the upper left of their bounds to the
    // origin.
    for (TPoint& p : corners) rotator.TransformPoint(p);
    TRect bounds;
    MapBitmapToQuad(dest, bounds, corners[0], corners[1], corners[2], corners[3], &scaled,
                    TRect{0, 0, size.cx, size.cy}, backColor);
}

void RotateGraphicWithMask(TSafetyBitmap* source, TSafetyBitmap* dest, int angle, TSize size) {
    if (!source || !dest || source->Empty() || size.cx <= 0 || size.cy <= 0) return;
    if (!source->Transparent()) {
        RotateGraphic(source, dest, angle, clWhite, size);
        return;
    }
    TBitmap mask;
    ExtractMaskBitmap(source, &mask);
    mask.SetPixelFormat(pf24bit);
    TBitmap rotatedMask;
    // The mask is rotated at the same angle and size as the picture, so both get the same bounds
    // and their pixels match. White fills the corners outside the turned picture, which makes them
    // transparent.
    RotateGraphic(&mask, &rotatedMask, angle, clWhite, size);
    RotateGraphic(source, dest, angle, clWhite, size);
    // The masked image reads its mask as 1 bit per pixel (black 0, white 1 = transparent).
    rotatedMask.SetPixelFormat(pf1bit);
    dest->SetTransparent(true);
    AssignMaskBitmap(dest, &rotatedMask);
}

} // namespace pemtrix
