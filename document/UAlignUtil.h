// Placing a run of character cells along a line (left, centred, right or justified, with extra
// spacing), and sliding a rectangle against the inner boundary of a region.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Region.h"

#include <vector>

namespace pemtrix {

// Alignment modes; any other value acts as centre.
enum : int { amLeft = 0, amCenter = 1, amRight = 2, amJustify = 3 };

// One origin per cell (where its A part starts, relative to the start of the line) and the ink
// range of the run (start of the first ink, end of the last). An empty run answers no origins and
// the range (0, 0).
std::vector<int> DistributeABC(const std::vector<TABC>& cells, int width, int mode, int spacing,
                               int& inkStart, int& inkEnd);
// The same for plain widths (cells (0, width, 0)).
std::vector<int> DistributeWidths(const std::vector<int>& widths, int width, int mode, int spacing);

// The rectangle moved sideways (left, right) or vertically (top, bottom) until the named edge
// meets the region over the rectangle's extent, scanned in steps of one unit. Nothing moves when
// the region is empty or no row (column) of the rectangle meets it.
TRect AlignRectLeftInRegion(const TRegion& rgn, const TRect& r);
TRect AlignRectRightInRegion(const TRegion& rgn, const TRect& r);
TRect AlignRectTopInRegion(const TRegion& rgn, const TRect& r);
TRect AlignRectBottomInRegion(const TRegion& rgn, const TRect& r);

} // namespace pemtrix
