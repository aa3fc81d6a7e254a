// The gradient presets of the fill page: 84 lines of 2 to 7 colours ("$00BBGGRR" each, comma
// separated), compiled in.
#pragma once
#include "platform/graphics/Color.h"

#include <string>
#include <vector>

namespace pemtrix {

const std::vector<std::string>& GradientPresetLines();
// The colours of a preset line; empty when any entry does not read or the count is not 1..8.
std::vector<TColor> ParsePresetLine(const std::string& Line);

} // namespace pemtrix
