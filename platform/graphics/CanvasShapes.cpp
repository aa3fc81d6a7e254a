/*
 * Draws the canvas's lines, curves, closed shapes and region fills, and keeps the path recorded
 * between BeginPath and EndPath. While FPathOpen is set, the outline methods append device points
 * to FPath and paint nothing; otherwise they build a QPainterPath and mostly hand it to DrawShape,
 * with the area to fill first and the outline to stroke second. A finished path is marked by
 * FPathClosed, which EndPath and SetPath set, and filling it, stroking it or turning it into a
 * region uses it up. Region fills, frames, inversions and the focus rectangle take no part in
 * paths and paint at once through Render.
 */
#include "platform/graphics/Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/CanvasInternal.h"

namespace pemtrix {

using namespace canvas_internal;

// ---------------------------------------------------------------------------------------------
// Lines and shapes.

void TCanvas::MoveTo(int x, int y) {
    FState.CurPos = TPoint{x, y};
    // In an open path this starts a new figure, from which the next LineTo goes on.
    if (FPathOpen) FPath.MoveTo(Dev(x, y));
}

void TCanvas::LineTo(int x, int y) {
    // The old position has to be read before it is overwritten, since the stroked segment starts
    // there.
    const TPoint from = FState.CurPos;
    FState.CurPos = TPoint{x, y};
    if (FPathOpen) {
        FPath.LineTo(Dev(x, y));
        return;
    }
    QPainterPath path;
    path.moveTo(DevStroke(from.X, from.Y));
    path.lineTo(DevStroke(x, y));
    DrawShape(nullptr, &path);
}

// Neither starts from the current position nor moves it, unlike PolylineTo.
void TCanvas::Polyline(const TPoint* pts, int count) {
    if (!pts || count < 2) return;
    if (FPathOpen) {
        FPath.MoveTo(Dev(pts[0].X, pts[0].Y));
        for (int i = 1; i < count; ++i) FPath.LineTo(Dev(pts[i].X, pts[i].Y));
        return;
    }
    QPainterPath path;
    path.moveTo(DevStroke(pts[0].X, pts[0].Y));
    for (int i = 1; i < count; ++i) path.lineTo(DevStroke(pts[i].X, pts[i].Y));
    DrawShape(nullptr, &path);
}

// The points of all lines lie back to back in pts, and counts tells how many belong to each:
// counts of 3 and 2 read points 0 to 2 and 3 to 4. One count below 2 rejects the whole call before
// anything is recorded or drawn.
void TCanvas::PolyPolyline(const TPoint* pts, const int* counts, int lines) {
    if (!pts || !counts || lines <= 0) return;
    for (int i = 0; i < lines; ++i)
        if (counts[i] < 2) return;
    if (FPathOpen) {
        // The comma operator adds counts[i] before i moves on, so k steps over the line just
        // recorded.
        for (int i = 0, k = 0; i < lines; k += counts[i], ++i) Polyline(pts + k, counts[i]);
        return;
    }
    // The lines stroked one by one, in one visit to the device: drawn straight on the device the
    // same as a Polyline each; through a layer (a raster operation other than copying on an
    // image) a pixel where two lines meet is combined once.
    std::vector<QPainterPath> paths(static_cast<size_t>(lines));
    for (int i = 0, k = 0; i < lines; ++i) {
        QPainterPath& path = paths[size_t(i)];
        path.moveTo(DevStroke(pts[k].X, pts[k].Y));
        for (int j = 1; j < counts[i]; ++j) path.lineTo(DevStroke(pts[k + j].X, pts[k + j].Y));
        k += counts[i];
    }
    const QPen pen = DevicePen(FPen, false);
    if (pen.style() == Qt::NoPen) return;
    // A mitred corner reaches well past half the pen's width, so its margin is six pen widths
    // instead of one. A pen 3 pixels wide gives 3 * 6 + 2 = 20 with mitred joins and 5 with
    // others.
    const double grow = pen.widthF() * (pen.joinStyle() == Qt::MiterJoin ? 6 : 1) + 2;
    QRectF bounds;
    // Each box is grown before it is united, because united ignores a null rectangle, which is
    // what a line whose points all coincide would give.
    for (const QPainterPath& path : paths)
        bounds = bounds.united(path.boundingRect().adjusted(-grow, -grow, grow, grow));
    const QPoint org(FState.BrushOrg.X, FState.BrushOrg.Y);
    Render(PaintBounds(bounds, 1), FState.Rop2, [&](QPainter& p) {
        p.setBrushOrigin(org);
        for (const QPainterPath& path : paths) p.strokePath(path, pen);
    });
}

// Starts at the current position, so a single point is enough for a line.
void TCanvas::PolylineTo(const TPoint* pts, int count) {
    if (!pts || count < 1) return;
    if (FPathOpen) {
        for (int i = 0; i < count; ++i) FPath.LineTo(Dev(pts[i].X, pts[i].Y));
    } else {
        QPainterPath path;
        path.moveTo(DevStroke(FState.CurPos.X, FState.CurPos.Y));
        for (int i = 0; i < count; ++i) path.lineTo(DevStroke(pts[i].X, pts[i].Y));
        DrawShape(nullptr, &path);
    }
    // Moved only now, because the stroked path above starts from the old position.
    FState.CurPos = pts[count - 1];
}

// The first point is the start and every further three are two control points and an end, so count
// must be 3n + 1: 7 points give two curves, while 6 are refused.
void TCanvas::PolyBezier(const TPoint* pts, int count) {
    if (!pts || count < 4 || (count - 1) % 3 != 0) return;
    if (FPathOpen) {
        FPath.MoveTo(Dev(pts[0].X, pts[0].Y));
        for (int i = 1; i + 2 < count; i += 3)
            FPath.BezierTo(Dev(pts[i].X, pts[i].Y), Dev(pts[i + 1].X, pts[i + 1].Y),
                           Dev(pts[i + 2].X, pts[i + 2].Y));
        return;
    }
    QPainterPath path;
    path.moveTo(DevStroke(pts[0].X, pts[0].Y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(DevStroke(pts[i].X, pts[i].Y), DevStroke(pts[i + 1].X, pts[i + 1].Y),
                     DevStroke(pts[i + 2].X, pts[i + 2].Y));
    DrawShape(nullptr, &path);
}

// The current position serves as the start, so count must be a plain multiple of three: 6 points
// give two curves.
void TCanvas::PolyBezierTo(const TPoint* pts, int count) {
    if (!pts || count < 3 || count % 3 != 0) return;
    if (FPathOpen) {
        for (int i = 0; i + 2 < count; i += 3)
            FPath.BezierTo(Dev(pts[i].X, pts[i].Y), Dev(pts[i + 1].X, pts[i + 1].Y),
                           Dev(pts[i + 2].X, pts[i + 2].Y));
    } else {
        QPainterPath path;
        path.moveTo(DevStroke(FState.CurPos.X, FState.CurPos.Y));
        for (int i = 0; i + 2 < count; i += 3)
            path.cubicTo(DevStroke(pts[i].X, pts[i].Y), DevStroke(pts[i + 1].X, pts[i + 1].Y),
                         DevStroke(pts[i + 2].X, pts[i + 2].Y));
        DrawShape(nullptr, &path);
    }
    FState.CurPos = pts[count - 1];
}

// The shape must already be in device pixels, since FPath holds device points and GetPath converts
// them back to logical ones.
void TCanvas::AddShapeToPath(const QPainterPath& shape) {
    FPath.AddPath(shape);
}

void TCanvas::Polygon(const TPoint* pts, int count) {
    if (!pts || count < 2) return;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << Dev(pts[i].X, pts[i].Y);
    if (FPathOpen) {
        FPath.AddPolygon(poly.constData(), static_cast<int>(poly.size()));
        return;
    }
    QPainterPath fill;
    fill.addPolygon(poly);
    fill.closeSubpath();
    // The rule matters once edges cross: a five-pointed star drawn in one line keeps an empty
    // middle with the odd-even rule and is filled throughout with the winding rule.
    fill.setFillRule(FState.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    QPainterPath stroke;
    stroke.addPolygon(poly);
    stroke.closeSubpath();
    DrawShape(&fill, &stroke);
}

void TCanvas::PolyPolygon(const TPoint* pts, const int* counts, int polygons) {
    if (!pts || !counts || polygons <= 0) return;
    // All polygons share one path, so that the fill rule works across them: with the odd-even
    // rule, a square inside a larger one becomes a hole.
    QPainterPath shape;
    int k = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) return;
        QPolygonF poly;
        // k is not reset between polygons, as their points follow one another in pts.
        for (int j = 0; j < counts[i]; ++j, ++k) poly << Dev(pts[k].X, pts[k].Y);
        if (FPathOpen) FPath.AddPolygon(poly.constData(), static_cast<int>(poly.size()));
        shape.addPolygon(poly);
        shape.closeSubpath();
    }
    if (FPathOpen) return;
    shape.setFillRule(FState.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    DrawShape(&shape, &shape);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    if (FPathOpen) {
        // Counter-clockwise from the top-left corner, right and bottom edges excluded.
        const QPointF pts[4] = {QPointF(d.left(), d.top()), QPointF(d.left(), d.bottom()),
                                QPointF(d.right(), d.bottom()), QPointF(d.right(), d.top())};
        FPath.AddPolygon(pts, 4);
        return;
    }
    QPainterPath fill, stroke;
    // QRect's bottomRight is the last pixel inside the rectangle, not the edge after it, so a
    // rectangle 10 pixels wide spans 9 here.
    if (FPen.Style() == TPenStyle::psClear) {
        // Without a pen the area is one pixel smaller each way.
        fill.addRect(QRectF(QPointF(d.topLeft()), QPointF(d.bottomRight())));
        DrawShape(&fill, nullptr);
        return;
    }
    const QRectF sr = StrokeRect(d);
    // The area reaches one pixel further right and down than the rectangle that is stroked: a
    // stroke 9 wide goes with an area 10 wide.
    fill.addRect(QRectF(sr.left(), sr.top(), sr.width() + 1, sr.height() + 1));
    stroke.addRect(sr);
    DrawShape(&fill, &stroke, true);
}

// Without a pen the ellipse is built on a box one pixel smaller each way, as in Rectangle. The
// same path is both area and outline.
void TCanvas::Ellipse(int l, int t, int r, int b) {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    if (FPathOpen) {
        QPainterPath e;
        e.addEllipse(QRectF(QPointF(d.left(), d.top()), QPointF(d.right(), d.bottom())));
        AddShapeToPath(e);
        return;
    }
    QPainterPath shape;
    shape.addEllipse(FPen.Style() == TPenStyle::psClear
                         ? QRectF(QPointF(d.topLeft()), QPointF(d.bottomRight()))
                         : StrokeRect(d));
    DrawShape(&shape, &shape);
}

// The corner sizes w and h are full widths and heights, halved here into radii and first limited
// to the shape itself: at scale 1, w = 20 on a shape 12 pixels wide gives a radius of 6. The scale
// is taken without its sign, as a mirrored axis would make a radius negative.
void TCanvas::RoundRect(int l, int t, int r, int b, int w, int h) {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    // Sizes in double: the corners of a far-off shape are too far apart for QRect's int size.
    const double rw = std::min(std::abs(w * ScaleX()), double(d.right()) - d.left() + 1) / 2.0;
    const double rh = std::min(std::abs(h * ScaleY()), double(d.bottom()) - d.top() + 1) / 2.0;
    QPainterPath shape;
    if (FPathOpen) {
        shape.addRoundedRect(QRectF(QPointF(d.left(), d.top()), QPointF(d.right(), d.bottom())), rw, rh);
        AddShapeToPath(shape);
        return;
    }
    shape.addRoundedRect(FPen.Style() == TPenStyle::psClear
                             ? QRectF(QPointF(d.topLeft()), QPointF(d.bottomRight()))
                             : StrokeRect(d),
                         rw, rh);
    DrawShape(&shape, &shape);
}

// Builds the elliptical arc for Arc, ArcTo, Pie and Chord. The points (x3, y3) and (x4, y4) need
// not lie on the ellipse: only their directions from its centre count, as start and end. A kind of
// 1 closes the arc through the centre, 2 closes it with a straight line and any other value leaves
// it open. With stroke set, the ellipse fits the rectangle used for pen lines instead of the plain
// one used for paths.
QPainterPath TCanvas::ArcPath(int l, int t, int r, int b, int x3, int y3, int x4, int y4, int kind,
                              bool stroke) const {
    const QRect d = ShapeDeviceRect(l, t, r, b);
    const QRectF er =
        stroke ? StrokeRect(d) : QRectF(QPointF(d.left(), d.top()), QPointF(d.right(), d.bottom()));
    const QPointF c = er.center();
    const QPointF p3 = Dev(x3, y3), p4 = Dev(x4, y4);
    // The vertical difference is negated because device y grows downwards while Qt counts arc
    // angles counter-clockwise: a point straight above the centre gives 90 degrees.
    const double a3 = std::atan2(-(p3.y() - c.y()), p3.x() - c.x()) * 180.0 / M_PI;
    const double a4 = std::atan2(-(p4.y() - c.y()), p4.x() - c.x()) * 180.0 / M_PI;
    // The sign of the sweep carries the drawing direction. From 90 to 0 degrees the difference is
    // -90, which stays as it is clockwise and becomes 270 counter-clockwise. Equal angles give 0,
    // which either loop turns into a full ellipse.
    double sweep = a4 - a3;
    if (FState.ArcDirection == AD_COUNTERCLOCKWISE) {
        while (sweep <= 0) sweep += 360;
    } else {
        while (sweep >= 0) sweep -= 360;
    }
    QPainterPath path;
    if (kind == 1) {
        path.moveTo(c);
        path.arcTo(er, a3, sweep);
        path.closeSubpath();
    } else {
        // Without this move arcTo would first draw a line from the path's starting point at (0, 0)
        // to the arc.
        path.arcMoveTo(er, a3);
        path.arcTo(er, a3, sweep);
        if (kind == 2) path.closeSubpath();
    }
    return path;
}

void TCanvas::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    if (FPathOpen) {
        QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 0, false);
        if (p.isEmpty()) return; // a rectangle without area has no arc
        FPath.MoveTo(p.elementAt(0));
        // The temporary path turns the arc into typed points, which are then replayed one by one.
        // Entry 0 is the starting move, already made above, so the loop begins at 1.
        TGdiPath tmp;
        tmp.AddPath(p);
        for (int i = 1; i < tmp.Count(); ++i) {
            // The close flag shares the byte with the point type and has to be masked off before
            // comparing.
            const uint8_t k = tmp.Types()[i] & ~PT_CLOSEFIGURE;
            if (k == PT_BEZIERTO) {
                FPath.BezierTo(tmp.Points()[i], tmp.Points()[i + 1], tmp.Points()[i + 2]);
                // A curve takes three entries; the loop's own step accounts for the third.
                i += 2;
            } else if (k == PT_LINETO) {
                FPath.LineTo(tmp.Points()[i]);
            }
        }
        return;
    }
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 0, true);
    DrawShape(nullptr, &p);
}

void TCanvas::ArcTo(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 0, !FPathOpen);
    if (p.isEmpty()) return; // a rectangle without area has no arc, nor a line to it
    if (FPathOpen) {
        // A line instead of a move ties the arc to the figure being recorded.
        FPath.LineTo(p.elementAt(0));
        TGdiPath tmp;
        tmp.AddPath(p);
        for (int i = 1; i < tmp.Count(); ++i) {
            if ((tmp.Types()[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
                FPath.BezierTo(tmp.Points()[i], tmp.Points()[i + 1], tmp.Points()[i + 2]);
                i += 2;
            } else {
                FPath.LineTo(tmp.Points()[i]);
            }
        }
    } else {
        QPainterPath full;
        full.moveTo(DevStroke(FState.CurPos.X, FState.CurPos.Y));
        full.lineTo(p.elementAt(0));
        full.connectPath(p);
        DrawShape(nullptr, &full);
    }
    // The arc is in device pixels, so its end goes back through DPtoLP before it becomes the
    // current position. After the early return above, the position stays where it was.
    const QPointF end = p.currentPosition();
    FState.CurPos = DPtoLP(TPoint{RoundInt(end.x()), RoundInt(end.y())});
}

// The closed wedge is both area and outline, so its two straight edges are stroked as well as the
// curve.
void TCanvas::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 1, !FPathOpen);
    if (FPathOpen)
        AddShapeToPath(p);
    else
        DrawShape(&p, &p);
}

void TCanvas::Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    const QPainterPath p = ArcPath(l, t, r, b, x3, y3, x4, y4, 2, !FPathOpen);
    if (FPathOpen)
        AddShapeToPath(p);
    else
        DrawShape(&p, &p);
}

// ---------------------------------------------------------------------------------------------
// Brush-only fills.

void TCanvas::FillRgn(const TRegion& rgn, const TBrush& brush) {
    if (rgn.IsEmpty()) return;
    const QBrush qb = DeviceBrush(brush);
    if (qb.style() == Qt::NoBrush) return;
    QPainterPath path;
    path.addRegion(rgn.ToQRegion());
    // The brush origin fixes where a pattern starts, so neighbouring fills with the same brush
    // line up.
    const QPoint org(FState.BrushOrg.X, FState.BrushOrg.Y);
    // The raster operation is always copying here, whatever FState.Rop2 holds.
    Render(rgn.ToQRegion().boundingRect(), R2_COPYPEN, [&](QPainter& p) {
        p.setBrushOrigin(org);
        p.fillPath(path, qb);
    });
}

void TCanvas::FillRect(const TRect& r) {
    // A mirrored axis can swap the two corners, hence the smaller coordinate as origin and the
    // absolute difference as size. Right and bottom stay outside: 10 to 20 covers pixels 10 to 19.
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (d.isEmpty()) return;
    FillRgn(TRegion(QRegion(d)), FBrush);
}

void TCanvas::FrameRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (d.isEmpty()) return;
    // The frame is one logical unit thick but at least one pixel: a scale of 3 gives 3 pixels, a
    // scale of 0.2 still gives 1.
    const int wx = std::max(1, RoundInt(std::abs(ScaleX()))), wy = std::max(1, RoundInt(std::abs(ScaleY())));
    const QRegion outer(d);
    // In a rectangle no thicker than its two borders nothing remains for the inside, and the whole
    // of it is filled.
    const QRegion inner(d.adjusted(wx, wy, -wx, -wy));
    FillRgn(TRegion(outer.subtracted(inner)), FBrush);
}

// A pixel counts as inside when the pixels w to its left and right and h above and below also
// belong to the region; the rest forms the frame. For a row of pixels 0 to 9 and w = 2, the shifts
// leave 2 to 7, so 0, 1, 8 and 9 are painted.
void TCanvas::FrameRgn(const TRegion& rgn, const TBrush& brush, int w, int h) {
    const QRegion& q = rgn.ToQRegion();
    w = std::max(1, std::abs(w));
    h = std::max(1, std::abs(h));
    const QRegion inner = q.intersected(q.translated(w, 0))
                              .intersected(q.translated(-w, 0))
                              .intersected(q.translated(0, h))
                              .intersected(q.translated(0, -h));
    FillRgn(TRegion(q.subtracted(inner)), brush);
}

void TCanvas::InvertRgn(const TRegion& rgn) {
    if (rgn.IsEmpty()) return;
    QPainterPath path;
    path.addRegion(rgn.ToQRegion());
    // R2_NOT flips what is already on the device, so the black only marks which pixels to flip. A
    // second call brings the old picture back.
    Render(rgn.ToQRegion().boundingRect(), R2_NOT, [&](QPainter& p) { p.fillPath(path, Qt::black); });
}

void TCanvas::InvertRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (!d.isEmpty()) InvertRgn(TRegion(QRegion(d)));
}

// The dots are combined by exclusive or with white, so drawing the same rectangle a second time
// removes it.
void TCanvas::DrawFocusRect(const TRect& r) {
    const QPointF a = Dev(r.Left, r.Top), b = Dev(r.Right, r.Bottom);
    const QRect d(QPoint(int(std::min(a.x(), b.x())), int(std::min(a.y(), b.y()))),
                  QSize(int(std::abs(b.x() - a.x())), int(std::abs(b.y() - a.y()))));
    if (d.isEmpty()) return;
    // Every other pixel of the frame, inverted.
    QPolygon dots;
    // A dot is set where x + y is even in device pixels, not counted from the corner, so frames
    // that touch keep one pattern. With left 10 and top 5, the first dot on the top edge is at 11.
    for (int x = d.left(); x <= d.right(); ++x) {
        if (((x + d.top()) & 1) == 0) dots << QPoint(x, d.top());
        // A frame one pixel high has the same top and bottom row, whose dots must not be listed
        // twice.
        if (d.bottom() != d.top() && ((x + d.bottom()) & 1) == 0) dots << QPoint(x, d.bottom());
    }
    // The corners belong to the loop above, so the sides start one pixel below the top and stop
    // one above the bottom.
    for (int y = d.top() + 1; y < d.bottom(); ++y) {
        if (((d.left() + y) & 1) == 0) dots << QPoint(d.left(), y);
        if (d.right() != d.left() && ((d.right() + y) & 1) == 0) dots << QPoint(d.right(), y);
    }
    Render(d, R2_XORPEN, [&](QPainter& p) {
        QPen pen(Qt::white);
        pen.setWidth(0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPoints(dots);
    });
}

// ---------------------------------------------------------------------------------------------
// Paths.

bool TCanvas::BeginPath() {
    FPath.Clear();
    // The path starts at the current position, so that a LineTo right after BeginPath has a point
    // to start from.
    FPath.MoveTo(Dev(FState.CurPos.X, FState.CurPos.Y));
    FPathOpen = true;
    FPathClosed = false;
    return true;
}

// Ends the recording and makes the path usable by the methods below, which refuse to work until
// FPathClosed is set.
bool TCanvas::EndPath() {
    if (!FPathOpen) return false;
    FPathOpen = false;
    FPathClosed = true;
    // A trailing lone move is not part of the path.
    TGdiPath cleaned;
    cleaned.Append(FPath.Points(), FPath.Types());
    if (!cleaned.Types().empty() && cleaned.Types().back() == PT_MOVETO) {
        std::vector<QPointF> pts = cleaned.Points();
        std::vector<uint8_t> types = cleaned.Types();
        // Points and types run in step, one type for each point, so both lose their last entry.
        pts.pop_back();
        types.pop_back();
        cleaned.Clear();
        cleaned.Append(pts, types);
    }
    FPath = cleaned;
    return true;
}

bool TCanvas::AbortPath() {
    FPath.Clear();
    FPathOpen = FPathClosed = false;
    return true;
}

// Works only while the path is recorded, whereas the methods below need a finished one.
bool TCanvas::CloseFigure() {
    if (!FPathOpen) return false;
    FPath.CloseFigure();
    return true;
}

bool TCanvas::FlattenPath() {
    if (!FPathClosed) return false;
    FPath.Flatten();
    return true;
}

bool TCanvas::WidenPath() {
    if (!FPathClosed) return false;
    QPen pen = DevicePen(FPen, true);
    // Without a pen there is no width to widen by, and the path is left untouched.
    if (pen.style() == Qt::NoPen) return false;
    FPath.Widen(pen);
    return true;
}

// Puts a ready path in place as if it had just been ended, dropping any recording in progress.
void TCanvas::SetPath(const TGdiPath& path) {
    FPath = path;
    FPathOpen = false;
    FPathClosed = true;
}

bool TCanvas::FillPath() {
    if (!FPathClosed) return false;
    QPainterPath shape = FPath.ToQPainterPath(FState.PolyFillMode);
    shape.closeSubpath();
    DrawShape(&shape, nullptr);
    // The path is used up by drawing it, so a second FillPath without a new path returns false.
    AbortPath();
    return true;
}

bool TCanvas::StrokePath() {
    if (!FPathClosed) return false;
    const QPainterPath shape = FPath.ToQPainterPath(FState.PolyFillMode);
    DrawShape(nullptr, &shape);
    AbortPath();
    return true;
}

bool TCanvas::StrokeAndFillPath() {
    if (!FPathClosed) return false;
    const QPainterPath stroke = FPath.ToQPainterPath(FState.PolyFillMode);
    // Only the copy for filling is closed. The outline keeps its figures as recorded, so an open
    // one gets no closing line.
    QPainterPath fill = stroke;
    fill.closeSubpath();
    DrawShape(&fill, &stroke);
    AbortPath();
    return true;
}

bool TCanvas::SelectClipPath(int mode) {
    if (!FPathClosed) return false;
    // The region has to be taken before AbortPath empties FPath. The path is gone afterwards even
    // if the clipping call fails.
    const TRegion rgn = FPath.ToRegion(FState.PolyFillMode);
    AbortPath();
    return ExtSelectClipRgn(&rgn, mode) != RGN_ERROR;
}

// Without a finished path the result is an empty region.
TRegion TCanvas::PathToRegion() {
    if (!FPathClosed) return TRegion();
    const TRegion rgn = FPath.ToRegion(FState.PolyFillMode);
    AbortPath();
    return rgn;
}

// Reads the path without using it up. Returns -1 when there is no finished path, which differs
// from 0 for an empty one; otherwise pts holds logical points, each with its type at the same
// index.
int TCanvas::GetPath(std::vector<TPoint>& pts, std::vector<uint8_t>& types) const {
    pts.clear();
    types.clear();
    if (!FPathClosed) return -1;
    for (const QPointF& p : FPath.Points()) pts.push_back(DPtoLP(TPoint{RoundInt(p.x()), RoundInt(p.y())}));
    types = FPath.Types();
    return static_cast<int>(pts.size());
}

} // namespace pemtrix
