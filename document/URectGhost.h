// Resizing rectangular objects (IDOPosSize) by their eight handles, keeping the aspect or the
// minimum size, also when they are turned; creating them by dragging out a rectangle; the round
// rotate handles of rotatable objects; and the designer that gives such objects their handles.
#pragma once
#include "document/UDODesigner.h"
#include "document/URoundPivot.h"
#include "document/UUniversalGhost.h"

namespace pemtrix {

// The screen cursor of rotate handles, installed by the document's registration.
constexpr TCursor RotateCursor = 3;
// The rotate cursor's picture (32 x 32, our own drawing) and hotspot.
QImage RotateCursorImage();
constexpr int RotateCursorHotspot = 15;
// Installs the rotate cursor under RotateCursor (needs the GUI application).
void InstallRotateCursor();

class TRectGhost : public TUniversalGhost {
public:
    TRectGhost(TDrawObject* Obj, int Kind);

    // The rectangle being dragged in the object's unturned frame (may be inverted while dragging).
    TRect WorkRect;
    int MinWidth = 0, MinHeight = 0;

    // The target's position rectangle.
    TRect PosRect();
    // The target keeps its aspect (Shift inverts); never for a rectangle without width or height.
    bool KeepAspectActive(TShiftState Shift);
    // 20 x 20 (0 with Ctrl), in the aspect when it is kept.
    void SetMinSize(TShiftState Shift);
    // D so that the dragged handle, not the pointer, lands on the grid or a guide.
    void SnapHandleOffset(TPoint& D);
    void Move(TShiftState Shift, const TPoint& D) override;

protected:
    // WorkRect of the largest rectangle of P's aspect in it, the side or corner opposite the
    // handle kept in place.
    void FixAspect(const TRect& P);
    // The copy assigned from the target again, then given the work rectangle.
    void ApplyWorkRect();
};

class TRectCreateGhost : public TRectGhost {
public:
    TRectCreateGhost(TDrawObject* Obj, int Kind) : TRectGhost(Obj, Kind) {}
    ~TRectCreateGhost() override;
    void Start(const TPoint& P) override;
    void Finish(TShiftState Shift) override;
    bool Added() const { return FAdded; }

private:
    bool FAdded = false;
};

// The round green handle that starts the rotate ghost.
class TRotatePivot : public TRoundPivot {
    PEMTRIX_CLASS(TRotatePivot, TRoundPivot)
public:
    TRotatePivot(TDrawObject* Obj, int Kind, TCursor Cursor) : TRoundPivot(Obj, Kind, Cursor, clLime) {}
};

// The handle point of a kind (0 to 7) on a rectangle, and its resize cursor.
TPoint HandlePoint(const TRect& P, int Kind);
TCursor HandleCursor(int Kind);
// The eight handles of an object on its site (rotate handles at kinds 2 and 5 when it turns).
void PlaceRectPivots(TLabelObject* Obj);

class TDORectGhostDesigner : public TDODesigner {
public:
    bool CreatePivots(TLabelObject* Obj) override;
    // Every kind of such an object but the bulge handle's, which the curve designer takes.
    bool CreateGhost(TLabelObject* Obj, int Kind) override;
};

} // namespace pemtrix
