// Pixel effects on 24- and 32-bit bitmaps: tint, brightness and contrast, box blur, unsharp mask and
// exact colour replacement. Each reads a rectangle of Source and writes a new Dest of its size.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

#include <array>
#include <cstdint>

namespace pemtrix {

class TGREffector : public TObject {
    PEMTRIX_CLASS(TGREffector, TObject)
public:
    TBitmap* Source = nullptr; // not owned
    TBitmap* Dest = nullptr;   // not owned; Apply sets its format and size
    TRect SourceRect{};

    // The effect; does nothing at all unless CanProcess (and the rectangle lies inside Source).
    virtual void Apply() = 0;
    // Source is a 24- or 32-bit bitmap.
    bool CanProcess() const;

protected:
    // Checks the input, gives Dest the source format and the rectangle's size and returns the bytes
    // per pixel; 0 means nothing is to be processed (Dest untouched, or Dest empty for an empty
    // rectangle). When Source is Dest, the source pixels are moved to fCopy first.
    int Prepare();
    // The source to read after Prepare (Source itself, or its copy when Source was Dest) and the
    // rectangle's origin in it.
    const uint8_t* SourcePixel(int row) const;
    TBitmap* fRead = nullptr;
    TBitmap fCopy;
};

class TGREffectMonoTone : public TGREffector {
    PEMTRIX_CLASS(TGREffectMonoTone, TGREffector)
public:
    TColor RefColor = 0xFFFFFF;
    void Apply() override;
};

class TGREffectBrightnessContrast : public TGREffector {
    PEMTRIX_CLASS(TGREffectBrightnessContrast, TGREffector)
public:
    int Brightness = 0; // percent
    int Contrast = 0;   // percent
    void Apply() override;
};

class TGREffectBlur : public TGREffector {
    PEMTRIX_CLASS(TGREffectBlur, TGREffector)
public:
    int PassCount = 1;
    void Apply() override;
};

// Pixels of FromColor become ToColor; on 32-bit rows the fourth byte neither takes part nor changes.
class TGREffectColorChange : public TGREffector {
    PEMTRIX_CLASS(TGREffectColorChange, TGREffector)
public:
    TColor FromColor = 0;
    TColor ToColor = 0;
    void Apply() override;
};

class TGREffectUnsharpMask : public TGREffector {
    PEMTRIX_CLASS(TGREffectUnsharpMask, TGREffector)
public:
    double Amount = 1;
    void Apply() override;
};

// Colour conversions of the tint, on values 0..1 (hue in degrees, [0, 360)).
void RGBToHSL(double r, double g, double b, double& h, double& s, double& l);
void HSLToRGB(double h, double s, double l, double& r, double& g, double& b);

// The 256-entry tables of the tint (blue, green, red per entry) and of brightness and contrast.
using TMonoToneTable = std::array<std::array<uint8_t, 3>, 256>;
TMonoToneTable BuildMonoToneTable(TColor refColor);
std::array<uint8_t, 256> BuildLightTable(int brightness, int contrast);

// s / 9 rounded half up, for every 3 x 3 sum of bytes (0..2303).
const std::array<uint8_t, 2304>& Div9Table();

} // namespace pemtrix
