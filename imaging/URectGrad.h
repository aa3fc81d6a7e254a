// Gradient fills: every gradient is rendered into one shared 128 x 128 24-bit tile (a map of ramp
// indexes for the shape, a ramp of 1024 colours), which is then stretched over the target.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pemtrix {

class TCanvas;

enum rgGradationKind : uint8_t {
    rgkSimple,
    rgkBoxToRim,
    rgkBoxToCenter,
    rgkCircleToRim,
    rgkCircleToCenter,
    rgkConeClockwise,
    rgkConeCounterClockwise
};

enum rgGradationDir : uint8_t {
    rgdLeftToRight,
    rgdRightToLeft,
    rgdTopToBottom,
    rgdBottomToTop,
    rgdLeftTopToRightBottom,
    rgdRightTopToLeftBottom,
    rgdRightBottomToLeftTop,
    rgdLeftBottomToRightTop,
    rgdCenterToRim,
    rgdRimToCenter
};

constexpr int kGradTileSize = 128;
constexpr int kGradRampSize = 1024;
// Radians x 4096.
constexpr int kGradQuarterTurn = 6434, kGradHalfTurn = 12868, kGradThreeQuarters = 19302,
              kGradFullTurn = 25736;
// Round(sqrt(2) x 63.5 x 4096): the half diagonal of the tile.
constexpr int kGradRadius = 367831;

class TGradFill : public TObject {
    PEMTRIX_CLASS(TGradFill, TObject)
public:
    TGradFill();

    virtual void PrepareColors();
    virtual void PrepareMap() = 0;

    int Count() const { return fCount; }
    void SetCount(int n);
    void SetColor(int i, TColor c);
    TColor Color(int i) const { return fColors.at(size_t(i)); }
    bool Reverse = false;

    // Ramp colour i of n as 0x00BBGGRR; black when the list is empty.
    TColor ColorAt(int i, int n) const;
    // 0 at lo, 1023 at hi, MulDiv in between.
    static int RampIndex(int v, int lo, int hi);
    // PrepareMap, PrepareColors, then the tile's pixels.
    void Render();

    const std::vector<uint16_t>& Map() const { return fMap; }
    // Red, green, blue per entry.
    const std::array<uint8_t, 3 * kGradRampSize>& Ramp() const { return fRamp; }

protected:
    std::vector<TColor> fColors; // always one entry longer than fCount
    int fCount = 0;
    std::vector<uint16_t> fMap;
    std::array<uint8_t, 3 * kGradRampSize> fRamp{};
};

class TGradFillAngled : public TGradFill {
    PEMTRIX_CLASS(TGradFillAngled, TGradFill)
public:
    void PrepareMap() override;
    int Angle() const { return fAngle; }
    virtual void SetAngle(int a);

protected:
    int fAngle = 0;
};

class TGradFillDiamond : public TGradFillAngled {
    PEMTRIX_CLASS(TGradFillDiamond, TGradFillAngled)
public:
    void PrepareMap() override;
};

class TGradFillCircle : public TGradFill {
    PEMTRIX_CLASS(TGradFillCircle, TGradFill)
public:
    void PrepareMap() override;
};

class TGradFillCone : public TGradFillAngled {
    PEMTRIX_CLASS(TGradFillCone, TGradFillAngled)
public:
    void PrepareColors() override;
    void PrepareMap() override;
    void SetAngle(int a) override;
    int AngleOffset() const { return fOffset; }

private:
    int fOffset = 0;
};

// The shared tile every gradient renders into (UI thread only).
TBitmap* GradientTile();

// One octant of the tile: entry (i, j), j >= i, in Hypot / ArcTan2(column, row) x 4096.
struct TGradTables {
    std::array<int, 2080> Distance, Angle;
};
const TGradTables& GradientTables();

// Paints a gradient of Colors into Rect; nothing for no colours or an empty rectangle.
void PaintGradient(TCanvas* canvas, const TRect& rect, const std::vector<TColor>& colors, int angle,
                   rgGradationKind kind);

} // namespace pemtrix
