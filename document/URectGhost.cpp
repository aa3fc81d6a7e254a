/*
 * Gives rectangular objects their handles and carries out the drags that start on them. The
 * designer places the handles and makes a ghost for the kind that was grabbed. On each move
 * TRectGhost starts again from the target's rectangle, computes WorkRect in the object's unturned
 * frame, applies aspect and minimum size, and writes the result to the ghost copy, so moves do not
 * add up. Kinds 0 to 2 are the left side from top to bottom, 3 and 4 the top and bottom middle, 5
 * to 7 the right side; the comparisons of kinds rely on this numbering.
 */
#include "document/URectGhost.h"

#include "document/UDOFunc.h"
#include "document/UDrawSite.h"
#include "document/ULORectBase.h"
#include "document/ULineGhost.h"
#include "document/UMoveGhost.h"
#include "document/URotateGhost.h"
#include "framework/UCoordUtil.h"
#include "imaging/UTransformer.h"
#include "platform/graphics/Cursors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

namespace pemtrix {

QImage RotateCursorImage() {
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Three quarters of a circle with an arrow head at its end, black with a white rim.
    QPainterPath arc;
    arc.arcMoveTo(6, 6, 20, 20, 120);
    arc.arcTo(6, 6, 20, 20, 120, -270);
    QPainterPath head;
    head.moveTo(27, 12);
    head.lineTo(21, 4);
    head.lineTo(18, 14);
    head.closeSubpath();
    // White is drawn first and wider, so 1.25 pixels of it stay visible on each side of the black
    // line.
    for (const auto& [colour, width] : {std::pair{Qt::white, 5.0}, std::pair{Qt::black, 2.5}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        p.setBrush(colour);
        p.drawPath(head);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(RotateCursorHotspot + 0.5, RotateCursorHotspot + 0.5), 1.5, 1.5);
    return img;
}

void InstallRotateCursor() {
    // QPixmap and QCursor need a QGuiApplication; without one nothing is installed.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    SetScreenCursor(RotateCursor, std::make_shared<const QCursor>(QPixmap::fromImage(RotateCursorImage()),
                                                                  RotateCursorHotspot, RotateCursorHotspot));
}

TPoint HandlePoint(const TRect& P, int Kind) {
    // Added in 64 bits, as the sum of two large coordinates can exceed an int. The halves
    // truncate: 10 and 25 give 17.
    const int mx = static_cast<int>((int64_t(P.Left) + P.Right) / 2);
    const int my = static_cast<int>((int64_t(P.Top) + P.Bottom) / 2);
    switch (Kind) {
    case 0:
        return TPoint{P.Left, P.Top};
    case 1:
        return TPoint{P.Left, my};
    case 2:
        return TPoint{P.Left, P.Bottom};
    case 3:
        return TPoint{mx, P.Top};
    case 4:
        return TPoint{mx, P.Bottom};
    case 5:
        return TPoint{P.Right, P.Top};
    case 6:
        return TPoint{P.Right, my};
    default:
        return TPoint{P.Right, P.Bottom};
    }
}

TCursor HandleCursor(int Kind) {
    static constexpr TCursor cursors[8] = {crSizeNWSE, crSizeWE,   crSizeNESW, crSizeNS,
                                           crSizeNS,   crSizeNESW, crSizeWE,   crSizeNWSE};
    return Kind >= 0 && Kind < 8 ? cursors[Kind] : crDefault;
}

namespace {

TRect PosRectOf(IDOPosSize* P) {
    return TRect{P->GetLeft(), P->GetTop(), ClampLogCoord(int64_t(P->GetLeft()) + P->GetWidth()),
                 ClampLogCoord(int64_t(P->GetTop()) + P->GetHeight())};
}

// Turns P about C by Angle degrees (clockwise on the screen).
TPoint TurnAbout(TPoint P, TPoint C, int Angle) {
    TRotator r;
    r.SetAngle(Angle);
    r.CenterX = C.X;
    r.CenterY = C.Y;
    r.TransformPoint(P);
    return P;
}

TRect Normalized(const TRect& R) {
    return NormalizeRect(R);
}

int AngleOf(TDrawObject* Obj) {
    auto* r = GetDOInterface<IDORotate>(Obj);
    return r ? r->GetAngle() : 0;
}

} // namespace

// The object must have IDOPosSize and a parent site, which CreatePivots checks. The points are
// turned about the rectangle's centre, so the handles sit on the corners and sides as seen on the
// screen.
void PlaceRectPivots(TLabelObject* Obj) {
    auto* ps = GetDOInterface<IDOPosSize>(Obj);
    TDrawSite* site = Obj->Parent();
    const TRect p = PosRectOf(ps);
    auto* rot = GetDOInterface<IDORotate>(Obj);
    TPoint pts[8];
    for (int k = 0; k < 8; ++k) pts[k] = HandlePoint(p, k);
    if (rot)
        for (TPoint& q : pts) q = TurnAbout(q, RectCenter(p), rot->GetAngle());
    for (int k : {2, 5}) {
        if (rot)
            site->PlacePivot(new TRotatePivot(Obj, hkRotate, RotateCursor), pts[k]);
        else
            site->PlacePivot(new TLabelPivot(Obj, k, HandleCursor(k)), pts[k]);
    }
    for (int k : {0, 1, 3, 4, 6, 7}) site->PlacePivot(new TLabelPivot(Obj, k, HandleCursor(k)), pts[k]);
}

// ------------------------------------------------------------------------------- TRectGhost

TRectGhost::TRectGhost(TDrawObject* Obj, int Kind) : TUniversalGhost(Obj, Kind) {
    SetCaption("サイズ変更");
    WorkRect = PosRect();
}

TRect TRectGhost::PosRect() {
    auto* p = GetDOInterface<IDOPosSize>(Target());
    return p ? PosRectOf(p) : TRect{};
}

bool TRectGhost::KeepAspectActive(TShiftState Shift) {
    auto* p = GetDOInterface<IDOPosSize>(Target());
    bool k = p && p->KeepAspect();
    if (Shift & ssShift) k = !k;
    const TRect r = PosRect();
    // A side of zero would be a divisor in SetMinSize and in the widening steps of Move.
    return k && r.Width() != 0 && r.Height() != 0;
}

// With the aspect kept, the shorter side gets the 20. A 200 x 100 object first gives b = 10, so
// the width is raised instead, to 40 x 20; a 100 x 200 object gives b = 40 and so 20 x 40.
void TRectGhost::SetMinSize(TShiftState Shift) {
    MinWidth = MinHeight = (Shift & ssCtrl) ? 0 : 20;
    if (!KeepAspectActive(Shift)) return;
    const TRect p = PosRect();
    const int b = MulDiv(MinWidth, p.Height(), p.Width());
    if (b > MinHeight)
        MinHeight = b;
    else
        MinWidth = MulDiv(MinHeight, p.Width(), p.Height());
}

void TRectGhost::SnapHandleOffset(TPoint& D) {
    const TRect p = PosRect();
    TPoint h = HandlePoint(p, Kind());
    if (const int a = AngleOf(Target())) h = TurnAbout(h, RectCenter(p), a);
    TPoint s;
    SnapPoint(TPoint{h.X + D.X, h.Y + D.Y}, s);
    D = TPoint{s.X - h.X, s.Y - h.Y};
}

void TRectGhost::Move(TShiftState Shift, const TPoint& Offset) {
    TPoint d = Offset;
    // A press without a drag is not snapped, so it does not pull the handle to the grid.
    if (d.X != 0 || d.Y != 0) SnapHandleOffset(d);
    SetMinSize(Shift);
    // Snapping works on screen positions, so it comes first; then the offset is turned back into
    // the object's frame. At 90 degrees the right handle points down, and a drag of (0, 10)
    // becomes (10, 0).
    if (GetDOInterface<IDORotate>(GhostCopy())) d = TurnAbout(d, TPoint{0, 0}, -AngleOf(GhostCopy()));
    const TRect p = PosRect();
    const bool keep = KeepAspectActive(Shift);
    TRect& w = WorkRect;
    w = p;
    // Adds more height than needed, equally above and below, so that the width alone decides the
    // fit in FixAspect and the vertical middle stays. For 200 x 100 dragged to a width of 300, g
    // is 150, the height becomes 400, and the fit is 300 x 150.
    auto widenV = [&] {
        const int g = MulDiv(std::abs(w.Width()), p.Height(), p.Width());
        w.Top -= g;
        w.Bottom += g;
    };
    auto widenH = [&] {
        const int g = MulDiv(std::abs(w.Height()), p.Width(), p.Height());
        w.Left -= g;
        w.Right += g;
    };
    switch (Kind()) {
    case 0:
        w.Left = p.Left + d.X;
        w.Top = p.Top + d.Y;
        break;
    case 1:
        w.Left = p.Left + d.X;
        if (keep) widenV();
        break;
    case 2:
        w.Left = p.Left + d.X;
        w.Bottom = p.Bottom + d.Y;
        break;
    case 3:
        w.Top = p.Top + d.Y;
        if (keep) widenH();
        break;
    case 4:
        w.Bottom = p.Bottom + d.Y;
        if (keep) widenH();
        break;
    case 5:
        w.Right = p.Right + d.X;
        w.Top = p.Top + d.Y;
        break;
    case 6:
        w.Right = p.Right + d.X;
        if (keep) widenV();
        break;
    case 7:
        w.Right = p.Right + d.X;
        w.Bottom = p.Bottom + d.Y;
        break;
    default:
        OffsetRect(w, d.X, d.Y);
        break;
    }
    if (keep) FixAspect(p);
    const int k = Kind();
    // The side opposite the handle stays in place. Dragging Left to 105 with Right at 100 and a
    // minimum of 20 gives Left = 80, so the rectangle flips over only once it is pulled at least
    // the minimum past the fixed side.
    if (std::abs(w.Width()) < MinWidth) {
        if (k <= 2) {
            w.Left = w.Right - MinWidth;
        } else if (k >= 5 && k <= 7) {
            w.Right = w.Left + MinWidth;
        } else if (k == 3 || k == 4) {
            w.Left = static_cast<int>((int64_t(w.Left) + w.Right - MinWidth) / 2);
            w.Right = w.Left + MinWidth;
        }
    }
    if (std::abs(w.Height()) < MinHeight) {
        if (k == 0 || k == 3 || k == 5) {
            w.Top = w.Bottom - MinHeight;
        } else if (k == 2 || k == 4 || k == 7) {
            w.Bottom = w.Top + MinHeight;
        } else if (k == 1 || k == 6) {
            w.Top = static_cast<int>((int64_t(w.Top) + w.Bottom - MinHeight) / 2);
            w.Bottom = w.Top + MinHeight;
        }
    }
    ApplyWorkRect();
}

// The fitted rectangle comes out centred and is then shifted back to the fixed side. For P = (0,
// 0, 200, 100) and handle 7 dragged to (0, 0, 300, 100), the fit is (50, 0, 250, 100), and the
// shift of -50 gives (0, 0, 200, 100).
void TRectGhost::FixAspect(const TRect& P) {
    TRect& w = WorkRect;
    TRect f = FitRectCentered(P, Normalized(w));
    // Puts the inversion back, so that Left and Top still name the same sides as in P when the
    // shift is chosen.
    if (w.Right < w.Left) std::swap(f.Left, f.Right);
    if (w.Bottom < w.Top) std::swap(f.Top, f.Bottom);
    TPoint by{0, 0};
    switch (Kind()) {
    case 0:
        by = TPoint{P.Right - f.Right, P.Bottom - f.Bottom};
        break;
    case 1:
        by = TPoint{P.Right - f.Right, 0};
        break;
    case 2:
        by = TPoint{P.Right - f.Right, P.Top - f.Top};
        break;
    case 3:
        by = TPoint{0, P.Bottom - f.Bottom};
        break;
    case 4:
        by = TPoint{0, P.Top - f.Top};
        break;
    case 5:
        by = TPoint{P.Left - f.Left, P.Bottom - f.Bottom};
        break;
    case 6:
        by = TPoint{P.Left - f.Left, 0};
        break;
    case 7:
        by = TPoint{P.Left - f.Left, P.Top - f.Top};
        break;
    default:
        break;
    }
    OffsetRect(f, by.X, by.Y);
    w = f;
}

void TRectGhost::ApplyWorkRect() {
    TDrawObject* copy = GhostCopy();
    if (Target()) copy->Assign(Target());
    // A resized text no longer sizes itself.
    if (auto* a = GetDOInterface<IDOAutoSize>(copy)) a->SetAutoSize(false);
    TRect r = Normalized(WorkRect);
    auto* ps = GetDOInterface<IDOPosSize>(copy);
    if (!ps) return;
    if (const int a = AngleOf(copy)) {
        // Turned, the rectangle's centre moves on the screen as the turned frame says.
        const TPoint c = TurnAbout(RectCenter(r), RectCenter(PosRect()), a);
        // Moving the centre keeps the opposite side still on the screen. At 90 degrees, (0, 0,
        // 200, 100) widened to 240 has its centre (120, 50) turned about (100, 50) to (100, 70),
        // which gives (-20, 20, 220, 120).
        const int rw = r.Width(), rh = r.Height();
        r.Left = c.X - rw / 2;
        r.Top = c.Y - rh / 2;
        r.Right = r.Left + rw;
        r.Bottom = r.Top + rh;
    }
    const TPoint keep = OffsetToKeepCenterInside(r, LimitRect());
    OffsetRect(r, keep.X, keep.Y);
    ps->SetLeft(r.Left);
    ps->SetTop(r.Top);
    ps->SetWidth(r.Width());
    ps->SetHeight(r.Height());
}

// -------------------------------------------------------------------------- TRectCreateGhost

TRectCreateGhost::~TRectCreateGhost() {
    if (!FAdded) DropUncreated(Target());
}

void TRectCreateGhost::Start(const TPoint& P) {
    TRectGhost::Start(P);
    // From here on Move treats the drag as one of the bottom right corner, away from the pressed
    // point.
    SetKind(7);
    if (Site()) Site()->SelectAll(false);
    WorkRect = TRect{P.X, P.Y, P.X, P.Y};
    // Move measures from the target's rectangle, so the target is put at the pressed point. Its
    // size is 1 and not 0 so that the aspect can be kept, which then drags out a square.
    if (auto* ps = GetDOInterface<IDOPosSize>(Target())) {
        ps->SetLeft(P.X);
        ps->SetTop(P.Y);
        ps->SetWidth(1);
        ps->SetHeight(1);
    }
    SetCaption("");
}

void TRectCreateGhost::Finish(TShiftState Shift) {
    TRectGhost::Finish(Shift);
    // Set before FinishCreation, so that the destructor no longer drops the object, even if that
    // call throws.
    FAdded = true;
    FinishCreation(Target());
}

// ----------------------------------------------------------------------- TDORectGhostDesigner

bool TDORectGhostDesigner::CreatePivots(TLabelObject* Obj) {
    if (!GetDOInterface<IDOPosSize>(Obj) || !Obj->Parent()) return false;
    PlaceRectPivots(Obj);
    return true;
}

bool TDORectGhostDesigner::CreateGhost(TLabelObject* Obj, int Kind) {
    if (!GetDOInterface<IDOPosSize>(Obj)) return false;
    if (Kind == hkCurveBulge) return false;
    if (Kind == hkCreate)
        GhostList().Add(std::make_unique<TRectCreateGhost>(Obj, Kind));
    else if (Kind == hkMove)
        GhostList().Add(std::make_unique<TMoveGhost>(Obj, Kind));
    else if (Kind >= 0 && Kind <= 7)
        GhostList().Add(std::make_unique<TRectGhost>(Obj, Kind));
    else if (Kind == hkRotate)
        GhostList().Add(std::make_unique<TRotateGhost>(Obj, Kind));
    return true;
}

} // namespace pemtrix
