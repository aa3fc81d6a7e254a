/*
 * Copies gradient colours between a fill and a fixed array of seven, touching only the entries
 * both have. Colours read by WorkingColorsOf return through WriteWorkingColors, which sets just
 * those that differ.
 */
#include "ui/UColorSpecRules.h"

#include "imaging/UColorSpec.h"

#include <algorithm>

namespace pemtrix {

const TWorkingColors& GradStartColors() {
    static const TWorkingColors colors{0xFFFFFF, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFFFF, 0xFFFF00};
    return colors;
}

bool FoldGradKind(TColorSpec& Spec) {
    const int k = int(Spec.GradKind());
    // An odd kind is left alone, so a second call does not reverse the colours back.
    if (k != 2 && k != 4 && k != 6) return false;
    Spec.GradColors()->Reverse();
    Spec.SetGradKind(rgGradationKind(k - 1));
    return true;
}

TWorkingColors WorkingColorsOf(const TColorSpec& Spec) {
    TWorkingColors w = GradStartColors();
    const int n = std::min(Spec.GradColNum(), kPageGradColors);
    for (int i = 0; i < n; ++i) w[size_t(i)] = Spec.GradColor(i);
    return w;
}

void WriteWorkingColors(TColorSpec& Spec, const TWorkingColors& Colors) {
    const int n = std::min(Spec.GradColNum(), kPageGradColors);
    for (int i = 0; i < n; ++i)
        if (Spec.GradColor(i) != Colors[size_t(i)]) Spec.SetGradColor(i, Colors[size_t(i)]);
}

void SetColorCount(TColorSpec& Spec, int Count, const TWorkingColors& Colors) {
    // The count must be set first, because WriteWorkingColors asks the fill how many colours to
    // write.
    Spec.SetGradColNum(std::clamp(Count, 2, kPageGradColors));
    WriteWorkingColors(Spec, Colors);
}

int ShownColorCount(const TColorSpec& Spec) {
    return std::clamp(Spec.GradColNum(), 2, kPageGradColors);
}

} // namespace pemtrix
