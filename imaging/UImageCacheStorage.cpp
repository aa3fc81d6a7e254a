/*
 * Keeps thumbnails in a compound file whose storages mirror the folders of the image path and
 * whose streams hold one entry each. LoadItem and StoreItem walk that tree by the names
 * EntryElements yields, and changes wait in the open root until Commit or Close. FLayout is a
 * running count of the tree that gives the size of the next commit without a walk, so code that
 * deletes elements must call Recount afterwards. SetLimit trims by the size on disk and therefore
 * commits both before and after. Nothing here locks; callers on several threads must do so.
 */
#include "imaging/UImageCacheStorage.h"

#include "framework/USupportUtil.h"
#include "platform/base/SysUtils.h"
#include "platform/formats/JpegImage.h"
#include "platform/storage/CompoundFileError.h"

#include <functional>
#include <sys/stat.h>

namespace pemtrix {

namespace {

constexpr int64_t kMiB = 1048576;
// The largest entry read: a thumbnail takes some kilobytes; anything near this is damage.
constexpr int64_t kMaxEntrySize = int64_t(16) << 20;

// Seconds from 1601-01-01, where file times begin, to 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 11644473600LL;

// Low byte first whatever the host's byte order: 01 02 00 00 gives 513. Each byte is widened
// before its shift, since shifting an int by 24 could run into the sign bit.
uint32_t Get32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void Put32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I) P[I] = uint8_t(V >> (8 * I));
}

[[noreturn]] void Damaged(const std::string& Why) {
    throw EReadError("サムネイルキャッシュのデータが壊れています (" + Why + ")");
}

// The storage holding the entry of Elements (all but the last), or none when a storage on the
// way is missing.
std::shared_ptr<CfStorage> FindFolder(const std::shared_ptr<CfStorage>& Root,
                                      const std::vector<std::string>& Elements) {
    std::shared_ptr<CfStorage> S = Root;
    // Written as I + 1 because size() - 1 would wrap round for an empty list. For home, a, x.jpg
    // it opens home and a.
    for (size_t I = 0; I + 1 < Elements.size(); ++I) {
        try {
            S = S->OpenStorage(Elements[I]);
        } catch (const EOleSysError&) {
            return nullptr;
        }
    }
    return S;
}

void CountTree(CfStorage& S, CfLayoutCount& Count) {
    for (const CfStat& E : S.Elements()) {
        Count.Add(E.Type, E.Size);
        // A sub-storage is counted by its parent, so the root itself is not in the count.
        if (E.Type == CfType::Storage) CountTree(*S.OpenStorage(E.Name), Count);
    }
}

} // namespace

std::optional<TImageFileStamp> ImageFileStamp(const std::string& Path) {
    struct stat St;
    if (::stat(Path.c_str(), &St) != 0) return std::nullopt;
    TImageFileStamp Stamp;
    // Larger sizes wrap: a file of 5368709120 bytes is stamped 1073741824. Stored and fresh stamps
    // are cut the same way, so they still compare equal.
    Stamp.Size = uint32_t(uint64_t(St.st_size));
    // In units of 100 ns: 0 s and 250 ns after the start of 1970 gives 116444736000000000 + 2.
    Stamp.Time = (int64_t(St.st_mtim.tv_sec) + kUnixEpochAsFileTime) * 10000000LL + St.st_mtim.tv_nsec / 100;
    return Stamp;
}

// ---- TImageCacheItem ------------------------------------------------------------------------------

void TImageCacheItem::DeclareProperties(TPropertyBuilder<TImageCacheItem>& p) {
    p.Object("Picture", &TImageCacheItem::Picture, &TImageCacheItem::SetPicture);
    p.Int("Size", &TImageCacheItem::Size, &TImageCacheItem::SetSize);
    p.Int("Time", &TImageCacheItem::Time, &TImageCacheItem::SetTime);
}

TImageCacheItem::TImageCacheItem(TComponent* AOwner)
    : TComponent(AOwner), FPicture(std::make_unique<TPictureEx>()) {}

TImageCacheItem::~TImageCacheItem() = default;

bool TImageCacheItem::IsUpToDate(const std::string& Path) const {
    if (IsPictureEmpty(FPicture.get())) return false;
    const auto Stamp = ImageFileStamp(Path);
    // The test is for equality and not for a newer file, so an image replaced by an older copy is
    // also noticed. A missing file is never up to date.
    return Stamp && Stamp->Size == FSize && Stamp->Time == FTime;
}

bool TImageCacheItem::InitFromFile(const std::string& Path) {
    FPicture->Assign(nullptr);
    const auto Stamp = ImageFileStamp(Path);
    // The size and time keep their former values here, so the caller must look at the answer
    // before storing the item.
    if (!Stamp) return false;
    FSize = Stamp->Size;
    FTime = Stamp->Time;
    return true;
}

void TImageCacheItem::SaveToStream(TStream* Stream) {
    const bool NoPicture = IsPictureEmpty(FPicture.get());
    uint8_t H[16];
    // An item without a picture is just these 16 bytes. Its size and time are still written,
    // though LoadFromStream sets both to 0 for such an entry.
    Put32(H, NoPicture ? 1 : 0);
    Put32(H + 4, FSize);
    Put32(H + 8, uint32_t(uint64_t(FTime)));
    Put32(H + 12, uint32_t(uint64_t(FTime) >> 32));
    Stream->WriteBuffer(H, sizeof H);
    if (!NoPicture) FPicture->SaveToStream(Stream);
}

void TImageCacheItem::LoadFromStream(TStream* Stream) {
    const int64_t Start = Stream->Position();
    const int64_t Rest = Stream->Size() - Start;
    uint8_t H[16];
    if (Rest < int64_t(sizeof H)) Damaged("the entry is too short");
    Stream->ReadBuffer(H, sizeof H);
    const int32_t State = int32_t(Get32(H));
    // The state is read as signed, so FF FF FF FF is -1 and counts as damage, while anything above
    // 0 ends the entry here and whatever follows is ignored.
    if (State > 0) {
        FSize = 0;
        FTime = 0;
        FPicture->Assign(nullptr);
        return;
    }
    if (State < 0) Damaged("unknown state " + std::to_string(State));
    // Picture data: the class name, then the JPEG's byte count and the JPEG, up to the end.
    int64_t Left = Rest - int64_t(sizeof H);
    // Left tracks the bytes still unread and is checked before each read. With a class name of 10
    // letters and a JPEG of 5000 bytes, Rest is 5031 and Left goes 5015, 5014, 5004, 5000, which
    // must equal the stored count.
    uint8_t NameLength = 0;
    if (Left < 1) Damaged("no picture");
    Stream->ReadBuffer(&NameLength, 1);
    Left -= 1;
    if (NameLength > Left) Damaged("the class name runs past the entry");
    std::string Name(NameLength, '\0');
    if (NameLength) Stream->ReadBuffer(Name.data(), NameLength);
    Left -= NameLength;
    const TGraphicClass Class = TPicture::FindGraphicClass(Name);
    // An unknown name or another graphic class is turned down before the picture loader sees the
    // data.
    if (!Class || !Class->InheritsFrom(TPlatformJPEGImage::StaticClass()))
        Damaged("the picture is not a JPEG image: \"" + Name + "\"");
    uint8_t Count[4];
    if (Left < 4) Damaged("no picture length");
    Stream->ReadBuffer(Count, 4);
    Left -= 4;
    if (int64_t(Get32(Count)) != Left) Damaged("the picture length does not match the entry");
    // The checks have used up the name and the count, which the picture loader reads again, so the
    // stream goes back to just after the header.
    Stream->SetPosition(Start + int64_t(sizeof H));
    FPicture->LoadFromStream(Stream);
    // Taken over last, so a picture that fails to load leaves the item's former size and time.
    FSize = Get32(H + 4);
    FTime = int64_t(uint64_t(Get32(H + 8)) | uint64_t(Get32(H + 12)) << 32);
}

// ---- entry names --------------------------------------------------------------------------------

std::vector<std::string> EntryElements(const std::string& ImagePath) {
    std::vector<std::string> Out;
    size_t Pos = 0;
    // Only one leading "/" is dropped: "//a" still yields an empty element and is refused.
    if (!ImagePath.empty() && ImagePath[0] == '/') Pos = 1;
    for (;;) {
        const size_t End = ImagePath.find('/', Pos);
        std::string E = ImagePath.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
        // "C:" becomes "C?Drive". The search goes on 6 characters later, past the inserted text.
        for (size_t At = E.find(':'); At != std::string::npos; At = E.find(':', At + 6))
            E.replace(At, 1, "?Drive");
        try {
            // Checked after the replacement, since ":" itself is not allowed. Each ":" adds 5
            // characters, so an element of 27 with one colon grows to 32 and is refused.
            CfCheckName(E); // 1 to 31 UTF-16 characters, none of \ / : !, not "." or ".."
        } catch (const EOleSysError&) {
            return {};
        }
        Out.push_back(std::move(E));
        if (End == std::string::npos) break;
        Pos = End + 1;
    }
    return Out;
}

// "/home/a/x.jpg" gives "home\a\x.jpg".
std::string EntryName(const std::string& ImagePath) {
    std::string Out;
    for (const std::string& E : EntryElements(ImagePath)) Out += (Out.empty() ? "" : "\\") + E;
    return Out;
}

// ---- TImageCacheStorage -------------------------------------------------------------------------

TImageCacheStorage::TImageCacheStorage() = default;

TImageCacheStorage::~TImageCacheStorage() {
    try {
        Close();
    } catch (const std::exception&) {
    }
}

void TImageCacheStorage::Open(const std::string& FileName, bool ReadOnly) {
    Close();
    struct stat St;
    if (ReadOnly)
        FRoot = CfStorage::OpenFile(FileName, CfAccess::Read, CfShare::DenyWrite);
    else if (::stat(FileName.c_str(), &St) == 0)
        FRoot = CfStorage::OpenFile(FileName, CfAccess::ReadWrite, CfShare::Exclusive);
    else
        FRoot = CfStorage::CreateFile(FileName, CfShare::Exclusive);
    // Set only once the file is open: after a failed open the object is closed and still has its
    // former name and mode.
    FFileName = FileName;
    FReadOnly = ReadOnly;
    Recount();
}

void TImageCacheStorage::Close() {
    if (!FRoot) return;
    // The object is marked closed before the commit, so it stays closed even when writing fails
    // and raises. FFileName is kept, and GetFileSize still works afterwards.
    std::shared_ptr<CfStorage> Root = std::move(FRoot);
    FRoot.reset();
    FLayout = {};
    if (!FReadOnly) Root->Commit();
}

void TImageCacheStorage::Recount() {
    FLayout = {};
    if (FRoot) CountTree(*FRoot, FLayout);
}

void TImageCacheStorage::Commit() {
    if (FRoot && !FReadOnly) FRoot->Commit();
}

int64_t TImageCacheStorage::GetFileSize() const {
    struct stat St;
    if (FFileName.empty() || ::stat(FFileName.c_str(), &St) != 0) return 0;
    return int64_t(St.st_size);
}

void TImageCacheStorage::LoadItem(const std::string& ImagePath, TImageCacheItem* Item) {
    if (!FRoot) return;
    const std::vector<std::string> Elements = EntryElements(ImagePath);
    if (Elements.empty()) return;
    const std::shared_ptr<CfStorage> Folder = FindFolder(FRoot, Elements);
    if (!Folder) return;
    std::shared_ptr<CfStream> Entry;
    try {
        Entry = Folder->OpenStream(Elements.back(), CfAccess::Read);
    } catch (const EOleSysError& E) {
        // A missing entry is an ordinary miss. Other errors in opening the stream go up without
        // deleting anything; only failures in the block below do that.
        if (E.ErrorCode() == STG_E_FILENOTFOUND) return;
        throw;
    }
    try {
        const uint64_t Size = Entry->Size();
        // Checked before the buffer is made, so a damaged size cannot ask for a huge allocation.
        if (Size > uint64_t(kMaxEntrySize)) Damaged("the entry is too large");
        TMemoryStream Bytes;
        Bytes.SetSize(int64_t(Size));
        if (Size && Entry->Read(Bytes.Memory(), int64_t(Size)) != int64_t(Size))
            Damaged("the entry is short");
        Entry.reset();
        Item->LoadFromStream(&Bytes);
    } catch (...) {
        if (!FReadOnly) {
            // The stream is released before its element is destroyed. A failed deletion is
            // swallowed so that the caller gets the error that showed the damage.
            Entry.reset();
            try {
                Folder->DestroyElement(Elements.back());
            } catch (const EOleSysError&) {
            }
            Recount();
        }
        throw;
    }
}

bool TImageCacheStorage::StoreItem(const std::string& ImagePath, TImageCacheItem* Item) {
    if (!FRoot) throw EInvalidOperation("the thumbnail cache is not open");
    if (FReadOnly) throw EOleSysError(STG_E_ACCESSDENIED, "the thumbnail cache is open for reading only");
    const std::vector<std::string> Elements = EntryElements(ImagePath);
    if (Elements.empty())
        throw EOleSysError(STG_E_INVALIDNAME,
                           "no thumbnail cache entry can be named after \"" + ImagePath + "\"");
    // Whole mebibytes are compared: with a limit of 10, a size of 10485759 counts as 9 and is
    // stored, while 10485760 is refused. A limit of 0 refuses everything.
    if (int64_t(CommitSize() / kMiB) >= int64_t(FLimit)) return false;
    // The entry is built in memory first, so an item that cannot be saved raises before the tree
    // is touched.
    TMemoryStream Bytes;
    Item->SaveToStream(&Bytes);

    // An element of the other kind in the way (a folder that became a file or the other way
    // round) is replaced; the counts are then made again from the tree.
    bool Replaced = false;
    auto OfOtherKind = [](const std::function<void()>& Open) {
        try {
            Open();
            return true;
        } catch (const EOleSysError&) {
            return false;
        }
    };
    std::shared_ptr<CfStorage> S = FRoot;
    for (size_t I = 0; I + 1 < Elements.size(); ++I) {
        try {
            S = S->OpenStorage(Elements[I]);
            continue;
        } catch (const EOleSysError& E) {
            // Only a missing element is created; any other error stops the store and replaces
            // nothing.
            if (E.ErrorCode() != STG_E_FILENOTFOUND) throw;
        }
        // Asked before CreateStorage, which would put the new storage in the place of the stream
        // being looked for.
        Replaced |= OfOtherKind([&] { S->OpenStream(Elements[I], CfAccess::Read); });
        S = S->CreateStorage(Elements[I], true);
        FLayout.Add(CfType::Storage, 0);
    }
    const std::string& Name = Elements.back();
    uint64_t OldSize = 0;
    bool Existed = false;
    try {
        // The old size is needed to take the entry out of the count. The temporary stream is gone
        // by the end of the statement, before CreateStream replaces it.
        OldSize = S->OpenStream(Name, CfAccess::Read)->Size();
        Existed = true;
    } catch (const EOleSysError& E) {
        if (E.ErrorCode() != STG_E_FILENOTFOUND) throw;
        Replaced |= OfOtherKind([&] { S->OpenStorage(Name); });
    }
    auto Stream = S->CreateStream(Name, true);
    Stream->Write(Bytes.Memory(), Bytes.Size());
    Stream.reset();
    // A replaced storage may have held many entries that were never looked at here, so only a full
    // walk gives the right count.
    if (Replaced) {
        Recount();
    } else {
        // Replacing 4000 bytes with 5000 takes out one stream of 4000 and adds one of 5000, so the
        // number of streams stays the same.
        if (Existed) FLayout.Add(CfType::Stream, OldSize, -1);
        FLayout.Add(CfType::Stream, uint64_t(Bytes.Size()));
    }
    return true;
}

bool TrimImageCacheStorage(CfStorage& Storage, int64_t& Excess) {
    bool Emptied = false;
    if (Excess > 0) {
        // The names are copied first because the loop deletes from the storage it would otherwise
        // be listing.
        std::vector<std::string> Subs;
        for (const CfStat& E : Storage.Elements())
            if (E.Type == CfType::Storage) Subs.push_back(E.Name);
        size_t Visited = 0;
        for (const std::string& Name : Subs) {
            ++Visited;
            bool SubEmptied;
            {
                // The inner block releases the sub-storage before it may be destroyed.
                auto Sub = Storage.OpenStorage(Name);
                SubEmptied = TrimImageCacheStorage(*Sub, Excess);
            }
            if (SubEmptied) Storage.DestroyElement(Name);
            if (Excess < 0) break;
        }
        Emptied = Visited == Subs.size();
    }
    if (Excess > 0) {
        std::vector<CfStat> Streams;
        for (const CfStat& E : Storage.Elements())
            if (E.Type == CfType::Stream) Streams.push_back(E);
        size_t Visited = 0;
        for (const CfStat& E : Streams) {
            ++Visited;
            // Only the streams' own bytes are taken off, not the directory entries and padding
            // that go with them. The age of an entry plays no part in the choice.
            Excess -= int64_t(E.Size);
            Storage.DestroyElement(E.Name);
            // Trimming stops below 0 and not at 0: with an excess of 500 and streams of 300, 200
            // and 400, the excess goes 200, 0, -400 and all three are deleted.
            if (Excess < 0) break;
        }
        Emptied = Emptied && Visited == Streams.size();
    }
    return Emptied;
}

void TImageCacheStorage::SetLimit(int MebiBytes) {
    // Kept even with no file open, and neither Open nor Close changes it, so a limit set early
    // holds for a file opened later.
    FLimit = MebiBytes;
    if (!FRoot || FReadOnly) return;
    // The size on disk is what a commit writes; deleting entries only shrinks the file when it is
    // written anew, beside the old one and renamed over it.
    Commit();
    // Widened first, because the unlimited value 0x7FFFFFFF times 1048576 does not fit an int.
    const int64_t Allowed = int64_t(MebiBytes) * kMiB;
    const int64_t Size = GetFileSize();
    if (Size <= Allowed) return;
    // A file of 12 MiB under a limit of 10 has an excess of 2097152 bytes. With a limit of 0 the
    // excess is the whole file, more than its streams add up to, so all entries go.
    int64_t Excess = Size - Allowed;
    TrimImageCacheStorage(*FRoot, Excess);
    // Trimming works on the storages directly and leaves FLayout behind, so it is counted again
    // before the next store relies on it.
    Recount();
    Commit();
}

} // namespace pemtrix
