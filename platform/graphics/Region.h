// Clip and hit-test regions in device pixels, as a value type (stands in for region handles).
#pragma once
#include "platform/base/Types.h"

#include <QRegion>
#include <vector>

class QPainterPath;

namespace pemtrix {

// Combination modes of CombineRgn / clip selection.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// Region complexity answered by the combining and clipping calls.
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };

// A set of device pixels. Empty by default. Copies are cheap (shared until changed).
class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const QRegion& r) : FRegion(r) {}
    explicit TRegion(const TRect& r);

    static TRegion Rect(int left, int top, int right, int bottom);
    static TRegion Rect(const TRect& r) { return Rect(r.Left, r.Top, r.Right, r.Bottom); }
    // The ellipse inscribed in the rectangle.
    static TRegion Elliptic(const TRect& r);
    // A rectangle whose corners are rounded by an ellipse of w x h.
    static TRegion RoundRect(const TRect& r, int w, int h);
    static TRegion Polygon(const TPoint* pts, int count, int fillMode = ALTERNATE);
    static TRegion Polygon(const std::vector<TPoint>& pts, int fillMode = ALTERNATE) {
        return Polygon(pts.data(), static_cast<int>(pts.size()), fillMode);
    }
    // The pixels whose centres lie inside the path (device coordinates).
    static TRegion FromPath(const QPainterPath& path);

    // Combines a and b into this region; answers NULLREGION, SIMPLEREGION or COMPLEXREGION
    // (RGN_ERROR for an unknown mode, leaving this region unchanged).
    int Combine(const TRegion& a, const TRegion& b, int mode);
    int Combine(const TRegion& other, int mode) { return Combine(*this, other, mode); }
    void Offset(int dx, int dy) { FRegion.translate(dx, dy); }
    bool Contains(int x, int y) const { return FRegion.contains(QPoint(x, y)); }
    bool Contains(const TRect& r) const;
    bool IsEmpty() const { return FRegion.isEmpty(); }
    // Bounding box (0,0,0,0 when empty).
    TRect Box() const;
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    std::vector<TRect> Rects() const;

    const QRegion& ToQRegion() const { return FRegion; }
    bool operator==(const TRegion& o) const { return FRegion == o.FRegion; }
    bool operator!=(const TRegion& o) const { return !(*this == o); }

private:
    QRegion FRegion;
};

// The handle-style calls the painting code uses.
using HRGN = TRegion;
inline TRegion CreateRectRgn(int l, int t, int r, int b) {
    return TRegion::Rect(l, t, r, b);
}
inline TRegion CreateRectRgnIndirect(const TRect& r) {
    return TRegion::Rect(r);
}
inline TRegion CreateEllipticRgn(int l, int t, int r, int b) {
    return TRegion::Elliptic(TRect{l, t, r, b});
}
inline TRegion CreateEllipticRgnIndirect(const TRect& r) {
    return TRegion::Elliptic(r);
}
inline TRegion CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    return TRegion::RoundRect(TRect{l, t, r, b}, w, h);
}
inline TRegion CreatePolygonRgn(const TPoint* pts, int count, int fillMode) {
    return TRegion::Polygon(pts, count, fillMode);
}
inline int CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, int mode) {
    return dest.Combine(a, b, mode);
}
inline int OffsetRgn(TRegion& r, int dx, int dy) {
    r.Offset(dx, dy);
    return r.Kind();
}
inline bool PtInRegion(const TRegion& r, int x, int y) {
    return r.Contains(x, y);
}
inline bool RectInRegion(const TRegion& r, const TRect& rc) {
    return r.Contains(rc);
}
inline int GetRgnBox(const TRegion& r, TRect& box) {
    box = r.Box();
    return r.Kind();
}
inline bool EqualRgn(const TRegion& a, const TRegion& b) {
    return a == b;
}

} // namespace pemtrix
