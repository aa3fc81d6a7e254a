/*
 * Writes a tinted, brightness-adjusted, blurred, sharpened or colour-swapped version of a source
 * rectangle into a destination bitmap that is resized to that rectangle. The tint, light, blur and
 * colour effects start with Prepare, which checks the input, sizes Dest and yields the bytes per
 * pixel; they then read rows through SourcePixel, which depends on what Prepare set up. Tint and
 * light look their results up in 256-entry tables built once per call. The sharpener runs the blur
 * into Dest and then combines that result with the source pixels. Source and Dest may be the same
 * bitmap, because its pixels are copied aside first.
 */
#include "imaging/UGREffector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pemtrix {

bool TGREffector::CanProcess() const {
    return Source && (Source->PixelFormat() == pf24bit || Source->PixelFormat() == pf32bit);
}

// Returns the bytes per pixel, 3 or 4, or 0 when there is nothing to process and the caller must
// stop. An empty or inverted rectangle turns Dest into a 0 x 0 image before the 0 is returned.
int TGREffector::Prepare() {
    if (!CanProcess() || !Dest) return 0;
    const TRect& r = SourceRect;
    // Widened before subtracting, so that extreme coordinates cannot overflow an int.
    const int64_t w = int64_t(r.Right) - r.Left, h = int64_t(r.Bottom) - r.Top;
    const TPixelFormat format = Source->PixelFormat();
    if (w <= 0 || h <= 0) {
        Dest->NewImage(format, 0, 0);
        return 0;
    }
    // A rectangle reaching outside the source would read beyond its rows: leave Dest alone.
    if (r.Left < 0 || r.Top < 0 || r.Right > Source->Width() || r.Bottom > Source->Height()) return 0;
    fRead = Source;
    // The copy has to be taken before NewImage resizes Dest, which is here the bitmap being read;
    // fRead then directs SourcePixel to the copy.
    if (Source == Dest) {
        fCopy.Assign(Source);
        fRead = &fCopy;
    }
    Dest->NewImage(format, int(w), int(h));
    return format == pf32bit ? 4 : 3;
}

// The row counts from the top of SourceRect and must lie inside it; the pointer starts at the
// rectangle's left edge. fRead must be set beforehand.
const uint8_t* TGREffector::SourcePixel(int row) const {
    const int bpp = fRead->PixelFormat() == pf32bit ? 4 : 3;
    return static_cast<const TBitmap*>(fRead)->ScanLine(SourceRect.Top + row) + size_t(SourceRect.Left) * bpp;
}

// ---------------------------------------------------------------------------------------------
// Tint

void RGBToHSL(double r, double g, double b, double& h, double& s, double& l) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    // Grey has no hue, and leaving here keeps the divisor d below from being zero.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The largest channel picks the part of the hue circle, in units of 60 degrees. For (1, 0,
    // 0.5) red leads and d is 1, so h is -0.5, then -30 degrees, wrapped to 330.
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h *= 60;
    while (h < 0) h += 360;
    while (h >= 360) h -= 360;
}

// One channel as a function of hue: it climbs from m1 to m2 over 0 to 60 degrees, holds m2 up to
// 180, falls back by 240 and stays at m1 for the rest.
static double HueToChannel(double m1, double m2, double x) {
    while (x < 0) x += 360;
    while (x >= 360) x -= 360;
    if (x < 60) return m1 + (m2 - m1) * x / 60;
    if (x < 180) return m2;
    if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

void HSLToRGB(double h, double s, double l, double& r, double& g, double& b) {
    if (s == 0) {
        r = g = b = l;
        return;
    }
    // m2 is the largest channel and m1 the smallest, with l halfway between. For h 330, s 1, l 0.5
    // they are 1 and 0: red is read at 450, wrapped to 90, giving 1; green at 330 gives 0; blue at
    // 210 gives 30 / 60 = 0.5.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    r = HueToChannel(m1, m2, h + 120);
    g = HueToChannel(m1, m2, h);
    b = HueToChannel(m1, m2, h - 120);
}

// Drops the fraction instead of rounding; the clamp catches values that floating-point error
// pushes just outside 0 to 1.
static uint8_t TruncByte(double v) {
    return uint8_t(std::clamp<int64_t>(Trunc(v * 255), 0, 255));
}

// Keeps the hue and saturation of refColor, whose low byte is red, and ignores its lightness:
// entry j is that hue at lightness j / 255.
TMonoToneTable BuildMonoToneTable(TColor refColor) {
    const uint32_t c = uint32_t(refColor);
    double h, s, l;
    RGBToHSL((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, h, s, l);
    TMonoToneTable t{};
    for (int j = 0; j < 256; ++j) {
        double r, g, b;
        HSLToRGB(h, s, j / 255.0, r, g, b);
        // Stored blue first, the byte order of the pixels, so that Apply copies an entry straight
        // across.
        t[j] = {TruncByte(b), TruncByte(g), TruncByte(r)};
    }
    return t;
}

void TGREffectMonoTone::Apply() {
    const int bpp = Prepare();
    if (!bpp) return;
    const TMonoToneTable t = BuildMonoToneTable(RefColor);
    const int w = Dest->Width();
    for (int y = 0; y < Dest->Height(); ++y) {
        const uint8_t* s = SourcePixel(y);
        uint8_t* d = Dest->ScanLine(y);
        for (int x = 0; x < w; ++x, s += bpp, d += bpp) {
            // The weights add up to 256, so white gives exactly 255 and the index stays inside the
            // table. Pure red gives 77 * 255 >> 8 = 76.
            const auto& e = t[(29 * s[0] + 150 * s[1] + 77 * s[2]) >> 8];
            d[0] = e[0];
            d[1] = e[1];
            d[2] = e[2];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Brightness and contrast

std::array<uint8_t, 256> BuildLightTable(int brightness, int contrast) {
    const double b = std::clamp(brightness / 100.0, -1.0, 1.0);
    const double c = std::clamp(contrast / 100.0, -1.0, 1.0);
    std::array<uint8_t, 256> t{};
    for (int j = 0; j < 256; ++j) {
        // Brightness shifts the level before contrast scales it about 0.5. With brightness 20 and
        // contrast -50, level 100 becomes 151, is drawn halfway to the middle and ends as 139.
        const double x = j / 255.0 + b;
        double y;
        // Full contrast needs its own branch, since 1 - c would be zero: it is a threshold at 0.5.
        // At -1 all levels collapse to 128.
        if (c < 0)
            y = (x - 0.5) * (c + 1) + 0.5;
        else if (c < 1)
            y = (x - 0.5) / (1 - c) + 0.5;
        else
            y = x >= 0.5 ? 1 : 0;
        t[j] = uint8_t(std::clamp<int64_t>(Trunc(y * 255 + 0.5), 0, 255));
    }
    return t;
}

void TGREffectBrightnessContrast::Apply() {
    const int bpp = Prepare();
    if (!bpp) return;
    const auto t = BuildLightTable(Brightness, Contrast);
    const int w = Dest->Width();
    for (int y = 0; y < Dest->Height(); ++y) {
        const uint8_t* s = SourcePixel(y);
        uint8_t* d = Dest->ScanLine(y);
        for (int x = 0; x < w; ++x, s += bpp, d += bpp) {
            d[0] = t[s[0]];
            d[1] = t[s[1]];
            d[2] = t[s[2]];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Box blur

const std::array<uint8_t, 2304>& Div9Table() {
    // Rounded division by 9 for the sum of a 3 x 3 block: 13 gives 1 and 14 gives 2. Nine bytes
    // add up to at most 2295, so a sum cannot index past the end.
    static const std::array<uint8_t, 2304> table = [] {
        std::array<uint8_t, 2304> t{};
        for (int s = 0; s < 2304; ++s) t[s] = uint8_t(std::min(255, (2 * s + 9) / 18));
        return t;
    }();
    return table;
}

namespace {

// Three sums per pixel of a row: left neighbour + pixel + right neighbour, the edge pixel standing
// in for its missing neighbour.
void BoxRowSums(const uint8_t* row, int width, int bpp, uint32_t* sums) {
    for (int c = 0; c < 3; ++c) {
        if (width == 1) {
            sums[c] = 3u * row[c];
            continue;
        }
        sums[c] = 2u * row[c] + row[bpp + c];
        for (int x = 1; x < width - 1; ++x)
            sums[3 * x + c] = uint32_t(row[(x - 1) * bpp + c]) + row[x * bpp + c] + row[(x + 1) * bpp + c];
        sums[3 * (width - 1) + c] = uint32_t(row[(width - 2) * bpp + c]) + 2u * row[(width - 1) * bpp + c];
    }
}

void BoxRowOut(const uint32_t* p, const uint32_t* c, const uint32_t* n, int width, int bpp, uint8_t* out) {
    const auto& t = Div9Table();
    for (int x = 0; x < width; ++x, out += bpp)
        for (int k = 0; k < 3; ++k) out[k] = t[p[3 * x + k] + c[3 * x + k] + n[3 * x + k]];
}

// One pass: rows of `read` (from column 0 of each given row pointer) into `out`.
template <class RowFn>
void BoxPass(RowFn sourceRow, int width, int height, int bpp, TBitmap* out, std::vector<uint32_t>& buf) {
    // buf holds the sums of three rows, so each source row is summed once per pass and a block
    // total needs just three additions of row sums.
    const size_t n = size_t(width) * 3;
    uint32_t* prev = buf.data();
    uint32_t* cur = prev + n;
    uint32_t* next = cur + n;
    BoxRowSums(sourceRow(0), width, bpp, cur);
    // The top row stands in for the missing row above it.
    std::memcpy(prev, cur, n * sizeof(uint32_t));
    for (int y = 0; y < height; ++y) {
        // On the last row nx stays at the current sums, so the bottom row stands in for the one
        // below.
        uint32_t* nx = cur;
        if (y + 1 < height) {
            BoxRowSums(sourceRow(y + 1), width, bpp, next);
            nx = next;
        }
        BoxRowOut(prev, cur, nx, width, bpp, out->ScanLine(y));
        // Rotate: the current row becomes the previous one, the next the current one.
        uint32_t* old = prev;
        prev = cur;
        cur = next;
        next = old;
    }
}

} // namespace

void TGREffectBlur::Apply() {
    const int bpp = Prepare();
    if (!bpp) return;
    const int w = Dest->Width(), h = Dest->Height();
    const int passes = std::max(1, PassCount);
    // Three rows of three channel sums per pixel, reused by all passes.
    std::vector<uint32_t> buf(size_t(w) * 9);
    TBitmap scratch;
    if (passes > 1) scratch.NewImage(Dest->PixelFormat(), w, h);
    TBitmap* last = nullptr;
    for (int k = 0; k < passes; ++k) {
        // Counted back from the end so that the last pass lands in Dest: three passes write Dest,
        // scratch, Dest, and two write scratch, Dest.
        TBitmap* out = (passes - 1 - k) % 2 == 0 ? Dest : &scratch;
        // The first pass reads the source rectangle; later ones read the previous output, which
        // already starts at column 0. Pixels outside the rectangle therefore have no influence on
        // its edges.
        if (k == 0)
            BoxPass([&](int y) { return SourcePixel(y); }, w, h, bpp, out, buf);
        else
            BoxPass([&](int y) { return static_cast<const TBitmap*>(last)->ScanLine(y); }, w, h, bpp, out,
                    buf);
        last = out;
    }
}

// ---------------------------------------------------------------------------------------------
// Unsharp mask

void TGREffectUnsharpMask::Apply() {
    if (!CanProcess() || !Dest) return;
    // The blur rewrites Dest; keep the source pixels when both are the same bitmap.
    TBitmap copy;
    TBitmap* src = Source;
    if (Source == Dest) {
        copy.Assign(Source);
        src = &copy;
    }
    TGREffectBlur blur;
    blur.Source = src;
    blur.Dest = Dest;
    blur.SourceRect = SourceRect;
    // The blur raises counts below 1 to a single pass, so an Amount that rounds to 0 still
    // sharpens.
    blur.PassCount = int(Round(Amount));
    blur.Apply();
    const TRect& r = SourceRect;
    // Apply reports no result, so the rectangle checks of Prepare are repeated here: in these
    // cases Dest holds no blurred picture to combine.
    if (r.Right <= r.Left || r.Bottom <= r.Top || r.Left < 0 || r.Top < 0 || r.Right > src->Width() ||
        r.Bottom > src->Height())
        return;
    // Prepare ran on the blur object, not on this one, so the pointer that SourcePixel reads
    // through is set here.
    fRead = src;
    const int bpp = src->PixelFormat() == pf32bit ? 4 : 3;
    const int w = Dest->Width();
    for (int y = 0; y < Dest->Height(); ++y) {
        const uint8_t* s = SourcePixel(y);
        uint8_t* d = Dest->ScanLine(y);
        // Adds the difference between source and blur back to the source: 200 over a blurred 180
        // gives 220, while 250 over 230 gives 270 and is clamped to 255.
        for (int x = 0; x < w; ++x, s += bpp, d += bpp)
            for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::clamp(2 * int(s[k]) - int(d[k]), 0, 255));
    }
}

// ---------------------------------------------------------------------------------------------
// Colour replacement

void TGREffectColorChange::Apply() {
    const int bpp = Prepare();
    if (!bpp) return;
    // As a little-endian pixel value: red in bits 16-23, green 8-15, blue 0-7.
    auto swap = [](TColor c) {
        // A TColor has red in its low byte, so red and blue change places: 0x0000FF becomes
        // 0xFF0000. The top byte comes out as 0, which the comparison and the merge below rely on.
        const uint32_t v = uint32_t(ColorToRGB(c));
        return (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF);
    };
    const uint32_t from = swap(FromColor), to = swap(ToColor);
    const int w = Dest->Width();
    for (int y = 0; y < Dest->Height(); ++y) {
        const uint8_t* s = SourcePixel(y);
        uint8_t* d = Dest->ScanLine(y);
        if (bpp == 3) {
            for (int x = 0; x < w; ++x, s += 3, d += 3) {
                const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
                // The match is exact, without tolerance; other pixels pass through unchanged.
                const uint32_t o = v == from ? to : v;
                d[0] = uint8_t(o);
                d[1] = uint8_t(o >> 8);
                d[2] = uint8_t(o >> 16);
            }
        } else {
            // Only the colour bytes are compared and replaced: painting on a 32-bit bitmap sets the
            // fourth byte, which carries no colour and is copied as it stands.
            for (int x = 0; x < w; ++x, s += 4, d += 4) {
                uint32_t v;
                std::memcpy(&v, s, 4);
                if ((v & 0xFFFFFFu) == from) v = (v & 0xFF000000u) | to;
                std::memcpy(d, &v, 4);
            }
        }
    }
}

} // namespace pemtrix
