/*
 * Records changes to drawing objects for undo and redo: the order of a whole site, the state of
 * one object as before and after copies, or one object's presence on its site. The order and
 * change records must be made before the change and committed after it, since their constructors
 * capture the earlier state. Records hold plain pointers to objects, so they listen for
 * NID_GoingAway and clear a pointer when its object goes.
 */
#include "document/UDOAction.h"

#include "framework/USupportUtil.h"

namespace pemtrix {

namespace {

std::vector<TDrawObject*> OrderOf(TDrawSite* Site, bool SelectedOnly) {
    TDOList list;
    if (Site) Site->GetDrawObjects(list, SelectedOnly);
    return list.Vector();
}

// Sends every object still on the site to the back of its band, top-most first, which rebuilds
// the order within each band.
void SendBackInOrder(TDrawSite* Site, const TDORefList& Order) {
    if (!Site) return;
    // For an order A, B, C in one band, A goes to the back, then B behind it, then C, which leaves
    // A in front.
    for (TDrawObject* o : Order.Items())
        if (o && Site->IndexOfObject(o) >= 0) o->SendToBackInLayer();
}

} // namespace

// --------------------------------------------------------------------------------- TDORefList

TDORefList::TDORefList(const std::vector<TDrawObject*>& Objects) : FItems(Objects) {
    FListener = std::make_unique<TListener>([this](TObject* Sender, const TGUID& ID) {
        if (ID != NID_GoingAway) return;
        for (TDrawObject*& o : FItems)
            if (o == Sender) o = nullptr;
    });
    for (TDrawObject* o : FItems)
        if (o) FListener->Connect(o->Notifier()->BroadcasterInterface());
}

// ----------------------------------------------------------------------------- TDOLayerAction

TDOLayerAction::TDOLayerAction(TDrawSite* Site)
    : FSite(Site), FBefore(std::make_unique<TDORefList>(OrderOf(Site, false))) {
    Flags = afUndoable | afRedoable;
}

void TDOLayerAction::Commit(std::unique_ptr<TDOLayerAction> Action, TActionList& List) {
    Action->FAfter = std::make_unique<TDORefList>(OrderOf(Action->FSite, false));
    Action->FSelectedAfter = std::make_unique<TDORefList>(OrderOf(Action->FSite, true));
    List.Add(std::move(Action));
}

void TDOLayerAction::Undo() {
    ApplyOrder(*FBefore);
}

void TDOLayerAction::Redo() {
    if (FAfter) ApplyOrder(*FAfter);
}

void TDOLayerAction::ApplyOrder(const TDORefList& Order) {
    SendBackInOrder(FSite, Order);
    // Undo comes through here too, so both directions select the objects that were selected after
    // the change.
    if (!FSite || !FSelectedAfter) return;
    for (TDrawObject* o : FSelectedAfter->Items())
        if (o && FSite->IndexOfObject(o) >= 0) o->SetSelected(true);
}

// ---------------------------------------------------------------------------- TDOChangeAction

TDOChangeAction::TDOChangeAction(TDrawObject* Obj) : FTarget(Obj) {
    Flags = afUndoable | afRedoable;
    if (!Obj) throw EInvalidOperation("No object to record");
    FBefore = CloneComponent(Obj, Obj->Owner());
    // Only a second copy of the earlier state for now; Commit fills it with the changed state.
    FAfter = CloneComponent(Obj, Obj->Owner());
    FListener = std::make_unique<TListener>([this](TObject* S, const TGUID& ID) { Listen(S, ID); });
    for (TDrawObject* o : {FTarget, FBefore.get(), FAfter.get()})
        FListener->Connect(o->Notifier()->BroadcasterInterface());
}

TDOChangeAction::~TDOChangeAction() {
    // Goes before the copies, so that their destruction does not call Listen on a record being
    // torn down.
    FListener.reset();
}

void TDOChangeAction::Listen(TObject* Sender, const TGUID& ID) {
    if (ID == NID_GoingAway) {
        if (Sender == FTarget) FTarget = nullptr;
        if (Sender == FBefore.get()) (void)FBefore.release(); // freed by its owner
        if (Sender == FAfter.get()) (void)FAfter.release();
    } else if (ID == NID_Changed && Sender == FTarget) {
        FChanged = true;
    }
}

void TDOChangeAction::Commit(std::unique_ptr<TDOChangeAction> Action, TActionList& List) {
    TDOChangeAction* a = Action.get();
    // Otherwise the record is destroyed with Action, as when the target is gone, has no parent, or
    // reported no change without Force.
    if (a->FTarget && a->FTarget->Parent() && a->FAfter && (a->Force || a->FChanged)) {
        a->FAfter->Assign(a->FTarget);
        List.Add(std::move(Action));
    }
}

void TDOChangeAction::Undo() {
    if (!FTarget || !FBefore) return;
    FTarget->Assign(FBefore.get());
    FTarget->SetSelected(true);
}

void TDOChangeAction::Redo() {
    if (!FTarget || !FAfter) return;
    FTarget->Assign(FAfter.get());
    FTarget->SetSelected(true);
}

// ---------------------------------------------------------------------------- TDOAddDelAction

TDOAddDelAction::TDOAddDelAction(TDrawObject* Obj)
    : FObj(Obj), FOrder(OrderOf(Obj ? Obj->Parent() : nullptr, false)) {
    Flags = afUndoable | afRedoable;
    // The initialisers run before this test, so they check for null themselves.
    if (!Obj || !Obj->Parent()) throw EInvalidOperation("The object does not lie on a draw site");
    FSite = Obj->Parent();
    FListener = std::make_unique<TListener>([this](TObject* S, const TGUID& ID) {
        if (ID == NID_GoingAway && S == FObj) FObj = nullptr;
    });
    FListener->Connect(Obj->Notifier()->BroadcasterInterface());
}

TDOAddDelAction::~TDOAddDelAction() {
    FListener.reset();
    if (FOwns && FObj) delete FObj;
}

void TDOAddDelAction::Remove() {
    if (!FObj) return;
    FObj->SetParent(nullptr);
    // From here the record frees the object if it is destroyed before Restore.
    FOwns = true;
}

void TDOAddDelAction::Restore() {
    // With the site gone, the object stays with the record, and FOwns still decides whether the
    // record frees it.
    if (!FObj || !FSite) return;
    FSite->AddDrawObject(FObj);
    FObj->SetSelected(true);
    FOwns = false;
    // The object was on the site when FOrder was taken, so this puts it back at its old depth.
    RestoreOrder();
}

void TDOAddDelAction::RestoreOrder() {
    SendBackInOrder(FSite, FOrder);
}

} // namespace pemtrix
