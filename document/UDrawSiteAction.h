// Editing commands on the objects of a draw site, usually the selected ones, with one undoable
// step for the whole: the command gathers its targets, decides whether it can run, and runs a
// step per object wrapped in the undo record its ActionType names, all inside one undo group.
// The action form sits on QAction: its target is the focused widget or the nearest of its
// ancestors that the action handles, and its enabled state follows the target at every idle pass.
#pragma once
#include "document/UAction.h"
#include "document/UDOList.h"

#include <QAction>

#include <functional>
#include <memory>
#include <string>

namespace pemtrix {

class TDrawSite;
class TGlobalNotify;

enum TDSAUndoType { atNone, atDelete, atAdd, atChange, atLayer };

// Runs Step on Target inside the undo record of Type, which goes to History (into its open group):
// a delete record made before the step (the step takes the object off its site, the record owns it
// from then on), an add record after it, a change record around it (kept when the object changed
// and is still on a site) or a record of the site's z-order around it. A change or z-order record
// is dropped when the step raises.
void RunUndoStep(TActionList& History, TDSAUndoType Type, TDrawSite* Site, TDrawObject* Target,
                 const std::function<void()>& Step);

// What chooses a command's targets and its undo group, shared by the action and the operation.
class TDrawSiteTargets {
public:
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v) { FMultiSelect = v; }
    bool SelectedOnly() const { return FSelectedOnly; }
    void SetSelectedOnly(bool v) { FSelectedOnly = v; }
    bool FromFront() const { return FFromFront; }
    void SetFromFront(bool v) { FFromFront = v; }
    const std::string& TargetClassName() const { return FTargetClassName; }
    void SetTargetClassName(const std::string& v) { FTargetClassName = v; }
    bool TargetClassOnly() const { return FTargetClassOnly; }
    void SetTargetClassOnly(bool v) { FTargetClassOnly = v; }
    const std::string& ActionString() const { return FActionString; }
    void SetActionString(const std::string& v) { FActionString = v; }
    // The current targets, top-most first.
    TDOList& TargetList() { return FList; }

protected:
    // The targets on Site, top-most first: the selected objects or all of them; with a registered
    // TargetClassName only objects of that class or a subclass, and with TargetClassOnly none at
    // all once one object of another class is among them.
    void GatherTargets(TDrawSite* Site);
    // One object or more, or exactly one for a command on the selection that takes no more.
    bool TargetsAllow() const;
    // Step for each target as the list stood when the run began: top-most first with FromFront,
    // else bottom-most first; inside the undo group named ActionString when there is one (ended
    // also when a step raises).
    void RunOnTargets(TActionList& History, const std::function<void()>& First,
                      const std::function<void(TDrawObject* Target)>& Step);

private:
    TDOList FList;
    bool FMultiSelect = true;
    bool FSelectedOnly = true;
    bool FFromFront = false;
    std::string FTargetClassName;
    bool FTargetClassOnly = false;
    std::string FActionString;
};

class TDrawSiteActionBase : public QAction, public TDrawSiteTargets {
    Q_OBJECT
public:
    explicit TDrawSiteActionBase(QObject* Parent = nullptr);
    ~TDrawSiteActionBase() override;

    TDSAUndoType ActionType() const { return FActionType; }
    void SetActionType(TDSAUndoType v) { FActionType = v; }

    virtual void MakeList(TDrawSite* Site);
    virtual bool CanExecute(TDrawSite* Site);
    virtual void ExecuteFirst(TDrawSite* Site) {}
    virtual void EachObject(TDrawSite* Site, TDrawObject* Target) {}

    virtual bool HandlesTarget(QObject* Target);
    // Enabled: whether the command can run on the site.
    virtual void UpdateTarget(QObject* Target);
    // The run on a draw site (EInvalidCast for anything else), inside the undo group named
    // ActionString when there is one: ExecuteFirst, then every target in the visiting order
    // (top-most first with FromFront) through the undo step of ActionType.
    virtual void ExecuteTarget(QObject* Target);

    // The focused widget or its nearest ancestor that the action handles; else DefaultTarget's
    // answer when the action handles it; none.
    QObject* FindTarget();
    // The target when the focus is on none (an editor's own site while its tabs have the focus).
    std::function<QObject*()> DefaultTarget;
    // The enabled state for the current target; disabled without one. Runs at every idle pass.
    void UpdateAction();
    // Runs on the current target (what triggering the action does); nothing without one.
    void ExecuteAction();

protected:
    TActionList& History() { return UndoList(); }

private:
    std::unique_ptr<TGlobalNotify> FIdle;
    TDSAUndoType FActionType = atNone;
};

using TDSANotifyEvent = std::function<void(TDrawSiteActionBase* Sender)>;
using TDSAEachObjectEvent = std::function<void(TDrawSiteActionBase* Sender, TDrawObject* Target)>;

// The event-driven form: the handlers read and edit the action's target list.
class TDrawSiteAction : public TDrawSiteActionBase {
    Q_OBJECT
public:
    using TDrawSiteActionBase::TDrawSiteActionBase;

    TDSANotifyEvent OnExecuteFirst;
    TDSANotifyEvent OnMakeList;
    TDSAEachObjectEvent OnEachObject;

    void MakeList(TDrawSite* Site) override;
    void ExecuteFirst(TDrawSite* Site) override;
    void EachObject(TDrawSite* Site, TDrawObject* Target) override;
    // Runs only when OnExecuteFirst or OnEachObject is assigned.
    void ExecuteTarget(QObject* Target) override;
};

} // namespace pemtrix
