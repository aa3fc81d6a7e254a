/*
 * Runs a drag on a clone and writes the clone back to the target in Finish. A listener on the
 * target's notifier clears FTarget when the object goes away, after which Finish does nothing.
 */
#include "document/UUniversalGhost.h"

#include "document/UDOAction.h"
#include "document/ULORectBase.h"
#include "platform/base/ScopeExit.h"

#include <cstdlib>

namespace pemtrix {

TSnapProvider SnapProvider;

TUniversalGhost::TUniversalGhost(TDrawObject* Obj, int Kind) : FTarget(Obj), FKind(Kind) {
    if (!Obj) throw EInvalidOperation("No object to drag");
    FGhostCopy = CloneComponent(Obj, nullptr);
    // The object may be destroyed while the drag runs: forget it then.
    FListener = std::make_unique<TListener>([this](TObject* Sender, const TGUID& ID) {
        if (ID == NID_GoingAway && Sender == FTarget) FTarget = nullptr;
    });
    FListener->Connect(Obj->Notifier()->BroadcasterInterface());
}

TUniversalGhost::~TUniversalGhost() {
    // The listener's callback captures this, so it is dropped before the other members go.
    FListener.reset();
}

void TUniversalGhost::Start(const TPoint& P) {
    FStartPoint = P;
}

void TUniversalGhost::Draw() {
    if (!Site()) return;
    if (auto* d = GetDOInterface<IDODraw>(FGhostCopy.get())) d->DrawGhost(Site()->GetPaintCanvas());
}

void TUniversalGhost::Finish(TShiftState Shift) {
    (void)Shift;
    if (!FTarget) return;
    if (FCaption.empty()) {
        FTarget->Assign(FGhostCopy.get());
        return;
    }
    // The record is constructed while the target still has its old state, and committed only once
    // Assign has succeeded.
    auto record = std::make_unique<TDOChangeAction>(FTarget);
    record->Caption = FCaption;
    {
        TDrawObject* target = FTarget;
        target->SetGhostAssigning(true);
        // The flag is cleared even if Assign throws.
        ScopeExit assigned([target] { target->SetGhostAssigning(false); });
        target->Assign(FGhostCopy.get());
    }
    TDOChangeAction::Commit(std::move(record), UndoList());
}

void TUniversalGhost::SnapDelta(const TPoint* Points, int N, TPoint& Delta) {
    // NoSnap is also the starting distance, so the first smaller correction replaces it. Offsets
    // of 5 and -2 on one axis give -2, and an offset of 0 beats both.
    Delta = TPoint{NoSnap, NoSnap};
    if (!SnapProvider || N < 0 || !Points) return;
    auto closer = [](int d, int best) { return std::llabs(d) < std::llabs(static_cast<long long>(best)); };
    for (int i = 0; i <= N; ++i) {
        TPoint d{0, 0};
        SnapProvider(this, Points[i], d);
        if (closer(d.X, Delta.X)) Delta.X = d.X;
        if (closer(d.Y, Delta.Y)) Delta.Y = d.Y;
    }
}

void TUniversalGhost::SnapPoint(const TPoint& P, TPoint& Q) {
    TPoint d;
    SnapDelta(&P, 0, d);
    Q = P;
    if (d.X != NoSnap) Q.X += d.X;
    if (d.Y != NoSnap) Q.Y += d.Y;
}

} // namespace pemtrix
