/*
 * Keeps an out-of-range stored ratio intact while the slider and field show only values from 0 to
 * 100.
 */
#include "ui/UAlphaMaskRules.h"

#include "framework/controls/Exspined.h"
#include "ui/UPropertyRules.h"

#include <algorithm>

namespace pemtrix {

int TAlphaMaskRules::SliderPosition(int Ratio) {
    return std::clamp(Ratio, BlendMin, BlendMax);
}

bool TAlphaMaskRules::IsValidBlendText(const std::string& Text, int& Value) {
    const std::optional<int32_t> v = TSpinRules::Parse(Text, 1);
    if (!v || *v < BlendMin || *v > BlendMax) return false;
    Value = *v;
    return true;
}

int TAlphaMaskRules::StoredBlendRatio(int Original, const std::string& FieldText) {
    int shown = 0;
    if (!IsValidBlendText(FieldText, shown)) return Original;
    // With Original 130 the field shows 100: text "100" returns 130, while "95" returns 95.
    return KeepUnlessEdited(Original, shown, BlendMin, BlendMax);
}

} // namespace pemtrix
