// Persistent objects: TPersistent (assignment, extra stream properties, name paths), TComponent
// (ownership, names, free notification, component state, loading) and TCollection /
// TCollectionItem, plus the class registry that component streams create objects from.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/TypInfo.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace pemtrix {

class TFiler;
class TReader;
class TWriter;

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

class TPersistent : public TObject {
    PEMTRIX_CLASS(TPersistent, TObject)
public:
    TPersistent() = default;
    // Copies Source into this object: Source->AssignTo(this), which raises EConvertError
    // "Cannot assign a <Source class> to a <this class>" unless a class knows how.
    virtual void Assign(TPersistent* Source);
    // The object's name as a designer shows it: "Form1.Button1.Font", "Items[2]".
    virtual std::string GetNamePath() const;

    // Extra stream properties beyond the published ones (see TFiler::DefineProperty).
    virtual void DefineProperties(TFiler* Filer) {}
    // The object that owns this one for name paths (null for none).
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

// Component state flags.
enum : uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csInline = 1u << 8,
};
using TComponentState = uint32_t;

using TGetChildProc = std::function<void(class TComponent* Child)>;

class TComponent : public TPersistent {
    PEMTRIX_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    // Frees the owned components (last first) after telling everyone who asked for a free
    // notification, then leaves the owner.
    ~TComponent() override;

    TComponent* Owner() const { return fOwner; }
    int ComponentCount() const { return int(fComponents.size()); }
    TComponent* Components(int Index) const; // EListError when out of range
    int ComponentIndex() const;              // position in the owner's list, -1 without owner
    void SetComponentIndex(int Value);
    TComponent* FindComponent(const std::string& AName) const; // case-insensitive; null if none
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    const std::string& Name() const { return fName; }
    // Names are empty or identifiers (ASCII letter or '_' then letters, digits, '_'), unique
    // among the owner's components without regard to case; EComponentError otherwise.
    virtual void SetName(const std::string& NewName);
    int32_t Tag() const { return fTag; }
    void SetTag(int32_t Value) { fTag = Value; }
    // Left and top of a non-visual component on its designer (streamed as "Left" and "Top").
    int32_t DesignInfo() const { return fDesignInfo; }
    void SetDesignInfo(int32_t Value) { fDesignInfo = Value; }

    TComponentState ComponentState() const { return fComponentState; }
    // Marks the component and its owned components as being designed (or no longer).
    void SetDesigning(bool Value, bool SetChildren = true);
    void SetInline(bool Value);
    // Sets csDestroying on this component and everything it owns; the destructor calls it.
    void Destroying();

    // Asks for a Notification(AComponent, opRemove) when AComponent is freed (and the other way).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Streaming: the children written after the component's properties, whom they belong to,
    // and where a read child goes.
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root) {}
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual TComponent* GetChildParent() { return nullptr; }
    virtual void SetChildOrder(TComponent* Child, int Order) {}
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value) {}
    // Reads / writes the component's properties and children (a class may wrap them, for
    // example to set the reader's OnError and skip what it no longer knows).
    virtual void ReadState(TReader* Reader);
    virtual void WriteState(TWriter* Writer);
    // Called once the whole stream has been read; clears csLoading.
    virtual void Loaded();

    std::string GetNamePath() const override { return fName; }
    TPersistent* GetOwner() const override { return fOwner; }
    void DefineProperties(TFiler* Filer) override;

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName);
    virtual void ValidateInsert(TComponent* AComponent) {}
    void SetComponentState(TComponentState s) { fComponentState = s; }

private:
    friend class TReader;
    friend class TWriter;
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);
    static void DeclareProperties(TPropertyBuilder<TComponent>& p);

    TComponent* fOwner = nullptr;
    std::string fName;
    int32_t fTag = 0;
    int32_t fDesignInfo = 0;
    TComponentState fComponentState = 0;
    std::vector<TComponent*> fComponents;
    std::vector<TComponent*> fFreeNotifies;
};

bool IsValidIdent(const std::string& Ident);

class TCollection;

class TCollectionItem : public TPersistent {
    PEMTRIX_CLASS(TCollectionItem, TPersistent)
public:
    // Joins Collection at its end (when not null).
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return fCollection; }
    void SetCollection(TCollection* Value);
    int ID() const { return fID; }
    int Index() const;
    void SetIndex(int Value);
    virtual std::string DisplayName() const { return ClassName(); }
    std::string GetNamePath() const override;
    TPersistent* GetOwner() const override;

protected:
    // Tells the collection that this item changed (AllItems: all of them).
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* fCollection = nullptr;
    int fID = 0;
};

class TCollection : public TPersistent {
    PEMTRIX_CLASS(TCollection, TPersistent)
public:
    // ItemClass must derive from TCollectionItem and be constructible from a TCollection*.
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index); // frees the item
    void Clear();
    int Count() const { return int(fItems.size()); }
    TCollectionItem* Items(int Index) const; // EListError when out of range
    TCollectionItem* FindItemID(int ID) const;
    TClass ItemClass() const { return fItemClass; }
    void Assign(TPersistent* Source) override;
    std::string GetNamePath() const override;

    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return fUpdateCount; }

protected:
    // Called after a change of Item (null: of the whole collection) when no update is pending.
    virtual void Update(TCollectionItem* Item) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    void ItemChanged(TCollectionItem* Item);

    TClass fItemClass;
    std::vector<TCollectionItem*> fItems;
    int fNextID = 0;
    int fUpdateCount = 0;
    bool fChangedWhileUpdating = false;
};

// A collection with an owner (for name paths: "Owner.Property[i]").
class TOwnedCollection : public TCollection {
    PEMTRIX_CLASS(TOwnedCollection, TCollection)
public:
    TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), fOwner(AOwner) {}
    TPersistent* GetOwner() const override { return fOwner; }

private:
    TPersistent* fOwner;
};

// ---- The class registry -------------------------------------------------------------------------
// Component streams create objects only from classes registered here. Names are compared without
// regard to case. Registering a class registers its base classes up to TPersistent as well.

// EFilerError "A class named %s already exists" for another class of the same name.
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
void UnRegisterClass(TClass AClass);
TClass GetClass(const std::string& ClassName);  // null when not registered
TClass FindClass(const std::string& ClassName); // EClassNotFound "Class %s not found"

// Registers classes for its lifetime: at its end it unregisters those it registered itself.
class TClassRegistration {
public:
    explicit TClassRegistration(std::initializer_list<TClass> Classes);
    ~TClassRegistration();
    TClassRegistration(const TClassRegistration&) = delete;
    TClassRegistration& operator=(const TClassRegistration&) = delete;

private:
    std::vector<TClass> fAdded;
};

} // namespace pemtrix
