/*
 * Gives drawing objects an interface lookup, a reference count, print and blend settings, and a
 * route to the designer list. The setters return early on an equal value, so Changed runs only for
 * a real change. Pivots, ghosts and property editing are handed to DesignerList, and a double
 * click builds on the editing result.
 */
#include "document/ULabelObject.h"

#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "framework/UCanvas.h"

namespace pemtrix {

TLabelObject::TLabelObject(TComponent* AOwner) : TDrawObject(AOwner) {}

void TLabelObject::DeclareProperties(TPropertyBuilder<TLabelObject>& p) {
    p.Bool("DontPrint", &TLabelObject::DontPrint, &TLabelObject::SetDontPrint);
    p.Int("BlendRatio", &TLabelObject::BlendRatio, &TLabelObject::SetBlendRatio).Default(100);
    p.Bool("BlendShade", &TLabelObject::BlendShade, &TLabelObject::SetBlendShade).Default(false);
}

void* TLabelObject::GetInterface(const TGUID& iid) {
    // The pointer leaves as void*, so it must already address the IInterface part of the object.
    if (iid == IInterface::IID) return static_cast<IInterface*>(static_cast<TDrawObject*>(this));
    return nullptr;
}

int32_t TLabelObject::QueryInterface(const TGUID& iid, void** obj) {
    if (void* p = GetInterface(iid)) {
        _AddRef();
        if (obj) *obj = p;
        return S_OK;
    }
    return TDrawObject::QueryInterface(iid, obj);
}

int32_t TLabelObject::_AddRef() {
    return ++FRefCount;
}

int32_t TLabelObject::_Release() {
    // The count starts at 1, so a balanced pair takes it 1, 2, 1 and deletes nothing; one release
    // more reaches 0. The result is kept in r because FRefCount is gone after the delete.
    const int r = --FRefCount;
    if (r == 0) delete this;
    return r;
}

// No Invalidate here: PaintTo looks at the flag for printing canvases only, so the screen image
// stays the same.
void TLabelObject::SetDontPrint(bool Value) {
    if (Value == FDontPrint) return;
    FDontPrint = Value;
    Notifier()->Notify(this, NID_PrintFlagChanged);
    Changed();
}

void TLabelObject::SetBlendRatio(int Value) {
    if (Value == FBlendRatio) return;
    FBlendRatio = Value;
    Changed();
    Invalidate();
}

void TLabelObject::SetBlendShade(bool Value) {
    if (Value == FBlendShade) return;
    FBlendShade = Value;
    Changed();
    Invalidate();
}

void TLabelObject::SetMovable(bool Value) {
    if (Value == Movable()) return;
    Changed();
    TDrawObject::SetMovable(Value);
}

void TLabelObject::PaintTo(TCanvas* Canvas) {
    if (FDontPrint && IsPrintingCanvas(Canvas)) return;
    TDrawObject::PaintTo(Canvas);
}

void TLabelObject::AssignTo(TPersistent* Dest) {
    TDrawObject::AssignTo(Dest);
    auto* d = dynamic_cast<TLabelObject*>(Dest);
    // A destination of another class gets just what TDrawObject copies. The setters below let the
    // target report its own changes.
    if (!d) return;
    d->SetPopupMenu(PopupMenu());
    d->SetSelectable(Selectable());
    d->SetEnabled(Enabled());
    d->SetMovable(Movable());
    d->SetTag(Tag());
    d->SetHint(Hint());
    d->SetCursor(Cursor());
    d->SetDontPrint(FDontPrint);
    d->SetBlendShade(FBlendShade);
    d->SetBlendRatio(FBlendRatio);
}

void TLabelObject::CreatePivots() {
    DesignerList().CreatePivots(this);
}

void TLabelObject::CreateGhost(int Kind) {
    DesignerList().CreateGhost(this, Kind);
}

bool TLabelObject::EditProperties() {
    return DesignerList().Edit(this);
}

void TLabelObject::DblClick() {
    // The order of the tests matters: a rejected edit or an object without a parent never reaches
    // the handler.
    if (EditProperties() && Parent() && Parent()->OnClearGhost) Parent()->OnClearGhost(this);
}

bool TLabelObject::CMHitTest(const TPoint& P) {
    if (GhostListBusy()) return false;
    return TDrawObject::CMHitTest(P);
}

void TLabelPivot::Paint(TCanvas* Canvas) {
    if (!Target() || !Target()->Movable()) {
        TPivot::Paint(Canvas);
        return;
    }
    // Sets the pen and brush in full, so that settings left by earlier drawing don't show in the
    // handle.
    Canvas->Pen()->SetWidth(0);
    Canvas->Pen()->SetMode(TPenMode::pmCopy);
    Canvas->Pen()->SetStyle(TPenStyle::psSolid);
    Canvas->Pen()->SetColor(clWhite);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(clBlack);
    Canvas->Rectangle(0, 0, PixelBounds().Width(), PixelBounds().Height());
}

} // namespace pemtrix
