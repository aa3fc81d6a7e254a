/*
 * Turns pen strokes, recorded canvas drawing and four-point strokes into QPainterPath areas in
 * logical units, and uses such areas for bounds, hit tests, clips and fills. Strokes become paths
 * through RecordPath, which captures what a drawing routine emits. The clip and fill functions
 * first map a path to device pixels and cut it to the canvas's visible part, so their regions and
 * GDI paths hold device coordinates, while the functions that take no canvas stay in logical
 * units.
 */
#include "document/objects/UShapePath.h"

#include "document/UDrawSite.h"
#include "document/UStroke.h"
#include "imaging/UTransformer.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GdiPath.h"

#include <QImage>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pemtrix {

namespace {

// Logical coordinates stay well inside 32 bits whatever a path holds.
constexpr double CoordLimit = double(1 << 30);

// The clamp comes before the cast because converting a double outside the range of int is
// undefined. Floor and not truncation keeps negative values outward: -0.2 gives -1, not 0.
int OutwardFloor(double v) {
    return static_cast<int>(std::clamp(std::floor(v), -CoordLimit, CoordLimit));
}

int OutwardCeil(double v) {
    return static_cast<int>(std::clamp(std::ceil(v), -CoordLimit, CoordLimit));
}

// The path in the canvas's device pixels, cut to the visible part (with a margin of two pixels).
QPainterPath VisibleDevicePath(TCanvas* Canvas, const QPainterPath& Path) {
    const QPainterPath dev = Canvas->LogicalToDevice().map(Path);
    TRect clip;
    Canvas->GetClipBox(clip);
    TRect box = Canvas->LPtoDP(clip);
    box = NormalizeRect(box);
    const QRectF visible(box.Left - 2.0, box.Top - 2.0, box.Width() + 4.0, box.Height() + 4.0);
    // A path wholly inside the visible box is returned as it is. The intersection below is
    // costlier and treats the path as an area, with open figures implicitly closed.
    if (visible.contains(dev.boundingRect())) return dev;
    QPainterPath cut;
    cut.addRect(visible);
    return dev.intersected(cut);
}

} // namespace

double StrokeWidthOf(int W) {
    return std::clamp(double(W), 1.0, CoordLimit);
}

TRect PaintRect(TCanvas* Canvas, const TRect& R) {
    // Edges of 16777216 units or more in either direction count as out of range. A rectangle whose
    // Right is 20000000 is replaced by its overlap with the clip box grown by two units, which is
    // empty when they do not meet.
    constexpr int Sane = 1 << 24;
    auto sane = [](int v) { return v > -Sane && v < Sane; };
    if (sane(R.Left) && sane(R.Top) && sane(R.Right) && sane(R.Bottom)) return R;
    TRect clip, r;
    Canvas->GetClipBox(clip);
    InflateRect(clip, 2, 2);
    IntersectRect(r, R, clip);
    return r;
}

QPainterPath WidenedPath(const QPainterPath& Path, double W, Qt::PenCapStyle Cap, Qt::PenJoinStyle Join) {
    W = std::clamp(W, 1.0, CoordLimit);
    const QRectF b = Path.boundingRect();
    if (Path.elementCount() > 0 && b.width() == 0 && b.height() == 0) {
        // A line of no length: the round cap alone, as the platform's pen paints it.
        QPainterPath dot;
        if (Cap == Qt::RoundCap)
            dot.addEllipse(b.center(), W / 2, W / 2);
        else if (Cap == Qt::SquareCap)
            dot.addRect(QRectF(b.center() - QPointF(W / 2, W / 2), QSizeF(W, W)));
        // A flat cap leaves the dot empty, so such a line covers nothing.
        return dot;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(W);
    stroker.setCapStyle(Cap);
    stroker.setJoinStyle(Join);
    stroker.setMiterLimit(10); // the platform's default
    QPainterPath area = stroker.createStroke(Path);
    // The stroker's outline can overlap itself at joins and tight bends; the odd-even rule would
    // leave holes there.
    area.setFillRule(Qt::WindingFill);
    return area;
}

// Between BeginPath and EndPath the calls are recorded instead of painted, so an image of one
// pixel is enough for drawing of any size. The path is read out before AbortPath discards it.
QPainterPath RecordPath(const std::function<void(TCanvas* Canvas)>& Draw) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    canvas.BeginPath();
    Draw(&canvas);
    canvas.EndPath();
    QPainterPath p = canvas.Path().ToQPainterPath(WINDING);
    canvas.AbortPath();
    return p;
}

QPainterPath StrokeToPath(TStroke& Stroke) {
    return RecordPath([&Stroke](TCanvas* c) { Stroke.DrawFigure(c); });
}

TRect PathBounds(const QPainterPath& Path) {
    if (Path.isEmpty()) return TRect{};
    const QRectF b = Path.boundingRect();
    return TRect{OutwardFloor(b.left()), OutwardFloor(b.top()), OutwardCeil(b.right()),
                 OutwardCeil(b.bottom())};
}

bool PathContains(const QPainterPath& Path, const TPoint& P) {
    return Path.contains(QPointF(P.X + 0.5, P.Y + 0.5));
}

void TurnedRectStroke(const TRect& R, int Angle, TStroke& Stroke) {
    Stroke.SetRect(R);
    TRotator r;
    r.SetAngle(Angle);
    // The sum is taken in 64 bits because two large int coordinates could overflow before the
    // halving.
    r.CenterX = static_cast<int>((int64_t(R.Left) + R.Right) / 2);
    r.CenterY = static_cast<int>((int64_t(R.Top) + R.Bottom) / 2);
    for (int i = 0; i < Stroke.GetCount(); ++i) r.TransformPoint(*Stroke.GetPoints(i));
}

bool PolygonContains(const TStroke& Stroke, const TPoint& P) {
    QPolygonF poly;
    for (int i = 0; i < Stroke.GetCount(); ++i)
        poly << QPointF(Stroke.GetPoints(i)->X, Stroke.GetPoints(i)->Y);
    return poly.containsPoint(QPointF(P.X + 0.5, P.Y + 0.5), Qt::OddEvenFill);
}

void ClipCanvasToPath(TCanvas* Canvas, const QPainterPath& Path, int Mode) {
    const TRegion r = TRegion::FromPath(VisibleDevicePath(Canvas, Path));
    Canvas->ExtSelectClipRgn(&r, Mode);
}

void FillPathOnCanvas(TCanvas* Canvas, const QPainterPath& Path, TColor Color) {
    TGdiPath p;
    p.AddPath(VisibleDevicePath(Canvas, Path));
    // With nothing visible the canvas is left untouched. Otherwise the fill mode is put back on
    // return, but the brush keeps the solid style and Color set here.
    if (p.IsEmpty()) return;
    const int mode = Canvas->SetPolyFillMode(WINDING);
    ScopeExit restore([Canvas, mode] { Canvas->SetPolyFillMode(mode); });
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->SetPath(p);
    Canvas->FillPath();
}

void DrawPathOutline(TCanvas* Canvas, const QPainterPath& Path) {
    for (const QPolygonF& poly : Path.toSubpathPolygons()) {
        std::vector<TPoint> pts;
        pts.reserve(size_t(poly.size()));
        for (const QPointF& q : poly) pts.push_back(TPoint{int(std::lround(q.x())), int(std::lround(q.y()))});
        if (pts.size() < 2) continue;
        // A closed figure repeats its first point at the end, so a rectangle arrives as five
        // points. The repeat is dropped because Polygon closes the figure itself. The comparison
        // follows the rounding, so an open figure whose ends round to the same pixel is also drawn
        // as a polygon.
        if (pts.size() > 2 && pts.front() == pts.back()) {
            pts.pop_back();
            Canvas->Polygon(pts);
        } else {
            Canvas->Polyline(pts);
        }
    }
}

int HitTestSlack(TDrawObject* Obj) {
    // A null Obj is handled like an object without a site.
    TDrawSite* site = Obj ? Obj->Parent() : nullptr;
    return site ? site->ClientToLog(TPoint{1, 1}).X : 3;
}

} // namespace pemtrix
