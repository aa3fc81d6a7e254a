/*
 * Records figures as two parallel arrays, points and kind bytes, and turns them into line
 * segments, Qt paths, pen outlines or regions. Drawing goes through MoveTo, LineTo, BezierTo and
 * CloseFigure, which keep the arrays equally long and track the current point, the figure's start
 * and whether a figure is open. Append checks its input before replaying it through the same
 * calls, and Widen goes out to a QPainterPath and comes back through AddPolygon.
 */
#include "platform/graphics/GdiPath.h"

#include <QPainterPathStroker>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace pemtrix {

void TGdiPath::Clear() {
    FPoints.clear();
    FTypes.clear();
    // The current point is kept, so a LineTo right after Clear starts its figure there.
    FFigureOpen = false;
}

void TGdiPath::MoveTo(QPointF p) {
    // A figure that is only a move is dropped when the next one starts.
    if (FFigureOpen && !FTypes.empty() && FTypes.back() == PT_MOVETO) {
        FPoints.pop_back();
        FTypes.pop_back();
    }
    FPoints.push_back(p);
    FTypes.push_back(PT_MOVETO);
    FCurrent = FFigureStart = p;
    FFigureOpen = true;
}

void TGdiPath::EnsureFigure() {
    if (FFigureOpen) return;
    FPoints.push_back(FCurrent);
    FTypes.push_back(PT_MOVETO);
    FFigureStart = FCurrent;
    FFigureOpen = true;
}

void TGdiPath::LineTo(QPointF p) {
    EnsureFigure();
    FPoints.push_back(p);
    FTypes.push_back(PT_LINETO);
    FCurrent = p;
}

void TGdiPath::BezierTo(QPointF c1, QPointF c2, QPointF p) {
    EnsureFigure();
    FPoints.insert(FPoints.end(), {c1, c2, p});
    FTypes.insert(FTypes.end(), {PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO});
    FCurrent = p;
}

void TGdiPath::CloseFigure() {
    if (!FFigureOpen || FTypes.empty()) return;
    if (FTypes.back() == PT_MOVETO) return; // nothing to close
    // The close bit joins the kind already stored: a line's 0x02 becomes 0x03, a curve's end point
    // 0x04 becomes 0x05.
    FTypes.back() |= PT_CLOSEFIGURE;
    FFigureOpen = false;
    FCurrent = FFigureStart;
}

void TGdiPath::AddPolygon(const QPointF* pts, int count) {
    if (!pts || count < 2) return;
    MoveTo(pts[0]);
    for (int i = 1; i < count; ++i) LineTo(pts[i]);
    CloseFigure();
}

void TGdiPath::AddPath(const QPainterPath& path) {
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Each subpath is closed before the next one starts, even when Qt's path left it open.
            // This also closes a figure that was still open in the recorder before the call.
            if (FFigureOpen) CloseFigure();
            MoveTo(QPointF(e.x, e.y));
            break;
        case QPainterPath::LineToElement:
            LineTo(QPointF(e.x, e.y));
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as three elements: the first control point as CurveToElement, then
            // the second control point and the end point as CurveToDataElement.
            if (i + 2 < n) {
                const auto& a = path.elementAt(i + 1);
                const auto& b = path.elementAt(i + 2);
                BezierTo(QPointF(e.x, e.y), QPointF(a.x, a.y), QPointF(b.x, b.y));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // Shapes from Qt are closed figures (fill outlines, glyphs).
    CloseFigure();
}

bool TGdiPath::Append(const std::vector<QPointF>& pts, const std::vector<uint8_t>& types) {
    if (pts.size() != types.size()) return false;
    // Validate first: figures start with a move, Bézier points come in threes.
    bool open = false;
    for (size_t i = 0; i < types.size(); ++i) {
        // PT_MOVETO (0x06) contains the bits of both PT_LINETO and PT_BEZIERTO, so kinds are
        // compared whole after masking off the close bit, not tested bit by bit.
        const uint8_t kind = types[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_MOVETO) {
            if (types[i] & PT_CLOSEFIGURE) return false;
            open = true;
        } else if (kind == PT_LINETO) {
            if (!open) return false;
        } else if (kind == PT_BEZIERTO) {
            // Only the third point of a curve may carry the close bit: kinds 6,4,4,5 are accepted,
            // 6,4,5,4 are refused.
            if (!open || i + 2 >= types.size() || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO || (types[i] & PT_CLOSEFIGURE) ||
                (types[i + 1] & PT_CLOSEFIGURE))
                return false;
            // Leaves i on the curve's end point, whose close bit is the one tested after the
            // branches.
            i += 2;
        } else {
            return false;
        }
        // A segment after a closed figure needs its own move here, although LineTo would start one
        // itself: 6,2,3 passes, 6,3,2 does not.
        if (types[i] & PT_CLOSEFIGURE) open = false;
    }
    for (size_t i = 0; i < types.size(); ++i) {
        const uint8_t kind = types[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_MOVETO)
            MoveTo(pts[i]);
        else if (kind == PT_LINETO)
            LineTo(pts[i]);
        else {
            BezierTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        }
        if (types[i] & PT_CLOSEFIGURE) CloseFigure();
    }
    return true;
}

namespace {
void FlattenBezier(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tol, std::vector<QPointF>& out,
                   int depth = 0) {
    // Flat enough when the control points lie within tol of the chord.
    const double dx = p3.x() - p0.x(), dy = p3.y() - p0.y();
    // The cross product is the control point's distance from the chord times the chord's length,
    // so the test below compares squares and needs no root. With a chord of length 10, both
    // control points 0.1 away and tol 0.25, d1 + d2 is 2, and 4 <= 0.0625 * 100 counts as flat.
    const double d1 = std::abs((p1.x() - p3.x()) * dy - (p1.y() - p3.y()) * dx);
    const double d2 = std::abs((p2.x() - p3.x()) * dy - (p2.y() - p3.y()) * dx);
    const double len2 = dx * dx + dy * dy;
    // When the curve ends where it began, both cross products are 0 and say nothing; the control
    // points' distance from the start decides instead, or a loop would collapse to a point.
    const bool flat = (d1 + d2) * (d1 + d2) <= tol * tol * (len2 > 0 ? len2 : 1) &&
                      (len2 > 0 || (std::abs(p1.x() - p0.x()) + std::abs(p1.y() - p0.y()) +
                                    std::abs(p2.x() - p0.x()) + std::abs(p2.y() - p0.y())) <= tol);
    // The depth cap bounds the recursion at 65536 segments per curve. Only the end point is
    // written, since the caller already holds the start.
    if (flat || depth >= 16) {
        out.push_back(p3);
        return;
    }
    // Halves the curve at its middle by repeated midpoints; m lies on the curve and is the end of
    // the first half and the start of the second.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    FlattenBezier(p0, a, d, m, tol, out, depth + 1);
    FlattenBezier(m, e, c, p3, tol, out, depth + 1);
}
} // namespace

void TGdiPath::Flatten(double tolerance) {
    if (tolerance <= 0) tolerance = 0.25;
    std::vector<QPointF> pts;
    std::vector<uint8_t> types;
    pts.reserve(FPoints.size());
    types.reserve(FTypes.size());
    for (size_t i = 0; i < FTypes.size(); ++i) {
        const uint8_t kind = FTypes[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_BEZIERTO && i + 2 < FTypes.size() && !pts.empty()) {
            std::vector<QPointF> seg;
            FlattenBezier(pts.back(), FPoints[i], FPoints[i + 1], FPoints[i + 2], tolerance, seg);
            for (const QPointF& p : seg) {
                pts.push_back(p);
                types.push_back(PT_LINETO);
            }
            // FlattenBezier writes at least the end point, so the last entry belongs to this curve
            // and inherits its close bit: 4,4,5 split into two lines becomes 2,3.
            types.back() |= FTypes[i + 2] & PT_CLOSEFIGURE;
            i += 2;
        } else {
            pts.push_back(FPoints[i]);
            types.push_back(FTypes[i]);
        }
    }
    // Start and end points come through unchanged, so the current point, the figure start and the
    // open flag still fit the new arrays.
    FPoints.swap(pts);
    FTypes.swap(types);
}

QPainterPath TGdiPath::ToQPainterPath(int fillMode) const {
    QPainterPath path;
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (size_t i = 0; i < FTypes.size(); ++i) {
        const uint8_t kind = FTypes[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_MOVETO)
            path.moveTo(FPoints[i]);
        else if (kind == PT_LINETO)
            path.lineTo(FPoints[i]);
        else if (kind == PT_BEZIERTO && i + 2 < FTypes.size()) {
            path.cubicTo(FPoints[i], FPoints[i + 1], FPoints[i + 2]);
            i += 2;
        }
        if (FTypes[i] & PT_CLOSEFIGURE) path.closeSubpath();
    }
    return path;
}

void TGdiPath::Widen(const QPen& pen) {
    QPainterPathStroker stroker(pen);
    stroker.setCurveThreshold(0.25);
    // Simplifying merges the overlapping parts of the stroke, so contours do not cross and one
    // point of each is enough to find its nesting depth. The stroke must be taken before Clear
    // empties the path.
    QPainterPath outline = stroker.createStroke(ToQPainterPath(WINDING)).simplified();
    Clear();
    // The widened outline is made of line segments only. Its contours are oriented by nesting
    // (outer ones one way, holes the other) so that both fill modes give the same area.
    QList<QPolygonF> polys = outline.toSubpathPolygons();
    for (int i = 0; i < polys.size(); ++i) {
        QPolygonF& poly = polys[i];
        // A closed Qt polygon repeats its first point at the end; AddPolygon closes the figure
        // itself, so the copy would add an edge of no length.
        if (poly.size() > 1 && poly.isClosed()) poly.removeLast();
        if (poly.size() < 3) continue;
        // Counts the other contours around this one. Those handled earlier may be reversed or lack
        // their repeated point, which does not alter the odd-even test.
        int depth = 0;
        for (int j = 0; j < polys.size(); ++j)
            if (j != i && polys[j].containsPoint(poly.front(), Qt::OddEvenFill)) ++depth;
        double area = 0;
        for (int k = 0; k < poly.size(); ++k) {
            const QPointF& a = poly[k];
            const QPointF& b = poly[(k + 1) % poly.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
        // The sum is twice the signed area. Even depths must end up positive and odd depths
        // negative: the square 0,0 10,0 10,10 0,10 sums to 200, so it stays as it is at depth 0
        // and is reversed at depth 1.
        if ((area < 0) != (depth % 2 == 1)) std::reverse(poly.begin(), poly.end());
        AddPolygon(poly.constData(), static_cast<int>(poly.size()));
    }
}

void TGdiPath::Transform(const QTransform& t) {
    for (QPointF& p : FPoints) p = t.map(p);
    // These two move with the points, or the next segment would start a figure at an unmapped
    // place.
    FCurrent = t.map(FCurrent);
    FFigureStart = t.map(FFigureStart);
}

TRegion TGdiPath::ToRegion(int fillMode) const {
    TGdiPath closed = *this;
    // The fill mode travels as the path's fill rule, which FromPath reads to choose how the
    // polygons combine.
    return TRegion::FromPath(closed.ToQPainterPath(fillMode));
}

} // namespace pemtrix
