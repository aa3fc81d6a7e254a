#include "imaging/UGRBlender.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pemtrix {

namespace {

struct Table {
    uint8_t rows[256][511];
    Table() {
        for (int k = 0; k < 256; ++k)
            for (int d = -255; d <= 255; ++d) rows[k][d + 255] = uint8_t(k * d / 255);
    }
};
const Table& TheTable() {
    static const Table t;
    return t;
}

// One channel: d + trunc(k (s - d) / 255). With hi and lo the larger and the smaller of s and d,
// a = k (hi - lo) <= 65025 fits 16 bits, there a / 255 == ((a + 1) 257) >> 16 (a 16-bit high
// multiply), and the step q is at most hi - lo, so d +- q stays a byte.
inline uint8_t BlendChannel(uint8_t d, uint8_t s, uint16_t k) {
    const bool up = s > d;
    const uint8_t diff = up ? uint8_t(s - d) : uint8_t(d - s);
    const uint16_t a = uint16_t(k * diff + 1);
    const uint8_t q = uint8_t((uint32_t(a) * 257u) >> 16);
    return up ? uint8_t(d + q) : uint8_t(d - q);
}

// The coverage of map byte m at a ratio of 0 to 100: k = MulDiv(m, ratio, 100) = t / 100 with
// t = m ratio + 50 <= 25550, and below 43699 t / 100 == ((t 5243) >> 16) >> 3, a 16-bit high
// multiply.
inline uint16_t Coverage(uint8_t m, uint16_t ratio) {
    const uint16_t t = uint16_t(m * ratio + 50);
    return uint16_t(uint16_t((uint32_t(t) * 5243u) >> 16) >> 3);
}

// Pixels x0 .. n - 1 of a row of Bpp-byte pixels: the first three bytes are blended, a fourth is kept.
template <int Bpp>
void BlendPixels(uint8_t* d, const uint8_t* s, const uint8_t* m, int x0, int n, uint16_t ratio) {
    for (int x = x0; x < n; ++x) {
        const uint16_t k = Coverage(m[x], ratio);
        for (int c = 0; c < 3; ++c) d[Bpp * x + c] = BlendChannel(d[Bpp * x + c], s[Bpp * x + c], k);
    }
}

#if defined(__x86_64__)
// The same with vector units, a block of P pixels (P = the vector's bytes) at a time: the block's
// coverages are computed in 16-bit lanes, and each 16-byte lane of the Bpp vectors of its pixel bytes
// takes the 16-byte chunk of coverages that holds its pixels and spreads them over its bytes, as the
// 16-bit words that unpacking its low and its high eight bytes gives (a fourth byte gets 0, which
// keeps it). Then per byte the arithmetic of BlendChannel.
template <int Bpp, int P> struct Spread {
    uint8_t chunk[Bpp][P / 16];      // which chunk of coverages each lane of each vector takes
    alignas(64) uint8_t low[Bpp][P]; // the shuffle from that chunk to the words of the low bytes
    alignas(64) uint8_t high[Bpp][P];
    constexpr Spread() : chunk{}, low{}, high{} {
        for (int v = 0; v < Bpp; ++v)
            for (int lane = 0; lane < P / 16; ++lane) {
                const int first = (v * P + lane * 16) / Bpp;
                chunk[v][lane] = uint8_t(first / 16);
                for (int b = 0; b < 16; ++b) {
                    const int at = v * P + lane * 16 + b;
                    const uint8_t from = Bpp == 4 && at % 4 == 3 ? 0x80 : uint8_t(at / Bpp - first / 16 * 16);
                    uint8_t* word = (b < 8 ? low[v] : high[v]) + lane * 16 + 2 * (b % 8);
                    word[0] = from;
                    word[1] = 0x80;
                }
            }
    }
};

#define PEMTRIX_AVX2 gnu::target("avx2"), gnu::always_inline
#define PEMTRIX_AVX512 gnu::target("avx512f,avx512bw"), gnu::always_inline

// AVX2: 32 pixels a block.
[[PEMTRIX_AVX2]] inline __m256i CoverageAvx2(__m128i m, __m256i ratio) {
    const __m256i t =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(m), ratio), _mm256_set1_epi16(50));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(5243)), 3);
}
[[PEMTRIX_AVX2]] inline __m256i StepAvx2(__m256i k16, __m256i diff16) {
    const __m256i a = _mm256_add_epi16(_mm256_mullo_epi16(diff16, k16), _mm256_set1_epi16(1));
    return _mm256_mulhi_epu16(a, _mm256_set1_epi16(257));
}
template <int Bpp, int V>
[[PEMTRIX_AVX2]] inline void BlendVectorAvx2(uint8_t* d, const uint8_t* s, __m256i k) {
    static constexpr Spread<Bpp, 32> spread;
    constexpr int kSelect = spread.chunk[V][0] | (spread.chunk[V][1] << 4);
    const __m256i chunks = _mm256_permute2x128_si256(k, k, kSelect);
    const __m256i kLow =
        _mm256_shuffle_epi8(chunks, _mm256_load_si256(reinterpret_cast<const __m256i*>(spread.low[V])));
    const __m256i kHigh =
        _mm256_shuffle_epi8(chunks, _mm256_load_si256(reinterpret_cast<const __m256i*>(spread.high[V])));
    auto* dp = reinterpret_cast<__m256i*>(d + 32 * V);
    const __m256i dv = _mm256_loadu_si256(dp);
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * V));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i hi = _mm256_max_epu8(sv, dv), diff = _mm256_sub_epi8(hi, _mm256_min_epu8(sv, dv));
    const __m256i q = _mm256_packus_epi16(StepAvx2(kLow, _mm256_unpacklo_epi8(diff, zero)),
                                          StepAvx2(kHigh, _mm256_unpackhi_epi8(diff, zero)));
    _mm256_storeu_si256(
        dp, _mm256_blendv_epi8(_mm256_add_epi8(dv, q), _mm256_sub_epi8(dv, q), _mm256_cmpeq_epi8(hi, dv)));
}
template <int Bpp>
[[gnu::target("avx2")]] int BlendAvx2(uint8_t* d, const uint8_t* s, const uint8_t* m, int n, uint16_t ratio) {
    const __m256i r = _mm256_set1_epi16(short(ratio));
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m128i* mp = reinterpret_cast<const __m128i*>(m + x);
        const __m256i k =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(CoverageAvx2(_mm_loadu_si128(mp), r),
                                                         CoverageAvx2(_mm_loadu_si128(mp + 1), r)),
                                     0xD8);
        uint8_t* dx = d + size_t(x) * Bpp;
        const uint8_t* sx = s + size_t(x) * Bpp;
        BlendVectorAvx2<Bpp, 0>(dx, sx, k);
        BlendVectorAvx2<Bpp, 1>(dx, sx, k);
        BlendVectorAvx2<Bpp, 2>(dx, sx, k);
        if constexpr (Bpp == 4) BlendVectorAvx2<Bpp, 3>(dx, sx, k);
    }
    return x;
}

// AVX-512: 64 pixels a block; the direction of each byte's step is a mask. (GCC 12 warns of an
// uninitialised variable inside its own intrinsics for the narrowing and widening casts.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
[[PEMTRIX_AVX512]] inline __m256i CoverageAvx512(__m256i m, __m512i ratio) {
    const __m512i t =
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_cvtepu8_epi16(m), ratio), _mm512_set1_epi16(50));
    return _mm512_cvtepi16_epi8(_mm512_srli_epi16(_mm512_mulhi_epu16(t, _mm512_set1_epi16(5243)), 3));
}
[[PEMTRIX_AVX512]] inline __m512i StepAvx512(__m512i k16, __m512i diff16) {
    const __m512i a = _mm512_add_epi16(_mm512_mullo_epi16(diff16, k16), _mm512_set1_epi16(1));
    return _mm512_mulhi_epu16(a, _mm512_set1_epi16(257));
}
template <int Bpp, int V>
[[PEMTRIX_AVX512]] inline void BlendVectorAvx512(uint8_t* d, const uint8_t* s, __m512i k) {
    static constexpr Spread<Bpp, 64> spread;
    constexpr int lanes = spread.chunk[V][0] | (spread.chunk[V][1] << 2) | (spread.chunk[V][2] << 4) |
                          (spread.chunk[V][3] << 6);
    const __m512i chunks = _mm512_shuffle_i64x2(k, k, lanes);
    const __m512i kLow = _mm512_shuffle_epi8(chunks, _mm512_load_si512(spread.low[V]));
    const __m512i kHigh = _mm512_shuffle_epi8(chunks, _mm512_load_si512(spread.high[V]));
    uint8_t* dp = d + 64 * V;
    const __m512i dv = _mm512_loadu_si512(dp);
    const __m512i sv = _mm512_loadu_si512(s + 64 * V);
    const __m512i zero = _mm512_setzero_si512();
    const __mmask64 up = _mm512_cmpgt_epu8_mask(sv, dv);
    const __m512i diff = _mm512_mask_sub_epi8(_mm512_sub_epi8(dv, sv), up, sv, dv);
    const __m512i q = _mm512_packus_epi16(StepAvx512(kLow, _mm512_unpacklo_epi8(diff, zero)),
                                          StepAvx512(kHigh, _mm512_unpackhi_epi8(diff, zero)));
    _mm512_storeu_si512(dp, _mm512_mask_add_epi8(_mm512_sub_epi8(dv, q), up, dv, q));
}
template <int Bpp>
[[gnu::target("avx512f,avx512bw")]] int BlendAvx512(uint8_t* d, const uint8_t* s, const uint8_t* m, int n,
                                                    uint16_t ratio) {
    const __m512i r = _mm512_set1_epi16(short(ratio));
    int x = 0;
    for (; x + 64 <= n; x += 64) {
        const __m256i* mp = reinterpret_cast<const __m256i*>(m + x);
        const __m512i k =
            _mm512_inserti64x4(_mm512_castsi256_si512(CoverageAvx512(_mm256_loadu_si256(mp), r)),
                               CoverageAvx512(_mm256_loadu_si256(mp + 1), r), 1);
        uint8_t* dx = d + size_t(x) * Bpp;
        const uint8_t* sx = s + size_t(x) * Bpp;
        BlendVectorAvx512<Bpp, 0>(dx, sx, k);
        BlendVectorAvx512<Bpp, 1>(dx, sx, k);
        BlendVectorAvx512<Bpp, 2>(dx, sx, k);
        if constexpr (Bpp == 4) BlendVectorAvx512<Bpp, 3>(dx, sx, k);
    }
    return x;
}
#pragma GCC diagnostic pop
#undef PEMTRIX_AVX2
#undef PEMTRIX_AVX512
#endif

// One row of n pixels, with the vector unit in use and the rest pixel by pixel.
template <int Bpp> void BlendRow(uint8_t* d, const uint8_t* s, const uint8_t* m, int n, uint16_t ratio) {
    int done = 0;
#if defined(__x86_64__)
    const TVectorUnit unit = VectorUnit();
    if (unit == vuAVX512)
        done = BlendAvx512<Bpp>(d, s, m, n, ratio);
    else if (unit == vuAVX2)
        done = BlendAvx2<Bpp>(d, s, m, n, ratio);
#endif
    BlendPixels<Bpp>(d, s, m, done, n, ratio);
}

// Divides by 65536 truncating toward zero (a negative product gets 65535 added before the shift).
int64_t Shr16(int64_t v) {
    return (v < 0 ? v + 65535 : v) >> 16;
}

int W(const TRect& r) {
    return r.Right - r.Left;
}
int H(const TRect& r) {
    return r.Bottom - r.Top;
}
bool Same(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
bool Empty(const TRect& r) {
    return r.Left >= r.Right || r.Top >= r.Bottom;
}
TRect Bounds(const TBitmap* b) {
    return TRect{0, 0, b->Width(), b->Height()};
}

} // namespace

const uint8_t (&BlendTable)[256][511] = TheTable().rows;

namespace {

TVectorUnit ProcessorUnit() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return vuAVX512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return vuAVX2;
#endif
    return vuNone;
}

std::atomic<TVectorUnit> gVectorLimit{vuAVX512};

} // namespace

TVectorUnit VectorUnit() {
    static const TVectorUnit processor = ProcessorUnit();
    return std::min(processor, gVectorLimit.load(std::memory_order_relaxed));
}

TVectorUnit LimitVectorUnit(TVectorUnit widest) {
    return gVectorLimit.exchange(widest);
}

bool IntersectRectStrict(TRect& R, const TRect& A, const TRect& B) {
    if (Empty(A) || Empty(B)) return false;
    R = TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
              std::min(A.Bottom, B.Bottom)};
    return !Empty(R);
}

bool ClipStretchBlit(TClipStretchBlit& c) {
    const TRect& S = c.SourceRect;
    const TRect& D = c.DestRect;
    TRect& CS = c.ClippedSource;
    TRect& CD = c.ClippedDest;
    if (!IntersectRectStrict(CS, c.SourceBounds, S)) return false;
    c.Stretch = W(D) != W(S) || H(D) != H(S);
    if (!c.Stretch) {
        TRect cand{D.Left + (CS.Left - S.Left), D.Top + (CS.Top - S.Top), D.Right + (CS.Right - S.Right),
                   D.Bottom + (CS.Bottom - S.Bottom)};
        if (!IntersectRectStrict(CD, c.DestBounds, cand)) return false;
        CS.Left += CD.Left - cand.Left;
        CS.Top += CD.Top - cand.Top;
        CS.Right += CD.Right - cand.Right;
        CS.Bottom += CD.Bottom - cand.Bottom;
        if (Empty(CS)) return false;
        c.SrcPerDestX = c.SrcPerDestY = c.DestPerSrcX = c.DestPerSrcY = 65536;
        return true;
    }
    if (W(S) <= 0 || H(S) <= 0 || W(D) <= 0 || H(D) <= 0) return false;
    TRect cand = D;
    if (!Same(CS, S)) {
        int64_t fx = int64_t(W(D)) * 65536 / W(S), fy = int64_t(H(D)) * 65536 / H(S);
        cand.Left = int(D.Left + Shr16(fx * (CS.Left - S.Left)));
        cand.Top = int(D.Top + Shr16(fy * (CS.Top - S.Top)));
        cand.Right = int(D.Right + Shr16(fx * (CS.Right - S.Right)));
        cand.Bottom = int(D.Bottom + Shr16(fy * (CS.Bottom - S.Bottom)));
    }
    if (!IntersectRectStrict(CD, c.DestBounds, cand)) return false;
    if (!Same(CD, D)) {
        int64_t ix = int64_t(W(S)) * 65536 / W(D), iy = int64_t(H(S)) * 65536 / H(D);
        CS.Left += int(Shr16(ix * (CD.Left - cand.Left)));
        CS.Top += int(Shr16(iy * (CD.Top - cand.Top)));
        CS.Right += int(Shr16(ix * (CD.Right - cand.Right)));
        CS.Bottom += int(Shr16(iy * (CD.Bottom - cand.Bottom)));
        if (Empty(CS)) return false;
    }
    c.SrcPerDestX = int((int64_t(W(CS)) << 16) / W(CD));
    c.SrcPerDestY = int((int64_t(H(CS)) << 16) / H(CD));
    c.DestPerSrcX = int(int64_t(W(CD)) * 65536 / W(CS));
    c.DestPerSrcY = int(int64_t(H(CD)) * 65536 / H(CS));
    return true;
}

bool TGRBlender::CanBlend() {
    if (!Source || !Dest) return false;
    TPixelFormat f = Source->PixelFormat();
    return f == Dest->PixelFormat() && (f == pf24bit || f == pf32bit);
}

bool TGRBlendAlphaMapRatio::CanBlend() {
    return TGRBlender::CanBlend() && AlphaMap && AlphaMap->PixelFormat() == pf8bit;
}

void TGRBlendAlphaMapRatio::Blend() {
    if (!CanBlend()) return;
    TRect inside;
    if (!IntersectRectStrict(inside, AlphaMapRect, Bounds(AlphaMap)) || !Same(inside, AlphaMapRect)) return;
    TClipStretchBlit map, pic;
    map.SourceBounds = Bounds(AlphaMap), map.DestBounds = Bounds(Dest);
    map.SourceRect = AlphaMapRect, map.DestRect = DestRect;
    pic.SourceBounds = Bounds(Source), pic.DestBounds = Bounds(Dest);
    pic.SourceRect = SourceRect, pic.DestRect = DestRect;
    if (!ClipStretchBlit(map) || !ClipStretchBlit(pic)) return;
    if (map.Stretch || pic.Stretch) return; // blending works only 1:1

    // Coverage a blends with k = MulDiv(a, Ratio, 100); per channel d + trunc(k (s - d) / 255),
    // which is what the blend table holds, computed here without the lookups so that the loop
    // vectorises.
    const uint16_t ratio = uint16_t(std::clamp(Ratio, 0, 100));
    const bool wide = Dest->PixelFormat() == pf32bit;
    const int bpp = wide ? 4 : 3;
    const TRect& cd = pic.ClippedDest;
    const int w = W(cd);
    for (int y = 0; y < H(cd); ++y) {
        const int dy = cd.Top + y;
        // The map is read at the same destination position as the pixel it covers.
        const uint8_t* m = AlphaMap->ScanLine(map.ClippedSource.Top + (dy - map.ClippedDest.Top)) +
                           map.ClippedSource.Left + (cd.Left - map.ClippedDest.Left);
        const uint8_t* s = Source->ScanLine(pic.ClippedSource.Top + y) + size_t(pic.ClippedSource.Left) * bpp;
        uint8_t* d = Dest->ScanLine(dy) + size_t(cd.Left) * bpp;
        if (wide)
            BlendRow<4>(d, s, m, w, ratio);
        else
            BlendRow<3>(d, s, m, w, ratio);
    }
    Dest->Changed();
}

} // namespace pemtrix
