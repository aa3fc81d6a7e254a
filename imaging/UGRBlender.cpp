#include "imaging/UGRBlender.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// d := d + trunc(k (s - d) / 255) per byte, in 16-bit lanes: k |s - d| <= 65025, and there
// x / 255 == (x + 1 + (x >> 8)) >> 8.
void BlendRow(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict kp, int n) {
    for (int i = 0; i < n; ++i) {
        int16_t diff = int16_t(int16_t(s[i]) - int16_t(d[i]));
        uint16_t a = uint16_t(uint16_t(kp[i]) * uint16_t(diff < 0 ? -diff : diff));
        int16_t q = int16_t(uint16_t(a + 1 + (a >> 8)) >> 8);
        d[i] = uint8_t(d[i] + (diff < 0 ? -q : q));
    }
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
    int ratio = std::clamp(Ratio, 0, 100);
    uint8_t k[256];
    for (int a = 0; a < 256; ++a) k[a] = uint8_t(std::min(255, MulDiv(a, ratio, 100)));

    const int bpp = Dest->PixelFormat() == pf32bit ? 4 : 3;
    const TRect& cd = pic.ClippedDest;
    const int w = W(cd);
    std::vector<uint8_t> kb(size_t(w) * bpp + 1);
    for (int y = 0; y < H(cd); ++y) {
        const int dy = cd.Top + y;
        // The map is read at the same destination position as the pixel it covers.
        const uint8_t* m = AlphaMap->ScanLine(map.ClippedSource.Top + (dy - map.ClippedDest.Top)) +
                           map.ClippedSource.Left + (cd.Left - map.ClippedDest.Left);
        const uint8_t* s = Source->ScanLine(pic.ClippedSource.Top + y) + size_t(pic.ClippedSource.Left) * bpp;
        uint8_t* d = Dest->ScanLine(dy) + size_t(cd.Left) * bpp;
        // The pixel's k for each of its channels (0 for the fourth byte of 32-bit pixels).
        uint8_t* kw = kb.data();
        for (int x = 0; x < w; ++x) {
            const uint32_t v = uint32_t(k[m[x]]) * 0x010101u;
            std::memcpy(kw + size_t(x) * bpp, &v, 4);
        }
        BlendRow(d, s, kb.data(), w * bpp);
    }
    Dest->Changed();
}

} // namespace pemtrix
