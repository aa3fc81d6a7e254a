// Undo records that know drawing objects and draw sites: the z-order of a site, the change of one
// object (before and after copies), and the addition or deletion of one object.
#pragma once
#include "document/UAction.h"
#include "document/UDrawSite.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace pemtrix {

// Drawing objects a record refers to without owning them. An object destroyed meanwhile reads as
// nullptr from then on, so a new object that gets its address is never taken for it.
class TDORefList {
public:
    explicit TDORefList(const std::vector<TDrawObject*>& Objects);
    TDORefList(const TDORefList&) = delete;
    TDORefList& operator=(const TDORefList&) = delete;
    const std::vector<TDrawObject*>& Items() const { return FItems; }

private:
    std::vector<TDrawObject*> FItems;
    std::unique_ptr<TListener> FListener;
};

// The z-order of every object of one site.
class TDOLayerAction : public TActionBase {
public:
    explicit TDOLayerAction(TDrawSite* Site);
    // Takes the order and the selection after the change and hands the record to List.
    static void Commit(std::unique_ptr<TDOLayerAction> Action, TActionList& List);
    void Undo() override;
    void Redo() override;

private:
    void ApplyOrder(const TDORefList& Order);
    QPointer<TDrawSite> FSite;
    std::unique_ptr<TDORefList> FBefore, FAfter, FSelectedAfter; // top-most first
};

// The change of one object. Create it before the change, make the change, then Commit: only a
// change the object reported (or a forced one) reaches the list.
class TDOChangeAction : public TActionBase {
public:
    explicit TDOChangeAction(TDrawObject* Obj);
    ~TDOChangeAction() override;
    static void Commit(std::unique_ptr<TDOChangeAction> Action, TActionList& List);
    void Undo() override;
    void Redo() override;

    bool Force = false;
    bool Changed() const { return FChanged; }
    TDrawObject* Target() const { return FTarget; }

private:
    void Listen(TObject* Sender, const TGUID& ID);
    TDrawObject* FTarget;
    // The copies belong to the record, and to the target's owner as components: when the owner
    // frees them first, the record lets go of them.
    std::unique_ptr<TDrawObject> FBefore, FAfter;
    bool FChanged = false;
    std::unique_ptr<TListener> FListener;
};

// The addition or deletion of one object on its site. The object must lie on a draw site when
// the record is made.
class TDOAddDelAction : public TActionBase {
public:
    explicit TDOAddDelAction(TDrawObject* Obj);
    ~TDOAddDelAction() override;
    TDrawObject* Object() const { return FObj; }
    bool Owns() const { return FOwns; }

protected:
    void Remove();
    void Restore();
    void RestoreOrder();
    TDrawObject* FObj;
    QPointer<TDrawSite> FSite;
    TDORefList FOrder; // top-most first
    bool FOwns = false;
    std::unique_ptr<TListener> FListener;
};

// Made after the object was added to its site.
class TDOAddAction : public TDOAddDelAction {
public:
    explicit TDOAddAction(TDrawObject* Obj) : TDOAddDelAction(Obj) {}
    void Undo() override { Remove(); }
    void Redo() override { Restore(); }
};

// Made while the object is still on its site; hand it to the list, then take the object off the
// site: the record owns it.
class TDODelAction : public TDOAddDelAction {
public:
    explicit TDODelAction(TDrawObject* Obj) : TDOAddDelAction(Obj) { FOwns = true; }
    void Undo() override { Restore(); }
    void Redo() override { Remove(); }
};

} // namespace pemtrix
