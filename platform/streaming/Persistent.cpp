/*
 * Implements the object model that streaming rests on: assignment between objects, the ownership
 * tree of components, collections of items, and the registry that maps class names to classes. An
 * owner deletes the components it owns, and a collection deletes its items; both kinds of child
 * unlink themselves from their holder when destroyed directly. Components that refer to each other
 * outside ownership link up through FreeNotification and are told through Notification when the
 * other goes. Collection changes funnel into ItemChanged, which calls Update at once or holds it
 * back until the outermost EndUpdate. The registry is guarded by a mutex.
 */
#include "platform/streaming/Persistent.h"

#include "platform/streaming/ComponentStream.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pemtrix {

// ---- TPersistent --------------------------------------------------------------------------------

void TPersistent::Assign(TPersistent* Source) {
    // The target asks the source to do the copying, so either side can supply the conversion: a
    // target class overrides Assign, a source class AssignTo. If neither does, AssignTo ends in
    // AssignError on the target.
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
    // Called on Dest with this as the source, so that the message names the two classes the right
    // way round.
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source) {
    std::string src = Source ? Source->ClassName() : std::string("nil");
    throw EConvertError(Format("Cannot assign a %s to a %s", src, ClassName()));
}

std::string TPersistent::GetNamePath() const {
    return ClassName();
}

// ---- TComponent ---------------------------------------------------------------------------------

void TComponent::DeclareProperties(TPropertyBuilder<TComponent>& p) {
    // The name travels in the component header, so the property itself is never stored.
    p.Str("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
    p.Int("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole owned tree before anyone is notified, so listeners already see csDestroying
    // on this component and on everything below it.
    Destroying();
    // Everyone who asked to hear about our end hears it now; each removes itself from our list.
    while (!fFreeNotifies.empty()) {
        TComponent* c = fFreeNotifies.back();
        fFreeNotifies.pop_back();
        // Both ends of the link are cut before the call, so c holds no pointer to this object in
        // its list, and the loop shrinks even if c changes the lists itself.
        auto& theirs = c->fFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    // Null when the owner's DestroyComponents is deleting us, as that detaches first; a direct
    // delete still has an owner to notify and leave.
    if (fOwner) fOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return fComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const {
    if (!fOwner) return -1;
    auto& l = fOwner->fComponents;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : int(it - l.begin());
}

void TComponent::SetComponentIndex(int Value) {
    if (!fOwner) return;
    auto& l = fOwner->fComponents;
    int cur = ComponentIndex();
    if (cur < 0) return;
    // Out-of-range positions go to the nearest end instead of raising an error. The list holds at
    // least this component here, so the upper bound is not negative.
    Value = std::clamp(Value, 0, int(l.size()) - 1);
    if (Value == cur) return;
    // Value is the final position, counted after the removal: moving A to 2 in A, B, C leaves B,
    // C, and inserting at 2 gives B, C, A.
    l.erase(l.begin() + cur);
    l.insert(l.begin() + Value, this);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    // Unnamed components have an empty name and would otherwise match. The search covers directly
    // owned components, not deeper levels.
    if (AName.empty()) return nullptr;
    for (TComponent* c : fComponents)
        if (SameText(c->fName, AName)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Both checks come before the component leaves its old owner, so a refused insertion leaves
    // the ownership as it was. Passing an empty current name makes the second check treat any name
    // the component has as new.
    ValidateInsert(AComponent);
    ValidateRename(AComponent, std::string(), AComponent->fName);
    if (AComponent->fOwner) AComponent->fOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (fComponentState & csDesigning) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent->fOwner != this) return;
    // Sent while the component is still in the list and its owner still set, so handlers can look
    // at both.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    fComponents.push_back(AComponent);
    AComponent->fOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    fComponents.erase(std::remove(fComponents.begin(), fComponents.end(), AComponent), fComponents.end());
    AComponent->fOwner = nullptr;
}

void TComponent::DestroyComponents() {
    while (!fComponents.empty()) {
        TComponent* c = fComponents.back();
        // Detaching first leaves fOwner null, so the child's destructor does not call back into
        // RemoveComponent. Re-reading the last entry each time copes with children that delete
        // their siblings.
        Remove(c);
        delete c;
    }
}

void TComponent::Destroying() {
    // The flag also ends the recursion early: when an owned component's own destructor calls this
    // again, its subtree is not walked twice.
    if (fComponentState & csDestroying) return;
    fComponentState |= csDestroying;
    for (TComponent* c : fComponents) c->Destroying();
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        fComponentState |= csDesigning;
    else
        fComponentState &= ~csDesigning;
    if (SetChildren)
        for (TComponent* c : fComponents) c->SetDesigning(Value, true);
}

void TComponent::SetInline(bool Value) {
    if (Value)
        fComponentState |= csInline;
    else
        fComponentState &= ~csInline;
}

// ASCII letters, digits and underscore, not starting with a digit: "Edit1" and "_x" pass, "1Edit"
// and the empty string do not.
bool IsValidIdent(const std::string& Ident) {
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (Ident.empty() || !alpha(Ident[0])) return false;
    for (char c : Ident)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

void TComponent::SetName(const std::string& NewName) {
    if (fName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(Format("'%s' is not a valid component name", NewName));
    // The owner checks, since the name has to be unique among its components. An empty name is
    // accepted and simply makes the component unnamed.
    if (fOwner)
        fOwner->ValidateRename(this, fName, NewName);
    else
        ValidateRename(nullptr, fName, NewName);
    fName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
    // A change of case alone, such as "edit1" to "Edit1", skips the search. A null AComponent,
    // passed for a component without an owner, has no siblings to clash with.
    if (AComponent && !NewName.empty() && !SameText(CurName, NewName)) {
        TComponent* other = FindComponent(NewName);
        if (other && other != AComponent)
            throw EComponentError(Format("A component named %s already exists", NewName));
    }
}

// The link is recorded on both sides, so whichever component dies first can tell the other and
// take itself off its list. Repeated calls add no second entry.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent) == fFreeNotifies.end())
        fFreeNotifies.push_back(AComponent);
    auto& theirs = AComponent->fFreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    fFreeNotifies.erase(std::remove(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent),
                        fFreeNotifies.end());
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Owned components hear about it too (from the last, which may go away meanwhile).
    for (size_t i = fComponents.size(); i-- > 0;) {
        // A handler may have destroyed several components, leaving the list shorter than the
        // index; such positions are passed over.
        if (i >= fComponents.size()) continue;
        fComponents[i]->Notification(AComponent, Operation);
    }
}

void TComponent::Loaded() {
    fComponentState &= ~csLoading;
}

void TComponent::ReadState(TReader* Reader) {
    Reader->ReadData(this);
}

void TComponent::WriteState(TWriter* Writer) {
    Writer->WriteData(this);
}

// Left and Top share fDesignInfo as two signed 16-bit halves: left 10 and top 20 are stored as
// 0x0014000A. The int16_t casts bring negative positions back with their sign.
void TComponent::DefineProperties(TFiler* Filer) {
    // The designer position of a non-visual component: low word left, high word top.
    auto lo = [this] { return int16_t(uint32_t(fDesignInfo) & 0xFFFF); };
    auto hi = [this] { return int16_t(uint32_t(fDesignInfo) >> 16); };
    // The mask keeps the sign bits of a negative left out of the top half: -10 stores 0xFFF6 in
    // the low word and leaves the high word alone.
    auto setLo = [this](int v) {
        fDesignInfo = int32_t((uint32_t(fDesignInfo) & 0xFFFF0000u) | (uint32_t(v) & 0xFFFF));
    };
    auto setHi = [this](int v) {
        fDesignInfo = int32_t((uint32_t(fDesignInfo) & 0xFFFFu) | (uint32_t(v) << 16));
    };
    bool hasLeft = lo() != 0, hasTop = hi() != 0;
    // With an ancestor the test is a difference from its position, so a zero is written too when
    // the ancestor's value is not zero.
    if (TComponent* ancestor = dynamic_cast<TComponent*>(Filer->Ancestor())) {
        hasLeft = lo() != int16_t(uint32_t(ancestor->fDesignInfo) & 0xFFFF);
        hasTop = hi() != int16_t(uint32_t(ancestor->fDesignInfo) >> 16);
    }
    Filer->DefineProperty(
        "Left", [setLo](TReader* r) { setLo(r->ReadInteger()); }, [lo](TWriter* w) { w->WriteInteger(lo()); },
        hasLeft);
    Filer->DefineProperty(
        "Top", [setHi](TReader* r) { setHi(r->ReadInteger()); }, [hi](TWriter* w) { w->WriteInteger(hi()); },
        hasTop);
}

// ---- TCollectionItem / TCollection --------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) {
    // Inserts the item while constructors of derived classes have yet to run. TCollection::Add
    // therefore wraps creation in an update, so that Update sees a finished item.
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem() {
    if (fCollection) fCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (Value == fCollection) return;
    if (fCollection) fCollection->RemoveItem(this);
    // Joining another collection gives the item a new ID from that collection and puts it last.
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!fCollection) return -1;
    auto& l = fCollection->fItems;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : int(it - l.begin());
}

void TCollectionItem::SetIndex(int Value) {
    int cur = Index();
    if (cur < 0) return;
    auto& l = fCollection->fItems;
    Value = std::clamp(Value, 0, int(l.size()) - 1);
    if (Value == cur) return;
    l.erase(l.begin() + cur);
    l.insert(l.begin() + Value, this);
    Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
    if (fCollection) fCollection->ItemChanged(AllItems ? nullptr : this);
}

std::string TCollectionItem::GetNamePath() const {
    if (!fCollection) return ClassName();
    return Format("%s[%d]", fCollection->GetNamePath(), Index());
}

TPersistent* TCollectionItem::GetOwner() const {
    return fCollection;
}

TCollection::TCollection(TClass ItemClass) : fItemClass(ItemClass) {
    if (!ItemClass || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()) ||
        !ItemClass->CreateInCollection)
        throw EInvalidOperation("A collection needs an item class built from a collection");
}

TCollection::~TCollection() {
    // The items' destructors call RemoveItem, which shrinks fItems and reports a change; the
    // raised count keeps that from reaching Update.
    fUpdateCount = 1; // no change notifications while going away
    while (!fItems.empty()) delete fItems.back();
}

TCollectionItem* TCollection::Add() {
    BeginUpdate();
    TCollectionItem* item = nullptr;
    try {
        // The item's constructor appends it to fItems. If a derived constructor throws,
        // ~TCollectionItem takes the item out again, and the count must still be lowered.
        item = static_cast<TCollectionItem*>(fItemClass->CreateInCollection(this));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return item;
}

TCollectionItem* TCollection::Insert(int Index) {
    TCollectionItem* item = Add();
    // Add has already reported the new item at the end, so outside an update a real move causes a
    // second Update. Index is clamped, not checked.
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index) {
    delete Items(Index);
}

void TCollection::Clear() {
    if (fItems.empty()) return;
    BeginUpdate();
    while (!fItems.empty()) delete fItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
    return fItems[size_t(Index)];
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* i : fItems)
        if (i->fID == ID) return i;
    return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
    // A null or non-collection source gives null here and falls to the base, where the source's
    // AssignTo may still handle it.
    auto* src = dynamic_cast<TCollection*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    BeginUpdate();
    try {
        Clear();
        // The copies are of this collection's item class, whatever the source holds. If one fails,
        // the old items are gone and those added so far stay.
        for (TCollectionItem* i : src->fItems) Add()->Assign(i);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Builds the path from the owner's: owner path "P" and property "Items" give "P.Items", and the
// third item appends its index, "P.Items[2]".
std::string TCollection::GetNamePath() const {
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    std::string ownerPath = owner->GetNamePath();
    if (ownerPath.empty()) return ClassName();
    // The property of the owner that holds this collection names it.
    for (const TPropInfo* p : GetPropList(owner, KindBit(tkClass)))
        if (p->GetObj(owner) == this) return ownerPath + "." + p->Name;
    return ownerPath;
}

void TCollection::BeginUpdate() {
    ++fUpdateCount;
}

void TCollection::EndUpdate() {
    if (fUpdateCount > 0) --fUpdateCount;
    if (fUpdateCount == 0 && fChangedWhileUpdating) {
        // Cleared before the call, so a BeginUpdate and EndUpdate pair inside Update does not
        // report the same change again.
        fChangedWhileUpdating = false;
        Update(nullptr);
    }
}

void TCollection::Changed() {
    ItemChanged(nullptr);
}

void TCollection::ItemChanged(TCollectionItem* Item) {
    // Which item changed is not remembered during an update; the later Update(nullptr) stands for
    // the whole collection.
    if (fUpdateCount > 0)
        fChangedWhileUpdating = true;
    else
        Update(Item);
}

void TCollection::InsertItem(TCollectionItem* Item) {
    fItems.push_back(Item);
    Item->fCollection = this;
    // IDs keep counting up through deletions and Clear, so an ID stays with its item while its
    // index shifts.
    Item->fID = fNextID++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    fItems.erase(std::remove(fItems.begin(), fItems.end(), Item), fItems.end());
    Item->fCollection = nullptr;
    Changed();
}

// ---- The class registry -------------------------------------------------------------------------

namespace {
struct Registry {
    std::mutex lock;
    std::map<std::string, TClass> byName; // upper-cased ASCII name
};
// Built on first use, so registrations made by static objects work in any initialisation order. It
// is complete before a TClassRegistration that used it, and so is destroyed after it.
Registry& Classes() {
    static Registry r;
    return r;
}
// Registers cls and its bases up to TPersistent; answers those newly added.
std::vector<TClass> Register(TClass cls) {
    std::vector<TClass> added;
    Registry& r = Classes();
    std::lock_guard<std::mutex> g(r.lock);
    for (TClass c = cls; c && c != TPersistent::StaticClass(); c = c->Parent) {
        // Registering the same class again is harmless, as emplace keeps the entry and the loop
        // moves on to the base. Names differing only in case count as the same name.
        auto [it, inserted] = r.byName.emplace(UpperCase(c->Name), c);
        if (inserted)
            added.push_back(c);
        else if (it->second != c)
            throw EFilerError(Format("A class named %s already exists", c->Name));
    }
    return added;
}
} // namespace

void RegisterClass(TClass AClass) {
    Register(AClass);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
    for (TClass c : Classes) Register(c);
}

void UnRegisterClass(TClass AClass) {
    Registry& r = Classes();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byName.find(UpperCase(AClass->Name));
    // The entry goes only if it belongs to this very class; a different class under the same name
    // stays, and so do the bases of AClass.
    if (it != r.byName.end() && it->second == AClass) r.byName.erase(it);
}

TClass GetClass(const std::string& ClassName) {
    Registry& r = Classes();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byName.find(UpperCase(ClassName));
    return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(const std::string& ClassName) {
    TClass c = GetClass(ClassName);
    if (!c) throw EClassNotFound(Format("Class %s not found", ClassName));
    return c;
}

TClassRegistration::TClassRegistration(std::initializer_list<TClass> Classes) {
    try {
        // Classes and bases that were registered before are not recorded, so the destructor leaves
        // them in place.
        for (TClass c : Classes)
            for (TClass a : Register(c)) fAdded.push_back(a);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the recorded
        // classes are taken out here.
        for (TClass c : fAdded) UnRegisterClass(c);
        throw;
    }
}

TClassRegistration::~TClassRegistration() {
    for (auto it = fAdded.rbegin(); it != fAdded.rend(); ++it) UnRegisterClass(*it);
}

} // namespace pemtrix
