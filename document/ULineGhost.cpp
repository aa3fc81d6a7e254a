/*
 * Lets the user draw a line and drag either of its ends. The designer places a pivot on each end
 * and turns a pivot's kind into a ghost; the ghost's Move works on the ghost copy and only reads
 * the target. Creation reuses the end-point drag and then either records the new object for undo
 * or deletes it.
 */
#include "document/ULineGhost.h"

#include "document/UDOAction.h"
#include "document/UDrawSite.h"
#include "document/ULabelObject.h"
#include "document/UMoveGhost.h"

#include <cstdlib>

namespace pemtrix {

void FinishCreation(TDrawObject* Target) {
    if (!Target) return;
    Target->SetSelected(true);
    Target->SetVisible(true);
    // An object without a parent is selected and shown but gets no undo record.
    if (!Target->Parent()) return;
    auto record = std::make_unique<TDOAddAction>(Target);
    record->Caption = "追加";
    UndoList().Add(std::move(record));
}

void DropUncreated(TDrawObject* Target) {
    if (!Target) return;
    // Detached first, so the parent is not left holding a deleted object.
    Target->SetParent(nullptr);
    delete Target;
}

TLineGhost::TLineGhost(TDrawObject* Obj, int Kind) : TUniversalGhost(Obj, Kind) {
    SetCaption("移動・サイズ変更");
}

void TLineGhost::Move(TShiftState Shift, const TPoint& Offset) {
    auto* target = GetDOInterface<IDOLine>(Target());
    auto* copy = GetDOInterface<IDOLine>(GhostCopy());
    if (!target || !copy || (Kind() != hkLineStart && Kind() != hkLineEnd)) return;
    const bool start = Kind() == hkLineStart;
    TPoint dragged, fixed;
    // Both points come from the target, which Move leaves unchanged, so repeated calls don't add
    // up their offsets.
    if (start) {
        target->GetStartPoint(dragged);
        target->GetEndPoint(fixed);
    } else {
        target->GetEndPoint(dragged);
        target->GetStartPoint(fixed);
    }
    TPoint q{dragged.X + Offset.X, dragged.Y + Offset.Y};
    // A zero offset isn't snapped, so a click without movement leaves an off-grid end where it is.
    if (Offset.X != 0 || Offset.Y != 0) SnapPoint(q, q);
    auto setDragged = [&](const TPoint& p) { start ? copy->SetStartPoint(p) : copy->SetEndPoint(p); };
    setDragged(q);
    if (!(Shift & ssShift)) return;
    TPoint s, e;
    copy->GetStartPoint(s);
    copy->GetEndPoint(e);
    // The integer division makes the choice: dx 100 with dy 99 gives 0, horizontal; dy 100 gives
    // 1, vertical. A dx of 0 is tested first, which avoids dividing by zero. The 64-bit
    // differences can't overflow.
    const int64_t dx = int64_t(e.X) - s.X, dy = int64_t(e.Y) - s.Y;
    // Closer to horizontal: the dragged point takes the fixed one's y; otherwise its x.
    if (dx != 0 && std::llabs(dy / dx) < 1)
        q.Y = fixed.Y;
    else
        q.X = fixed.X;
    setDragged(q);
}

TLineCreateGhost::~TLineCreateGhost() {
    // Until Finish has run, the ghost is responsible for the target and deletes it here.
    if (!FAdded) DropUncreated(Target());
}

void TLineCreateGhost::Start(const TPoint& P) {
    TUniversalGhost::Start(P);
    // TLineGhost::Move ignores hkCreate, so the kind must change for the drag to stretch the line.
    // Both ends start on the same snapped point.
    SetKind(hkLineEnd);
    if (Site()) Site()->SelectAll(false);
    TPoint q;
    SnapPoint(P, q);
    for (TDrawObject* o : {Target(), GhostCopy()})
        if (auto* l = GetDOInterface<IDOLine>(o)) {
            l->SetStartPoint(q);
            l->SetEndPoint(q);
        }
    SetCaption("");
}

void TLineCreateGhost::Finish(TShiftState Shift) {
    TLineGhost::Finish(Shift);
    // From here on the destructor leaves the target alone.
    FAdded = true;
    FinishCreation(Target());
}

bool TDOLineGhostDesigner::CreatePivots(TLabelObject* Obj) {
    auto* line = GetDOInterface<IDOLine>(Obj);
    // Without a parent there is nothing to place the pivots on.
    if (!line || !Obj->Parent()) return false;
    TPoint s, e;
    line->GetStartPoint(s);
    line->GetEndPoint(e);
    Obj->Parent()->PlacePivot(new TLabelPivot(Obj, hkLineStart, crSizeWE), s);
    Obj->Parent()->PlacePivot(new TLabelPivot(Obj, hkLineEnd, crSizeWE), e);
    return true;
}

bool TDOLineGhostDesigner::CreateGhost(TLabelObject* Obj, int Kind) {
    if (!GetDOInterface<IDOLine>(Obj)) return false;
    switch (Kind) {
    case hkCreate:
        GhostList().Add(std::make_unique<TLineCreateGhost>(Obj, Kind));
        break;
    case hkMove:
        GhostList().Add(std::make_unique<TMoveGhost>(Obj, Kind));
        break;
    case hkLineStart:
    case hkLineEnd:
        GhostList().Add(std::make_unique<TLineGhost>(Obj, Kind));
        break;
    default:
        break; // other kinds start nothing
    }
    return true;
}

} // namespace pemtrix
