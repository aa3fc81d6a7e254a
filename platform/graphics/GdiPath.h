// The path recorder: figures of points tagged with the point kinds of GDI paths.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Region.h"

#include <QPainterPath>
#include <QPointF>
#include <cstdint>
#include <vector>

class QPen;
class QTransform;

namespace pemtrix {

// Point kinds. PT_CLOSEFIGURE is or-ed onto the last point of a closed figure.
enum : uint8_t { PT_CLOSEFIGURE = 0x01, PT_LINETO = 0x02, PT_BEZIERTO = 0x04, PT_MOVETO = 0x06 };

// A recorded path. Points are kept in the coordinates they were added in (the canvas adds device
// coordinates). Every figure starts with PT_MOVETO; a PT_BEZIERTO run comes in threes.
class TGdiPath {
public:
    void Clear();
    bool IsEmpty() const { return FPoints.empty(); }
    int Count() const { return static_cast<int>(FPoints.size()); }
    const std::vector<QPointF>& Points() const { return FPoints; }
    const std::vector<uint8_t>& Types() const { return FTypes; }

    // Starts a new figure at p (an open figure without segments is dropped by the next MoveTo).
    void MoveTo(QPointF p);
    // A segment from the current point; starts a figure at the current point when none is open.
    void LineTo(QPointF p);
    void BezierTo(QPointF c1, QPointF c2, QPointF p);
    // Closes the open figure (marks its last point); the next segment starts a new figure at the
    // figure's first point.
    void CloseFigure();
    // Appends a complete closed polygon / figure of another path.
    void AddPolygon(const QPointF* pts, int count);
    void AddPath(const QPainterPath& path);
    // Appends points with explicit kinds (as GetPath answers them); false when the kinds are
    // not a valid sequence (nothing is appended then).
    bool Append(const std::vector<QPointF>& pts, const std::vector<uint8_t>& types);

    QPointF CurrentPoint() const { return FCurrent; }

    // Replaces every Bézier run by line segments (the flattening GDI's FlattenPath does).
    void Flatten(double tolerance = 0.25);
    // The path as a QPainterPath with the given fill rule (ALTERNATE or WINDING).
    QPainterPath ToQPainterPath(int fillMode = ALTERNATE) const;
    // Replaces the path by the outline the pen would paint (a closed polygon area, flattened).
    void Widen(const QPen& pen);
    // Maps every point (used to go between logical and device space).
    void Transform(const QTransform& t);
    // The area the path encloses, as a device region.
    TRegion ToRegion(int fillMode = ALTERNATE) const;

private:
    void EnsureFigure();
    std::vector<QPointF> FPoints;
    std::vector<uint8_t> FTypes;
    QPointF FCurrent;
    QPointF FFigureStart;
    bool FFigureOpen = false;
};

} // namespace pemtrix
