/*
 * Keeps a paper library as a tree of named storages and streams in a temporary working copy. The
 * constructor loads the file, the purpose list and then the papers; later changes go into the
 * working copy at once and reach the file through Commit. Papers are looked up by name, while
 * their order is that of their stream names. TPapersV2 adds an update stamp, two text lists that
 * save themselves, and stores of extra records keyed by paper name. MergePaperLibraries carries
 * papers and their records into another library, reading the whole source before it writes.
 */
#include "papers/UPapers.h"

#include "framework/UAppFrame.h"
#include "platform/base/Codec.h"
#include "platform/base/DateUtils.h"
#include "platform/base/ScopeExit.h"
#include "platform/streaming/ComponentStream.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <map>

namespace pemtrix {

namespace {

const char* const PapersStorage = "Papers";
const char* const PurposeListPath = "PurposeList\\PurposeList";
const char* const UpdateInfoPath = "UpdateInfo\\UpdateInfo";
const char* const GroupListPath = "GroupList\\GroupList";
const char* const CompanyListPath = "CompanyList\\CompanyList";
const char* const GlobalInfoStorage = "GlobalInfo";
const char* const ImageInfoStream = "ImageInfo";
const char* const NotSetMaker = "未設定";

// Element names as the format allows them; names of a damaged file that are not are passed over.
bool IsElementName(const std::string& Name) {
    try {
        CfCheckName(Name);
        return true;
    } catch (const EOleSysError&) {
        return false;
    }
}

std::vector<std::string> ElementNames(TDocStorage* Storage, bool Streams) {
    TStringList names;
    if (Streams)
        Storage->GetStreamNames(&names);
    else
        Storage->GetStorageNames(&names);
    std::vector<std::string> out;
    for (int i = 0; i < names.Count(); ++i)
        if (IsElementName(names[i])) out.push_back(names[i]);
    return out;
}

// The next number after the highest numbered name (1 when there is none).
uint32_t NextNumber(const std::vector<std::string>& Names) {
    uint32_t highest = 0;
    for (const std::string& n : Names) {
        uint32_t v;
        // Names that are not numbered element names are passed over. Gaps are not filled: with 2
        // and 7 taken, the next number is 8.
        if (ParseNumberedElementName(n, v)) highest = std::max(highest, v);
    }
    // One more than the highest uint32_t would wrap to 0, so this fails instead.
    if (highest == UINT32_MAX) throw Exception("No numbers left for a new element");
    return highest + 1;
}

std::string ReadStreamBytes(TDocStorage* Root, const std::string& Path) {
    TDocStream s(Root, Path, 0);
    std::string bytes(size_t(s.Size()), '\0');
    if (!bytes.empty()) s.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

void WriteStreamBytes(TDocStorage* Root, const std::string& Path, const std::string& Bytes) {
    TDocStream s(Root, Path, kModeCreate);
    // The stream is created even when there are no bytes, so an empty list still exists as a
    // stream at the next opening.
    if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

// CP932 lines ended by CR LF.
std::string LinesToBytes(const TStrings* Lines) {
    std::string out;
    // The last line gets its line end too, and an empty list gives no bytes at all.
    for (int i = 0; i < Lines->Count(); ++i) out += Utf8ToCp932Lossy(Lines->Strings(i)) + "\r\n";
    return out;
}

void WriteComponentTo(TDocStorage* Root, const std::string& Path, TComponent* C) {
    TDocStream s(Root, Path, kModeCreate);
    WriteComponent(&s, C);
}

[[noreturn]] void InfoUpdateError(const std::string& Name) {
    throw Exception(Format("用紙情報更新エラー(%s)", Name));
}

// A text list kept in a stream of the library, rewritten after every change.
class TStoredStringList : public TStringList {
public:
    // Root is not owned and must outlive the list, which writes to it on every change.
    TStoredStringList(TDocStorage* Root, std::string Path) : FRoot(Root), FPath(std::move(Path)) {}
    void Load() {
        // SetText triggers Changed, which without this flag would delete and rewrite the stream
        // that was just read. The guard resets the flag even when reading throws.
        FLoading = true;
        ScopeExit done([this] { FLoading = false; });
        SetText(Cp932ToUtf8(ReadStreamBytes(FRoot, FPath)));
    }
    void Save() {
        // This is also reached from OpenStoredList when there is no stream yet, so deleting an
        // absent element must be allowed.
        FRoot->DeleteElement(FPath);
        WriteStreamBytes(FRoot, FPath, LinesToBytes(this));
    }

protected:
    void Changed() override {
        TStringList::Changed();
        // Inside an update block nothing is written; SetUpdateState saves once when the block
        // ends.
        if (UpdateCount() == 0 && !FLoading) Save();
    }
    void SetUpdateState(bool Updating) override {
        TStringList::SetUpdateState(Updating);
        if (!Updating && !FLoading) Save();
    }

private:
    TDocStorage* FRoot;
    std::string FPath;
    bool FLoading = false;
};

std::unique_ptr<TStringList> OpenStoredList(TDocStorage* Root, const std::string& Path) {
    auto list = std::make_unique<TStoredStringList>(Root, Path);
    // A list without a stream is saved at once, so opening a library also completes it with empty
    // lists.
    if (Root->StreamExists(Path))
        list->Load();
    else
        list->Save();
    return list;
}

using TElements = std::vector<std::pair<std::string, std::string>>;

TElements ReadGlobalInfo(TPapers* Source) {
    TElements out;
    TTemporaryStorage* root = Source->Storage();
    if (!root->StorageExists(GlobalInfoStorage)) return out;
    TDocStorage global(root, GlobalInfoStorage, false);
    // The bytes are carried as they are, without a code page conversion, so a copy is exact
    // whatever an element holds.
    for (const std::string& name : ElementNames(&global, true))
        out.emplace_back(name, ReadStreamBytes(&global, name));
    return out;
}

void WriteGlobalInfo(TPapers* Target, const TElements& Elements) {
    // With nothing to copy, the storage is not even created. Elements the target has and the
    // source lacks stay in place.
    if (Elements.empty()) return;
    TDocStorage global(Target->Storage(), GlobalInfoStorage, true);
    for (const auto& [name, bytes] : Elements) WriteStreamBytes(&global, name, bytes);
}

} // namespace

// ---- TPaperUpdate -------------------------------------------------------------------------------

void TPaperUpdate::DeclareProperties(TPropertyBuilder<TPaperUpdate>& p) {
    p.Int("PPRNo", &TPaperUpdate::PPRNo, &TPaperUpdate::PPRNo);
    p.DateTime("LastUpdate", &TPaperUpdate::LastUpdate, &TPaperUpdate::LastUpdate);
}

void TPaperUpdate::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TPaperUpdate*>(Source)) {
        PPRNo = s->PPRNo;
        LastUpdate = s->LastUpdate;
        return;
    }
    TComponent::Assign(Source);
}

// ---- TPapers ------------------------------------------------------------------------------------

TPapers::TPapers(const std::string& FileName, bool ReadOnly)
    : FFileName(FileName), FReadOnly(ReadOnly), FStorage(std::make_unique<TTemporaryStorage>()),
      FPurposeList(std::make_unique<TPurposeList>()) {
    // A missing file is no error: the library then starts empty.
    if (!FileName.empty() && QFileInfo(QString::fromStdString(FileName)).isFile())
        FStorage->LoadFromFile(FileName);
    // The purposes must be there before the papers, because LoadPaper merges them into each paper.
    ReadPurposeList();
    // Opened only after LoadFromFile has filled the working copy, and created when the file had
    // none.
    FPaperStorage = std::make_unique<TDocStorage>(FStorage.get(), PapersStorage, true);
    for (const std::string& name : ElementNames(FPaperStorage.get(), true)) LoadPaper(name);
    SortPapers();
}

TPapers::~TPapers() {
    FPapers.clear();
    // This storage was opened inside FStorage, so it is released while FStorage still exists.
    FPaperStorage.reset();
}

TPaperInfo* TPapers::GetPaper(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return FPapers[size_t(Index)].Paper.get();
}

void TPapers::SortPapers() {
    // The stream names alone decide the order, compared without regard to case. Moving a paper
    // therefore means renaming its stream, as ChangeOrder does.
    std::stable_sort(FPapers.begin(), FPapers.end(),
                     [](const Entry& a, const Entry& b) { return CompareText(a.Stream, b.Stream) < 0; });
}

void TPapers::LoadPaper(const std::string& StreamName) {
    TDocStream s(FPaperStorage.get(), StreamName, 0);
    std::unique_ptr<TPaperInfo> paper = ReadPaperComponent(&s);
    // The paper gets the library's purposes here; StorePaper merges in the other direction.
    paper->PurposeList()->MergeFrom(FPurposeList.get());
    FPapers.push_back({StreamName, std::move(paper)});
}

void TPapers::ReadPurposeList() {
    if (FStorage->StreamExists(PurposeListPath)) {
        TDocStream s(FStorage.get(), PurposeListPath, 0);
        FPurposeList->LoadFromStream(&s);
    } else {
        FPurposeList->SetDefaults();
    }
}

void TPapers::WritePurposeList() {
    FStorage->DeleteElement(PurposeListPath);
    TDocStream s(FStorage.get(), PurposeListPath, kModeCreate);
    FPurposeList->SaveToStream(&s);
}

void TPapers::SetPurposeList(TPurposeList* List) {
    FPurposeList->Assign(List);
    WritePurposeList();
}

int TPapers::IndexOfPaper(const std::string& Name) const {
    // The comparison is case-sensitive, and the first paper of a name wins.
    for (size_t i = 0; i < FPapers.size(); ++i)
        if (FPapers[i].Paper->PaperName() == Name) return int(i);
    return -1;
}

void TPapers::GetGroupNames(TStrings* Strings) const {
    // Strings is not cleared first, so names the caller already put there are kept and not added
    // twice.
    for (const Entry& e : FPapers)
        if (Strings->IndexOf(e.Paper->GroupName()) < 0) Strings->Add(e.Paper->GroupName());
}

void TPapers::WritePaperStream(TPaperInfo* Paper, const std::string& Stream) {
    // The library keeps papers in portrait form, with their purposes.
    ScopeExit restore([Paper, landscape = Paper->Landscape(), store = Paper->StorePurposeList] {
        // The paper belongs to the caller and is changed only for writing; both settings are put
        // back even when the writing throws.
        Paper->SetLandscape(landscape);
        Paper->StorePurposeList = store;
    });
    Paper->SetLandscape(false);
    Paper->StorePurposeList = true;
    // The new stream is written whole before the old one goes.
    const std::string fresh = Stream + "~";
    try {
        TDocStream s(FPaperStorage.get(), fresh, kModeCreate);
        WriteComponent(&s, Paper);
    } catch (...) {
        // A failure to remove the half-written stream is swallowed, so that the caller gets the
        // error that stopped the writing.
        try {
            FPaperStorage->DeleteElement(fresh);
        } catch (const Exception&) {
        }
        throw;
    }
    // The old stream has to go before the new one can take its name. Until here it is untouched,
    // so a failed write leaves the stored paper as it was.
    FPaperStorage->DeleteElement(Stream);
    FPaperStorage->MoveElement(fresh, Stream);
}

void TPapers::StorePaper(TPaperInfo* Paper) {
    // The library's purpose list is written again only when the merge reports a change.
    if (FPurposeList->MergeFrom(Paper->PurposeList())) WritePurposeList();
    const int i = IndexOfPaper(Paper->PaperName());
    std::string stream;
    if (i >= 0) {
        // A paper of a known name keeps its stream and with it its place; a new one gets a number
        // above all others.
        stream = FPapers[size_t(i)].Stream;
    } else {
        std::vector<std::string> names;
        for (const Entry& e : FPapers) names.push_back(e.Stream);
        stream = NumberedElementName(NextNumber(names));
    }
    WritePaperStream(Paper, stream);
    // The list holds a clone, so the caller keeps its paper and later changes to it do not reach
    // the library.
    std::unique_ptr<TPaperInfo> copy = ClonePaper(Paper);
    if (i >= 0) {
        FPapers[size_t(i)].Paper = std::move(copy);
    } else {
        FPapers.push_back({stream, std::move(copy)});
        SortPapers();
    }
}

void TPapers::DeletePaper(int Index) {
    // The result is not needed: the call throws on a bad index before anything is deleted.
    GetPaper(Index);
    FPaperStorage->DeleteElement(FPapers[size_t(Index)].Stream);
    FPapers.erase(FPapers.begin() + Index);
}

void TPapers::ChangeOrder(const TStrings* Names) {
    // Names must be a permutation of the papers' names: checked before anything changes.
    const int count = GetCount();
    std::vector<int> order;
    std::vector<bool> taken(size_t(count), false);
    if (Names->Count() != count) throw Exception("Bad paper name");
    for (int k = 0; k < count; ++k) {
        // An unknown name gives -1, and a name listed twice finds the same paper again, which
        // taken reveals. As the counts are equal, passing every round means that each paper is
        // named once.
        const int i = IndexOfPaper(Names->Strings(k));
        if (i < 0 || taken[size_t(i)]) throw Exception("Bad paper name");
        taken[size_t(i)] = true;
        order.push_back(i);
    }
    std::vector<std::string> names;
    for (const Entry& e : FPapers) names.push_back(e.Stream);
    // New numbers start above the highest in use, so no renamed stream can meet one still waiting:
    // papers 1, 2 and 3 become 4, 5 and 6 in the new order. The 64-bit sum lets the check below
    // see an overflow.
    const uint64_t first = NextNumber(names);
    if (first + uint64_t(count) - 1 > UINT32_MAX) throw Exception("No numbers left for a new element");
    // The entries are sorted on every way out, so after a failed move the list still matches the
    // stream names reached so far.
    ScopeExit resort([this] { SortPapers(); });
    for (int k = 0; k < count; ++k) {
        Entry& e = FPapers[size_t(order[size_t(k)])];
        const std::string renamed = NumberedElementName(uint32_t(first + uint64_t(k)));
        FPaperStorage->MoveElement(e.Stream, renamed);
        // The entry takes the new name only after the move succeeded, so it always points to an
        // existing stream.
        e.Stream = renamed;
    }
}

bool TPapers::Modified() {
    return FStorage->GetModified();
}

void TPapers::SetModified() {
    FStorage->SetModified(true);
}

void TPapers::Commit() {
    // A read-only library or one without a file name can be changed in memory, but is never
    // written out.
    if (FReadOnly || FFileName.empty() || !Modified()) return;
    FStorage->SaveToFile(FFileName);
}

// ---- TExtraInfoBase -----------------------------------------------------------------------------

TExtraInfoBase::~TExtraInfoBase() = default;

// ---- TExInfoBase --------------------------------------------------------------------------------

void TExInfoBase::Attach(std::unique_ptr<TDocStorage> Storage) {
    FStorage = std::move(Storage);
    // Only the names are read now; FindStreamName reads the records when a search needs them.
    FNames = ElementNames(FStorage.get(), true);
    FCache.clear();
    FCached = 0;
}

const TExInfoBase::Cached* TExInfoBase::CacheFind(const std::string& PaperName) const {
    for (const Cached& c : FCache)
        if (c.Info->PaperName() == PaperName) return &c;
    return nullptr;
}

std::string TExInfoBase::FindStreamName(const std::string& PaperName) {
    if (const Cached* c = CacheFind(PaperName)) return c->Stream;
    // The first FCached names are those of the records in FCache, so a search resumes where the
    // last one stopped. With three streams and the paper in the second, the first search reads two
    // and a repeat reads none.
    while (FCached < FNames.size()) {
        const std::string& stream = FNames[FCached];
        std::unique_ptr<TExPaperInfo> info;
        try {
            TDocStream s(FStorage.get(), stream, 0);
            info = ReadCheckedComponent<TExPaperInfo>(&s);
        } catch (const Exception&) {
            InfoUpdateError(stream);
        }
        // Records are keyed by paper name, so a second record of the same name is reported as an
        // error instead of being hidden by the first.
        if (CacheFind(info->PaperName())) InfoUpdateError(info->PaperName());
        const bool found = info->PaperName() == PaperName;
        FCache.push_back({stream, std::move(info)});
        ++FCached;
        if (found) return stream;
    }
    return {};
}

std::string TExInfoBase::NewStreamName() const {
    return NumberedElementName(NextNumber(FNames));
}

void TExInfoBase::DeleteInfo(const std::string& PaperName) {
    const std::string stream = FindStreamName(PaperName);
    if (stream.empty()) return;
    FStorage->DeleteElement(stream);
    FNames.erase(std::find(FNames.begin(), FNames.end(), stream));
    // A found stream is always among the names already read, so that part of FNames shrinks by one
    // along with the cache.
    --FCached;
    FCache.erase(
        std::find_if(FCache.begin(), FCache.end(), [&](const Cached& c) { return c.Stream == stream; }));
}

void TExInfoBase::StoreInfo(TExtraPaperInfo* Info) {
    auto* ex = dynamic_cast<TExPaperInfo*>(Info);
    if (!ex) throw EConvertError("Invalid class typecast");
    // The old record goes first, so storing an empty one amounts to deleting it.
    DeleteInfo(ex->PaperName());
    if (ex->IsEmpty()) return;
    const std::string stream = NewStreamName();
    WriteComponentTo(FStorage.get(), stream, ex);
    auto copy = std::make_unique<TExPaperInfo>(nullptr);
    copy->Assign(ex);
    // Inserted at the end of the names already read, not at the end of the list, because the new
    // record goes straight into the cache. Appending it would break the match that FindStreamName
    // relies on.
    FNames.insert(FNames.begin() + long(FCached), stream);
    FCache.push_back({stream, std::move(copy)});
    ++FCached;
}

std::unique_ptr<TExtraPaperInfo> TExInfoBase::FindInfo(const std::string& PaperName) {
    if (FindStreamName(PaperName).empty()) return nullptr;
    auto copy = std::make_unique<TExPaperInfo>(nullptr);
    // The search above has put the record into the cache, so CacheFind cannot return null here.
    // The caller gets a copy and cannot alter the cached record.
    copy->Assign(CacheFind(PaperName)->Info.get());
    return copy;
}

std::unique_ptr<TExtraPaperInfo> TExInfoBase::GetInfo(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    const std::string& stream = FNames[size_t(Index)];
    if (!FStorage->StreamExists(stream)) return nullptr;
    TDocStream s(FStorage.get(), stream, 0);
    // Read from the stream and not from the cache, so going through the records by index does not
    // move the search forward.
    return ReadCheckedComponent<TExtraPaperInfo>(&s);
}

// ---- TImageInfoBase -----------------------------------------------------------------------------

void TImageInfoBase::Attach(std::unique_ptr<TDocStorage> Storage) {
    FStorage = std::move(Storage);
    FNames = ElementNames(FStorage.get(), false);
}

std::unique_ptr<TExtraPaperInfo> TImageInfoBase::ReadEntry(const std::string& Name, bool WithLabels) {
    TDocStorage entry(FStorage.get(), Name, false);
    // An entry storage without its info stream counts as holding no record, and the callers must
    // expect null.
    if (!entry.StreamExists(ImageInfoStream)) return nullptr;
    std::unique_ptr<TExtraPaperInfo> info;
    {
        // The block closes the stream before the labels are read from the same storage.
        TDocStream s(&entry, ImageInfoStream, 0);
        info = ReadCheckedComponent<TExtraPaperInfo>(&s);
    }
    if (auto* image = dynamic_cast<TImagePaperInfo*>(info.get()); image && WithLabels)
        image->LoadLabels(&entry);
    return info;
}

std::string TImageInfoBase::FindStorageName(const std::string& PaperName) {
    for (const std::string& name : FNames) {
        std::unique_ptr<TExtraPaperInfo> info;
        try {
            // The labels are left out because only the name matters here. Nothing is cached, so
            // each search reads the entries again up to the match.
            info = ReadEntry(name, false);
        } catch (const Exception&) {
            InfoUpdateError(name);
        }
        if (info && info->PaperName() == PaperName) return name;
    }
    return {};
}

void TImageInfoBase::DeleteInfo(const std::string& PaperName) {
    const std::string name = FindStorageName(PaperName);
    if (name.empty()) return;
    FStorage->DeleteElement(name);
    FNames.erase(std::find(FNames.begin(), FNames.end(), name));
}

void TImageInfoBase::StoreInfo(TExtraPaperInfo* Info) {
    DeleteInfo(Info->PaperName());
    if (Info->IsEmpty()) return;
    // The old entry is already gone from FNames, so its number may be used again: replacing the
    // record in 5 when 4 is the next highest gives 5 once more.
    const std::string name = NumberedElementName(NextNumber(FNames));
    TDocStorage entry(FStorage.get(), name, true);
    WriteComponentTo(&entry, ImageInfoStream, Info);
    if (auto* image = dynamic_cast<TImagePaperInfo*>(Info)) image->SaveLabels(&entry);
    // The name is listed only after everything was written.
    FNames.push_back(name);
}

std::unique_ptr<TExtraPaperInfo> TImageInfoBase::FindInfo(const std::string& PaperName) {
    const std::string name = FindStorageName(PaperName);
    return name.empty() ? nullptr : ReadEntry(name, true);
}

std::unique_ptr<TExtraPaperInfo> TImageInfoBase::GetInfo(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    const std::string& name = FNames[size_t(Index)];
    if (!FStorage->StorageExists(name)) return nullptr;
    return ReadEntry(name, true);
}

// ---- TPapersV2 ----------------------------------------------------------------------------------

TPapersV2::TPapersV2(const std::string& FileName, bool ReadOnly) : TPapers(FileName, ReadOnly) {
    // Called for their effect: each reads its element, or creates it in the working copy when it
    // is absent.
    GetUpdateInfo();
    GetGroupList();
    GetCompanyList();
}

TPapersV2::~TPapersV2() {
    // The stores' storages and the lists go before the working copy they live in.
    FStores.clear();
    FGroupList.reset();
    FCompanyList.reset();
}

TPaperUpdate* TPapersV2::GetUpdateInfo() {
    if (FUpdateInfo) return FUpdateInfo.get();
    auto stamp = std::make_unique<TPaperUpdate>(nullptr);
    if (Storage()->StreamExists(UpdateInfoPath)) {
        TDocStream s(Storage(), UpdateInfoPath, 0);
        stamp->Assign(ReadCheckedComponent<TPaperUpdate>(&s).get());
    } else {
        WriteComponentTo(Storage(), UpdateInfoPath, stamp.get());
    }
    FUpdateInfo = std::move(stamp);
    return FUpdateInfo.get();
}

void TPapersV2::WriteUpdateInfo(TPaperUpdate* Stamp) {
    Storage()->DeleteElement(UpdateInfoPath);
    WriteComponentTo(Storage(), UpdateInfoPath, Stamp);
    // The stamp already handed out is updated in place, so pointers from GetUpdateInfo stay valid.
    GetUpdateInfo()->Assign(Stamp);
}

TStringList* TPapersV2::GetGroupList() {
    if (!FGroupList) FGroupList = OpenStoredList(Storage(), GroupListPath);
    return FGroupList.get();
}

TStringList* TPapersV2::GetCompanyList() {
    if (!FCompanyList) FCompanyList = OpenStoredList(Storage(), CompanyListPath);
    return FCompanyList.get();
}

void TPapersV2::AddExtraInfo(std::unique_ptr<TExtraInfoBase> Store) {
    // The store's kind is also the name of its storage, which is created when absent. The store
    // can be searched only after this call.
    Store->Attach(std::make_unique<TDocStorage>(Storage(), Store->Kind(), true));
    FStores.push_back(std::move(Store));
}

TExtraInfoBase* TPapersV2::FindExtraInfo(const std::string& Kind) const {
    for (const auto& s : FStores)
        if (SameText(s->Kind(), Kind)) return s.get();
    return nullptr;
}

std::unique_ptr<TExtraPaperInfo> TPapersV2::GetExtraPaperInfo(const std::string& Kind,
                                                              const std::string& PaperName) {
    if (PaperName.empty()) return nullptr;
    TExtraInfoBase* store = FindExtraInfo(Kind);
    return store ? store->FindInfo(PaperName) : nullptr;
}

void TPapersV2::SetExtraPaperInfo(const std::string& Kind, TExtraPaperInfo* Info) {
    if (!Info || Info->PaperName().empty()) return;
    if (TExtraInfoBase* store = FindExtraInfo(Kind)) store->StoreInfo(Info);
}

void TPapersV2::DeletePaper(int Index) {
    // The name is copied first because the base call destroys the paper that holds it. A bad index
    // throws here, before any extra record is deleted.
    const std::string name = GetPaper(Index)->PaperName();
    for (auto& s : FStores) s->DeleteInfo(name);
    TPapers::DeletePaper(Index);
}

void TPapersV2::MergeFrom(TPapersV2* Source, const TMergeProgress& Progress) {
    // Only the source's read-only papers are taken; its user papers stay behind.
    MergePaperLibraries(this, Source, false, Progress, true);
}

// ---- merging and the global lists ---------------------------------------------------------------

void MergePaperLibraries(TPapersV2* Target, TPapersV2* Source, bool UserPapers,
                         const TMergeProgress& Progress, bool SystemUpdate) {
    struct TPending {
        std::unique_ptr<TPaperInfo> Paper; // null: not merged
        std::vector<std::pair<TExtraInfoBase*, std::unique_ptr<TExtraPaperInfo>>> Infos;
    };
    // Everything is read from the source first.
    const int count = Source->GetCount();
    std::vector<TPending> pending(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TPaperInfo* paper = Source->GetPaper(i);
        // ReadOnly marks a system paper. Such papers pass only with SystemUpdate and the others
        // only with UserPapers; a skipped one leaves its Paper null.
        if (paper->ReadOnly() ? !SystemUpdate : !UserPapers) continue;
        TPending& p = pending[size_t(i)];
        p.Paper = ClonePaper(paper);
        for (int k = 0; k < Source->ExtraInfoCount(); ++k) {
            TExtraInfoBase* from = Source->ExtraInfo(k);
            TExtraInfoBase* to = Target->FindExtraInfo(from->Kind());
            // Records of a kind for which the target has no store are dropped.
            if (!to) continue;
            if (auto info = from->FindInfo(paper->PaperName())) p.Infos.emplace_back(to, std::move(info));
        }
    }
    TElements global;
    std::unique_ptr<TStringList> companies, groups;
    if (SystemUpdate) {
        global = ReadGlobalInfo(Source);
        companies = std::make_unique<TStringList>();
        companies->Assign(Source->GetCompanyList());
        groups = std::make_unique<TStringList>();
        groups->Assign(Source->GetGroupList());
    }

    for (int i = 0; i < count; ++i) {
        // Skipped papers are counted as well, so the progress always ends at count of count.
        if (Progress) Progress(i + 1, count);
        TPending& p = pending[size_t(i)];
        if (!p.Paper) continue;
        // A user paper never replaces a system paper of its name.
        if (!p.Paper->ReadOnly()) {
            int j = Target->IndexOfPaper(p.Paper->PaperName());
            if (j >= 0 && Target->GetPaper(j)->ReadOnly()) {
                // The name grows until it is free: with "A4" and "A4$" both in the target, the
                // user paper becomes "A4$$". A user paper that meets another user paper of its
                // name replaces it in StorePaper.
                std::string name = p.Paper->PaperName();
                while (Target->IndexOfPaper(name) >= 0) name += "$";
                p.Paper->SetPaperName(name);
            }
        }
        Target->StorePaper(p.Paper.get());
        for (auto& [store, info] : p.Infos) {
            // The records follow the paper if it was renamed above; under the old name they would
            // replace those of the system paper.
            info->SetPaperName(p.Paper->PaperName());
            store->StoreInfo(info.get());
        }
    }
    if (SystemUpdate) {
        TPaperUpdate stamp(nullptr);
        stamp.Assign(Target->GetUpdateInfo());
        // The date is that of this merge, while PPRNo is taken from the source.
        stamp.LastUpdate = Now();
        stamp.PPRNo = Source->GetUpdateInfo()->PPRNo;
        Target->WriteUpdateInfo(&stamp);
        // Assigning changes lists that save themselves, so their streams are rewritten with no
        // further call.
        Target->GetCompanyList()->Assign(companies.get());
        Target->GetGroupList()->Assign(groups.get());
        WriteGlobalInfo(Target, global);
    }
    Target->SetModified();
}

void CopyPaperGlobalInfo(TPapers* Target, TPapers* Source) {
    WriteGlobalInfo(Target, ReadGlobalInfo(Source));
}

void ReadPaperGlobalInfo(TPapers* Library, const std::string& Name, TStrings* Strings) {
    const std::string path = std::string(GlobalInfoStorage) + "\\" + Name;
    // When the element is absent, Strings keeps what it held.
    if (!IsElementName(Name) || !Library->Storage()->StreamExists(path)) return;
    Strings->SetText(Cp932ToUtf8(ReadStreamBytes(Library->Storage(), path)));
}

void WritePaperGlobalInfo(TPapers* Library, const std::string& Name, const TStrings* Strings) {
    // Reading passes over a bad name, but writing under one throws.
    CfCheckName(Name);
    WriteStreamBytes(Library->Storage(), std::string(GlobalInfoStorage) + "\\" + Name, LinesToBytes(Strings));
}

void CollectPaperMakersAndPurposes(TPapersV2* Library, TStrings* Makers, TStrings* Purposes) {
    // Makers is replaced by the library's list, whereas Purposes is only added to.
    Makers->Assign(Library->GetCompanyList());
    auto addOnce = [](TStrings* list, const std::string& s) {
        if (list->IndexOf(s) < 0) list->Add(s);
    };
    for (int i = 0; i < Library->GetCount(); ++i) {
        auto info = Library->GetExtraPaperInfo("ExtraInfos", Library->GetPaper(i)->PaperName());
        // The cast also gives null when there is no record at all; such a paper adds the unset
        // caption to the makers and nothing to the purposes.
        if (auto* ex = dynamic_cast<TExPaperInfo*>(info.get())) {
            addOnce(Makers, ex->Company);
            addOnce(Purposes, ex->Purpose);
        } else {
            addOnce(Makers, NotSetMaker);
        }
    }
}

std::unique_ptr<TPapersV2> CreateApplicationPapers() {
    // Without a file name the library starts empty, and Commit never writes it.
    auto papers = std::make_unique<TPapersV2>("", true);
    papers->AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
    papers->AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
    // The temporary paper lives until the end of this statement, which is enough because
    // StorePaper keeps a clone.
    papers->StorePaper(MakeDefaultPaper().get());
    // Without an application frame the path stays empty and the lists are not copied.
    const std::string shipped =
        CurrentAppFrame() ? CurrentAppFrame()->LocateDataFile(SystemPaperLibraryFile, "") : std::string();
    if (!shipped.empty()) {
        try {
            // The shipped library is opened only to copy its global lists and is closed again at
            // the end of the block; its papers are not merged here.
            TPapersV2 system(shipped, true);
            CopyPaperGlobalInfo(papers.get(), &system);
        } catch (const Exception&) {
            // Without the lists the paper selection puts every system paper into its default genre.
        }
    }
    return papers;
}

} // namespace pemtrix
