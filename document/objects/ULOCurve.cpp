/*
 * Draws an arc from two end points and a signed bulge, which are stored unrotated; the rotator is
 * applied only when the points for drawing are made. Painting area and ghost both start from
 * CentrePath, so they follow the same curve. A new bulge changes the bounds and with them the
 * rotation centre.
 */
#include "document/objects/ULOCurve.h"

#include "document/UCurveUtil.h"
#include "document/objects/UShapePath.h"
#include "framework/UCoordUtil.h"

#include <cstdlib>

namespace pemtrix {

TLOCurve::TLOCurve(TComponent* AOwner) : TLOLine(AOwner) {}

void TLOCurve::DeclareProperties(TPropertyBuilder<TLOCurve>& p) {
    p.Int("Bulge", &TLOCurve::Bulge, &TLOCurve::SetBulge);
}

void* TLOCurve::GetInterface(const TGUID& iid) {
    if (iid == IDOCurve::IID) return static_cast<IDOCurve*>(this);
    // The step through TLOLine states which IDOLine is meant, the one the line itself implements.
    if (iid == IDOLine::IID) return static_cast<IDOLine*>(static_cast<TLOLine*>(this));
    return TLOLine::GetInterface(iid);
}

void TLOCurve::SetBulge(int Value) {
    if (Value == FBulge) return;
    FBulge = Value;
    GeometryChanged();
    Invalidate();
    UpdateDeviceBounds();
    Changed();
}

void TLOCurve::CurvePoints(TPoint& P1, TPoint& P2, TPoint& P3) {
    TPoint s = StartPoint(), e = EndPoint();
    TPoint b = BulgePointOf(s, e, FBulge);
    Rotator()->TransformPoint(s);
    Rotator()->TransformPoint(b);
    Rotator()->TransformPoint(e);
    // The sign of the bulge decides the direction: 30 runs from start to end, -30 from end to
    // start. Zero goes with the negative case.
    P1 = FBulge > 0 ? s : e;
    P2 = b;
    P3 = FBulge > 0 ? e : s;
}

QPainterPath TLOCurve::CentrePath() {
    TPoint p1, p2, p3;
    CurvePoints(p1, p2, p3);
    return RecordPath([&](TCanvas* c) { DrawCurve(c, p1, p2, p3); });
}

QPainterPath TLOCurve::StrokeArea(double Width) {
    return WidenedPath(CentrePath(), Width, Qt::RoundCap, Qt::RoundJoin);
}

TPoint TLOCurve::RotationCentre() {
    TRect b;
    GetLogBounds(b);
    return RectCenter(b);
}

void TLOCurve::UpdateRotationCentre() {
    const TPoint c = RotationCentre();
    Rotator()->CenterX = c.X;
    Rotator()->CenterY = c.Y;
}

void TLOCurve::GetBulgePoint(TPoint& P) {
    P = BulgePointOf(StartPoint(), EndPoint(), FBulge);
}

void TLOCurve::SetBulgePoint(const TPoint& P) {
    // P is taken in unrotated coordinates, like the end points. The centre is updated afterwards
    // because it comes from the bounds, which depend on the new bulge.
    SetBulge(BulgeOf(StartPoint(), P, EndPoint()));
    UpdateRotationCentre();
}

void TLOCurve::SetEncloseSize(int W, int H) {
    TRect b;
    GetLogBounds(b);
    TPoint s = StartPoint(), e = EndPoint();
    // The chord grows in the ratio of the bounds: a chord 100 wide in bounds 200 wide becomes 150
    // when W is 300.
    const int dx = std::abs(MulDiv(s.X - e.X, W, b.Width()));
    const int dy = std::abs(MulDiv(s.Y - e.Y, H, b.Height()));
    // On each axis the end with the smaller coordinate stays and the other moves. The sum is made
    // in 64 bits so that it cannot overflow before it is clamped.
    if (s.X < e.X)
        e.X = ClampLogCoord(int64_t(s.X) + dx);
    else
        s.X = ClampLogCoord(int64_t(e.X) + dx);
    if (s.Y < e.Y)
        e.Y = ClampLogCoord(int64_t(s.Y) + dy);
    else
        s.Y = ClampLogCoord(int64_t(e.Y) + dy);
    SetStartPoint(s);
    SetEndPoint(e);
}

void TLOCurve::DrawGhost(TCanvas* Canvas) {
    DrawPathOutline(Canvas, CentrePath());
}

void TLOCurve::AssignTo(TPersistent* Dest) {
    TLOLine::AssignTo(Dest);
    if (auto* d = dynamic_cast<TLOCurve*>(Dest)) d->SetBulge(FBulge);
}

} // namespace pemtrix
