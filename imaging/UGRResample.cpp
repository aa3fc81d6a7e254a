#include "imaging/UGRResample.h"

#include "imaging/UGRBlender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Working memory of the vector code, kept from one call to the next; not cleared.
class BlurScratch {
public:
    // n doubles starting on 64 bytes.
    double* Get(size_t n) {
        if (n + 8 > fSize) {
            fData = std::make_unique_for_overwrite<double[]>(n + 8);
            fSize = n + 8;
        }
        return reinterpret_cast<double*>((reinterpret_cast<uintptr_t>(fData.get()) + 63) & ~uintptr_t(63));
    }

private:
    std::unique_ptr<double[]> fData;
    size_t fSize = 0;
};

#if defined(__x86_64__)
// ---- The fixed-point recursion with vector units ----------------------------------------------
//
// The same arithmetic as BlurLinesFixed, lane for lane and bit for bit, in double precision: every
// value it forms is an integer below 2^53 (products of 16.16 coefficients below 2^20 and values
// below 2^26), so sums are exact in any order, and Fx(c, y) = (c y + 32768) >> 16 is
// floor(c' y + 1/2) with c' = c / 65536, which is exact too. Values stay far inside 32 bits, so
// keeping them as doubles where the plain code keeps int32 changes nothing.
//
// The vector operations pass vectors between functions that all end up inlined into one function
// of the unit's target, which GCC warns about; and GCC 12 warns of an uninitialised variable inside
// its own AVX-512 conversion intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The coefficients as doubles, the feedback ones divided by 65536.
struct VectorCoefficients {
    double n[5], m[5], d[5], ne[5], me[5];
    explicit VectorCoefficients(const LineCoefficients<int64_t>& k) {
        for (int q = 0; q <= 4; ++q) {
            n[q] = double(k.n[q]);
            m[q] = double(k.m[q]);
            d[q] = double(k.d[q]) / 65536.0;
            ne[q] = double(k.ne[q]);
            me[q] = double(k.me[q]);
        }
    }
};

// Operations on a vector of doubles, one lane per line.
struct Avx2Ops {
    using V = __m256d;
    static constexpr int kLanes = 4;
    [[gnu::target("avx2,fma")]] static V Set(double v) { return _mm256_set1_pd(v); }
    [[gnu::target("avx2,fma")]] static V Load(const double* p) { return _mm256_load_pd(p); }
    [[gnu::target("avx2,fma")]] static void Store(double* p, V v) { _mm256_store_pd(p, v); }
    [[gnu::target("avx2,fma")]] static V Add(V a, V b) { return _mm256_add_pd(a, b); }
    [[gnu::target("avx2,fma")]] static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    [[gnu::target("avx2,fma")]] static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    [[gnu::target("avx2,fma")]] static V Fma(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    [[gnu::target("avx2,fma")]] static V Floor(V a) { return _mm256_floor_pd(a); }
    [[gnu::target("avx2,fma")]] static V Clamp(V a) {
        return _mm256_min_pd(_mm256_max_pd(a, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    }
    [[gnu::target("avx2,fma")]] static V LoadBytes(const uint8_t* p) {
        int32_t four;
        std::memcpy(&four, p, 4);
        return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
    }
    // v holds whole numbers from 0 to 255.
    [[gnu::target("avx2,fma")]] static void StoreBytes(uint8_t* p, V v) {
        const __m128i i32 = _mm256_cvttpd_epi32(v);
        const int32_t four =
            _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(i32, i32), _mm_setzero_si128()));
        std::memcpy(p, &four, 4);
    }
};

struct Avx512Ops {
    using V = __m512d;
    static constexpr int kLanes = 8;
    [[gnu::target("avx512f,avx512vl")]] static V Set(double v) { return _mm512_set1_pd(v); }
    [[gnu::target("avx512f,avx512vl")]] static V Load(const double* p) { return _mm512_load_pd(p); }
    [[gnu::target("avx512f,avx512vl")]] static void Store(double* p, V v) { _mm512_store_pd(p, v); }
    [[gnu::target("avx512f,avx512vl")]] static V Add(V a, V b) { return _mm512_add_pd(a, b); }
    [[gnu::target("avx512f,avx512vl")]] static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    [[gnu::target("avx512f,avx512vl")]] static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
    [[gnu::target("avx512f,avx512vl")]] static V Fma(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    [[gnu::target("avx512f,avx512vl")]] static V Floor(V a) {
        return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    [[gnu::target("avx512f,avx512vl")]] static V Clamp(V a) {
        return _mm512_min_pd(_mm512_max_pd(a, _mm512_setzero_pd()), _mm512_set1_pd(255.0));
    }
    [[gnu::target("avx512f,avx512vl")]] static V LoadBytes(const uint8_t* p) {
        return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    [[gnu::target("avx512f,avx512vl")]] static void StoreBytes(uint8_t* p, V v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(v)));
    }
};

#define PEMTRIX_VECTOR_TARGET [[gnu::target("avx2,fma")]]
namespace avx2 {
#include "imaging/UGRResampleLines.inc"
} // namespace avx2
#undef PEMTRIX_VECTOR_TARGET
#define PEMTRIX_VECTOR_TARGET [[gnu::target("avx512f,avx512vl")]]
namespace avx512 {
#include "imaging/UGRResampleLines.inc"
} // namespace avx512
#undef PEMTRIX_VECTOR_TARGET

[[gnu::target("avx2,fma"), gnu::flatten]] void BlurLinesAvx2(uint8_t* base, ptrdiff_t stride, int L, int N,
                                                             const LineCoefficients<int64_t>& k,
                                                             BlurScratch& scratch) {
    avx2::BlurLinesVector<Avx2Ops>(base, stride, L, N, k, scratch);
}
[[gnu::target("avx512f,avx512vl"), gnu::flatten]] void BlurLinesAvx512(uint8_t* base, ptrdiff_t stride, int L,
                                                                       int N,
                                                                       const LineCoefficients<int64_t>& k,
                                                                       BlurScratch& scratch) {
    avx512::BlurLinesVector<Avx512Ops>(base, stride, L, N, k, scratch);
}
#pragma GCC diagnostic pop
#endif

// The fixed-point recursion with the vector unit in use.
void BlurLinesFixedFast(uint8_t* base, ptrdiff_t stride, int L, int N, const LineCoefficients<int64_t>& k,
                        BlurScratch& scratch) {
#if defined(__x86_64__)
    switch (VectorUnit()) {
    case vuAVX512:
        return BlurLinesAvx512(base, stride, L, N, k, scratch);
    case vuAVX2:
        return BlurLinesAvx2(base, stride, L, N, k, scratch);
    default:
        break;
    }
#endif
    BlurLinesFixed(base, stride, L, N, k);
}

#if defined(__x86_64__)
// 16 x 16 bytes turned over: byte c of input row r becomes byte r of output row c.
inline void Transpose16(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride) {
    __m128i a[16], b[16];
    for (int r = 0; r < 16; ++r) a[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r * inStride));
    for (int k = 0; k < 8; ++k) {
        b[2 * k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
        b[2 * k + 1] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
    }
    for (int g = 0; g < 4; ++g) { // rows 4g .. 4g + 3
        const __m128i* t = b + 4 * g;
        a[4 * g] = _mm_unpacklo_epi16(t[0], t[2]);
        a[4 * g + 1] = _mm_unpackhi_epi16(t[0], t[2]);
        a[4 * g + 2] = _mm_unpacklo_epi16(t[1], t[3]);
        a[4 * g + 3] = _mm_unpackhi_epi16(t[1], t[3]);
    }
    for (int h = 0; h < 2; ++h) { // rows 8h .. 8h + 7
        const __m128i* u = a + 8 * h;
        for (int m = 0; m < 4; ++m) {
            b[8 * h + 2 * m] = _mm_unpacklo_epi32(u[m], u[m + 4]);
            b[8 * h + 2 * m + 1] = _mm_unpackhi_epi32(u[m], u[m + 4]);
        }
    }
    for (int m = 0; m < 8; ++m) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * m) * outStride),
                         _mm_unpacklo_epi64(b[m], b[m + 8]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * m + 1) * outStride),
                         _mm_unpackhi_epi64(b[m], b[m + 8]));
    }
}
#endif

// Turns rows rows of bytes (row r at rows0 + r * stride) into t[j * rows + r], or back.
void TurnRows(uint8_t* rows0, ptrdiff_t stride, int rows, size_t bytes, uint8_t* t, bool back) {
    size_t j = 0;
#if defined(__x86_64__)
    if (rows % 16 == 0)
        for (; j + 16 <= bytes; j += 16)
            for (int r = 0; r < rows; r += 16) {
                uint8_t* image = rows0 + r * stride + j;
                uint8_t* turned = t + j * rows + r;
                if (back)
                    Transpose16(turned, rows, image, stride);
                else
                    Transpose16(image, stride, turned, rows);
            }
#endif
    for (int r = 0; r < rows; ++r) {
        uint8_t* image = rows0 + r * stride;
        for (size_t k = j; k < bytes; ++k) {
            if (back)
                image[k] = t[k * rows + r];
            else
                t[k * rows + r] = image[k];
        }
    }
}

// Rows through blocks of kBlockRows rows at a time: a block is turned so that each of its rows'
// bytes becomes a lane (T[j * rows + r] = byte j of row r), which makes the pixels along the rows
// positions of lines of rows * bpp lanes, blurred and turned back.
constexpr int kBlockRows = 32;

void BlurRowsInBlocks(uint8_t* origin, ptrdiff_t stride, int w, int h, int bpp,
                      const LineCoefficients<int64_t>& k) {
    const size_t rowBytes = size_t(w) * bpp;
    std::vector<uint8_t> t(rowBytes * kBlockRows);
    BlurScratch scratch;
    for (int y0 = 0; y0 < h; y0 += kBlockRows) {
        const int rows = std::min(kBlockRows, h - y0);
        uint8_t* block = origin + y0 * stride;
        TurnRows(block, stride, rows, rowBytes, t.data(), false);
        BlurLinesFixedFast(t.data(), ptrdiff_t(rows) * bpp, w, rows * bpp, k, scratch);
        TurnRows(block, stride, rows, rowBytes, t.data(), true);
    }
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
    if (fixed && VectorUnit() != vuNone) {
        // Down the columns in place, then along the rows a block of rows at a time.
        if (RadiusY >= 1) {
            BlurScratch scratch;
            BlurLinesFixedFast(origin, stride, h, w * bpp, Prepare<int64_t>(RadiusY, true), scratch);
        }
        if (RadiusX >= 1) BlurRowsInBlocks(origin, stride, w, h, bpp, Prepare<int64_t>(RadiusX, true));
        Bitmap->Changed();
        return;
    }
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
