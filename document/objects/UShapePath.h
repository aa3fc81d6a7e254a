// Outlines of shape objects as Qt paths in logical units: the area a pen paints along a line or
// curve, the path a drawing routine emits on a canvas, and the use of such areas on a canvas as a
// clip, a fill or a hit area. Areas given to a canvas are cut to its visible part first, so an
// outline of any size from a document makes a region no larger than the canvas shows.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <QPainterPath>

#include <functional>

namespace pemtrix {

class TCanvas;
class TDrawObject;
class TStroke;

// A stroke width used for geometry: at least one unit, and bounded whatever a document holds.
double StrokeWidthOf(int W);
// The area a pen of width W paints along Path (a pen of at least one unit). A figure of no length
// with round caps is a dot of diameter W.
QPainterPath WidenedPath(const QPainterPath& Path, double W, Qt::PenCapStyle Cap, Qt::PenJoinStyle Join);
// The figures that Draw emits with the canvas's path calls (MoveTo, LineTo, PolylineTo,
// PolyBezierTo, CloseFigure, ...), in logical units.
QPainterPath RecordPath(const std::function<void(TCanvas* Canvas)>& Draw);
// The figures of a stroke as a path with the winding fill rule.
QPainterPath StrokeToPath(TStroke& Stroke);
// The smallest logical rectangle around the path, rounded outwards (empty for an empty path).
TRect PathBounds(const QPainterPath& Path);
// Whether the logical pixel at P (its centre) lies inside the area.
bool PathContains(const QPainterPath& Path, const TPoint& P);

// The rectangle that a fill of R is given on Canvas: R itself, unless R reaches beyond any real
// sheet (from a hostile document), when only its visible part is filled.
TRect PaintRect(TCanvas* Canvas, const TRect& R);

// The rectangle R turned by Angle degrees about its centre, as a four-point stroke.
void TurnedRectStroke(const TRect& R, int Angle, TStroke& Stroke);
// Whether the pixel at P (its centre) lies inside the polygon of the stroke's points.
bool PolygonContains(const TStroke& Stroke, const TPoint& P);

// Combines the area into the canvas's clip with RGN_AND or RGN_DIFF.
void ClipCanvasToPath(TCanvas* Canvas, const QPainterPath& Path, int Mode);
// Fills the area in Color with no outline (within the canvas's clip).
void FillPathOnCanvas(TCanvas* Canvas, const QPainterPath& Path, TColor Color);

// Draws the path's figures with the canvas's pen as one outline each (closed figures as polygons
// with the canvas's brush), so that a XOR pen paints every pixel of a figure once.
void DrawPathOutline(TCanvas* Canvas, const QPainterPath& Path);

// The logical width of one pixel of the object's site, for hit tests: 3 off a site.
int HitTestSlack(TDrawObject* Obj);

} // namespace pemtrix
