/*
 * Builds and replays outlines held in two parallel arrays, one of points and one of kinds, where
 * index i of both describes the same path point. The shape setters clear the stroke and refill it
 * through AddPoint, while AppendPath adds a path read from a canvas. DrawFigure walks the arrays
 * and turns kinds into canvas calls, and Subdivide rewrites them with shorter straight steps. The
 * code that changes the arrays keeps them equally long, because the readers take the count from
 * the kinds and then index the points with it.
 */
#include "document/UStroke.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace pemtrix {

namespace {
// The Bézier circle factor (four cubic segments), to 7 digits.
constexpr double kBezierCircle = 0.5522847;

int HalfAway(double v) {
    return static_cast<int>(RoundHalfAway(v));
}

// Deeper halving than this makes no visible difference and would let a huge segment (from a
// hostile document) allocate without bound: at most 2^16 steps per segment.
constexpr int kMaxSubdivideDepth = 16;

// Halves the segment recursively and pushes end points only; a itself is never added, so the
// caller must already have it in the list. From (0, 0) to (20, 0) the halves end at 10, then at 5
// and 15, and the points pushed are 5, 10, 15 and 20, in drawing order because the first half is
// done first.
void AppendSubdividedLine(std::vector<TPoint>& pts, std::vector<uint8_t>& kinds, TPoint a, TPoint b,
                          int depth) {
    // The differences are taken in 64 bits, since two int coordinates of opposite sign can lie
    // further apart than an int can hold.
    const int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
    if ((std::llabs(dx) < 8 && std::llabs(dy) < 8) || depth >= kMaxSubdivideDepth) {
        pts.push_back(b);
        kinds.push_back(skLineTo);
        return;
    }
    const TPoint m{static_cast<int>((int64_t(a.X) + b.X) / 2), static_cast<int>((int64_t(a.Y) + b.Y) / 2)};
    AppendSubdividedLine(pts, kinds, a, m, depth + 1);
    AppendSubdividedLine(pts, kinds, m, b, depth + 1);
}
} // namespace

// A negative count empties the stroke; without the clamp it would become a huge unsigned size in
// resize.
void TStroke::SetCount(int count) {
    if (count < 0) count = 0;
    FPoints.resize(count);
    FKinds.resize(count);
}

void TStroke::Clear() {
    FPoints.clear();
    FKinds.clear();
}

void TStroke::AddPoint(int x, int y, uint8_t kind) {
    FPoints.push_back(TPoint{x, y});
    FKinds.push_back(kind);
}

void TStroke::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TStroke*>(Source)) {
        if (s == this) return;
        FPoints = s->FPoints;
        FKinds = s->FKinds;
    }
}

// Bézier control points count like the others, so the result can be larger than the curve that is
// drawn.
TRect TStroke::GetBounds() const {
    if (FPoints.empty()) return TRect{};
    TRect r{FPoints[0].X, FPoints[0].Y, FPoints[0].X, FPoints[0].Y};
    for (const TPoint& p : FPoints) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

void TStroke::AppendPath(TCanvas* dc) {
    std::vector<TPoint> pts;
    std::vector<uint8_t> types;
    if (!dc || dc->GetPath(pts, types) <= 0) return;
    // The shorter length is used for both inserts, so points and kinds stay paired even if the
    // canvas returns lists of different length.
    const size_t n = std::min(pts.size(), types.size());
    FPoints.insert(FPoints.end(), pts.begin(), pts.begin() + n);
    FKinds.insert(FKinds.end(), types.begin(), types.begin() + n);
}

void TStroke::DrawFigure(TCanvas* canvas) {
    const int n = GetCount();
    if (n == 0) {
        // A zero-length figure, so that path operations always have a path.
        canvas->MoveTo(0, 0);
        canvas->LineTo(0, 0);
        canvas->CloseFigure();
        return;
    }
    // A stroke that does not begin with a move-to closes back to its first point.
    TPoint start = FPoints[0];
    int i = 0;
    while (i < n) {
        switch (FKinds[i]) {
        case skLineTo: {
            // A whole run of line-to points goes out in one call, which works because the points
            // are contiguous in memory.
            int j = i;
            while (j < n && FKinds[j] == skLineTo) ++j;
            canvas->PolylineTo(&FPoints[i], j - i);
            i = j;
            break;
        }
        case skLineToClose:
            canvas->LineTo(FPoints[i].X, FPoints[i].Y);
            canvas->LineTo(start.X, start.Y);
            canvas->CloseFigure();
            ++i;
            break;
        case skBezier:
            if (n - i < 3) {
                // A Bézier run cut short: nothing past the points is read.
                canvas->CloseFigure();
                return;
            }
            // The kind of the first point alone selects this case; of the other two only the third
            // is looked at, to see whether the segment closes the figure. A closing kind in first
            // place falls to the default case.
            canvas->PolyBezierTo(&FPoints[i], 3);
            if (FKinds[i + 2] == skBezierClose) {
                canvas->LineTo(start.X, start.Y);
                canvas->CloseFigure();
            }
            i += 3;
            break;
        case skMoveTo:
            canvas->MoveTo(FPoints[i].X, FPoints[i].Y);
            start = FPoints[i];
            ++i;
            break;
        // Kind 0, which SetCount gives to new points, also ends up here until it is overwritten.
        default:
            canvas->CloseFigure();
            return;
        }
    }
}

void TStroke::AddToPath(TCanvas* canvas) {
    canvas->BeginPath();
    DrawFigure(canvas);
    canvas->EndPath();
}

// Builds new arrays beside the old ones and swaps them in at the end, as the loop still reads the
// old points. last is the pen position from which the next straight piece starts, start the point
// a closing line returns to.
void TStroke::Subdivide() {
    const int n = GetCount();
    if (n == 0) return;
    std::vector<TPoint> pts;
    std::vector<uint8_t> kinds;
    pts.reserve(n);
    kinds.reserve(n);
    TPoint last = FPoints[0], start = FPoints[0];
    for (int i = 0; i < n; ++i) {
        const TPoint p = FPoints[i];
        switch (FKinds[i]) {
        case skLineTo:
            AppendSubdividedLine(pts, kinds, last, p, 0);
            last = p;
            break;
        case skLineToClose:
            AppendSubdividedLine(pts, kinds, last, p, 0);
            AppendSubdividedLine(pts, kinds, p, start, 0);
            // The closing segment's end is the figure start itself: drop it and close.
            pts.pop_back();
            kinds.pop_back();
            // What is now the last point takes the closing kind, and DrawFigure draws the final
            // step from it to start. If p lies within 8 units of start, that point is p itself.
            kinds.back() = skLineToClose;
            last = start;
            break;
        case skBezier: {
            // Curve points are copied as they are. A run cut short at the end keeps the points it
            // has, so DrawFigure still meets the same ending.
            const int run = std::min(3, n - i);
            for (int k = 0; k < run; ++k) {
                pts.push_back(FPoints[i + k]);
                kinds.push_back(FKinds[i + k]);
            }
            last = FPoints[i + run - 1];
            i += run - 1;
            break;
        }
        case skMoveTo:
            start = p;
            // The next segment starts here, not at the end of the previous figure.
            last = p;
            pts.push_back(p);
            kinds.push_back(FKinds[i]);
            break;
        default:
            pts.push_back(p);
            kinds.push_back(FKinds[i]);
            break;
        }
    }
    FPoints.swap(pts);
    FKinds.swap(kinds);
}

void TStroke::SetRect(const TRect& r) {
    Clear();
    AddPoint(r.Left, r.Top, skMoveTo);
    AddPoint(r.Right, r.Top, skLineTo);
    AddPoint(r.Right, r.Bottom, skLineTo);
    // The left edge has no point of its own: the closing kind makes DrawFigure draw it back to the
    // move-to.
    AddPoint(r.Left, r.Bottom, skLineToClose);
}

void TStroke::SetEllipse(const TRect& r) {
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    const int cx = static_cast<int>((int64_t(L) + R) / 2), cy = static_cast<int>((int64_t(T) + B) / 2);
    // Distance of the control points from the middle of each side. For a rectangle of 0, 0, 100,
    // 100 it is 27.6, rounded to 28, so the first quarter runs from (100, 50) by (100, 22) and
    // (78, 0) to (50, 0).
    const int a = HalfAway((double(R) - L) * kBezierCircle / 2);
    const int b = HalfAway((double(B) - T) * kBezierCircle / 2);
    Clear();
    AddPoint(R, cy, skMoveTo);
    const TPoint rest[12] = {{R, cy - b}, {cx + a, T}, {cx, T}, {cx - a, T}, {L, cy - b}, {L, cy},
                             {L, cy + b}, {cx - a, B}, {cx, B}, {cx + a, B}, {R, cy + b}, {R, cy}};
    for (int i = 0; i < 12; ++i) AddPoint(rest[i].X, rest[i].Y, i == 11 ? skBezierClose : skBezier);
}

void TStroke::SetRoundRect(const TRect& rc, int d) {
    const int L = rc.Left, T = rc.Top, R = rc.Right, B = rc.Bottom;
    const int r = d / 2;
    // With d = 20 the radius is 10 and b is 5.52, rounded to 6, so the control points of a corner
    // lie 4 units from the rectangle's corner.
    const int b = HalfAway(d * kBezierCircle / 2);
    struct P {
        int x, y;
        uint8_t k;
    };
    const P pts[21] = {
        {R, T + r, skMoveTo},     {R, T + r - b, skBezier}, {R - r + b, T, skBezier},
        {R - r, T, skBezier},     {R - r, T, skLineTo},     {L + r, T, skLineTo},
        {L + r - b, T, skBezier}, {L, T + r - b, skBezier}, {L, T + r, skBezier},
        {L, T + r, skLineTo},     {L, B - r, skLineTo},     {L, B - r + b, skBezier},
        {L + r - b, B, skBezier}, {L + r, B, skBezier},     {L + r, B, skLineTo},
        {R - r, B, skLineTo},     {R - r + b, B, skBezier}, {R, B - r + b, skBezier},
        {R, B - r, skBezier},     {R, B - r, skLineTo},     {R, T + r, skLineToClose},
    };
    Clear();
    for (const P& p : pts) AddPoint(p.x, p.y, p.k);
}

} // namespace pemtrix
