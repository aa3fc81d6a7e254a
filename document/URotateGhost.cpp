/*
 * Turns the ghost copy by the angle between two lines from the centre of its bounds, one to the
 * pressed point and one to the pointer. Each move adds to the target's angle, not the copy's, so
 * moves do not add up.
 */
#include "document/URotateGhost.h"

#include "document/UDOInterface.h"
#include "document/UDrawSite.h"
#include "framework/UCoordUtil.h"

#include <cmath>
#include <numbers>

namespace pemtrix {

TRotateGhost::TRotateGhost(TDrawObject* Obj, int Kind) : TUniversalGhost(Obj, Kind) {
    SetCaption("回転");
}

void TRotateGhost::Move(TShiftState Shift, const TPoint& Offset) {
    auto* bounds = GetDOInterface<IDOEncloseBounds>(GhostCopy());
    auto* target = GetDOInterface<IDORotate>(Target());
    auto* copy = GetDOInterface<IDORotate>(GhostCopy());
    if (!bounds || !target || !copy) return;
    TRect b;
    bounds->GetLogBounds(b);
    const TPoint c = RectCenter(b);
    const TPoint p = StartPoint();
    const double from = std::atan2(double(p.Y) - c.Y, double(p.X) - c.X);
    const double to = std::atan2(double(p.Y) + Offset.Y - c.Y, double(p.X) + Offset.X - c.X);
    const int e = static_cast<int>(Round((to - from) * 180 / std::numbers::pi));
    int a = target->GetAngle();
    if (Shift & ssShift) {
        // The nearest multiple of 45 degrees (the division truncates toward zero).
        const int v = e + a;
        // Adding 22 away from zero makes the truncation round: 30 gives 52 / 45 = 1 and so 45, -30
        // gives -45, and 22 gives 0.
        a = v >= 0 ? (v + 22) / 45 * 45 : (v - 22) / 45 * 45;
    } else {
        a += e;
    }
    copy->SetAngle(a);
}

} // namespace pemtrix
