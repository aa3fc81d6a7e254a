/*
 * Gives background images the printable rectangle: the site version collects the objects, the list
 * version walks them, and the single-object version passes over whatever is not a TLOBackImage.
 */
#include "document/UMiscObjectUtils.h"

#include "document/UDrawSite.h"
#include "document/objects/ULOBackImage.h"
#include "framework/USupportUtil.h"

namespace pemtrix {

void FitBackImageToPrintArea(TDrawObject* Obj, int DPI) {
    auto* back = dynamic_cast<TLOBackImage*>(Obj);
    // Also taken for a null Obj, which the cast answers with null.
    if (!back) return;
    const TRect r = GetPrintableArea(DPI);
    back->SetTop(r.Top);
    back->SetLeft(r.Left);
    back->SetHeight(r.Height());
    back->SetWidth(r.Width());
}

void FitBackImagesToPrintArea(const TDOList& List, int DPI) {
    for (TDrawObject* o : List.Vector()) FitBackImageToPrintArea(o, DPI);
}

void FitDrawSiteBackImages(TDrawSite* Site) {
    if (!Site) return;
    TDOList all;
    Site->GetDrawObjects(all, false);
    FitBackImagesToPrintArea(all, Site->Scaler()->UnitDPI());
}

} // namespace pemtrix
