// Texture mapping of bitmaps onto quadrilaterals: a polygon scan converter that interpolates
// per-vertex attributes and hands whole spans to a routine, the mapping of a bitmap rectangle onto a
// quadrilateral built on it (nearest sample, 16.16 fixed-point stepping), and the rotation of
// bitmaps and of their transparency masks built on that.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

#include <cstdint>

namespace pemtrix {

class TSafetyBitmap;

// A polygon vertex: its screen position and three attributes, of which a mask selects the ones
// that are interpolated.
struct PolyVertex {
    double X = 0, Y = 0;
    double A1 = 0, A2 = 0, A3 = 0;
};

// Bits of the attribute mask.
constexpr uint8_t kPolyA1 = 1, kPolyA2 = 2, kPolyA3 = 4;

// Inclusive pixel bounds: only lines Y0..Y1 and pixels X0..X1 are produced.
struct TPolyWindow {
    int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;
};

// Called once per scan line with LX <= RX: Increment holds the masked attributes' growth per pixel,
// Value their values at pixel LX (X, Y and the attributes not in the mask are 0 in both).
using TPolySpanRoutine = void (*)(void* userData, int y, int lx, const PolyVertex& increment,
                                  const PolyVertex& value, int rx);

// Vertices farther than this from the origin make a polygon that is not drawn.
constexpr double kPolyCoordLimit = double(1 << 24);

// Scan-converts the polygon of Vertices[0..HighIndex], which may run either way round, with pixel
// centres at +0.5: from the top vertex the outline is walked down both ways, and each line gets the
// span between the two edges the walks have reached. That covers a polygon exactly when every line
// crosses its outline at most twice (any convex one, and concave ones such as a bent picture); a
// line that crosses it more often, as a notch opening upwards or a crossed outline makes, gets that
// one span. Fewer than three vertices, or a vertex that is not finite or beyond kPolyCoordLimit,
// produce nothing.
void ScanPolygon(const PolyVertex* vertices, int highIndex, uint8_t mask, void* userData,
                 TPolySpanRoutine spanRoutine, const TPolyWindow& window);

// Draws SourceRect of Source onto the quadrilateral P0 P1 P2 P3 (P0 gets the rectangle's top-left
// corner, P1 its top-right, P2 its bottom-right, P3 its bottom-left). Bounds gets the
// quadrilateral's bounding box (min X, min Y, max X, max Y). Dest becomes a bitmap of that size with
// Source's pixel format and colour table, filled with BackColor, with the quadrilateral shifted by
// (-min X, -min Y) painted on it. Sources of 8, 15, 16, 24 and 32 bits per pixel are mapped; for
// other formats or an empty source Dest stays as it is. Concave and crossed quadrilaterals are
// scan-converted as ScanPolygon says; every sample is held inside the source. A bounding box beyond
// the bitmap limits raises EInvalidGraphic and leaves Dest as it is.
void MapBitmapToQuad(TBitmap* dest, TRect& bounds, TPoint p0, TPoint p1, TPoint p2, TPoint p3,
                     const TBitmap* source, const TRect& sourceRect, TColor backColor);

// Scales Source to Size and turns it by Angle degrees about the origin (clockwise on the screen for
// a positive angle) into Dest, which is sized to the turned bounding box and is BackColor outside
// the picture. A bitmap source keeps its pixel format and colour table when they can be mapped;
// other pictures become 24-bit. An empty source or size leaves Dest as it is.
void RotateGraphic(TGraphic* source, TBitmap* dest, int angle, TColor backColor, TSize size);

// As RotateGraphic over white; a transparent Source also has its mask turned the same way, so that
// Dest is transparent with the turned mask, and everything outside the turned picture transparent.
void RotateGraphicWithMask(TSafetyBitmap* source, TSafetyBitmap* dest, int angle, TSize size);

} // namespace pemtrix
