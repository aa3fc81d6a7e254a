/*
 * Drags a ghost copy of an object and leaves the object itself alone until the release. Move reads
 * the keys through GetConstraint, starts afresh from the target's bounds, applies snapping or a
 * constrained path, keeps the centre within the limit rectangle, then places and turns the copy.
 * Draw adds the guide circle and ray, and Finish records a move or hands over to FinishCopy.
 * IsRadialMove, RadialMove and MoveOnCircle read FPointer, so Move sets it first. The simple
 * variant runs the same code with the options forced off.
 */
#include "document/UMoveGhost.h"

#include "document/UDOAction.h"
#include "document/UDOFunc.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOText.h"
#include "framework/UCoordUtil.h"
#include "framework/USupportUtil.h"
#include "platform/base/ScopeExit.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace pemtrix {

TMoveOptions MoveOptions;

namespace {

constexpr double Pi = std::numbers::pi;

double Angle(double X, double Y) {
    return std::atan2(Y, X);
}

double ToDegrees(double Radians) {
    return Radians * 180 / Pi;
}

int ToInt(int64_t V) {
    return static_cast<int>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

IDOEncloseBounds* Bounds(TDrawObject* Obj) {
    return Obj ? GetDOInterface<IDOEncloseBounds>(Obj) : nullptr;
}

} // namespace

// The global options are copied here, so a command that changes them later does not affect a drag
// already under way.
TMoveGhost::TMoveGhost(TDrawObject* Obj, int Kind) : TUniversalGhost(Obj, Kind), FOptions(MoveOptions) {
    SetCaption("移動");
    FDrawOptions = FOptions;
}

// Works on a copy of FOptions, so letting go of a key brings the original options back on the next
// call. CircumRotate survives Alt alone without effect, because Move reads it only when CircumMove
// is set.
void TMoveGhost::GetConstraint(TMoveOptions& C, TShiftState Shift) {
    C = FOptions;
    const bool shift = Shift & ssShift, alt = Shift & ssAlt;
    if (alt && !shift) {
        C.CircumMove = false;
        C.ParallelMove = false;
        C.RotateAroundCenter = false;
        C.CircumPhased = false;
    } else if (alt) {
        C.CircumMove = !C.CircumMove;
    } else if (shift) {
        if (C.CircumMove)
            C.CircumPhased = !C.CircumPhased;
        else
            C.ParallelMove = !C.ParallelMove;
    }
}

std::unique_ptr<TDrawObject> TMoveGhost::CloneObject() {
    return CloneComponent(GhostCopy(), nullptr);
}

void TMoveGhost::FinishCopy() {
    TDrawObject* target = Target();
    TDrawSite* site = Site() ? Site() : (target ? target->Parent() : nullptr);
    if (!target || !site) return;
    target->SetSelected(false);
    std::unique_ptr<TDrawObject> copy = CloneObject();
    TDrawObject* n = copy.get();
    site->InsertComponent(copy.release()); // the site owns it from here
    site->AddDrawObject(n);
    auto record = std::make_unique<TDOAddAction>(n);
    record->Caption = "ドラッグコピー";
    UndoList().Add(std::move(record));
}

TPoint TMoveGhost::PageCenter() const {
    const TDrawSite* site = Site();
    if (!site && Target()) site = Target()->Parent();
    if (!site) return TPoint{0, 0};
    return TPoint{site->LogWidth() / 2, site->LogHeight() / 2};
}

// Compares two distances: the chord the pointer covered around the centre, and the change of its
// distance from the centre. From (100, 0) to (150, 20) relative to the centre the chord is about
// 20 and the change about 51, so the move is radial. A tie counts as circular.
bool TMoveGhost::IsRadialMove() const {
    const TPoint z = PageCenter();
    const double px = FPointer.X - z.X, py = FPointer.Y - z.Y;
    const double sx = StartPoint().X - z.X, sy = StartPoint().Y - z.Y;
    const double theta = Angle(px, py) - Angle(sx, sy);
    // The pointer turned back by theta lies on the start's ray; the chord to it is the move
    // around the centre.
    const double c = std::cos(-theta), s = std::sin(-theta);
    const double chord = std::hypot(px * c - py * s - px, px * s + py * c - py);
    return chord < std::fabs(std::hypot(px, py) - std::hypot(sx, sy));
}

// A negative delta slides the object towards the page centre. An object centred exactly there has
// no direction of its own; atan2(0, 0) gives 0, so it slides along the x axis.
TRect TMoveGhost::RadialMove(const TRect& B) const {
    const TPoint z = PageCenter(), m = RectCenter(B);
    const double gamma = Angle(m.X - z.X, m.Y - z.Y);
    const double delta = std::hypot(FPointer.X - z.X, FPointer.Y - z.Y) -
                         std::hypot(StartPoint().X - z.X, StartPoint().Y - z.Y);
    TRect r = B;
    OffsetRect(r, ToInt(Trunc(std::cos(gamma) * delta)), ToInt(Trunc(std::sin(gamma) * delta)));
    return r;
}

int TMoveGhost::MoveOnCircle(const TRect& B, int Step, TRect& R) const {
    const TPoint z = PageCenter(), m = RectCenter(B);
    const double qx = m.X - z.X, qy = m.Y - z.Y;
    const double aq = Angle(qx, qy);
    double e =
        Angle(FPointer.X - z.X, FPointer.Y - z.Y) - Angle(StartPoint().X - z.X, StartPoint().Y - z.Y) + aq;
    if (Step != 0) {
        // Adding half a step before truncating rounds to the nearest multiple. With Step 30, e at
        // 50 degrees gives (50 + 15) / 30, truncated to 2, so 60 degrees; f takes the sign of e so
        // that -50 likewise gives -60.
        double f = std::abs(Step) * Pi / 180;
        if (e <= 0) f = -f;
        e = f * static_cast<double>(Trunc((e + f / 2) / f));
    }
    const double d = e - aq;
    R = B;
    OffsetRect(R, ToInt(Trunc(std::cos(d) * qx - std::sin(d) * qy) - int64_t(qx)),
               ToInt(Trunc(std::sin(d) * qx + std::cos(d) * qy) - int64_t(qy)));
    return ToInt(RoundHalfAway(ToDegrees(d)));
}

int TMoveGhost::AngleAroundCenter(const TRect& B, const TRect& R) const {
    const TPoint z = PageCenter(), b = RectCenter(B), r = RectCenter(R);
    return ToInt(RoundHalfAway(ToDegrees(Angle(r.X - z.X, r.Y - z.Y) - Angle(b.X - z.X, b.Y - z.Y))));
}

void TMoveGhost::TurnCopy(IDORotate* Copy, int Angle) {
    // A text turns by its own polar rotation, which keeps a bent text's rotation centre on its arc.
    if (auto* text = dynamic_cast<TLOText*>(GhostCopy())) {
        text->RotateTo(Angle);
        return;
    }
    Copy->SetAngle(Angle);
}

void TMoveGhost::MoveCopyTo(const TPoint& TopLeft) {
    IDOEncloseBounds* e = Bounds(GhostCopy());
    if (!e) return;
    TRect now;
    e->GetLogBounds(now);
    e->MoveBy(TopLeft.X - now.Left, TopLeft.Y - now.Top);
}

void TMoveGhost::Move(TShiftState Shift, const TPoint& Offset) {
    TMoveOptions c;
    GetConstraint(c, Shift);
    FPointer = TPoint{StartPoint().X + Offset.X, StartPoint().Y + Offset.Y};
    IDOEncloseBounds* target = Bounds(Target());
    if (!target || !Bounds(GhostCopy())) return;
    TRect b;
    target->GetLogBounds(b);
    TRect r = b;
    OffsetRect(r, Offset.X, Offset.Y);

    // A press without movement is not snapped, or the object could jump before it is dragged.
    if (Offset.X != 0 || Offset.Y != 0) {
        const TPoint corners[4] = {
            {r.Left, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Right, r.Top}};
        TPoint d;
        SnapDelta(corners, 3, d);
        OffsetRect(r, d.X == NoSnap ? 0 : d.X, d.Y == NoSnap ? 0 : d.Y);
    }

    // The angle to turn the copy by, when it turns at all.
    std::optional<int> a;
    if (c.CircumMove) {
        // Both start again from B: circular moves are not snapped.
        if (IsRadialMove())
            r = RadialMove(b);
        else
            a = MoveOnCircle(b, c.CircumPhased ? c.PhaseAngle : 0, r);
        if (!c.CircumRotate) a.reset();
    } else if (c.ParallelMove) {
        // Judged after snapping, and the smaller shift is undone: (30, -10) becomes (30, 0). Equal
        // shifts keep the vertical one.
        if (std::abs(int64_t(r.Top) - b.Top) < std::abs(int64_t(r.Left) - b.Left))
            r = TRect{r.Left, b.Top, r.Right, b.Top + RectHeight(r)};
        else
            r = TRect{b.Left, r.Top, b.Left + RectWidth(r), r.Bottom};
    }

    const TPoint keep = OffsetToKeepCenterInside(r, LimitRect());
    OffsetRect(r, keep.X, keep.Y);

    // Measured after the centre was kept inside, so the angle fits the final place.
    if (!c.CircumMove && c.RotateAroundCenter) a = AngleAroundCenter(b, r);

    IDORotate* targetTurn = GetDOInterface<IDORotate>(Target());
    IDORotate* copyTurn = GetDOInterface<IDORotate>(GhostCopy());
    if (targetTurn && copyTurn) {
        // The copy still carries the turn from the previous Move. It goes back to the target's
        // angle first because r was derived from the target's bounds at that angle; turning comes
        // last. A target at 20 degrees moved around by 50 ends at 70.
        copyTurn->SetAngle(targetTurn->GetAngle());
        MoveCopyTo(r.TopLeft());
        if (a) TurnCopy(copyTurn, targetTurn->GetAngle() + *a);
    } else {
        MoveCopyTo(r.TopLeft());
    }
}

void TMoveGhost::Draw() {
    // Every outline is drawn twice, to show it and to erase it: the keys are read only when it is
    // shown, so the erasing pass draws exactly what was shown.
    const bool showing = GhostList().Shown();
    if (showing && !FDrawn) GetConstraint(FDrawOptions, CurrentShiftState());
    FDrawn = showing;

    IDOEncloseBounds* target = Bounds(Target());
    if (FDrawOptions.CircumMove && target && Site()) {
        TCanvas* canvas = Site()->GetPaintCanvas();
        TRect b;
        // The guide uses the target's bounds, which Move leaves alone, so showing and erasing give
        // the same circle.
        target->GetLogBounds(b);
        const TPoint z = PageCenter(), m = RectCenter(b);
        const int r = ToInt(RoundHalfAway(std::hypot(m.X - z.X, m.Y - z.Y)));
        const double theta = Angle(m.X - z.X, m.Y - z.Y);
        // Ends with this block, so the base class draws the outline in the former pen style.
        ScopeExit restore([canvas, style = canvas->Pen()->Style()] { canvas->Pen()->SetStyle(style); });
        canvas->Pen()->SetStyle(TPenStyle::psDash);
        canvas->Ellipse(z.X - r, z.Y - r, z.X + r, z.Y + r);
        canvas->MoveTo(z.X, z.Y);
        // z.X is half the page width, so the ray is one page width long.
        canvas->LineTo(z.X + ToInt(RoundHalfAway(std::cos(theta) * 2 * z.X)),
                       z.Y + ToInt(RoundHalfAway(std::sin(theta) * 2 * z.X)));
    }
    TUniversalGhost::Draw();
}

void TMoveGhost::Finish(TShiftState Shift) {
    IDOEncloseBounds* target = Bounds(Target());
    IDOEncloseBounds* copy = Bounds(GhostCopy());
    if (!target || !copy) return;
    TRect t, c;
    target->GetLogBounds(t);
    copy->GetLogBounds(c);
    if (t.Left == c.Left && t.Top == c.Top) return; // a click, or a move that came back
    if (Shift & ssCtrl)
        FinishCopy();
    else
        TUniversalGhost::Finish(Shift);
}

// The base runs first and the options are cleared afterwards, so no key can switch them back on.
void TSimpleMoveGhost::GetConstraint(TMoveOptions& C, TShiftState Shift) {
    TMoveGhost::GetConstraint(C, Shift);
    C.CircumMove = false;
    C.ParallelMove = false;
    C.RotateAroundCenter = false;
    C.CircumRotate = false;
}

void TSimpleMoveGhost::Finish(TShiftState Shift) {
    (void)Shift;
    TMoveGhost::Finish(0);
}

} // namespace pemtrix
