/*
 * Keeps a rubber band in logical units, its start fixed and its free corner clamped to the limits,
 * and finally has the site select by it in client units.
 */
#include "document/USelectGhost.h"

#include "document/UDrawSite.h"
#include "framework/UCoordUtil.h"

namespace pemtrix {

void TSelectGhost::Start(const TPoint& P) {
    FBand = TRect{P.X, P.Y, P.X, P.Y};
}

void TSelectGhost::Move(TShiftState Shift, const TPoint& Offset) {
    (void)Shift;
    const TPoint p = ClampPointToRect(TPoint{FBand.Left + Offset.X, FBand.Top + Offset.Y}, LimitRect());
    FBand.Right = p.X;
    FBand.Bottom = p.Y;
}

void TSelectGhost::Draw() {
    if (!Site()) return;
    TRect r = FBand;
    NormalizeRect(r);
    Site()->GetPaintCanvas()->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TSelectGhost::Finish(TShiftState Shift) {
    (void)Shift;
    if (!Site()) return;
    TRect r = FBand;
    NormalizeRect(r);
    TRect d = Site()->LogRectToClient(r);
    NormalizeRect(d);
    // Growing the right and bottom by one leaves even a click without movement a rectangle of at
    // least 1 by 1.
    d.Right += 1;
    d.Bottom += 1;
    Site()->SelectInRect(d);
}

} // namespace pemtrix
