/*
 * Finds the draw site a command applies to, gathers its target objects and runs the command over
 * them as one undoable step. Idle passes and triggering both start at FindTarget and go through
 * CanExecute, which rebuilds the target list they share. A run then passes through RunOnTargets,
 * which opens the undo group and fixes the visiting order, to RunUndoStep, which wraps EachObject
 * in a record. TDrawSiteAction hands the overridable steps to assigned handlers.
 */
#include "document/UDrawSiteAction.h"

#include "document/UDOAction.h"
#include "document/UDrawSite.h"
#include "framework/UNotify.h"
#include "platform/base/ScopeExit.h"

#include <QApplication>
#include <QWidget>

namespace pemtrix {

void TDrawSiteTargets::GatherTargets(TDrawSite* Site) {
    FList.Clear();
    if (!Site) return;
    Site->GetDrawObjects(FList, FSelectedOnly);
    if (FTargetClassName.empty()) return;
    TClass cls = GetClass(FTargetClassName);
    if (!cls) return; // a name that is no registered class filters nothing
    TDOList kept;
    // Under FTargetClassOnly one object of another class empties the list. Otherwise such objects
    // are only blanked here, which keeps the indexes valid, and the pass below packs the rest in
    // their old order.
    for (int i = FList.Count() - 1; i >= 0; --i) {
        if (FList.Items(i)->InheritsFrom(cls)) continue;
        if (FTargetClassOnly) {
            FList.Clear();
            return;
        }
        FList.SetItem(i, nullptr);
    }
    for (TDrawObject* o : FList.Vector())
        if (o) kept.Add(o);
    FList = kept;
}

// The condition groups as (!FSelectedOnly || FMultiSelect): three targets pass with both flags
// set, but fail with FSelectedOnly alone. An empty list fails either way.
bool TDrawSiteTargets::TargetsAllow() const {
    return !FSelectedOnly || FMultiSelect ? FList.Count() >= 1 : FList.Count() == 1;
}

void TDrawSiteTargets::RunOnTargets(TActionList& History, const std::function<void()>& First,
                                    const std::function<void(TDrawObject* Target)>& Step) {
    // Decided once, so that BeginGroup and EndGroup stay paired even if a step changes
    // FActionString.
    const bool grouped = !FActionString.empty();
    if (grouped) History.BeginGroup(FActionString);
    ScopeExit endGroup([&] {
        if (grouped) History.EndGroup();
    });
    // Runs before the targets are copied, so its changes to the list still count for this run.
    if (First) First();
    if (!Step) return;
    // A step may rebuild the list; the visit goes over the targets as they were.
    const std::vector<TDrawObject*> targets = FList.Vector();
    const size_t n = targets.size();
    // With three targets the indexes run 2, 1, 0, or 0, 1, 2 with FFromFront.
    for (size_t k = 0; k < n; ++k) Step(targets[FFromFront ? k : n - 1 - k]);
}

void RunUndoStep(TActionList& History, TDSAUndoType Type, TDrawSite* Site, TDrawObject* Target,
                 const std::function<void()>& Step) {
    switch (Type) {
    case atNone:
        Step();
        break;
    case atDelete: {
        auto record = std::make_unique<TDODelAction>(Target);
        if (History.Recording()) {
            History.Add(std::move(record));
            Step();
        } else {
            // A list that records nothing frees the record at once, and with it the object: the
            // object must be off its site by then.
            Step();
        }
        break;
    }
    case atAdd:
        Step();
        History.Add(std::make_unique<TDOAddAction>(Target));
        break;
    case atChange: {
        auto record = std::make_unique<TDOChangeAction>(Target);
        Step();
        TDOChangeAction::Commit(std::move(record), History);
        break;
    }
    case atLayer: {
        auto record = std::make_unique<TDOLayerAction>(Site);
        Step();
        TDOLayerAction::Commit(std::move(record), History);
        break;
    }
    }
}

// ------------------------------------------------------------------------ TDrawSiteActionBase

TDrawSiteActionBase::TDrawSiteActionBase(QObject* Parent)
    : QAction(Parent), FIdle(std::make_unique<TGlobalNotify>()) {
    FIdle->OnIdle = [this](TObject*) { UpdateAction(); };
    connect(this, &QAction::triggered, this, &TDrawSiteActionBase::ExecuteAction);
}

// Defined here because the header only forward-declares TGlobalNotify, and unique_ptr needs the
// complete type to delete it.
TDrawSiteActionBase::~TDrawSiteActionBase() = default;

void TDrawSiteActionBase::MakeList(TDrawSite* Site) {
    GatherTargets(Site);
}

bool TDrawSiteActionBase::CanExecute(TDrawSite* Site) {
    MakeList(Site);
    return TargetsAllow();
}

bool TDrawSiteActionBase::HandlesTarget(QObject* Target) {
    return qobject_cast<TDrawSite*>(Target) != nullptr;
}

void TDrawSiteActionBase::UpdateTarget(QObject* Target) {
    // A target that is no draw site casts to null, which gathers an empty list and so disables the
    // action.
    setEnabled(CanExecute(qobject_cast<TDrawSite*>(Target)));
}

void TDrawSiteActionBase::ExecuteTarget(QObject* Target) {
    auto* site = qobject_cast<TDrawSite*>(Target);
    if (!site) throw EInvalidCast("Invalid class typecast");
    // Gathers the targets afresh, so the run does not depend on the list left by the last idle
    // pass.
    if (!CanExecute(site)) return;
    RunOnTargets(
        History(), [&] { ExecuteFirst(site); },
        [&](TDrawObject* target) {
            RunUndoStep(History(), FActionType, site, target, [&] { EachObject(site, target); });
        });
}

QObject* TDrawSiteActionBase::FindTarget() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (HandlesTarget(w)) return w;
    if (DefaultTarget)
        if (QObject* t = DefaultTarget(); t && HandlesTarget(t)) return t;
    return nullptr;
}

void TDrawSiteActionBase::UpdateAction() {
    if (QObject* target = FindTarget())
        UpdateTarget(target);
    else
        setEnabled(false);
}

void TDrawSiteActionBase::ExecuteAction() {
    if (QObject* target = FindTarget()) ExecuteTarget(target);
}

// ---------------------------------------------------------------------------- TDrawSiteAction

void TDrawSiteAction::MakeList(TDrawSite* Site) {
    TDrawSiteActionBase::MakeList(Site);
    // Runs after the gathering and before TargetsAllow counts, so the handler's edits decide
    // whether the command can run. Idle passes come through here too, so the handler is called far
    // more often than the command runs.
    if (OnMakeList) OnMakeList(this);
}

void TDrawSiteAction::ExecuteFirst(TDrawSite* Site) {
    if (OnExecuteFirst) OnExecuteFirst(this);
}

void TDrawSiteAction::EachObject(TDrawSite* Site, TDrawObject* Target) {
    if (OnEachObject) OnEachObject(this, Target);
}

void TDrawSiteAction::ExecuteTarget(QObject* Target) {
    if (OnExecuteFirst || OnEachObject) TDrawSiteActionBase::ExecuteTarget(Target);
}

} // namespace pemtrix
