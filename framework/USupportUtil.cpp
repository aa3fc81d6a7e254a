/*
 * Support routines that join the component layer (pictures, published properties, owned
 * components) to Qt and the operating system. Most stand alone and keep nothing between calls;
 * what lasts is the PrintableAreaHook function and the screen's cursor table. Null objects are
 * mostly answered quietly with false, null or no action, while unsuitable classes and, on request,
 * unavailable folders raise exceptions. The property routines walk the run-time property lists, so
 * they work on any class that publishes its properties.
 */
#include "framework/USupportUtil.h"

#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/storage/CompoundFileError.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <dlfcn.h>
#include <set>

namespace pemtrix {

TShiftState CurrentShiftState() {
    TShiftState S = 0;
    // Asks the window system for the keys held right now, whereas mouseButtons below answers from
    // the mouse events Qt has already processed. With events still pending, the two halves can
    // describe slightly different moments.
    auto M = QGuiApplication::queryKeyboardModifiers();
    if (M & Qt::ShiftModifier) S |= ssShift;
    if (M & Qt::AltModifier) S |= ssAlt;
    if (M & Qt::ControlModifier) S |= ssCtrl;
    auto B = QGuiApplication::mouseButtons();
    if (B & Qt::LeftButton) S |= ssLeft;
    if (B & Qt::RightButton) S |= ssRight;
    if (B & Qt::MiddleButton) S |= ssMiddle;
    return S;
}

bool QueryInterfaceOf(TObject* Object, const TGUID& IID, void** Out) {
    // Cleared before the test, so a null Object leaves the caller with null and not with an old
    // pointer.
    if (Out) *Out = nullptr;
    return Object && Supports(Object, IID, Out);
}

std::string SpecialFolderPath(int Folder, bool RaiseOnError) {
    QStandardPaths::StandardLocation L;
    switch (Folder) {
    case CSIDL_DESKTOP:
        L = QStandardPaths::DesktopLocation;
        break;
    case CSIDL_PERSONAL:
        L = QStandardPaths::DocumentsLocation;
        break;
    case CSIDL_APPDATA: // the folder of "$(AppDataDir)"
    case CSIDL_LOCAL_APPDATA:
        // Both application data numbers give the same folder, the per-user one shared by all
        // programs, with no application name appended.
        L = QStandardPaths::GenericDataLocation;
        break;
    case CSIDL_MYPICTURES:
        L = QStandardPaths::PicturesLocation;
        break;
    default:
        // Both ways out of this branch leave the function, so L is set whenever the code after the
        // switch runs. The two exceptions carry different codes, which tells an unknown number
        // from a known folder without a location.
        if (RaiseOnError)
            throw EOleSysError(int32_t(0x80070057), "no special folder " + std::to_string(Folder));
        return "";
    }
    // Qt only names the location; the folder need not exist yet.
    QString P = QStandardPaths::writableLocation(L);
    if (P.isEmpty() && RaiseOnError)
        throw EOleSysError(int32_t(0x80004005), "no special folder " + std::to_string(Folder));
    return P.toStdString();
}

std::function<TRect(int DPI)> PrintableAreaHook;

TRect GetPrintableArea(int DPI) {
    // Until a hook is installed, the answer is a default TRect whatever DPI is.
    return PrintableAreaHook ? PrintableAreaHook(DPI) : TRect{};
}

int AddCursorSlot(HCURSOR Handle) {
    const HCURSOR free = ScreenCursor(0);
    // Slot 0 is the reference for a free slot and is not handed out, which lets 0 stand for
    // failure.
    for (int slot = kCursorSlots - 1; slot >= 1; --slot)
        if (ScreenCursor(slot) == free) {
            SetScreenCursor(slot, std::move(Handle));
            return slot;
        }
    return 0;
}

bool IsPictureEmpty(TPicture* Picture) {
    return !Picture || !Picture->Graphic() || Picture->Graphic()->Empty();
}

void SetPictureTransparent(TPicture* Picture, TColor Color, bool Transparent) {
    // Only the transparency flag is compared: if it already matches, Color is not applied, even
    // when it differs from the current one.
    if (!Picture || !Picture->Graphic() || Picture->Graphic()->Transparent() == Transparent) return;
    // The handler is parked so that neither setter below can fire it, and it is not called after
    // being put back either. The explicit null is needed because a moved-from handler is not
    // guaranteed to be empty.
    TNotifyEvent Saved = std::move(Picture->OnChange);
    Picture->OnChange = nullptr;
    try {
        if (auto* B = dynamic_cast<TBitmap*>(Picture->Graphic())) B->SetTransparentColor(Color);
        Picture->Graphic()->SetTransparent(Transparent);
    } catch (...) {
        // Without this, a failing setter would leave the picture without its change event for
        // good.
        Picture->OnChange = std::move(Saved);
        throw;
    }
    Picture->OnChange = std::move(Saved);
}

void StretchDrawPart(TCanvas* Canvas, const TRect& Dest, TBitmap* Bitmap, const TRect& Source) {
    if (!Canvas || !Bitmap || Dest.Right == Dest.Left || Dest.Bottom == Dest.Top ||
        Source.Right == Source.Left || Source.Bottom == Source.Top)
        return;
    // The whole bitmap needs no intermediate copy.
    if (Source == TRect{0, 0, Bitmap->Width(), Bitmap->Height()}) {
        Canvas->StretchDraw(Dest, Bitmap);
        return;
    }
    // The part as a bitmap of its own, with the source's transparency, drawn the ordinary way.
    TRect S = NormalizeRect(Source);
    TBitmap Part;
    // The copy takes a corner and a size, hence the subtractions: edges 10, 5, 30, 25 give 20 by
    // 20 pixels from (10, 5).
    Part.AssignImage(Bitmap->ToImage().copy(S.Left, S.Top, S.Right - S.Left, S.Bottom - S.Top));
    if (Bitmap->Transparent()) {
        Part.SetTransparentMode(Bitmap->TransparentMode());
        Part.SetTransparentColor(Bitmap->TransparentColor());
        Part.SetTransparent(true);
    }
    Canvas->StretchDraw(Dest, &Part);
}

void ShrinkPictureAverage(TBitmap* Source, TBitmap* Dest) {
    if (!Source || !Dest) return;
    // The conversion to 24 bits is done on a copy, so Source keeps its own pixel format; Dest is
    // converted in place.
    TBitmap Src;
    Src.Assign(Source);
    Src.SetPixelFormat(pf24bit);
    Dest->SetPixelFormat(pf24bit);
    // Dest's current size decides the scale, so the caller sets it beforehand.
    const int SW = Src.Width(), SH = Src.Height(), DW = Dest->Width(), DH = Dest->Height();
    if (SW <= 0 || SH <= 0 || DW <= 0 || DH <= 0) return;
    // Block [From, To) of source lines for destination line I of N: at least one line, never past
    // the source. Shrinking, each block starts where the one before ended; a destination larger
    // than the source takes the source line under it, so small pictures are enlarged evenly.
    auto Block = [](int I, int N, int S, int& From, int& To) {
        From = std::min(int(int64_t(I) * S / N), S - 1);
        To = std::min(int(int64_t(I + 1) * S / N), S);
        // A block is never empty, so the pixel count used as divisor below cannot be zero.
        if (To <= From) To = From + 1;
    };
    // One running total per byte column. Rows are summed here first and columns are combined
    // afterwards, so a source row is read once per destination row and not once per destination
    // pixel.
    std::vector<uint64_t> Sums(size_t(SW) * 3);
    for (int R = 0; R < DH; ++R) {
        int R0, R1;
        Block(R, DH, SH, R0, R1);
        std::fill(Sums.begin(), Sums.end(), 0);
        for (int Y = R0; Y < R1; ++Y) {
            const uint8_t* Row = Src.ScanLine(Y);
            // Stops after three bytes per pixel, leaving out any padding at the end of the line.
            for (size_t K = 0; K < Sums.size(); ++K) Sums[K] += Row[K];
        }
        uint8_t* Out = Dest->ScanLine(R);
        for (int C = 0; C < DW; ++C) {
            int C0, C1;
            Block(C, DW, SW, C0, C1);
            uint64_t B = 0, G = 0, Rd = 0;
            for (int X = C0; X < C1; ++X) B += Sums[3 * X], G += Sums[3 * X + 1], Rd += Sums[3 * X + 2];
            // The pixel count of the block. The division drops the fraction: 10, 20, 30 and 41 add
            // up to 101 and give 25.
            uint64_t N = uint64_t(C1 - C0) * uint64_t(R1 - R0);
            Out[3 * C] = uint8_t(B / N), Out[3 * C + 1] = uint8_t(G / N), Out[3 * C + 2] = uint8_t(Rd / N);
        }
    }
    // The pixels were written straight into the lines, so the change is announced once at the end.
    Dest->Changed();
}

bool ClickMenuItem(QAction* Item) {
    if (!Item) return false;
    // The path from the top-level item down to this one: an item's parent item is the own action
    // of the menu it sits in.
    std::vector<QAction*> Path{Item};
    std::set<QAction*> Seen{Item};
    for (QAction* A = Item;;) {
        QMenu* Menu = nullptr;
        // The first menu holding the action counts as its parent. Other widgets are passed over,
        // and so is the action's own submenu, which lies below it. A menu bar is not a QMenu, so
        // the climb ends there.
        for (QObject* O : A->associatedObjects())
            if (auto* M = qobject_cast<QMenu*>(O); M && M != A->menu()) {
                Menu = M;
                break;
            }
        // A menu action met before means the menus form a loop; stopping here keeps the climb
        // finite.
        if (!Menu || !Menu->menuAction() || !Seen.insert(Menu->menuAction()).second) break;
        A = Menu->menuAction();
        Path.insert(Path.begin(), A);
    }
    // Each item is clicked in turn, top-level first; a menu is also told that it opens, which is
    // when menus fill themselves.
    for (QAction* A : Path) {
        // Tested just before each trigger, so changes made by handlers higher up count. Items
        // already triggered are not undone.
        if (!A->isEnabled()) return false;
        A->trigger();
        // For File, Export, PDF the order is: File, its aboutToShow, Export, its aboutToShow, PDF.
        // The clicked item's own submenu is not notified.
        if (QMenu* Opens = A->menu(); Opens && A != Item) emit Opens->aboutToShow();
    }
    return true;
}

bool OpenURL(QWidget*, const std::string& URL) {
    QUrl U(QString::fromStdString(URL), QUrl::StrictMode);
    if (!U.isValid() || (U.scheme() != "http" && U.scheme() != "https") || U.host().isEmpty()) return false;
    return QDesktopServices::openUrl(U);
}

void CopyPublishedProps(TPersistent* Source, TPersistent* Dest) {
    if (!Source || !Dest) return;
    // Dest may also be of a derived class. Either way it has the properties in Source's list,
    // which lets the loop use the same entries on both objects.
    if (!Dest->InheritsFrom(Source->ClassType()))
        throw EInvalidOperation("CopyPublishedProps: different classes");
    for (const TPropInfo* P : GetPropList(Source)) {
        // A property that is not stored is skipped, not reset: Dest keeps its own value.
        if (!IsStoredProp(Source, P)) continue;
        // Copied by content and ahead of the writable test, so it works without a setter and each
        // object keeps its own instance.
        if (P->Name == "Constraints" && P->Kind() == tkClass) {
            auto* From = dynamic_cast<TPersistent*>(GetObjectProp(Source, P));
            auto* To = dynamic_cast<TPersistent*>(GetObjectProp(Dest, P));
            if (From && To) To->Assign(From);
            continue;
        }
        if (!P->IsWritable()) continue;
        switch (P->Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkWChar:
        case tkInt64:
            SetOrdProp(Dest, P, GetOrdProp(Source, P));
            break;
        case tkClass:
            // The setter receives Source's own object; whether Dest refers to it or copies from it
            // is the setter's decision.
            SetObjectProp(Dest, P, GetObjectProp(Source, P));
            break;
        case tkFloat:
            SetFloatProp(Dest, P, GetFloatProp(Source, P));
            break;
        case tkString:
        case tkLString:
        case tkWString:
            SetStrProp(Dest, P, GetStrProp(Source, P));
            break;
        case tkMethod:
            SetMethodProp(Dest, P, GetMethodProp(Source, P));
            break;
        default:
            break;
        }
    }
}

std::unique_ptr<TComponent> CloneComponent(TComponent* Source, TComponent* Owner) {
    if (!Source) return nullptr;
    // The run-time class is used, so a derived object seen through a base pointer is cloned as
    // what it is.
    TClass C = Source->ClassType();
    if (!C->CreateWithOwner) throw EInvalidOperation(std::string("cannot create an instance of ") + C->Name);
    // Held by the smart pointer before Assign, so an exception there destroys the half-made copy.
    std::unique_ptr<TComponent> Copy(static_cast<TComponent*>(C->CreateWithOwner(Owner)));
    Copy->Assign(Source);
    return Copy;
}

namespace {

void RemapObject(TObject* Obj, const std::vector<TColor>& Old, const std::vector<TColor>& New,
                 std::set<TObject*>& Seen) {
    // One set serves the whole walk, which ends reference loops and handles a shared object once.
    // Object properties are followed whether or not Obj owns their target, so a component that is
    // merely referred to is recoloured as well.
    if (!Obj || !Seen.insert(Obj).second) return;
    for (const TPropInfo* P : GetPropList(Obj)) {
        if (!IsStoredProp(Obj, P)) continue;
        if (P->Kind() == tkInteger && P->PropType->Name == "TColor" && P->SetOrd) {
            int64_t V = GetOrdProp(Obj, P);
            // Pairs beyond the shorter list are ignored and the first match wins. V is read once,
            // so Old {1, 2} with New {2, 1} swaps the two colours.
            for (size_t I = 0; I < Old.size() && I < New.size(); ++I)
                if (V == Old[I]) {
                    SetOrdProp(Obj, P, New[I]);
                    break;
                }
        } else if (P->Kind() == tkClass) {
            RemapObject(GetObjectProp(Obj, P), Old, New, Seen);
        }
    }
    if (auto* C = dynamic_cast<TComponent*>(Obj))
        for (int I = 0; I < C->ComponentCount(); ++I) RemapObject(C->Components(I), Old, New, Seen);
}

} // namespace

void RemapColorProps(TComponent* Component, const std::vector<TColor>& Old, const std::vector<TColor>& New) {
    std::set<TObject*> Seen;
    RemapObject(Component, Old, New, Seen);
}

int ScreenColorDepth() {
    QScreen* S = QGuiApplication::primaryScreen();
    // Without a screen the depth counts as 24, so IsLowColorDisplay answers false.
    return S ? S->depth() : 24;
}

void SimulateClick(QWidget* Control) {
    if (!Control) return;
    QPointF At(0, 0);
    QPointF Global = Control->mapToGlobal(At);
    // The queue takes ownership of posted events and deletes them, so they must come from new. The
    // function returns before the click is handled. The release reports no buttons held, since the
    // left one is then already up.
    QCoreApplication::postEvent(Control, new QMouseEvent(QEvent::MouseButtonPress, At, Global, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(Control, new QMouseEvent(QEvent::MouseButtonRelease, At, Global,
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void* ModuleOfAddress(const void* Address) {
    Dl_info Info;
    // dladdr reports failure with 0, unlike most C calls.
    if (!Address || dladdr(Address, &Info) == 0) return nullptr;
    return Info.dli_fbase;
}

} // namespace pemtrix
