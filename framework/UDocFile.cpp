/*
 * Reaches nodes, streams and name lists inside one compound file by path. A path is normalized
 * against a node's own path and split into elements, and OpenChain walks these down from the
 * root's storage, borrowing storages that open nodes already hold. The root keeps the storage, the
 * flags and the list of open nodes, which the other nodes join on construction and leave on
 * destruction. A stream owns a node for its folder, and a name list owns a stream with its counter
 * and names, rewritten after a change or at the end of an update.
 */
#include "framework/UDocFile.h"

#include "framework/Pathutil.h"
#include "platform/base/Codec.h"

#include <algorithm>

namespace pemtrix {

namespace {

CfAccess AccessOf(uint32_t Flags) {
    switch (Flags & 3) {
    case STGM_WRITE:
        return CfAccess::Write;
    case STGM_READWRITE:
        return CfAccess::ReadWrite;
    default:
        return CfAccess::Read;
    }
}

CfShare ShareOf(uint32_t Flags) {
    // Bits 4 to 6 hold one value, not separate flags: deny-read is 0x30, the union of 0x10 and
    // 0x20, so the field has to be compared whole.
    switch (Flags & 0x70) {
    case STGM_SHARE_DENY_WRITE:
        return CfShare::DenyWrite;
    case STGM_SHARE_DENY_READ:
        return CfShare::DenyRead;
    case STGM_SHARE_DENY_NONE:
        return CfShare::DenyNone;
    default:
        return CfShare::Exclusive;
    }
}

// Rebuilds a path from the root, so that it is not taken relative to a node a second time: {"A",
// "B"} gives "\A\B", and no elements give "\", the root itself.
std::string Join(const std::vector<std::string>& Elems) {
    std::string Out = "\\";
    for (size_t I = 0; I < Elems.size(); ++I) Out += (I ? "\\" : "") + Elems[I];
    return Out;
}

// Element names compare as the storage compares them.
bool SameName(const std::string& A, const std::string& B) {
    auto X = Utf8ToUtf16(A), Y = Utf8ToUtf16(B);
    return !CfNameLess(X, Y) && !CfNameLess(Y, X);
}

int32_t CodeOf(const EOleSysError& E) {
    return E.ErrorCode();
}

} // namespace

uint32_t ModeToSTGM(uint16_t Mode) {
    // Tested before the bits are split, since 0xFFFF would fail the access check below.
    if (Mode == kModeCreate) return STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
    unsigned Access = Mode & 3, Share = (Mode >> 4) & 0xF;
    // The mask leaves bits 0-1 and 4-7, so a mode such as 0x0004 or 0x0100 is refused and the
    // table below is indexed with 0 to 4 at most.
    if (Access == 3 || Share > 4 || (Mode & ~0xF3u) != 0)
        throw EOleSysError(STG_E_INVALIDFLAG, "invalid file mode $" + Format("%.4x", {int(Mode)}));
    // Sharing 0 and 1 both become exclusive. Mode 0x0002 thus gives 0x12 (read/write, exclusive),
    // and mode 0x0042 gives 0x42 (read/write, deny none).
    static const uint32_t Shares[] = {STGM_SHARE_EXCLUSIVE, STGM_SHARE_EXCLUSIVE, STGM_SHARE_DENY_WRITE,
                                      STGM_SHARE_DENY_READ, STGM_SHARE_DENY_NONE};
    return Access | Shares[Share];
}

// ---- TDocStorage ----

TDocStorage::TDocStorage() = default;

TDocStorage::TDocStorage(TDocStorage* Parent, const std::string& RelPath, bool CreateIfMissing) {
    if (!Parent) return;
    if (!Parent->fRoot) throw EInvalidOperation("storage node without a root");
    fRoot = Parent->fRoot;
    fPath = NormalizePath(RelPath, Parent->fPath);
    Open(CreateIfMissing);
    // Registered last: if Open raises, no destructor runs for this object, and an earlier entry
    // would be left dangling in the root's list.
    fRoot->fOpenNodes.push_back(this);
}

TDocStorage::~TDocStorage() {
    // A root has fRoot == this, and its fOpenNodes is already destroyed when this base destructor
    // runs, so it must not be touched. A null fRoot means an empty node or a root that went first.
    if (fRoot && fRoot != this) {
        auto& Nodes = fRoot->fOpenNodes;
        Nodes.erase(std::remove(Nodes.begin(), Nodes.end(), this), Nodes.end());
    }
}

// Fills List with the root's storage followed by one storage for each element. On a failure both
// lists stay as far as the walk got, List ending in the deepest storage reached and Elems starting
// with the element that failed; Open continues from there.
int32_t TDocStorage::OpenChain(std::vector<IStorage>& List, std::vector<std::string>& Elems, uint32_t Flags) {
    List.push_back(fRoot->fStorage);
    // Reuse the open node that shares the most leading elements (the first one on a tie).
    TDocStorage* Best = nullptr;
    size_t BestN = 0;
    for (TDocStorage* Node : fRoot->fOpenNodes) {
        auto Theirs = PathElements(Node->fPath);
        size_t N = 0;
        // A chain starts with the root's storage, so element N belongs to fChain[N + 1]; the third
        // test keeps the copy below inside that chain.
        while (N < Elems.size() && N < Theirs.size() && N + 1 < Node->fChain.size() &&
               SameName(Elems[N], Theirs[N]))
            ++N;
        if (N > BestN) Best = Node, BestN = N;
    }
    if (Best) {
        // Skips the root, which List already has. For "\A\B\C" with a node open on "\A\B\X", BestN
        // is 2: the storages of A and B are shared and only C is left to open.
        List.insert(List.end(), Best->fChain.begin() + 1, Best->fChain.begin() + 1 + long(BestN));
        Elems.erase(Elems.begin(), Elems.begin() + long(BestN));
    }
    while (!Elems.empty()) {
        try {
            // With STGM_CREATE in the flags the remaining elements are created instead of opened.
            // The existence checks pass flags without it, so that asking about a path creates
            // nothing.
            List.push_back((Flags & STGM_CREATE) ? List.back()->CreateStorage(Elems.front())
                                                 : List.back()->OpenStorage(Elems.front()));
        } catch (const EOleSysError& E) {
            return CodeOf(E);
        }
        // Removed only after success, so that a failing element is still at the front for the
        // caller.
        Elems.erase(Elems.begin());
    }
    return 0;
}

void TDocStorage::Open(bool CreateIfMissing) {
    auto Elems = PathElements(fPath);
    fChain.clear();
    int32_t Rc = OpenChain(fChain, Elems, fRoot->fFlags);
    if (Rc == STG_E_FILENOTFOUND && CreateIfMissing) {
        // Elems now holds just what was missing. For "\A\B\C" where only A exists, fChain is
        // {root, A} and Elems is {B, C}, so B is created in A and then C in B.
        for (auto& E : Elems) fChain.push_back(fChain.back()->CreateStorage(E)); // raises on a read-only root
    } else if (Rc != 0) {
        throw EOleSysError(Rc, "cannot open the storage \"" + fPath + "\"");
    }
    fStorage = fChain.back();
}

bool TDocStorage::StreamExists(const std::string& RelPath) {
    auto Elems = PathElements(NormalizePath(RelPath, fPath));
    if (Elems.empty() || !fRoot) return false;
    std::string Name = Elems.back();
    Elems.pop_back();
    std::vector<IStorage> List;
    if (OpenChain(List, Elems, STGM_READ | STGM_SHARE_EXCLUSIVE) != 0) return false;
    try {
        // The check is a real open for reading, with the handle dropped at once; an EOleSysError
        // of any kind counts as no.
        List.back()->OpenStream(Name, CfAccess::Read);
        return true;
    } catch (const EOleSysError&) {
        return false;
    }
}

bool TDocStorage::StorageExists(const std::string& RelPath) {
    if (!fRoot) return false;
    auto Elems = PathElements(NormalizePath(RelPath, fPath));
    std::vector<IStorage> List;
    return OpenChain(List, Elems, STGM_READ | STGM_SHARE_EXCLUSIVE) == 0;
}

bool TDocStorage::DeleteElement(const std::string& RelPath) {
    auto Elems = PathElements(NormalizePath(RelPath, fPath));
    if (Elems.empty()) throw EOleSysError(STG_E_INVALIDNAME, "cannot delete the root storage");
    std::string Name = Elems.back();
    Elems.pop_back();
    try {
        // A temporary node on the parent folder, opened without creating, so a missing folder
        // raises the same code as a missing element and both end in False below.
        TDocStorage Folder(this, Join(Elems), false);
        Folder.fStorage->DestroyElement(Name);
        return true;
    } catch (const EOleSysError& E) {
        if (E.ErrorCode() == STG_E_FILENOTFOUND) return false;
        throw;
    }
}

void TDocStorage::MoveElement(const std::string& FromPath, const std::string& ToPath) {
    auto From = PathElements(NormalizePath(FromPath, fPath)), To = PathElements(NormalizePath(ToPath, fPath));
    if (From.empty() || To.empty()) throw EOleSysError(STG_E_INVALIDNAME, "cannot move the root storage");
    std::string FromName = From.back(), ToName = To.back();
    From.pop_back(), To.pop_back();
    TDocStorage FromFolder(this, Join(From), false);
    // FromFolder is registered by now, so when both paths lie in one folder this node shares its
    // storage instead of opening the folder again.
    TDocStorage ToFolder(this, Join(To), false);
    FromFolder.fStorage->MoveElementTo(FromName, *ToFolder.fStorage, ToName, false);
}

void TDocStorage::CopyTo(TDocStorage* Dest) {
    if (!fStorage || !Dest || !Dest->fStorage) throw EInvalidOperation("copy between unopened storages");
    fStorage->CopyTo(*Dest->fStorage);
}

void TDocStorage::GetNames(TStrings* List, CfType Type) {
    if (!fStorage) return;
    for (auto& E : fStorage->Elements())
        if (E.Type == Type) List->Add(E.Name);
}

void TDocStorage::GetStorageNames(TStrings* List) {
    GetNames(List, CfType::Storage);
}
void TDocStorage::GetStreamNames(TStrings* List) {
    GetNames(List, CfType::Stream);
}

std::string GetStorageFileName(TDocStorage* Node) {
    if (!Node || !Node->Root() || !Node->Root()->Storage()) return "";
    return Node->Root()->Storage()->Stat().Name;
}

// ---- roots ----

TRootStorage::TRootStorage(IStorage Storage, uint16_t Mode) {
    SetStorage(std::move(Storage), ModeToSTGM(Mode));
}

TRootStorage::~TRootStorage() {
    // Nodes should be gone first; any left behind must not reach back into a freed root.
    for (TDocStorage* Node : fOpenNodes) Node->fRoot = nullptr;
}

void TRootStorage::SetStorage(IStorage Storage, uint32_t Flags) {
    fStorage = std::move(Storage);
    // The root is its own one-element chain and its own fRoot, so node methods work on it
    // unchanged. It does not enter fOpenNodes; OpenChain adds its storage directly.
    fChain = {fStorage};
    fRoot = this;
    fFlags = Flags;
}

TDateTime TRootStorage::GetModifiedTime() {
    if (!fStorage) return 0;
    return CfFileTimeToDateTime(fStorage->Stat().ModificationTime);
}

bool TRootStorage::GetModified() {
    TDateTime Time = GetModifiedTime();
    uint64_t Changes = fStorage ? fStorage->ChangeCount() : 0;
    // The forced flag, the time and the change count are separate signals, and one of them is
    // enough.
    return fForcedModified || Time != fRecordedTime || Changes != fRecordedChanges;
}

void TRootStorage::SetModified(bool Value) {
    if (Value) {
        fRecordedTime = 0;
        // The flag holds the state until SetModified(false), whatever the time and the count say.
        fForcedModified = true;
        return;
    }
    fRecordedTime = GetModifiedTime();
    fRecordedChanges = fStorage ? fStorage->ChangeCount() : 0;
    fForcedModified = false;
}

void TRootStorage::Commit() {
    if (fStorage) fStorage->Commit();
}

TFileStorage::TFileStorage(const std::string& FileName, uint16_t Mode) {
    if (Mode == kModeCreate) {
        // The flags leave out STGM_CREATE on purpose: Open passes the root's flags to OpenChain,
        // which would otherwise create the folders of every later node instead of opening them.
        SetStorage(CfStorage::CreateFile(FileName, CfShare::Exclusive),
                   STGM_SHARE_EXCLUSIVE | STGM_READWRITE);
        fStorage->Commit(); // the new, empty file replaces the old one now
    } else {
        uint32_t Flags = ModeToSTGM(Mode);
        SetStorage(CfStorage::OpenFile(FileName, AccessOf(Flags), ShareOf(Flags)), Flags);
    }
    // Takes the baseline after the commit above, so a newly created file does not start as
    // modified.
    SetModified(false);
}

TTemporaryStorage::TTemporaryStorage() {
    SetStorage(CfStorage::CreateTemporary("qzt"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE);
}

void TTemporaryStorage::LoadFromFile(const std::string& FileName) {
    // Open nodes hold storages of the old copy in their chains. Streams and name lists own nodes
    // too, so they also have to be closed before loading.
    if (!fOpenNodes.empty()) throw EInvalidOperation("nodes of the working copy are still open");
    SetStorage(CfStorage::OpenTemporaryCopy(FileName, "qzt"), STGM_SHARE_EXCLUSIVE | STGM_READWRITE);
    SetModified(false);
}

void TTemporaryStorage::SaveToFile(const std::string& FileName) {
    // Nothing reaches the target until the whole new file is written and synced.
    auto Out = CfStorage::CreateFile(FileName, CfShare::Exclusive);
    fStorage->CopyTo(*Out);
    Out->Commit();
    Out.reset();
    // Reached only when the copy and the commit succeeded; after a failed save the working copy
    // keeps its modified state.
    SetModified(false);
}

// ---- TDocStream ----

TDocStream::TDocStream(TDocStorage* Node, const std::string& RelPath, uint16_t Mode) {
    uint32_t Flags = ModeToSTGM(Mode);
    if (!Node || !Node->Root()) throw EInvalidOperation("stream on a node without a root");
    auto Elems = PathElements(NormalizePath(RelPath, Node->Path()));
    if (Elems.empty()) throw EOleSysError(STG_E_INVALIDNAME, "a stream needs a name");
    std::string Name = Elems.back();
    Elems.pop_back();
    // The stream keeps its own node on the folder, so it does not depend on the lifetime of Node,
    // only on the root's. When creating, missing folders on the way are created as well.
    fNode = std::make_unique<TDocStorage>(Node, Join(Elems), Mode == kModeCreate);
    fStream = Mode == kModeCreate ? fNode->Storage()->CreateStream(Name, true)
                                  : fNode->Storage()->OpenStream(Name, AccessOf(Flags));
}

TDocStream::~TDocStream() {
    // Members are destroyed in reverse order of declaration, which would release the folder first;
    // the explicit resets let go of the stream before its folder.
    fStream.reset();
    fNode.reset();
}

int64_t TDocStream::Read(void* Buffer, int64_t Count) {
    return Count <= 0 ? 0 : fStream->Read(Buffer, Count);
}

int64_t TDocStream::Write(const void* Buffer, int64_t Count) {
    return Count <= 0 ? 0 : fStream->Write(Buffer, Count);
}

int64_t TDocStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    CfOrigin O = Origin == soBeginning ? CfOrigin::Beginning
                 : Origin == soCurrent ? CfOrigin::Current
                                       : CfOrigin::End;
    return fStream->Seek(Offset, O);
}

int64_t TDocStream::Size() {
    return int64_t(fStream->Size());
}

void TDocStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) throw EOleSysError(STG_E_INVALIDPARAMETER, "negative stream size");
    // Moves the position to the new end before resizing. TDocNameList::Save relies on this: after
    // SetSize(0) it writes from offset 0.
    Seek(NewSize, soBeginning);
    fStream->SetSize(uint64_t(NewSize));
}

// ---- name lists ----

TDocNameList::TDocNameList(TDocStorage* Node, const std::string& Path) {
    if (!Node || !Node->Root()) throw EInvalidOperation("name list on a node without a root");
    auto Elems = PathElements(Path);
    // The list's own stream name is the prefix of its items: a list stored as "\Data\Doc" names
    // its elements Doc0, Doc1 and so on, in the folder "\Data".
    fPrefix = Elems.empty() ? std::string() : Elems.back();
    // Mode 0 reads, for a root that cannot be written; mode 2 reads and writes an existing list;
    // otherwise the stream is created, along with missing folders.
    if (!Node->Root()->Writable())
        fListStream = std::make_unique<TDocStream>(Node, Path, 0);
    else if (Node->StreamExists(Path))
        fListStream = std::make_unique<TDocStream>(Node, Path, 2);
    else
        fListStream = std::make_unique<TDocStream>(Node, Path, kModeCreate);
    // An empty stream, such as one just created, has no counter to read; the list then starts
    // without items and at counter 0.
    if (fListStream->Size() > 0) {
        fListStream->SetPosition(0);
        LoadFromStream(fListStream.get());
    }
}

TDocNameList::~TDocNameList() = default;

namespace {

// The number N of a name Prefix + N (decimal digits only, Prefix matched as element names
// compare), or -1.
int64_t NumberOfName(const std::string& Name, const std::string& Prefix) {
    // At least one digit and at most ten, so the sum below stays far inside 64 bits. With the
    // prefix Doc, "Doc" gives -1 and "Doc007" gives 7.
    if (Name.size() <= Prefix.size() || Name.size() > Prefix.size() + 10) return -1;
    if (!SameName(Name.substr(0, Prefix.size()), Prefix)) return -1;
    int64_t N = 0;
    for (size_t I = Prefix.size(); I < Name.size(); ++I) {
        if (Name[I] < '0' || Name[I] > '9') return -1;
        N = N * 10 + (Name[I] - '0');
    }
    return N;
}

} // namespace

void TDocNameList::LoadFromStream(TStream* Stream) {
    // Setting the text triggers the change notifications, and without this flag Save would
    // truncate and rewrite the stream in the middle of loading it.
    fLoading = true;
    try {
        uint8_t C[4];
        Stream->ReadBuffer(C, 4);
        // The counter is stored lowest byte first and assembled by hand, so the result does not
        // depend on the machine's byte order; the rest of the stream is code page 932 text.
        int32_t Counter =
            int32_t(uint32_t(C[0]) | uint32_t(C[1]) << 8 | uint32_t(C[2]) << 16 | uint32_t(C[3]) << 24);
        std::string Bytes(size_t(std::max<int64_t>(0, Stream->Size() - Stream->Position())), '\0');
        if (!Bytes.empty()) Stream->ReadBuffer(Bytes.data(), int64_t(Bytes.size()));
        SetText(Cp932ToUtf8(Bytes));
        // A counter from a file is not trusted to lie above the numbers already given out.
        int64_t Next = std::max<int64_t>(Counter, 0);
        // A foreign name gives -1 + 1 = 0 and changes nothing. With a stored counter of 3 and the
        // items Doc1 and Doc7, Next becomes 8.
        for (int I = 0; I < Count(); ++I) Next = std::max(Next, NumberOfName(Strings(I), fPrefix) + 1);
        // Ten digits can exceed 32 bits; the capped value is the one AddNewName takes as the end
        // of the numbers.
        fCounter = int32_t(std::min<int64_t>(Next, INT32_MAX));
    } catch (...) {
        fLoading = false;
        throw;
    }
    fLoading = false;
}

void TDocNameList::SaveToStream(TStream* Stream) {
    std::string Out(4, '\0');
    for (int I = 0; I < 4; ++I) Out[size_t(I)] = char(uint32_t(fCounter) >> (8 * I));
    for (int I = 0; I < Count(); ++I) Out += Utf8ToCp932(Strings(I)) + "\r\n";
    Stream->WriteBuffer(Out.data(), int64_t(Out.size()));
}

void TDocNameList::Save() {
    if (!fListStream || fLoading) return;
    // The whole list is rewritten, so it is cut to nothing first; a shorter list would otherwise
    // leave old names behind its end.
    fListStream->SetSize(0);
    SaveToStream(fListStream.get());
}

void TDocNameList::Changed() {
    // Within an update the changes are only collected; SetUpdateState saves them once at the end.
    if (UpdateCount() == 0) Save();
}

void TDocNameList::SetUpdateState(bool Updating) {
    if (!Updating) Save();
}

bool TDocNameList::NameTaken(const std::string& Name) {
    for (int I = 0; I < Count(); ++I)
        if (SameName(Strings(I), Name)) return true;
    TDocStorage* Folder = fListStream->Node();
    // Streams and storages share the folder's names, so a number is free only when neither kind
    // uses it.
    return Folder->StreamExists(Name) || Folder->StorageExists(Name);
}

int TDocNameList::AddNewName() {
    // An element that is there already (listed or not) is never replaced by a new one.
    while (fCounter < INT32_MAX && NameTaken(fPrefix + std::to_string(fCounter))) ++fCounter;
    // INT32_MAX marks exhaustion and is not given out itself, which also keeps the increment below
    // from overflowing.
    if (fCounter == INT32_MAX) throw EInvalidOperation("the name list has no numbers left");
    // Without the update, Add would save the list at once with the old counter. Inside it,
    // EndUpdate writes the new name and the increased counter together. With counter 2 and an
    // unlisted stream Doc2, Doc3 is added and 4 is saved.
    BeginUpdate();
    int Index;
    try {
        Index = Add(fPrefix + std::to_string(fCounter));
        ++fCounter;
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return Index;
}

std::string TDocNameList::ItemName(int Index) const {
    std::string Name = Strings(Index);
    CfCheckName(Name); // one element: no "\", ".", ".." or overlong names from a damaged list
    return Name;
}

void TDocNameList::DeleteElement(int Index) {
    fListStream->Node()->DeleteElement(ItemName(Index));
}

std::string TDocNameList::GetPath(int Index) {
    return JoinPath(fListStream->Node()->Path(), ItemName(Index));
}

std::unique_ptr<TDocStream> TDocStreamList::OpenStream(int Index, uint16_t Mode) {
    return std::make_unique<TDocStream>(fListStream->Node(), ItemName(Index), Mode);
}

bool TDocStreamList::StreamExists(int Index) {
    if (Index < 0 || Index >= Count()) return false;
    try {
        // A name that ItemName refuses with an EOleSysError counts as a missing stream, so one bad
        // item does not stop a caller that walks the list.
        return fListStream->Node()->StreamExists(ItemName(Index));
    } catch (const EOleSysError&) {
        return false;
    }
}

void TDocStreamList::DeleteStream(int Index) {
    // The element goes first: if that raises, the item stays in the list. An element that is
    // already missing raises nothing, and its item is removed all the same.
    DeleteElement(Index);
    Delete(Index);
}

std::unique_ptr<TDocStorage> TDocStorageList::OpenStorage(int Index, bool CreateIfMissing) {
    return std::make_unique<TDocStorage>(fListStream->Node(), ItemName(Index), CreateIfMissing);
}

void TDocStorageList::DeleteStorage(int Index) {
    // Same order as in DeleteStream, so a storage that could not be destroyed stays listed.
    DeleteElement(Index);
    Delete(Index);
}

} // namespace pemtrix
