// Rules of the fill page without widgets: the folded gradient kinds, the working colours of the
// seven colour buttons, the colour count and the label colour.
#pragma once
#include "platform/graphics/Color.h"

#include <array>
#include <string>
#include <vector>

namespace pemtrix {

class TColorSpec;

// The page shows and edits at most this many gradient colours.
constexpr int kPageGradColors = 7;
using TWorkingColors = std::array<TColor, kPageGradColors>;

// The colours of the buttons before a fill's own are put over them.
const TWorkingColors& GradStartColors();
// Kinds 2, 4 and 6 become 1, 3 and 5 with the colour order reversed; true when folded.
bool FoldGradKind(TColorSpec& Spec);
// The start colours with the fill's first colours (up to seven) over them.
TWorkingColors WorkingColorsOf(const TColorSpec& Spec);
// The working colours written into the fill, as many as it has (up to seven: an eighth colour a
// fill may hold is kept).
void WriteWorkingColors(TColorSpec& Spec, const TWorkingColors& Colors);
// A new colour count (2..7) with the working colours written into it.
void SetColorCount(TColorSpec& Spec, int Count, const TWorkingColors& Colors);
// The count the page shows: the fill's own, within 2..7.
int ShownColorCount(const TColorSpec& Spec);
// The caption colour over a colour sample.
inline TColor PreviewLabelColor(TColor C) {
    return C ^ 0xAAAAAA;
}

} // namespace pemtrix
