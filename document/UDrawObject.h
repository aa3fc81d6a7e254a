// The base of every thing placed on a draw site. Drawing objects are not widgets: the site holds
// them in z-order, gives them their pixel bounds, paints them through PaintOnSite and routes the
// mouse to them. An object keeps its geometry in logical units and tells its listeners about
// changes through its own change notifier, which answers for the object (IBroadcaster).
#pragma once
#include "framework/UNotify.h"
#include "platform/base/Types.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <QCursor>
#include <QPointer>

#include <exception>
#include <memory>
#include <string>

class QMenu;

namespace pemtrix {

class TDrawSite;
class TBitmap;

// Mouse cursors as the platform numbers them.
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;
// TCursor as a stream type: an integer with the cursor identifiers.
const TTypeInfo* TypeInfoCursor();
// The mouse cursor a cursor number shows: the platform's shapes for the built-in numbers, the
// screen's table for the program's own (1 and up); crDefault is the arrow.
QCursor CursorShape(TCursor Cursor);

// Notifications sent by drawing objects (the object as sender).
constexpr TGUID NID_SelectionChanged = MakeGUID("{B423E361-44C6-11D3-AD13-00500463098A}");
constexpr TGUID NID_MovableChanged = MakeGUID("{B45F6E91-458A-11D3-AD15-00500463098A}");
constexpr TGUID NID_PrintFlagChanged = MakeGUID("{B45F6E92-458A-11D3-AD15-00500463098A}");

// Layer groups of the system's objects.
constexpr int LayerGroupBackground = -100;
constexpr int LayerGroupPaper = -50;

// Control state while the object paints onto another canvas.
constexpr uint32_t csPaintCopy = 1u << 16;

// The text of the mark an object shows once its painting has failed.
extern const char* const PaintFailedText;

// A canvas without a device holding the platform's default tools (copy mode, font, pen, brush):
// what a paint of an object starts with, on the site and on any other canvas.
TCanvas* DefaultPaintTools();

// Reports a failure through the application's handler once the paint in progress has returned: a
// message box from inside a paint would re-enter it.
void ReportAfterPaint(std::exception_ptr Failure);

class TDrawObject : public TComponent, public IInterface {
    PEMTRIX_CLASS(TDrawObject, TComponent)
public:
    explicit TDrawObject(TComponent* AOwner);
    ~TDrawObject() override;

    // IInterface: IBroadcaster is the notifier's. Drawing objects are not counted by default.
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // Runs inside one update of the notifier, so it causes at most one change notification.
    void Assign(TPersistent* Source) override;

    // ---- the site ----------------------------------------------------------------------------
    TDrawSite* Parent() const { return FParent; }
    // Places the object on a site at the top of its z-order (or takes it off with nullptr).
    void SetParent(TDrawSite* Site);
    bool IsOnDrawSite() const { return FParent != nullptr; }
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    // Pixel bounds on the site, derived from the logical bounds by the site (never stored).
    int PixelLeft() const { return FBounds.Left; }
    int PixelTop() const { return FBounds.Top; }
    int PixelWidth() const { return FBounds.Width(); }
    int PixelHeight() const { return FBounds.Height(); }
    TRect PixelBounds() const { return FBounds; }
    void SetPixelBounds(int ALeft, int ATop, int AWidth, int AHeight);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    uint32_t ControlState() const { return FControlState; }
    void SetControlState(uint32_t v) { FControlState = v; }
    // Asks the site to repaint the object's pixels.
    void Invalidate();

    // ---- published state ---------------------------------------------------------------------
    bool Border() const { return FBorder; }
    void SetBorder(bool v);
    bool Movable() const { return FMovable; }
    virtual void SetMovable(bool Value);
    bool Selectable() const { return FSelectable; }
    void SetSelectable(bool Value);
    int LayerGroup() const { return FLayerGroup; }
    void SetLayerGroup(int v) { FLayerGroup = v; }
    TStrings* Appendix() const { return FAppendix.get(); }
    void SetAppendix(TStrings* Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v) { FCursor = v; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v) { FHint = v; }
    // The menu a right click on the object offers (the site's own when none); never stored.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* Menu);
    TNotifyEvent OnModify;

    bool Selected() const { return FSelected; }
    bool Painting() const { return FPainting; }
    bool GhostAssigning() const { return FGhostAssigning; }
    void SetGhostAssigning(bool v) { FGhostAssigning = v; }
    TChangeNotify* Notifier() const { return FNotifier.get(); }
    TListener* Listener() const { return FListener.get(); }

    // ---- virtual operations ------------------------------------------------------------------
    virtual bool NeedsBlend();
    virtual void PaintBlended();
    // Paints the object's shape in index 255 over index 0 into an 8-bit alpha map whose canvas
    // carries the logical mapping. The base covers the whole bitmap.
    virtual void PaintMask(TBitmap* Bitmap);
    virtual std::unique_ptr<TBitmap> RenderToBitmap();
    virtual void Notify(TObject* Sender, const TGUID& ID) {}
    virtual bool HitTest(const TPoint& P) = 0;
    // An object with nothing to show or edit (a group without members): readers drop it.
    virtual bool IsEmptyObject() const { return false; }
    virtual void GetLogBounds(TRect& R) = 0;
    virtual void CreatePivots() = 0;
    virtual void CreateGhost(int Kind) = 0;
    virtual void SetSelected(bool Value);
    virtual void Changed();
    virtual void PaintTo(TCanvas* Canvas);

    // Paints in logical units on GetPaintCanvas.
    virtual void Paint() {}

    void BeginUpdate() { FNotifier->BeginUpdate(); }
    void EndUpdate() { FNotifier->EndUpdate(); }

    void UpdateDeviceBounds();
    // The canvas to paint on: the foreign canvas while painting onto one, else the canvas of the
    // paint on the site in progress, else the site's (the screen's off a site), for measuring.
    TCanvas* GetPaintCanvas() const;
    void SetLogicalMapping(TCanvas* Canvas, int DPI);
    void BringToFrontInLayer();
    void SendToBackInLayer();

    // The site's paint of this object onto Canvas, whose device origin is the object's top-left
    // pixel: the failure mark once a paint has failed, else the border and the blended paint. A
    // failure is reported through the application's handler after the paint, and the object shows
    // the mark from then on.
    void PaintOnSite(TCanvas* Canvas);
    // The mouse, in the object's pixel coordinates.
    virtual void MouseDown(int Button, unsigned Shift, int X, int Y);
    virtual void MouseMove(unsigned Shift, int X, int Y) {}
    virtual void DblClick() {}
    // Whether the object claims the mouse at P (pixels relative to the object).
    virtual bool CMHitTest(const TPoint& P);

protected:
    void AssignTo(TPersistent* Dest) override;
    void DoChange(TObject* Sender);
    // Called when the object has just been placed on a site (its parent and bounds are set).
    virtual void PlacedOnSite() {}
    // RenderToBitmap's work: Paint onto a 24-bit bitmap over the object's bounds, which starts as a
    // copy of what the paint canvas shows there when CopyCanvas is set.
    std::unique_ptr<TBitmap> RenderOffscreen(bool CopyCanvas);

private:
    static void DeclareProperties(TPropertyBuilder<TDrawObject>& p);
    bool IsAppendixStored() const { return FAppendix && FAppendix->Count() > 0; }
    bool PaintThroughAlphaMap(int Ratio);

    friend class TDrawSite; // links the object to its site
    std::unique_ptr<TChangeNotify> FNotifier;
    std::unique_ptr<TListener> FListener;
    std::unique_ptr<TStringList> FAppendix;
    TDrawSite* FParent = nullptr;
    TRect FBounds{0, 0, 0, 0};
    bool FVisible = true;
    bool FEnabled = true;
    uint32_t FControlState = 0;
    bool FBorder = false;
    bool FMovable = true;
    bool FSelectable = true;
    int FLayerGroup = 0;
    TCursor FCursor = crDefault;
    std::string FHint;
    QPointer<QMenu> FPopupMenu;
    bool FSelected = false;
    bool FPainting = false;
    bool FGhostAssigning = false;
    TCanvas* FPaintTarget = nullptr;
    TCanvas* FCanvas = nullptr; // the canvas of the paint in progress on the site
};

// Answers IBroadcaster with Broadcaster's and IInterface with Self (counted through Self);
// E_NOINTERFACE for anything else.
int32_t QueryBroadcasterOrSelf(IInterface* Self, TBroadcaster* Broadcaster, const TGUID& iid, void** obj);

// Asks Obj for I; the pointer is valid while Obj lives and is not to be kept. Drawing objects
// are asked through their own QueryInterface (they hold several interface bases).
template <class I> I* GetDOInterface(TObject* Obj) {
    void* p = nullptr;
    if (auto* d = dynamic_cast<TDrawObject*>(Obj)) {
        if (d->QueryInterface(I::IID, &p) != S_OK) p = nullptr;
    } else if (!Obj || !Supports(Obj, I::IID, &p)) {
        p = nullptr;
    }
    if (!p) return nullptr;
    I* i = static_cast<I*>(p);
    i->_Release();
    return i;
}

} // namespace pemtrix
