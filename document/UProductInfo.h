// Product and creator information: records of captioned values that documents carry and field
// texts show, and the product database that keeps them for the user (entry 0 the Japanese creator
// record, entry 1 the English one, entries 2 to 4 reserved, products from entry 5).
#pragma once
#include "platform/base/Interfaces.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>

namespace pemtrix {

class TTemporaryStorage;
class TDocStreamList;

class TProductItem : public TCollectionItem {
    PEMTRIX_CLASS(TProductItem, TCollectionItem)
public:
    explicit TProductItem(TCollection* Collection);

    TStrings* Info() const { return const_cast<TStringList*>(&FInfo); }
    void SetInfo(TStrings* Value) { FInfo.Assign(static_cast<const TStrings*>(Value)); }
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    // From another item: its Info lines and FieldName.
    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TProductItem>& p);
    TStringList FInfo;
    std::string FFieldName;
};

class TProductItemCollection : public TCollection {
    PEMTRIX_CLASS(TProductItemCollection, TCollection)
public:
    TProductItemCollection() : TCollection(TProductItem::StaticClass()) {}
    TProductItem* Items(int Index) const { return static_cast<TProductItem*>(TCollection::Items(Index)); }
    TProductItem* Add() { return static_cast<TProductItem*>(TCollection::Add()); }
};

class TProductInfo : public TComponent {
    PEMTRIX_CLASS(TProductInfo, TComponent)
public:
    // A new identity and the ten product captions.
    explicit TProductInfo(TComponent* Owner);

    TProductItemCollection* Items() const { return const_cast<TProductItemCollection*>(&FItems); }
    void SetItems(TProductItemCollection* Value) { FItems.Assign(Value); }
    const TGUID& ID() const { return FID; }
    void SetID(const TGUID& Value) { FID = Value; }

    // At least ten items; items 0 to 6 get the product captions, 7 to 9 only when they have none.
    void EnsureCaptions();
    // Eleven items or more, captioned as a creator record.
    void MakeCreatorCaptions();
    bool SameIdentity(const TProductInfo* Other) const { return Other && FID == Other->FID; }
    // The binary property "GUID": the 16 bytes of the identity.
    void DefineProperties(TFiler* Filer) override;

protected:
    // Onto another record: the items and the identity.
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TProductInfo>& p);
    TProductItemCollection FItems;
    TGUID FID;
};

class TProductDB : public TComponent {
    PEMTRIX_CLASS(TProductDB, TComponent)
public:
    static constexpr int FirstProduct = 5;

    explicit TProductDB(TComponent* Owner = nullptr, const std::string& FileName = "$(ProductDB)");
    ~TProductDB() override;

    // Reads the file into a working copy, or starts a new database (two creator records and
    // three reserved ones) when there is none. A file that cannot be read as a database is moved
    // aside, the user is told where it went, and a new database is started.
    void Open();
    // Writes the working copy to the file (atomically); clears the modified flag.
    void Save();
    bool IsOpen() const { return FEntries != nullptr; }
    bool Modified() const { return FModified; }
    // The file name: as given until Open, then the file that is read and written.
    const std::string& FileName() const { return FFileName; }
    // Where a database that could not be read was moved to (empty when none was).
    const std::string& SetAsideFile() const { return FSetAside; }

    int EntryCount() const;
    int GetProductCount() const { return EntryCount() - FirstProduct; }
    void GetCreatorJ(TProductInfo* Record) { ReadEntry(0, Record); }
    void GetCreatorE(TProductInfo* Record) { ReadEntry(1, Record); }
    void GetProduct(int Index, TProductInfo* Record) { ReadEntry(Index + FirstProduct, Record); }
    // The first entry with the record's identity; -1 when none.
    int IndexOf(const TProductInfo* Record);
    // IndexOf - 5 for product entries, -1 otherwise.
    int IndexOfProduct(const TProductInfo* Record);
    // Writes the record into the entry with its identity, or into a new entry at the end.
    void SaveInfo(TProductInfo* Record);
    // Removes the entry with the record's identity (later products move up).
    void DeleteInfo(const TProductInfo* Record);

private:
    // Reads entry Index into Record; EListError for an entry that does not exist.
    void ReadEntry(int Index, TProductInfo* Record);
    void WriteEntry(int Index, TProductInfo* Record);
    void OpenFile();
    void StartNew();
    void Close();

    std::string FFileName;
    std::string FSetAside;
    std::unique_ptr<TTemporaryStorage> FStorage;
    std::unique_ptr<TDocStreamList> FEntries;
    bool FModified = false;
};

// The product database of the process, created with the file name "$(ProductDB)" on first use.
TProductDB& ProductDB();
// At the end of the program: saves the database when it was changed, then frees it.
void CloseProductDB();

// The file the database name stands for: the macros expanded, "\" as "/", and a file that would
// lie in the program's folder (which cannot be written) placed in the per-user system folder.
std::string ProductDBFileName(const std::string& Name);

} // namespace pemtrix
