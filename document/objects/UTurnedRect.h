// The geometry that objects made of one turned rectangle share: the turned rectangle's bounds, its
// drag outline, and the rule of resizing its enclosing box.
#pragma once
#include "document/ULORectBase.h"
#include "imaging/UTransformer.h"

namespace pemtrix {

class TStroke;

// The rectangle's corners turned by the rotator, as a closed stroke.
void TurnRect(const TRect& R, TRotator& Rotator, TStroke& Stroke);
// The box around the turned rectangle.
TRect TurnedRectBounds(const TRect& R, TRotator& Rotator);
// The turned rectangle drawn with the canvas's pen.
void DrawTurnedRect(TCanvas* Canvas, const TRect& R, TRotator& Rotator);
// A turned object is scaled by the ratio of the requested to its current enclosing size; one
// that is not turned takes the size as it is.
void SetTurnedEncloseSize(TLORectBase* Obj, int W, int H, bool Turned);

} // namespace pemtrix
