/*
 * Runs a form's command over the objects of a draw site and records each object's change for undo.
 * Execute goes through CanExecute, which rebuilds the target list, so handlers see targets
 * gathered for that call. Steps are recorded in the shared undo list, whose pointer is taken at
 * construction.
 */
#include "document/UDSOperation.h"

namespace pemtrix {

namespace {

const TTypeInfo* DSOActionTypeInfo() {
    // The names are matched to TDSOActionType by position, so both must keep the same order.
    static const TTypeInfo* t = EnumTypeInfo("TDSOActionType", {"atNone", "atDelete", "atAdd", "atChange"});
    return t;
}

} // namespace

void TDSOperation::DeclareProperties(TPropertyBuilder<TDSOperation>& p) {
    p.Bool("MultiSelect", &TDSOperation::MultiSelect, &TDSOperation::SetMultiSelect).Default(true);
    p.Bool("SelectedOnly", &TDSOperation::SelectedOnly, &TDSOperation::SetSelectedOnly).Default(true);
    p.Bool("FromFront", &TDSOperation::FromFront, &TDSOperation::SetFromFront).Default(false);
    p.Str("TargetClassName", &TDSOperation::TargetClassName, &TDSOperation::SetTargetClassName);
    p.Bool("TargetClassOnly", &TDSOperation::TargetClassOnly, &TDSOperation::SetTargetClassOnly)
        .Default(false);
    p.Enum("ActionType", DSOActionTypeInfo(), &TDSOperation::ActionType, &TDSOperation::SetActionType);
    p.Str("ActionString", &TDSOperation::ActionString, &TDSOperation::SetActionString);
    p.Event("OnExecute", &TDSOperation::OnExecute);
    p.Event("OnMakeList", &TDSOperation::OnMakeList);
    p.Event("OnEachObject", &TDSOperation::OnEachObject, "TDSOEachObjectEvent");
}

TDSOperation::TDSOperation(TComponent* AOwner) : TComponent(AOwner), FHistory(&UndoList()) {}

void TDSOperation::MakeList(TDrawSite* Site) {
    GatherTargets(Site);
    // The handler runs after gathering and before TargetsAllow, so the verdict reflects what it
    // did to the list.
    if (OnMakeList) OnMakeList(this);
}

bool TDSOperation::CanExecute(TDrawSite* Site) {
    MakeList(Site);
    return TargetsAllow();
}

void TDSOperation::Execute(TDrawSite* Site) {
    // Without a handler the list isn't even built, so OnMakeList does not fire.
    if (!OnExecute && !OnEachObject) return;
    if (!CanExecute(Site)) return;
    RunOnTargets(
        *FHistory,
        [&] {
            if (OnExecute) OnExecute(this);
        },
        [&](TDrawObject* target) {
            if (!OnEachObject) return;
            // The cast goes by number: TDSOActionType must keep its values in step with
            // TDSAUndoType.
            RunUndoStep(*FHistory, static_cast<TDSAUndoType>(FActionType), Site, target,
                        [&] { OnEachObject(this, target); });
        });
}

} // namespace pemtrix
