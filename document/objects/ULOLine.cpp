/*
 * Holds a line as two end points and derives its angle, bounds, hit area and painted shape from
 * them. Both point setters go through StorePoint, which drops the cached outline and bounds,
 * recentres the rotator and signals the change. Outline widens the centre path on demand, and
 * GetLogBounds, Paint and PaintMask work from that cached path. Turning the line rewrites its end
 * points, so the angle is never kept as a value of its own.
 */
#include "document/objects/ULOLine.h"

#include "document/objects/UShapePath.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pemtrix {

TLOLine::TLOLine(TComponent* AOwner)
    : TLabelObject(AOwner), FLineColor(std::make_unique<TColorSpec>()),
      FRotator(std::make_unique<TRotator>()) {
    FLineColor->OnChange = [this](TObject*) {
        Changed();
        Invalidate();
    };
}

TLOLine::~TLOLine() {
    FLineColor->OnChange = nullptr;
}

void TLOLine::DeclareProperties(TPropertyBuilder<TLOLine>& p) {
    p.Int("StartX", &TLOLine::StartX, &TLOLine::SetStartX);
    p.Int("StartY", &TLOLine::StartY, &TLOLine::SetStartY);
    p.Int("EndX", &TLOLine::EndX, &TLOLine::SetEndX);
    p.Int("EndY", &TLOLine::EndY, &TLOLine::SetEndY);
    p.Object("LineColor", &TLOLine::LineColor, &TLOLine::SetLineColor);
    p.Int("LineWidth", &TLOLine::LineWidth, &TLOLine::SetLineWidth);
    // The angle follows from the four stored coordinates, so it can be read and set as a property
    // but is not written to the stream.
    p.Int(
         "Angle", [](const TLOLine* o) { return const_cast<TLOLine*>(o)->GetAngle(); },
         [](TLOLine* o, int v) { o->SetAngle(v); })
        .Stored(false);
}

void* TLOLine::GetInterface(const TGUID& iid) {
    // Callers get a bare void pointer, so each cast must pick the exact base subobject; with
    // several bases their addresses differ.
    if (iid == IDOBlend::IID) return BlendInterface();
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    if (iid == IDOLine::IID) return static_cast<IDOLine*>(this);
    if (iid == IDORect::IID) return static_cast<IDORect*>(this);
    if (iid == IDOPenColor::IID) return static_cast<IDOPenColor*>(this);
    if (iid == IDODraw::IID) return static_cast<IDODraw*>(this);
    if (iid == IDOEncloseBounds::IID) return static_cast<IDOEncloseBounds*>(this);
    return TLabelObject::GetInterface(iid);
}

void TLOLine::SetLineColor(TColorSpec* v) {
    if (v && v != FLineColor.get()) FLineColor->Assign(v);
}

// A change to anything that CentrePath, StrokeArea or the line width feeds into the outline must
// end up here, or GetLogBounds and Paint go on using the old shape.
void TLOLine::GeometryChanged() {
    FOutline.reset();
    FBounds.reset();
}

TPoint TLOLine::RotationCentre() {
    // Summed in 64 bits so that two large coordinates cannot overflow; X values 0 and 5 give 3.
    return TPoint{static_cast<int>((int64_t(FStart.X) + FEnd.X + 1) / 2),
                  static_cast<int>((int64_t(FStart.Y) + FEnd.Y + 1) / 2)};
}

bool TLOLine::StorePoint(bool Start, const TPoint& P) {
    const TPoint q{ClampLogCoord(P.X), ClampLogCoord(P.Y)};
    TPoint& field = Start ? FStart : FEnd;
    if (q == field) return false;
    field = q;
    // The caches go before UpdateDeviceBounds, so that bounds asked for from here on are built
    // from the new point.
    GeometryChanged();
    const TPoint c = RotationCentre();
    FRotator->CenterX = c.X;
    FRotator->CenterY = c.Y;
    UpdateDeviceBounds();
    Changed();
    Invalidate();
    return true;
}

void TLOLine::SetStartPoint(const TPoint& P) {
    StorePoint(true, P);
}

void TLOLine::SetEndPoint(const TPoint& P) {
    StorePoint(false, P);
}

void TLOLine::MoveBy(int DX, int DY) {
    SetStartPoint(TPoint{ClampLogCoord(int64_t(FStart.X) + DX), ClampLogCoord(int64_t(FStart.Y) + DY)});
    SetEndPoint(TPoint{ClampLogCoord(int64_t(FEnd.X) + DX), ClampLogCoord(int64_t(FEnd.Y) + DY)});
}

// In each direction the smaller coordinate stays and the larger one moves; when both are equal,
// the start moves. With a width of 10, a line from 0, 0 to 100, 50 enclosed in 200 x 100 gets dw
// 190 and dh 90, so it ends at 190, 90.
void TLOLine::SetEncloseSize(int W, int H) {
    TPoint s = FStart, e = FEnd;
    const int64_t dw = int64_t(W) - FLineWidth, dh = int64_t(H) - FLineWidth;
    if (s.X < e.X)
        e.X = ClampLogCoord(s.X + dw);
    else
        s.X = ClampLogCoord(e.X + dw);
    if (s.Y < e.Y)
        e.Y = ClampLogCoord(s.Y + dh);
    else
        s.Y = ClampLogCoord(e.Y + dh);
    SetStartPoint(s);
    SetEndPoint(e);
}

int TLOLine::GetAngle() {
    // Y grows downwards, so a line from 0, 0 to 0, 10 gives 90 and one to 10, -10 gives -45. Equal
    // end points give 0.
    const double a = std::atan2(double(FEnd.Y) - FStart.Y, double(FEnd.X) - FStart.X);
    return static_cast<int>(RoundHalfAway(a * 180 / std::numbers::pi));
}

void TLOLine::SetAngle(int A) {
    if (IsLoading()) return;
    const int current = GetAngle();
    if (A == current) return;
    TRotator r;
    // Only the difference is turned, within one turn: from 10 to 400 is 390, which leaves 30. The
    // local rotator does this, so the angle of FRotator stays untouched.
    r.SetAngle(static_cast<int>((int64_t(A) - current) % 360));
    const TPoint c = RotationCentre();
    r.CenterX = c.X;
    r.CenterY = c.Y;
    // Both ends are turned as copies about the old centre before either is stored, since storing
    // one already moves RotationCentre.
    TPoint s = FStart, e = FEnd;
    r.TransformPoint(s);
    r.TransformPoint(e);
    SetStartPoint(s);
    SetEndPoint(e);
}

void TLOLine::SetLineWidth(int W) {
    if (W == FLineWidth) return;
    FLineWidth = W;
    GeometryChanged();
    Changed();
    UpdateDeviceBounds();
    Invalidate();
}

void TLOLine::GetRect(TRect& R) {
    R = NormalizeRect(TRect{FStart.X, FStart.Y, FEnd.X, FEnd.Y});
}

QPainterPath TLOLine::CentrePath() {
    TPoint s = FStart, e = FEnd;
    FRotator->TransformPoint(s);
    FRotator->TransformPoint(e);
    QPainterPath p;
    p.moveTo(s.X, s.Y);
    p.lineTo(e.X, e.Y);
    return p;
}

QPainterPath TLOLine::StrokeArea(double Width) {
    return WidenedPath(CentrePath(), Width, Qt::RoundCap, Qt::MiterJoin);
}

const QPainterPath& TLOLine::Outline() {
    if (!FOutline) FOutline = StrokeArea(StrokeWidthOf(FLineWidth));
    return *FOutline;
}

void TLOLine::GetLogBounds(TRect& R) {
    if (!FBounds) FBounds = PathBounds(Outline());
    R = *FBounds;
}

bool TLOLine::HitTest(const TPoint& P) {
    // Built anew for each test instead of taken from Outline, because the slack is added to the
    // width.
    return PathContains(StrokeArea(StrokeWidthOf(FLineWidth) + HitTestSlack(this)), P);
}

void TLOLine::Paint() {
    TCanvas* c = GetPaintCanvas();
    TRect r;
    GetLogBounds(r);
    if (IsRectEmpty(r)) return;
    // SaveDC runs while the guard is being constructed, so the state is saved before the clip
    // below and restored on every way out.
    ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
    ClipCanvasToPath(c, Outline(), RGN_AND);
    FLineColor->Paint(c, PaintRect(c, r));
}

void TLOLine::PaintMask(TBitmap* Bitmap) {
    FillPathOnCanvas(Bitmap->Canvas(), Outline(), clWhite);
}

void TLOLine::DrawGhost(TCanvas* Canvas) {
    const TPoint pts[2] = {FStart, FEnd};
    Canvas->Polyline(pts, 2);
}

void TLOLine::AssignTo(TPersistent* Dest) {
    TLabelObject::AssignTo(Dest);
    auto* d = dynamic_cast<TLOLine*>(Dest);
    if (!d) return;
    d->SetStartPoint(FStart);
    d->SetEndPoint(FEnd);
    d->SetLineColor(FLineColor.get());
    d->SetLineWidth(FLineWidth);
    // The end points are already equal at this point, so for a plain line this finds the same
    // angle and returns at once.
    d->SetAngle(GetAngle());
}

} // namespace pemtrix
