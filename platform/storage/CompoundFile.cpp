// The compound-file engine: files, storages, streams, and where their bytes live.
#include "platform/storage/CompoundFileInternal.h"

#include "platform/base/Codec.h"

#include <QChar>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemtrix {

namespace cf {

// Raises every storage error in this file as EOleSysError. It does not return, so the code after a
// guard such as "if (bad) Fail(...)" can rely on the condition it tested.
void Fail(int32_t Code, const std::string& What) {
    throw EOleSysError(Code, What);
}

// Turns an errno value into the storage code that names the cause best, and keeps Fallback for the
// rest: ENOSPC gives STG_E_MEDIUMFULL whatever the caller passed, while EIO keeps the caller's
// code. Like Fail, it does not return.
void FailErrno(int32_t Fallback, const std::string& What, int Err) {
    int32_t Code = Fallback;
    switch (Err) {
    case ENOENT:
    case ENOTDIR:
        Code = STG_E_FILENOTFOUND;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        Code = STG_E_ACCESSDENIED;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        Code = STG_E_MEDIUMFULL;
        break;
    case EMFILE:
    case ENFILE:
        Code = STG_E_TOOMANYOPENFILES;
        break;
    case ENOMEM:
        Code = STG_E_INSUFFICIENTMEMORY;
        break;
    case EWOULDBLOCK:
        Code = STG_E_SHAREVIOLATION;
        break;
    default:
        break;
    }
    Fail(Code, What + ": " + std::strerror(Err));
}

// Reads with pread, so the descriptor's own position stays where it was. A file shorter than the
// signature, or one that cannot be read, answers false instead of throwing.
bool HasSignature(int Fd) {
    uint8_t Sig[sizeof kSignature] = {};
    return ::pread(Fd, Sig, sizeof Sig, 0) == ssize_t(sizeof Sig) &&
           std::memcmp(Sig, kSignature, sizeof Sig) == 0;
}

namespace {
// Guards gReleaseErrorHandler, which one thread may set while another releases a file.
std::mutex gReleaseErrorMu;
CfReleaseErrorHandler gReleaseErrorHandler;
} // namespace

// Reached from FileImpl's destructor, where nothing can be thrown on to a caller. For the same
// reason the handler itself must not throw: an exception leaving it would end the program.
void ReportReleaseError(std::exception_ptr Error) {
    CfReleaseErrorHandler Handler;
    {
        // The handler is copied under the lock and called after the lock is given up, so it may
        // call SetCfReleaseErrorHandler itself without a deadlock.
        std::lock_guard<std::mutex> Lock(gReleaseErrorMu);
        Handler = gReleaseErrorHandler;
    }
    if (Handler) {
        Handler(Error);
        return;
    }
    // An exception_ptr gives no access to its message; throwing it again is the way to reach
    // what().
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
    } catch (...) {
        std::fprintf(stderr, "a compound file could not be saved\n");
    }
}

// The flock taken through a descriptor ends when its open file is closed, so the life of a
// FileHandle is also the life of its lock.
FileHandle::~FileHandle() {
    if (Fd >= 0) ::close(Fd);
}

// Loops because pread may deliver less than was asked. The offset is passed explicitly, so several
// streams can read through one descriptor without disturbing each other. A Count of 0 does
// nothing.
void PReadAll(int Fd, void* Buf, size_t Count, uint64_t Offset) {
    uint8_t* P = static_cast<uint8_t*>(Buf);
    while (Count) {
        ssize_t N = ::pread(Fd, P, Count, off_t(Offset));
        if (N < 0) {
            if (errno == EINTR) continue;
            FailErrno(STG_E_READFAULT, "cannot read the compound file", errno);
        }
        // Zero means the end of the file. Without this test the loop would spin forever on a
        // truncated file, as Count would no longer shrink.
        if (N == 0) Fail(STG_E_READFAULT, "the compound file ends early");
        P += N, Count -= size_t(N), Offset += uint64_t(N);
    }
}

// The writing twin of PReadAll, with the same loop for short transfers. Writing past the end of
// the file extends it.
void PWriteAll(int Fd, const void* Buf, size_t Count, uint64_t Offset) {
    const uint8_t* P = static_cast<const uint8_t*>(Buf);
    while (Count) {
        ssize_t N = ::pwrite(Fd, P, Count, off_t(Offset));
        if (N < 0) {
            if (errno == EINTR) continue;
            FailErrno(STG_E_WRITEFAULT, "cannot write the compound file", errno);
        }
        if (N == 0) Fail(STG_E_WRITEFAULT, "cannot write the compound file");
        P += N, Count -= size_t(N), Offset += uint64_t(N);
    }
}

// Lets the kernel copy, at most 1 GiB a call, and falls back to a buffer when it cannot. A copy of
// 2.5 GiB takes at least three kernel calls.
void CopyRange(int InFd, uint64_t InOff, int OutFd, uint64_t OutOff, uint64_t Count) {
    while (Count) {
        // The kernel advances the offsets it is given, so it gets copies; InOff, OutOff and Count
        // move together below only by what was really copied.
        loff_t In = loff_t(InOff), Out = loff_t(OutOff);
        ssize_t N = ::copy_file_range(InFd, &In, OutFd, &Out, size_t(std::min<uint64_t>(Count, 1u << 30)), 0);
        if (N > 0) {
            InOff += uint64_t(N), OutOff += uint64_t(N), Count -= uint64_t(N);
            continue;
        }
        if (N < 0 && errno == EINTR) continue;
        // These errors say that this pair of files cannot be copied inside the kernel, for example
        // because they lie on different file systems. They lead to the fallback, which goes on
        // from the current offsets; any other error is a real failure.
        if (N < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EBADF)
            FailErrno(STG_E_WRITEFAULT, "cannot copy stream data", errno);
        if (N == 0) Fail(STG_E_READFAULT, "the compound file ends early");
        // Fall back to reading and writing through a buffer.
        std::vector<uint8_t> Buf(std::min<uint64_t>(Count, 1 << 20));
        // Runs until Count is 0, which also ends the outer loop. With the 1 MiB buffer, 2.5 MiB go
        // as 1, 1 and 0.5 MiB.
        while (Count) {
            size_t Take = size_t(std::min<uint64_t>(Count, Buf.size()));
            PReadAll(InFd, Buf.data(), Take, InOff);
            PWriteAll(OutFd, Buf.data(), Take, OutOff);
            InOff += Take, OutOff += Take, Count -= Take;
        }
    }
}

std::string ToUtf8(const std::u16string& S) {
    return Utf16ToUtf8(S);
}
std::u16string ToUtf16(const std::string& S) {
    return Utf8ToUtf16(S);
}

// The path returned in Name is only a label: the file has already been unlinked, so it can be
// reached through the returned handle but no longer opened by name.
std::shared_ptr<FileHandle> MakeTempFile(const std::string& Prefix, std::string* Name) {
    std::string Dir;
    std::error_code Ec;
    auto T = std::filesystem::temp_directory_path(Ec);
    Dir = Ec ? std::string("/tmp") : T.string();
    std::string Pattern = Dir + "/" + Prefix + "XXXXXX";
    // mkostemp writes the chosen letters over the X's in place, so it needs a writable buffer that
    // ends in a zero.
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back(0);
    int Fd = ::mkostemp(Buf.data(), O_CLOEXEC); // created 0600: readable by the user only
    if (Fd < 0) FailErrno(STG_E_ACCESSDENIED, "cannot create a temporary file in " + Dir, errno);
    auto H = std::make_shared<FileHandle>(Fd);
    ::unlink(Buf.data()); // gone from the folder at once; the space is freed with the last close
    if (Name) *Name = Buf.data();
    return H;
}

// Hands out the number of a chunk, not cleared: a reused chunk still holds its former owner's
// bytes, and the callers must zero what they do not overwrite. With FreeChunks {7, 4, 3} the next
// calls give 3, 4, 7 and then new numbers from NextChunk.
uint32_t Spill::Allocate() {
    std::lock_guard<std::mutex> Lock(Mu);
    if (!FreeChunks.empty()) {
        uint32_t C = FreeChunks.back();
        FreeChunks.pop_back();
        return C;
    }
    return NextChunk++;
}

// Each number must be released once only; a duplicate on the list would later be given to two
// owners, which would overwrite each other. The spill file does not shrink.
void Spill::Release(const std::vector<uint32_t>& Chunks) {
    std::lock_guard<std::mutex> Lock(Mu);
    FreeChunks.insert(FreeChunks.end(), Chunks.begin(), Chunks.end());
    // Keep the free list sorted high to low so that allocation hands out ascending, adjacent chunks.
    std::sort(FreeChunks.begin(), FreeChunks.end(), std::greater<uint32_t>());
}

// Copied streams share one Data, so the chunks return to the spill file when the last entry lets
// go of it, not when the first one does.
Data::~Data() {
    if (K == Kind::Chunks && Sp && !ChunkList.empty()) Sp->Release(ChunkList);
}

// The caller must keep Pos + Count within Size, as CfStream::Read does by clipping; the memory
// branch copies without a check. For bytes held in a file, the runs arrive in stream order, so Out
// simply moves on by the length of each.
void Data::ReadAt(uint64_t Pos, void* Buf, uint64_t Count) {
    if (K == Kind::Memory) {
        std::memcpy(Buf, Mem.data() + Pos, Count);
        return;
    }
    uint8_t* Out = static_cast<uint8_t*>(Buf);
    ForEachFileRun(Pos, Count, [&](int Fd, uint64_t Off, uint64_t Len) {
        PReadAll(Fd, Out, Len, Off);
        Out += Len;
    });
}

namespace {

constexpr uint64_t kMemMax = Spill::kChunk; // streams up to this size stay in memory

// Rounds up to whole chunks: 0 bytes need none, kChunk bytes need one, kChunk + 1 need two. It
// only adds chunks and leaves D.Size to the caller.
void EnsureChunks(Data& D, uint64_t Size) {
    size_t Need = size_t((Size + Spill::kChunk - 1) / Spill::kChunk);
    while (D.ChunkList.size() < Need) D.ChunkList.push_back(D.Sp->Allocate());
}

// The chunks for the whole range must already be in ChunkList, so EnsureChunks comes before this.
// D.Size is not changed.
void WriteChunks(Data& D, uint64_t Pos, const void* Buf, uint64_t Count) {
    const uint8_t* In = static_cast<const uint8_t*>(Buf);
    D.ForEachFileRun(Pos, Count, [&](int Fd, uint64_t Off, uint64_t Len) {
        PWriteAll(Fd, In, Len, Off);
        In += Len;
    });
}

// Clears the half-open range [From, To) in pieces of 64 KiB; 150 KiB go as 64, 64 and 22. An empty
// range writes nothing.
void ZeroChunks(Data& D, uint64_t From, uint64_t To) {
    static const uint8_t Z[64 * 1024] = {};
    while (From < To) {
        uint64_t Take = std::min<uint64_t>(To - From, sizeof Z);
        WriteChunks(D, From, Z, Take);
        From += Take;
    }
}

// Moves memory-held bytes into chunks of the spill file.
void ToChunks(FileImpl& F, Data& D) {
    // Both callers have passed through WritableData, which replaces read-only Ref data, so what is
    // not Memory here is already in chunks.
    if (D.K != Data::Kind::Memory) return;
    D.Sp = F.EnsureSpill();
    D.K = Data::Kind::Chunks;
    EnsureChunks(D, D.Size);
    std::vector<uint8_t> Mem;
    // The local vector now owns the bytes while they are written out, and D.Mem is left empty; its
    // memory is freed on return.
    Mem.swap(D.Mem);
    WriteChunks(D, 0, Mem.data(), D.Size);
}

// The entry's bytes, made private to the entry and writable (copied when shared or read-only).
Data& WritableData(FileImpl& F, Entry& E) {
    auto& D = E.Bytes;
    // With one owner, memory or chunks can be changed in place. Data shared with a copied entry
    // has a higher count and must be duplicated first, or the write would show in the other stream
    // too.
    if (D.use_count() == 1 && D->K != Data::Kind::Ref) return *D;
    auto N = std::make_shared<Data>();
    N->Size = D->Size;
    // The size alone decides the new home: a short stream goes into memory even if its old bytes
    // lay in a file.
    if (D->Size <= kMemMax) {
        N->Mem.resize(D->Size);
        D->ReadAt(0, N->Mem.data(), D->Size);
    } else {
        N->K = Data::Kind::Chunks;
        N->Sp = F.EnsureSpill();
        EnsureChunks(*N, D->Size);
        std::vector<uint8_t> Buf(1 << 20);
        // Copies through a 1 MiB buffer, so that a large stream never has to fit into memory as a
        // whole.
        for (uint64_t Pos = 0; Pos < D->Size;) {
            uint64_t Take = std::min<uint64_t>(Buf.size(), D->Size - Pos);
            D->ReadAt(Pos, Buf.data(), Take);
            WriteChunks(*N, Pos, Buf.data(), Take);
            Pos += Take;
        }
    }
    // D refers to E.Bytes, so this line swaps the entry's data. It comes after the copying, so
    // that a read or write error leaves the entry with its old bytes.
    D = N;
    return *N;
}

// Pos may lie past the end. With Size 10, writing 5 bytes at 20 makes the size 25, and bytes 10 to
// 19 read as zeros. The caller checks the maximum stream size.
void WriteData(FileImpl& F, Entry& E, uint64_t Pos, const void* Buf, uint64_t Count) {
    Data& D = WritableData(F, E);
    uint64_t End = Pos + Count;
    if (D.K == Data::Kind::Memory && End <= kMemMax) {
        if (End > D.Size) D.Mem.resize(End), D.Size = End; // a gap reads as zeros
        std::memcpy(D.Mem.data() + Pos, Buf, Count);
        return;
    }
    ToChunks(F, D);
    // The old size has to be kept before D.Size grows, because the gap to be cleared starts there.
    uint64_t Old = D.Size;
    // The chunks must exist before the gap is zeroed or the data written. What lies in the last
    // chunk beyond End is not cleared, which is why later growth always zeroes from the old end.
    EnsureChunks(D, End);
    if (End > D.Size) D.Size = End;
    if (Pos > Old) ZeroChunks(D, Old, Pos); // reused chunks hold old bytes
    WriteChunks(D, Pos, Buf, Count);
}

// New bytes read as zeros, and chunks no longer needed go back to the spill file. A stream that
// has once moved to chunks stays there, even when it shrinks below kMemMax.
void ResizeData(FileImpl& F, Entry& E, uint64_t Size) {
    Data& D = WritableData(F, E);
    if (D.K == Data::Kind::Memory && Size <= kMemMax) {
        D.Mem.resize(Size);
        D.Size = Size;
        return;
    }
    ToChunks(F, D);
    uint64_t Old = D.Size;
    if (Size < Old) {
        // A chunk that is still partly used is kept: Size 0 keeps none, kChunk + 1 keeps two.
        size_t Keep = size_t((Size + Spill::kChunk - 1) / Spill::kChunk);
        std::vector<uint32_t> Drop(D.ChunkList.begin() + Keep, D.ChunkList.end());
        // The dropped numbers leave ChunkList before they are released; if they stayed, ~Data
        // would release them a second time.
        D.ChunkList.resize(Keep);
        D.Sp->Release(Drop);
        D.Size = Size;
    } else {
        EnsureChunks(D, Size);
        D.Size = Size;
        // Needed for reused chunks and also for the tail of the last chunk, which may hold bytes
        // cut off by an earlier shrink.
        ZeroChunks(D, Old, Size);
    }
}

// CfStorage and CfStream objects share ownership of their entries, so an element can outlive its
// removal from the tree. The flag makes their next use fail in CheckAlive; it is set on the
// element and everything below it.
void MarkGone(Entry& E) {
    std::vector<Entry*> Todo{&E};
    while (!Todo.empty()) {
        Entry* X = Todo.back();
        Todo.pop_back();
        X->Gone = true;
        for (auto& [N, C] : X->Children) Todo.push_back(C.get());
    }
}

// Counts the levels below E, streams included: 0 for a stream or an empty storage, 2 for a storage
// that holds a storage with a stream in it.
int SubtreeHeight(const Entry& E) {
    int H = 0;
    for (auto& [N, C] : E.Children) H = std::max(H, 1 + SubtreeHeight(*C));
    return H;
}

// A moved element takes its whole subtree along, so each Depth below it has to be renewed;
// AddChild and the nesting checks build on these values.
void SetDepths(Entry& E, int Depth) {
    E.Depth = Depth;
    for (auto& [N, C] : E.Children) SetDepths(*C, Depth + 1);
}

// Modes that keep other readers out need the exclusive lock, the others share. DenyNone takes no
// lock at all, which the callers test before they lock.
int LockFor(CfShare S) {
    return S == CfShare::Exclusive || S == CfShare::DenyRead ? LOCK_EX : LOCK_SH;
}

// Does not wait: a file locked by someone else fails at once with a share violation. The lock is
// advisory and binds only programs that take it too.
void TakeLock(int Fd, CfShare S, const std::string& Path) {
    while (::flock(Fd, LockFor(S) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) Fail(STG_E_SHAREVIOLATION, "the file is in use: " + Path);
        FailErrno(STG_E_LOCKVIOLATION, "cannot lock " + Path, errno);
    }
}

std::shared_ptr<FileHandle> OpenPath(const std::string& Path, int Flags) {
    int Fd = ::open(Path.c_str(), Flags | O_CLOEXEC);
    if (Fd < 0) FailErrno(STG_E_FILENOTFOUND, "cannot open " + Path, errno);
    // The handle owns the descriptor before the checks below, so that a throw from them closes it.
    auto H = std::make_shared<FileHandle>(Fd);
    struct stat St;
    if (fstat(Fd, &St) != 0) FailErrno(STG_E_READFAULT, "cannot open " + Path, errno);
    // A directory can be opened for reading, so it gets this far and is refused here. The test
    // uses the opened descriptor, not the path, and thus judges the very file that will be read.
    if (!S_ISREG(St.st_mode)) Fail(STG_E_ACCESSDENIED, "not a regular file: " + Path);
    return H;
}

std::shared_ptr<Entry> NewRoot() {
    auto R = std::make_shared<Entry>();
    R->Name = u"Root Entry";
    R->Type = CfType::Root;
    R->CreationTime = R->ModificationTime = CfNow();
    return R;
}

} // namespace

// Made on first need, so a file with only short streams creates no temporary file. The spill is
// shared with the Data objects that use it and can outlive this FileImpl.
const std::shared_ptr<Spill>& FileImpl::EnsureSpill() {
    if (!Sp) {
        Sp = std::make_shared<Spill>();
        Sp->File = MakeTempFile(Prefix, &Sp->Name);
    }
    return Sp;
}

// Changes is compared with CommittedChanges to tell whether a save is due, so each modification
// must be counted. Writes to stream data pass no Parent and move only the root's time.
void FileImpl::Touched(Entry* Parent) {
    ++Changes;
    int64_t Now = CfNow();
    Root->ModificationTime = Now;
    if (Parent) Parent->ModificationTime = Now;
}

namespace {

// Temporary files of a save are named "." + the target's name + "." + 8 hex digits + ".tmp" and
// sit beside the target. Their writer holds an exclusive lock on them until the rename.
std::string TempName(const std::string& Dir, const std::string& Target, unsigned Random) {
    // For the target a.dat and Random 0x1f the name is ".a.dat.0000001f.tmp". IsTempNameOf must
    // accept just this pattern, so the two change together.
    char Suffix[32];
    std::snprintf(Suffix, sizeof Suffix, ".%08x.tmp", Random);
    return Dir + "/." + Target + Suffix;
}

bool IsTempNameOf(const std::string& Name, const std::string& Target) {
    const std::string Head = "." + Target + ".";
    // 12 is the 8 digits plus ".tmp". The exact length keeps apart targets that begin alike:
    // ".a.b.00000000.tmp" belongs to "a.b" and is too long for "a".
    if (Name.size() != Head.size() + 12 || Name.compare(0, Head.size(), Head) != 0) return false;
    if (Name.compare(Name.size() - 4, 4, ".tmp") != 0) return false;
    for (size_t I = Head.size(); I < Head.size() + 8; ++I)
        if (!std::isxdigit(static_cast<unsigned char>(Name[I]))) return false;
    return true;
}

// The open file is still the one linked under Path.
bool StillLinkedAs(int Fd, const std::string& Path) {
    // Device and inode together identify a file, so a name that was deleted and created anew does
    // not match. lstat looks at the name itself and does not follow a link; any error counts as no
    // longer linked.
    struct stat Open, Named;
    return ::fstat(Fd, &Open) == 0 && ::lstat(Path.c_str(), &Named) == 0 && Open.st_dev == Named.st_dev &&
           Open.st_ino == Named.st_ino;
}

// A new temporary file beside the target, locked by this process; its name in Tmp.
std::shared_ptr<FileHandle> CreateLockedTemp(const std::string& Dir, const std::string& Target,
                                             const std::string& Path, std::string& Tmp) {
    std::random_device Rd;
    for (int Try = 0;; ++Try) {
        Tmp = TempName(Dir, Target, unsigned(Rd()));
        // O_EXCL makes sure the file is new; a name already taken fails with EEXIST and the loop
        // tries another number.
        int Fd = ::open(Tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (Fd < 0) {
            if (errno != EEXIST || Try > 100) FailErrno(STG_E_ACCESSDENIED, "cannot save " + Path, errno);
            continue;
        }
        auto Out = std::make_shared<FileHandle>(Fd);
        int Rc;
        do Rc = ::flock(Fd, LOCK_EX);
        while (Rc != 0 && errno == EINTR);
        // Another save's clean-up may have taken it between the creation and the lock. (Where the
        // file system has no locks, no clean-up can take it either.)
        if (Rc != 0 || StillLinkedAs(Fd, Tmp)) return Out;
        if (Try > 100)
            Fail(STG_E_ACCESSDENIED, "cannot save " + Path + " (its temporary files keep vanishing)");
    }
}

// Removes the temporary files of earlier saves of the target that no live process owns (their
// writer was killed before the rename): only files of this user that can be locked and are still
// linked under their name.
void RemoveStaleTemps(const std::string& Dir, const std::string& Target, const std::string& Mine) {
    // The clean-up is best effort: an error while listing the folder ends it quietly, since the
    // save has already succeeded.
    std::error_code Ec;
    for (auto It = std::filesystem::directory_iterator(Dir, Ec);
         !Ec && It != std::filesystem::directory_iterator(); It.increment(Ec)) {
        const std::string Name = It->path().filename().string();
        if (!IsTempNameOf(Name, Target)) continue;
        const std::string Full = Dir + "/" + Name;
        if (Full == Mine) continue;
        // O_NOFOLLOW refuses a symbolic link under the name, and O_NONBLOCK keeps a pipe of that
        // name from blocking the open.
        int Fd = ::open(Full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (Fd < 0) continue;
        FileHandle H(Fd);
        struct stat St;
        if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::geteuid()) continue;
        if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) continue; // being written
        // Tested again now that the lock is held: a writer that finished between the open and the
        // lock has already renamed its file to the target, and this name no longer stands for it.
        if (StillLinkedAs(Fd, Full)) ::unlink(Full.c_str());
    }
}

} // namespace

// Saves when there is something to save. A newly created file is written even when it is empty,
// because NeverWritten counts as a change.
void FileImpl::CommitFile() {
    // Temporary and read-only files have nothing to write back; their changes just count as
    // committed.
    if (M == Mode::Temporary || !CanWrite) {
        CommittedChanges = Changes;
        return;
    }
    if (!NeverWritten && Changes == CommittedChanges) return;
    try {
        SaveFile();
    } catch (...) {
        // Keeps the destructor from repeating a save that has just failed for the same contents.
        // An explicit commit does not look at this value and tries again.
        FailedChanges = Changes;
        throw;
    }
    NeverWritten = false;
    CommittedChanges = Changes;
}

// The target keeps its old contents until the rename, and a failure before that removes the
// temporary file and leaves the entries as they were. The temporary lies in the target's folder
// because a rename cannot cross file systems.
void FileImpl::SaveFile() {
    // Save beside the target (through a symbolic link, beside the file it names) and rename over.
    std::string Target = Path;
    std::error_code Ec;
    if (std::filesystem::is_symlink(Target, Ec)) {
        auto Real = std::filesystem::weakly_canonical(Target, Ec);
        if (!Ec) Target = Real.string();
    }
    std::filesystem::path TP(Target);
    // A bare file name has no parent path, so "a.dat" is saved in ".".
    std::string Dir = TP.has_parent_path() ? TP.parent_path().string() : std::string(".");
    const std::string Name = TP.filename().string();
    std::string Tmp;
    std::shared_ptr<FileHandle> Out = CreateLockedTemp(Dir, Name, Path, Tmp);
    Rebase Adopt;
    try {
        struct stat St;
        if (::stat(Target.c_str(), &St) == 0) {
            (void)::fchmod(Out->Fd, St.st_mode & 07777);
            (void)!::fchown(Out->Fd, St.st_uid, St.st_gid);
        }
        try {
            // The new bytes for the entries are only collected here. The entries keep reading from
            // the old data until the rename has succeeded.
            Adopt = WriteCompoundFile(*Root, Out);
        } catch (const EOleSysError& E) {
            // The same error code, with the path added to the message.
            Fail(E.ErrorCode(), "cannot save " + Path + " (" + E.Message() + ")");
        }
        // The data must reach the disk before the rename does; otherwise a crash could leave the
        // target's name on an incomplete file.
        if (::fsync(Out->Fd) != 0) FailErrno(STG_E_WRITEFAULT, "cannot save " + Path, errno);
        if (::rename(Tmp.c_str(), Target.c_str()) != 0)
            FailErrno(STG_E_ACCESSDENIED, "cannot save " + Path, errno);
    } catch (...) {
        ::unlink(Tmp.c_str());
        throw;
    }
    // The new file keeps the lock the share mode asks for; the exclusive lock was the writer's.
    if (Share == CfShare::DenyNone)
        (void)::flock(Out->Fd, LOCK_UN);
    else if (LockFor(Share) != LOCK_EX)
        (void)::flock(Out->Fd, LOCK_SH | LOCK_NB); // a conversion; the file is saved whatever it answers
    // The rename is an entry in the folder, so the folder is synced as well to make it last.
    // Failing to do so does not undo the save.
    int D = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (D >= 0) {
        (void)::fsync(D);
        ::close(D);
    }
    // From here on the entries use the bytes that belong to the new file. Data that no one else
    // shares is freed and gives its chunks back.
    for (auto& [E, Bytes] : Adopt) E->Bytes = Bytes;
    // The handle of the replaced file is let go, and the new one keeps its lock for as long as the
    // file stays open.
    Locked = Out;
    RemoveStaleTemps(Dir, Name, Tmp);
}

// Runs when the last storage or stream object of the file is gone. Ready is set at the end of
// CreateFile and OpenFile, so a file whose opening failed half-way is not written.
FileImpl::~FileImpl() {
    // Direct-mode semantics: what was written is saved when the file is released. A save that
    // failed on commit is not tried again unless something changed since; a failure here has no
    // caller, so it goes to the release-error handler.
    if (Ready && M == Mode::File && CanWrite && (NeverWritten || Changes != CommittedChanges) &&
        Changes != FailedChanges) {
        try {
            CommitFile();
        } catch (...) {
            ReportReleaseError(std::current_exception());
        }
    }
    // Free the tree without deep recursion through shared pointers.
    std::vector<std::shared_ptr<Entry>> Todo{Root};
    Root.reset();
    while (!Todo.empty()) {
        auto E = std::move(Todo.back());
        Todo.pop_back();
        // Root is null when opening failed before a tree was there.
        if (!E) continue;
        // The children move to the list before their parent is freed, so that each entry is
        // destroyed without any below it, however deep the tree.
        for (auto& [N, C] : E->Children) Todo.push_back(std::move(C));
        E->Children.clear();
    }
}

} // namespace cf

using namespace cf;

// An empty handler brings back the message on stderr.
void SetCfReleaseErrorHandler(CfReleaseErrorHandler Handler) {
    std::lock_guard<std::mutex> Lock(gReleaseErrorMu);
    gReleaseErrorHandler = std::move(Handler);
}

// ---- names and times ----

std::u16string CfCheckName(const std::string& Name) {
    // Lengths are counted in UTF-16 units, so a character outside the basic plane takes two of the
    // 31. The format's name field has 32 units, the last one for the closing zero.
    std::u16string W = ToUtf16(Name);
    if (W.empty() || W.size() > 31)
        Fail(STG_E_INVALIDNAME, "invalid element name \"" + Name + "\" (1 to 31 characters)");
    // Other control characters pass on purpose of the format: property-set streams, for instance,
    // have names that begin with U+0005.
    for (char16_t C : W)
        if (C == u'\\' || C == u'/' || C == u':' || C == u'!' || C == 0)
            Fail(STG_E_INVALIDNAME, "invalid element name \"" + Name + "\" (\\ / : ! are not allowed)");
    if (W == u"." || W == u"..") Fail(STG_E_INVALIDNAME, "invalid element name \"" + Name + "\"");
    return W;
}

// The order that the compound-file format prescribes: shorter names first, then unit by unit in
// upper case. "Z" comes before "AA", and "abc" and "ABC" are equal, as neither is less.
bool CfNameLess(const std::u16string& A, const std::u16string& B) {
    if (A.size() != B.size()) return A.size() < B.size();
    for (size_t I = 0; I < A.size(); ++I) {
        char16_t X = QChar::toUpper(A[I]), Y = QChar::toUpper(B[I]);
        if (X != Y) return X < Y;
    }
    return false;
}

// A Windows file time: units of 100 ns since 1601. The Unix time 0 becomes 116444736000000000.
int64_t CfNow() {
    timespec Ts;
    clock_gettime(CLOCK_REALTIME, &Ts);
    return (int64_t(Ts.tv_sec) + 11644473600LL) * 10000000LL + Ts.tv_nsec / 100;
}

// One day has 864000000000 units, and 109205 days lie between the start of 1601 and day 0 of
// DateTime. The file time 116444736000000000 gives 134774 - 109205 = 25569. Zero means no time and
// stays zero.
double CfFileTimeToDateTime(int64_t FileTime) {
    if (FileTime == 0) return 0;
    return double(FileTime) / 864000000000.0 - 109205.0;
}

int64_t CfDateTimeToFileTime(double DateTime) {
    if (DateTime == 0) return 0;
    // The 0.5 rounds, since the cast cuts off. DateTime 1.0 gives 109206 days, or
    // 94353984000000000 units. A double cannot hold every unit at this size, so a round trip may
    // be slightly off.
    return int64_t((DateTime + 109205.0) * 864000000000.0 + 0.5);
}

// ---- storages ----

namespace {

// Called with the file's lock held, because another object of the same file may destroy the
// element at any other time.
void CheckAlive(const Entry& E) {
    if (E.Gone) Fail(STG_E_REVERTED, "the element was destroyed");
}

// The plain pointer is good only while the element stays in Parent. Callers that keep the entry,
// or take it out of the map, use FindShared.
Entry* Find(Entry& Parent, const std::u16string& W) {
    auto It = Parent.Children.find(W);
    return It == Parent.Children.end() ? nullptr : It->second.get();
}

std::shared_ptr<Entry> FindShared(Entry& Parent, const std::u16string& W) {
    auto It = Parent.Children.find(W);
    return It == Parent.Children.end() ? nullptr : It->second;
}

CfStat StatOf(const Entry& E) {
    CfStat S;
    S.Name = ToUtf8(E.Name);
    S.Type = E.Type;
    S.Size = E.Size();
    S.CreationTime = E.CreationTime;
    S.ModificationTime = E.ModificationTime;
    S.ClassId = E.ClassId;
    S.StateBits = E.StateBits;
    return S;
}

void Destroy(Entry& Parent, const std::u16string& W) {
    auto It = Parent.Children.find(W);
    if (It == Parent.Children.end()) return;
    // Marking comes first: the erase may free the entry.
    MarkGone(*It->second);
    Parent.Children.erase(It);
}

// The name must be free, since emplace would not replace an existing child and the new entry would
// stay outside the tree. A stream starts with an empty Data, so its Bytes is not null. The caller
// reports the change through Touched.
std::shared_ptr<Entry> AddChild(Entry& Parent, const std::u16string& W, CfType T) {
    if (T == CfType::Storage && Parent.Depth + 1 > kMaxDepth)
        Fail(STG_E_INSUFFICIENTMEMORY, "storages nested too deeply");
    auto E = std::make_shared<Entry>();
    E->Name = W;
    E->Type = T;
    E->Parent = &Parent;
    E->Depth = Parent.Depth + 1;
    if (T == CfType::Storage)
        E->CreationTime = E->ModificationTime = CfNow();
    else
        E->Bytes = std::make_shared<Data>();
    Parent.Children.emplace(W, E);
    return E;
}

// Copies Src (a stream or a whole storage) into Dest under the name W; the stream bytes are shared
// until one side writes.
void CopyInto(const Entry& Src, Entry& Dest, const std::u16string& W) {
    // A storage of the same name is merged into, and a stream is replaced. An element of the other
    // type is destroyed first.
    Entry* Existing = Find(Dest, W);
    if (Existing && Existing->Type != Src.Type) {
        Destroy(Dest, W);
        Existing = nullptr;
    }
    if (Src.Type == CfType::Stream) {
        if (Existing) Destroy(Dest, W);
        auto E = AddChild(Dest, W, CfType::Stream);
        Src.Bytes->Resolve();
        // Raises the use count, so that the first write on either side makes WritableData take a
        // private copy.
        E->Bytes = Src.Bytes;
        E->StateBits = Src.StateBits;
        return;
    }
    Entry* S = Existing ? Existing : AddChild(Dest, W, CfType::Storage).get();
    S->ClassId = Src.ClassId;
    S->StateBits = Src.StateBits;
    S->CreationTime = Src.CreationTime;
    S->ModificationTime = Src.ModificationTime;
    // Recursion is bounded because the callers check the nesting depth before they start. Children
    // of an existing storage that have no counterpart in Src stay.
    for (auto& [N, C] : Src.Children) CopyInto(*C, *S, N);
}

// E itself counts as inside, so this also catches an element that is put directly into itself.
bool IsInside(const Entry* E, const Entry* Ancestor) {
    for (; E; E = E->Parent)
        if (E == Ancestor) return true;
    return false;
}

// Takes both locks without a deadlock, even when two threads move elements in opposite directions.
// Both may be the same mutex, which works because it is recursive.
auto LockBoth(FileImpl& A, FileImpl& B) {
    return std::scoped_lock<std::recursive_mutex, std::recursive_mutex>(A.Mu, B.Mu);
}

} // namespace

CfStorage::CfStorage(std::shared_ptr<FileImpl> File, std::shared_ptr<Entry> Node, bool CanWrite)
    : File_(std::move(File)), Node_(std::move(Node)), CanWrite_(CanWrite) {}

CfStorage::~CfStorage() = default;

// Writes nothing yet: a file already under Path keeps its contents until the first commit, or
// until the last object is released.
std::shared_ptr<CfStorage> CfStorage::CreateFile(const std::string& Path, CfShare Share) {
    auto F = std::make_shared<FileImpl>();
    F->M = FileImpl::Mode::File;
    F->Path = Path;
    F->Prefix = "qzt";
    F->CanWrite = true;
    F->Share = Share;
    F->NeverWritten = true;
    F->Root = NewRoot();
    // Hold the lock of a file that is there now until the new one replaces it.
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    // A path that cannot be opened counts as absent, and no lock is held then.
    if (Fd >= 0) {
        F->Locked = std::make_shared<FileHandle>(Fd);
        if (Share != CfShare::DenyNone) TakeLock(Fd, Share, Path);
    }
    F->Ready = true;
    return std::make_shared<CfStorage>(F, F->Root, true);
}

std::shared_ptr<CfStorage> CfStorage::OpenFile(const std::string& Path, CfAccess Access, CfShare Share) {
    auto F = std::make_shared<FileImpl>();
    F->M = FileImpl::Mode::File;
    F->Path = Path;
    F->Prefix = "qzt";
    F->CanWrite = Access != CfAccess::Read;
    F->Share = Share;
    // Opened for writing so that a read-only file is refused now, not at the first save.
    auto H = OpenPath(Path, F->CanWrite ? O_RDWR : O_RDONLY);
    // Locked before the tree is read, so that a program that honours the lock cannot change the
    // file in between.
    if (Share != CfShare::DenyNone) TakeLock(H->Fd, Share, Path);
    F->Locked = H;
    F->Root = ReadCompoundFile(F->Source, H);
    F->Ready = true;
    return std::make_shared<CfStorage>(F, F->Root, F->CanWrite);
}

// Ready stays unset and the mode is Temporary, so nothing is ever saved; the contents vanish with
// the last object.
std::shared_ptr<CfStorage> CfStorage::CreateTemporary(const std::string& Prefix) {
    auto F = std::make_shared<FileImpl>();
    F->M = FileImpl::Mode::Temporary;
    F->Prefix = Prefix;
    F->CanWrite = true;
    F->EnsureSpill();
    F->Path = F->Sp->Name;
    F->Root = NewRoot();
    return std::make_shared<CfStorage>(F, F->Root, true);
}

std::shared_ptr<CfStorage> CfStorage::OpenTemporaryCopy(const std::string& Path, const std::string& Prefix) {
    auto F = std::make_shared<FileImpl>();
    F->M = FileImpl::Mode::Temporary;
    F->Prefix = Prefix;
    F->CanWrite = true;
    {
        auto Src = OpenPath(Path, O_RDONLY);
        // Exclusive although the file is only read: the copy is refused while anyone else holds a
        // lock on it. The lock ends with this block, when Src is closed.
        TakeLock(Src->Fd, CfShare::Exclusive, Path);
        // Checked before the copying, so that a large file of another kind is not copied for
        // nothing.
        if (!HasSignature(Src->Fd)) Fail(STG_E_INVALIDHEADER, "not a compound file: " + Path);
        struct stat St;
        if (fstat(Src->Fd, &St) != 0) FailErrno(STG_E_READFAULT, "cannot read " + Path, errno);
        F->EnsureSpill();
        CopyRange(Src->Fd, 0, F->Sp->File->Fd, 0, uint64_t(St.st_size));
        // New chunks start behind the copied file, at the next chunk boundary; a file of kChunk +
        // 1 bytes gives 2 * kChunk. Otherwise the first new chunk would overwrite the copy, from
        // which the entries still read.
        F->Sp->Base = (uint64_t(St.st_size) + Spill::kChunk - 1) / Spill::kChunk * Spill::kChunk;
    }
    F->Path = F->Sp->Name;
    F->Root = ReadCompoundFile(F->Source, F->Sp->File);
    return std::make_shared<CfStorage>(F, F->Root, true);
}

// Looks at the signature only, so true does not mean that OpenFile will succeed. A file that
// cannot be opened answers false.
bool CfStorage::IsStorageFile(const std::string& Path) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    FileHandle H(Fd);
    return HasSignature(Fd);
}

// One mutex serves all storages and streams of a file, as they share its tree and counters.
#define CF_LOCK std::lock_guard<std::recursive_mutex> Lock_(File_->Mu)

static void NeedWrite(bool CanWrite) {
    if (!CanWrite) Fail(STG_E_ACCESSDENIED, "the storage is open for reading only");
}

std::shared_ptr<CfStorage> CfStorage::OpenStorage(const std::string& Name) {
    CF_LOCK;
    CheckAlive(*Node_);
    auto W = CfCheckName(Name);
    auto E = FindShared(*Node_, W);
    if (!E || E->Type != CfType::Storage) Fail(STG_E_FILENOTFOUND, "no storage \"" + Name + "\"");
    // Opening a storage twice gives two objects on the same entry, and each sees the other's
    // changes. The right to write is inherited.
    return std::make_shared<CfStorage>(File_, E, CanWrite_);
}

// A new element in Parent, replacing one of that name when Replace is set.
static std::shared_ptr<Entry> NewElement(FileImpl& F, Entry& Parent, bool CanWrite, const std::string& Name,
                                         bool Replace, CfType T) {
    CheckAlive(Parent);
    NeedWrite(CanWrite);
    auto W = CfCheckName(Name);
    if (Find(Parent, W)) {
        if (!Replace) Fail(STG_E_FILEALREADYEXISTS, "\"" + Name + "\" already exists");
        // Objects still open on the replaced element fail from now on; they do not carry over to
        // the new one.
        Destroy(Parent, W);
    }
    auto E = AddChild(Parent, W, T);
    F.Touched(&Parent);
    return E;
}

std::shared_ptr<CfStorage> CfStorage::CreateStorage(const std::string& Name, bool Replace) {
    CF_LOCK;
    // NewElement has already refused a read-only storage, so the new one can be writable without a
    // further test.
    return std::make_shared<CfStorage>(
        File_, NewElement(*File_, *Node_, CanWrite_, Name, Replace, CfType::Storage), true);
}

std::shared_ptr<CfStream> CfStorage::OpenStream(const std::string& Name, CfAccess Access) {
    CF_LOCK;
    CheckAlive(*Node_);
    auto W = CfCheckName(Name);
    if (Access != CfAccess::Read) NeedWrite(CanWrite_);
    auto E = FindShared(*Node_, W);
    if (!E || E->Type != CfType::Stream) Fail(STG_E_FILENOTFOUND, "no stream \"" + Name + "\"");
    E->Bytes->Resolve(); // a damaged chain fails here, not in the middle of a read
    // Each stream object has its own position, while the bytes belong to the shared entry.
    // CfAccess::Write gives a stream that cannot be read.
    return std::make_shared<CfStream>(File_, E, Access != CfAccess::Write, Access != CfAccess::Read);
}

std::shared_ptr<CfStream> CfStorage::CreateStream(const std::string& Name, bool Replace) {
    CF_LOCK;
    return std::make_shared<CfStream>(
        File_, NewElement(*File_, *Node_, CanWrite_, Name, Replace, CfType::Stream), true, true);
}

void CfStorage::DestroyElement(const std::string& Name) {
    CF_LOCK;
    CheckAlive(*Node_);
    NeedWrite(CanWrite_);
    auto W = CfCheckName(Name);
    if (!Find(*Node_, W)) Fail(STG_E_FILENOTFOUND, "no element \"" + Name + "\"");
    Destroy(*Node_, W);
    File_->Touched(Node_.get());
}

void CfStorage::RenameElement(const std::string& OldName, const std::string& NewName) {
    CF_LOCK;
    CheckAlive(*Node_);
    NeedWrite(CanWrite_);
    auto Old = CfCheckName(OldName), New = CfCheckName(NewName);
    auto It = Node_->Children.find(Old);
    if (It == Node_->Children.end()) Fail(STG_E_FILENOTFOUND, "no element \"" + OldName + "\"");
    if (Old == New) return;
    if (Find(*Node_, New)) Fail(STG_E_FILEALREADYEXISTS, "\"" + NewName + "\" already exists");
    // Holds the entry while it is in neither map slot. Key and Name have to change together;
    // objects open on the element stay valid, because the entry is the same.
    auto E = It->second;
    Node_->Children.erase(It);
    E->Name = New;
    Node_->Children.emplace(New, E);
    File_->Touched(Node_.get());
}

// Within one file a move relinks the entry, and objects open on it stay valid. A copy, or a move
// to another file, builds new entries; such a move then destroys the source, and its open objects
// fail.
void CfStorage::MoveElementTo(const std::string& Name, CfStorage& Dest, const std::string& NewName,
                              bool Copy) {
    auto Lock_ = LockBoth(*File_, *Dest.File_);
    CheckAlive(*Node_);
    CheckAlive(*Dest.Node_);
    if (!Copy) NeedWrite(CanWrite_);
    NeedWrite(Dest.CanWrite_);
    auto W = CfCheckName(Name), NW = CfCheckName(NewName);
    auto E = FindShared(*Node_, W);
    if (!E) Fail(STG_E_FILENOTFOUND, "no element \"" + Name + "\"");
    // Moving A into its own child B would cut both off from the root. Copying is refused too, as
    // it would walk through the tree it is adding to.
    if (File_ == Dest.File_ && IsInside(Dest.Node_.get(), E.get()))
        Fail(STG_E_ACCESSDENIED, "cannot move a storage into itself");
    if (Dest.Node_ == Node_ && W == NW) return; // onto itself: nothing to do
    if (Find(*Dest.Node_, NW)) Fail(STG_E_FILEALREADYEXISTS, "\"" + NewName + "\" already exists");
    if (!Copy && File_ == Dest.File_) {
        // With Dest at depth 2 and a storage that holds one stream, the deepest new level is 2 + 1
        // + 1 = 4.
        if (Dest.Node_->Depth + 1 + SubtreeHeight(*E) > kMaxDepth)
            Fail(STG_E_INSUFFICIENTMEMORY, "storages nested too deeply");
        Node_->Children.erase(W);
        E->Name = NW;
        E->Parent = Dest.Node_.get();
        SetDepths(*E, Dest.Node_->Depth + 1);
        Dest.Node_->Children.emplace(NW, E);
        File_->Touched(Node_.get());
        File_->Touched(Dest.Node_.get());
        return;
    }
    if (Dest.Node_->Depth + 1 + SubtreeHeight(*E) > kMaxDepth)
        Fail(STG_E_INSUFFICIENTMEMORY, "storages nested too deeply");
    CopyInto(*E, *Dest.Node_, NW);
    Dest.File_->Touched(Dest.Node_.get());
    if (!Copy) {
        // The source goes only after the copy is complete, so a failure while copying does not
        // lose it.
        Destroy(*Node_, W);
        File_->Touched(Node_.get());
    }
}

// Merges the contents of this storage into Dest; elements of Dest with other names stay. Class and
// state bits are taken over, the times are not.
void CfStorage::CopyTo(CfStorage& Dest) {
    auto Lock_ = LockBoth(*File_, *Dest.File_);
    CheckAlive(*Node_);
    CheckAlive(*Dest.Node_);
    NeedWrite(Dest.CanWrite_);
    if (File_ == Dest.File_ && IsInside(Dest.Node_.get(), Node_.get()))
        Fail(STG_E_ACCESSDENIED, "cannot copy a storage into itself");
    // No 1 is added here, unlike in MoveElementTo: the children go straight into Dest, and the
    // storage itself adds no level.
    if (Dest.Node_->Depth + SubtreeHeight(*Node_) > kMaxDepth)
        Fail(STG_E_INSUFFICIENTMEMORY, "storages nested too deeply");
    Dest.Node_->ClassId = Node_->ClassId;
    Dest.Node_->StateBits = Node_->StateBits;
    for (auto& [N, C] : Node_->Children) CopyInto(*C, *Dest.Node_, N);
    Dest.File_->Touched(Dest.Node_.get());
}

std::vector<CfStat> CfStorage::Elements() {
    CF_LOCK;
    CheckAlive(*Node_);
    std::vector<CfStat> Out;
    Out.reserve(Node_->Children.size());
    for (auto& [N, C] : Node_->Children) Out.push_back(StatOf(*C));
    return Out;
}

CfStat CfStorage::Stat() {
    CF_LOCK;
    CheckAlive(*Node_);
    CfStat S = StatOf(*Node_);
    // The root's name within the tree is the same for each new file, so the path is reported
    // instead.
    if (Node_->Type == CfType::Root) S.Name = File_->Path;
    return S;
}

void CfStorage::SetClass(const CfClassId& Id) {
    CF_LOCK;
    CheckAlive(*Node_);
    NeedWrite(CanWrite_);
    Node_->ClassId = Id;
    File_->Touched(Node_.get());
}

void CfStorage::SetStateBits(uint32_t Bits, uint32_t Mask) {
    CF_LOCK;
    CheckAlive(*Node_);
    NeedWrite(CanWrite_);
    // Only the bits in Mask change: 0xF0 with Bits 0x0F and Mask 0x3C gives 0xC0 | 0x0C = 0xCC.
    Node_->StateBits = (Node_->StateBits & ~Mask) | (Bits & Mask);
    File_->Touched(Node_.get());
}

void CfStorage::SetElementTimes(const std::string& Name, int64_t CreationTime, int64_t ModificationTime) {
    CF_LOCK;
    CheckAlive(*Node_);
    NeedWrite(CanWrite_);
    Entry* E = Find(*Node_, CfCheckName(Name));
    if (!E) Fail(STG_E_FILENOTFOUND, "no element \"" + Name + "\"");
    if (E->Type == CfType::Stream) return; // streams keep no times in the format
    // Zero leaves that time as it is.
    if (CreationTime) E->CreationTime = CreationTime;
    if (ModificationTime) E->ModificationTime = ModificationTime;
    // Counted directly, since Touched would also set the times of the root and the parent to now.
    ++File_->Changes;
}

void CfStorage::Commit() {
    CF_LOCK;
    CheckAlive(*Node_);
    // On a storage below the root this does nothing; its changes reach the disk when the root is
    // committed or the file released.
    if (Node_->Type == CfType::Root) File_->CommitFile();
}

bool CfStorage::Writable() const {
    return CanWrite_;
}

// Counts for the whole file, not for this storage alone, and a commit does not reset it.
uint64_t CfStorage::ChangeCount() const {
    CF_LOCK;
    return File_->Changes;
}

std::string CfStorage::FileName() const {
    CF_LOCK;
    return File_->Path;
}

// ---- streams ----

CfStream::CfStream(std::shared_ptr<FileImpl> File, std::shared_ptr<Entry> Node, bool CanRead, bool CanWrite)
    : File_(std::move(File)), Node_(std::move(Node)), CanRead_(CanRead), CanWrite_(CanWrite) {}

CfStream::~CfStream() = default;

// Delivers what there is: at position 8 of 10 bytes, asking for 5 returns 2, and the next call
// returns 0. Only bytes really read move the position.
int64_t CfStream::Read(void* Buffer, int64_t Count) {
    CF_LOCK;
    CheckAlive(*Node_);
    if (!CanRead_) Fail(STG_E_ACCESSDENIED, "the stream is open for writing only");
    if (Count <= 0) return 0;
    uint64_t Size = Node_->Size();
    if (Pos_ >= Size) return 0;
    uint64_t N = std::min<uint64_t>(uint64_t(Count), Size - Pos_);
    Node_->Bytes->ReadAt(Pos_, Buffer, N);
    Pos_ += N;
    return int64_t(N);
}

int64_t CfStream::Write(const void* Buffer, int64_t Count) {
    CF_LOCK;
    CheckAlive(*Node_);
    if (!CanWrite_) Fail(STG_E_ACCESSDENIED, "the stream is open for reading only");
    if (Count <= 0) return 0;
    // Tested before anything is changed, so a refused write leaves both the stream and the
    // position alone.
    if (Pos_ + uint64_t(Count) > kCfMaxStreamSize) Fail(STG_E_MEDIUMFULL, "stream too large");
    WriteData(*File_, *Node_, Pos_, Buffer, uint64_t(Count));
    // Moves only once the data is stored. The call writes all of Count or throws; there are no
    // partial writes to handle.
    Pos_ += uint64_t(Count);
    File_->Touched(nullptr);
    return Count;
}

// Going past the end is allowed and does not change the size. Reading there returns 0, and a later
// write fills the gap with zeros.
int64_t CfStream::Seek(int64_t Offset, CfOrigin Origin) {
    CF_LOCK;
    CheckAlive(*Node_);
    int64_t Base = Origin == CfOrigin::Beginning ? 0
                   : Origin == CfOrigin::Current ? int64_t(Pos_)
                                                 : int64_t(Node_->Size());
    int64_t P = Base + Offset;
    if (P < 0) Fail(STG_E_INVALIDFUNCTION, "seek before the start of the stream");
    Pos_ = uint64_t(P);
    return P;
}

// The position stays where it is, so after a shrink it may lie past the new end, with the same
// effects as after Seek.
void CfStream::SetSize(uint64_t Size) {
    CF_LOCK;
    CheckAlive(*Node_);
    if (!CanWrite_) Fail(STG_E_ACCESSDENIED, "the stream is open for reading only");
    if (Size > kCfMaxStreamSize) Fail(STG_E_MEDIUMFULL, "stream too large");
    // An unchanged size is not counted as a change and causes no save.
    if (Size == Node_->Size()) return;
    ResizeData(*File_, *Node_, Size);
    File_->Touched(nullptr);
}

uint64_t CfStream::Size() {
    CF_LOCK;
    CheckAlive(*Node_);
    return Node_->Size();
}

CfStat CfStream::Stat() {
    CF_LOCK;
    CheckAlive(*Node_);
    return StatOf(*Node_);
}

// Write has already put the data into the shared entry, so nothing is left to pass on; only the
// commit of the root storage saves the file.
void CfStream::Commit() {
    CF_LOCK;
    CheckAlive(*Node_);
}

} // namespace pemtrix
