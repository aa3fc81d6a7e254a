/*
 * Keeps the registered designers and passes each request to them, last registered first, until one
 * accepts it. The requests go through Walk, so a later designer can take over from an earlier one,
 * and a refusal falls through to the next. The list owns its designers.
 */
#include "document/UDODesigner.h"

#include "document/UDrawSite.h"
#include "document/ULabelObject.h"

#include <algorithm>

namespace pemtrix {

void* TDODesigner::GetInterface(const TGUID& iid) {
    if (iid == IDODesigner::IID) return static_cast<IDODesigner*>(this);
    return TInterfacedObject::GetInterface(iid);
}

void TDODesignerList::Add(std::unique_ptr<TDODesigner> Designer) {
    if (Designer) FDesigners.push_back(std::move(Designer));
}

void TDODesignerList::Remove(TDODesigner* Designer) {
    auto it =
        std::find_if(FDesigners.begin(), FDesigners.end(), [&](auto& d) { return d.get() == Designer; });
    if (it != FDesigners.end()) FDesigners.erase(it);
}

template <class F> bool TDODesignerList::Walk(F f) {
    // By index: a designer may register another while it is asked.
    for (size_t i = FDesigners.size(); i-- > 0;) {
        // A designer may also have removed others, so the index can lie past the end.
        if (i >= FDesigners.size()) continue;
        void* p = nullptr;
        if (FDesigners[i]->QueryInterface(IDODesigner::IID, &p) != S_OK || !p) continue;
        auto* d = static_cast<IDODesigner*>(p);
        const bool done = f(d);
        // Balances the reference QueryInterface took; f must not keep d.
        d->_Release();
        if (done) return true;
    }
    return false;
}

bool TDODesignerList::InsertObject(TDrawSite* Site, const std::string& ClassName) {
    return Walk([&](IDODesigner* d) { return d->InsertObject(Site, ClassName); });
}

std::unique_ptr<TLabelObject> TDODesignerList::NewObject(const std::string& ClassName) {
    std::unique_ptr<TLabelObject> result;
    Walk([&](IDODesigner* d) {
        // Takes ownership of the new object; null sends the walk on to the next designer.
        result.reset(d->NewObject(ClassName));
        return result != nullptr;
    });
    return result;
}

bool TDODesignerList::Edit(TLabelObject* Obj) {
    return Edit(Obj, nullptr);
}

bool TDODesignerList::Edit(TLabelObject* Obj, bool* Handled) {
    // Starts as true, so an edit handled without setting it counts as cancelled.
    bool cancelled = true;
    const bool handled = Walk([&](IDODesigner* d) { return d->Edit(Obj, cancelled); });
    if (Handled) *Handled = handled;
    if (!handled) return false;
    if (Obj && Obj->Parent()) Obj->Parent()->UpdatePivots();
    return !cancelled;
}

bool TDODesignerList::CreatePivots(TLabelObject* Obj) {
    return Walk([&](IDODesigner* d) { return d->CreatePivots(Obj); });
}

bool TDODesignerList::CreateGhost(TLabelObject* Obj, int Kind) {
    return Walk([&](IDODesigner* d) { return d->CreateGhost(Obj, Kind); });
}

TDODesignerList& DesignerList() {
    // Built on the first call, so it already exists for static initialisers elsewhere that call
    // this.
    static TDODesignerList list;
    return list;
}

} // namespace pemtrix
