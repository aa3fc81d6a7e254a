// Integer geometry on points and rectangles. Rectangles are not normalised unless said; sizes may
// be negative. MulDiv rounds halves away from zero.
#pragma once
#include "platform/base/Types.h"

namespace pemtrix {

inline int RectWidth(const TRect& R) {
    return R.Right - R.Left;
}
inline int RectHeight(const TRect& R) {
    return R.Bottom - R.Top;
}
// Each coordinate's midpoint, truncated toward zero.
TPoint RectCenter(const TRect& R);
// R moved so that its RectCenter is P.
TRect CenterRectOn(const TRect& R, TPoint P);
// The largest rectangle of R's aspect inside MaxW x MaxH, at R's top-left. An empty R (no width or
// height) gives an empty rectangle at R's top-left.
TRect ScaleRectToFit(const TRect& R, int MaxW, int MaxH);
// The smallest rectangle of R's aspect covering MinW x MinH, at R's top-left; empty for an empty R.
TRect ScaleRectToCover(const TRect& R, int MinW, int MinH);
TRect FitRectCentered(const TRect& R, const TRect& Bounds);
TRect CoverRectCentered(const TRect& R, const TRect& Bounds);
// In place: swaps Left/Right and Top/Bottom where inverted.
void NormalizeRect(TRect& R);
// The intersection of A and B equals A.
bool RectInsideRect(const TRect& A, const TRect& B);
inline TPoint AddPoints(TPoint A, TPoint B) {
    return {A.X + B.X, A.Y + B.Y};
}
// Each coordinate pulled into R; both tests use the unclamped value, so Right (Bottom) wins on an
// inverted rectangle.
TPoint ClampPointToRect(TPoint P, const TRect& R);

} // namespace pemtrix
