/*
 * Rotates points in place about a centre, with the sine and cosine computed once per angle.
 */
#include "imaging/UTransformer.h"

#include <cmath>
#include <numbers>

namespace pemtrix {

void TTransformer::TransformStroke(std::vector<TPoint>& points) {
    for (TPoint& p : points) TransformPoint(p);
}

void TRotator::SetAngle(int a) {
    fAngle = a;
    const double t = a * std::numbers::pi / 180;
    fSin = std::sin(t);
    fCos = std::cos(t);
}

void TRotator::TransformPoint(TPoint& p) {
    // Both offsets are read first because p.X is overwritten before p.Y is computed.
    const double dx = double(p.X) - CenterX, dy = double(p.Y) - CenterY;
    p.X = int(CenterX + RoundHalfAway(dx * fCos - dy * fSin));
    p.Y = int(CenterY + RoundHalfAway(dx * fSin + dy * fCos));
}

} // namespace pemtrix
