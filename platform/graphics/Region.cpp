/*
 * Builds pixel regions from rectangles, ellipses, polygons and paths, combines them and answers
 * questions about them on top of QRegion. Rectangles come in with exclusive right and bottom
 * edges, are turned into Qt's origin and size by one helper, and are turned back when read out.
 * Shapes without an area give an empty region.
 */
#include "platform/graphics/Region.h"

#include <QPainterPath>
#include <QPolygon>

namespace pemtrix {

namespace {
// Reversed edges are swapped first: 30,5,10,20 gives origin 10,5 and size 20 x 15.
QRect ToQRect(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}
} // namespace

TRegion::TRegion(const TRect& r) : FRegion(ToQRect(r.Left, r.Top, r.Right, r.Bottom)) {}

TRegion TRegion::Rect(int left, int top, int right, int bottom) {
    return TRegion(QRegion(ToQRect(left, top, right, bottom)));
}

TRegion TRegion::Elliptic(const TRect& r) {
    QRect q = ToQRect(r.Left, r.Top, r.Right, r.Bottom);
    if (q.isEmpty()) return TRegion();
    return TRegion(QRegion(q, QRegion::Ellipse));
}

TRegion TRegion::RoundRect(const TRect& r, int w, int h) {
    QRect q = ToQRect(r.Left, r.Top, r.Right, r.Bottom);
    if (q.isEmpty()) return TRegion();
    // w and h are whole corner diameters, halved into radii below. They are capped at the
    // rectangle's size, so w = 40 on a width of 30 gives a radius of 15.
    w = std::min(std::abs(w), q.width());
    h = std::min(std::abs(h), q.height());
    if (w <= 1 || h <= 1) return TRegion(QRegion(q));
    QPainterPath p;
    p.addRoundedRect(QRectF(q), w / 2.0, h / 2.0);
    return FromPath(p);
}

TRegion TRegion::Polygon(const TPoint* pts, int count, int fillMode) {
    if (!pts || count < 3) return TRegion();
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) poly.append(QPoint(pts[i].X, pts[i].Y));
    return TRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

TRegion TRegion::FromPath(const QPainterPath& path) {
    // Qt joins subpaths whose bounds overlap into one polygon (keeping their winding), so the
    // polygons it answers combine by parity (alternate) or simply add up (winding).
    QRegion result;
    const bool winding = path.fillRule() == Qt::WindingFill;
    for (const QPolygonF& p : path.toFillPolygons()) {
        QRegion part(p.toPolygon(), path.fillRule());
        result = winding ? result.united(part) : result.xored(part);
    }
    return TRegion(result);
}

int TRegion::Combine(const TRegion& a, const TRegion& b, int mode) {
    switch (mode) {
    case RGN_AND:
        // The result is complete before it is assigned, so a or b may be this very region, as in
        // the Combine overload with one operand.
        FRegion = a.FRegion.intersected(b.FRegion);
        break;
    case RGN_OR:
        FRegion = a.FRegion.united(b.FRegion);
        break;
    case RGN_XOR:
        FRegion = a.FRegion.xored(b.FRegion);
        break;
    case RGN_DIFF:
        FRegion = a.FRegion.subtracted(b.FRegion);
        break;
    case RGN_COPY:
        FRegion = a.FRegion;
        break;
    default:
        return RGN_ERROR;
    }
    return Kind();
}

// True as soon as one pixel is shared; r need not lie wholly inside. An empty r answers false.
bool TRegion::Contains(const TRect& r) const {
    QRect q = ToQRect(r.Left, r.Top, r.Right, r.Bottom);
    return !q.isEmpty() && FRegion.intersects(q);
}

TRect TRegion::Box() const {
    if (FRegion.isEmpty()) return TRect{};
    QRect b = FRegion.boundingRect();
    // QRect::right() is the last pixel inside, so the exclusive edge comes from the width: pixels
    // 10 to 19 answer 20, not 19.
    return TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

int TRegion::Kind() const {
    if (FRegion.isEmpty()) return NULLREGION;
    return FRegion.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<TRect> TRegion::Rects() const {
    std::vector<TRect> out;
    for (const QRect& q : FRegion)
        out.push_back(TRect{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()});
    return out;
}

} // namespace pemtrix
