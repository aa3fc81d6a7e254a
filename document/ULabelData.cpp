/*
 * Holds an open document as a working copy in a structured storage: sheets, label objects,
 * previews and a picture store shared by the sheets. Loading builds and checks a new working copy
 * aside, and Adopt then swaps it in, so a document that fails leaves the open one alone. The label
 * methods work on the sheet that FCurrentSheet names, and loops over the sheets change it for a
 * time and put it back. Saving first brings the working copy up to date and then copies it out, so
 * anything held in memory must be written into it before SaveWorkingCopy.
 */
#include "document/ULabelData.h"

#include "document/UDOFunc.h"
#include "document/UDocResource.h"
#include "document/UDrawSite.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOField.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UDocFile.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UZLIB.h"
#include "platform/base/ScopeExit.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pemtrix {

const char* const LabelDataLoadFailed = "データの読み込みに失敗しました";
const char* const LabelDataSaveFailed = "データの保存に失敗しました";

// ---- TLDObjects, TDataInfo ---------------------------------------------------------------------

namespace {

// A background that draws nothing is never stored.
bool IsBlankBackground(TDrawObject* Object) {
    auto* back = dynamic_cast<TLOBackImage*>(Object);
    return back && back->IsBlank();
}

} // namespace

void TLDObjects::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    if (!FList) return;
    // The list is written from its end: A, B, C is stored as C, B, A. Reading keeps the stored
    // order, so code that loads a label and saves it again has to reverse the list in between, as
    // PropagateConnectedStyles does.
    for (int i = FList->Count() - 1; i >= 0; --i) {
        TDrawObject* o = FList->Items(i);
        if (!IsBlankBackground(o)) Proc(o);
    }
}

void TDataInfo::DeclareProperties(TPropertyBuilder<TDataInfo>& p) {
    // SheetCount can be read from a file but is not written. The number that counts is the length
    // of the sheet list, which Adopt asks for itself.
    p.Int("SheetCount", &TDataInfo::SheetCount, &TDataInfo::SheetCount).Stored(false);
    p.Str("DataName", &TDataInfo::DataName, &TDataInfo::DataName);
    p.Int("CurrentSheetNo", &TDataInfo::CurrentSheetNo, &TDataInfo::CurrentSheetNo);
    p.DateTime("LastPrint", &TDataInfo::LastPrint, &TDataInfo::LastPrint);
    p.DateTime("LastSave", &TDataInfo::LastSave, &TDataInfo::LastSave);
    p.Bool("SheetMode", &TDataInfo::SheetMode, &TDataInfo::SheetMode);
}

TProductInfo* TDataInfo::Record(const std::string& Name) const {
    // Null when there is no component of that name or it is of another type; the callers treat
    // both as an absent record.
    return dynamic_cast<TProductInfo*>(FindComponent(Name));
}

void TDataInfo::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (const char* name : {"ProductInfo", "CreatorInfoE", "CreatorInfoJ"})
        if (TProductInfo* r = Record(name)) Proc(r);
}

TConnectedStyleHooks& ConnectedStyleHooks() {
    static TConnectedStyleHooks hooks;
    return hooks;
}

// ---- the working copy ------------------------------------------------------------------------------

struct TLabelData::TWorkingCopy {
    std::unique_ptr<TRootStorage> Root;
    // Owned here until Adopt takes it over and sets it back to -1, which stands for no source
    // file.
    int SourceFd = -1;
    std::array<int64_t, 4> SourceStamp{};
    TDataInfo Info{nullptr};
    ~TWorkingCopy() {
        // The storage may still read from the source file, so it goes before the descriptor is
        // closed.
        Root.reset();
        if (SourceFd >= 0) ::close(SourceFd);
    }
};

namespace {

// What changes when a file is written in place (its replacement by a rename, as saving does,
// leaves the old file as it was).
std::array<int64_t, 4> StampOf(const struct stat& St) {
    // Device, inode, size and modification time in nanoseconds; a difference in any of the four
    // counts as a changed file.
    return {int64_t(St.st_dev), int64_t(St.st_ino), int64_t(St.st_size),
            int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec};
}

// The names of a name list must each be one element name, and no two the same element.
void CheckNameList(TDocNameList& List) {
    std::set<std::u16string, bool (*)(const std::u16string&, const std::u16string&)> seen(&CfNameLess);
    for (int i = 0; i < List.Count(); ++i) {
        List.GetPath(i); // refuses names that are not one element
        if (!seen.insert(CfCheckName(List[i])).second)
            throw EReadError("The name list \"" + List.Prefix() + "\" names \"" + List[i] + "\" twice");
    }
}

void CheckListIfAny(TRootStorage* Root, const std::string& Path) {
    // A sheet without this list is accepted: the list first appears when a label or preview is
    // written.
    if (!Root->StreamExists(Path)) return;
    TDocStreamList list(Root, Path);
    CheckNameList(list);
}

std::string JoinElement(const std::string& Path, const std::string& Name) {
    return Path + "\\" + Name;
}

} // namespace

// Reads everything that opening depends on and throws at the first thing that does not fit. It
// also fills Info, which Adopt needs, so it has to run before Adopt even for a copy of a document
// already open.
void TLabelData::CheckDocument(TRootStorage* Root, TDataInfo& Info) {
    if (!Root->StreamExists("DataInfo")) throw EReadError("The file holds no document information");
    {
        TDocStream s(Root, "DataInfo", 0);
        ReadResourceInto(&s, &Info);
    }
    if (!Root->StreamExists("Sheets\\NameList")) throw EReadError("The document has no sheets");
    TDocStorageList sheets(Root, "Sheets\\NameList");
    if (sheets.Count() == 0) throw EReadError("The document has no sheets");
    CheckNameList(sheets);
    // Every sheet's settings must read now: a sheet that fails when it is first shown would leave
    // the user with a document that opened but cannot be used.
    for (int i = 0; i < sheets.Count(); ++i) {
        const std::string path = sheets.GetPath(i);
        // A sheet may be named in the list and have no storage yet; there is nothing to check in
        // it then.
        if (!Root->StorageExists(path)) continue;
        TDocStorage storage(Root, path, false);
        // The settings are read into a throwaway object, just to let a damaged sheet throw here.
        TLabelSheetInfo probe(nullptr);
        probe.LoadFrom(&storage);
        CheckListIfAny(Root, JoinElement(path, "NameList"));
        CheckListIfAny(Root, JoinElement(path, "Preview"));
    }
}

void TLabelData::Adopt(TWorkingCopy& Copy) {
    auto sheets = std::make_unique<TLabelSheetList>();
    sheets->Attach(Copy.Root.get());
    const int count = sheets->Count();
    TDataInfo& info = Copy.Info;
    auto product = std::make_unique<TProductInfo>(nullptr);
    // Starts from the present product data, so a document without a product record keeps what is
    // there now.
    product->Assign(FProductInfo.get());
    if (TProductInfo* stored = info.Record("ProductInfo")) {
        product->Assign(stored);
        product->EnsureCaptions();
    }
    // Nothing below can fail: the old working copy goes, the new one takes its place.
    FSheets.reset();
    // The old sheets were dropped just above because they are attached to the storage replaced
    // here. The new sheets are attached to the object Copy.Root points to, and moving the pointer
    // does not move that object.
    FStorage = std::move(Copy.Root);
    FSheets = std::move(sheets);
    // Closed only now that the old storage, which could still read through this descriptor, is
    // gone.
    if (FSourceFd >= 0) ::close(FSourceFd);
    FSourceFd = Copy.SourceFd;
    FSourceStamp = Copy.SourceStamp;
    // Otherwise the destructor of Copy would close the descriptor that this document has just
    // taken over.
    Copy.SourceFd = -1;
    FProductInfo = std::move(product);
    DataName = info.DataName;
    // CheckDocument has refused an empty sheet list, so count is at least 1 and the range is
    // valid. A stored number of 7 in a document of 3 sheets becomes 2.
    FCurrentSheet = std::clamp(info.CurrentSheetNo, 0, count - 1);
    LastPrint = info.LastPrint;
    LastSave = info.LastSave;
    OpenDate = Now();
    SheetMode = info.SheetMode;
    // These entries belong to the picture store of the document just replaced.
    FSessionPictures.clear();
    FModified = false;
}

// ---- TLabelData ----------------------------------------------------------------------------------

TLabelData::TLabelData(TComponent* Owner)
    : TComponent(Owner), FStorage(std::make_unique<TTemporaryStorage>()),
      FSheets(std::make_unique<TLabelSheetList>()), FProductInfo(std::make_unique<TProductInfo>(nullptr)),
      FCreatorInfoE(std::make_unique<TProductInfo>(nullptr)),
      FCreatorInfoJ(std::make_unique<TProductInfo>(nullptr)) {
    // The list needs its storage before AddNewSheet below can make an entry in it.
    FSheets->Attach(FStorage.get());
    TProductDB& db = ProductDB();
    if (db.IsOpen()) {
        if (db.GetProductCount() >= 1) db.GetProduct(0, FProductInfo.get());
        db.GetCreatorE(FCreatorInfoE.get());
        db.GetCreatorJ(FCreatorInfoJ.get());
    }
    LastPrint = LastSave = OpenDate = Now();
    // No sheet exists yet; -1 tells AddSheet that there are no settings to copy from a previous
    // one.
    FCurrentSheet = -1;
    AddNewSheet();
    // Adding the first sheet marks the document as modified, so the flag is cleared afterwards and
    // a new document starts unmodified.
    SetModified(false);
}

TLabelData::~TLabelData() {
    // The same order as in Adopt: sheets, then the storage they are attached to, then the file the
    // storage may read from.
    FSheets.reset();
    FStorage.reset();
    if (FSourceFd >= 0) ::close(FSourceFd);
}

void TLabelData::DeclareProperties(TPropertyBuilder<TLabelData>& p) {
    // Views of the current sheet, which is loaded when first asked for.
    auto doc = [](const TLabelData* d) { return const_cast<TLabelData*>(d); };
    p.Object(
        "Guide", [doc](const TLabelData* d) { return doc(d)->Guide(); }, &TLabelData::SetGuide);
    p.Object(
        "Grid", [doc](const TLabelData* d) { return doc(d)->Grid(); }, &TLabelData::SetGrid);
    p.Int(
        "CurrentLabelNo", [doc](const TLabelData* d) { return doc(d)->CurrentLabelNo(); },
        &TLabelData::SetCurrentLabelNo);
    p.Bool(
        "SeparatelyDesign", [doc](const TLabelData* d) { return doc(d)->SeparatelyDesign(); },
        &TLabelData::SetSeparatelyDesign);
    p.Str(
        "SheetName", [doc](const TLabelData* d) { return doc(d)->SheetName(); }, &TLabelData::SetSheetName);
    p.Int(
        "Month", [doc](const TLabelData* d) { return doc(d)->Month(); }, &TLabelData::SetMonth);
    p.Int(
        "Year", [doc](const TLabelData* d) { return doc(d)->Year(); }, &TLabelData::SetYear);
    p.Int(
         "MonthCount", [doc](const TLabelData* d) { return doc(d)->MonthCount(); },
         &TLabelData::SetMonthCount)
        .Default(1);
}

// ---- sheets --------------------------------------------------------------------------------------

int TLabelData::GetSheetCount() const {
    return FSheets->Count();
}

void TLabelData::GetSheetNames(TStrings* Names) {
    FSheets->GetNames(Names);
}

void TLabelData::SetCurrentSheet(int Index) {
    // Refused before anything changes, so a wrong index leaves the current sheet as it was.
    if (Index < 0 || Index >= GetSheetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FCurrentSheet = Index;
}

TLabelSheetInfo* TLabelData::CurrentSheet() {
    return FSheets->GetSheet(FCurrentSheet);
}

bool TLabelData::AddNewSheet() {
    return AddSheet("新規カレンダー%d");
}

bool TLabelData::AddSheet(const std::string& Pattern) {
    if (!CanAddSheet()) return false;
    // Remembered because the new sheet becomes current before it takes over the settings of the
    // sheet that was current until now.
    const int previous = FCurrentSheet;
    const int index = FSheets->AddEntry();
    FCurrentSheet = index;
    if (previous >= 0) FSheets->CopySettings(previous, index);
    FSheets->SetUniqueName(index, Pattern);
    FModified = true;
    return true;
}

bool TLabelData::CopySheet() {
    if (!CanAddSheet()) return false;
    // The name is taken while the current sheet is still the original; the copy is made current
    // further down.
    const std::string pattern = NumberPatternAfter(CurrentSheet()->SheetName() + "のコピー");
    FSheets->DuplicateSheet(FCurrentSheet);
    // The copy shares every picture of the sheet: from now on a changed picture gets a number of
    // its own, whichever sheet it is on.
    FSessionPictures.clear();
    FCurrentSheet = GetSheetCount() - 1;
    FSheets->SetUniqueName(FCurrentSheet, pattern);
    FModified = true;
    return true;
}

void TLabelData::DeleteSheet(int Index) {
    FSheets->DeleteSheet(Index);
    // Keeps the index inside the list: with the last of three sheets current, index 2 becomes 1
    // after a deletion.
    if (FCurrentSheet >= GetSheetCount()) FCurrentSheet = GetSheetCount() - 1;
    FModified = true;
}

void TLabelData::MoveSheet(int NewIndex) {
    if (NewIndex == FCurrentSheet) return;
    FSheets->MoveSheet(FCurrentSheet, NewIndex);
    // The index follows the sheet, so the same sheet stays current at its new place.
    FCurrentSheet = NewIndex;
    FModified = true;
}

// ---- the current sheet ---------------------------------------------------------------------------

TComponent* TLabelData::GetPaperInfo() {
    return CurrentSheet()->Paper();
}

void TLabelData::SetPaperInfo(TComponent* Paper) {
    TLabelSheetInfo* sheet = CurrentSheet();
    sheet->SetPaper(Paper);
    // Asked after the new paper is set: entries from this number on have no face any more and are
    // deleted. The loop runs from the end down, so a removal cannot shift the entries still to
    // come.
    const int faces = sheet->FaceCount();
    if (auto labels = OpenLabelList("NameList", false))
        for (int i = labels->Count() - 1; i >= faces; --i) labels->DeleteStream(i);
    // These previews were drawn for the old paper; MakePreview draws them anew when they are next
    // needed.
    if (auto previews = OpenLabelList("Preview", false))
        for (int i = 0; i < faces && i < previews->Count(); ++i) previews->DeleteElement(i);
}

void TLabelData::SetExPaperInfo(TComponent* Info) {
    CurrentSheet()->SetExPaperInfo(Info);
}

TComponent* TLabelData::GetImagePaperInfo() {
    return CurrentSheet()->ImagePaperInfo();
}

void TLabelData::SetImagePaperInfo(TComponent* Info) {
    CurrentSheet()->SetImagePaperInfo(Info);
}

void TLabelData::SetProductInfo(TProductInfo* Info) {
    FProductInfo->Assign(Info);
}

TGuide* TLabelData::Guide() {
    return CurrentSheet()->Guide();
}
void TLabelData::SetGuide(TGuide* Value) {
    CurrentSheet()->SetGuide(Value);
}
TGrid* TLabelData::Grid() {
    return CurrentSheet()->Grid();
}
void TLabelData::SetGrid(TGrid* Value) {
    CurrentSheet()->SetGrid(Value);
}
int TLabelData::CurrentLabelNo() {
    return CurrentSheet()->CurrentLabelNo();
}
void TLabelData::SetCurrentLabelNo(int Value) {
    CurrentSheet()->SetCurrentLabelNo(Value);
}
bool TLabelData::SeparatelyDesign() {
    return CurrentSheet()->SeparatelyDesign();
}
void TLabelData::SetSeparatelyDesign(bool Value) {
    CurrentSheet()->SetSeparatelyDesign(Value);
}
std::string TLabelData::SheetName() {
    return CurrentSheet()->SheetName();
}
void TLabelData::SetSheetName(const std::string& Value) {
    CurrentSheet()->SetSheetName(Value);
}
int TLabelData::Month() {
    return CurrentSheet()->Month();
}
void TLabelData::SetMonth(int Value) {
    CurrentSheet()->SetMonth(Value);
}
int TLabelData::Year() {
    return CurrentSheet()->Year();
}
void TLabelData::SetYear(int Value) {
    CurrentSheet()->SetYear(Value);
}
int TLabelData::MonthCount() {
    return CurrentSheet()->MonthCount();
}
void TLabelData::SetMonthCount(int Value) {
    CurrentSheet()->SetMonthCount(Value);
}

void TLabelData::SetModified(bool Value) {
    FModified = Value;
    CurrentSheet()->SetModified(Value);
}

bool TLabelData::IsModified() {
    return FModified || CurrentSheet()->Modified();
}

// ---- labels --------------------------------------------------------------------------------------

int TLabelData::LabelIndex(int N) {
    // Without separate design all faces share entry 0: face 5 reads and writes entry 0, with
    // separate design entry 5. Methods that take a label number N go through here before they
    // touch a list.
    return CurrentSheet()->SeparatelyDesign() ? N : 0;
}

std::string TLabelData::SheetPath() {
    return FSheets->GetPath(FCurrentSheet);
}

std::unique_ptr<TDocStreamList> TLabelData::OpenLabelList(const std::string& Name, bool Create) {
    const std::string path = JoinElement(SheetPath(), Name);
    // Without Create a missing list gives null, so that merely looking at a sheet does not add a
    // list to the document. The callers that read or delete treat null as no entries.
    if (!Create && !FStorage->StreamExists(path)) return nullptr;
    return std::make_unique<TDocStreamList>(FStorage.get(), path);
}

std::unique_ptr<TDocStorage> TLabelData::OpenPictureStore(bool Create) {
    if (!Create && !FStorage->StorageExists("Pictures")) return nullptr;
    return std::make_unique<TDocStorage>(FStorage.get(), "Pictures", Create);
}

bool TLabelData::LabelHasObjects(int N) {
    const int k = LabelIndex(N);
    auto labels = OpenLabelList("NameList", false);
    if (!labels || !labels->StreamExists(k)) return false;
    // Only the size is tested and nothing is parsed. SaveLabelObjects writes an empty stream for a
    // label without objects, so a stream that exists is not enough.
    return labels->OpenStream(k, 0)->Size() > 0;
}

// Reads entry K and lays its objects out for Face; a Face of -1 skips the layout. The objects are
// added to List, and the caller has to free them. False means that there was nothing to read, and
// List is then unchanged.
bool TLabelData::ReadLabelEntry(int K, int Face, TDOList& List, bool LoadPictures) {
    auto labels = OpenLabelList("NameList", false);
    if (!labels || !labels->StreamExists(K)) return false;
    auto stream = labels->OpenStream(K, 0);
    if (stream->Size() == 0) return false;
    TMemoryStream data;
    ReadMaybeCompressed(stream.get(), &data);
    stream.reset();

    // Holds the objects until the very end, so an exception in any step below frees them.
    std::vector<std::unique_ptr<TDrawObject>> objects;
    {
        // The objects read belong to this root and go with it at the end of the block, so each one
        // is copied to outlive it. The name is cleared first, so the copy does not carry the
        // stored name.
        TLDObjects root(nullptr);
        ReadResourceInto(&data, &root);
        for (int i = 0; i < root.ComponentCount(); ++i) {
            auto* child = dynamic_cast<TDrawObject*>(root.Components(i));
            if (!child || child->IsEmptyObject()) continue; // a group without members, say
            child->SetName("");
            std::unique_ptr<TComponent> copy = CopyComponent(child);
            objects.emplace_back(static_cast<TDrawObject*>(copy.release()));
        }
    }
    for (auto& o : objects)
        if (auto* date = dynamic_cast<TLODate*>(o.get())) date->RefreshDate(OpenDate, LastPrint, LastSave);
    TComponent* paper = CurrentSheet()->Paper();
    const bool face = Face >= 0 && paper;
    auto store = OpenPictureStore(false);
    for (auto& o : objects) {
        // The parameter LoadPictures hides the function of the same name, hence the namespace in
        // front of the call. When pictures are not wanted, or there is no store, the objects are
        // only marked.
        if (LoadPictures && store)
            pemtrix::LoadPictures(o.get(), store.get());
        else
            MarkStoredPictures(o.get());
    }
    if (face) {
        TRect r = PaperHooks().FaceRectOf(paper, Face);
        // Backgrounds cover the face asked for, also when the objects are those of label 0.
        TFaceInfo info;
        PaperHooks().GetFaceInfo(paper, Face, info);
        for (auto& o : objects)
            if (auto* back = dynamic_cast<TLOBackImage*>(o.get())) {
                back->SetFaceInfo(&info);
                // Position and size are given relative to the face, whose top left corner is (0,
                // 0) here; the rectangle for KeepObjectsInRect below uses the same coordinates.
                back->SetLeft(0);
                back->SetTop(0);
                back->SetWidth(r.Right - r.Left);
                back->SetHeight(r.Bottom - r.Top);
            }
        // This list only borrows the objects; the vector remains their owner.
        TDOList kept;
        for (auto& o : objects) kept.Add(o.get());
        KeepObjectsInRect(kept, {0, 0, r.Right - r.Left, r.Bottom - r.Top});
    }
    // The caller becomes the owner only here, after the steps that can throw on bad data.
    for (auto& o : objects) List.Add(o.release());
    return true;
}

void TLabelData::LoadLabelObjects(int N, TDOList& List, bool LoadPictures) {
    // N is used twice: LabelIndex picks the entry, and N itself is the face it is laid out for.
    // With a shared design, entry 0 is thus fitted to the face asked for.
    ReadLabelEntry(LabelIndex(N), N, List, LoadPictures);
}

void TLabelData::SaveLabelObjects(int N, const TDOList& List) {
    const int k = LabelIndex(N);
    TMemoryStream data;
    // A lone background that draws nothing counts as no objects, and the label gets an empty
    // stream just as for an empty list.
    const bool blankOnly = List.Count() == 1 && IsBlankBackground(List.Items(0));
    if (!blankOnly && List.Count() > 0) {
        auto store = OpenPictureStore(true);
        // Pictures go into the store before the objects are written to the stream.
        // FSessionPictures is passed along and lives on between saves, until a sheet is copied or
        // another document is adopted.
        for (TDrawObject* o : List.Vector()) StorePictures(o, store.get(), &FSessionPictures);
        TLDObjects root(nullptr);
        root.SetList(&List);
        WriteComponentRes(&data, "LabelData", &root);
    }
    // The list is filled up with names as far as entry k: saving label 3 into an empty list adds
    // four names.
    auto labels = OpenLabelList("NameList", true);
    while (labels->Count() <= k) labels->AddNewName();
    // The data is written uncompressed here and packed by CompressLabels when the document is
    // saved; ReadLabelEntry takes both forms.
    ReplaceStream(labels->ListStream()->Node(), labels->Strings(k), data.Memory(), data.Size());
    FModified = true;
    // The old picture no longer matches the objects. Once it is gone, HasPreview answers False and
    // MakePreview draws a new one.
    DeletePreview(N);
}

void TLabelData::DeleteLabelObjects(int N) {
    // With a shared design this is entry 0, so the deletion empties each face of the sheet.
    const int k = LabelIndex(N);
    if (auto labels = OpenLabelList("NameList", false))
        if (k >= 0 && k < labels->Count()) labels->DeleteElement(k);
    DeletePreview(N);
    FModified = true;
}

bool TLabelData::HasPreview(int N) {
    const int k = LabelIndex(N);
    auto previews = OpenLabelList("Preview", false);
    if (!previews || !previews->StreamExists(k)) return false;
    return previews->OpenStream(k, 0)->Size() > 0;
}

void TLabelData::DeletePreview(int N) {
    const int k = LabelIndex(N);
    if (auto previews = OpenLabelList("Preview", false))
        if (k >= 0 && k < previews->Count()) previews->DeleteElement(k);
}

void TLabelData::MakePreview(int N) {
    // An existing preview is kept as it is, so whatever changes a label has to delete its preview.
    if (!LabelHasObjects(N) || HasPreview(N)) return;
    TComponent* paper = CurrentSheet()->Paper();
    if (!paper) return;
    const int k = LabelIndex(N);
    TDOList objects;
    LoadLabelObjects(N, objects, true);
    TOwnedDOList owned;
    // Ownership moves from the plain list to one that frees its objects, and the plain list is
    // then cleared so that it holds no second set of pointers.
    for (TDrawObject* o : objects.Vector()) owned.emplace_back(o);
    objects.Clear();
    TFaceInfo face;
    PaperHooks().GetFaceInfo(paper, N, face);
    TMemoryStream data;
    if (!owned.empty()) {
        TBitmap thumbnail;
        // The objects are handed over to the renderer and must not be used after this call.
        RenderFaceThumbnail(face, std::move(owned), &thumbnail, 200, 200, -1);
        TPNGImage png;
        png.SetImage(thumbnail.ToImage());
        TPicture picture;
        picture.SetGraphic(&png);
        // Written in the picture format that ReadPreview reads back with ReadData.
        picture.WriteData(&data);
    }
    auto previews = OpenLabelList("Preview", true);
    while (previews->Count() <= k) previews->AddNewName();
    // When no objects could be read the stream is created but stays empty, and HasPreview does not
    // count it as a preview.
    auto stream = previews->OpenStream(k, kModeCreate);
    if (data.Size() > 0) stream->WriteBuffer(data.Memory(), data.Size());
}

void TLabelData::ReadPreview(TStream* Stream, TPicture* Picture) {
    // Previews come in two forms: a bare bitmap, known by its first two letters, or stored picture
    // data. A stream shorter than two bytes is treated as the second form.
    char magic[2] = {};
    const int64_t start = Stream->Position();
    const bool bmp = Stream->Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M';
    // The two letters belong to the bitmap itself, so the reader has to start from the beginning
    // again.
    Stream->SetPosition(start);
    // Read into a local picture first, so the caller's picture keeps its content when reading
    // fails.
    TPicture read;
    if (bmp) {
        TSafetyBitmap bitmap;
        bitmap.LoadFromStream(Stream);
        read.SetGraphic(&bitmap);
    } else {
        read.ReadData(Stream);
    }
    Picture->Assign(&read);
}

void TLabelData::GetLabelPreview(int N, TPicture* Picture) {
    // Picture is left untouched when the label has no objects or no preview could be made.
    if (!LabelHasObjects(N)) return;
    MakePreview(N);
    auto previews = OpenLabelList("Preview", false);
    const int k = LabelIndex(N);
    if (!previews || !previews->StreamExists(k)) return;
    auto stream = previews->OpenStream(k, 0);
    if (stream->Size() == 0) return;
    ReadPreview(stream.get(), Picture);
}

// Carries the style of connected objects on Site over to the objects with the same connection
// number on the other sheets. Each label is loaded, changed and saved through the normal label
// methods, which look only at the current sheet, so FCurrentSheet is moved from sheet to sheet.
void TLabelData::PropagateConnectedStyles(TDrawSite* Site) {
    TConnectedStyleHooks& hooks = ConnectedStyleHooks();
    if (GetSheetCount() < 2 || !hooks.ConnectNo || !hooks.CopyConnectedStyle) return;
    TDOList site;
    Site->GetDrawObjects(site, false);
    const int current = FCurrentSheet;
    // Puts the current sheet back on each way out, also when loading or saving a label throws.
    ScopeExit restore([this, current] { FCurrentSheet = current; });
    for (int i = 0; i < GetSheetCount(); ++i) {
        if (i == current) continue;
        FCurrentSheet = i;
        const int faces = CurrentSheet()->FaceCount();
        for (int label = 0; label < faces; ++label) {
            TDOList loaded;
            // The list does not free its objects itself, and SaveLabelObjects only reads them, so
            // they are freed at the end of each round.
            ScopeExit free([&loaded] { loaded.FreeAll(); });
            LoadLabelObjects(label, loaded, false);
            // Saving writes the list from its end, so without this reversal the stacking order
            // would turn round with each change.
            ReverseDOList(loaded);
            bool changed = false;
            for (TDrawObject* o : loaded.Vector()) {
                const int no = hooks.ConnectNo(o);
                // Zero or less means that the object is not connected to anything.
                if (no <= 0) continue;
                for (TDrawObject* s : site.Vector())
                    if (hooks.ConnectNo(s) == no) {
                        hooks.CopyConnectedStyle(o, s);
                        changed = true;
                        // The first object on the site with this number decides; later ones are
                        // not looked at.
                        break;
                    }
            }
            // A label whose objects took no style is left as it is (its preview stays).
            if (changed) SaveLabelObjects(label, loaded);
        }
    }
}

// ---- files ---------------------------------------------------------------------------------------

void TLabelData::WriteDataInfo() {
    TDataInfo info(nullptr);
    info.DataName = DataName;
    info.CurrentSheetNo = FCurrentSheet;
    // Both dates and the name are written as they stand. Saving does not set LastSave, so a caller
    // that wants the new time in the file sets it beforehand.
    info.LastPrint = LastPrint;
    info.LastSave = LastSave;
    info.SheetMode = SheetMode;
    // The creator records hold the user's own address and telephone: they go into a file only
    // when the user asked for it, and are never read back.
    const bool withCreator = ReadSettingBool(kSettingStoreCreatorInfo, kDefaultStoreCreatorInfo);
    auto record = [&info, withCreator](const char* name, TProductInfo* from, bool personal) {
        // The record is owned by info and freed with it. Its name is what TDataInfo::Record finds
        // it by, both when it is written here and when it is read later.
        auto* r = new TProductInfo(&info);
        r->SetName(name);
        r->Assign(from);
        // The items stay and only their contents are cleared, on the copy; the creator data in
        // memory is not touched.
        if (personal && !withCreator)
            for (int i = 0; i < r->Items()->Count(); ++i) r->Items()->Items(i)->Info()->Clear();
    };
    record("ProductInfo", FProductInfo.get(), false);
    record("CreatorInfoE", FCreatorInfoE.get(), true);
    record("CreatorInfoJ", FCreatorInfoJ.get(), true);
    WriteResourceStream(FStorage.get(), "DataInfo", "DataInfo", &info);
}

void TLabelData::CompressLabels() {
    auto labels = OpenLabelList("NameList", false);
    if (!labels) return;
    for (int k = 0; k < labels->Count(); ++k) {
        if (!labels->StreamExists(k)) continue;
        TMemoryStream plain;
        {
            auto stream = labels->OpenStream(k, 0);
            if (stream->Size() == 0) continue;
            uint32_t size;
            // Already packed by an earlier save; packing again would wrap the data twice.
            if (ReadZLIBCompressHeader(stream.get(), size)) continue;
            plain.SetSize(stream->Size());
            stream->ReadBuffer(plain.Memory(), plain.Size());
        }
        plain.SetPosition(0);
        TMemoryStream packed;
        ZLIBCompressStream(&plain, &packed, TCompressionLevel::clMax);
        // The stream opened above was closed at the end of its block, before its element is
        // replaced here.
        ReplaceStream(labels->ListStream()->Node(), labels->Strings(k), packed.Memory(), packed.Size());
    }
}

void TLabelData::CollectPictureIDs(TStrings* IDs) {
    // Every entry of the label list, also labels that SeparatelyDesign hides: their pictures stay.
    auto labels = OpenLabelList("NameList", false);
    if (!labels) return;
    for (int k = 0; k < labels->Count(); ++k) {
        TDOList objects;
        ScopeExit free([&objects] { objects.FreeAll(); });
        // A face of -1 reads the entry without fitting it to the paper, and the pictures stay
        // unloaded because only their numbers are needed.
        ReadLabelEntry(k, -1, objects, false);
        for (TDrawObject* o : objects.Vector()) CollectStorageIDs(o, IDs);
    }
}

void TLabelData::SaveWorkingCopy(const std::string& FileName) {
    // The working copy reads unchanged data from the file it was opened from: a file changed in
    // place since then would be copied out damaged.
    if (FSourceFd >= 0) {
        struct stat st;
        // The descriptor is asked, not the path, so a new file put under the same name by a rename
        // does not count as a change.
        if (::fstat(FSourceFd, &st) != 0 || StampOf(st) != FSourceStamp)
            throw EInOutError("The file the document was opened from has been changed by another program");
    }
    auto out = CfStorage::CreateFile(FileName, CfShare::Exclusive);
    FStorage->Storage()->CopyTo(*out);
    // Comes after the whole copy, so a copy that throws is not committed.
    out->Commit();
}

void TLabelData::SaveToFile(const std::string& FileName) {
    try {
        // Settings of sheets in use are held in memory and must reach the working copy before it
        // is copied out.
        FSheets->SaveAll();
        WriteDataInfo();
        {
            const int current = FCurrentSheet;
            // Sheets that were not in use are read for their faces only: they stay unused, so
            // that later saves do not write them either.
            std::vector<bool> used;
            for (int i = 0; i < GetSheetCount(); ++i) used.push_back(FSheets->IsLoaded(i));
            ScopeExit restore([this, current, &used] {
                FCurrentSheet = current;
                for (size_t i = 0; i < used.size(); ++i)
                    if (!used[i]) FSheets->Unload(int(i));
            });
            // Collected over all sheets before a single picture is deleted: a copied sheet shares
            // its pictures with the original, so one sheet's list alone would miss uses elsewhere.
            TStringList ids;
            for (int i = 0; i < GetSheetCount(); ++i) {
                FCurrentSheet = i;
                const int faces = CurrentSheet()->FaceCount();
                for (int label = 0; label < faces; ++label) MakePreview(label);
                CompressLabels();
                CollectPictureIDs(&ids);
            }
            if (auto store = OpenPictureStore(false)) {
                std::set<std::string> referenced;
                for (int i = 0; i < ids.Count(); ++i) referenced.insert(ids[i]);
                // The names are listed first and deleted afterwards, so the store does not change
                // while it is being listed.
                TStringList stored;
                store->GetStorageNames(&stored);
                for (int i = 0; i < stored.Count(); ++i)
                    if (!referenced.count(stored[i])) store->DeleteElement(stored[i]);
            }
        }
        SaveWorkingCopy(FileName);
    } catch (const EAbort&) {
        // An abort passes through unchanged instead of turning into a message about a failed save.
        throw;
    } catch (const std::exception& e) {
        throw ELabelData(LabelDataSaveFailed, e.what());
    }
    // Reached only when the file has been written; after a failure the document still counts as
    // modified.
    FModified = false;
    for (int i = 0; i < GetSheetCount(); ++i)
        if (FSheets->IsLoaded(i)) FSheets->GetSheet(i)->SetModified(false);
}

void TLabelData::LoadFromFile(const std::string& FileName) {
    try {
        // Until Adopt takes it over, this object owns the storage and the descriptor, and its
        // destructor releases both when a step below throws.
        TWorkingCopy copy;
        // The status check and the storage below both use this descriptor instead of the path, so
        // they see the same file even if another one takes its name meanwhile.
        copy.SourceFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (copy.SourceFd < 0) throw EFOpenError("Cannot open " + FileName + ": " + std::strerror(errno));
        struct stat st;
        if (::fstat(copy.SourceFd, &st) != 0 || !S_ISREG(st.st_mode))
            throw EFOpenError("Not a regular file: " + FileName);
        // Taken before the contents are read, so a change during loading is noticed at the next
        // save too.
        copy.SourceStamp = StampOf(st);
        // The working copy shares the file's bytes until they change; the file itself is never
        // written through it.
        auto source = CfStorage::OpenFile("/proc/self/fd/" + std::to_string(copy.SourceFd), CfAccess::Read,
                                          CfShare::DenyNone);
        auto working = CfStorage::CreateTemporary("qzt");
        source->CopyTo(*working);
        source.reset();
        copy.Root = std::make_unique<TRootStorage>(working, 2);
        // The last step that can refuse the document; the one that is open has not been touched so
        // far.
        CheckDocument(copy.Root.get(), copy.Info);
        Adopt(copy);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw ELabelData(LabelDataLoadFailed, e.what());
    }
}

void TLabelData::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TLabelData*>(Source);
    if (!other) {
        TComponent::Assign(Source);
        return;
    }
    if (other == this) return;
    // The other document's settings and information may exist only in memory; they are written
    // into its storage first, because the copy below takes just the storage.
    other->FSheets->SaveAll();
    other->WriteDataInfo();
    TWorkingCopy copy;
    auto working = CfStorage::CreateTemporary("qzt");
    other->FStorage->Storage()->CopyTo(*working);
    copy.Root = std::make_unique<TRootStorage>(working, 2);
    if (other->FSourceFd >= 0) {
        // The copied storage may still rest on the other document's source file. A descriptor of
        // its own lets either document close first, and the stamp goes with it for the check at
        // saving.
        copy.SourceFd = ::dup(other->FSourceFd);
        copy.SourceStamp = other->FSourceStamp;
    }
    CheckDocument(copy.Root.get(), copy.Info);
    Adopt(copy);
}

bool TLabelData::LoadPreviewFromFile(const std::string& FileName, TPicture* Picture, int SheetIndex,
                                     int LabelIndex) {
    // Reads the preview straight from the file without building a working copy. Nothing is drawn
    // here, so a label saved without a preview gives False. LabelIndex is the entry number as
    // stored and is not mapped for shared designs.
    TFileStorage file(FileName, 0x40);
    if (!file.StreamExists("Sheets\\NameList")) return false;
    TDocStorageList sheets(&file, "Sheets\\NameList");
    if (SheetIndex < 0 || SheetIndex >= sheets.Count()) return false;
    const std::string path = JoinElement(sheets.GetPath(SheetIndex), "Preview");
    if (!file.StreamExists(path)) return false;
    TDocStreamList previews(&file, path);
    if (!previews.StreamExists(LabelIndex)) return false;
    auto stream = previews.OpenStream(LabelIndex, 0);
    if (stream->Size() == 0) return false;
    ReadPreview(stream.get(), Picture);
    return true;
}

void TLabelData::ReadCurrentPosition(const std::string& FileName, int& SheetIndex, int& LabelIndex) {
    TFileStorage file(FileName, 0x40);
    TDataInfo info(nullptr);
    TDocStream s(&file, "DataInfo", 0);
    ReadResourceInto(&s, &info);
    // The stored number is passed on unchecked; LoadPreviewFromFile tests the range itself, and
    // other users have to do the same. The label is not stored in this information, so 0 is
    // answered.
    SheetIndex = info.CurrentSheetNo;
    LabelIndex = 0;
}

} // namespace pemtrix
