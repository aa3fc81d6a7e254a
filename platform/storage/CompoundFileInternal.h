// Internals of the compound-file engine: the in-memory directory, where stream bytes live, the
// parsed on-disk image and the writer. Used only by CompoundFile*.cpp.
#pragma once
#include "platform/storage/CompoundFile.h"

#include <map>
#include <mutex>

namespace pemtrix::cf {

constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSectorSize = 64;
constexpr int kMaxDepth = 512; // storage nesting that the engine accepts
// The first eight bytes of every compound file.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

[[noreturn]] void Fail(int32_t Code, const std::string& What);
[[noreturn]] void FailErrno(int32_t Fallback, const std::string& What, int Err);

// An open file descriptor, closed with the last reference.
struct FileHandle {
    int Fd = -1;
    explicit FileHandle(int F) : Fd(F) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// True when the open file starts with the signature.
bool HasSignature(int Fd);

// Whole-range positioned I/O (loops over short transfers); raise on failure or end of file.
void PReadAll(int Fd, void* Buf, size_t Count, uint64_t Offset);
void PWriteAll(int Fd, const void* Buf, size_t Count, uint64_t Offset);
// Copies Count bytes between files at the given offsets, in the kernel where it can.
void CopyRange(int InFd, uint64_t InOff, int OutFd, uint64_t OutOff, uint64_t Count);

// A run of stream bytes that lie contiguously in a file.
struct Run {
    uint64_t StreamOffset;
    uint64_t FileOffset;
    uint64_t Length;
};

// A parsed on-disk compound file: what is needed to find the bytes of its streams.
struct Image {
    std::shared_ptr<FileHandle> File;
    uint64_t FileSize = 0;
    uint32_t SectorShift = 9;
    uint32_t SectorCount = 0; // sectors that start inside the file
    std::vector<uint32_t> Fat;
    std::vector<uint32_t> MiniFat;
    std::vector<uint32_t> MiniStreamSectors; // the mini stream's sector chain
    uint64_t MiniStreamSize = 0;
    // Loop detection while following chains: a sector is seen twice when its mark equals Epoch.
    mutable std::mutex MarkMu;
    mutable std::vector<uint32_t> Mark, MiniMark;
    mutable uint32_t Epoch = 0, MiniEpoch = 0;

    uint64_t SectorOffset(uint32_t S) const { return (uint64_t(S) + 1) << SectorShift; }
    // The chain from Start, checked for loops and bounds. A chain longer than MaxCount sectors is
    // an error, or is cut there when Cut is set.
    std::vector<uint32_t> Chain(uint32_t Start, uint64_t MaxCount, const char* What, bool Cut = false) const;
    // The runs of a stream of Size bytes that starts at Start (in the mini stream when Mini).
    std::vector<Run> StreamRuns(uint32_t Start, uint64_t Size, bool Mini) const;
};

// Unlinked temporary file where new and changed stream bytes live, in chunks.
struct Spill {
    static constexpr uint64_t kChunk = 64 * 1024;
    std::mutex Mu;
    std::shared_ptr<FileHandle> File;
    uint64_t Base = 0; // chunks start here
    uint32_t NextChunk = 0;
    std::vector<uint32_t> FreeChunks;
    std::string Name;

    uint32_t Allocate();
    void Release(const std::vector<uint32_t>& Chunks);
    uint64_t ChunkOffset(uint32_t C) const { return Base + uint64_t(C) * kChunk; }
};

// The bytes of one stream. Shared between entries (copies) until one of them writes.
struct Data {
    enum class Kind { Memory, Chunks, Ref };
    Kind K = Kind::Memory;
    uint64_t Size = 0;
    std::vector<uint8_t> Mem;            // Memory
    std::shared_ptr<Spill> Sp;           // Chunks
    std::vector<uint32_t> ChunkList;     // Chunks
    std::shared_ptr<const Image> Img;    // Ref
    std::vector<Run> Runs;               // Ref, resolved on first use
    uint32_t Start = kEndOfChain;        // Ref
    bool Mini = false, Resolved = false; // Ref

    std::mutex ResolveMu;

    ~Data();
    void Resolve();
    void ReadAt(uint64_t Pos, void* Buf, uint64_t Count);
    // Contiguous pieces of the range in files (after Resolve for Ref); Memory data has none.
    template <class F> void ForEachFileRun(uint64_t Pos, uint64_t Count, F&& Fn);
};

struct NameOrder {
    bool operator()(const std::u16string& A, const std::u16string& B) const { return CfNameLess(A, B); }
};

struct Entry {
    std::u16string Name;
    CfType Type = CfType::Stream;
    CfClassId ClassId{};
    uint32_t StateBits = 0;
    int64_t CreationTime = 0, ModificationTime = 0;
    Entry* Parent = nullptr;
    bool Gone = false; // destroyed while a handle was open
    int Depth = 0;
    std::map<std::u16string, std::shared_ptr<Entry>, NameOrder> Children;
    std::shared_ptr<Data> Bytes; // streams
    uint64_t Size() const { return Bytes ? Bytes->Size : 0; }
};

struct FileImpl {
    std::recursive_mutex Mu;
    enum class Mode { File, Temporary } M = Mode::File;
    std::string Path;   // the target file (or the temporary file's name)
    std::string Prefix; // of temporary files
    bool CanWrite = false;
    CfShare Share = CfShare::Exclusive;
    std::shared_ptr<FileHandle> Locked;  // the file whose lock is held
    std::shared_ptr<const Image> Source; // what was opened
    std::shared_ptr<Spill> Sp;           // created on first need
    std::shared_ptr<Entry> Root;
    uint64_t Changes = 0, CommittedChanges = 0;
    uint64_t FailedChanges = ~uint64_t(0); // the change count at the last failed save
    bool NeverWritten = false;             // created, not yet on disk
    bool Ready = false;                    // fully opened; only then does releasing save

    ~FileImpl();
    const std::shared_ptr<Spill>& EnsureSpill();
    void Touched(Entry* Parent); // a change: count it, stamp times
    void CommitFile();

private:
    void SaveFile();
};

// Hands a failure of the save at release to the handler (or the standard error stream).
void ReportReleaseError(std::exception_ptr Error);

// Reads a compound file from an open descriptor; builds the directory below Root.
std::shared_ptr<Entry> ReadCompoundFile(std::shared_ptr<const Image>& Img, std::shared_ptr<FileHandle> File);
// Writes a complete version-3 file of the tree below Root to Out (positioned writes from 0).
// Gives, for every stream, its bytes as they now lie in the new file; the caller adopts them once
// the new file is in place.
using Rebase = std::vector<std::pair<Entry*, std::shared_ptr<Data>>>;
Rebase WriteCompoundFile(Entry& Root, std::shared_ptr<FileHandle> Out);
// An unlinked temporary file readable only by the user, named after Prefix.
std::shared_ptr<FileHandle> MakeTempFile(const std::string& Prefix, std::string* Name);

std::string ToUtf8(const std::u16string& S);
std::u16string ToUtf16(const std::string& S);

template <class F> void Data::ForEachFileRun(uint64_t Pos, uint64_t Count, F&& Fn) {
    if (Count == 0) return;
    if (K == Kind::Ref) {
        Resolve();
        // The run holding Pos, then on from there.
        size_t Lo = 0, Hi = Runs.size();
        while (Hi - Lo > 1) {
            size_t Mid = (Lo + Hi) / 2;
            if (Runs[Mid].StreamOffset <= Pos)
                Lo = Mid;
            else
                Hi = Mid;
        }
        for (size_t I = Lo; I < Runs.size() && Count; ++I) {
            const Run& R = Runs[I];
            uint64_t Inner = Pos - R.StreamOffset;
            uint64_t Len = std::min(Count, R.Length - Inner);
            Fn(Img->File->Fd, R.FileOffset + Inner, Len);
            Pos += Len, Count -= Len;
        }
    } else if (K == Kind::Chunks) {
        while (Count) {
            size_t C = size_t(Pos / Spill::kChunk);
            uint64_t Inner = Pos % Spill::kChunk;
            uint64_t Off = Sp->ChunkOffset(ChunkList[C]) + Inner;
            uint64_t Len = std::min(Count, Spill::kChunk - Inner);
            // Chunks that follow each other in the spill file make one run.
            while (Len < Count && C + 1 < ChunkList.size() && ChunkList[C + 1] == ChunkList[C] + 1) {
                ++C;
                Len = std::min(Count, Len + Spill::kChunk);
            }
            Fn(Sp->File->Fd, Off, Len);
            Pos += Len, Count -= Len;
        }
    }
}

} // namespace pemtrix::cf
