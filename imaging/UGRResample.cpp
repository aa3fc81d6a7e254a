#include "imaging/UGRResample.h"

#include "imaging/UGRBlender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pemtrix {

namespace {

int BytesPerPixel(TPixelFormat f) {
    switch (f) {
    case pf8bit:
        return 1;
    case pf24bit:
        return 3;
    case pf32bit:
        return 4;
    default:
        return 0;
    }
}

// Divides by 65536 truncating toward zero.
inline int64_t T16(int64_t v) {
    return v / 65536;
}

// ---- Horizontal resampling of one source row into integers in byte units ----------------------

class RowResampler {
public:
    RowResampler(int sw, int dw, int bpp, int filter) : sw(sw), dw(dw), bpp(bpp), filter(filter) {
        padded.resize(size_t(sw + 4) * bpp);
        if (dw < sw) {
            c = int64_t(std::trunc(double(sw) / dw * 65536.0));
            e = uint32_t(std::trunc(double(dw) / sw * 65536.0));
        } else if (dw > sw) {
            e = uint32_t((int64_t(sw) * 65536) / dw);
        }
    }

    // src: sw pixels; out: dw pixels x bpp channels.
    void Run(const uint8_t* src, int32_t* out) {
        if (dw == sw) {
            for (int i = 0; i < sw * bpp; ++i) out[i] = src[i];
            return;
        }
        if (dw < sw) {
            switch (bpp) {
            case 1:
                Reduce<1>(src, out);
                return;
            case 3:
                Reduce<3>(src, out);
                return;
            default:
                Reduce<4>(src, out);
                return;
            }
        }
        // Two extra pixels on each side repeat the first and the last pixel.
        int32_t* p = padded.data();
        for (int k = 0; k < 2; ++k)
            for (int ch = 0; ch < bpp; ++ch) {
                p[k * bpp + ch] = src[ch];
                p[(sw + 2 + k) * bpp + ch] = src[(sw - 1) * bpp + ch];
            }
        for (int i = 0; i < sw * bpp; ++i) p[2 * bpp + i] = src[i];
        const int32_t* px = p + 2 * bpp; // px[k * bpp + ch] is source pixel k (k from -2 to sw + 1)
        Enlarge(px, out);
    }

private:
    // Area average: destination pixel i covers source positions i c to (i + 1) c (16.16); whole
    // pixels count 256 times, the pixel cut at the end by its 8-bit fraction, its rest carried on.
    template <int Bpp> void Reduce(const uint8_t* src, int32_t* out) {
        uint32_t carry[Bpp] = {};
        int64_t pos = 0;
        for (int i = 0; i < dw; ++i) {
            const int64_t end = int64_t(i + 1) * c;
            const int64_t whole = end >> 16;
            const uint32_t f8 = uint32_t(end >> 8) & 255;
            uint32_t acc[Bpp];
            for (int ch = 0; ch < Bpp; ++ch) acc[ch] = carry[ch];
            for (; pos < whole; ++pos)
                for (int ch = 0; ch < Bpp; ++ch) acc[ch] += uint32_t(src[pos * Bpp + ch]) << 8;
            const int64_t cutAt = std::min<int64_t>(whole, sw - 1); // past the end repeats the last pixel
            for (int ch = 0; ch < Bpp; ++ch) {
                const uint32_t cut = src[cutAt * Bpp + ch];
                acc[ch] += cut * f8;
                carry[ch] = cut * (256 - f8);
                out[i * Bpp + ch] = int32_t(uint32_t(acc[ch] * e) >> 24);
            }
            pos = whole + 1;
        }
    }

    void Enlarge(const int32_t* px, int32_t* out) {
        for (int i = 0; i < dw; ++i) {
            int64_t x = int64_t(i) * e - 32768;
            int64_t g = x >> 16; // floor
            int64_t t = x - (g << 16);
            for (int ch = 0; ch < bpp; ++ch) {
                auto P = [&](int64_t k) { return int64_t(px[k * bpp + ch]); };
                int64_t v;
                if (filter == rfCubic) {
                    int64_t p0 = P(g - 1), p1 = P(g), p2 = P(g + 1), p3 = P(g + 2);
                    int64_t A = T16(t * (3 * (p1 - p2) + p3 - p0) + 32768);
                    int64_t B = T16(t * (A + 2 * p0 - 5 * p1 + 4 * p2 - p3) + 32768);
                    int64_t C = T16(t * (B + p2 - p0) + 32768);
                    v = (2 * p1 + C) / 2;
                } else {
                    // Rounded to the nearest, halves up (an arithmetic shift), so that the middle
                    // of a and b is (a + b) / 2 rounded half up whichever is larger.
                    v = P(g) + ((t * (P(g + 1) - P(g)) + 32768) >> 16);
                }
                out[i * bpp + ch] = int32_t(v);
            }
        }
    }

    int sw, dw, bpp, filter;
    int64_t c = 0;
    uint32_t e = 0;
    std::vector<int32_t> padded;
};

// Keeps the last four horizontally resampled rows, so every source row is resampled once.
class RowCache {
public:
    RowCache(TBitmap* src, const TRect& rect, int dw, int bpp, int filter)
        : src(src), rect(rect), sh(rect.Bottom - rect.Top), width(dw * bpp), bpp(bpp),
          resampler(rect.Right - rect.Left, dw, bpp, filter) {
        for (auto& s : ring) s.data.resize(width);
    }
    const int32_t* Row(int64_t r) {
        r = std::clamp<int64_t>(r, 0, sh - 1);
        for (auto& s : ring)
            if (s.row == r) return s.data.data();
        Slot& s = ring[next];
        next = (next + 1) % 4;
        s.row = r;
        resampler.Run(src->ScanLine(rect.Top + int(r)) + size_t(rect.Left) * bpp, s.data.data());
        return s.data.data();
    }

private:
    struct Slot {
        int64_t row = -1;
        std::vector<int32_t> data;
    };
    TBitmap* src;
    TRect rect;
    int sh, width, bpp;
    RowResampler resampler;
    Slot ring[4];
    int next = 0;
};

inline uint8_t ToByte(int64_t v) {
    if (v < 0) return 0;
    v = (v + 128) >> 8;
    return uint8_t(v > 255 ? 255 : v);
}

} // namespace

void ResizeFiltered(TBitmap* Dest, TBitmap* Source, const TRect& SourceRect, int Filter) {
    if (!Dest || !Source) return;
    const int bpp = BytesPerPixel(Source->PixelFormat());
    if (!bpp) return;
    const int dw = Dest->Width(), dh = Dest->Height();
    const int sw = SourceRect.Right - SourceRect.Left, sh = SourceRect.Bottom - SourceRect.Top;
    if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
    if (SourceRect.Left < 0 || SourceRect.Top < 0 || SourceRect.Right > Source->Width() ||
        SourceRect.Bottom > Source->Height())
        return;
    if (Dest->PixelFormat() != Source->PixelFormat()) Dest->SetPixelFormat(Source->PixelFormat());
    if (bpp == 1) Dest->SetColorTable(Source->ColorTable());

    RowCache rows(Source, SourceRect, dw, bpp, Filter);
    const int n = dw * bpp;
    std::vector<int64_t> acc(n);
    if (dh == sh) {
        for (int j = 0; j < dh; ++j) {
            const int32_t* r = rows.Row(j);
            uint8_t* d = Dest->ScanLine(j);
            for (int i = 0; i < n; ++i) d[i] = ToByte(int64_t(r[i]) * 256);
        }
    } else if (dh < sh) {
        const int64_t a = int64_t(sh) * 65536 / dh, b = int64_t(dh) * 65536 / sh;
        for (int j = 0; j < dh; ++j) {
            const int64_t c = int64_t(j) * a, end = c + a;
            const int64_t first = c >> 16, last = end >> 16;
            const int64_t fc = c & 0xFFFF, fe = end & 0xFFFF;
            const int32_t* r = rows.Row(first);
            for (int i = 0; i < n; ++i) acc[i] = int64_t(r[i]) * (65536 - fc) / 256;
            for (int64_t k = first + 1; k < last; ++k) {
                r = rows.Row(k);
                for (int i = 0; i < n; ++i) acc[i] += int64_t(r[i]) * 256;
            }
            uint8_t* d = Dest->ScanLine(j);
            if (last > first) {
                r = rows.Row(last);
                for (int i = 0; i < n; ++i) {
                    int64_t partial = int64_t(r[i]) * fe / 256;
                    d[i] = ToByte(b * ((partial + acc[i]) / 256) / 256);
                }
            } else {
                for (int i = 0; i < n; ++i) d[i] = ToByte(b * (acc[i] / 256) / 256);
            }
        }
    } else {
        const int64_t a = int64_t(sh) * 65536 / dh;
        for (int j = 0; j < dh; ++j) {
            const int64_t y = int64_t(j) * a - 32768;
            const int64_t nrow = y >> 16;
            const int64_t t = y - (nrow << 16);
            uint8_t* d = Dest->ScanLine(j);
            if (Filter == rfCubic) {
                const int64_t u = t >> 8;
                const int64_t w0 = -u * (256 - u) * (256 - u) / 512;
                const int64_t w1 = ((3 * u * u / 256) - 2 * u - 512) * (u - 256) / 2;
                const int64_t w2 = u * (4 * u - (3 * u * u / 256) + 256) / 2;
                const int64_t w3 = u * u * (u - 256) / 512;
                const int32_t* r0 = rows.Row(nrow - 1);
                const int32_t* r1 = rows.Row(nrow);
                const int32_t* r2 = rows.Row(nrow + 1);
                const int32_t* r3 = rows.Row(nrow + 2);
                for (int i = 0; i < n; ++i)
                    d[i] = ToByte((w0 * r0[i] + w1 * r1[i] + w2 * r2[i] + w3 * r3[i]) / 256);
            } else {
                const int32_t* r0 = rows.Row(nrow);
                const int32_t* r1 = rows.Row(nrow + 1);
                for (int i = 0; i < n; ++i) d[i] = ToByte(((65536 - t) * r0[i] + t * r1[i]) / 256);
            }
        }
    }
    Dest->Changed();
}

void ResizeToBitmap(TBitmap* Dest, TBitmap* Source, int Filter) {
    if (!Dest || !Source || Source->Width() < 1 || Source->Height() < 1) return;
    ResizeFiltered(Dest, Source, TRect{0, 0, Source->Width(), Source->Height()}, Filter);
}

// ---- Gaussian blur ----------------------------------------------------------------------------

double BlurSigma(int radius) {
    double r = std::abs(radius) + 1.0;
    return std::sqrt(-(r * r) / (2.0 * std::log(1.0 / 255.0)));
}

TDericheCoefficients DericheCoefficients(double sigma) {
    const double scale = 1.0 / (sigma * std::sqrt(2.0 * M_PI));
    const double a0 = 1.6803 * scale, a1 = 3.735 * scale, c0 = -0.6803 * scale, c1 = -0.2598 * scale;
    const double b0 = 1.783, b1 = 1.723, w0 = 0.6318, w1 = 1.997;
    const double B0 = std::exp(-b0 / sigma), B1 = std::exp(-b1 / sigma);
    const double W0 = w0 / sigma, W1 = w1 / sigma;
    const double cW0 = std::cos(W0), sW0 = std::sin(W0), cW1 = std::cos(W1), sW1 = std::sin(W1);
    TDericheCoefficients k{};
    k.n[0] = a0 + c0;
    k.n[1] = B1 * (c1 * sW1 - (c0 + 2 * a0) * cW1) + B0 * (a1 * sW0 - (2 * c0 + a0) * cW0);
    k.n[2] =
        2 * B0 * B1 * ((a0 + c0) * cW1 * cW0 - a1 * cW1 * sW0 - c1 * cW0 * sW1) + c0 * B0 * B0 + a0 * B1 * B1;
    k.n[3] = B1 * B0 * B0 * (c1 * sW1 - c0 * cW1) + B0 * B1 * B1 * (a1 * sW0 - a0 * cW0);
    k.n[4] = 0;
    k.d[0] = 0;
    k.d[1] = -2 * B1 * cW1 - 2 * B0 * cW0;
    k.d[2] = 4 * cW1 * cW0 * B0 * B1 + B1 * B1 + B0 * B0;
    k.d[3] = -2 * cW0 * B0 * B1 * B1 - 2 * cW1 * B1 * B0 * B0;
    k.d[4] = B0 * B0 * B1 * B1;
    k.m[0] = 0;
    for (int i = 1; i <= 4; ++i) k.m[i] = k.n[i] - k.d[i] * k.n[0];
    const double S = 1 + (k.d[1] + k.d[2] + k.d[3] + k.d[4]);
    double sn = 0, sm = 0;
    for (int i = 0; i <= 4; ++i) sn += k.n[i], sm += k.m[i];
    for (int i = 0; i <= 4; ++i) {
        k.ep[i] = k.d[i] * sn / S;
        k.em[i] = k.d[i] * sm / S;
    }
    return k;
}

namespace {

// Blurs N independent lines of length L held as base[i * stride + j] (position i, lane j). The
// lanes are processed together, so the loops over them vectorise.
template <class Num> struct LineCoefficients {
    Num n[5], m[5], d[5], ne[5], me[5]; // ne/me: edge coefficients (n_k - e+_k), (m_k - e-_k)
};

inline int64_t Fx(int64_t c, int64_t y) {
    return (c * y + 32768) >> 16;
}

constexpr int kStrip = 256;

void BlurLinesFixed(uint8_t* base, ptrdiff_t stride, int L, int N, const LineCoefficients<int64_t>& k) {
    std::vector<int32_t> yp(size_t(L) * kStrip);
    for (int j0 = 0; j0 < N; j0 += kStrip) {
        const int w = std::min(kStrip, N - j0);
        // Forward sweep: y+ of every position is kept.
        for (int i = 0; i < L; ++i) {
            const uint8_t* x = base + i * stride + j0;
            int32_t* y = yp.data() + size_t(i) * kStrip;
            const int have = std::min(i, 4);
            for (int l = 0; l < w; ++l) {
                int64_t v = k.n[0] * x[l];
                for (int q = 1; q <= have; ++q)
                    v +=
                        k.n[q] * base[(i - q) * stride + j0 + l] - Fx(k.d[q], yp[size_t(i - q) * kStrip + l]);
                for (int q = have + 1; q <= 4; ++q) v += k.ne[q] * base[j0 + l];
                y[l] = int32_t(v);
            }
        }
        // Backward sweep, writing the result; the originals it still needs are kept aside.
        int32_t hist[4][kStrip]; // y- of positions i+1 .. i+4
        uint8_t orig[5][kStrip]; // x of positions i .. i+4
        const uint8_t* lastRow = base + (L - 1) * stride + j0;
        uint8_t lastX[kStrip];
        std::memcpy(lastX, lastRow, size_t(w));
        for (int i = L - 1; i >= 0; --i) {
            uint8_t* x = base + i * stride + j0;
            // shift the ring: orig[q] = x[i + q]
            for (int q = 4; q > 0; --q) std::memcpy(orig[q], orig[q - 1], size_t(w));
            std::memcpy(orig[0], x, size_t(w));
            const int have = std::min(L - 1 - i, 4);
            const int32_t* y = yp.data() + size_t(i) * kStrip;
            int32_t cur[kStrip];
            for (int l = 0; l < w; ++l) {
                int64_t v = 0;
                for (int q = 1; q <= have; ++q) v += k.m[q] * orig[q][l] - Fx(k.d[q], hist[q - 1][l]);
                for (int q = have + 1; q <= 4; ++q) v += k.me[q] * lastX[l];
                cur[l] = int32_t(v);
                int64_t out = (int64_t(y[l]) + v + 32768) >> 16;
                x[l] = uint8_t(out < 0 ? 0 : out > 255 ? 255 : out);
            }
            for (int q = 3; q > 0; --q) std::memcpy(hist[q], hist[q - 1], sizeof(int32_t) * size_t(w));
            std::memcpy(hist[0], cur, sizeof(int32_t) * size_t(w));
        }
    }
}

// Above radius 50: floating point, truncating the result. Double precision, because in single
// precision the poles close to 1 lose enough to darken a uniform image by levels.
void BlurLinesFloat(uint8_t* base, ptrdiff_t stride, int L, int N, const LineCoefficients<double>& k) {
    std::vector<double> yp(size_t(L) * kStrip);
    for (int j0 = 0; j0 < N; j0 += kStrip) {
        const int w = std::min(kStrip, N - j0);
        for (int i = 0; i < L; ++i) {
            const uint8_t* x = base + i * stride + j0;
            double* y = yp.data() + size_t(i) * kStrip;
            const int have = std::min(i, 4);
            for (int l = 0; l < w; ++l) {
                double v = k.n[0] * double(x[l]);
                for (int q = 1; q <= have; ++q)
                    v += k.n[q] * double(base[(i - q) * stride + j0 + l]) -
                         k.d[q] * yp[size_t(i - q) * kStrip + l];
                for (int q = have + 1; q <= 4; ++q) v += k.ne[q] * double(base[j0 + l]);
                y[l] = v;
            }
        }
        double hist[4][kStrip];
        uint8_t orig[5][kStrip];
        uint8_t lastX[kStrip];
        std::memcpy(lastX, base + (L - 1) * stride + j0, size_t(w));
        for (int i = L - 1; i >= 0; --i) {
            uint8_t* x = base + i * stride + j0;
            for (int q = 4; q > 0; --q) std::memcpy(orig[q], orig[q - 1], size_t(w));
            std::memcpy(orig[0], x, size_t(w));
            const int have = std::min(L - 1 - i, 4);
            const double* y = yp.data() + size_t(i) * kStrip;
            double cur[kStrip];
            for (int l = 0; l < w; ++l) {
                double v = 0;
                for (int q = 1; q <= have; ++q) v += k.m[q] * double(orig[q][l]) - k.d[q] * hist[q - 1][l];
                for (int q = have + 1; q <= 4; ++q) v += k.me[q] * double(lastX[l]);
                cur[l] = v;
                double out = std::trunc(y[l] + v);
                x[l] = uint8_t(out < 0 ? 0 : out > 255 ? 255 : out);
            }
            for (int q = 3; q > 0; --q) std::memcpy(hist[q], hist[q - 1], sizeof(double) * size_t(w));
            std::memcpy(hist[0], cur, sizeof(double) * size_t(w));
        }
    }
}

template <class Num> LineCoefficients<Num> Prepare(int radius, bool fixed) {
    TDericheCoefficients c = DericheCoefficients(BlurSigma(radius));
    LineCoefficients<Num> k{};
    auto conv = [&](double v) -> Num { return fixed ? Num(std::llround(v * 65536.0)) : Num(v); };
    for (int q = 0; q <= 4; ++q) {
        k.n[q] = conv(c.n[q]);
        k.m[q] = conv(c.m[q]);
        k.d[q] = conv(c.d[q]);
        k.ne[q] = conv(c.n[q] - c.ep[q]);
        k.me[q] = conv(c.m[q] - c.em[q]);
    }
    return k;
}

// Runs the blur of one direction over lines stored as base[i * stride + lane].
void BlurDirection(uint8_t* base, ptrdiff_t stride, int L, int N, int radius, bool fixed) {
    if (fixed)
        BlurLinesFixed(base, stride, L, N, Prepare<int64_t>(radius, true));
    else
        BlurLinesFloat(base, stride, L, N, Prepare<double>(radius, false));
}

} // namespace

void GaussianBlur(TBitmap* Bitmap, const TRect& Rect, int RadiusY, int RadiusX) {
    if (!Bitmap) return;
    const int bpp = BytesPerPixel(Bitmap->PixelFormat());
    if (!bpp || (RadiusY < 1 && RadiusX < 1)) return;
    TRect r;
    if (!IntersectRectStrict(r, Rect, TRect{0, 0, Bitmap->Width(), Bitmap->Height()})) return;
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    const bool fixed = std::max(RadiusY, RadiusX) <= 50;
    const ptrdiff_t stride =
        Bitmap->Height() > 1 ? Bitmap->ScanLine(1) - Bitmap->ScanLine(0) : Bitmap->BytesPerLine();
    uint8_t* origin = Bitmap->ScanLine(r.Top) + size_t(r.Left) * bpp;
    if (RadiusY >= 1) BlurDirection(origin, stride, h, w * bpp, RadiusY, fixed);
    if (RadiusX >= 1) {
        // Rows become lines of a transposed copy: position x, lane (row, channel).
        std::vector<uint8_t> t(size_t(w) * h * bpp);
        const ptrdiff_t tstride = ptrdiff_t(h) * bpp;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = origin + y * stride;
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < bpp; ++ch) t[x * tstride + y * bpp + ch] = src[x * bpp + ch];
        }
        BlurDirection(t.data(), tstride, w, h * bpp, RadiusX, fixed);
        for (int y = 0; y < h; ++y) {
            uint8_t* dst = origin + y * stride;
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < bpp; ++ch) dst[x * bpp + ch] = t[x * tstride + y * bpp + ch];
        }
    }
    Bitmap->Changed();
}

void GaussianBlurBitmap(TBitmap* Bitmap, int Radius) {
    if (!Bitmap) return;
    GaussianBlur(Bitmap, TRect{0, 0, Bitmap->Width(), Bitmap->Height()}, Radius, Radius);
}

} // namespace pemtrix
