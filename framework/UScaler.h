// Conversion between logical units (1/UnitDPI inch) and the pixels of a canvas at a zoom, and
// installing that mapping on a canvas.
#pragma once
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Persistent.h"

namespace pemtrix {

// LOGPIXELSY of the screen.
int ScreenLogPixelsY();

class TScaler : public TPersistent {
    PEMTRIX_CLASS(TScaler, TPersistent)
public:
    TScaler();

    int Scale() const { return FScale; }
    void SetScale(int value);
    int UnitDPI() const { return FUnitDPI; }
    void SetUnitDPI(int value);
    TNotifyEvent OnChange;

    TPoint LogToDevice(TCanvas* canvas, TPoint p) const;
    TPoint DeviceToLog(TCanvas* canvas, TPoint p) const;
    // Rounded outward for non-negative coordinates.
    TRect LogRectToDevice(TCanvas* canvas, const TRect& r) const;
    // Installs the logical mapping, keeping the device position of the current logical origin.
    // dpi 0: the canvas's own resolution.
    void ApplyToCanvas(TCanvas* canvas, int dpi = 0) const;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TScaler>& p) {
        p.Int("Scale", &TScaler::Scale, &TScaler::SetScale).Default(100);
        p.Int("UnitDPI", &TScaler::UnitDPI, &TScaler::SetUnitDPI);
    }
    void Changed();
    // k = CanvasDPI x Scale, d = UnitDPI x 100 (64-bit: the products outgrow 32 bits).
    int64_t K(TCanvas* canvas) const;
    int64_t D() const { return int64_t(FUnitDPI) * 100; }

    int FScale = 100;
    int FUnitDPI;
};

} // namespace pemtrix
