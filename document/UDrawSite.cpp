/*
 * Hosts a stack of drawing objects in a widget, lets the user select and drag them, and renders
 * them on screen or on another canvas. Objects sit in FObjects from back to front: painting walks
 * the list forwards and hit testing walks it backwards. Changed areas collect in FDirty,
 * paintEvent renders just those into the lasting image FSurface, and then copies that to the
 * screen. A press goes to a handle, an object or the site; drags run through the shared ghost
 * list, and MouseUp applies them and rebuilds the handles. FPivotsDirty marks handles as stale,
 * and UpdatePivots replaces them once the mouse is no longer captured.
 */
#include "document/UDrawSite.h"

#include "document/UGhost.h"
#include "document/ULabelObject.h"
#include "document/UPivot.h"
#include "document/USelectGhost.h"
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "platform/base/ScopeExit.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pemtrix {

// ---------------------------------------------------------------------------------- TDrawSite

TDrawSite::TDrawSite(TComponent* AOwner, QWidget* ParentWidget)
    : QWidget(ParentWidget), TComponent(AOwner), FBroadcaster(std::make_unique<TBroadcaster>(this)),
      FListener(std::make_unique<TListener>()), FScaler(std::make_unique<TScaler>()) {
    // Connected here, before an object can be added: Relink later hooks each object's broadcaster
    // to this listener, and its messages arrive in ObjectNotify.
    FListener->OnNotify = [this](TObject* Sender, const TGUID& ID) { ObjectNotify(Sender, ID); };
    FScaler->OnChange = [this](TObject*) { Relayout(); };
    // paintEvent covers its whole region with pixels from FSurface, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Move events are needed without a pressed button too, for the cursor over handles and objects
    // and for OnMouseMove.
    setMouseTracking(true);
}

// The order matters: the drag ends while its objects still exist, handles go before the objects
// they belong to, and FListener goes last because Relink disconnects objects through it.
TDrawSite::~TDrawSite() {
    Destroying();
    // A drag begun here cannot outlive the site.
    if (FGhostOwner) {
        // Unhooked first, so that cancelling does not call GhostListCleared and, through it, the
        // OnClearGhost handler of a half-destroyed site.
        GhostList().OnClear = nullptr;
        GhostList().Cancel();
    }
    FreePivots();
    // Owned objects go with the components (each leaves the site as it goes); objects owned
    // elsewhere stay alive and leave it.
    DestroyComponents();
    // Runs over a copy, since Relink erases each object from FObjects.
    for (TDrawObject* o : std::vector<TDrawObject*>(FObjects)) Relink(o, nullptr);
    FListener.reset();
}

int32_t TDrawSite::QueryInterface(const TGUID& iid, void** obj) {
    return QueryBroadcasterOrSelf(static_cast<IInterface*>(this), FBroadcaster.get(), iid, obj);
}

// While these values are read, Relayout returns early under csReading; Loaded then does the layout
// once, when size and scale are both known.
void TDrawSite::DeclareProperties(TPropertyBuilder<TDrawSite>& p) {
    p.Int("LogWidth", &TDrawSite::LogWidth, &TDrawSite::SetLogWidth);
    p.Int("LogHeight", &TDrawSite::LogHeight, &TDrawSite::SetLogHeight);
    p.Object("Scaler", &TDrawSite::Scaler, &TDrawSite::SetScaler);
    p.Int("MoveCursor", TypeInfoCursor(), &TDrawSite::MoveCursor, &TDrawSite::SetMoveCursor)
        .Default(crDefault);
    p.Bool("Border", &TDrawSite::Border, &TDrawSite::SetBorder).Default(true);
    // Events are bound by whoever builds the site; a stream naming handlers is read without them.
    p.Event("OnPaint", &TDrawSite::OnPaint);
    p.Event("OnPaintAfter", &TDrawSite::OnPaintAfter);
    p.Event("OnScalerChanged", &TDrawSite::OnScalerChanged);
    p.Event("OnClearGhost", &TDrawSite::OnClearGhost);
    p.Event("OnModifyChanged", &TDrawSite::OnModifyChanged);
    p.Event("OnDrawToProgress", &TDrawSite::OnDrawToProgress, "TDrawToProgress");
    p.Color("Color", &TDrawSite::Color, &TDrawSite::SetColor).Default(clWindow);
    // The properties every control has.
    p.Bool("DoubleBuffered", &TDrawSite::DoubleBuffered, &TDrawSite::SetDoubleBuffered).Default(false);
    p.Bool("Enabled", &TDrawSite::Enabled, &TDrawSite::SetEnabled).Default(true);
    // A menu reference is never written and ignored when read.
    p.Object(
        "PopupMenu", [](const TDrawSite*) -> TComponent* { return nullptr; }, nullptr);
    p.Bool("ShowHint", &TDrawSite::ShowHint, &TDrawSite::SetShowHint).Default(false);
    p.Bool("ParentShowHint", &TDrawSite::ParentShowHint, &TDrawSite::SetParentShowHint).Default(true);
    p.Int("TabOrder", &TDrawSite::TabOrder, &TDrawSite::SetTabOrder).Default(-1);
    p.Bool("TabStop", &TDrawSite::TabStop, &TDrawSite::SetTabStop).Default(false);
    p.Bool("Visible", &TDrawSite::Visible, &TDrawSite::SetVisible).Default(true);
    p.Event("OnClick", &TDrawSite::OnClick);
    p.Event("OnDblClick", &TDrawSite::OnDblClick);
    p.Event("OnEnter", &TDrawSite::OnEnter);
    p.Event("OnExit", &TDrawSite::OnExit);
    p.Event("OnKeyDown", &TDrawSite::OnKeyDown, "TKeyEvent");
    p.Event("OnKeyPress", &TDrawSite::OnKeyPress, "TKeyPressEvent");
    p.Event("OnKeyUp", &TDrawSite::OnKeyUp, "TKeyEvent");
    p.Event("OnMouseDown", &TDrawSite::OnMouseDown, "TMouseEvent");
    p.Event("OnMouseMove", &TDrawSite::OnMouseMove, "TMouseMoveEvent");
    p.Event("OnMouseUp", &TDrawSite::OnMouseUp, "TMouseEvent");
}

// Counts a site as hidden only after an explicit hide. A child whose parent is not shown yet still
// reports true here, where isVisible() would say false, so a stream does not store it as hidden.
bool TDrawSite::Visible() const {
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

void TDrawSite::SetVisible(bool v) {
    if (v == Visible()) return;
    setVisible(v);
}

// Copies the settings into the site's own scaler instead of taking over the pointer, which keeps
// the OnChange hook to Relayout alive. Null and the scaler itself are ignored.
void TDrawSite::SetScaler(TScaler* v) {
    if (v && v != FScaler.get()) FScaler->Assign(v);
}

void TDrawSite::SetBorder(bool v) {
    if (v == FBorder) return;
    FBorder = v;
    Invalidate();
}

void TDrawSite::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Invalidate();
}

// Takes both dimensions together so that changing width and height costs one layout, not two.
void TDrawSite::SetLogSize(int W, int H) {
    if (W == FLogWidth && H == FLogHeight) return;
    FLogWidth = W;
    FLogHeight = H;
    Relayout();
}

// The handles become stale even when the flag keeps its value: a second edit of an already
// modified site may also have moved the selected objects. The event fires only when the flag
// really flips.
void TDrawSite::SetModified(bool Value) {
    FPivotsDirty = true;
    if (Value == FModified) return;
    FModified = Value;
    if (OnModifyChanged) OnModifyChanged(this);
}

// The target of DrawTo comes first, then the buffer or surface being painted; outside painting the
// screen canvas serves.
TCanvas* TDrawSite::GetPaintCanvas() const {
    if (FPaintTarget) return FPaintTarget;
    if (FPainting) return FPainting;
    return ScreenDC();
}

TCanvas* TDrawSite::ClientCanvas() const {
    // The site's own buffer and surface have physical pixels; client pixels are the screen's.
    return FPaintTarget ? FPaintTarget : ScreenDC();
}

// While DrawTo runs, these conversions give pixels of its target canvas and not of the widget,
// because ClientCanvas switches to FPaintTarget.
TPoint TDrawSite::ClientToLog(TPoint P) const {
    return FScaler->DeviceToLog(ClientCanvas(), P);
}
TPoint TDrawSite::LogToClient(TPoint P) const {
    return FScaler->LogToDevice(ClientCanvas(), P);
}
TRect TDrawSite::LogRectToClient(const TRect& R) const {
    return FScaler->LogRectToDevice(ClientCanvas(), R);
}

TRect TDrawSite::GetLogClientRect() const {
    const TPoint p = ClientToLog(TPoint{width(), height()});
    return TRect{0, 0, p.X, p.Y};
}

// Turns an object's logical bounds into the client pixel rectangle used for painting, hit testing
// and invalidation. It must run again whenever the scale or the logical bounds change.
void TDrawSite::UpdateObjectBounds(TDrawObject* Obj) {
    TRect r;
    Obj->GetLogBounds(r);
    // Pixel bounds far beyond any screen or page are cut, so that sizes stay in range.
    auto pixels = [](int v) { return std::clamp(v, -(1 << 30), 1 << 30); };
    const TRect c = LogRectToClient(r);
    // The converted right and bottom pixels belong to the object, while the rectangle excludes its
    // end, hence the + 1: edges at 10 and 20 become 10 to 21, a width of 11.
    const TRect d{pixels(c.Left), pixels(c.Top), pixels(c.Right) + 1, pixels(c.Bottom) + 1};
    Obj->SetPixelBounds(d.Left, d.Top, d.Width(), d.Height());
}

// Fits the widget to the logical page and places every object anew. It does nothing while DrawTo
// borrows the scaler, or printing at another scale would resize the widget on screen.
void TDrawSite::Relayout() {
    if ((ComponentState() & csReading) || (FControlState & csPaintCopy)) return;
    const TRect r = LogRectToClient(TRect{0, 0, FLogWidth, FLogHeight});
    resize(std::max(0, r.Right), std::max(0, r.Bottom));
    // Handles are placed in client pixels of the old scale. HidePivots marks them stale if it hid
    // one, so UpdatePivots builds new ones below; if none were showing, none appear.
    const bool hidden = HidePivots();
    for (TDrawObject* o : FObjects) UpdateObjectBounds(o);
    Invalidate();
    if (hidden) UpdatePivots();
    if (OnScalerChanged) OnScalerChanged(this);
}

// A stored logical size decides the widget's size; if both numbers are 0, the logical size is
// derived from the widget's present size instead.
void TDrawSite::Loaded() {
    TComponent::Loaded();
    if (FLogWidth != 0 || FLogHeight != 0)
        Relayout();
    else {
        const TPoint p = ClientToLog(TPoint{width(), height()});
        FLogWidth = p.X;
        FLogHeight = p.Y;
    }
    // The setters and objects read so far may have marked the site as modified, but loading is not
    // an edit.
    SetModified(false);
}

int TDrawSite::IndexOfObject(const TDrawObject* Obj) const {
    auto it = std::find(FObjects.begin(), FObjects.end(), Obj);
    return it == FObjects.end() ? -1 : static_cast<int>(it - FObjects.begin());
}

// Single place where an object changes sites, keeping FParent, the site's FObjects and the
// listener connection in step. A null Site only takes the object off; ownership is not touched. A
// newly linked object goes to the end of the list, which is the front.
void TDrawSite::Relink(TDrawObject* Obj, TDrawSite* Site) {
    TDrawSite* old = Obj->FParent;
    if (old == Site) return;
    if (old) {
        // Asked for while the object still has its parent, so that the area it leaves is painted
        // again.
        Obj->Invalidate();
        // Relies on the rule that an object with FParent set is in that site's list; the search
        // result is erased without a test.
        old->FObjects.erase(std::find(old->FObjects.begin(), old->FObjects.end(), Obj));
        Obj->FParent = nullptr;
        // An object on its way out stays heard until its broadcaster announces the end (and
        // lets go of its listeners), so the site passes the end on.
        if (!(Obj->ComponentState() & csDestroying) && old->FListener)
            old->FListener->Disconnect(Obj->Notifier()->BroadcasterInterface());
        // Click would otherwise deselect an object that has left the site since the press.
        if (old->FPressedObject == Obj) old->FPressedObject = nullptr;
        old->FPivotsDirty = true;
    }
    if (Site) {
        Obj->FParent = Site;
        Site->FObjects.push_back(Obj);
        Site->FPivotsDirty = true;
        Site->FListener->Connect(Obj->Notifier()->BroadcasterInterface());
    }
}

// Works like the object version, but repaints the handle's rectangle on the site it leaves and on
// the one it joins. The pixel bounds must therefore be set before a handle is linked.
void TDrawSite::Relink(TPivot* Pivot, TDrawSite* Site) {
    TDrawSite* old = Pivot->FSite;
    if (old == Site) return;
    if (old) {
        old->InvalidateDeviceRect(Pivot->PixelBounds());
        old->FPivots.erase(std::find(old->FPivots.begin(), old->FPivots.end(), Pivot));
        Pivot->FSite = nullptr;
    }
    if (Site) {
        Pivot->FSite = Site;
        Site->FPivots.push_back(Pivot);
        Site->InvalidateDeviceRect(Pivot->PixelBounds());
    }
}

// Linking comes first because the later steps expect an object that has a site. For an object
// already here Relink does nothing, yet its bounds are refreshed, it comes to the front of its
// layer and the site counts as modified.
void TDrawSite::AddDrawObject(TDrawObject* Obj) {
    if (!Obj) return;
    Relink(Obj, this);
    UpdateObjectBounds(Obj);
    Obj->PlacedOnSite();
    Obj->BringToFrontInLayer();
    Obj->Invalidate();
    SetModified(true);
}

void TDrawSite::RemoveDrawObject(TDrawObject* Obj) {
    if (Obj && Obj->Parent() == this) Relink(Obj, nullptr);
}

// Moves a child within the painting order. A component that is not a drawing object casts to null,
// is not found and is ignored.
void TDrawSite::SetChildOrder(TComponent* Child, int Order) {
    auto* o = dynamic_cast<TDrawObject*>(Child);
    const int i = IndexOfObject(o);
    if (i < 0) return;
    // Out-of-range positions go to the nearest end: with three objects, 9 becomes 2.
    Order = std::clamp(Order, 0, DrawObjectCount() - 1);
    if (Order == i) return;
    FObjects.erase(FObjects.begin() + i);
    // Order is the final index because the object was taken out first: moving A to 2 in A, B, C
    // leaves B, C, and inserting at 2 gives B, C, A.
    FObjects.insert(FObjects.begin() + Order, o);
    o->Invalidate();
}

void TDrawSite::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Drops the pointer when the pressed component is removed, so that a later Click does not
    // touch it.
    if (Operation == opRemove && AComponent == FPressedObject) FPressedObject = nullptr;
}

// Takes logical coordinates and returns the frontmost hit. Unlike ControlAt it does not look at
// Visible or Enabled.
TDrawObject* TDrawSite::ObjectAt(const TPoint& P) const {
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it)
        if ((*it)->HitTest(P)) return *it;
    return nullptr;
}

// Fills the list from front to back, the reverse of FObjects; StartDrag depends on this when it
// walks the result backwards.
void TDrawSite::GetDrawObjects(TDOList& List, bool SelectedOnly) const {
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it)
        if (!SelectedOnly || (*it)->Selected()) List.Add(*it);
}

void TDrawSite::SelectAll(bool Select) {
    // A copy keeps the loop valid if a selection change adds, removes or reorders objects.
    for (TDrawObject* o : std::vector<TDrawObject*>(FObjects)) {
        if (Select)
            o->SetSelected(true);
        else if (o->Selected())
            o->SetSelected(false);
    }
}

// R is in client pixels. An object must lie wholly inside: one spanning 10 to 21 is not taken by a
// rectangle ending at 20. Objects outside R keep their selection.
void TDrawSite::SelectInRect(const TRect& R) {
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it) {
        const TRect b = (*it)->PixelBounds();
        if (b.Left >= R.Left && b.Top >= R.Top && b.Right <= R.Right && b.Bottom <= R.Bottom)
            (*it)->SetSelected(true);
    }
}

// Settles the selection for a press on an object, makes one ghost for each movable selected object
// and hands over to MouseDown, which starts the tracking. Other buttons than the left one only
// change the selection.
void TDrawSite::StartDrag(int X, int Y, int Kind, unsigned Shift, TDrawObject* Obj, Qt::MouseButton Button) {
    if (!Obj) return;
    if (Obj->Selected()) {
        // Deselecting waits for Click, so that a Shift press on a selected object can still drag
        // the whole selection.
        if (Shift & ssShift) FDeselectOnClick = true;
    } else {
        if (!(Shift & ssShift)) SelectAll(false);
        Obj->SetSelected(true);
    }
    if (Button != Qt::LeftButton) return;
    FPressedObject = Obj;
    FCaptured = true;
    FClicked = true;
    try {
        if (GhostList().Count() == 0) {
            TDOList selected;
            GetDrawObjects(selected, true);
            // Kind counts only for a lone object. With three selected, a press that passes Kind 4
            // gives each ghost -1.
            const int kind = selected.Count() < 2 ? Kind : -1;
            // Backwards through a front-to-back list, so ghosts are made in painting order.
            for (int i = selected.Count() - 1; i >= 0; --i) {
                TDrawObject* o = selected.Items(i);
                // Creating an earlier ghost may have taken this object off the site; the search
                // compares pointers only, so it comes before the object is used.
                if (IndexOfObject(o) >= 0 && o->Movable()) o->CreateGhost(kind);
            }
        }
        MouseDown(Button, Shift, X, Y);
    } catch (...) {
        // Ghosts left without a drag would keep every object from answering the mouse.
        if (!GhostList().Dragging()) GhostList().Clear();
        FCaptured = false;
        FPressedObject = nullptr;
        throw;
    }
}

// Only marks the handles as stale; rebuilding waits for the next UpdatePivots, so a run of
// selection changes costs one rebuild. The message goes on to the site's own listeners with the
// object as sender.
void TDrawSite::ObjectNotify(TObject* Sender, const TGUID& ID) {
    if (ID == NID_SelectionChanged || ID == NID_MovableChanged) FPivotsDirty = true;
    FBroadcaster->Notify(Sender, ID);
}

// ------------------------------------------------------------------------------------ handles

void TDrawSite::PlacePivot(TPivot* Pivot, const TPoint& P) {
    // Centres the handle on a logical point. For size 7 the half is 3, so it covers c - 3 up to
    // but not including c + 4, with c in the middle.
    const TPoint c = LogToClient(P);
    const int s = Pivot->HandleSize();
    Pivot->SetPixelBounds(TRect{c.X - s / 2, c.Y - s / 2, c.X - s / 2 + s, c.Y - s / 2 + s});
    // Linked after the bounds are set, since Relink invalidates the rectangle the handle has at
    // that moment.
    Relink(Pivot, this);
}

void TDrawSite::RemovePivot(TPivot* Pivot) {
    if (Pivot && Pivot->Site() == this) Relink(Pivot, nullptr);
}

// Hidden handles stay in FPivots until the next rebuild. The result tells callers whether
// something vanished and a repaint or a rebuild is needed.
bool TDrawSite::HidePivots() {
    bool any = false;
    for (TPivot* p : FPivots)
        if (p->Visible()) {
            p->SetVisible(false);
            any = true;
        }
    if (any) FPivotsDirty = true;
    return any;
}

void TDrawSite::FreePivots() {
    if (FPivots.empty()) return;
    // The site deletes the handles in its list. The copy guards the loop against a handle that
    // takes itself off FPivots as it goes.
    for (TPivot* p : std::vector<TPivot*>(FPivots)) delete p;
    FPivots.clear();
    Update();
    FPivotsDirty = true;
}

// Does nothing while the mouse is captured, so a drag runs without handles; MouseUp clears
// FCaptured before it calls this.
void TDrawSite::UpdatePivots() {
    if (!FPivotsDirty || FCaptured) return;
    FreePivots();
    int selected = 0;
    for (TDrawObject* o : std::vector<TDrawObject*>(FObjects))
        if (o->Selected()) {
            ++selected;
            o->CreatePivots();
        }
    // With several objects selected a handle's kind is not used by StartDrag, so the handles show
    // the plain cursor.
    if (selected >= 2)
        for (TPivot* p : FPivots) p->SetCursor(crDefault);
    // Cleared last, because FreePivots above sets the flag again.
    FPivotsDirty = false;
}

// ----------------------------------------------------------------------------------- painting

void TDrawSite::InvalidateDeviceRect(const TRect& R) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    const QRect q(R.Left, R.Top, R.Width(), R.Height());
    FDirty += q;
    update(q);
}

void TDrawSite::Invalidate() {
    FDirty = QRegion(rect());
    update();
}

// Paints at once instead of waiting for the event loop. On an invisible site nothing is lost: the
// area stays in FDirty until the next paint.
void TDrawSite::Update() {
    if (isVisible()) repaint();
}

bool TDrawSite::HandleAllocated() const {
    return isVisible() && testAttribute(Qt::WA_WState_Created);
}

// Never below 1, so the surface has at least one physical pixel for each client pixel.
qreal TDrawSite::SurfaceRatio() const {
    return std::max<qreal>(1, devicePixelRatioF());
}

// Rounds outwards so that neighbouring areas leave no gap. At ratio 1.5 the single client pixel 1
// spans 1.5 to 3 and becomes physical pixels 1 and 2. QRect's right and bottom are inclusive,
// hence the + 1.
QRect TDrawSite::PhysicalRect(const QRect& R) const {
    const qreal k = FSurfaceRatio;
    const int l = int(std::floor(R.left() * k)), t = int(std::floor(R.top() * k));
    const int r = int(std::ceil((R.right() + 1) * k)), b = int(std::ceil((R.bottom() + 1) * k));
    return QRect(l, t, r - l, b - t);
}

// Sets the canvas up so that drawing in client pixels lands on physical ones, with physical point
// Device at the canvas's origin. At ratio 1.25 the extents are 100 to 125: client 40 falls on
// physical 50, and with Device at 30 on canvas pixel 20.
void TDrawSite::UseClientPixels(TCanvas* Canvas, const QPoint& Device) const {
    const qreal k = FSurfaceRatio;
    Canvas->SetMapMode(MM_TEXT);
    if (k != 1) {
        // Whole hundredths of the ratio: the mapping of the GDI canvas is a ratio of integers.
        const int percent = int(std::lround(k * 100));
        Canvas->SetMapMode(MM_ANISOTROPIC);
        Canvas->SetWindowExt(100, 100);
        Canvas->SetViewportExt(percent, percent);
    }
    Canvas->SetWindowOrg(0, 0);
    Canvas->SetViewportOrg(-Device.x(), -Device.y());
    // Logical units go straight onto physical pixels.
    const int dpi = int(std::lround(CanvasDPI(ScreenDC()) * k));
    // The resolution grows with the ratio, for example from 96 to 144 at 1.5, so that a scaler
    // applied to this canvas yields the same size on screen as the client pixels do.
    Canvas->SetDeviceCaps(LOGPIXELSX, dpi);
    Canvas->SetDeviceCaps(LOGPIXELSY, dpi);
}

// Makes a new surface when the widget's size or the screen's ratio has changed, and then marks
// everything for rendering, since the old picture is gone. A site of no size gets a null image,
// which callers must test for.
bool TDrawSite::EnsureSurface() {
    const qreal ratio = SurfaceRatio();
    const QSize physical(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (ratio == FSurfaceRatio && FSurface.size() == physical) return false;
    FSurfaceRatio = ratio;
    FSurface = QImage(physical, QImage::Format_RGB888);
    FSurface.fill(Qt::white);
    FDirty = QRegion(rect());
    return true;
}

void TDrawSite::DrawOnSurface(const std::function<void(TCanvas* Canvas)>& Fn, const TRect* Clip,
                              bool Present) {
    // Draws straight onto the lasting surface, on top of what is rendered there.
    EnsureSurface();
    if (FSurface.isNull()) return;
    TCanvas surface(&FSurface);
    {
        // Puts the previous canvas back even if Fn throws, so that calls can nest.
        ScopeExit restore([this, &surface, outer = FPainting] {
            FPainting = outer;
            surface.ReleaseHandle();
        });
        FPainting = &surface;
        UseClientPixels(&surface, QPoint(0, 0));
        if (Clip) surface.IntersectClipRect(Clip->Left, Clip->Top, Clip->Right, Clip->Bottom);
        Fn(&surface);
    }
    // Asks for a paint without adding to FDirty. paintEvent then copies the surface as it is;
    // marking the area dirty would render it anew and wipe out what Fn has drawn.
    if (Present) {
        if (Clip)
            update(QRect(Clip->Left, Clip->Top, Clip->Width(), Clip->Height()));
        else
            update();
    }
}

// Starts from the default tools so that nothing set by earlier drawing leaks in. With clNone the
// brush is clear and Paint leaves the background unfilled.
void TDrawSite::TakeTools(TCanvas* Canvas) const {
    CopyCanvasTools(Canvas, DefaultPaintTools());
    if (FColor == clNone) {
        Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    } else {
        Canvas->Brush()->SetColor(FColor);
        Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    }
}

void TDrawSite::Paint(TCanvas* Canvas) {
    TakeTools(Canvas);
    if (FColor != clNone) Canvas->FillRect(TRect{0, 0, width(), height()});
    if (OnPaint) {
        // The handler draws in logical units. The saved state brings back client pixels for the
        // objects painted next, also after an exception.
        ScopeExit restore([Canvas, saved = Canvas->SaveDC()] { Canvas->RestoreDC(saved); });
        FScaler->ApplyToCanvas(Canvas);
        OnPaint(this);
    }
}

namespace {
// Copies the pixels of Src into Dst with Src's (0, 0) at At, as far as Dst reaches. The buffer's
// 24-bit pixels go into the surface's byte by byte; other formats are converted.
void CopyPixels(const QImage& Src, QImage& Dst, const QPoint& At) {
    // The part of Src that falls inside Dst, in Dst's coordinates.
    const QRect area = QRect(At, Src.size()).intersected(Dst.rect());
    if (area.isEmpty()) return;
    if (Src.format() != QImage::Format_BGR888 || Dst.format() != QImage::Format_RGB888) {
        QPainter painter(&Dst);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(At, Src);
        return;
    }
    // First source pixel to copy: with At at -4 the area starts at 0, so sx is 4 and the four
    // columns outside Dst are skipped.
    const int sx = area.left() - At.x(), sy = area.top() - At.y();
    for (int y = 0; y < area.height(); ++y) {
        const uint8_t* s = Src.constScanLine(sy + y) + 3 * sx;
        uint8_t* d = Dst.scanLine(area.top() + y) + 3 * area.left();
        for (int x = 0; x < area.width(); ++x, s += 3, d += 3) {
            // Red and blue change places, as the source stores BGR and the target RGB.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}
} // namespace

// Renders one client rectangle off screen, background first, then objects from back to front, then
// handles, and copies the finished pixels to the surface. Borders and drag outlines are added
// there afterwards.
void TDrawSite::PaintBuffer(const TRect& R) {
    EnsureSurface();
    if (R.Right <= R.Left || R.Bottom <= R.Top || FSurface.isNull()) return;
    const QRect client(R.Left, R.Top, R.Width(), R.Height());
    // Taken out before painting, so that an area invalidated by a handler during the paint remains
    // marked. If the paint throws, paintEvent adds it back.
    FDirty -= client;
    // The buffer holds the physical pixels of R; the canvas draws in client pixels.
    const QRect device = PhysicalRect(client);
    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(device.width(), device.height());
    TCanvas* canvas = buffer.Canvas();
    canvas->ShareGlyphRuns(FGlyphRuns);
    {
        ScopeExit restore([this] { FPainting = nullptr; });
        FPainting = canvas;
        UseClientPixels(canvas, device.topLeft());
        Paint(canvas);
        // Painting an object may change the list, so the loop runs over a copy.
        for (TDrawObject* o : std::vector<TDrawObject*>(FObjects)) {
            if (!o->Visible()) continue;
            TRect b = o->PixelBounds(), x;
            if (!IntersectRect(x, b, R)) continue;
            const int saved = canvas->SaveDC();
            // Moves the object's own (0, 0) to its top left corner: an origin of -30 puts local 0
            // at client 30. The clip below keeps it inside its bounds.
            canvas->SetWindowOrg(-b.Left, -b.Top);
            canvas->IntersectClipRect(0, 0, b.Width(), b.Height());
            o->PaintOnSite(canvas);
            canvas->RestoreDC(saved);
        }
        for (TPivot* p : FPivots) {
            if (!p->Visible()) continue;
            TRect b = p->PixelBounds(), x;
            if (!IntersectRect(x, b, R)) continue;
            const int saved = canvas->SaveDC();
            canvas->SetWindowOrg(-b.Left, -b.Top);
            canvas->IntersectClipRect(0, 0, b.Width(), b.Height());
            p->Paint(canvas);
            canvas->RestoreDC(saved);
        }
    }
    canvas->ReleaseHandle();
    CopyPixels(buffer.StorageImage(), FSurface, device.topLeft());
    // Overlays as on a window's paint: clipped to the update rectangle, so that outlines drawn
    // by XOR elsewhere stay as they are.
    DrawOnSurface(
        [this](TCanvas* Canvas) {
            const int saved = Canvas->SaveDC();
            PaintAfter();
            Canvas->RestoreDC(saved);
        },
        &R, false);
    // The copy has overwritten the drag outlines within R, so the ghosts draw theirs again there.
    GhostList().Redraw(this, R);
}

void TDrawSite::PaintAfter() {
    // Resolves to the surface on screen and to the target within DrawTo, so one routine serves
    // both.
    TCanvas* c = GetPaintCanvas();
    if (OnPaintAfter) {
        ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
        FScaler->ApplyToCanvas(c);
        OnPaintAfter(this);
    }
    if (FBorder) {
        // A clear brush leaves the picture inside the rectangle untouched, and pen width 0 gives a
        // line one pixel wide whatever the mapping.
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Pen()->SetWidth(0);
        c->Pen()->SetMode(TPenMode::pmCopy);
        c->Pen()->SetColor(clBlack);
        c->Pen()->SetStyle(TPenStyle::psSolid);
        // In client pixels: the target's own on another canvas.
        if (FPaintTarget)
            c->SetMapMode(MM_TEXT);
        else
            UseClientPixels(c, QPoint(0, 0));
        c->Rectangle(0, 0, width(), height());
    }
}

void TDrawSite::paintEvent(QPaintEvent* e) {
    // Must precede the intersection below, because a new surface marks the whole site dirty.
    EnsureSurface();
    // Only what changed is rendered again; the rest (and drag feedback) comes from the surface.
    const QRegion todo = FDirty.intersected(e->region());
    for (const QRect& u : todo) {
        try {
            PaintBuffer(TRect{u.left(), u.top(), u.right() + 1, u.bottom() + 1});
            FPaintFailed = false;
        } catch (...) {
            // The area is rendered again at its next paint; the failure is reported after this
            // paint, and only once while the paints keep failing (each report would expose the
            // site and fail again).
            FDirty += u;
            if (!FPaintFailed) ReportAfterPaint(std::current_exception());
            FPaintFailed = true;
        }
    }
    QPainter painter(this);
    // The target is in client pixels and the source in physical ones, so each rectangle is mapped
    // separately.
    for (const QRect& u : e->region()) painter.drawImage(QRectF(u), FSurface, QRectF(PhysicalRect(u)));
}

void TDrawSite::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Invalidate();
}

void TDrawSite::DrawToProgress(int No) {
    if (OnDrawToProgress) OnDrawToProgress(this, No);
}

// FPaintTarget is set only within DrawTo, which is the place to call this from.
void TDrawSite::DrawObjectTo(TDrawObject* Obj) {
    Obj->PaintTo(FPaintTarget);
}

// Draws the whole site on another canvas at the given scale by lending it the site's own scaler.
// Handles are not drawn.
void TDrawSite::DrawTo(TCanvas* Canvas, TPoint Origin, int Scale) {
    // Declared before the guard below, so it is released after it: the site is put back first and
    // the canvas state goes last.
    IUnknownPtr keep = SaveCanvas(Canvas, true);
    ScopeExit restore([this, oldScale = FScaler->Scale()] {
        FPaintTarget = nullptr;
        // The scale returns while csPaintCopy is still set. With the flag cleared first, this
        // change would run a needless Relayout.
        FScaler->SetScale(oldScale);
        FControlState &= ~csPaintCopy;
    });
    FPaintTarget = Canvas;
    TakeTools(Canvas);
    // Has to be set before SetScale, whose change notice would otherwise resize the widget to the
    // target's scale.
    FControlState |= csPaintCopy;
    Canvas->OffsetWindowOrg(-Origin.X, -Origin.Y);
    FScaler->SetScale(Scale);
    FScaler->ApplyToCanvas(Canvas);
    if (OnPaint) OnPaint(this);
    int index = 0;
    for (TDrawObject* o : std::vector<TDrawObject*>(FObjects)) {
        if (o->Visible()) DrawObjectTo(o);
        // Invisible objects count as well, and the handles after them, so the numbers run on
        // without gaps: 5 objects and 8 handles report 0 to 12.
        DrawToProgress(index++);
    }
    for (size_t k = 0; k < FPivots.size(); ++k) DrawToProgress(index++);
    PaintAfter();
}

// Returns the percentage at which the page fits R on this canvas. A page of 1000 by 2000 pixels at
// 100 percent in an R of 800 by 1000 gives 80 for the width and 50 for the height; asked for both,
// the result is 50. It is at least 1.
int TDrawSite::FitScale(TCanvas* Canvas, const TRect& R, bool FitWidth, bool FitHeight) {
    if (!FitWidth && !FitHeight) return 100;
    // A copy is measured, so the site's own scaler does not change and no Relayout follows.
    TScaler scratch;
    scratch.Assign(FScaler.get());
    scratch.SetScale(100);
    const TPoint s = scratch.LogToDevice(Canvas, TPoint{FLogWidth, FLogHeight});
    // A page of no size would divide by zero: it fits at any scale.
    const int w = std::max(1, MulDiv(100, R.Width(), std::max(1, s.X)));
    const int h = std::max(1, MulDiv(100, R.Height(), std::max(1, s.Y)));
    if (FitWidth && FitHeight) return std::min(w, h);
    return FitWidth ? w : h;
}

void TDrawSite::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    (void)Root;
    for (TDrawObject* o : std::vector<TDrawObject*>(FObjects))
        if (o->Owner() == this) Proc(o);
}

// -------------------------------------------------------------------------------------- mouse

TDrawObject* TDrawSite::ControlAt(const QPoint& P) const {
    // Takes client pixels, and the object's own test gets them relative to its corner. Hidden and
    // disabled objects let the mouse through to what lies behind.
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it) {
        TDrawObject* o = *it;
        const TRect b = o->PixelBounds();
        if (!o->Visible() || !o->Enabled() || !PtInRect(b, TPoint{P.x(), P.y()})) continue;
        if (o->CMHitTest(TPoint{P.x() - b.Left, P.y() - b.Top})) return o;
    }
    return nullptr;
}

TPivot* TDrawSite::PivotAt(const QPoint& P) const {
    if (GhostListBusy()) return nullptr; // handles ignore the mouse during a drag
    // The handle added last is painted on top and so is found first.
    for (auto it = FPivots.rbegin(); it != FPivots.rend(); ++it)
        if ((*it)->Visible() && PtInRect((*it)->PixelBounds(), TPoint{P.x(), P.y()})) return *it;
    return nullptr;
}

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

bool IsArrowKey(int Key) {
    return Key == Qt::Key_Left || Key == Qt::Key_Right || Key == Qt::Key_Up || Key == Qt::Key_Down;
}

// The shift state of a mouse event; a press or release counts its own button as down.
TShiftState ShiftOf(const QMouseEvent* e) {
    return ShiftOf(e->modifiers(), e->buttons() | e->button());
}

} // namespace

// Wraps work done inside Qt event handlers, since an exception must not travel through Qt's event
// loop. Standard exceptions are reported to the application; others end here silently.
template <class F> void TDrawSite::Guarded(F f) {
    try {
        f();
    } catch (const std::exception& x) {
        ApplicationHandleException(this, x);
    } catch (...) {
    }
}

// The ghost list is shared between sites, so a running drag alone does not prove it is this one's;
// the first ghost's site decides.
bool TDrawSite::OwnsDrag() const {
    const TGhostList& list = GhostList();
    return list.Dragging() && list.Count() > 0 && list.Items(0)->Site() == this;
}

// Reached from a press on empty space and from StartDrag. In the second case the list normally
// holds ghosts already, and the hit test is skipped.
void TDrawSite::MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
    TGhostList& list = GhostList();
    if (Button != Qt::LeftButton) {
        SelectAll(false);
        UpdatePivots();
    } else if (!list.Dragging()) { // one drag at a time
        const TPoint p = ClientToLog(TPoint{X, Y});
        if (list.Count() == 0) {
            TDrawObject* o = ObjectAt(p);
            if (!o || !o->Selectable()) {
                if (!(Shift & ssShift)) SelectAll(false);
                // A press that hits nothing selectable drags a selection ghost instead of objects.
                GhostList().Add(std::make_unique<TSelectGhost>());
            }
        }
        if (list.Count() > 0) {
            FCaptured = true;
            // The handles must be off the surface before the first outline is drawn, so the
            // repaint happens now and not later.
            if (HidePivots()) Update();
            // Tells the destructor that the shared list holds a drag started here;
            // GhostListCleared takes it back.
            FGhostOwner = true;
            list.OnClear = [this](TObject* Sender) { GhostListCleared(Sender); };
            list.BeginTrack(this, GetLogClientRect(), p, Shift);
        } else {
            UpdatePivots();
        }
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TDrawSite::MouseMove(TShiftState Shift, int X, int Y) {
    // Ghosts that exist but are not yet tracked stay where they are.
    if (GhostList().Count() > 0 && GhostList().Dragging()) {
        AutoScroll(X, Y);
        GhostList().Track(Shift, ClientToLog(TPoint{X, Y}));
    }
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TDrawSite::MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button != Qt::LeftButton) {
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    const bool ghosts = GhostList().Count() > 0;
    // Released before UpdatePivots, which refuses to work while the mouse is captured.
    FCaptured = false;
    if (ghosts) {
        try {
            // One last step to the release point, so that the drop is right even if no move event
            // reported that position.
            GhostList().Track(Shift, ClientToLog(TPoint{X, Y}));
            GhostList().EndTrack();
        } catch (...) {
            // The list is cleared whatever a ghost raised; the handles and the press still end.
            UpdatePivots();
            FPressedObject = nullptr;
            throw;
        }
    }
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    // Follows the handler, so that selection changes made there show in the handles.
    UpdatePivots();
    FPressedObject = nullptr;
}

// Has to run before MouseUp, which ends the drag and forgets the pressed object. A press that
// began on an object deselects it if a Shift click asked for that; OnClick is only for presses
// elsewhere.
void TDrawSite::Click() {
    if (FPressedObject) {
        // Without a drag of its own (an object that cannot move) nothing moved: the list's flag
        // still tells of the drag before.
        const bool moved = GhostList().Dragging() && GhostList().Moved();
        if (!moved && FDeselectOnClick) FPressedObject->SetSelected(false);
    } else if (OnClick) {
        OnClick(this);
    }
    FDeselectOnClick = false;
}

void TDrawSite::GhostListCleared(TObject* Sender) {
    (void)Sender;
    // The list is shared, so the hook is removed before another site can start a drag with it.
    GhostList().OnClear = nullptr;
    FGhostOwner = false;
    if (OnClearGhost) OnClearGhost(this);
}

// Scrolls by one step when the mouse is dragged beyond the visible part. It works only if the site
// lies directly in the viewport of a scroll area.
void TDrawSite::AutoScroll(int X, int Y) {
    QWidget* viewport = parentWidget();
    auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!area || area->viewport() != viewport) return;
    auto step = [](int Pos, int P, int Extent, int Client, QScrollBar* Bar) {
        if (!Bar) return 0;
        // Pos is the site's offset in the viewport and P the mouse within the site. At Pos -100
        // and P 80 the mouse is 20 above the visible part, so it scrolls back.
        if (Pos < 0 && P < -Pos) return -Bar->singleStep();
        // With a viewport of 300, Pos -100 and P 450, the mouse is at 350, past the edge; it
        // scrolls on only while the site itself also reaches beyond 300.
        if (Pos + P > Client && Pos + Extent > Client) return Bar->singleStep();
        return 0;
    };
    const int dy = step(y(), Y, height(), viewport->height(), area->verticalScrollBar());
    const int dx = step(x(), X, width(), viewport->width(), area->horizontalScrollBar());
    if (dx == 0 && dy == 0) return;
    // Outlines are drawn by XOR, so this call removes them, and the one after the scroll and
    // repaint draws them again. Both calls are needed as a pair.
    GhostList().DrawAll();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + dy);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + dx);
    Update();
    GhostList().DrawAll();
}

void TDrawSite::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const QPoint p = e->position().toPoint();
    const TShiftState shift = ShiftOf(e);
    if (e->button() == Qt::LeftButton) FClicked = true;
    // Handles lie above the objects and are asked first. Handles and objects get the position
    // relative to their own corner, the site gets it in client pixels.
    Guarded([&] {
        TPivot* pv = PivotAt(p);
        TDrawObject* o = pv ? nullptr : ControlAt(p);
        // A non-selectable object is empty space, with or without Shift.
        if (o && !o->Selectable()) o = nullptr;
        if (pv)
            pv->MouseDown(e->button(), p.x() - pv->PixelBounds().Left, p.y() - pv->PixelBounds().Top);
        else if (o)
            o->MouseDown(e->button(), shift, p.x() - o->PixelLeft(), p.y() - o->PixelTop());
        else
            MouseDown(e->button(), shift, p.x(), p.y());
    });
}

void TDrawSite::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // While the site holds the mouse the cursor stays as the press found it.
    if (!FCaptured) Guarded([&] { ShowCursorAt(p); });
    Guarded([&] { MouseMove(ShiftOf(e), p.x(), p.y()); });
}

void TDrawSite::ShowCursorAt(const QPoint& P) {
    TCursor c = crDefault;
    if (TPivot* pv = PivotAt(P))
        c = pv->Cursor();
    else if (TDrawObject* o = ControlAt(P))
        c = o->Cursor();
    // Unsetting lets the site show its parent's cursor instead of forcing an arrow.
    if (c == crDefault)
        unsetCursor();
    else
        setCursor(CursorShape(c));
}

void TDrawSite::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    Guarded([&] {
        if (e->button() == Qt::LeftButton && FClicked) {
            // Click comes before MouseUp because it needs FPressedObject and the state of the
            // drag. A release outside the site is no click.
            FClicked = false;
            if (rect().contains(p)) Click();
        }
        // Also dropped when Click did not run, or the next plain click would deselect an object.
        FDeselectOnClick = false;
        MouseUp(e->button(), ShiftOf(e), p.x(), p.y());
    });
    if (!FCaptured) Guarded([&] { ShowCursorAt(p); });
}

// Lets a drag respond to Shift, Ctrl and Alt without a mouse movement, and to Escape by ending it.
void TDrawSite::TrackKeys(QKeyEvent* e, bool Pressed) {
    if (GhostList().Count() == 0) return;
    if (Pressed && e->key() == Qt::Key_Escape) {
        GhostList().Cancel();
        return;
    }
    // The event's modifiers may not yet (or still) hold the key itself.
    Qt::KeyboardModifiers m = e->modifiers();
    const Qt::KeyboardModifier own = e->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                     : e->key() == Qt::Key_Control ? Qt::ControlModifier
                                     : e->key() == Qt::Key_Alt     ? Qt::AltModifier
                                                                   : Qt::NoModifier;
    // Pressing Shift adds it to the state and releasing it removes it, whatever the event itself
    // reports.
    if (own != Qt::NoModifier) m.setFlag(own, Pressed);
    // Key events carry no mouse position, so the current one is fetched and turned into client
    // pixels.
    const QPoint p = mapFromGlobal(QCursor::pos());
    GhostList().Track(ShiftOf(m, QGuiApplication::mouseButtons()), ClientToLog(TPoint{p.x(), p.y()}));
}

void TDrawSite::keyPressEvent(QKeyEvent* e) {
    Guarded([&] {
        TrackKeys(e, true);
        int key = e->key();
        if (OnKeyDown) OnKeyDown(this, key, ShiftOf(e->modifiers(), {}));
        const QString text = e->text();
        // Only a single ASCII character fits the char handed over; longer text and characters from
        // 0x80 up reach OnKeyDown alone.
        if (OnKeyPress && text.size() == 1 && text[0].unicode() < 0x80) {
            char c = static_cast<char>(text[0].unicode());
            OnKeyPress(this, c);
        }
    });
    // The arrow keys belong to the site (they move the selection); others go on to the parents.
    if (IsArrowKey(e->key()))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void TDrawSite::keyReleaseEvent(QKeyEvent* e) {
    Guarded([&] {
        TrackKeys(e, false);
        int key = e->key();
        if (OnKeyUp) OnKeyUp(this, key, ShiftOf(e->modifiers(), {}));
    });
    if (IsArrowKey(e->key()))
        e->accept();
    else
        QWidget::keyReleaseEvent(e);
}

void TDrawSite::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (OnEnter) Guarded([this] { OnEnter(this); });
}

void TDrawSite::focusOutEvent(QFocusEvent* e) {
    // Losing the focus or the active window ends a drag begun here without applying it.
    if (OwnsDrag()) Guarded([] { GhostList().Cancel(); });
    // The release may go elsewhere once the focus is lost; left set, this flag would keep
    // UpdatePivots from bringing the handles back.
    FCaptured = false;
    QWidget::focusOutEvent(e);
    if (OnExit) Guarded([this] { OnExit(this); });
}

void TDrawSite::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return; // other buttons only press twice
    // Qt sends this event in place of the second press, so FClicked stays false and the release
    // that follows does not count as another click.
    Guarded([&] {
        if (TDrawObject* o = ControlAt(e->position().toPoint()))
            o->DblClick();
        else if (OnDblClick)
            OnDblClick(this);
    });
}

void TDrawSite::contextMenuEvent(QContextMenuEvent* e) {
    // The menu of the object under the mouse, else the site's.
    QMenu* menu = nullptr;
    // A menu asked for by keyboard has no meaningful mouse position, so the site's own menu is
    // used.
    if (e->reason() == QContextMenuEvent::Mouse)
        if (TDrawObject* o = ControlAt(e->pos())) menu = o->PopupMenu();
    if (!menu) menu = PopupMenu();
    if (!menu) {
        // An ignored event goes on to the parent widget, which may have a menu of its own.
        e->ignore();
        return;
    }
    e->accept();
    menu->popup(e->globalPos());
}

} // namespace pemtrix
