/*
 * Copies a font by its point size, so that the receiving font keeps its own resolution.
 */
#include "document/UPointBasedFont.h"

#include <algorithm>

namespace pemtrix {

void TPointBasedFont::AssignToFont(TFont* dest) const {
    if (!dest || dest == this) return;
    // Read before Assign so that the resolution can be put back before the size is set.
    const int ppi = dest->PixelsPerInch();
    const int points = std::clamp(Size(), -MaxFontPoints, MaxFontPoints);
    dest->Assign(static_cast<const TFont&>(*this));
    dest->SetPixelsPerInch(ppi);
    dest->SetSize(points);
}

void TPointBasedFont::AssignTo(TPersistent* dest) {
    if (auto* f = dynamic_cast<TFont*>(dest)) {
        AssignToFont(f);
        return;
    }
    TFont::AssignTo(dest);
}

} // namespace pemtrix
