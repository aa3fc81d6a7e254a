/*
 * Keeps the settings of document sheets in memory and moves them to and from their storages.
 * TLabelSheetInfo holds one sheet and reads or writes its streams, with PaperHooks doing the work
 * that depends on the kind of paper. TLabelSheetList runs two parallel lists, the stored names and
 * the sheet objects, and must keep their indexes in step. Attach comes first; GetSheet then loads
 * sheets on demand, and changes reach the storage through SaveAll. The pattern functions build the
 * numbered names that SetUniqueName tries.
 */
#include "document/ULabelSheetInfo.h"

#include "document/UDocResource.h"
#include "document/UPaperHooks.h"
#include "framework/UDocFile.h"

namespace pemtrix {

// ---- TLabelSheetInfo ---------------------------------------------------------------------------

TLabelSheetInfo::TLabelSheetInfo(TComponent* Owner)
    : TComponent(Owner), FExPaperInfo(PaperHooks().CreateExPaperInfo()),
      FImagePaperInfo(PaperHooks().CreateImagePaperInfo()), FGuide(std::make_unique<TGuide>()),
      FGrid(std::make_unique<TGrid>()) {
    // A sheet whose storage has no "Info" keeps this grid size.
    FGrid->SetSize(50);
}

TLabelSheetInfo::~TLabelSheetInfo() = default;

// The paper and its two information objects are not declared here, because SaveTo gives them
// streams of their own.
void TLabelSheetInfo::DeclareProperties(TPropertyBuilder<TLabelSheetInfo>& p) {
    p.Object("Guide", &TLabelSheetInfo::Guide, &TLabelSheetInfo::SetGuide);
    p.Object("Grid", &TLabelSheetInfo::Grid, &TLabelSheetInfo::SetGrid);
    p.Int("CurrentLabelNo", &TLabelSheetInfo::CurrentLabelNo, &TLabelSheetInfo::SetCurrentLabelNo);
    p.Bool("SeparatelyDesign", &TLabelSheetInfo::SeparatelyDesign, &TLabelSheetInfo::SetSeparatelyDesign);
    p.Str("SheetName", &TLabelSheetInfo::SheetName, &TLabelSheetInfo::SetSheetName);
    p.Int("Month", &TLabelSheetInfo::Month, &TLabelSheetInfo::SetMonth);
    p.Int("Year", &TLabelSheetInfo::Year, &TLabelSheetInfo::SetYear);
    p.Int("MonthCount", &TLabelSheetInfo::MonthCount, &TLabelSheetInfo::SetMonthCount).Default(1);
}

void TLabelSheetInfo::SetSheetName(const std::string& Value) {
    if (Value == FSheetName) return;
    FSheetName = Value;
    FModified = true;
}

void TLabelSheetInfo::SetMonth(int Value) {
    if (Value == FMonth) return;
    FMonth = Value;
    FModified = true;
}

void TLabelSheetInfo::SetYear(int Value) {
    if (Value == FYear) return;
    FYear = Value;
    FModified = true;
}

void TLabelSheetInfo::SetMonthCount(int Value) {
    if (Value == FMonthCount) return;
    FMonthCount = Value;
    FModified = true;
}

void TLabelSheetInfo::SetPaper(TComponent* Paper) {
    // The copy is made before the old paper is released, so passing the sheet's own paper works. A
    // pointer taken earlier from Paper() is dangling afterwards.
    FPaper = Paper ? CopyComponent(Paper) : nullptr;
    FModified = true;
}

void TLabelSheetInfo::SetExPaperInfo(TComponent* Info) {
    // Unlike the paper, this object is overwritten in place, so pointers from ExPaperInfo() stay
    // valid.
    if (Info)
        FExPaperInfo->Assign(Info);
    else
        PaperHooks().ClearExPaperInfo(FExPaperInfo.get());
    FModified = true;
}

void TLabelSheetInfo::SetImagePaperInfo(TComponent* Info) {
    if (Info)
        FImagePaperInfo->Assign(Info);
    else
        PaperHooks().ClearImagePaperInfo(FImagePaperInfo.get());
    FModified = true;
}

int TLabelSheetInfo::FaceCount() const {
    // The fallback of 1 keeps label number 0 valid for a sheet that has no paper yet.
    return FPaper ? PaperHooks().GetFaceCount(FPaper.get()) : 1;
}

void TLabelSheetInfo::AssignTo(TPersistent* Dest) {
    auto* d = dynamic_cast<TLabelSheetInfo*>(Dest);
    if (!d) {
        TComponent::AssignTo(Dest);
        return;
    }
    // The first three setters mark the target modified without comparing, so it ends up modified
    // even when both sheets were equal.
    d->SetPaper(FPaper.get());
    d->SetExPaperInfo(FExPaperInfo.get());
    d->SetImagePaperInfo(FImagePaperInfo.get());
    d->SetGuide(FGuide.get());
    d->SetGrid(FGrid.get());
    d->SetCurrentLabelNo(FCurrentLabelNo);
    d->SetSeparatelyDesign(FSeparatelyDesign);
    d->SetSheetName(FSheetName);
    d->SetMonth(FMonth);
    d->SetYear(FYear);
    d->SetMonthCount(FMonthCount);
}

// The order matters: "Info" brings the label number, and the paper must follow before that number
// can be checked against FaceCount. With 12 faces, 0 to 11 are kept and 12 becomes 0.
void TLabelSheetInfo::LoadFrom(TDocStorage* Storage) {
    TPaperHooks& hooks = PaperHooks();
    if (Storage->StreamExists("Info")) {
        TDocStream s(Storage, "Info", 0);
        ReadResourceInto(&s, this);
    }
    if (Storage->StreamExists("PaperInfo")) {
        TDocStream s(Storage, "PaperInfo", 0);
        std::unique_ptr<TComponent> paper = ReadResourceNew(&s);
        // The class is checked before SetPaper, so a stream holding something else leaves the
        // former paper in place.
        if (!hooks.IsPaper(paper.get())) throw EInvalidCast("Invalid class typecast");
        SetPaper(paper.get());
    }
    if (Storage->StreamExists("PaperExtraInfo")) {
        TDocStream s(Storage, "PaperExtraInfo", 0);
        std::unique_ptr<TComponent> info = ReadResourceNew(&s);
        if (!hooks.IsExPaperInfo(info.get())) throw EInvalidCast("Invalid class typecast");
        SetExPaperInfo(info.get());
    } else {
        // A missing stream clears the information, so that loading into a used sheet doesn't keep
        // the old contents.
        SetExPaperInfo(nullptr);
    }
    if (Storage->StreamExists("PaperImageInfo")) {
        TDocStream s(Storage, "PaperImageInfo", 0);
        std::unique_ptr<TComponent> info = ReadResourceNew(&s);
        if (!hooks.IsImagePaperInfo(info.get())) throw EInvalidCast("Invalid class typecast");
        // The labels must be in info before SetImagePaperInfo assigns from it, since info is
        // destroyed at the end of this block.
        if (Storage->StorageExists("PaperImages")) {
            TDocStorage images(Storage, "PaperImages", false);
            hooks.LoadImagePaperLabels(info.get(), &images);
        }
        SetImagePaperInfo(info.get());
    } else {
        SetImagePaperInfo(nullptr);
    }
    // The label number comes from the file: it must name a face of the paper.
    if (FCurrentLabelNo < 0 || FCurrentLabelNo >= FaceCount()) FCurrentLabelNo = 0;
    // Comes last because the setters called above raise the flag.
    FModified = false;
}

void TLabelSheetInfo::SaveTo(TDocStorage* Storage) {
    // Tested before the first write, so a sheet without a paper leaves its storage untouched.
    if (!FPaper) throw EInvalidOperation("The sheet \"" + FSheetName + "\" has no paper");
    TPaperHooks& hooks = PaperHooks();
    WriteResourceStream(Storage, "Info", "Info", this);
    WriteResourceStream(Storage, "PaperInfo", "PaperInfo", FPaper.get());
    // Removing the element matters as much as writing it: one left from an earlier save would be
    // read back by LoadFrom.
    if (hooks.ExPaperInfoIsEmpty(FExPaperInfo.get()))
        Storage->DeleteElement("PaperExtraInfo");
    else
        WriteResourceStream(Storage, "PaperExtraInfo", "PaperExtraInfo", FExPaperInfo.get());
    if (hooks.ImagePaperInfoIsEmpty(FImagePaperInfo.get())) {
        Storage->DeleteElement("PaperImageInfo");
        Storage->DeleteElement("PaperImages");
    } else {
        WriteResourceStream(Storage, "PaperImageInfo", "PaperImageInfo", FImagePaperInfo.get());
        TDocStorage images(Storage, "PaperImages", true);
        hooks.SaveImagePaperLabels(FImagePaperInfo.get(), &images);
    }
}

// ---- numbered names ----------------------------------------------------------------------------

std::string FillNumberPattern(const std::string& Pattern, int N) {
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == '%' && i + 1 < Pattern.size()) {
            // The pair is consumed as a whole, so "A%%d" gives "A%d" and the d is not taken as
            // part of a placeholder.
            if (Pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Only the first placeholder is filled: "%d-%d" with N = 2 gives "2-%d".
            if (Pattern[i + 1] == 'd' && !filled) {
                out += std::to_string(N);
                filled = true;
                ++i;
                continue;
            }
        }
        out += Pattern[i];
    }
    return out;
}

// The doubling protects the text from FillNumberPattern: "10%d" becomes "10%%d%d", which filled
// with 4 gives "10%d4".
std::string NumberPatternAfter(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out + "%d";
}

// ---- TLabelSheetList ---------------------------------------------------------------------------

TLabelSheetList::TLabelSheetList() = default;
// Defined here because the header only declares TDocStorageList, and its unique_ptr needs the full
// type to delete it.
TLabelSheetList::~TLabelSheetList() = default;

// Settings not yet saved are discarded. The list keeps a plain pointer to Storage and never
// deletes it, so Storage must outlive its use here.
void TLabelSheetList::Attach(TRootStorage* Storage) {
    FSheets.clear();
    FNames.reset();
    FStorage = Storage;
    FNames = std::make_unique<TDocStorageList>(Storage, "Sheets\\NameList");
}

int TLabelSheetList::Count() const {
    // Before Attach the count is 0, so CheckIndex rejects every index.
    return FNames ? FNames->Count() : 0;
}

void TLabelSheetList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Needs a prior Attach, as FNames is used directly.
int TLabelSheetList::AddEntry() {
    return FNames->AddNewName();
}

// FSheets may be shorter than Count(), and a null slot means not loaded; both cases answer false.
bool TLabelSheetList::IsLoaded(int Index) const {
    return Index >= 0 && size_t(Index) < FSheets.size() && FSheets[size_t(Index)];
}

void TLabelSheetList::Unload(int Index) {
    if (IsLoaded(Index)) FSheets[size_t(Index)].reset();
}

std::string TLabelSheetList::GetPath(int Index) const {
    CheckIndex(Index);
    return FNames->GetPath(Index);
}

std::unique_ptr<TDocStorage> TLabelSheetList::OpenStorage(int Index, bool Create) {
    const std::string path = GetPath(Index);
    if (!Create && !FStorage->StorageExists(path)) return nullptr;
    return std::make_unique<TDocStorage>(FStorage, path, Create);
}

TLabelSheetInfo* TLabelSheetList::GetSheet(int Index) {
    CheckIndex(Index);
    if (FSheets.size() < size_t(Index) + 1) FSheets.resize(size_t(Index) + 1);
    auto& slot = FSheets[size_t(Index)];
    // The slot is filled only after loading succeeds, so an exception leaves it empty and the next
    // call tries again. A sheet without storage starts with the constructor's defaults.
    if (!slot) {
        auto sheet = std::make_unique<TLabelSheetInfo>(nullptr);
        if (auto storage = OpenStorage(Index, false)) sheet->LoadFrom(storage.get());
        slot = std::move(sheet);
    }
    return slot.get();
}

void TLabelSheetList::CopySettings(int From, int To) {
    // Either call may grow FSheets, but the vector holds pointers, so the sheet returned first
    // doesn't move.
    GetSheet(To)->Assign(GetSheet(From));
}

void TLabelSheetList::DuplicateSheet(int Index) {
    // A sheet that was never written gets its storage now, so that it can be copied like any other.
    auto source = OpenStorage(Index, true);
    const int copy = AddEntry();
    // The loaded settings may be newer than the stored ones. The copy therefore gets them in
    // memory, and SaveAll later writes them over the elements copied below.
    CopySettings(Index, copy);
    auto target = OpenStorage(copy, true);
    source->CopyTo(target.get());
}

void TLabelSheetList::DeleteSheet(int Index) {
    CheckIndex(Index);
    FNames->DeleteStorage(Index);
    // Later slots move down by one, in step with the names. An index past the end of FSheets was
    // never loaded and has no slot to remove.
    if (size_t(Index) < FSheets.size()) FSheets.erase(FSheets.begin() + Index);
}

void TLabelSheetList::MoveSheet(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    if (CurIndex == NewIndex) return;
    FNames->Move(CurIndex, NewIndex);
    if (FSheets.size() < size_t(std::max(CurIndex, NewIndex)) + 1)
        FSheets.resize(size_t(std::max(CurIndex, NewIndex)) + 1);
    // NewIndex is the final position: moving 0 to 2 in A B C D leaves B C D after the erase, then
    // B C A D.
    auto sheet = std::move(FSheets[size_t(CurIndex)]);
    FSheets.erase(FSheets.begin() + CurIndex);
    FSheets.insert(FSheets.begin() + NewIndex, std::move(sheet));
}

void TLabelSheetList::SetUniqueName(int Index, const std::string& Pattern) {
    TStringList names;
    GetNames(&names);
    std::string name;
    // The sheet's own present name counts as taken too. With "sheet1" and "Sheet2" in use,
    // "Sheet%d" gives "Sheet3".
    for (int n = 1; n <= 1001; ++n) {
        name = FillNumberPattern(Pattern, n);
        bool taken = false;
        for (int i = 0; i < names.Count() && !taken; ++i) taken = AnsiSameText(names[i], name);
        if (!taken) break;
    }
    GetSheet(Index)->SetSheetName(name);
}

void TLabelSheetList::GetNames(TStrings* Names) {
    // Loads each sheet not yet in memory, so a later SaveAll writes those as well.
    for (int i = 0; i < Count(); ++i) Names->Add(GetSheet(i)->SheetName());
}

void TLabelSheetList::SaveAll() {
    for (int i = int(FSheets.size()) - 1; i >= 0; --i) {
        // Skips sheets that were never loaded, whose storage needs no update. SaveTo throws for a
        // sheet without a paper, which ends the loop before the lower indexes are written.
        if (!FSheets[size_t(i)] || i >= Count()) continue;
        auto storage = OpenStorage(i, true);
        FSheets[size_t(i)]->SaveTo(storage.get());
    }
}

} // namespace pemtrix
