/*
 * Translates the page's focus and tint choices to stored values and back; stored values that match
 * no choice still find one.
 */
#include "ui/UEffectRules.h"

namespace pemtrix {

namespace {
constexpr int kCounts[kFocusChoices] = {10, 5, 1, 0, -1, -3, -6};
}

int BlurCountOfFocus(int Index) {
    return Index >= 0 && Index < kFocusChoices ? kCounts[Index] : 0;
}

// Bands make the way back lossy: a stored 7 shows as choice 0, which stands for 10, and -2 shows
// as choice 5, which stands for -3.
int FocusOfBlurCount(int Count) {
    if (Count >= 6) return 0;
    if (Count >= 2) return 1;
    if (Count == 1) return 2;
    if (Count == 0) return 3;
    if (Count == -1) return 4;
    if (Count >= -3) return 5;
    return 6;
}

TColor MonotoneColorOf(TMonotoneChoice Choice, TColor Custom) {
    switch (Choice) {
    case mcWhite:
        return 0xFFFFFF;
    case mcSepia:
        return kSepiaColor;
    case mcCustom:
        return Custom;
    default:
        return clNone;
    }
}

TMonotoneChoice MonotoneChoiceOf(TColor Color, TMonotoneChoice Current, TColor& Custom) {
    // Tested first, or an own colour that happens to be white or sepia would switch the choice
    // away from mcCustom.
    if (Current == mcCustom && (Color == 0xFFFFFF || Color == kSepiaColor)) {
        Custom = Color;
        return mcCustom;
    }
    if (Color == clNone) return mcNone;
    if (Color == 0xFFFFFF) return mcWhite;
    if (Color == kSepiaColor) return mcSepia;
    Custom = Color;
    return mcCustom;
}

} // namespace pemtrix
