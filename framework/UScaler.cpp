/*
 * Converts between logical units and canvas pixels by the ratio k / d, where k is the canvas
 * resolution times the zoom in percent and d is the unit resolution times 100. The point and
 * rectangle methods compute with that ratio directly, while ApplyToCanvas reduces it and installs
 * it as the canvas's own mapping.
 */
#include "framework/UScaler.h"

#include "framework/UCanvas.h"

#include <cstdlib>
#include <limits>
#include <numeric>

namespace pemtrix {

namespace {
int Clamp32(int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
int64_t Gcd(int64_t a, int64_t b) {
    return b == 0 ? a : Gcd(b, a % b);
}
} // namespace

int ScreenLogPixelsY() {
    return ScreenDC()->GetDeviceCaps(LOGPIXELSY);
}

TScaler::TScaler() : FUnitDPI(ScreenLogPixelsY()) {}

void TScaler::Changed() {
    if (OnChange) OnChange(this);
}

void TScaler::SetScale(int value) {
    value = std::max(1, value); // a zero zoom would divide by zero
    if (value == FScale) return;
    FScale = value;
    Changed();
}

void TScaler::SetUnitDPI(int value) {
    value = std::max(1, value);
    if (value == FUnitDPI) return;
    FUnitDPI = value;
    Changed();
}

int64_t TScaler::K(TCanvas* canvas) const {
    // Kept at 1 or more, because DeviceToLog divides by it.
    return int64_t(std::max(1, CanvasDPI(canvas))) * FScale;
}

TPoint TScaler::LogToDevice(TCanvas* canvas, TPoint p) const {
    const int64_t k = K(canvas), d = D();
    return TPoint{MulDivClamped(p.X, k, d), MulDivClamped(p.Y, k, d)};
}

TPoint TScaler::DeviceToLog(TCanvas* canvas, TPoint p) const {
    const int64_t k = K(canvas), d = D();
    return TPoint{MulDivClamped(p.X, d, k), MulDivClamped(p.Y, d, k)};
}

TRect TScaler::LogRectToDevice(TCanvas* canvas, const TRect& r) const {
    const int64_t k = K(canvas), d = D();
    // Adding d - 1 rounds right and bottom up. With k = 9600 and d = 25400, a left of 10 gives 3
    // and a right of 10 gives 4.
    return TRect{Clamp32(k * r.Left / d), Clamp32(k * r.Top / d), Clamp32((d + k * r.Right - 1) / d),
                 Clamp32((d + k * r.Bottom - 1) / d)};
}

void TScaler::ApplyToCanvas(TCanvas* canvas, int dpi) const {
    const TPoint w = canvas->SetWindowOrg(0, 0);
    TPoint v = canvas->SetViewportOrg(0, 0);
    const TPoint wd = canvas->LPtoDP(w);
    // With both origins at zero, this is where logical (0, 0) lay under the old mapping, so it
    // must be computed before the extents change.
    v = TPoint{v.X - wd.X, v.Y - wd.Y};
    if (dpi == 0) dpi = CanvasDPI(canvas);
    dpi = std::max(1, dpi);
    const int64_t a = int64_t(FUnitDPI) * 100, b = int64_t(dpi) * FScale;
    // Reducing keeps the extents small: 25400 and 9600 share 200 and become 127 and 48.
    const int64_t g = Gcd(a, b);
    canvas->SetMapMode(MM_ANISOTROPIC);
    canvas->SetWindowExt(Clamp32(a / g), Clamp32(a / g));
    canvas->SetViewportExt(Clamp32(b / g), Clamp32(b / g));
    canvas->SetViewportOrg(v.X, v.Y);
    TFont* font = canvas->Font();
    if (font->PixelsPerInch() != FUnitDPI) {
        // Read before the resolution changes and set again afterwards, so the font keeps its size.
        const int size = font->Size();
        font->SetPixelsPerInch(FUnitDPI);
        font->SetSize(size);
    }
}

void TScaler::AssignTo(TPersistent* dest) {
    if (auto* s = dynamic_cast<TScaler*>(dest)) {
        // Written directly, not through the setters, so the target notifies once for both values.
        s->FScale = FScale;
        s->FUnitDPI = FUnitDPI;
        s->Changed(); // also when nothing changed
        return;
    }
    TPersistent::AssignTo(dest);
}

} // namespace pemtrix
