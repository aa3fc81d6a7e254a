// The thumbnail cache: a compound file that keeps each thumbnail made once, keyed by the image's
// full path and checked against the file's size and last-write time. A folder may also carry a
// read-only "Preview.ic" of the same layout, keyed by the bare file names.
//
// One entry stream per image: a signed 32-bit state (0; above 0 an entry without picture), the
// file's size (low 32 bits), its last-write time as a file time (low dword, high dword), then the
// thumbnail as picture data (a JPEG image).
#pragma once
#include "imaging/UPictureEX.h"
#include "platform/storage/CompoundFile.h"
#include "platform/streaming/Persistent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pemtrix {

// The size (low 32 bits) and last-write time of a file as a file time: (seconds since 1970 +
// 11644473600) x 10^7 + nanoseconds / 100. None when the file is not there.
struct TImageFileStamp {
    uint32_t Size = 0;
    int64_t Time = 0;
};
std::optional<TImageFileStamp> ImageFileStamp(const std::string& Path);

class TImageCacheItem : public TComponent {
    PEMTRIX_CLASS(TImageCacheItem, TComponent)
public:
    explicit TImageCacheItem(TComponent* AOwner = nullptr);
    ~TImageCacheItem() override;

    TPictureEx* Picture() const { return FPicture.get(); }
    void SetPicture(TPictureEx* Value) { FPicture->Assign(Value); }
    uint32_t Size() const { return FSize; }
    void SetSize(uint32_t Value) { FSize = Value; }
    int64_t Time() const { return FTime; }
    void SetTime(int64_t Value) { FTime = Value; }

    // The picture is not empty and the file still has exactly the stored size and time.
    bool IsUpToDate(const std::string& Path) const;
    // Clears the picture; takes the file's size and time when the file is there.
    bool InitFromFile(const std::string& Path);

    void SaveToStream(TStream* Stream);
    // Reads an entry stream from the position to the end. Raises EReadError for an entry that does
    // not hold together: a short header, a negative state, picture data of another class than a
    // JPEG image, or a JPEG whose byte count is not what remains of the stream.
    void LoadFromStream(TStream* Stream);

private:
    static void DeclareProperties(TPropertyBuilder<TImageCacheItem>& p);
    std::unique_ptr<TPictureEx> FPicture;
    uint32_t FSize = 0;
    int64_t FTime = 0;
};

// The elements of the storage path of an image's entry: the image path's "/"-separated elements
// with every ":" replaced by "?Drive" (the empty element before a leading "/" dropped). Empty
// when some element cannot be a storage element name as it stands (empty, ".", "..", holding "\",
// "!" or over 31 UTF-16 characters): such an image is never cached, and no two images share an
// entry.
std::vector<std::string> EntryElements(const std::string& ImagePath);
// The same joined with "\" (empty when the image cannot be cached).
std::string EntryName(const std::string& ImagePath);

class TImageCacheStorage : public TObject {
public:
    TImageCacheStorage();
    // Closes the file (what was stored since the last commit is written).
    ~TImageCacheStorage() override;

    // Closes any open file and opens the named one: read-only and denying writers with ReadOnly;
    // otherwise read-write and exclusive, created (on the first commit) when it does not exist.
    // Raises EOleSysError.
    void Open(const std::string& FileName, bool ReadOnly);
    // Writes what was stored since the last commit and closes the file.
    void Close();
    bool IsOpen() const { return FRoot != nullptr; }

    // Leaves the item as it is when there is no entry. A damaged entry raises; the entry is
    // deleted first (unless the file is read-only).
    void LoadItem(const std::string& ImagePath, TImageCacheItem* Item);
    // Writes the entry while the size a commit would write, in whole mebibytes, is below the
    // limit (so the file passes its limit by one entry at most); answers whether it did. Raises
    // for an image that cannot be cached and for a read-only or closed file.
    bool StoreItem(const std::string& ImagePath, TImageCacheItem* Item);
    // Stores the limit; unless read-only, when the file is larger than the limit the entries are
    // trimmed and the file is written anew without them.
    void SetLimit(int MebiBytes);
    int Limit() const { return FLimit; }
    // Writes the whole file beside the old one and renames it over (nothing when unchanged).
    void Commit();

    // The size of the file on disk; 0 when it does not exist.
    int64_t GetFileSize() const;
    // The size the next commit writes.
    uint64_t CommitSize() const { return FLayout.FileSize(); }
    const std::string& FileName() const { return FFileName; }
    bool ReadOnly() const { return FReadOnly; }
    const std::shared_ptr<CfStorage>& Root() const { return FRoot; }

private:
    void Recount();

    std::shared_ptr<CfStorage> FRoot;
    int FLimit = 0x7FFFFFFF;
    std::string FFileName;
    bool FReadOnly = false;
    CfLayoutCount FLayout;
};

// Trims Storage by the algorithm of the limit: sub-storages depth-first, then streams, each in
// directory order, until Excess falls below 0. Answers whether the storage counts as emptied.
bool TrimImageCacheStorage(CfStorage& Storage, int64_t& Excess);

} // namespace pemtrix
