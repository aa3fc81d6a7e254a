// Rules of the picture effect page without widgets: the focus choices and the blur counts they
// stand for, and the monotone choice a colour reads back as.
#pragma once
#include "platform/graphics/Color.h"

namespace pemtrix {

// "ソフト強", "ソフト中", "ソフト弱", "なし", "シャープ弱", "シャープ中", "シャープ強".
constexpr int kFocusChoices = 7;
// The blur count of a focus choice (0 for an index outside the list).
int BlurCountOfFocus(int Index);
// The focus choice of a stored blur count: bands around the seven counts.
int FocusOfBlurCount(int Count);

// The monotone choices: none, black and white, sepia, own colour.
enum TMonotoneChoice { mcNone, mcWhite, mcSepia, mcCustom };
constexpr TColor kSepiaColor = 0x6680A0;
// The colour a choice stores (Custom: the own colour).
TColor MonotoneColorOf(TMonotoneChoice Choice, TColor Custom);
// The choice a stored colour reads back as, with the own colour it leaves; with the own colour
// chosen, white and sepia stay own colours.
TMonotoneChoice MonotoneChoiceOf(TColor Color, TMonotoneChoice Current, TColor& Custom);

} // namespace pemtrix
