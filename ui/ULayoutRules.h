// The rules of the layout editor that need no window: zoom steps, status texts, the snap answer,
// the new-object style records, the colour pop-up's place, lining up and spacing objects, and
// moving objects to the edges or middle of the face.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Region.h"

#include <string>
#include <vector>

namespace pemtrix {

class TDrawObject;
class TGrid;
class TGuide;

// ---- zoom -------------------------------------------------------------------------------------

// The fixed scales in percent, ascending.
const std::vector<int>& ZoomSteps();
// The first step above (below) Scale; 0 when there is none.
int MagnifiedScale(int Scale);
int ReducedScale(int Scale);

// ---- status texts -----------------------------------------------------------------------------

// A length in 0.1 mm as "-0.5mm", "123.4mm", "0.0mm".
std::string FormatLength(int V);
std::string PointerStatusText(const TPoint& P);
// Left, top, width and height of a defining rectangle.
std::string RectStatusText(const TRect& R);
std::string ScaleStatusText(int Scale);
// The sample texts the status panels are sized by, panel 0 to 4.
const std::vector<std::string>& StatusPanelSamples();

// ---- snapping ---------------------------------------------------------------------------------

// 10 screen pixels in logical units (254 per inch) at a resolution and zoom: 26 at 96 dpi, 100 %.
int SnapTolerance(int PixelsPerInch, int Scale);
// Per axis the guide's offset when it is strictly nearer than the grid's, else the grid's; an
// axis without either stays NoSnap.
TPoint CombineSnap(const TPoint& Guide, const TPoint& Grid);
// The editor's answer for one point: (0, 0) while Alt is held, else the combined guide and grid
// offsets (either may be absent).
TPoint SnapOffsetFor(const TGrid* Grid, const TGuide* Guide, const TPoint& P, int Tolerance, bool Alt);

// ---- style records ----------------------------------------------------------------------------

struct TStyleToolSpec {
    std::string FontName;
    int FontSize = 24;
    int Align = 0;
    int FontStyle = 0; // bold, italic, underline, strike-out bits
    TColor PenColor = 0;
    TColor BrushColor = 0xC0C0C0;
    bool Transparent = false;
    bool operator==(const TStyleToolSpec&) const = default;
};

// Sizes outside 6..998 points become 24.
int SaneFontSize(int Size);
// The default style the settings start from.
TStyleToolSpec BuiltInDefaultStyle();
// The default style from the settings (DefFontName ... DefStyle), and back.
TStyleToolSpec ReadDefaultStyle();
void WriteDefaultStyle(const TStyleToolSpec& Style);
// The fields of Spec that the object's capabilities give; the font size made sane.
void ReadStyleFrom(TDrawObject* Obj, TStyleToolSpec& Spec);
// Gives the object the fields its capabilities take.
void ApplyStyleTo(const TStyleToolSpec& Spec, TDrawObject* Obj);
// B takes A's fill, pen colour, font and alignment, for each capability both have.
void CopyStyle(TDrawObject* A, TDrawObject* B);

// ---- pop-up placement -------------------------------------------------------------------------

// The top-left corner of a pop-up of Size shown under the button Button (screen coordinates):
// at the button's bottom-left, moved left to end at the screen's right edge, and above the
// button when it would pass the screen's bottom.
TPoint PopupPlace(const TRect& Button, int Width, int Height, const TRect& Screen);

// ---- lining up, spacing and locations ---------------------------------------------------------

// The moves (dx, dy) that line up (modes 0 to 5) or space (6, 7) objects of the bounds B, one per
// object in the same order; none moves with fewer than two objects. Equal centres keep the given
// order.
std::vector<TPoint> AlignMoves(const std::vector<TRect>& B, int Mode);

// The move of an object of bounds B to a location: 0 to 3 against the face region's left, right,
// top or bottom boundary over B's rows or columns, 4 the page's vertical middle, 5 its
// horizontal middle; nothing for other modes.
TPoint LocationMove(const TRect& B, int Mode, const TRegion& Face, int PageWidth, int PageHeight);

} // namespace pemtrix
