// The editing surface and painter of a sheet: one widget that holds its drawing objects in
// z-order (index 0 at the bottom) and their handles, converts between logical units and pixels
// through its scaler, paints everything double-buffered into its own surface image, and paints
// the page onto any other canvas for printing and previews (DrawTo).
#pragma once
#include "document/UDOList.h"
#include "document/UDrawObject.h"
#include "framework/UNotify.h"
#include "framework/UScaler.h"
#include "framework/USupportUtil.h"
#include "platform/graphics/Bitmap.h"

#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace pemtrix {

class TPivot;
class TDrawSite;

using TDrawToProgress = std::function<void(TObject* Sender, int No)>;
// Mouse and key events of the site (client pixels; Key is a Qt key code).
using TMouseEvent =
    std::function<void(TObject* Sender, Qt::MouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;
// A typed character (one byte; Key is what the handler leaves).
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TDrawSite : public QWidget, public TComponent, public IInterface {
    Q_OBJECT
    PEMTRIX_CLASS(TDrawSite, TComponent)
public:
    explicit TDrawSite(TComponent* AOwner, QWidget* ParentWidget = nullptr);
    ~TDrawSite() override;

    // IInterface: IBroadcaster is the site's broadcaster, which also passes on every notification
    // of its objects. The site is not counted.
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    TBroadcaster* Broadcaster() const { return FBroadcaster.get(); }

    // ---- published ---------------------------------------------------------------------------
    int LogWidth() const { return FLogWidth; }
    void SetLogWidth(int v) { SetLogSize(v, FLogHeight); }
    int LogHeight() const { return FLogHeight; }
    void SetLogHeight(int v) { SetLogSize(FLogWidth, v); }
    void SetLogSize(int W, int H);
    TScaler* Scaler() const { return FScaler.get(); }
    void SetScaler(TScaler* v);
    TCursor MoveCursor() const { return FMoveCursor; }
    void SetMoveCursor(TCursor v) { FMoveCursor = v; }
    bool Border() const { return FBorder; }
    void SetBorder(bool v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    // Kept for streams: the site always renders through its 24-bit buffer, since the window
    // shows its surface image and drag feedback lives on it.
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool v) { FDoubleBuffered = v; }
    // The control properties every control has.
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool v) { setEnabled(v); }
    // False only once the site was hidden explicitly.
    bool Visible() const;
    void SetVisible(bool v);
    // Whether the Tab key reaches the site (a click always focuses it).
    bool TabStop() const { return focusPolicy() == Qt::StrongFocus; }
    void SetTabStop(bool v) { setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus); }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int v) { FTabOrder = v; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v) { FShowHint = v; }
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v) { FParentShowHint = v; }
    // The menu a right click offers where no object under the mouse has one; never stored.
    QMenu* PopupMenu() const { return FPopupMenu.data(); }
    void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }

    TNotifyEvent OnPaint;
    TNotifyEvent OnPaintAfter;
    TNotifyEvent OnScalerChanged;
    TNotifyEvent OnClearGhost;
    TNotifyEvent OnModifyChanged;
    TDrawToProgress OnDrawToProgress;
    // A click on the site that hit no object.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // After the site's own handling of the press, move and release (a press on an object
    // arrives here once its drag has begun).
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    // After a drag in progress was re-tracked with the new key state.
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    // When the site gets and loses the focus.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    bool PivotsDirty() const { return FPivotsDirty; }
    void SetPivotsDirty() { FPivotsDirty = true; }
    TDrawObject* PressedObject() const { return FPressedObject; }
    TCanvas* PaintTarget() const { return FPaintTarget; }
    // The foreign canvas while DrawTo runs, else the canvas of the paint in progress, else the
    // screen's (for geometry).
    TCanvas* GetPaintCanvas() const;

    // ---- geometry ----------------------------------------------------------------------------
    TPoint ClientToLog(TPoint P) const;
    TPoint LogToClient(TPoint P) const;
    TRect LogRectToClient(const TRect& R) const;
    TRect GetLogClientRect() const;
    void UpdateObjectBounds(TDrawObject* Obj);
    void ApplyMapping(TCanvas* Canvas, int DPI) const { FScaler->ApplyToCanvas(Canvas, DPI); }
    void Relayout();

    // ---- objects -----------------------------------------------------------------------------
    int DrawObjectCount() const { return static_cast<int>(FObjects.size()); }
    TDrawObject* DrawObjects(int i) const { return FObjects.at(static_cast<size_t>(i)); }
    int IndexOfObject(const TDrawObject* Obj) const;
    // Places the object on the site at the top of its layer band (taking it off another site).
    void AddDrawObject(TDrawObject* Obj);
    // Takes the object off the site (it stays alive).
    void RemoveDrawObject(TDrawObject* Obj);
    void SetChildOrder(TComponent* Child, int Order) override;
    TDrawObject* ObjectAt(const TPoint& P) const;
    void GetDrawObjects(TDOList& List, bool SelectedOnly) const;
    void SelectAll(bool Select);
    void SelectInRect(const TRect& R);
    // The press on an object (Kind -1) or a handle (its kind, no shift): selects, creates the
    // ghosts of the selected movable objects through their designers (all of them move together
    // when several are selected) and begins the drag. X, Y are client pixels.
    void StartDrag(int X, int Y, int Kind, unsigned Shift, TDrawObject* Obj = nullptr,
                   Qt::MouseButton Button = Qt::LeftButton);

    // ---- the mouse path (client pixels) ------------------------------------------------------
    // A left press begins the drag of the ghosts present, or a rubber band on empty space.
    virtual void MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Click();
    // Scrolls the enclosing scroll area one step when a drag leaves its visible part.
    void AutoScroll(int X, int Y);
    // The ghost list's clear callback while a drag begun here runs.
    void GhostListCleared(TObject* Sender);

    // ---- handles -----------------------------------------------------------------------------
    // Centres the handle on the logical point P and places it on the site above every object.
    void PlacePivot(TPivot* Pivot, const TPoint& P);
    bool HidePivots();
    void FreePivots();
    void UpdatePivots();
    int PivotCount() const { return static_cast<int>(FPivots.size()); }
    TPivot* Pivots(int i) const { return FPivots.at(static_cast<size_t>(i)); }
    // Takes the handle off the site (it stays alive).
    void RemovePivot(TPivot* Pivot);

    // ---- painting ----------------------------------------------------------------------------
    // Renders the pixels again at the next paint. A plain QWidget::update() only shows the
    // surface image as it stands (that is how drag feedback reaches the screen without a repaint).
    void InvalidateDeviceRect(const TRect& R);
    void Invalidate();
    // Paints what is pending at once, when the site is on screen.
    void Update();
    // Whether the site is on screen (has a native window), so drag feedback can be seen.
    bool HandleAllocated() const;
    // Renders the update rectangle R into the surface image (background, objects, handles), then
    // the overlays within R, then the drag outlines within R while they are shown.
    void PaintBuffer(const TRect& R);
    // Draws straight onto the surface image through a canvas that GetPaintCanvas answers while
    // Fn runs, within the device rectangle Clip when given; with Present the window shows the
    // surface again (no repaint of the buffer). Drag feedback drawn twice by XOR erases itself.
    void DrawOnSurface(const std::function<void(TCanvas* Canvas)>& Fn, const TRect* Clip = nullptr,
                       bool Present = true);
    // The surface in physical pixels: client pixels times SurfaceRatio.
    const QImage& Surface() const { return FSurface; }
    // Physical pixels per client pixel of the screen the site is on (at least 1).
    qreal SurfaceRatio() const;
    virtual void PaintAfter();
    virtual void DrawToProgress(int No);
    virtual void DrawObjectTo(TDrawObject* Obj);
    void DrawTo(TCanvas* Canvas, TPoint Origin, int Scale);
    int FitScale(TCanvas* Canvas, const TRect& R, bool FitWidth, bool FitHeight);

    // Streaming: the owned drawing objects in z-order.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return this; }
    void Loaded() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    virtual void ObjectNotify(TObject* Sender, const TGUID& ID);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The site's own background paint.
    virtual void Paint(TCanvas* Canvas);

private:
    static void DeclareProperties(TPropertyBuilder<TDrawSite>& p);
    // The one place where a child joins or leaves a site (nullptr: leaves its site): the child's
    // link to its site, the site's list of such children and the site's listening change together
    // here and nowhere else.
    static void Relink(TDrawObject* Obj, TDrawSite* Site);
    static void Relink(TPivot* Pivot, TDrawSite* Site);
    // Gives Canvas the site's tools: default copy mode, font and pen, the brush in Color (clear
    // for clNone).
    void TakeTools(TCanvas* Canvas) const;
    TDrawObject* ControlAt(const QPoint& P) const;
    TPivot* PivotAt(const QPoint& P) const;
    // Re-tracks the drag at the pointer's position with a new key state.
    void TrackKeys(QKeyEvent* e, bool Pressed);
    // Runs a step of the mouse path; a failure is reported, since it cannot leave the event.
    template <class F> void Guarded(F f);
    // Shows the cursor of the handle or object under P (client pixels), else the arrow.
    void ShowCursorAt(const QPoint& P);
    bool OwnsDrag() const;

    std::unique_ptr<TBroadcaster> FBroadcaster;
    std::unique_ptr<TListener> FListener;
    std::unique_ptr<TScaler> FScaler;
    std::vector<TDrawObject*> FObjects; // z-order, bottom first
    std::vector<TPivot*> FPivots;       // above every object
    int FLogWidth = 0, FLogHeight = 0;
    TCursor FMoveCursor = crDefault;
    bool FBorder = true;
    TColor FColor = clWindow;
    bool FDoubleBuffered = false;
    int FTabOrder = -1;
    bool FShowHint = false;
    bool FParentShowHint = true;
    QPointer<QMenu> FPopupMenu;
    bool FModified = false;
    bool FPivotsDirty = false;
    bool FDeselectOnClick = false;
    bool FCaptured = false;
    bool FClicked = false;
    bool FGhostOwner = false; // the ghost list's clear callback is this site's
    uint32_t FControlState = 0;
    TDrawObject* FPressedObject = nullptr;
    TCanvas* FPaintTarget = nullptr;
    TCanvas* FPainting = nullptr;
    QImage FSurface; // the on-screen image: buffer copies, overlays and drag feedback
    QRegion FDirty;  // parts of the surface that must be rendered again
    // The characters' glyph runs, kept from one repaint to the next.
    std::shared_ptr<TGlyphRunCache> FGlyphRuns = NewGlyphRunCache();
    bool FPaintFailed = false; // the last render failed (reported once until one succeeds)
    bool EnsureSurface();
    // The canvas whose resolution client pixels have: the foreign canvas while DrawTo runs, else
    // the screen's.
    TCanvas* ClientCanvas() const;
    // The physical pixels of the surface that the client rectangle R covers.
    QRect PhysicalRect(const QRect& R) const;
    // Makes Canvas, on a device of the surface's physical pixels whose (0, 0) is the physical
    // point Device, draw in client pixels, with logical units mapped straight onto its pixels.
    void UseClientPixels(TCanvas* Canvas, const QPoint& Device) const;
    qreal FSurfaceRatio = 1;
};

} // namespace pemtrix
