// Blending a rendered picture into a bitmap through an 8-bit alpha map scaled by a ratio, and the
// rectangle clipping of 1:1 and stretched copies that the resampling code shares.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/graphics/Bitmap.h"

#include <cstdint>

namespace pemtrix {

// The vector units that the pixel loops of blending and blurring use, each loop choosing the widest
// one the processor has: vuNone (plain code), vuAVX2 (with FMA) or vuAVX512 (F, BW and VL).
// Every unit gives the same bytes. Tests limit the choice to compare the units; the result is the
// previous limit.
enum TVectorUnit { vuNone, vuAVX2, vuAVX512 };
TVectorUnit VectorUnit();
TVectorUnit LimitVectorUnit(TVectorUnit widest);

// BlendTable[k][d + 255] = k * d / 255 truncated toward zero, as a byte (two's complement).
extern const uint8_t (&BlendTable)[256][511];

// False when A or B is empty; otherwise R is their intersection and the result whether it is
// non-empty.
bool IntersectRectStrict(TRect& R, const TRect& A, const TRect& B);

struct TClipStretchBlit {
    // In
    TRect SourceBounds, DestBounds, SourceRect, DestRect;
    // Out
    TRect ClippedSource, ClippedDest;
    bool Stretch = false;
    // 16.16 factors: source per destination and destination per source.
    int SrcPerDestX = 65536, SrcPerDestY = 65536, DestPerSrcX = 65536, DestPerSrcY = 65536;
};

// Clips a copy of SourceRect to DestRect against both bitmaps' bounds; false when nothing is left.
bool ClipStretchBlit(TClipStretchBlit& c);

class TGRBlender : public TObject {
public:
    TBitmap* Dest = nullptr;
    TRect DestRect;
    TBitmap* Source = nullptr;
    TRect SourceRect;

    virtual bool CanBlend();
    virtual void Blend() = 0;
};

class TGRBlendAlphaMapRatio : public TGRBlender {
public:
    TBitmap* AlphaMap = nullptr;
    TRect AlphaMapRect;
    int Ratio = 100;

    bool CanBlend() override;
    void Blend() override;
};

} // namespace pemtrix
