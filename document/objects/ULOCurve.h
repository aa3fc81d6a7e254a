// The arc of a sheet drawn through two end points with a signed bulge over their chord.
#pragma once
#include "document/objects/ULOLine.h"

namespace pemtrix {

class TLOCurve : public TLOLine, public IDOCurve {
    PEMTRIX_CLASS(TLOCurve, TLOLine)
public:
    explicit TLOCurve(TComponent* AOwner);
    PEMTRIX_DO_INTERFACE(TLOLine)

    int Bulge() const { return FBulge; }
    void SetBulge(int Value);

    void MoveBy(int DX, int DY) override { TLOLine::MoveBy(DX, DY); }
    // Scales the chord's extents with the bounds; the bulge is kept.
    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    void SetStartPoint(const TPoint& P) override { TLOLine::SetStartPoint(P); }
    void SetEndPoint(const TPoint& P) override { TLOLine::SetEndPoint(P); }

    // IDOCurve
    void GetStartPoint(TPoint& P) override { TLOLine::GetStartPoint(P); }
    void GetEndPoint(TPoint& P) override { TLOLine::GetEndPoint(P); }
    void BeginEdit() override {}
    void EndEdit() override {}
    void GetBulgePoint(TPoint& P) override;
    // The bulge of the arc through the start point, P and the end point.
    void SetBulgePoint(const TPoint& P) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;
    // The arc (or the quadratic curve for small bulges and huge radii) through the rotator.
    QPainterPath CentrePath() override;
    // Pen of the platform: round caps and joins.
    QPainterPath StrokeArea(double Width) override;
    // The centre of the curve's bounds.
    TPoint RotationCentre() override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOCurve>& p);
    // Start, bulge point and end through the rotator, ordered so that the arc runs upward in angle.
    void CurvePoints(TPoint& P1, TPoint& P2, TPoint& P3);
    void UpdateRotationCentre();
    int FBulge = 30;
};

} // namespace pemtrix
