// What the calendar's objects take from the text engine, in the form they use it: one line of
// text, and the band of one line centred across the line direction.
#pragma once
#include "platform/base/Types.h"

#include <string>

namespace pemtrix {

class TSimpleText;

// The engine's text becomes the one line (left alone when it already is).
void SetTextLine(TSimpleText* Engine, const std::string& Line);
// The band of a line of LineHeight in R, centred down R for horizontal text and across it for
// vertical text (the offset truncated).
TRect LineCenterBand(const TRect& R, int LineHeight, bool Vertical);

} // namespace pemtrix
