// Fitting background pictures to the printer: every background object gets the current printer's
// printable rectangle, so that backgrounds cover what the printer can print.
#pragma once
#include "document/UDOList.h"

namespace pemtrix {

class TDrawSite;

// Each background object of the list gets the printable rectangle at DPI as its Top, Left,
// Height and Width, in that order; other objects are left alone.
void FitBackImagesToPrintArea(const TDOList& List, int DPI);
void FitBackImageToPrintArea(TDrawObject* Obj, int DPI);
// The same for every object of a site, at the site's unit resolution.
void FitDrawSiteBackImages(TDrawSite* Site);

} // namespace pemtrix
