// Compound files: a tree of named storages holding named byte streams in one file, in the
// sector-based on-disk format (versions 3 and 4 are read, version 3 is written).
//
// The whole directory lives in memory; stream bytes stay where they are (in the file that was
// opened, or in an unlinked user-only temporary file for new and changed data) and are read and
// written in contiguous runs. Committing a file root writes a complete new file beside the target,
// syncs it and renames it over the target, so a failed save leaves the previous file intact.
#pragma once
#include "platform/storage/CompoundFileError.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

namespace cf {
struct FileImpl;
struct Entry;
} // namespace cf

enum class CfAccess { Read, Write, ReadWrite };
enum class CfShare { Exclusive, DenyWrite, DenyRead, DenyNone };
enum class CfType : uint8_t { Storage = 1, Stream = 2, Root = 5 };
enum class CfOrigin { Beginning, Current, End };

using CfClassId = std::array<uint8_t, 16>;

// What an element's statistics give. Times are file times: 100 ns units since 1601-01-01 UTC.
struct CfStat {
    std::string Name; // UTF-8; for a root, its file name
    CfType Type = CfType::Stream;
    uint64_t Size = 0; // streams only
    int64_t CreationTime = 0;
    int64_t ModificationTime = 0;
    CfClassId ClassId{};
    uint32_t StateBits = 0;
};

class CfStream;

// Receives the error of a save at release (an EOleSysError naming the file); it may run on any
// thread. Without a handler the message goes to the standard error stream.
using CfReleaseErrorHandler = std::function<void(std::exception_ptr Error)>;
void SetCfReleaseErrorHandler(CfReleaseErrorHandler Handler);

// An open storage (a root or a sub-storage). Handles are shared; the file stays open while any
// handle of it exists. Every failure raises EOleSysError with a storage result code.
//
// What was written to a file root is saved by Commit, or, when the last handle goes, by the
// release; a save at release that fails has no caller to raise to and goes to the release-error
// handler. A release does not try again a save whose Commit failed, unless something changed
// since. Callers that must know whether their data reached the disk commit.
class CfStorage {
public:
    // A new, empty compound file at Path. Nothing is written until Commit (or the release of the
    // last handle); an existing file there is replaced only then, atomically. A save removes the
    // temporary files that earlier saves of the same file left when they were killed.
    static std::shared_ptr<CfStorage> CreateFile(const std::string& Path, CfShare Share = CfShare::Exclusive);
    // An existing compound file. Raises STG_E_FILENOTFOUND, STG_E_ACCESSDENIED, STG_E_SHAREVIOLATION,
    // STG_E_INVALIDHEADER / STG_E_DOCFILECORRUPT for damaged files.
    static std::shared_ptr<CfStorage> OpenFile(const std::string& Path, CfAccess Access,
                                               CfShare Share = CfShare::Exclusive);
    // A read-write working copy in an unlinked temporary file (readable only by the user) named
    // after Prefix; it disappears when the last handle goes, or when the process dies.
    static std::shared_ptr<CfStorage> CreateTemporary(const std::string& Prefix = "qzt");
    // A working copy of an existing compound file: its bytes are copied into a new temporary file,
    // which is then opened read-write; the source is closed again before this returns.
    static std::shared_ptr<CfStorage> OpenTemporaryCopy(const std::string& Path,
                                                        const std::string& Prefix = "qzt");
    // True when the file starts with a compound-file header.
    static bool IsStorageFile(const std::string& Path);

    ~CfStorage();

    std::shared_ptr<CfStorage> OpenStorage(const std::string& Name);
    // Creates a sub-storage; with Replace an existing element of that name is destroyed first,
    // otherwise an existing one raises STG_E_FILEALREADYEXISTS.
    std::shared_ptr<CfStorage> CreateStorage(const std::string& Name, bool Replace = true);
    std::shared_ptr<CfStream> OpenStream(const std::string& Name, CfAccess Access);
    std::shared_ptr<CfStream> CreateStream(const std::string& Name, bool Replace = true);
    // Raises STG_E_FILENOTFOUND when there is no element of that name.
    void DestroyElement(const std::string& Name);
    void RenameElement(const std::string& OldName, const std::string& NewName);
    // Moves (or copies) an element into Dest under NewName; Dest may be in another file.
    void MoveElementTo(const std::string& Name, CfStorage& Dest, const std::string& NewName,
                       bool Copy = false);
    // Copies every element of this storage into Dest (streams replace streams of the same name,
    // storages are merged), and this storage's class id.
    void CopyTo(CfStorage& Dest);
    // The elements directly below this storage, in directory order (shorter names first, then by
    // the upper-cased names).
    std::vector<CfStat> Elements();
    CfStat Stat();
    void SetClass(const CfClassId& Id);
    void SetStateBits(uint32_t Bits, uint32_t Mask);
    void SetElementTimes(const std::string& Name, int64_t CreationTime, int64_t ModificationTime);
    // Makes what was written durable. For a file root this saves the whole file (beside, then
    // renamed over); unchanged files are not rewritten.
    void Commit();

    bool Writable() const;
    // Counts every change of the file since it was opened; only grows.
    uint64_t ChangeCount() const;
    // The file name of the root (the temporary file's original name for a working copy).
    std::string FileName() const;

    CfStorage(std::shared_ptr<cf::FileImpl> File, std::shared_ptr<cf::Entry> Node, bool CanWrite);

private:
    friend class CfStream;

    // Receives the error of a save at release (an EOleSysError naming the file); it may run on any
    // thread. Without a handler the message goes to the standard error stream.
    using CfReleaseErrorHandler = std::function<void(std::exception_ptr Error)>;
    void SetCfReleaseErrorHandler(CfReleaseErrorHandler Handler);
    std::shared_ptr<cf::FileImpl> File_;
    std::shared_ptr<cf::Entry> Node_;
    bool CanWrite_;
};

// An open stream with its own position.
class CfStream {
public:
    ~CfStream();
    int64_t Read(void* Buffer, int64_t Count);
    int64_t Write(const void* Buffer, int64_t Count);
    int64_t Seek(int64_t Offset, CfOrigin Origin);
    void SetSize(uint64_t Size);
    uint64_t Size();
    CfStat Stat();
    void Commit();

    CfStream(std::shared_ptr<cf::FileImpl> File, std::shared_ptr<cf::Entry> Node, bool CanRead,
             bool CanWrite);

private:
    std::shared_ptr<cf::FileImpl> File_;
    std::shared_ptr<cf::Entry> Node_;
    uint64_t Pos_ = 0;
    bool CanRead_, CanWrite_;
};

// Element names as the format allows them: 1 to 31 UTF-16 code units, none of \ / : !, and not
// "." or "..". Raises STG_E_INVALIDNAME otherwise.
std::u16string CfCheckName(const std::string& Name);
// The format's order of names in a storage: shorter names first, then upper-cased comparison.
bool CfNameLess(const std::u16string& A, const std::u16string& B);

// The size of the file that a commit writes, kept as running counts of what the tree holds:
// directory entries (the root included), 64-byte units of the mini stream (streams under 4096
// bytes) and 512-byte sectors of the large streams.
struct CfLayoutCount {
    uint64_t Entries = 1;
    uint64_t MiniSectors = 0;
    uint64_t BigSectors = 0;
    // One element more (Sign 1) or less (Sign -1); StreamSize counts for streams only.
    void Add(CfType Type, uint64_t StreamSize, int Sign = 1);
    uint64_t FileSize() const;
};

// The largest stream the engine keeps (2 GiB − 1).
constexpr uint64_t kCfMaxStreamSize = 0x7FFFFFFFull;

// File times (100 ns since 1601) to and from the date-time day count (days since 1899-12-30).
double CfFileTimeToDateTime(int64_t FileTime);
int64_t CfDateTimeToFileTime(double DateTime);
int64_t CfNow();

} // namespace pemtrix
