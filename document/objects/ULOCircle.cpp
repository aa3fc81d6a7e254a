/*
 * Paints an ellipse by clipping the canvas first to the outline and then to the widened outline,
 * and letting the fill and frame colours paint the object's rectangle through each clip.
 */
#include "document/objects/ULOCircle.h"

#include "document/objects/UShapePath.h"
#include "platform/base/ScopeExit.h"

namespace pemtrix {

void TLOCircle::BuildStroke() {
    StrokeBuffer()->SetEllipse(LogRect());
    TurnOutline();
}

void TLOCircle::Paint() {
    TCanvas* c = GetPaintCanvas();
    TRect r;
    GetLogBounds(r);
    if (InsideShows()) {
        // The saved state is restored at the end of this block, so the frame is not cut by the
        // inner clip.
        ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
        ClipCanvasToPath(c, OutlinePath(), RGN_AND);
        FillColor()->Paint(c, PaintRect(c, r));
    }
    if (FrameWidth() <= 0) return;
    // The platform's pen as it is: round caps and joins, no minimum width.
    ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
    ClipCanvasToPath(c, WidenedPath(OutlinePath(), StrokeWidthOf(FrameWidth()), Qt::RoundCap, Qt::RoundJoin),
                     RGN_AND);
    FrameColor()->Paint(c, PaintRect(c, r));
}

} // namespace pemtrix
