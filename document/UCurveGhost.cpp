/*
 * Drives the dragging of a curve's two ends and its bulge, and the drawing of a new curve. A
 * designer places the pivots and makes a ghost for the kind of handle; the ghost's Move then reads
 * the points of the target, adds the offset and writes the result to the ghost copy. As the target
 * keeps its points during Move, the offset counts from the start of the drag and does not build
 * up. Creation reuses the dragging of the end point.
 */
#include "document/UCurveGhost.h"

#include "document/UCurveUtil.h"
#include "document/UDOInterface.h"
#include "document/UDrawSite.h"
#include "document/ULabelObject.h"
#include "document/ULineGhost.h"
#include "document/UMoveGhost.h"
#include "document/objects/ULOText.h"
#include "framework/UCoordUtil.h"
#include "imaging/UTransformer.h"
#include "platform/base/ScopeExit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace pemtrix {

namespace {

constexpr double Pi = std::numbers::pi;

TPoint Add(TPoint A, TPoint B) {
    return TPoint{A.X + B.X, A.Y + B.Y};
}

// The offset with its component along the chord S-E reversed and the perpendicular one kept,
// turned in whole degrees as the chord's angle rounds.
TPoint MirrorOffset(TPoint S, TPoint E, TPoint Offset) {
    // With a level chord the angle is 0, so an offset of (10, 5) becomes (-10, 5).
    const double a = -std::atan2(double(E.Y) - S.Y, double(E.X) - S.X) * 180 / Pi;
    TRotator r;
    r.SetAngle(static_cast<int>(Round(a)));
    TPoint m = Offset;
    r.TransformPoint(m);
    m.X = -m.X;
    r.SetAngle(-static_cast<int>(Round(a)));
    r.TransformPoint(m);
    return m;
}

void SetCurve(IDOCurve* C, TPoint S, TPoint E, TPoint B) {
    C->SetStartPoint(S);
    C->SetEndPoint(E);
    C->SetBulgePoint(B);
}

} // namespace

TCurveGhost::TCurveGhost(TDrawObject* Obj, int Kind) : TUniversalGhost(Obj, Kind) {
    SetCaption("移動・サイズ変更");
}

void TCurveGhost::Start(const TPoint& P) {
    if (auto* c = GetDOInterface<IDOCurve>(GhostCopy())) c->BeginEdit();
    TUniversalGhost::Start(P);
}

void TCurveGhost::Finish(TShiftState Shift) {
    if (auto* c = GetDOInterface<IDOCurve>(GhostCopy())) c->EndEdit();
    TUniversalGhost::Finish(Shift);
}

void TCurveGhost::Move(TShiftState Shift, const TPoint& Offset) {
    // Bending on the circle: the global option, Shift with Alt inverting it, Alt alone clearing it.
    bool onCircle = MoveOptions.CircumMove;
    if ((Shift & ssAlt) && (Shift & ssShift))
        onCircle = !onCircle;
    else if (Shift & ssAlt)
        onCircle = false;
    TDrawObject* copyObj = GhostCopy();
    // A text's small bulges snap to a straight line while its ends or its free bulge are dragged.
    auto* text = dynamic_cast<TLOText*>(copyObj);
    if (text) text->BulgeSnapping = Kind() == hkCurveBulge ? !onCircle : true;
    // Runs on every way out, including the early return below, so the copy's snapping never
    // outlasts one Move.
    ScopeExit snapOff([text] {
        if (text) text->BulgeSnapping = false;
    });
    auto* target = GetDOInterface<IDOCurve>(Target());
    auto* copy = GetDOInterface<IDOCurve>(copyObj);
    if (!target || !copy) return;
    TPoint s, e, b;
    target->GetStartPoint(s);
    target->GetEndPoint(e);
    target->GetBulgePoint(b);
    const bool moved = Offset.X != 0 || Offset.Y != 0;
    const bool shift = Shift & ssShift;
    switch (Kind()) {
    case hkCurveStart: {
        TPoint q = Add(s, Offset);
        // Snapping waits for real movement; otherwise a press without a drag could make the end
        // jump.
        if (moved) SnapPoint(q, q);
        // Without Shift the other end mirrors the drag: on a level chord, pulling the start 10
        // inwards brings the end 10 inwards too, while a sideways pull shifts both alike. With
        // Shift the original curve is put back first, then the start alone is set.
        if (!shift) {
            copy->SetStartPoint(q);
            copy->SetEndPoint(Add(e, MirrorOffset(s, e, Offset)));
            copy->SetBulgePoint(b);
        } else {
            SetCurve(copy, s, e, b);
            copy->SetStartPoint(q);
        }
        break;
    }
    case hkCurveEnd: {
        TPoint q = Add(e, Offset);
        if (moved) SnapPoint(q, q);
        copy->SetEndPoint(q);
        // A curve being created keeps its start at the clicked point, so the mirroring below must
        // not run.
        if (FCreating) break;
        if (!shift) {
            copy->SetStartPoint(Add(s, MirrorOffset(s, e, Offset)));
            copy->SetBulgePoint(b);
        } else {
            SetCurve(copy, s, e, b);
            copy->SetEndPoint(q);
        }
        break;
    }
    case hkCurveBulge: {
        if (onCircle) {
            BendAroundCenter(copy, s, e, b, Add(b, Offset));
            break;
        }
        TPoint q = Add(b, Offset);
        if (moved) SnapPoint(q, q);
        TPoint cs, ce;
        copy->GetStartPoint(cs);
        copy->GetEndPoint(ce);
        const int h = BulgeOf(cs, q, ce);
        const int limit = std::min(LimitRect().Width(), LimitRect().Height());
        // The bulge height is held to the smaller side of the limit rectangle with its sign kept:
        // in 300 by 200, a height of -250 becomes -200.
        if (std::abs(h) > limit) q = BulgePointOf(cs, ce, h < 0 ? -limit : limit);
        // The original ends are written as well, because bending on the circle may have replaced
        // them earlier in the same drag, before the modifier keys changed.
        SetCurve(copy, s, e, q);
        break;
    }
    default:
        break;
    }
}

// Bends the curve around the centre of the limit rectangle while keeping its length. Half the
// length divided by the new radius gives the angle on either side of the pointer: an arc of radius
// 200 over 1 radian has a half length of 100, so at radius 400 it reaches 0.25 radians each way.
void TCurveGhost::BendAroundCenter(IDOCurve* Copy, TPoint S, TPoint E, TPoint B, const TPoint& Q) {
    const TPoint c = RectCenter(LimitRect());
    // The sign of the bulge decides in which order the ends enter the arc; the same flag swaps
    // them back at the end, so start and end keep their roles.
    const bool up = BulgeOf(S, B, E) >= 1;
    const TArcInfo arc = ArcThroughPoints(up ? S : E, B, up ? E : S);
    double half;
    // Outside this range of radii the curve is measured as straight, by half its chord.
    if (arc.Radius < 1 || arc.Radius > 7999) {
        half = std::hypot(double(S.X) - E.X, double(S.Y) - E.Y) / 2;
    } else {
        // Whole turns are added until the end is not before the start: 6.0 to 0.5 becomes 6.0 to
        // 6.78, a sweep of 0.78.
        double end = arc.EndAngle;
        while (end < arc.StartAngle) end += 2 * Pi;
        half = arc.Radius * (end - arc.StartAngle) / 2;
    }
    // The floor of 50 keeps the divisions by g finite when the pointer sits on the centre.
    const double g = std::max(50.0, std::hypot(double(Q.X) - c.X, double(Q.Y) - c.Y));
    const double theta = std::atan2(double(Q.Y) - c.Y, double(Q.X) - c.X);
    TArcInfo bent;
    bent.CenterX = c.X;
    bent.CenterY = c.Y;
    bent.Radius = static_cast<int>(std::min<int64_t>(RoundHalfAway(g), int64_t(1) << 30));
    bent.StartAngle = theta - half / g;
    bent.EndAngle = theta + half / g;
    TPoint p1, mid, p3;
    GetArcPoints(bent, p1, mid, p3);
    // The arc's ends replace the ends it was made from.
    const TPoint ns = up ? p1 : p3, ne = up ? p3 : p1;
    Copy->SetStartPoint(ns);
    Copy->SetEndPoint(ne);
    Copy->SetBulgePoint(Q);
}

TCurveCreateGhost::~TCurveCreateGhost() {
    // FAdded is set in Finish alone, so a creation given up before that drops its object here.
    if (!FAdded) DropUncreated(Target());
}

void TCurveCreateGhost::Start(const TPoint& P) {
    FCreating = true;
    SetCaption("");
    // Move switches on the kind, so this change makes it drag the end point.
    SetKind(hkCurveEnd);
    if (Site()) Site()->SelectAll(false);
    TPoint q;
    SnapPoint(P, q);
    // The target needs the point as well as the copy, since Move starts from the target's ends.
    for (TDrawObject* o : {Target(), GhostCopy()})
        if (auto* c = GetDOInterface<IDOCurve>(o)) {
            c->SetStartPoint(q);
            c->SetEndPoint(q);
        }
}

void TCurveCreateGhost::Finish(TShiftState Shift) {
    TCurveGhost::Finish(Shift);
    // Set before FinishCreation, so the destructor leaves the object alone even if that call
    // throws.
    FAdded = true;
    FinishCreation(Target());
}

bool TDOCurveGhostDesigner::CreatePivots(TLabelObject* Obj) {
    auto* curve = GetDOInterface<IDOCurve>(Obj);
    if (!curve || !Obj->Parent()) return false;
    TPoint s, e, b;
    curve->GetStartPoint(s);
    curve->GetEndPoint(e);
    curve->GetBulgePoint(b);
    // The kinds given to the pivots are the ones CreateGhost accepts and Move switches on; a new
    // handle needs all three places.
    Obj->Parent()->PlacePivot(new TLabelPivot(Obj, hkCurveStart, crSizeWE), s);
    Obj->Parent()->PlacePivot(new TLabelPivot(Obj, hkCurveEnd, crSizeWE), e);
    Obj->Parent()->PlacePivot(new TBulgePivot(Obj, hkCurveBulge, crSizeNS), b);
    return true;
}

bool TDOCurveGhostDesigner::CreateGhost(TLabelObject* Obj, int Kind) {
    // An object without the curve interface is refused before any ghost is added, as are unknown
    // kinds below.
    if (!GetDOInterface<IDOCurve>(Obj)) return false;
    switch (Kind) {
    case hkCreate:
        GhostList().Add(std::make_unique<TCurveCreateGhost>(Obj, Kind));
        return true;
    case hkMove:
        GhostList().Add(std::make_unique<TMoveGhost>(Obj, Kind));
        return true;
    case hkCurveStart:
    case hkCurveEnd:
    case hkCurveBulge:
        GhostList().Add(std::make_unique<TCurveGhost>(Obj, Kind));
        return true;
    default:
        return false;
    }
}

} // namespace pemtrix
