/*
 * Provides the rectangle arithmetic, the double to 64-bit conversions and the scaled
 * multiply-divide, all as free functions without shared state. IsRectEmpty is the test for no area
 * that the intersection and union rest on. The three roundings end in CheckedToInt64, which throws
 * instead of making an undefined cast. Both scaling functions take an exact quotient from
 * RoundedQuotient and differ in operand width and in how they treat a result too big for int.
 */
#include "platform/base/Types.h"
#include "platform/base/SysUtils.h"

#include <cmath>
#include <limits>

namespace pemtrix {

bool IsRectEmpty(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// The result is built in a local, so dst may be the same object as a or b. Touching edges do not
// overlap: 0..10 and 10..20 give Left 10 and Right 10, which is empty.
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b) {
    TRect r{Max(a.Left, b.Left), Max(a.Top, b.Top), Min(a.Right, b.Right), Min(a.Bottom, b.Bottom)};
    if (IsRectEmpty(r)) {
        dst = TRect{};
        return false;
    }
    dst = r;
    return true;
}

// An empty input is dropped whatever its position, so {500, 500, 500, 500} does not stretch the
// result.
bool UnionRect(TRect& dst, const TRect& a, const TRect& b) {
    if (IsRectEmpty(a)) {
        dst = IsRectEmpty(b) ? TRect{} : b;
    } else if (IsRectEmpty(b)) {
        dst = a;
    } else {
        dst = {Min(a.Left, b.Left), Min(a.Top, b.Top), Max(a.Right, b.Right), Max(a.Bottom, b.Bottom)};
    }
    return !IsRectEmpty(dst);
}

bool OffsetRect(TRect& r, int dx, int dy) {
    r.Left = WrapAdd(r.Left, dx);
    r.Right = WrapAdd(r.Right, dx);
    r.Top = WrapAdd(r.Top, dy);
    r.Bottom = WrapAdd(r.Bottom, dy);
    return true;
}

// Negative amounts shrink, and shrinking too far crosses the edges: 0..6 with dx -4 becomes Left
// 4, Right 2, which IsRectEmpty reports as empty.
bool InflateRect(TRect& r, int dx, int dy) {
    r.Left = WrapSub(r.Left, dx);
    r.Right = WrapAdd(r.Right, dx);
    r.Top = WrapSub(r.Top, dy);
    r.Bottom = WrapAdd(r.Bottom, dy);
    return true;
}

bool PtInRect(const TRect& r, TPoint p) {
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool EqualRect(const TRect& a, const TRect& b) {
    return a == b;
}

TRect NormalizeRect(const TRect& r) {
    return {Min(r.Left, r.Right), Min(r.Top, r.Bottom), Max(r.Left, r.Right), Max(r.Top, r.Bottom)};
}

TPoint CenterPoint(const TRect& r) {
    // The sum is taken in 64 bits because two large edges overflow an int. Division truncates
    // toward zero, so edges -3 and 0 give -1.
    return {static_cast<int>((int64_t(r.Left) + r.Right) / 2),
            static_cast<int>((int64_t(r.Top) + r.Bottom) / 2)};
}

namespace {
// The range test is negated so that NaN, which fails both comparisons, ends in the throw as well.
int64_t CheckedToInt64(double v) {
    // 2^63 is exactly representable; anything at or above it (or NaN) does not fit.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<int64_t>(v);
}
} // namespace

// 2.5 gives 2 and 3.5 gives 4.
int64_t Round(double value) {
    if (!std::isfinite(value)) throw EInvalidOp("Invalid floating point operation");
    return CheckedToInt64(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

int64_t Trunc(double value) {
    return CheckedToInt64(std::trunc(value));
}

int64_t RoundHalfAway(double value) {
    return CheckedToInt64(std::round(value));
}

double Frac(double value) {
    return value - std::trunc(value);
}

namespace {
// a * b / c rounded half away from zero, as a magnitude and a sign; c is not 0. The operands are
// at most 64 bits wide, so the product's magnitude fits in 128 unsigned bits.
struct TQuotient {
    unsigned __int128 Magnitude;
    bool Negative;
};
TQuotient RoundedQuotient(int64_t a, int64_t b, int64_t c) {
    // Negating as unsigned gives 2^63 for the lowest int64_t, where a signed negation would
    // overflow.
    auto mag = [](int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); };
    const unsigned __int128 n = static_cast<unsigned __int128>(mag(a)) * mag(b);
    const unsigned __int128 d = mag(c);
    unsigned __int128 q = n / d;
    // Rounds up from half: 7 * 1 / 2 has quotient 3 and remainder 1, and 1 * 2 >= 2 makes it 4.
    if ((n % d) * 2 >= d) ++q;
    return {q, ((a < 0) != (b < 0)) != (c < 0) && q != 0};
}
} // namespace

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const TQuotient q = RoundedQuotient(a, b, c);
    // The negative side reaches one further, since -2^31 fits an int and 2^31 does not.
    if (q.Magnitude > (q.Negative ? uint64_t(1) << 31 : uint64_t(std::numeric_limits<int>::max()))) return -1;
    return q.Negative ? static_cast<int>(-static_cast<int64_t>(q.Magnitude)) : static_cast<int>(q.Magnitude);
}

int MulDivClamped(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    const TQuotient q = RoundedQuotient(a, b, c);
    if (q.Negative)
        return q.Magnitude >= uint64_t(1) << 31 ? std::numeric_limits<int>::min()
                                                : static_cast<int>(-static_cast<int64_t>(q.Magnitude));
    return q.Magnitude >= uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                    : static_cast<int>(q.Magnitude);
}

} // namespace pemtrix
