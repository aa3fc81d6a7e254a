/*
 * Makes a new layout object from the name of a kind and puts it on a draw site. InsertObject asks
 * the designer list for the object, Prepare gives it the settings of its kind, CreatorPlacement
 * decides how it is placed and InsertDrawObject carries that out. The name asked for travels
 * through these steps, because several kinds share one class and differ only by name. The object
 * is held by a unique_ptr until the site or the creation ghost takes it over, so a failure on the
 * way frees it. Class registration and the hooks for other libraries are here too.
 */
#include "document/ULOCreator.h"

#include "document/UDOAction.h"
#include "document/UDOFunc.h"
#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "document/UMoveGhost.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOField.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOOLE.h"
#include "document/objects/ULOText.h"
#include "imaging/UMiscPictureUtils.h"
#include "platform/base/DateUtils.h"
#include "platform/graphics/DecodeControl.h"
#include "platform/streaming/TypInfo.h"

#include <QApplication>
#include <QClipboard>

#include <memory>

namespace pemtrix {

namespace {

// Pseudo-kinds and the class each stands for.
struct TPseudoKind {
    const char* Kind;
    const char* Class;
};
constexpr TPseudoKind PseudoKinds[] = {
    {"TLOImagePaste", "TLOImage"}, {"TLOBitmapPaste", "TLOImage"}, {"TLOMetafilePaste", "TLOImage"},
    {"TLOOnePoint", "TLOImage"},   {"TLOTwain", "TLOImage"},       {"TLOTextPaste", "TLOText"},
    {"TLOOLEPaste", "TLOOLE"},     {"TLOYear", "TLOYearMonth"},    {"TLOMonth", "TLOYearMonth"},
};

// Kinds placed through their property dialog; the pastes are placed at once without one.
constexpr const char* EditedKinds[] = {
    "TLOJANCode",      "TLOCalendar",   "TLOYearMonth", "TLOYear",      "TLOMonth",
    "TLODecoLine",     "TLODecoString", "TLOAlphaMask", "TLOImage",     "TLOOnePoint",
    "TLOTwain",        "TLOText",       "TLODate",      "TLOBackImage", "TLOCalendarBackGrnd",
    "TLOCalendarPhoto"};
constexpr const char* PastedKinds[] = {"TLOImagePaste", "TLOBitmapPaste", "TLOMetafilePaste", "TLOTextPaste",
                                       "TLOOLEPaste"};

// Kind names are compared without regard to case, whereas RegisterCreatorClasses compares class
// names exactly.
bool Is(const std::string& Kind, const char* Name) {
    return SameText(Kind, Name);
}

[[noreturn]] void PictureFailed() {
    throw Exception("イメージの読み込みに失敗しました");
}

// The clipboard's picture for a picture paste, sized to it. Pictures come through the readers
// within the budget of picture files; one that cannot be read makes no object.
void PasteClipboardPicture(TLOImage* Image, const std::string& Kind) {
    // The pixel limit holds until this function returns, so it covers whichever of the three
    // reading paths is taken.
    TScopedPixelLimit budget(kPictureFilePixelBudget);
    bool pasted;
    if (Is(Kind, "TLOBitmapPaste"))
        pasted = Image->PasteBitmapFromClipboard();
    else if (Is(Kind, "TLOMetafilePaste"))
        pasted = Image->AssignGraphicFromClipboard();
    else
        pasted = Image->ImageData()->Picture()->AssignClipboard(QApplication::clipboard()->mimeData());
    TPictureEx* picture = Image->ImageData()->Picture();
    // The size is checked again after reading, in 64 bits so that the product cannot overflow. The
    // exception leaves through InsertObject, which still owns the object and frees it.
    if (!pasted || int64_t(picture->Width()) * picture->Height() > kPictureFilePixelBudget) PictureFailed();
    Image->SizeToPicture();
}

// The preparation of an object for its kind. False: the kind cannot be made here.
bool Prepare(TDrawSite* Site, const std::string& Kind, TLabelObject* Obj) {
    auto* image = dynamic_cast<TLOImage*>(Obj);
    if (image) {
        if (Is(Kind, "TLOOnePoint"))
            image->SetImageSource(isOnePoint);
        else if (Is(Kind, "TLOTwain"))
            image->SetImageSource(isTwain);
        else
            image->SetImageSource(isFile);
        if (Is(Kind, "TLOImagePaste") || Is(Kind, "TLOBitmapPaste") || Is(Kind, "TLOMetafilePaste"))
            PasteClipboardPicture(image, Kind);
    }
    if (auto* text = dynamic_cast<TLOText*>(Obj)) {
        // Automatic size is turned on for these three kinds; other text classes keep their own
        // setting.
        if (Is(Kind, "TLOText") || Is(Kind, "TLOTextPaste") || Is(Kind, "TLODate")) text->SetAutoSize(true);
        if (Is(Kind, "TLOTextPaste")) {
            // Any process may have put the text there: it is taken up to a bound, whole characters.
            QString pasted = QApplication::clipboard()->text();
            // The length counts UTF-16 units. If unit 65536 is the first half of a surrogate pair,
            // the cut moves back to 65535, so that no half character is left at the end.
            if (pasted.size() > MaxPastedTextChars) {
                qsizetype cut = MaxPastedTextChars;
                if (pasted.at(cut - 1).isHighSurrogate()) --cut;
                pasted.truncate(cut);
            }
            TStringList lines;
            lines.SetText(pasted.toStdString());
            text->SetText(&lines);
        }
        if (auto* date = dynamic_cast<TLODate*>(Obj); date && Is(Kind, "TLODate")) date->SetDate(Now());
        // Every text, the date field included, gets the grey shadow.
        text->ShadowColor()->SetColor(0x808080);
    }
    if (Is(Kind, "TLOOLEPaste")) {
        auto* ole = dynamic_cast<TLOOLE*>(Obj);
        // Embedding needs the other program, which this system cannot run.
        if (!ole || !ole->PasteFromClipboard()) return false;
        ole->SizeToExtent();
    }
    if (Is(Kind, "TLOCalendar")) {
        if (auto* r = dynamic_cast<TLORectBase*>(Obj)) {
            // A calendar is placed through its dialog and not dragged out, so it needs a starting
            // size here.
            r->SetWidth(600);
            r->SetHeight(600);
        }
    }
    if (Is(Kind, "TLOYearMonth") || Is(Kind, "TLOYear") || Is(Kind, "TLOMonth")) {
        // IsYear is set before the fitting hook runs, so that the heading is measured with the
        // content it will show. The plain TLOYearMonth kind keeps the default of its class.
        if (!Is(Kind, "TLOYearMonth") && GetPropInfo(Obj, "IsYear"))
            SetOrdProp(Obj, "IsYear", Is(Kind, "TLOYear"));
        if (CreatorHooks().FitYearMonthToContent) CreatorHooks().FitYearMonthToContent(Obj);
    }
    if (Is(Kind, "TLOBackImage") || Is(Kind, "TLOCalendarBackGrnd")) {
        if (auto* back = dynamic_cast<TLOBackImage*>(Obj)) {
            back->FillColor()->SetColor(clWhite);
            // The background covers the whole page from the origin.
            back->SetLogBounds(TRect{0, 0, Site->LogWidth(), Site->LogHeight()});
        }
        // Being unselectable also steers InsertDrawObject, which then neither fits the object into
        // the page nor changes the selection.
        Obj->SetEnabled(false);
        Obj->SetSelectable(false);
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------------------ placement

TCreatorPlacement CreatorPlacement(const std::string& Kind) {
    for (const char* k : EditedKinds)
        if (Is(Kind, k)) return {true, false};
    for (const char* k : PastedKinds)
        if (Is(Kind, k)) return {false, false};
    // A kind in neither list, such as "TLOLine" or "TLOCircle", is dragged out by the user without
    // a dialog.
    return {false, true};
}

bool InsertDrawObject(TDrawSite* Site, TLabelObject* Obj, bool Edit, bool Place) {
    // Until one of the two releases below, each way out, a cancelled dialog or an exception, frees
    // the object.
    std::unique_ptr<TLabelObject> owned(Obj);
    Site->InsertComponent(Obj);
    GhostList().Cancel();
    Site->unsetCursor();
    // The hook runs before the dialog, so the dialog opens on the object as the hook has left it.
    if (CreatorHooks().PrepareNewObject) CreatorHooks().PrepareNewObject(Site, Obj);
    // A kind whose property dialog is not (yet) registered is placed with its defaults.
    bool handled = false;
    // False from Edit has two meanings, told apart by handled: with handled set the user cancelled
    // and the insertion ends; without it no dialog took the object and placing goes on.
    if (Edit && !DesignerList().Edit(Obj, &handled) && handled) return false;
    Obj->SetCursor(crHandPoint);
    Site->AddDrawObject(Obj);
    if (Place) {
        // The object is hidden while its rectangle is dragged out.
        Obj->SetVisible(false);
        Site->setCursor(CursorShape(crCross));
        Obj->CreateGhost(hkCreate);
        // The creation ghost owns the object's fate from here: it sizes it or frees it.
        owned.release();
    } else {
        // Fitting comes before the undo record is made, so the record is built from an object
        // already in its final place.
        if (Obj->Selectable()) FitObjectToSite(Obj, Site);
        auto record = std::make_unique<TDOAddAction>(Obj);
        record->Caption = "追加";
        UndoList().Add(std::move(record));
        owned.release();
        if (Obj->Selectable()) {
            Site->SelectAll(false);
            Obj->SetSelected(true);
            Site->UpdatePivots();
        }
    }
    // Reached only after a successful insertion; a cancelled dialog leaves the move modes as they
    // were.
    MoveOptions.CircumMove = false;
    MoveOptions.ParallelMove = false;
    MoveOptions.RotateAroundCenter = false;
    return true;
}

// ------------------------------------------------------------------------------ TLOCreator

TLabelObject* TLOCreator::NewObject(const std::string& ClassName) {
    // The pseudo-kind is replaced once, by comparing with the name passed in. "TLOTwain" becomes
    // "TLOImage", and a name without an entry is looked up as it stands.
    std::string name = ClassName;
    for (const TPseudoKind& p : PseudoKinds)
        if (Is(ClassName, p.Kind)) name = p.Class;
    TClass cls = GetClass(name);
    // Only layout objects: a registered class of any other kind is no object to place.
    if (!cls || !cls->InheritsFrom(TLabelObject::StaticClass()) || !cls->CreateWithOwner) return nullptr;
    return static_cast<TLabelObject*>(cls->CreateWithOwner(nullptr));
}

bool TLOCreator::InsertObject(TDrawSite* Site, const std::string& ClassName) {
    std::unique_ptr<TLabelObject> obj = DesignerList().NewObject(ClassName);
    if (!obj || !Site) return false;
    if (!Prepare(Site, ClassName, obj.get())) return false;
    // The placement follows the kind, not the class of the object: "TLOImagePaste" yields a
    // TLOImage but is placed at once, while "TLOImage" goes through its dialog.
    const TCreatorPlacement how = CreatorPlacement(ClassName);
    return InsertDrawObject(Site, obj.release(), how.Edit, how.Place);
}

// ---------------------------------------------------------------------------- registration

const std::vector<std::string>& CreatorClassNames() {
    static const std::vector<std::string> names = {
        "TLOLine",  "TLOAlphaMask", "TLODecoLine",  "TLOJANCode",          "TLOCurve",        "TLOCircle",
        "TLOImage", "TLODate",      "TLOBackImage", "TLODecoString",       "TLOText",         "TDOGroup",
        "TLOOLE",   "TLOYearMonth", "TLOCalendar",  "TLOCalendarBackGrnd", "TLOCalendarPhoto"};
    return names;
}

void RegisterCreatorClasses(std::initializer_list<TClass> Classes) {
    // The whole set is checked before the first class is registered, so a class that is not listed
    // leaves nothing half done.
    for (TClass c : Classes) {
        bool listed = false;
        for (const std::string& n : CreatorClassNames()) listed = listed || n == c->Name;
        if (!listed) throw EInvalidOperation(std::string("Not an object class of documents: ") + c->Name);
    }
    // The outer loop runs over the fixed list, so the caller's order does not matter: {TLOImage,
    // TLOLine} registers TLOLine first.
    for (const std::string& n : CreatorClassNames())
        for (TClass c : Classes)
            if (n == c->Name) RegisterClass(c);
}

void RegisterCreator() {
    static bool done = false;
    // Later calls do nothing, so the designer list does not get a second creator from here.
    if (done) return;
    done = true;
    DesignerList().Add(std::make_unique<TLOCreator>());
}

TCreatorHooks& CreatorHooks() {
    // A static inside the function exists from the first call on, so other libraries can set hooks
    // during start-up in any order.
    static TCreatorHooks hooks;
    return hooks;
}

} // namespace pemtrix
