// Points, sizes and rectangles (right and bottom exclusive), and the integer rounding rules the
// program's arithmetic depends on.
#pragma once
#include <cstdint>

namespace pemtrix {

// 32-bit sums and differences that wrap as the platform's integer arithmetic does, without the
// undefined behaviour of signed overflow.
constexpr int WrapAdd(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int WrapSub(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return WrapSub(Right, Left); }
    int Height() const { return WrapSub(Bottom, Top); }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) {
    return {x, y};
}
inline TSize Size(int cx, int cy) {
    return {cx, cy};
}
inline TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
inline TRect Rect(TPoint topLeft, TPoint bottomRight) {
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}
inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, WrapAdd(left, width), WrapAdd(top, height)};
}

// True when the rectangle has no area (right <= left or bottom <= top).
bool IsRectEmpty(const TRect& r);
// Intersection of a and b into dst; false (and dst emptied) when they do not overlap.
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
// Smallest rectangle holding a and b; empty inputs are ignored. False when the result is empty.
bool UnionRect(TRect& dst, const TRect& a, const TRect& b);
bool OffsetRect(TRect& r, int dx, int dy);
bool InflateRect(TRect& r, int dx, int dy);
// Left and top inclusive, right and bottom exclusive.
bool PtInRect(const TRect& r, TPoint p);
bool EqualRect(const TRect& a, const TRect& b);
TRect NormalizeRect(const TRect& r);
TPoint CenterPoint(const TRect& r);

// Round to the nearest integer, halves to the even neighbour (banker's rounding).
// NaN, infinities and values outside the 64-bit range raise EInvalidOp.
int64_t Round(double value);
// Toward zero. Same range rule as Round.
int64_t Trunc(double value);
// Round to the nearest integer, halves away from zero.
int64_t RoundHalfAway(double value);
// a * b / c with a wide intermediate, rounded half away from zero; -1 when c is 0 or the result
// does not fit in 32 bits.
int MulDiv(int a, int b, int c);
// The same on 64-bit operands, with a result outside the 32-bit range clamped to it (coordinates
// far outside a canvas stay far outside); -1 when c is 0.
int MulDivClamped(int64_t a, int64_t b, int64_t c);
// Fractional part, with the sign of value.
double Frac(double value);

template <class T> constexpr T Min(T a, T b) {
    return b < a ? b : a;
}
template <class T> constexpr T Max(T a, T b) {
    return a < b ? b : a;
}
// value clamped into [lo, hi].
template <class T> constexpr T EnsureRange(T value, T lo, T hi) {
    return value < lo ? lo : (hi < value ? hi : value);
}

} // namespace pemtrix
