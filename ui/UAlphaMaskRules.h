// Rules of the shade-figure dialog without widgets: the transparency field and its slider, and what
// the field writes back.
#pragma once
#include <string>

namespace pemtrix {

struct TAlphaMaskRules {
    static constexpr int BlendMin = 0, BlendMax = 100, BlendStep = 5, BlendDefault = 100;
    static constexpr int SliderPage = 10, SliderTicks = 10;

    // The slider position of a ratio (any stored value lands inside the slider's range).
    static int SliderPosition(int Ratio);
    // A field text that is a whole number within the range; false for anything else.
    static bool IsValidBlendText(const std::string& Text, int& Value);
    // The ratio written back: the object's own ratio when the field is not valid or still shows
    // what it was given (the clamped original), else the field's value.
    static int StoredBlendRatio(int Original, const std::string& FieldText);
};

} // namespace pemtrix
