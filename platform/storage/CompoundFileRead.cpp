// Reading the on-disk compound-file format (versions 3 and 4). Every count, index and chain is
// checked against the file's size, so damaged or hostile files raise a storage error and never
// make the reader loop, read out of bounds or allocate more than the file justifies.
#include "platform/storage/CompoundFileInternal.h"

#include <cstring>
#include <sys/stat.h>

namespace pemtrix::cf {

namespace {

// Building the value byte by byte gives the same result on any host byte order and alignment: the
// bytes FE FF give 0xFFFE, the byte order mark that the header check expects.
uint16_t Le16(const uint8_t* P) {
    return uint16_t(P[0] | (P[1] << 8));
}
uint32_t Le32(const uint8_t* P) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 as a
    // plain int would run into the sign bit.
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
uint64_t Le64(const uint8_t* P) {
    return Le32(P) | (uint64_t(Le32(P + 4)) << 32);
}

// For damage found behind an acceptable header; the header checks themselves raise
// STG_E_INVALIDHEADER instead. It never returns, so the code after a failed check can rely on the
// checked condition.
[[noreturn]] void Corrupt(const std::string& What) {
    Fail(STG_E_DOCFILECORRUPT, "damaged compound file: " + What);
}

// Reads the given sectors, coalescing consecutive ones into single reads.
void ReadSectors(const Image& Img, const std::vector<uint32_t>& Sectors, uint8_t* Out) {
    const uint64_t Ss = uint64_t(1) << Img.SectorShift;
    size_t I = 0;
    while (I < Sectors.size()) {
        // Sectors {4, 5, 6, 9} become two reads, one of three sectors and one of a single sector.
        // Out must have room for Sectors.size() whole sectors, since a run's place in it is its
        // index times the sector size.
        size_t J = I + 1;
        while (J < Sectors.size() && Sectors[J] == Sectors[J - 1] + 1) ++J;
        uint64_t Off = Img.SectorOffset(Sectors[I]);
        uint64_t Len = (J - I) * Ss;
        // The last sector of a file may be cut short; what is missing reads as zeros.
        uint64_t Avail = Off < Img.FileSize ? std::min(Len, Img.FileSize - Off) : 0;
        if (Avail) PReadAll(Img.File->Fd, Out + I * Ss, Avail, Off);
        if (Avail < Len) std::memset(Out + I * Ss + Avail, 0, Len - Avail);
        I = J;
    }
}

} // namespace

namespace {

// Starts a new round of loop detection over Marks (sized to Count).
uint32_t NewEpoch(std::vector<uint32_t>& Marks, size_t Count, uint32_t& Epoch) {
    // Marks start at 0 and the first round is 1, so a fresh mark never counts as visited. Raising
    // the epoch makes all older marks stale without clearing the array for each chain.
    if (Marks.size() != Count) Marks.assign(Count, 0), Epoch = 0;
    // When the counter wraps to 0, marks from long-past rounds could match again, so they are
    // wiped and counting restarts at 1.
    if (++Epoch == 0) std::fill(Marks.begin(), Marks.end(), 0), Epoch = 1;
    return Epoch;
}

} // namespace

// With Fat = {2, end, 1}, a start at 0 gives {0, 2, 1}. A start of kEndOfChain gives an empty
// list, which the caller must judge; the other special marks lie above every sector number and
// fail the range check.
std::vector<uint32_t> Image::Chain(uint32_t Start, uint64_t MaxCount, const char* What, bool Cut) const {
    std::vector<uint32_t> Out;
    // Mark and Epoch change even though the image is const and shared by all its streams, so one
    // round must finish before another begins.
    std::lock_guard<std::mutex> Lock(MarkMu);
    uint32_t E = NewEpoch(Mark, Fat.size(), Epoch);
    uint32_t S = Start;
    while (S != kEndOfChain) {
        // Both limits are needed: the FAT may describe fewer sectors than the file holds, and S
        // indexes Mark and Fat below.
        if (S >= SectorCount || S >= Fat.size())
            Corrupt(std::string(What) + " chain points outside the file (sector " + std::to_string(S) + ")");
        // This test comes before the loop test, so a cut chain ends quietly at MaxCount. It comes
        // after the range check, so the link that follows the last kept sector must still be an
        // end mark or a valid sector.
        if (Out.size() >= MaxCount && Cut) break;
        if (Out.size() >= MaxCount || Mark[S] == E) Corrupt(std::string(What) + " chain loops");
        Mark[S] = E;
        Out.push_back(S);
        S = Fat[S];
    }
    return Out;
}

// The runs come out in stream order, without gaps, and cover exactly Size bytes; the binary search
// in ForEachFileRun depends on that. With 512-byte sectors, a 1200-byte stream in sectors 4, 5, 9
// gives {0, 2560, 1024} and {1024, 5120, 176}.
std::vector<Run> Image::StreamRuns(uint32_t Start, uint64_t Size, bool IsMini) const {
    std::vector<Run> Runs;
    // An empty stream returns before Start is looked at, so its start sector may hold any value.
    if (Size == 0) return Runs;
    // This one mutex guards the marks of both the FAT and the mini FAT. It is not recursive, so
    // Chain must not be called while it is held.
    std::lock_guard<std::mutex> Lock(MarkMu);
    auto Add = [&](uint64_t StreamOff, uint64_t FileOff, uint64_t Len) {
        // Comparing file offsets is enough, because pieces arrive in stream order and each
        // continues the stream where the last one ended.
        if (!Runs.empty() && Runs.back().FileOffset + Runs.back().Length == FileOff)
            Runs.back().Length += Len;
        else
            Runs.push_back({StreamOff, FileOff, Len});
    };
    if (!IsMini) {
        const uint64_t Ss = uint64_t(1) << SectorShift;
        uint64_t Need = (Size + Ss - 1) >> SectorShift;
        uint32_t S = Start;
        uint32_t E = NewEpoch(Mark, Fat.size(), Epoch);
        for (uint64_t I = 0; I < Need; ++I) {
            if (S >= SectorCount || S >= Fat.size())
                Corrupt("stream chain is shorter than the stream or leaves the file");
            if (Mark[S] == E) Corrupt("stream chain loops");
            Mark[S] = E;
            uint64_t Off = SectorOffset(S);
            uint64_t Len = std::min(Ss, Size - I * Ss);
            // Only the bytes the stream uses must exist, so a cut-short last sector is accepted if
            // the stream ends within it. Missing stream bytes are an error here, whereas
            // ReadSectors fills them with zeros.
            if (Off + Len > FileSize) Corrupt("stream data lies beyond the end of the file");
            Add(I * Ss, Off, Len);
            S = Fat[S];
        }
        // A chain longer than needed is tolerated (some writers leave spare sectors), but since we
        // followed at most Need links a loop cannot hold us here.
    } else {
        if (Size > MiniStreamSize) Corrupt("small stream is larger than the mini stream");
        uint64_t Need = (Size + kMiniSectorSize - 1) / kMiniSectorSize;
        uint32_t M = Start;
        uint32_t E = NewEpoch(MiniMark, MiniFat.size(), MiniEpoch);
        for (uint64_t I = 0; I < Need; ++I) {
            if (M >= MiniFat.size()) Corrupt("small stream chain leaves the mini FAT");
            if (MiniMark[M] == E) Corrupt("small stream chain loops");
            MiniMark[M] = E;
            uint64_t MiniOff = uint64_t(M) * kMiniSectorSize;
            uint64_t Len = std::min<uint64_t>(kMiniSectorSize, Size - I * kMiniSectorSize);
            if (MiniOff + Len > MiniStreamSize) Corrupt("small stream lies beyond the mini stream");
            // Mini sector 10 starts at byte 640 of the mini stream; with 512-byte sectors that is
            // byte 128 of the second sector in its chain. As 64 divides the sector size, a piece
            // never straddles two sectors.
            uint64_t Idx = MiniOff >> SectorShift;
            if (Idx >= MiniStreamSectors.size()) Corrupt("mini stream is shorter than its size");
            uint64_t Off =
                SectorOffset(MiniStreamSectors[Idx]) + (MiniOff & ((uint64_t(1) << SectorShift) - 1));
            if (Off + Len > FileSize) Corrupt("small stream data lies beyond the end of the file");
            Add(I * kMiniSectorSize, Off, Len);
            M = MiniFat[M];
        }
    }
    return Runs;
}

// The stages build on each other: the header gives the sector size and count, these allow the FAT
// to be read, and the FAT leads to the directory, mini FAT and mini stream. Stream chains are not
// followed here; Data::Resolve does that on first use.
std::shared_ptr<Entry> ReadCompoundFile(std::shared_ptr<const Image>& Out, std::shared_ptr<FileHandle> File) {
    auto Img = std::make_shared<Image>();
    Img->File = File;
    struct stat St;
    if (fstat(File->Fd, &St) != 0) FailErrno(STG_E_READFAULT, "cannot read the file", errno);
    Img->FileSize = uint64_t(St.st_size);
    if (Img->FileSize < 512) Fail(STG_E_INVALIDHEADER, "not a compound file (too short for a header)");
    uint8_t H[512];
    PReadAll(File->Fd, H, 512, 0);
    if (std::memcmp(H, kSignature, 8) != 0) Fail(STG_E_INVALIDHEADER, "not a compound file (no signature)");
    uint16_t Major = Le16(H + 26);
    if (Le16(H + 28) != 0xFFFE) Fail(STG_E_INVALIDHEADER, "compound file with a wrong byte order mark");
    uint16_t Shift = Le16(H + 30), MiniShift = Le16(H + 32);
    if (!((Major == 3 && Shift == 9) || (Major == 4 && Shift == 12)))
        Fail(STG_E_INVALIDHEADER, "unsupported compound file version " + std::to_string(Major) +
                                      " with sector shift " + std::to_string(Shift));
    if (MiniShift != 6)
        Fail(STG_E_INVALIDHEADER, "unsupported mini sector shift " + std::to_string(MiniShift));
    if (Le32(H + 56) != kMiniCutoff) Fail(STG_E_INVALIDHEADER, "unsupported mini stream cutoff");
    Img->SectorShift = Shift;
    const uint64_t Ss = uint64_t(1) << Shift;
    if (Img->FileSize < Ss) Fail(STG_E_INVALIDHEADER, "compound file shorter than its header sector");
    // The header takes one sector and a partial last sector counts as one: 1636 bytes with
    // 512-byte sectors give (1636 - 512 + 511) >> 9 = 3.
    uint64_t Sectors = (Img->FileSize - Ss + Ss - 1) >> Shift;
    // The cap keeps every special mark at or above the sector count, so a plain range check also
    // rejects marks used as sector numbers.
    if (Sectors > kMaxRegSect) Sectors = kMaxRegSect;
    Img->SectorCount = uint32_t(Sectors);

    uint32_t NumFat = Le32(H + 44), FirstDir = Le32(H + 48), FirstMiniFat = Le32(H + 60),
             NumMiniFat = Le32(H + 64), FirstDifat = Le32(H + 68), NumDifat = Le32(H + 72);
    // These counts are checked before NumFat sizes a reservation, so a header cannot ask for more
    // memory than the file's length supports.
    if (NumFat > Sectors) Corrupt("more FAT sectors than the file holds");
    if (NumDifat > Sectors) Corrupt("more DIFAT sectors than the file holds");
    if (NumMiniFat > Sectors) Corrupt("more mini FAT sectors than the file holds");

    // The FAT's sector list: 109 entries in the header, then the DIFAT chain.
    std::vector<uint32_t> FatSectors;
    FatSectors.reserve(NumFat);
    for (uint32_t I = 0; I < 109 && FatSectors.size() < NumFat; ++I) {
        uint32_t S = Le32(H + 76 + 4 * I);
        // A free entry ends the header's list, while in the DIFAT sectors below it is merely
        // skipped.
        if (S == kFreeSect) break;
        FatSectors.push_back(S);
    }
    {
        // The last four bytes of a DIFAT sector link to the next one, leaving 127 entries in a
        // 512-byte sector and 1023 in a 4096-byte one.
        const uint32_t PerDifat = uint32_t(Ss / 4) - 1;
        std::vector<uint8_t> Buf(Ss);
        std::vector<bool> Seen(Sectors, false);
        uint32_t D = FirstDifat;
        uint32_t Count = 0;
        while (FatSectors.size() < NumFat && D != kEndOfChain && D != kFreeSect) {
            if (D >= Sectors) Corrupt("DIFAT sector outside the file");
            if (Seen[D] || ++Count > NumDifat + 1) Corrupt("DIFAT chain loops");
            Seen[D] = true;
            ReadSectors(*Img, {D}, Buf.data());
            for (uint32_t I = 0; I < PerDifat && FatSectors.size() < NumFat; ++I) {
                uint32_t S = Le32(Buf.data() + 4 * I);
                if (S == kFreeSect) continue;
                FatSectors.push_back(S);
            }
            D = Le32(Buf.data() + 4 * PerDifat);
        }
    }
    if (FatSectors.size() < NumFat) Corrupt("the DIFAT lists fewer FAT sectors than the header counts");
    for (uint32_t S : FatSectors)
        if (S >= Sectors) Corrupt("FAT sector outside the file");
    {
        std::vector<uint8_t> Buf(FatSectors.size() * Ss);
        ReadSectors(*Img, FatSectors, Buf.data());
        // FAT entries for sectors past the end of the file are dropped: one 512-byte FAT sector
        // has 128 entries, but a file of 3 sectors keeps 3.
        uint64_t Entries = std::min<uint64_t>(Buf.size() / 4, Sectors);
        Img->Fat.resize(Entries);
        for (uint64_t I = 0; I < Entries; ++I) Img->Fat[I] = Le32(Buf.data() + 4 * I);
    }

    // Directory.
    std::vector<uint32_t> DirChain = Img->Chain(FirstDir, Sectors, "directory");
    if (DirChain.empty()) Corrupt("no directory");
    std::vector<uint8_t> Dir(DirChain.size() * Ss);
    ReadSectors(*Img, DirChain, Dir.data());
    // The chain is not empty, so there are at least four entries and entry 0 can be parsed without
    // a check.
    const uint32_t NumEntries = uint32_t(Dir.size() / 128);

    // Mini FAT.
    if (FirstMiniFat != kEndOfChain && FirstMiniFat != kFreeSect) {
        std::vector<uint32_t> MfChain = Img->Chain(FirstMiniFat, Sectors, "mini FAT");
        std::vector<uint8_t> Buf(MfChain.size() * Ss);
        ReadSectors(*Img, MfChain, Buf.data());
        Img->MiniFat.resize(Buf.size() / 4);
        for (size_t I = 0; I < Img->MiniFat.size(); ++I) Img->MiniFat[I] = Le32(Buf.data() + 4 * I);
    }

    struct Raw {
        std::u16string Name;
        uint8_t Type;
        uint32_t Left, Right, Child, Start;
        uint64_t Size;
        CfClassId Clsid;
        uint32_t State;
        int64_t Ctime, Mtime;
    };
    auto Parse = [&](uint32_t I) {
        const uint8_t* P = Dir.data() + size_t(I) * 128;
        Raw R;
        uint16_t NameLen = Le16(P + 64);
        R.Type = P[66];
        R.Left = Le32(P + 68);
        R.Right = Le32(P + 72);
        R.Child = Le32(P + 76);
        std::memcpy(R.Clsid.data(), P + 80, 16);
        R.State = Le32(P + 96);
        R.Ctime = int64_t(Le64(P + 100));
        R.Mtime = int64_t(Le64(P + 108));
        R.Start = Le32(P + 116);
        // In version 3 only the low 32 bits count; the upper half is ignored, whatever it holds.
        R.Size = Major == 3 ? Le32(P + 120) : Le64(P + 120);
        if (R.Type == 1 || R.Type == 2 || R.Type == 5) {
            if (NameLen > 64 || NameLen % 2 != 0 || NameLen < 2)
                Corrupt("directory entry with a bad name length");
            // NameLen is in bytes and includes the terminating zero: a four-letter name has length
            // 10, and K runs from 0 to 3. The limit of 64 therefore allows 31 code units.
            for (unsigned K = 0; K + 1 < NameLen / 2u; ++K) {
                char16_t C = char16_t(Le16(P + 2 * K));
                if (C == 0) break;
                R.Name.push_back(C);
            }
        }
        return R;
    };

    Raw RootRaw = Parse(0);
    if (RootRaw.Type != 5) Corrupt("the first directory entry is not the root");
    // The mini stream, kept in the root entry's chain.
    if (RootRaw.Size > 0) {
        if (RootRaw.Size > Img->FileSize) Corrupt("mini stream larger than the file");
        Img->MiniStreamSize = RootRaw.Size;
        uint64_t Need = (RootRaw.Size + Ss - 1) >> Shift;
        // Cutting at Need accepts spare sectors at the end of the chain; one that is too short
        // still fails below.
        std::vector<uint32_t> Chain = Img->Chain(RootRaw.Start, Need, "mini stream", true);
        if (Chain.size() < Need) Corrupt("mini stream chain is shorter than the mini stream");
        Img->MiniStreamSectors = std::move(Chain);
    }

    auto RootEntry = std::make_shared<Entry>();
    // The name is fixed; whatever name the file stores for its root is not used.
    RootEntry->Name = u"Root Entry";
    RootEntry->Type = CfType::Root;
    RootEntry->ClassId = RootRaw.Clsid;
    RootEntry->StateBits = RootRaw.State;
    RootEntry->CreationTime = RootRaw.Ctime;
    RootEntry->ModificationTime = RootRaw.Mtime;

    // Walk each storage's tree without recursion; every entry may be reached once only.
    std::vector<bool> Seen(NumEntries, false);
    // With the root marked as seen, a link back to entry 0 counts as a cycle.
    Seen[0] = true;
    const uint64_t MaxBig = uint64_t(Img->SectorCount) << Shift;
    // The plain pointers stay valid because each storage is owned by its parent's Children, up to
    // the root held here.
    std::vector<std::pair<uint32_t, Entry*>> Storages{{RootRaw.Child, RootEntry.get()}};
    while (!Storages.empty()) {
        auto [TreeRoot, Parent] = Storages.back();
        Storages.pop_back();
        std::vector<uint32_t> Stack;
        if (TreeRoot != kNoStream) Stack.push_back(TreeRoot);
        while (!Stack.empty()) {
            uint32_t I = Stack.back();
            Stack.pop_back();
            if (I >= NumEntries) Corrupt("directory link outside the directory");
            // Since no entry is visited twice, the whole walk is bounded by the number of entries.
            // The order of visits does not matter, as Children sorts the names itself.
            if (Seen[I]) Corrupt("directory entries form a cycle or are shared");
            Seen[I] = true;
            Raw R = Parse(I);
            if (R.Type != 1 && R.Type != 2) Corrupt("directory tree links to an unused or root entry");
            auto E = std::make_shared<Entry>();
            E->Name = R.Name;
            try {
                CfCheckName(ToUtf8(R.Name));
                // Callers name elements in UTF-8, so a name that does not survive the round trip
                // could not be addressed and is refused. The empty message is replaced by the
                // handler below.
                if (ToUtf16(ToUtf8(R.Name)) != R.Name) throw EOleSysError(STG_E_INVALIDNAME, "");
            } catch (const EOleSysError&) {
                Corrupt("element name that the format does not allow");
            }
            E->Parent = Parent;
            E->Depth = Parent->Depth + 1;
            E->ClassId = R.Clsid;
            E->StateBits = R.State;
            E->CreationTime = R.Ctime;
            E->ModificationTime = R.Mtime;
            if (R.Type == 1) {
                E->Type = CfType::Storage;
                if (E->Depth > kMaxDepth) Corrupt("storages nested too deeply");
                Storages.push_back({R.Child, E.get()});
            } else {
                E->Type = CfType::Stream;
                auto D = std::make_shared<Data>();
                // Only the place of the bytes is recorded, so opening reads no stream data. The
                // reference to the image keeps the file open for as long as the stream's data
                // needs it.
                D->K = Data::Kind::Ref;
                D->Img = Img;
                D->Size = R.Size;
                D->Start = R.Start;
                // The size alone decides where the bytes are: 4095 bytes lie in the mini stream,
                // 4096 in sectors of their own.
                D->Mini = R.Size < kMiniCutoff;
                if (R.Size > kCfMaxStreamSize) Corrupt("stream larger than the engine supports");
                if (D->Mini ? R.Size > Img->MiniStreamSize : R.Size > MaxBig)
                    Corrupt("stream larger than the file");
                E->Bytes = D;
            }
            // Names are compared in the storage order, which upper-cases them, so two names that
            // differ only in case also clash.
            if (!Parent->Children.emplace(E->Name, E).second) Corrupt("two elements with the same name");
            if (R.Left != kNoStream) Stack.push_back(R.Left);
            if (R.Right != kNoStream) Stack.push_back(R.Right);
        }
    }
    // Handed over only after everything has parsed, so on an error the caller's image pointer is
    // unchanged.
    Out = Img;
    return RootEntry;
}

void Data::Resolve() {
    if (K != Kind::Ref) return;
    // Entries that are copies share one Data, so two threads may come here at once; the second
    // waits and then finds the runs ready.
    std::lock_guard<std::mutex> Lock(ResolveMu);
    if (Resolved) return;
    Runs = Img->StreamRuns(Start, Size, Mini);
    // Set last, so if StreamRuns raises, the stream stays unresolved and the next access checks
    // the chain again. Damage in a stream's chain thus shows on first use and leaves the other
    // streams readable.
    Resolved = true;
}

} // namespace pemtrix::cf
