// Drags of curves (IDOCurve): either end, with the other end mirrored along the chord or fixed
// with Shift, and the bulge point, freely or bending the curve onto the circle around the page
// centre; the creation of curves by dragging; the bulge handle; and the designer of curves.
#pragma once
#include "document/UDODesigner.h"
#include "document/URoundPivot.h"
#include "document/UUniversalGhost.h"

namespace pemtrix {

class IDOCurve;

class TCurveGhost : public TUniversalGhost {
public:
    TCurveGhost(TDrawObject* Obj, int Kind);
    void Start(const TPoint& P) override;
    void Finish(TShiftState Shift) override;
    void Move(TShiftState Shift, const TPoint& Offset) override;
    bool Creating() const { return FCreating; }

protected:
    // The curve laid on the circle around the page centre through Q, keeping its length.
    void BendAroundCenter(IDOCurve* Copy, TPoint S, TPoint E, TPoint B, const TPoint& Q);
    bool FCreating = false;
};

class TCurveCreateGhost : public TCurveGhost {
public:
    TCurveCreateGhost(TDrawObject* Obj, int Kind) : TCurveGhost(Obj, Kind) {}
    ~TCurveCreateGhost() override;
    void Start(const TPoint& P) override;
    void Finish(TShiftState Shift) override;
    bool Added() const { return FAdded; }

private:
    bool FAdded = false;
};

// The round red handle of the bulge point.
class TBulgePivot : public TRoundPivot {
    PEMTRIX_CLASS(TBulgePivot, TRoundPivot)
public:
    TBulgePivot(TDrawObject* Obj, int Kind, TCursor Cursor) : TRoundPivot(Obj, Kind, Cursor, clRed) {}
};

class TDOCurveGhostDesigner : public TDODesigner {
public:
    bool CreatePivots(TLabelObject* Obj) override;
    // Kinds other than creation, move and the curve handles are left to the next designer.
    bool CreateGhost(TLabelObject* Obj, int Kind) override;
};

} // namespace pemtrix
