/*
 * Keeps a drawing object's state, tells its site and listeners about changes, and paints it. Edits
 * reach DoChange through the notifier or the appendix, which marks the site modified and fires
 * OnModify. Painting enters through PaintOnSite or PaintTo; both set up a canvas and call
 * PaintBlended, which either calls Paint directly or blends an offscreen picture through a mask.
 * FPaintTarget and FCanvas tell GetPaintCanvas where the current paint goes, so each must be put
 * back when its paint ends, even after an exception.
 */
#include "document/UDrawObject.h"

#include "document/UDrawSite.h"
#include "document/ULabelObject.h"
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "imaging/UGRBlender.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UPaletteUtil.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Cursors.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMetaObject>

#include <exception>

namespace pemtrix {

const char* const PaintFailedText = "描画に失敗しました";

TCanvas* DefaultPaintTools() {
    static TCanvas* const tools = new TCanvas; // never changed; kept to the end of the process
    return tools;
}

namespace {

struct CursorName {
    int32_t value;
    const char* name;
};
constexpr CursorName CursorNames[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},
};

// Finds the identifier by exact number. An unknown number returns false and leaves ident
// untouched.
bool CursorToIdent(int32_t value, std::string& ident) {
    for (const auto& c : CursorNames)
        if (c.value == value) {
            ident = c.name;
            return true;
        }
    return false;
}

// The reverse lookup ignores case, so "CRARROW" also gives -2; an unknown name leaves value
// untouched.
bool IdentToCursor(const std::string& ident, int32_t& value) {
    for (const auto& c : CursorNames)
        if (SameText(ident, c.name)) {
            value = c.value;
            return true;
        }
    return false;
}

} // namespace

void ReportAfterPaint(std::exception_ptr Failure) {
    // The exception is carried as a pointer and rethrown inside the handler, which keeps its real
    // type and message. Anything not derived from std::exception ends here without a report,
    // because nothing may escape into the event loop.
    auto report = [e = std::move(Failure)] {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            ApplicationHandleException(nullptr, x);
        } catch (...) {
        }
    };
    // A queued call runs from the event loop, after the current paint has unwound. Without an
    // application object there is no loop to wait for, so the report is made at once.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), report, Qt::QueuedConnection);
    else
        report();
}

const TTypeInfo* TypeInfoCursor() {
    static const TTypeInfo t = [] {
        TTypeInfo r;
        r.Kind = tkInteger;
        r.Name = "TCursor";
        // A signed 16-bit ordinal, matching TCursor; the built-in cursor numbers are negative.
        r.OrdType = otSWord;
        r.IntToIdent = &CursorToIdent;
        r.IdentToInt = &IdentToCursor;
        return r;
    }();
    return &t;
}

QCursor CursorShape(TCursor Cursor) {
    struct Shape {
        TCursor cursor;
        Qt::CursorShape shape;
    };
    // Several numbers may share a shape: crNoDrop and crNo both show the forbidden sign. crDefault
    // is absent on purpose of the fallback below, which also serves unknown numbers such as -30.
    static constexpr Shape Shapes[] = {
        {crNone, Qt::BlankCursor},         {crArrow, Qt::ArrowCursor},
        {crCross, Qt::CrossCursor},        {crIBeam, Qt::IBeamCursor},
        {crSizeNESW, Qt::SizeBDiagCursor}, {crSizeNS, Qt::SizeVerCursor},
        {crSizeNWSE, Qt::SizeFDiagCursor}, {crSizeWE, Qt::SizeHorCursor},
        {crUpArrow, Qt::UpArrowCursor},    {crHourGlass, Qt::WaitCursor},
        {crDrag, Qt::DragMoveCursor},      {crNoDrop, Qt::ForbiddenCursor},
        {crHSplit, Qt::SplitHCursor},      {crVSplit, Qt::SplitVCursor},
        {crMultiDrag, Qt::DragCopyCursor}, {crSQLWait, Qt::WaitCursor},
        {crNo, Qt::ForbiddenCursor},       {crAppStart, Qt::BusyCursor},
        {crHelp, Qt::WhatsThisCursor},     {crHandPoint, Qt::PointingHandCursor},
        {crSizeAll, Qt::SizeAllCursor},
    };
    if (Cursor > 0) return *ScreenCursor(Cursor);
    for (const Shape& s : Shapes)
        if (s.cursor == Cursor) return QCursor(s.shape);
    return QCursor(Qt::ArrowCursor);
}

// ------------------------------------------------------------------------------- TDrawObject

TDrawObject::TDrawObject(TComponent* AOwner)
    : TComponent(AOwner), FNotifier(std::make_unique<TChangeNotify>(this)),
      FListener(std::make_unique<TListener>()), FAppendix(std::make_unique<TStringList>()) {
    // The callbacks capture this, so they are valid only while the object lives; the destructor
    // frees their holders itself. Notifier and appendix changes meet in DoChange, while
    // notifications from other objects go to the virtual Notify.
    FNotifier->OnChange = [this](TObject* Sender) { DoChange(Sender); };
    FListener->OnNotify = [this](TObject* Sender, const TGUID& ID) { Notify(Sender, ID); };
    FAppendix->OnChange = [this](TObject* Sender) { DoChange(Sender); };
}

TDrawObject::~TDrawObject() {
    Destroying();
    // The listener goes first, so notifications set off by leaving the site no longer reach this
    // half-destroyed object. The notifier must outlast the removal, since others may still be told
    // through it.
    FListener.reset();
    // Off the site first, so that nothing hearing the end finds the object there (painting, hit
    // tests, the z-order); the site still hears the end and passes it on to its listeners.
    if (FParent) FParent->RemoveDrawObject(this);
    FNotifier.reset();
    FAppendix.reset();
}

void TDrawObject::DeclareProperties(TPropertyBuilder<TDrawObject>& p) {
    // The control's properties come first: the pixel bounds (never written; a value read is
    // ignored, since the site derives them), Cursor and Hint. Subclasses that keep a logical
    // rectangle declare Left, Top, Width and Height again, in the same place.
    auto derived = [](TDrawObject*, int) {};
    p.Int("Left", &TDrawObject::PixelLeft, derived).Stored(false);
    p.Int("Top", &TDrawObject::PixelTop, derived).Stored(false);
    p.Int("Width", &TDrawObject::PixelWidth, derived).Stored(false);
    p.Int("Height", &TDrawObject::PixelHeight, derived).Stored(false);
    p.Int("Cursor", TypeInfoCursor(), &TDrawObject::Cursor, &TDrawObject::SetCursor).Default(crDefault);
    p.Str("Hint", &TDrawObject::Hint, &TDrawObject::SetHint);
    p.Bool("Border", &TDrawObject::Border, &TDrawObject::SetBorder);
    // Kept for streams that carry them; a menu reference is never written and ignored when read.
    p.Object(
        "PopupMenu", [](const TDrawObject*) -> TComponent* { return nullptr; }, nullptr);
    p.Bool("Movable", &TDrawObject::Movable, &TDrawObject::SetMovable).Default(true);
    p.Bool("Selectable", &TDrawObject::Selectable, &TDrawObject::SetSelectable).Default(true);
    p.Int("LayerGroup", &TDrawObject::LayerGroup, &TDrawObject::SetLayerGroup);
    p.Event("OnModify", &TDrawObject::OnModify);
    p.Object("Appendix", &TDrawObject::Appendix, &TDrawObject::SetAppendix)
        .Stored(&TDrawObject::IsAppendixStored);
}

int32_t QueryBroadcasterOrSelf(IInterface* Self, TBroadcaster* Broadcaster, const TGUID& iid, void** obj) {
    // The pointer stored must be that of the exact interface base: GetDOInterface casts the void
    // pointer straight back to the interface type, and an object with several bases has a
    // different address for each. A null Broadcaster makes the IBroadcaster request fail with
    // E_NOINTERFACE.
    if (iid == IBroadcaster::IID && Broadcaster) {
        Broadcaster->_AddRef();
        if (obj) *obj = static_cast<IBroadcaster*>(Broadcaster);
        return S_OK;
    }
    if (iid == IInterface::IID) {
        if (obj) *obj = Self;
        Self->_AddRef();
        return S_OK;
    }
    if (obj) *obj = nullptr;
    return E_NOINTERFACE;
}

int32_t TDrawObject::QueryInterface(const TGUID& iid, void** obj) {
    return QueryBroadcasterOrSelf(static_cast<IInterface*>(this), FNotifier.get(), iid, obj);
}

void TDrawObject::Assign(TPersistent* Source) {
    BeginUpdate();
    // The scope guard closes the update even when the assignment throws; otherwise the notifier
    // would stay in its update.
    ScopeExit end([this] { EndUpdate(); });
    TComponent::Assign(Source);
}

void TDrawObject::AssignTo(TPersistent* Dest) {
    auto* d = dynamic_cast<TDrawObject*>(Dest);
    if (!d) {
        TComponent::AssignTo(Dest);
        return;
    }
    // Only border, selection and appendix are copied here. They go through the setters, so a
    // target that is not selectable stays unselected even when the source is selected.
    d->SetBorder(FBorder);
    d->SetSelected(FSelected);
    d->SetAppendix(FAppendix.get());
}

QMenu* TDrawObject::PopupMenu() const {
    // The QPointer turns null when the menu is deleted elsewhere, so a stale menu is never
    // returned.
    return FPopupMenu.data();
}

void TDrawObject::SetPopupMenu(QMenu* Menu) {
    FPopupMenu = Menu;
}

TCanvas* TDrawObject::GetPaintCanvas() const {
    if (FPaintTarget) return FPaintTarget;
    if (FCanvas) return FCanvas;
    return FParent ? FParent->GetPaintCanvas() : ScreenDC();
}

TComponent* TDrawObject::GetParentComponent() const {
    return FParent;
}

void TDrawObject::SetParentComponent(TComponent* Value) {
    // Null or a parent that is not a draw site is ignored; unlike SetParent(nullptr), this does
    // not take the object off its site.
    auto* site = dynamic_cast<TDrawSite*>(Value);
    if (site) site->AddDrawObject(this);
}

void TDrawObject::SetParent(TDrawSite* Site) {
    if (Site == FParent) return;
    if (FParent) {
        // An object that leaves its site is no longer selected, and the site's listeners hear it.
        if (FSelected) SetSelected(false);
        FParent->RemoveDrawObject(this);
    }
    if (Site) Site->AddDrawObject(this);
}

void TDrawObject::SetPixelBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TRect r{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
    if (r == FBounds) return;
    // Invalidated twice: first the old pixels, which must be cleared, then the new ones, which
    // must be drawn.
    Invalidate();
    FBounds = r;
    Invalidate();
}

void TDrawObject::SetVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    // Goes to the site directly because Invalidate does nothing for a hidden object, and hiding
    // has to repaint the area it leaves.
    if (FParent) FParent->InvalidateDeviceRect(FBounds);
}

void TDrawObject::Invalidate() {
    if (FParent && FVisible) FParent->InvalidateDeviceRect(FBounds);
}

void TDrawObject::SetBorder(bool v) {
    if (v == FBorder) return;
    FBorder = v;
    Invalidate();
}

void TDrawObject::SetMovable(bool Value) {
    if (Value == FMovable) return;
    FMovable = Value;
    FNotifier->Notify(this, NID_MovableChanged);
}

void TDrawObject::SetSelectable(bool Value) {
    if (Value == FSelectable) return;
    // The flag is cleared before deselecting, which works because SetSelected refuses only a true
    // value.
    FSelectable = Value;
    if (!Value && FSelected) SetSelected(false);
}

void TDrawObject::SetAppendix(TStrings* Value) {
    if (!Value || Value == FAppendix.get()) return;
    // Equal text is not assigned again, since the list's OnChange would mark the site modified for
    // no change.
    if (FAppendix->Text() != Value->Text()) FAppendix->Assign(Value);
}

void TDrawObject::SetSelected(bool Value) {
    // A refused selection sends no notification. An accepted call notifies even when the value
    // stays the same, so listeners must cope with repeats.
    if (Value && !FSelectable) return;
    FSelected = Value;
    FNotifier->Notify(this, NID_SelectionChanged);
}

void TDrawObject::Changed() {
    FNotifier->Changed();
}

void TDrawObject::DoChange(TObject*) {
    if (FParent) FParent->SetModified(true);
    if (OnModify) OnModify(this);
}

void TDrawObject::UpdateDeviceBounds() {
    if (FParent) FParent->UpdateObjectBounds(this);
}

void TDrawObject::SetLogicalMapping(TCanvas* Canvas, int DPI) {
    // The canvas starts at the object's top-left pixel, while the site's mapping counts from the
    // site's origin. With Left = 30, shifting the window origin by 30 brings site pixel 30 to
    // canvas pixel 0.
    Canvas->OffsetWindowOrg(FBounds.Left, FBounds.Top);
    if (FParent) FParent->ApplyMapping(Canvas, DPI);
}

// True for a ratio other than 100 or for a shade: ratio 60 blends, ratio 100 without shade paints
// directly. An object without IDOBlend needs no blending.
bool TDrawObject::NeedsBlend() {
    IDOBlend* b = GetDOInterface<IDOBlend>(this);
    if (!b) return false;
    if (b->GetBlendRatio() != 100) return true;
    return b->GetBlendShade();
}

void TDrawObject::PaintBlended() {
    TCanvas* canvas = GetPaintCanvas();
    // The canvas's own pixels are blended: a print band's reference device is the printer.
    if (canvas && NeedsBlend() && TBitmapRelatedDC::CanRelate(canvas)) {
        IDOBlend* b = GetDOInterface<IDOBlend>(this);
        // NeedsBlend is virtual and may say yes for an object without IDOBlend, which then blends
        // at 100. A false result means the canvas could not be reached as a bitmap, and the plain
        // Paint below takes over.
        if (PaintThroughAlphaMap(b ? b->GetBlendRatio() : 100)) return;
    }
    Paint();
}

// Builds an 8-bit mask and a 24-bit picture, then blends the picture onto the canvas through the
// mask at Ratio. True means the paint is settled, including when nothing is visible; false asks
// the caller to paint directly.
bool TDrawObject::PaintThroughAlphaMap(int Ratio) {
    TCanvas* canvas = GetPaintCanvas();
    TRect clip;
    canvas->GetClipBox(clip);
    // The margin of 5 logical units keeps objects that only touch the edge of the clip from being
    // dropped.
    InflateRect(clip, 5, 5);
    TRect bounds;
    GetLogBounds(bounds);
    TRect r;
    if (!IntersectRect(r, bounds, clip)) return true; // nothing of the object is visible
    TRect d = canvas->LPtoDP(r);
    // A mapping whose axis runs the other way, such as y upwards, gives swapped corners; the
    // blender gets an ordered rectangle.
    if (d.Right < d.Left) std::swap(d.Left, d.Right);
    if (d.Bottom < d.Top) std::swap(d.Top, d.Bottom);

    std::unique_ptr<TBitmap> alpha = CreateOffscreenBitmap(canvas, r, pf8bit, 5, false, GetGrayPalette());
    if (alpha->Empty()) return true;
    // The mask starts black, index 0, so whatever PaintMask leaves alone does not take part in the
    // blend.
    alpha->Canvas()->Brush()->SetColor(clBlack);
    alpha->Canvas()->FillRect(r);
    PaintMask(alpha.get());
    // Mask and picture were drawn in logical units but are blended by pixel, so their mappings are
    // reset first.
    TCoordMap::ResetMapping(alpha->Canvas());

    std::unique_ptr<TBitmap> picture = RenderToBitmap();
    TCoordMap::ResetMapping(picture->Canvas());

    TBitmapRelatedDC target(canvas);
    if (!target.IsRelated()) return false;
    TGRBlendAlphaMapRatio blender;
    blender.Dest = &target;
    blender.DestRect = d;
    blender.Source = picture.get();
    blender.SourceRect = TRect{0, 0, picture->Width(), picture->Height()};
    blender.AlphaMap = alpha.get();
    blender.AlphaMapRect = TRect{0, 0, alpha->Width(), alpha->Height()};
    blender.Ratio = Ratio;
    if (blender.CanBlend()) blender.Blend();
    return true;
}

void TDrawObject::PaintMask(TBitmap* Bitmap) {
    TCanvas* c = Bitmap->Canvas();
    const int saved = c->SaveDC();
    // The whole bitmap is filled in pixels, whatever the logical mapping; RestoreDC then brings
    // that mapping back for the caller.
    TCoordMap::ResetMapping(c);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
    c->RestoreDC(saved);
    c->Brush()->SetColor(clBlack);
}

std::unique_ptr<TBitmap> TDrawObject::RenderToBitmap() {
    return RenderOffscreen(false);
}

std::unique_ptr<TBitmap> TDrawObject::RenderOffscreen(bool CopyCanvas) {
    TCanvas* canvas = GetPaintCanvas();
    TRect bounds;
    GetLogBounds(bounds);
    std::unique_ptr<TBitmap> bitmap =
        CreateOffscreenBitmap(canvas, bounds, pf24bit, 5, CopyCanvas, HPALETTE{});
    {
        // Restores the earlier target rather than null, because this can run inside PaintTo: the
        // foreign canvas must be current again for the rest of that paint. The inner block ends
        // the redirection before the bitmap is handed over.
        ScopeExit restore([this, saved = FPaintTarget] { FPaintTarget = saved; });
        FPaintTarget = bitmap->Canvas();
        Paint();
    }
    TCoordMap::ResetMapping(bitmap->Canvas());
    return bitmap;
}

void TDrawObject::PaintTo(TCanvas* Canvas) {
    TRect r;
    GetLogBounds(r);
    if (!Canvas->RectVisible(r)) return;
    // Destroyed after the guard below, as it is declared first: the object's own state is put
    // back, then the canvas gets back its tools and clip.
    IUnknownPtr keep = SaveCanvas(Canvas, true);
    ScopeExit restore([this, saved = FPaintTarget] {
        FControlState &= ~csPaintCopy;
        FPaintTarget = saved;
    });
    FPaintTarget = Canvas;
    // Default tools keep the paint independent of the pen, brush or font the caller had selected.
    CopyCanvasTools(Canvas, DefaultPaintTools());
    FControlState |= csPaintCopy;
    Canvas->IntersectClipRect(r.Left, r.Top, r.Right, r.Bottom);
    PaintBlended();
}

void TDrawObject::PaintOnSite(TCanvas* Canvas) {
    FCanvas = Canvas;
    try {
        CopyCanvasTools(Canvas, DefaultPaintTools());
        // FPainting doubles as the failure flag. It is cleared only after a paint that succeeds,
        // so finding it set here means the last one threw, and the mark is drawn instead of trying
        // again.
        if (FPainting) {
            Canvas->Pen()->SetWidth(1);
            Canvas->Pen()->SetColor(clRed);
            Canvas->Brush()->SetStyle(TBrushStyle::bsDiagCross);
            Canvas->Brush()->SetColor(clRed);
            Canvas->Rectangle(0, 0, PixelWidth(), PixelHeight());
            Canvas->Font()->SetName("System");
            Canvas->Font()->SetSize(12);
            Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
            Canvas->TextOut(1, 1, PaintFailedText);
        } else {
            FPainting = true;
            // The border is measured in pixels, so it must be drawn before the logical mapping is
            // applied.
            if (FBorder) {
                Canvas->Pen()->SetWidth(1);
                Canvas->Pen()->SetColor(clBlue);
                Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
                Canvas->Rectangle(0, 0, PixelWidth(), PixelHeight());
            }
            SetLogicalMapping(Canvas, 0);
            PaintBlended();
            FPainting = false;
        }
    } catch (...) {
        // FPainting stays true on this path, and Invalidate asks for the repaint that shows the
        // mark. The exception goes no further, so one bad object does not stop the site's paint.
        FCanvas = nullptr;
        Invalidate();
        ReportAfterPaint(std::current_exception());
        return;
    }
    FCanvas = nullptr;
}

void TDrawObject::MouseDown(int Button, unsigned Shift, int X, int Y) {
    // Object pixels become site pixels by adding the object's corner: X = 5 with PixelLeft = 30
    // gives 35. The press that carries ssDouble starts no drag.
    if (FParent && !(Shift & ssDouble))
        FParent->StartDrag(X + PixelLeft(), Y + PixelTop(), -1, Shift, this,
                           static_cast<Qt::MouseButton>(Button));
}

bool TDrawObject::CMHitTest(const TPoint& P) {
    if (!FParent) return false;
    // HitTest works in logical units, so the point goes from object pixels to site pixels and then
    // through the site's mapping. Off a site there is no mapping and the answer is false.
    return HitTest(FParent->ClientToLog(TPoint{P.X + PixelLeft(), P.Y + PixelTop()}));
}

// Moves the object just below the first object of a higher layer group, or to the very top when
// there is none. Nothing is reordered or reported as changed if it is there already.
void TDrawObject::BringToFrontInLayer() {
    if (!FParent) return;
    const int count = FParent->DrawObjectCount();
    int i = FParent->IndexOfObject(this);
    if (i < 0) i = 0;
    int target = i;
    for (int k = 0; k < count; ++k) {
        TDrawObject* o = FParent->DrawObjects(k);
        if (o->LayerGroup() > FLayerGroup) {
            // Taking the object out from below k shifts the others down by one. With groups 0, 0,
            // 0, 5 and i = 0, the higher group is at k = 3 and the target is 2.
            target = i < k ? k - 1 : k;
            break;
        }
        target = k;
    }
    if (target == i) return;
    FParent->SetChildOrder(this, target);
    Changed();
}

// The mirror of BringToFrontInLayer: scans from the top for the nearest lower layer group and goes
// just above it, or to index 0 when there is none.
void TDrawObject::SendToBackInLayer() {
    if (!FParent) return;
    int i = FParent->IndexOfObject(this);
    if (i < 0) i = 0;
    int target = 0;
    for (int j = FParent->DrawObjectCount() - 1; j >= 0; --j) {
        if (FParent->DrawObjects(j)->LayerGroup() < FLayerGroup) {
            // With groups -50, 0, 0, 0 and i = 3, the lower group is at j = 0 and the target is 1.
            // An object still below j takes j itself, since its removal shifts that one down.
            target = i < j + 1 ? j : j + 1;
            break;
        }
    }
    if (target == i) return;
    FParent->SetChildOrder(this, target);
    Changed();
}

} // namespace pemtrix
