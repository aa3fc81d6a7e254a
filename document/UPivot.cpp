/*
 * Draws a selection handle and turns a press on it into a drag of its object. The handle of a
 * movable target inverts the pixels below it; that of a fixed one is a white box with a black
 * border. On destruction the handle takes itself off its site.
 */
#include "document/UPivot.h"

#include "document/UDrawSite.h"

namespace pemtrix {

TPivot::TPivot(TDrawObject* Obj, int Kind, TCursor Cursor)
    : TComponent(Obj), FKind(Kind), FTarget(Obj), FCursor(Obj && !Obj->Movable() ? crDefault : Cursor) {}

TPivot::~TPivot() {
    Destroying();
    if (FSite) FSite->RemovePivot(this);
}

void TPivot::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Once the target is gone, MouseDown does nothing and IsInverted answers true.
    if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
}

void TPivot::SetVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    if (!FSite) return;
    if (!v && IsInverted()) {
        // Inverting the pixels once more removes the mark without repainting the site.
        const TRect r = FBounds;
        FSite->DrawOnSurface([&r](TCanvas* Canvas) { Canvas->InvertRect(r); }, &r);
    } else {
        FSite->InvalidateDeviceRect(FBounds);
    }
}

bool TPivot::IsInverted() const {
    return !FTarget || FTarget->Movable();
}

void TPivot::Paint(TCanvas* Canvas) {
    const TRect r{0, 0, FBounds.Width(), FBounds.Height()};
    if (IsInverted()) {
        Canvas->InvertRect(r);
        return;
    }
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetStyle(TPenStyle::psSolid);
    Canvas->Pen()->SetMode(TPenMode::pmCopy);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TPivot::MouseDown(Qt::MouseButton Button, int X, int Y) {
    // X and Y count from the handle's corner: 2 in a handle at 100 becomes 102 on the site.
    if (FSite && FTarget) FSite->StartDrag(X + FBounds.Left, Y + FBounds.Top, FKind, 0, FTarget, Button);
}

} // namespace pemtrix
