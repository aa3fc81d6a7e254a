/*
 * Moves pictures between an object tree and a numbered store, so that the object itself needs to
 * hold only the number. Storing, loading, marking and collecting share one walk,
 * ForEachStoredPicture, and differ in what they do per picture. A store run reads the counter,
 * passes it by reference through StoreOne and writes it back last. LoadOne records the store's
 * name in the picture, and StoreOne compares that name to decide whether the picture's number
 * still counts in this store.
 */
#include "document/UStoragePictureLoader.h"

#include "document/UDocResource.h"
#include "framework/UDocFile.h"
#include "imaging/UPictureEX.h"
#include "imaging/UZLIB.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"

#include <functional>
#include <set>

namespace pemtrix {

// Ten digits hold the largest uint32_t, 4294967295. Digits alone also keep an ID to a single path
// element when it is joined into a path such as "12\Original".
bool IsPictureNumber(const std::string& ID) {
    if (ID.empty() || ID.size() > 10) return false;
    for (char c : ID)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace {

// Calls Fn for every picture of Object: stored object properties in declaration order, entered
// recursively, and the children a component streams (the members of a group). References to other
// components are not followed.
void ForEachPicture(TObject* Object, const std::function<void(TPictureEx*)>& Fn, std::set<TObject*>& Seen) {
    // Seen ends cycles and lets an object reached through two properties count once, so Fn runs at
    // most once per picture.
    if (!Object || !Seen.insert(Object).second) return;
    for (const TPropInfo* prop : GetPropList(Object, KindBit(tkClass))) {
        if (!IsStoredProp(Object, prop)) continue;
        TObject* value = GetObjectProp(Object, prop);
        if (!value) continue;
        if (auto* picture = dynamic_cast<TPictureEx*>(value)) {
            if (Seen.insert(picture).second) Fn(picture);
            continue;
        }
        // A component held by a property is a reference; the components this object streams come
        // in through GetChildren below.
        if (dynamic_cast<TComponent*>(value)) continue;
        ForEachPicture(value, Fn, Seen);
    }
    if (auto* component = dynamic_cast<TComponent*>(Object))
        component->GetChildren([&](TComponent* Child) { ForEachPicture(Child, Fn, Seen); }, component);
}

} // namespace

void ForEachStoredPicture(TObject* Object, const std::function<void(TPictureEx*)>& Fn) {
    std::set<TObject*> seen;
    ForEachPicture(Object, Fn, seen);
}

namespace {

bool IsEmptyPicture(TPictureEx* Picture) {
    return !Picture->Graphic() || Picture->Graphic()->Empty();
}

void StoreOne(TPictureEx* P, TDocStorage* Store, const std::string& StoreName, uint32_t& Next,
              TPictureNumbers* Session) {
    // A picture without data is never written. Unless it is marked to keep its identity it loses
    // its number as well, so no stale number is left in the object.
    if (IsEmptyPicture(P)) {
        if (!P->KeepIdentity()) {
            P->SetStorageID("");
            P->SetImageID("");
            P->SetStoredElsewhere(false);
        }
        return;
    }
    if (P->StoragePath() != StoreName) {
        // From another document or an earlier working copy: a number of its own in this store.
        P->SetStoragePath(StoreName);
        P->SetStorageID("");
    }
    if (!IsPictureNumber(P->StorageID())) P->SetStorageID("");
    // A changed picture that other references may share gets a number of its own.
    if (P->Modified() && Session && !P->StorageID().empty() && !Session->count(P->StorageID()))
        P->SetStorageID("");
    if (P->StorageID().empty()) {
        // The counter comes from the file: a number whose storage exists is never handed out again.
        while (Store->StorageExists(std::to_string(Next))) ++Next;
        // With Next at 7 and storages 7 and 8 present, the picture gets 9 and Next becomes 10.
        P->SetStorageID(std::to_string(Next));
        ++Next;
        // Nothing is stored under a new number yet, so even an unchanged picture has to be
        // written; otherwise one taken over from another store would carry a number without data.
        P->SetModified(true);
        if (Session) Session->insert(P->StorageID());
    }
    if (P->Modified()) {
        TMemoryStream data;
        P->SaveToStream(&data);
        data.SetPosition(0);
        TMemoryStream packed;
        // Bitmaps are packed, other graphics go out as SaveToStream wrote them. LoadOne reads
        // through ReadMaybeCompressed for this reason.
        if (dynamic_cast<TBitmap*>(P->Graphic()))
            ZLIBCompressStream(&data, &packed, TCompressionLevel::clFastest);
        TMemoryStream& out = dynamic_cast<TBitmap*>(P->Graphic()) ? packed : data;
        ReplaceStream(Store, P->StorageID() + "\\Original", out.Memory(), out.Size());
    }
    P->SetStoredElsewhere(true);
}

void LoadOne(TPictureEx* P, TDocStorage* Store, const std::string& StoreName) {
    const std::string id = P->StorageID();
    if (!IsPictureNumber(id)) return;
    std::string path = id + "\\Small";
    if (!Store->StreamExists(path)) path = id + "\\Original";
    if (!Store->StreamExists(path)) return;
    TDocStream in(Store, path, 0);
    P->SetLoading(true);
    // Runs on an exception too, so a failed read does not leave the picture in its loading state.
    ScopeExit done([P] { P->SetLoading(false); });
    TMemoryStream data;
    ReadMaybeCompressed(&in, &data);
    P->LoadFromStream(&data);
    P->SetModified(false);
    // With this path recorded and Modified off, the next StoreOne keeps the number of an untouched
    // picture and skips the write.
    P->SetStoragePath(StoreName);
}

} // namespace

uint32_t ReadNextID(TDocStorage* Store) {
    if (!Store->StreamExists("NextID")) return 0;
    TDocStream s(Store, "NextID", 0);
    uint8_t b[4];
    if (s.Size() < 4) return 0;
    s.ReadBuffer(b, 4);
    // Lowest byte first, whatever the byte order of the machine: 2C 01 00 00 gives 300.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void WriteNextID(TDocStorage* Store, uint32_t Number) {
    TDocStream s(Store, "NextID", kModeCreate);
    const uint8_t b[4] = {uint8_t(Number), uint8_t(Number >> 8), uint8_t(Number >> 16),
                          uint8_t(Number >> 24)};
    s.WriteBuffer(b, 4);
}

void StorePictures(TObject* Object, TDocStorage* Store, TPictureNumbers* Session) {
    uint32_t next = ReadNextID(Store);
    const std::string name = GetStorageFileName(Store);
    ForEachStoredPicture(Object, [&](TPictureEx* P) { StoreOne(P, Store, name, next, Session); });
    // Not reached when storing a picture throws. The old counter then stays, and the StorageExists
    // loop of the next run steps over the numbers already in use.
    WriteNextID(Store, next);
}

void LoadPictures(TObject* Object, TDocStorage* Store) {
    const std::string name = GetStorageFileName(Store);
    ForEachStoredPicture(Object, [&](TPictureEx* P) { LoadOne(P, Store, name); });
}

void MarkStoredPictures(TObject* Object) {
    ForEachStoredPicture(Object, [](TPictureEx* P) {
        if (IsPictureNumber(P->StorageID())) P->SetKeepIdentity(true);
    });
}

void CollectStorageIDs(TObject* Object, TStrings* IDs) {
    ForEachStoredPicture(Object, [IDs](TPictureEx* P) {
        // Pictures that share a number each add it.
        if (IsPictureNumber(P->StorageID())) IDs->Add(P->StorageID());
    });
}

} // namespace pemtrix
