/*
 * Draws a handle as a filled ellipse with a white outline; without a target, or with one that
 * cannot be moved, the base class draws it instead.
 */
#include "document/URoundPivot.h"

namespace pemtrix {

void TRoundPivot::Paint(TCanvas* Canvas) {
    if (!Target() || !Target()->Movable()) {
        TPivot::Paint(Canvas);
        return;
    }
    Canvas->Pen()->SetWidth(0);
    Canvas->Pen()->SetMode(TPenMode::pmCopy);
    Canvas->Pen()->SetStyle(TPenStyle::psSolid);
    Canvas->Pen()->SetColor(clWhite);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(FFill);
    Canvas->Ellipse(0, 0, PixelBounds().Width(), PixelBounds().Height());
}

} // namespace pemtrix
