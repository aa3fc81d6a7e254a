/*
 * Turns a rectangle's corner points in place with a caller's rotator and derives its bounds,
 * outline and resizing from them.
 */
#include "document/objects/UTurnedRect.h"

#include "document/UStroke.h"
#include "document/objects/UShapePath.h"

namespace pemtrix {

void TurnRect(const TRect& R, TRotator& Rotator, TStroke& Stroke) {
    Stroke.SetRect(R);
    for (int i = 0; i < Stroke.GetCount(); ++i) Rotator.TransformPoint(*Stroke.GetPoints(i));
}

TRect TurnedRectBounds(const TRect& R, TRotator& Rotator) {
    TStroke s;
    TurnRect(R, Rotator, s);
    return s.GetBounds();
}

void DrawTurnedRect(TCanvas* Canvas, const TRect& R, TRotator& Rotator) {
    TStroke s;
    TurnRect(R, Rotator, s);
    DrawPathOutline(Canvas, StrokeToPath(s));
}

void SetTurnedEncloseSize(TLORectBase* Obj, int W, int H, bool Turned) {
    if (!Turned) {
        Obj->SetWidth(W);
        Obj->SetHeight(H);
        return;
    }
    // The bounds are read once, before either setter changes them. With Width 100, bounds 200 wide
    // and W 300, the new Width is 100 * 300 / 200 = 150.
    TRect b;
    Obj->GetLogBounds(b);
    Obj->SetWidth(MulDiv(Obj->Width(), W, b.Right - b.Left));
    Obj->SetHeight(MulDiv(Obj->Height(), H, b.Bottom - b.Top));
}

} // namespace pemtrix
