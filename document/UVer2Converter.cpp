/*
 * Reads version-2 files and rebuilds their pages as sheets of a current document.
 * LoadDocumentOrVer2 tries the current format first and falls back to ConvertVer2Document, which
 * sets up the picture catalogues and then runs the converter. For each page, ReadVer2Page checks
 * the stream and creates the old objects, LoadReferencedPictures fills in pictures kept elsewhere
 * in a storage file, and ConvertPage turns the old objects into current ones and saves them on a
 * sheet. The catalogues must be set before Convert, and the pictures loaded before the page is
 * converted.
 */
#include "document/UVer2Converter.h"

#include "document/UDOList.h"
#include "document/UDocResource.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOCalObj.h"
#include "framework/Pathutil.h"
#include "framework/UAppFrame.h"
#include "framework/UDocFile.h"
#include "imaging/UBackGroundList.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageFolderInfo.h"
#include "imaging/UImagePack.h"
#include "platform/base/ScopeExit.h"
#include "platform/base/SysUtils.h"
#include "platform/storage/CompoundFile.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace pemtrix {

namespace {

// Installs the skipping error handler just for the inherited read and puts the previous one back
// on every way out, an exception included, so the reader's owner keeps its own handling.
void ReadSkippingUnknown(TComponent* Self, TReader* Reader, void (*Inherited)(TComponent*, TReader*)) {
    auto previous = Reader->OnError;
    ScopeExit restore([&] { Reader->OnError = previous; });
    Reader->OnError = SkipUnknownProperties;
    Inherited(Self, Reader);
}

} // namespace

// ---- the roots and the picture reference -------------------------------------------------------------

void TReferencedPicture::DeclareProperties(TPropertyBuilder<TReferencedPicture>& p) {
    p.Str("ID", &TReferencedPicture::ID, &TReferencedPicture::ID);
}

void TDrawSiteVer2::DeclareProperties(TPropertyBuilder<TDrawSiteVer2>& p) {
    p.Int("LogWidth", &TDrawSiteVer2::LogWidth, &TDrawSiteVer2::LogWidth);
    p.Int("LogHeight", &TDrawSiteVer2::LogHeight, &TDrawSiteVer2::LogHeight);
}

void TDrawSiteVer2::ReadState(TReader* Reader) {
    // The qualified call is needed: a virtual one would come back to this override without end.
    ReadSkippingUnknown(this, Reader, [](TComponent* c, TReader* r) { c->TComponent::ReadState(r); });
}

// Returns the page's components in their stored order, still owned by the page. A single component
// of another class fails the whole call instead of being left out.
std::vector<TDrawObjectVer1*> TDrawSiteVer2::Objects() const {
    std::vector<TDrawObjectVer1*> result;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* o = dynamic_cast<TDrawObjectVer1*>(Components(i));
        if (!o) throw EInvalidCast("Invalid class typecast");
        result.push_back(o);
    }
    return result;
}

void TPemtrixDataVer2::DeclareProperties(TPropertyBuilder<TPemtrixDataVer2>& p) {
    p.Int("Version", &TPemtrixDataVer2::Version, &TPemtrixDataVer2::Version);
    p.Int("Pages", &TPemtrixDataVer2::Pages, &TPemtrixDataVer2::Pages);
    p.Int("MonthCount", &TPemtrixDataVer2::MonthCount, &TPemtrixDataVer2::MonthCount);
}

void TPemtrixDataVer2::ReadState(TReader* Reader) {
    ReadSkippingUnknown(this, Reader, [](TComponent* c, TReader* r) { c->TComponent::ReadState(r); });
}

namespace {
const TTypeInfo* ImageKindTypeInfo() {
    return EnumTypeInfo("TImageKind", {"ikPhoto", "ikBackground", "ikOnePoint", "ikDecoStr"});
}
} // namespace

void TPictureSpec::DeclareProperties(TPropertyBuilder<TPictureSpec>& p) {
    p.Bool("IsSystem", &TPictureSpec::IsSystem, &TPictureSpec::IsSystem);
    p.Enum("Kind", ImageKindTypeInfo(), &TPictureSpec::Kind, &TPictureSpec::Kind);
    p.Int("Group", &TPictureSpec::Group, &TPictureSpec::Group);
    p.Int("No", &TPictureSpec::No, &TPictureSpec::No);
    p.Bool("HasSmall", &TPictureSpec::HasSmall, &TPictureSpec::HasSmall);
}

void TPictureSpec::ReadState(TReader* Reader) {
    ReadSkippingUnknown(this, Reader, [](TComponent* c, TReader* r) { c->TComponent::ReadState(r); });
}

// ---- the version-2 objects -------------------------------------------------------------------------

void TCOPhotoVer2::DeclareProperties(TPropertyBuilder<TCOPhotoVer2>& p) {
    p.Bool("UseLarge", &TCOPhotoVer2::UseLarge, &TCOPhotoVer2::UseLarge);
    p.Int("SmallPixs", &TCOPhotoVer2::SmallPixs, &TCOPhotoVer2::SmallPixs);
    p.Int("SeqNo", &TCOPhotoVer2::SeqNo, &TCOPhotoVer2::SeqNo);
}

std::unique_ptr<TDrawObject> TCOPhotoVer2::CreateCurrent() {
    return MakeCurrent<TLOCalendarPhoto>();
}

void TCOBackGrndVer2::DeclareProperties(TPropertyBuilder<TCOBackGrndVer2>& p) {
    p.Bool("Tiling", &TCOBackGrndVer2::Tiling, &TCOBackGrndVer2::Tiling);
    p.Enum("bgStyle", CalendarBgStyleTypeInfo(), &TCOBackGrndVer2::BgStyle, &TCOBackGrndVer2::BgStyle);
    p.Int("Month", &TCOBackGrndVer2::Month, &TCOBackGrndVer2::Month);
    // Property names count from 1 and the arrays from 0, so Color_1 is Colors[0]. The index is
    // captured by value because the accessors outlive the loop.
    for (int i = 0; i < 12; ++i)
        p.Color(
            "Color_" + std::to_string(i + 1), [i](const TCOBackGrndVer2* o) { return o->Colors[i]; },
            [i](TCOBackGrndVer2* o, TColor v) { o->Colors[i] = v; });
    for (int i = 0; i < 12; ++i)
        p.Int(
            "PictureID_" + std::to_string(i + 1), [i](const TCOBackGrndVer2* o) { return o->PictureIDs[i]; },
            [i](TCOBackGrndVer2* o, int v) { o->PictureIDs[i] = v; });
}

// The inherited part is copied for any destination, the calendar fields only when it is a calendar
// background. The solid fill at the end overrides what the earlier steps set, so it has to stay
// last.
void TCOBackGrndVer2::AssignTo(TPersistent* Dest) {
    TDOBackGrndVer1::AssignTo(Dest);
    auto* b = dynamic_cast<TLOCalendarBackGrnd*>(Dest);
    if (!b) return;
    b->FillColor()->SetTile(Tiling);
    b->SetTiling(Tiling);
    b->SetBgStyle(cobgStyle(BgStyle));
    b->SetMonth(Month);
    for (int i = 0; i < 12; ++i) {
        b->SetColor(i + 1, Colors[i]);
        b->SetPictureID(i + 1, PictureIDs[i]);
    }
    // A month outside 1..12 has no colour of its own: the fill stays as the picture steps left it.
    if (BgStyle == cobgsColor && Month >= 1 && Month <= 12) {
        b->FillColor()->SetKind(cskSolid);
        b->FillColor()->SetStyle(TBrushStyle::bsSolid);
        b->FillColor()->SetColor(Colors[Month - 1]);
    }
}

std::unique_ptr<TDrawObject> TCOBackGrndVer2::CreateCurrent() {
    return MakeCurrent<TLOCalendarBackGrnd>();
}

// ---- reading pages ----------------------------------------------------------------------------------

TVer2CalendarHooks& Ver2CalendarHooks() {
    // A local static is built on first use, so code in other units can register hooks during its
    // own start-up, whatever the order of initialisation.
    static TVer2CalendarHooks hooks;
    return hooks;
}

// ReadVer2Page uses this one list both for checking the page and for the scope in which it is
// created, so a class missing here makes a page that contains it unreadable. Classes registered
// through the hooks come last.
std::vector<TClass> Version2PageClasses() {
    std::vector<TClass> classes = {
        TDrawSiteVer2::StaticClass(),   TCOExRectVer2::StaticClass(),   TCOLineVer2::StaticClass(),
        TCOTextVer2::StaticClass(),     TCOImageVer2::StaticClass(),    TCOIllustVer2::StaticClass(),
        TCOOnePointVer2::StaticClass(), TCOTitleVer2::StaticClass(),    TCOFixedVer2::StaticClass(),
        TCOPhotoVer2::StaticClass(),    TCOBackGrndVer2::StaticClass(), TCODecoLineVer2::StaticClass(),
        TCOCutImgVer2::StaticClass()};
    const std::vector<TClass>& more = Ver2CalendarHooks().Classes;
    classes.insert(classes.end(), more.begin(), more.end());
    return classes;
}

namespace {

constexpr int MaxPageNesting = 8;

// Walks one component without creating anything; answers its class, which must be one of Allowed
// (the root only the page root, the others only old objects).
TClass ScanPageComponent(TReader& Reader, const std::vector<TClass>& Allowed, int Depth) {
    // The root has depth 0, so eight levels of objects below it are accepted and a ninth throws.
    // This also bounds the recursion, whose depth is set by the file.
    if (Depth > MaxPageNesting) throw EReadError("Objects nested too deeply");
    TFilerFlags flags;
    int childPos;
    Reader.ReadPrefix(flags, childPos);
    const std::string name = Reader.ReadStr();
    // The comparison ignores case, and an unlisted class ends the walk at once.
    auto it = std::find_if(Allowed.begin(), Allowed.end(), [&](TClass c) { return SameText(c->Name, name); });
    if (it == Allowed.end()) throw EClassNotFound(Format("Class %s not found", name));
    // Both directions are tested: at depth 0 the class must be the page root, and further down it
    // must not be.
    if ((Depth == 0) != (*it == TDrawSiteVer2::StaticClass())) throw EInvalidCast("Invalid class typecast");
    Reader.ReadStr(); // the component's name
    // Properties come as pairs of name and value until the list ends. They are read only to get
    // past them, and the child components follow in a second list with its own end.
    while (!Reader.EndOfList()) {
        Reader.ReadStr();
        Reader.SkipValue();
    }
    Reader.ReadListEnd();
    while (!Reader.EndOfList()) ScanPageComponent(Reader, Allowed, Depth + 1);
    Reader.ReadListEnd();
    return *it;
}

} // namespace

std::unique_ptr<TDrawSiteVer2> ReadVer2Page(TStream* Stream) {
    // The page is unpacked into memory because it is read twice, which needs a stream that can be
    // set back.
    TMemoryStream data;
    ReadMaybeCompressed(Stream, &data);
    // A component resource: its header, then the component stream.
    uint8_t first = 0;
    // An empty stream leaves first at 0, so no resource header is expected in it.
    if (data.Size() > 0) {
        data.ReadBuffer(&first, 1);
        data.SetPosition(0);
    }
    if (first == 0xFF) ReadResHeader(&data);
    const std::vector<TClass> classes = Version2PageClasses();
    // The whole page is walked first: the root must be the old page root and every object one of
    // the old classes, so that nothing else is ever created from an old file.
    const int64_t start = data.Position();
    {
        // The scanning reader lives in its own block and is gone before the position is set back,
        // so it cannot move the stream afterwards.
        TReader scan(&data);
        scan.ReadSignature();
        if (ScanPageComponent(scan, classes, 0) != TDrawSiteVer2::StaticClass())
            throw EInvalidCast("Invalid class typecast");
    }
    data.SetPosition(start);
    // The scope has to stay alive until ReadComponent has returned, as the old classes are needed
    // during that call.
    ObsoleteReadScope scope(classes);
    std::unique_ptr<TComponent> root(ReadComponent(&data, nullptr));
    auto* page = dynamic_cast<TDrawSiteVer2*>(root.get());
    if (!page) throw EInvalidCast("Invalid class typecast");
    // Ownership passes to the typed pointer only after the cast has succeeded; until then root
    // frees the component if something throws.
    root.release();
    return std::unique_ptr<TDrawSiteVer2>(page);
}

// Shorter names come first, so that Page2 stands before Page10, which plain text order would turn
// round. Names of equal length compare without case, and those that differ only in case keep the
// order in which the storage gave them.
void SortVer2PageNames(std::vector<std::string>& Names) {
    std::stable_sort(Names.begin(), Names.end(), [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return a.size() < b.size();
        return UpperCase(a) < UpperCase(b);
    });
}

// Accepts an ID only as a single element name: not empty, without either kind of slash, without
// two dots in a row and without a zero character. An ID such as a..b is refused too, although it
// has no separator.
bool IsSafePictureServerID(const std::string& ID) {
    return !ID.empty() && ID.find('\\') == std::string::npos && ID.find('/') == std::string::npos &&
           ID.find("..") == std::string::npos && ID.find('\0') == std::string::npos;
}

// A storage file is judged by its PemtrixData stream, whatever its extension; another file by its
// extension alone, without a look at its content. Missing files and folders answer false.
bool IsVer2Document(const std::string& FileName) {
    struct stat st;
    if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (CfStorage::IsStorageFile(FileName)) {
        try {
            TFileStorage file(FileName, uint16_t(STGM_READ | STGM_SHARE_DENY_NONE));
            return file.StreamExists("PemtrixData");
        } catch (const Exception&) {
            // A storage that cannot be opened is reported as not version 2, so callers get an
            // answer instead of an exception.
            return false;
        }
    }
    const std::string ext = ".qvt";
    // The length is compared first, because the subtraction would wrap round for a name shorter
    // than the extension.
    return FileName.size() >= ext.size() && SameText(FileName.substr(FileName.size() - ext.size()), ext);
}

// ---- the converter ------------------------------------------------------------------------------

TVer2Converter::TVer2Converter(TLabelData* Document) : FDocument(Document) {}
// Defined here, where the catalogue classes are complete, as deleting them through the unique
// pointers requires.
TVer2Converter::~TVer2Converter() = default;

void TVer2Converter::SetImageFolderInfo(const std::string& FileName) {
    // Without this call FPhotos stays null and LoadSystemPicture leaves catalogue photos alone.
    FPhotos = std::make_unique<TImageFolderInfo>(FileName, true);
}

void TVer2Converter::SetBackGroundList(const std::string& FileName) {
    TAppFrame* frame = CurrentAppFrame();
    // Without an application frame there is nothing to locate the file with, and the list is built
    // from an empty name.
    const std::string located = frame ? frame->LocateDataFile(FileName, "") : std::string();
    FBackGrounds = std::make_unique<TBackGroundList>(located);
}

// A file that is not a storage holds a single page, which becomes sheet 0 with one month. A
// storage file has a PemtrixData header with the counts and its pages as streams under Pages.
void TVer2Converter::Convert(const std::string& FileName) {
    if (!CfStorage::IsStorageFile(FileName)) {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        auto page = ReadVer2Page(&file);
        ConvertPage(page.get(), 0, 1);
        return;
    }
    TFileStorage file(FileName, uint16_t(STGM_READ | STGM_SHARE_DENY_NONE));
    TPemtrixDataVer2 data(nullptr);
    {
        TDocStream s(&file, "PemtrixData", uint16_t(STGM_READ | STGM_SHARE_EXCLUSIVE));
        ReadComponentRes(&s, &data);
    }
    // One year in 1..12 sheets: other counts would give no months, or negative ones, per sheet.
    if (data.MonthCount < 1 || data.MonthCount > 12)
        throw EConvertError(Format("MonthCount %d out of range", data.MonthCount));
    TDocStorage pages(&file, "Pages", false);
    TStringList list;
    pages.GetStreamNames(&list);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    // The loop below takes pages by their place in this list, so the sort decides which stream
    // becomes which sheet.
    SortVer2PageNames(names);
    // A document has a sheet at least; a file of none would give a sheet without a paper.
    if (data.Pages < 1 || size_t(data.Pages) > names.size())
        throw EListError(Format("List index out of bounds (%d)", data.Pages));
    // Only the first Pages names are used; further streams in the storage are ignored.
    for (int p = 0; p < data.Pages; ++p) {
        std::unique_ptr<TDrawSiteVer2> page;
        {
            TDocStream s(&pages, names[size_t(p)], uint16_t(STGM_READ | STGM_SHARE_EXCLUSIVE));
            page = ReadVer2Page(&s);
        }
        LoadReferencedPictures(page.get(), &file);
        // MonthCount is the number of sheets for the year: 12 gives one month on each sheet, 6
        // gives two and 1 gives all twelve.
        ConvertPage(page.get(), p, 12 / data.MonthCount);
    }
}

// Handles images whose picture is only a reference. The stream named by the ID describes the
// picture, and for one that is not a system picture a second stream with an added l holds its
// data. If a stream is missing, the image keeps what it has and the loop goes on.
void TVer2Converter::LoadReferencedPictures(TDrawSiteVer2* Page, TDocStorage* Root) {
    for (TDrawObjectVer1* o : Page->Objects()) {
        auto* image = dynamic_cast<TDOImageVer1*>(o);
        auto* ref = image ? dynamic_cast<TReferencedPicture*>(image->Picture()) : nullptr;
        // IDs become element names: only plain names, never a path.
        if (!ref || !IsSafePictureServerID(ref->ID)) continue;
        const std::string spec = "PictureServer\\" + ref->ID;
        if (!Root->StreamExists(spec)) continue;
        TPictureSpec info(nullptr);
        {
            TDocStream s(Root, spec, uint16_t(STGM_READ | STGM_SHARE_EXCLUSIVE));
            ReadComponentRes(&s, &info);
        }
        // System pictures are not stored in the document, only their place in the installed
        // catalogues.
        if (info.IsSystem) {
            LoadSystemPicture(info, image->Picture());
            continue;
        }
        if (!Root->StreamExists(spec + "l")) continue;
        ObsoleteReadScope scope({}, "BMP");
        TPicture picture;
        {
            TDocStream s(Root, spec + "l", uint16_t(STGM_READ | STGM_SHARE_EXCLUSIVE));
            picture.ReadData(&s);
        }
        image->Picture()->Assign(&picture);
    }
}

void TVer2Converter::LoadSystemPicture(const TPictureSpec& Spec, TPicture* Picture) {
    // Group and No come from the file: a folder, genre or image the catalogues do not have leaves
    // the picture as the page left it.
    ObsoleteReadScope scope({}, "DAT");
    // Group is the folder and No the file within it, both counted from 0. Kinds other than photo
    // and background match no branch and change nothing.
    if (Spec.Kind == ikPhoto) {
        if (!FPhotos || Spec.Group < 0 || Spec.Group >= FPhotos->FolderCount()) return;
        TStringList* files = FPhotos->GetFileList(Spec.Group);
        if (!files || Spec.No < 0 || Spec.No >= files->Count()) return;
        Picture->LoadFromFile(files->Strings(Spec.No));
    } else if (Spec.Kind == ikBackground) {
        if (!FBackGrounds || FBackGrounds->GetCount() < 1) return;
        // Only the first genre is used, and Group selects one of its subgenres.
        TBackGroundInfo* genre = FBackGrounds->GetInfo(0);
        if (Spec.Group < 0 || Spec.Group >= genre->GetSubGenreCount()) return;
        TAppFrame* frame = CurrentAppFrame();
        if (!frame) return;
        // The lookup answers a file of the folder it finds.
        const std::string found =
            frame->LocateDataFile(JoinPath(genre->GetSubGenre(Spec.Group).Folder, "*.*"), "");
        if (found.empty()) return;
        TFolderImagePack pack(nullptr);
        // The file that was found serves only to give the folder; its own name is replaced by a
        // mask for all files.
        pack.SetFileMask(ExtractFilePath(found) + "*.*");
        // The filter must run before No is checked, because No counts the images that are left
        // after it.
        pack.FilterByExtensions(ExpandMacros("$(ImageFileExtentions)"));
        if (Spec.No < 0 || Spec.No >= pack.GetCount()) return;
        pack.GetImage(Picture, Spec.No);
    }
}

// The order of the steps matters: the sheet must exist and be current before its values are set,
// and the month must be known before the sheet name and the backgrounds use it.
void TVer2Converter::ConvertPage(TDrawSiteVer2* Page, int Sheet, int MonthsPerSheet) {
    // Sheets are added until index Sheet exists, so a document that already has enough gets none.
    while (FDocument->GetSheetCount() <= Sheet)
        if (!FDocument->AddNewSheet()) throw EListError(Format("No room for sheet %d", Sheet + 1));
    FDocument->SetCurrentSheet(Sheet);
    FDocument->SetMonthCount(MonthsPerSheet);
    const std::vector<TDrawObjectVer1*> objects = Page->Objects();
    // The first object for which the hook reports a year and month decides for the sheet. If none
    // does, or no hook is installed, the document keeps its own year and month.
    if (const auto& calendarMonth = Ver2CalendarHooks().CalendarMonth) {
        for (TDrawObjectVer1* o : objects) {
            int year = 0, month = 0;
            if (!calendarMonth(o, year, month)) continue;
            FDocument->SetYear(year);
            FDocument->SetMonth(month);
            break;
        }
    }
    int w = Page->LogWidth, h = Page->LogHeight;
    // A page has a size: a paper of none would have faces of none.
    if (w <= 0 || h <= 0) throw EReadError(Format("Invalid page size %dx%d", w, h));
    const bool landscape = h < w;
    // The paper is created with the shorter side as width and a landscape flag. A page of 2970 by
    // 2100 becomes 2100 by 2970 with the flag set; a square page is not landscape.
    if (landscape) std::swap(w, h);
    std::unique_ptr<TComponent> paper =
        PaperHooks().CreateOneFacePaper(w, h, landscape, Format("%dx%d", w, h), "Generated by Converter");
    FDocument->SetPaperInfo(paper.get());
    FDocument->SetSheetName(Format("%d月", FDocument->Month()));
    std::vector<std::unique_ptr<TDrawObject>> current;
    // The objects are taken from last to first, so the saved list runs opposite to the page. Cut
    // images are dropped.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (dynamic_cast<TCOCutImgVer2*>(*it)) continue;
        // The month is replaced before CreateCurrent, because AssignTo copies it and chooses the
        // solid fill colour by it.
        if (auto* b = dynamic_cast<TCOBackGrndVer2*>(*it)) b->Month = FDocument->Month();
        current.push_back((*it)->CreateCurrent());
    }
    TDOList list;
    int offset = 0;
    for (auto& o : current) {
        // Offsets follow the reversed order: the last photo on the page gets 0, the one before it
        // 1. Other objects do not use up a number.
        if (auto* photo = dynamic_cast<TLOCalendarPhoto*>(o.get())) photo->SetMonthOffset(offset++);
        list.Add(o.get());
    }
    // The list was filled with plain pointers, so current must keep the objects alive until this
    // call is done.
    FDocument->SaveLabelObjects(0, list);
}

std::unique_ptr<TLabelData> ConvertVer2Document(const std::string& FileName) {
    auto document = std::make_unique<TLabelData>(nullptr);
    TVer2Converter converter(document.get());
    converter.SetImageFolderInfo("Data\\Photos\\Photos.dat");
    converter.SetBackGroundList("Data\\BackGrnd\\BackGrnd.dat");
    converter.Convert(FileName);
    // The modified flag is cleared with each sheet made current in turn, so a freshly converted
    // document does not count as edited. The sheet that was current before the loop is then
    // selected again.
    const int current = document->CurrentSheetNo();
    for (int i = 0; i < document->GetSheetCount(); ++i) {
        document->SetCurrentSheet(i);
        document->SetModified(false);
    }
    document->SetCurrentSheet(current);
    return document;
}

// Any failure of the normal load except an abort leads to a version-2 attempt. If that fails as
// well, its exception is the one the caller sees, not the first.
std::unique_ptr<TLabelData> LoadDocumentOrVer2(const std::string& FileName) {
    auto document = std::make_unique<TLabelData>(nullptr);
    try {
        document->LoadFromFile(FileName);
    } catch (const EAbort&) {
        // An abort is passed on, so that a cancelled load does not start a conversion.
        throw;
    } catch (const std::exception&) {
        // The partly loaded document is replaced by a new one, so nothing of the failed attempt
        // remains.
        document = ConvertVer2Document(FileName);
    }
    return document;
}

} // namespace pemtrix
