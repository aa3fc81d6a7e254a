/*
 * Moves, scales and clamps integer rectangles. The centred variants first scale at the source's
 * top-left and then shift the result so that its centre falls on that of the bounds.
 */
#include "framework/UCoordUtil.h"

#include <utility>

namespace pemtrix {

// Summed in 64 bits, so large coordinates do not overflow; -3 and 0 give -1.
TPoint RectCenter(const TRect& R) {
    return {int((int64_t(R.Left) + R.Right) / 2), int((int64_t(R.Top) + R.Bottom) / 2)};
}

TRect CenterRectOn(const TRect& R, TPoint P) {
    TPoint C = RectCenter(R);
    return {R.Left + P.X - C.X, R.Top + P.Y - C.Y, R.Right + P.X - C.X, R.Bottom + P.Y - C.Y};
}

TRect ScaleRectToFit(const TRect& R, int MaxW, int MaxH) {
    // MulDiv answers -1 for a zero divisor; an empty rectangle has no aspect to keep.
    if (RectWidth(R) == 0 || RectHeight(R) == 0) return {R.Left, R.Top, R.Left, R.Top};
    // Tries the full height first: 400 x 300 into 200 x 200 gives width 267, too wide, so the
    // width becomes 200 and the height 150.
    int W = MulDiv(RectWidth(R), MaxH, RectHeight(R)), H;
    if (W > MaxW) {
        H = MulDiv(RectHeight(R), MaxW, RectWidth(R));
        W = MaxW;
    } else {
        H = MaxH;
    }
    return {R.Left, R.Top, R.Left + W, R.Top + H};
}

TRect ScaleRectToCover(const TRect& R, int MinW, int MinH) {
    if (RectWidth(R) == 0 || RectHeight(R) == 0) return {R.Left, R.Top, R.Left, R.Top};
    int W = MulDiv(MinH, RectWidth(R), RectHeight(R)), H;
    // The opposite test to fitting: 400 x 300 over 200 x 200 gives width 267, which is enough, so
    // the height stays 200.
    if (W < MinW) {
        H = MulDiv(MinW, RectHeight(R), RectWidth(R));
        W = MinW;
    } else {
        H = MinH;
    }
    return {R.Left, R.Top, R.Left + W, R.Top + H};
}

TRect FitRectCentered(const TRect& R, const TRect& Bounds) {
    return CenterRectOn(ScaleRectToFit(R, RectWidth(Bounds), RectHeight(Bounds)), RectCenter(Bounds));
}

TRect CoverRectCentered(const TRect& R, const TRect& Bounds) {
    return CenterRectOn(ScaleRectToCover(R, RectWidth(Bounds), RectHeight(Bounds)), RectCenter(Bounds));
}

void NormalizeRect(TRect& R) {
    if (R.Left > R.Right) std::swap(R.Left, R.Right);
    if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
}

bool RectInsideRect(const TRect& A, const TRect& B) {
    // The intersection as the platform computes it: empty when the rectangles do not overlap.
    TRect I;
    IntersectRect(I, A, B);
    return EqualRect(I, A);
}

// Right and Bottom count as inside, so a point on either edge is not moved.
TPoint ClampPointToRect(TPoint P, const TRect& R) {
    TPoint Q = P;
    if (P.X < R.Left) Q.X = R.Left;
    if (P.X > R.Right) Q.X = R.Right;
    if (P.Y < R.Top) Q.Y = R.Top;
    if (P.Y > R.Bottom) Q.Y = R.Bottom;
    return Q;
}

} // namespace pemtrix
