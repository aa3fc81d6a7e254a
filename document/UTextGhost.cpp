/*
 * Gives unbent objects the rectangle's pivots, plus a bulge pivot where a curve is possible.
 */
#include "document/UTextGhost.h"

#include "document/UCurveGhost.h"
#include "document/UCurveUtil.h"
#include "document/UDrawSite.h"
#include "document/ULORectBase.h"
#include "document/URectGhost.h"
#include "framework/UCoordUtil.h"

namespace pemtrix {

// An object without IDOCurve counts as unbent, so plain rectangles are accepted by CreatePivots.
bool IsBent(TDrawObject* Obj) {
    auto* c = GetDOInterface<IDOCurve>(Obj);
    if (!c) return false;
    TPoint s, b, e;
    c->GetStartPoint(s);
    c->GetBulgePoint(b);
    c->GetEndPoint(e);
    return BulgeOf(s, b, e) != 0;
}

bool TDOTextGhostDesigner::CreatePivots(TLabelObject* Obj) {
    auto* ps = GetDOInterface<IDOPosSize>(Obj);
    // These tests come before any pivot is placed, so a false answer leaves nothing behind on the
    // parent.
    if (!ps || !Obj->Parent() || IsBent(Obj)) return false;
    PlaceRectPivots(Obj);
    if (GetDOInterface<IDOCurve>(Obj)) {
        const TRect p{ps->GetLeft(), ps->GetTop(), ps->GetLeft() + ps->GetWidth(),
                      ps->GetTop() + ps->GetHeight()};
        Obj->Parent()->PlacePivot(new TBulgePivot(Obj, hkCurveBulge, crSizeNS), RectCenter(p));
    }
    return true;
}

} // namespace pemtrix
