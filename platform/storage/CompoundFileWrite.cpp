// Writing a complete version-3 compound file in one sequential pass: the FAT and DIFAT first, then
// the directory (each storage's children as a valid red-black tree), the mini FAT, the mini stream
// and the large streams, each laid out contiguously so that it reads back in one run.
#include "platform/storage/CompoundFileInternal.h"

#include <cstring>

namespace pemtrix::cf {

namespace {

constexpr uint32_t kSs = 512;
constexpr uint32_t kPerSector = kSs / 4;

void Put16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V), P[1] = uint8_t(V >> 8);
}
void Put32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I) P[I] = uint8_t(V >> (8 * I));
}
void Put64(uint8_t* P, uint64_t V) {
    Put32(P, uint32_t(V)), Put32(P + 4, uint32_t(V >> 32));
}

// Sequential buffered output at explicit offsets; large copies bypass the buffer.
class Writer {
public:
    explicit Writer(int Fd) : Fd_(Fd) { Buf_.reserve(kBuf); }
    void Put(const void* P, size_t N) {
        const uint8_t* B = static_cast<const uint8_t*>(P);
        while (N) {
            size_t Take = std::min(N, kBuf - Buf_.size());
            Buf_.insert(Buf_.end(), B, B + Take);
            B += Take, N -= Take;
            if (Buf_.size() == kBuf) Flush();
        }
    }
    void Zeros(size_t N) {
        static const uint8_t Z[4096] = {};
        while (N) {
            size_t Take = std::min<size_t>(N, sizeof Z);
            Put(Z, Take);
            N -= Take;
        }
    }
    void Flush() {
        if (Buf_.empty()) return;
        PWriteAll(Fd_, Buf_.data(), Buf_.size(), Pos_);
        Pos_ += Buf_.size();
        Buf_.clear();
    }
    // The bytes of a stream, straight from where they live.
    void CopyData(Data& D) {
        D.Resolve();
        if (D.K == Data::Kind::Memory) {
            Put(D.Mem.data(), D.Size);
            return;
        }
        // Small pieces go through the buffer; long runs are copied file to file.
        D.ForEachFileRun(0, D.Size, [&](int InFd, uint64_t Off, uint64_t Len) {
            if (Len < 256 * 1024) {
                size_t Old = Buf_.size();
                if (Old + Len > kBuf) {
                    Flush();
                    Old = 0;
                }
                Buf_.resize(Old + Len);
                PReadAll(InFd, Buf_.data() + Old, Len, Off);
                if (Buf_.size() == kBuf) Flush();
            } else {
                Flush();
                CopyRange(InFd, Off, Fd_, Pos_, Len);
                Pos_ += Len;
            }
        });
    }
    uint64_t Pos() const { return Pos_ + Buf_.size(); }

private:
    static constexpr size_t kBuf = 1 << 20;
    int Fd_;
    uint64_t Pos_ = 0;
    std::vector<uint8_t> Buf_;
};

struct Node {
    Entry* E;
    uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
    bool Black = true;
    uint32_t Start = kEndOfChain;
    uint64_t Size = 0;
};

// Builds a balanced tree of the sorted ids [Lo, Hi) and returns its root. Nodes on the deepest
// level are red, all others black: every path then holds the same number of black nodes, and no
// red node has a red child.
uint32_t BuildTree(std::vector<Node>& Nodes, const std::vector<uint32_t>& Ids, size_t Lo, size_t Hi,
                   int Depth, int Height) {
    if (Lo >= Hi) return kNoStream;
    size_t Mid = Lo + (Hi - Lo) / 2;
    uint32_t Id = Ids[Mid];
    Nodes[Id].Left = BuildTree(Nodes, Ids, Lo, Mid, Depth + 1, Height);
    Nodes[Id].Right = BuildTree(Nodes, Ids, Mid + 1, Hi, Depth + 1, Height);
    Nodes[Id].Black = !(Depth == Height && Height > 1);
    return Id;
}

int TreeHeight(size_t N) {
    int H = 0;
    while (N) {
        ++H;
        N = (N - 1) / 2 + ((N - 1) % 2); // the larger half
    }
    return H;
}

// The sectors of a file with Entries directory entries, MiniSectors units of the mini stream and
// BigSectors sectors of large streams: the FAT and DIFAT grow until they cover everything.
struct SectorPlan {
    uint64_t MiniStreamSecs, MiniFatSecs, DirSecs, FatSecs, DifSecs, Total;
};

SectorPlan PlanSectors(uint64_t Entries, uint64_t MiniSectors, uint64_t BigSectors) {
    SectorPlan P;
    P.MiniStreamSecs = (MiniSectors * kMiniSectorSize + kSs - 1) / kSs;
    P.MiniFatSecs = (MiniSectors * 4 + kSs - 1) / kSs;
    P.DirSecs = (Entries + 3) / 4;
    const uint64_t DataSecs = P.DirSecs + P.MiniFatSecs + P.MiniStreamSecs + BigSectors;
    P.FatSecs = 1, P.DifSecs = 0;
    for (;;) {
        uint64_t Total = DataSecs + P.FatSecs + P.DifSecs;
        uint64_t NeedFat = (Total + kPerSector - 1) / kPerSector;
        uint64_t NeedDif = NeedFat > 109 ? (NeedFat - 109 + kPerSector - 2) / (kPerSector - 1) : 0;
        if (NeedFat <= P.FatSecs && NeedDif <= P.DifSecs) break;
        P.FatSecs = std::max(P.FatSecs, NeedFat);
        P.DifSecs = std::max(P.DifSecs, NeedDif);
    }
    P.Total = DataSecs + P.FatSecs + P.DifSecs;
    return P;
}

} // namespace

Rebase WriteCompoundFile(Entry& Root, std::shared_ptr<FileHandle> Out) {
    // Number the entries: the root first, then breadth-first by storage.
    std::vector<Node> Nodes;
    Nodes.push_back({&Root});
    for (size_t I = 0; I < Nodes.size(); ++I) {
        Entry* E = Nodes[I].E;
        if (E->Type == CfType::Stream) continue;
        std::vector<uint32_t> Ids;
        for (auto& [Name, Child] : E->Children) {
            Ids.push_back(uint32_t(Nodes.size()));
            Nodes.push_back({Child.get()});
        }
        Nodes[I].Child = BuildTree(Nodes, Ids, 0, Ids.size(), 1, TreeHeight(Ids.size()));
    }
    if (Nodes.size() > kMaxRegSect / 4) Fail(STG_E_INSUFFICIENTMEMORY, "too many elements for one file");

    // Sizes: the mini stream (small streams, 64-byte units), then large streams.
    uint64_t MiniSectors = 0, BigSectors = 0;
    for (auto& N : Nodes) {
        if (N.E->Type != CfType::Stream) continue;
        N.Size = N.E->Size();
        if (N.Size == 0) continue;
        if (N.Size < kMiniCutoff) {
            N.Start = uint32_t(MiniSectors);
            MiniSectors += (N.Size + kMiniSectorSize - 1) / kMiniSectorSize;
        } else {
            N.Start = uint32_t(BigSectors); // relative for now
            BigSectors += (N.Size + kSs - 1) / kSs;
        }
    }
    const uint64_t MiniStreamSize = MiniSectors * kMiniSectorSize;
    const SectorPlan Plan = PlanSectors(Nodes.size(), MiniSectors, BigSectors);
    const uint64_t MiniStreamSecs = Plan.MiniStreamSecs, MiniFatSecs = Plan.MiniFatSecs,
                   DirSecs = Plan.DirSecs, FatSecs = Plan.FatSecs, DifSecs = Plan.DifSecs;
    if (Plan.Total >= kMaxRegSect) Fail(STG_E_MEDIUMFULL, "compound file too large");

    // Where everything goes.
    const uint32_t FatAt = 0, DifAt = uint32_t(FatSecs), DirAt = uint32_t(DifAt + DifSecs),
                   MiniFatAt = uint32_t(DirAt + DirSecs), MiniAt = uint32_t(MiniFatAt + MiniFatSecs),
                   BigAt = uint32_t(MiniAt + MiniStreamSecs);
    std::vector<uint32_t> Fat(FatSecs * kPerSector, kFreeSect);
    auto ChainRun = [&](uint32_t First, uint64_t Count) {
        for (uint64_t I = 0; I < Count; ++I)
            Fat[First + I] = I + 1 < Count ? uint32_t(First + I + 1) : kEndOfChain;
    };
    for (uint64_t I = 0; I < FatSecs; ++I) Fat[FatAt + I] = kFatSect;
    for (uint64_t I = 0; I < DifSecs; ++I) Fat[DifAt + I] = kDifSect;
    ChainRun(DirAt, DirSecs);
    ChainRun(MiniFatAt, MiniFatSecs);
    ChainRun(MiniAt, MiniStreamSecs);
    std::vector<uint32_t> MiniFat(MiniFatSecs * kPerSector, kFreeSect);
    for (auto& N : Nodes) {
        if (N.E->Type != CfType::Stream || N.Size == 0) continue;
        if (N.Size < kMiniCutoff) {
            uint64_t Count = (N.Size + kMiniSectorSize - 1) / kMiniSectorSize;
            for (uint64_t I = 0; I < Count; ++I)
                MiniFat[N.Start + I] = I + 1 < Count ? uint32_t(N.Start + I + 1) : kEndOfChain;
        } else {
            N.Start += BigAt;
            ChainRun(N.Start, (N.Size + kSs - 1) / kSs);
        }
    }
    Nodes[0].Start = MiniStreamSecs ? MiniAt : kEndOfChain;
    Nodes[0].Size = MiniStreamSize;

    Writer W(Out->Fd);
    // Header.
    uint8_t H[512] = {};
    std::memcpy(H, kSignature, sizeof kSignature);
    Put16(H + 24, 0x003E);
    Put16(H + 26, 3);
    Put16(H + 28, 0xFFFE);
    Put16(H + 30, 9);
    Put16(H + 32, 6);
    Put32(H + 44, uint32_t(FatSecs));
    Put32(H + 48, DirAt);
    Put32(H + 56, kMiniCutoff);
    Put32(H + 60, MiniFatSecs ? MiniFatAt : kEndOfChain);
    Put32(H + 64, uint32_t(MiniFatSecs));
    Put32(H + 68, DifSecs ? DifAt : kEndOfChain);
    Put32(H + 72, uint32_t(DifSecs));
    for (uint32_t I = 0; I < 109; ++I) Put32(H + 76 + 4 * I, I < FatSecs ? FatAt + I : kFreeSect);
    W.Put(H, sizeof H);
    // FAT.
    {
        std::vector<uint8_t> B(Fat.size() * 4);
        for (size_t I = 0; I < Fat.size(); ++I) Put32(B.data() + 4 * I, Fat[I]);
        W.Put(B.data(), B.size());
    }
    // DIFAT: the FAT sectors after the first 109, 127 per sector, then the next DIFAT sector.
    for (uint64_t D = 0; D < DifSecs; ++D) {
        uint8_t B[kSs];
        for (uint32_t I = 0; I < kPerSector - 1; ++I) {
            uint64_t F = 109 + D * (kPerSector - 1) + I;
            Put32(B + 4 * I, F < FatSecs ? uint32_t(FatAt + F) : kFreeSect);
        }
        Put32(B + kSs - 4, D + 1 < DifSecs ? uint32_t(DifAt + D + 1) : kEndOfChain);
        W.Put(B, kSs);
    }
    // Directory.
    {
        std::vector<uint8_t> B(DirSecs * kSs, 0);
        for (size_t I = 0; I < DirSecs * 4; ++I) {
            uint8_t* P = B.data() + I * 128;
            Put32(P + 68, kNoStream), Put32(P + 72, kNoStream), Put32(P + 76, kNoStream);
            if (I >= Nodes.size()) continue;
            const Node& N = Nodes[I];
            const Entry& E = *N.E;
            std::u16string Name = I == 0 ? std::u16string(u"Root Entry") : E.Name;
            for (size_t K = 0; K < Name.size() && K < 31; ++K) Put16(P + 2 * K, uint16_t(Name[K]));
            Put16(P + 64, uint16_t((std::min<size_t>(Name.size(), 31) + 1) * 2));
            P[66] = uint8_t(E.Type);
            P[67] = N.Black ? 1 : 0;
            Put32(P + 68, N.Left), Put32(P + 72, N.Right), Put32(P + 76, N.Child);
            if (E.Type != CfType::Stream) {
                std::memcpy(P + 80, E.ClassId.data(), 16);
                Put32(P + 96, E.StateBits);
                Put64(P + 100, uint64_t(E.CreationTime));
                Put64(P + 108, uint64_t(E.ModificationTime));
            } else {
                Put32(P + 96, E.StateBits);
            }
            uint32_t Start = E.Type == CfType::Storage ? 0 : N.Size ? N.Start : kEndOfChain;
            Put32(P + 116, Start);
            Put64(P + 120, N.Size);
        }
        W.Put(B.data(), B.size());
    }
    // Mini FAT.
    {
        std::vector<uint8_t> B(MiniFat.size() * 4);
        for (size_t I = 0; I < MiniFat.size(); ++I) Put32(B.data() + 4 * I, MiniFat[I]);
        W.Put(B.data(), B.size());
    }
    // The mini stream, then the large streams, in id order (the order of the layout above).
    auto Img = std::make_shared<Image>();
    Img->File = Out;
    Rebase Rebased;
    auto Refer = [&](Entry* E, uint64_t Off, uint64_t Size) {
        auto D = std::make_shared<Data>();
        D->K = Data::Kind::Ref;
        D->Img = Img;
        D->Size = Size;
        D->Resolved = true;
        D->Runs.push_back({0, Off, Size});
        Rebased.push_back({E, D});
    };
    for (auto& N : Nodes) {
        if (N.E->Type != CfType::Stream || N.Size == 0 || N.Size >= kMiniCutoff) continue;
        uint64_t At = W.Pos();
        W.CopyData(*N.E->Bytes);
        W.Zeros((kMiniSectorSize - N.Size % kMiniSectorSize) % kMiniSectorSize);
        Refer(N.E, At, N.Size);
    }
    W.Zeros(MiniStreamSecs * kSs - MiniStreamSize);
    for (auto& N : Nodes) {
        if (N.E->Type != CfType::Stream || N.Size < kMiniCutoff) continue;
        uint64_t At = W.Pos();
        W.CopyData(*N.E->Bytes);
        W.Zeros((kSs - N.Size % kSs) % kSs);
        Refer(N.E, At, N.Size);
    }
    W.Flush();
    Img->FileSize = W.Pos();
    return Rebased;
}

} // namespace pemtrix::cf

namespace pemtrix {

void CfLayoutCount::Add(CfType Type, uint64_t StreamSize, int Sign) {
    Entries += uint64_t(int64_t(Sign));
    if (Type != CfType::Stream || StreamSize == 0) return;
    const uint64_t Units = StreamSize < cf::kMiniCutoff
                               ? (StreamSize + cf::kMiniSectorSize - 1) / cf::kMiniSectorSize
                               : (StreamSize + cf::kSs - 1) / cf::kSs;
    (StreamSize < cf::kMiniCutoff ? MiniSectors : BigSectors) += uint64_t(int64_t(Sign)) * Units;
}

uint64_t CfLayoutCount::FileSize() const {
    return cf::kSs + cf::PlanSectors(Entries, MiniSectors, BigSectors).Total * cf::kSs;
}

} // namespace pemtrix
