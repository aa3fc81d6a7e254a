// Path-addressed structured storage: nodes named by "\"-separated paths from the root of a compound
// file, byte streams on them, working copies in temporary files, and name lists of numbered
// elements.
#pragma once
#include "platform/base/DateUtils.h"
#include "platform/storage/CompoundFile.h"
#include "platform/streaming/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

using IStorage = std::shared_ptr<CfStorage>;
using IStream = std::shared_ptr<CfStream>;

// Structured-storage flags.
constexpr uint32_t STGM_READ = 0x0;
constexpr uint32_t STGM_WRITE = 0x1;
constexpr uint32_t STGM_READWRITE = 0x2;
constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
constexpr uint32_t STGM_SHARE_DENY_WRITE = 0x20;
constexpr uint32_t STGM_SHARE_DENY_READ = 0x30;
constexpr uint32_t STGM_SHARE_DENY_NONE = 0x40;
constexpr uint32_t STGM_CREATE = 0x1000;
constexpr uint32_t STGM_DELETEONRELEASE = 0x04000000;

// The mode that creates.
constexpr uint16_t kModeCreate = 0xFFFF;

// A file mode (access in bits 0-1, sharing in bits 4-7, or $FFFF to create) as storage flags.
// Access 3, sharing above 4 and other bits raise EOleSysError STG_E_INVALIDFLAG.
uint32_t ModeToSTGM(uint16_t Mode);

class TRootStorage;

class TDocStorage : public TObject {
public:
    // Opens the node at Parent's path + RelPath under Parent's root; without a parent, an empty node.
    TDocStorage(TDocStorage* Parent, const std::string& RelPath, bool CreateIfMissing);
    TDocStorage();
    ~TDocStorage() override;

    bool StreamExists(const std::string& RelPath);
    bool StorageExists(const std::string& RelPath);
    // True when destroyed, False when there was no such element.
    bool DeleteElement(const std::string& RelPath);
    void MoveElement(const std::string& FromPath, const std::string& ToPath);
    void CopyTo(TDocStorage* Dest);
    void GetStorageNames(TStrings* List);
    void GetStreamNames(TStrings* List);

    const std::string& Path() const { return fPath; }
    TRootStorage* Root() const { return fRoot; }
    const std::vector<IStorage>& Chain() const { return fChain; }
    const IStorage& Storage() const { return fStorage; }

protected:
    void Open(bool CreateIfMissing);
    // Opens the storages of Elements below the root into List, reusing open nodes; removes the
    // opened elements from Elements. 0, or the result code of the first failure.
    int32_t OpenChain(std::vector<IStorage>& List, std::vector<std::string>& Elements, uint32_t Flags);
    void GetNames(TStrings* List, CfType Type);

    friend class TRootStorage;
    std::string fPath;
    TRootStorage* fRoot = nullptr;
    std::vector<IStorage> fChain;
    IStorage fStorage;
};

// The file name of the compound file holding Node; empty for a node without a root.
std::string GetStorageFileName(TDocStorage* Node);

class TRootStorage : public TDocStorage {
public:
    TRootStorage(IStorage Storage, uint16_t Mode);
    ~TRootStorage() override;

    // True when the file changed since the last SetModified(False): its modification time moved,
    // or anything was written (a change inside the clock's resolution still counts). Neither this
    // nor SetModified writes the file; only Commit (or the release of a file root) does.
    bool GetModified();
    // The root's modification time (UTC) as the last change left it; 0 without a storage.
    TDateTime GetModifiedTime();
    void SetModified(bool Value);
    // Saves what was written (for a file root, the whole file, beside and renamed over it).
    // Raises EOleSysError naming the file when the save fails.
    void Commit();

    uint32_t Flags() const { return fFlags; }
    TDateTime RecordedTime() const { return fRecordedTime; }
    bool Writable() const { return (fFlags & (STGM_WRITE | STGM_READWRITE)) != 0; }
    const std::vector<TDocStorage*>& OpenNodes() const { return fOpenNodes; }

protected:
    TRootStorage() = default;
    void SetStorage(IStorage Storage, uint32_t Flags);

    std::vector<TDocStorage*> fOpenNodes;
    uint32_t fFlags = 0;
    TDateTime fRecordedTime = 0;
    uint64_t fRecordedChanges = 0;
    bool fForcedModified = false;
    friend class TDocStorage;
};

// A compound file opened as a root. What is written is saved by Commit, or when the root and
// every node and stream on it are gone; a failure of that last save has no caller and goes to
// the storage's release-error handler (the program shows it), so callers that need to know
// commit.
class TFileStorage : public TRootStorage {
public:
    // Mode $FFFF creates the file: an empty compound file replaces an existing one at once. Other
    // modes open it.
    TFileStorage(const std::string& FileName, uint16_t Mode);
};

class TTemporaryStorage : public TRootStorage {
public:
    // A working copy in a new temporary file, readable only by the user, gone when released.
    TTemporaryStorage();
    // Replaces the working copy with a copy of the file (which is closed again).
    void LoadFromFile(const std::string& FileName);
    // Saves the working copy to the file: a complete new file is written beside it and renamed
    // over it, so the previous file survives a failed save.
    void SaveToFile(const std::string& FileName);
};

class TDocStream : public TStream {
public:
    TDocStream(TDocStorage* Node, const std::string& RelPath, uint16_t Mode);
    ~TDocStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;

    const IStream& Stream() const { return fStream; }
    TDocStorage* Node() const { return fNode.get(); }

private:
    IStream fStream;
    std::unique_ptr<TDocStorage> fNode;
};

class TDocNameList : public TStringList {
public:
    TDocNameList(TDocStorage* Node, const std::string& Path);
    ~TDocNameList() override;

    // Appends Prefix + Counter and increases the counter, in one update; the index of the name.
    // Numbers whose name is listed or is an element of the list's folder are skipped, so a new
    // element never replaces a stored one.
    int AddNewName();
    // Destroys the element named by item Index in the list's folder; the item stays.
    void DeleteElement(int Index);
    // The list folder's path joined with item Index's name.
    std::string GetPath(int Index);
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

    int32_t Counter() const { return fCounter; }
    const std::string& Prefix() const { return fPrefix; }
    TDocStream* ListStream() const { return fListStream.get(); }

protected:
    void Changed() override;
    void SetUpdateState(bool Updating) override;
    // Item Index's name, refused unless it is one plain element name.
    std::string ItemName(int Index) const;
    bool NameTaken(const std::string& Name);
    void Save();

    std::unique_ptr<TDocStream> fListStream;
    int32_t fCounter = 0;
    std::string fPrefix;
    bool fLoading = false;
};

class TDocStreamList : public TDocNameList {
public:
    using TDocNameList::TDocNameList;
    // The stream named by item Index.
    std::unique_ptr<TDocStream> OpenStream(int Index, uint16_t Mode);
    bool StreamExists(int Index);
    void DeleteStream(int Index);
};

class TDocStorageList : public TDocNameList {
public:
    using TDocNameList::TDocNameList;
    // The sub-storage named by item Index.
    std::unique_ptr<TDocStorage> OpenStorage(int Index, bool CreateIfMissing);
    void DeleteStorage(int Index);
};

} // namespace pemtrix
