// Designers: registered helpers that create objects by kind name, edit objects in their property
// dialogs, create their handles and start their drag ghosts. Every request is offered to the
// designers from the most recently registered to the oldest; the first that answers takes it.
#pragma once
#include "platform/base/Interfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TDrawSite;
class TLabelObject;

class IDODesigner : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{CF484154-74BF-11D1-A181-0060976E9510}");
    virtual bool InsertObject(TDrawSite* Site, const std::string& ClassName) = 0;
    virtual bool Edit(TLabelObject* Obj, bool& Cancelled) = 0;
    virtual bool CreatePivots(TLabelObject* Obj) = 0;
    virtual bool CreateGhost(TLabelObject* Obj, int Kind) = 0;
    virtual TLabelObject* NewObject(const std::string& ClassName) = 0;

protected:
    ~IDODesigner() = default;
};

// Handle kinds.
constexpr int hkCreate = -2;
constexpr int hkMove = -1;
constexpr int hkRotate = 8;
constexpr int hkCurveStart = 10, hkCurveEnd = 11, hkCurveBulge = 12;

// The base of every designer; each operation answers "not handled".
class TDODesigner : public TInterfacedObject, public IDODesigner {
public:
    TDODesigner() { SetRefCounting(false); }
    int32_t QueryInterface(const TGUID& iid, void** obj) override {
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
    int32_t _Release() override { return TInterfacedObject::_Release(); }

    bool InsertObject(TDrawSite*, const std::string&) override { return false; }
    TLabelObject* NewObject(const std::string&) override { return nullptr; }
    bool Edit(TLabelObject*, bool&) override { return false; }
    bool CreatePivots(TLabelObject*) override { return false; }
    bool CreateGhost(TLabelObject*, int) override { return false; }

protected:
    void* GetInterface(const TGUID& iid) override;
};

class TDODesignerList {
public:
    TDODesignerList() = default;
    TDODesignerList(const TDODesignerList&) = delete;
    TDODesignerList& operator=(const TDODesignerList&) = delete;

    // The list owns the designer.
    void Add(std::unique_ptr<TDODesigner> Designer);
    // Removes and frees a designer (for designers of an unloading plug-in).
    void Remove(TDODesigner* Designer);
    int Count() const { return static_cast<int>(FDesigners.size()); }

    bool InsertObject(TDrawSite* Site, const std::string& ClassName);
    // A new object of the class from the first designer that makes one; the caller owns it.
    std::unique_ptr<TLabelObject> NewObject(const std::string& ClassName);
    // False when no designer handled the object; otherwise the handles of an object on a site
    // are rebuilt and the answer is whether the dialog was accepted.
    bool Edit(TLabelObject* Obj);
    // The same, telling in *Handled whether any designer took the object.
    bool Edit(TLabelObject* Obj, bool* Handled);
    bool CreatePivots(TLabelObject* Obj);
    bool CreateGhost(TLabelObject* Obj, int Kind);

private:
    template <class F> bool Walk(F f);
    std::vector<std::unique_ptr<TDODesigner>> FDesigners; // registration order
};

// The one designer list of the process.
TDODesignerList& DesignerList();

} // namespace pemtrix
