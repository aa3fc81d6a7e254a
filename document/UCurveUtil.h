// Arc geometry of curves given by two end points and a signed bulge: circles through three points,
// arcs from a chord and a bulge, arc bounds, arcs and quadratic curves drawn as polylines, and the
// closed band outlines of thick curves. Integer logical points; Y grows downward, so angles grow
// clockwise on the screen.
//
// A bulge is the signed distance from the middle of the chord P1-P3 to the arc, along the normal
// (dy, -dx) / |d| with d = P3 - P1; a positive bulge lies above a left-to-right chord.
#pragma once
#include "platform/base/Types.h"

namespace pemtrix {

class TCanvas;

// An arc of a circle from StartAngle upward to EndAngle (radians in [0, 2*pi), from +X towards
// +Y); when EndAngle is below StartAngle the arc passes through angle 0.
struct TArcInfo {
    int CenterX = 0;
    int CenterY = 0;
    int Radius = 0;
    double StartAngle = 0;
    double EndAngle = 0;
};

// (CenterX + RoundHalfAway(radius * cos angle), CenterY + RoundHalfAway(radius * sin angle)).
TPoint ArcPoint(const TArcInfo& arc, double radius, double angle);
// The circle through three points (nearly collinear points: their centroid, and the distance
// from it to P2).
void CircumCircle(TPoint p1, TPoint p2, TPoint p3, TPoint& center, double& radius);
void GetArcPoints(const TArcInfo& arc, TPoint& start, TPoint& middle, TPoint& end);
// The arc through P1, P2 and P3, running upward in angle from P1 to P3 (P2 only fixes the
// circle). A radius below 1 gives Radius 0 and both angles 0.
TArcInfo ArcThroughPoints(TPoint p1, TPoint p2, TPoint p3);
// Bounds of the arc (Right and Bottom are extreme coordinates, not one past them).
TRect GetArcBounds(const TArcInfo& arc);
// The arc over the chord P1-P3 with the given bulge (a bulge of 0 gives the half circle over the
// chord). False for a chord shorter than 0.9, when Radius is left as it was.
bool ArcFromBulge(TPoint p1, TPoint p3, int bulge, TArcInfo& arc);
// The point of the arc over the chord's middle (the bulge clamped to -4000..4000).
TPoint BulgePointOf(TPoint p1, TPoint p3, int bulge);
// The bulge of the arc through three points (0 for collinear points).
int BulgeOf(TPoint p1, TPoint p2, TPoint p3);
// Which side of the line A-B the point C lies on: -1, 0 or 1.
int PointSide(TPoint a, TPoint b, TPoint c);

// Drawing with MoveTo / LineTo on the canvas (its pen applies; inside BeginPath/EndPath they make
// a path).
void DrawArc(TCanvas* canvas, const TArcInfo& arc);
// The quadratic through P0, P1 (at t = 1/2) and P2, in eight steps.
void DrawQuadCurve(TCanvas* canvas, TPoint p0, TPoint p1, TPoint p2);
// The arc through the points when it bends enough and is not too large, else the quadratic.
// Callers order the points so that the arc runs upward in angle from P1 to P3.
void DrawCurve(TCanvas* canvas, TPoint p1, TPoint p2, TPoint p3);
// One side of a band outline: line-tos along the arc, forward from StartAngle or backward from
// EndAngle, continuing from the current position.
void DrawArcSide(TCanvas* canvas, const TArcInfo& arc, bool forward);
// The closed band outline of the arc as wide as the pen (drawn with a pen of width 0; the caller
// closes the figure).
void DrawThickArc(TCanvas* canvas, const TArcInfo& arc);
void DrawThickQuadCurve(TCanvas* canvas, TPoint p0, TPoint p1, TPoint p2);
// The band outline of DrawCurve's curve, closed.
void DrawThickCurve(TCanvas* canvas, TPoint p1, TPoint p2, TPoint p3);

} // namespace pemtrix
