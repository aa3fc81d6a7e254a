/*
 * Converts curves between three points, a chord with a bulge, and a circle with two angles, and
 * draws them on a canvas as polylines. CircumCircle underlies ArcThroughPoints and BulgeOf, whose
 * results decide in DrawCurveAs between a true arc and a quadratic. The geometry runs in double
 * and is clamped when narrowed to integers. No state is kept here, but drawing moves the canvas
 * position, and the thick variants set the pen width to 0 while they work and then restore it.
 */
#include "document/UCurveUtil.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace pemtrix {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Integer results of float geometry, held in the integer range (degenerate input from documents
// gives huge or non-finite values).
int ClampInt(double v) {
    // Converting an out-of-range double to int is undefined, so the value is clamped before the
    // cast.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}
int TruncInt(double v) {
    return ClampInt(std::trunc(v));
}
int HalfAwayInt(double v) {
    return ClampInt(std::isfinite(v) ? std::round(v) : 0); // std::round rounds halves away from zero
}

// Raised by 2*pi while negative.
double PositiveAngle(double a) {
    if (!std::isfinite(a)) return 0;
    while (a < 0) a += kTwoPi;
    return a;
}
// Brought into [0, 2*pi).
double NormalAngle(double a) {
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    // A tiny negative angle plus 2*pi can round to exactly 2*pi, which belongs to 0.
    if (a >= kTwoPi) a -= kTwoPi;
    return a;
}

// The point on the arc's circle of the given radius, truncated.
TPoint TruncArcPoint(const TArcInfo& arc, double radius, double angle) {
    // The offset is truncated, not the sum, so points stay symmetric about the centre: an offset
    // of -5.5 from 100 gives 95, where truncating 94.5 would give 94.
    return TPoint{ClampInt(arc.CenterX + std::trunc(radius * std::cos(angle))),
                  ClampInt(arc.CenterY + std::trunc(radius * std::sin(angle)))};
}

void LineTo(TCanvas* c, TPoint p) {
    c->LineTo(p.X, p.Y);
}

struct PointF {
    double x, y;
};

// The two points at distance o on either side of A, across the direction A -> B.
void GetOffsetPoints(PointF a, PointF b, double o, TPoint& left, TPoint& right) {
    // For A (0, 0), B (10, 0) and o = 2, k is 0.2, left is (0, -2) and right is (0, 2). Coinciding
    // points have no direction, so both results fall on A.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len <= 0.01) {
        left = right = TPoint{TruncInt(a.x), TruncInt(a.y)};
        return;
    }
    const double k = o / len;
    left = TPoint{TruncInt(a.x + k * dy), TruncInt(a.y - k * dx)};
    right = TPoint{TruncInt(a.x - k * dy), TruncInt(a.y + k * dx)};
}

PointF Quad(TPoint p0, TPoint p1, TPoint p2, double t) {
    // The coefficients of p0 + a*t + b*t*t that reach P1 at t = 1/2: heights 0, 10, 0 give a = 40
    // and b = -40, so 20 - 10 = 10 at the middle.
    const double ax = 4.0 * p1.X - 3.0 * p0.X - p2.X, ay = 4.0 * p1.Y - 3.0 * p0.Y - p2.Y;
    const double bx = 2.0 * (double(p0.X) + p2.X - 2.0 * p1.X), by = 2.0 * (double(p0.Y) + p2.Y - 2.0 * p1.Y);
    return PointF{p0.X + ax * t + bx * t * t, p0.Y + ay * t + by * t * t};
}

int HalfPenWidth(TCanvas* canvas) {
    return std::max(1, (canvas->Pen()->Width() + 1) / 2);
}
} // namespace

TPoint ArcPoint(const TArcInfo& arc, double radius, double angle) {
    return TPoint{ClampInt(arc.CenterX + double(HalfAwayInt(radius * std::cos(angle)))),
                  ClampInt(arc.CenterY + double(HalfAwayInt(radius * std::sin(angle))))};
}

void CircumCircle(TPoint p1, TPoint p2, TPoint p3, TPoint& center, double& radius) {
    const double ax = double(p2.X) - p1.X, ay = double(p2.Y) - p1.Y;
    const double bx = double(p3.X) - p1.X, by = double(p3.Y) - p1.Y;
    // Twice the signed area of the triangle. It is a whole number for integer points, so the test
    // below means zero, where 0.5 / d would fail.
    const double d = ax * by - bx * ay;
    if (std::abs(d) < 0.1) {
        center = TPoint{static_cast<int>((int64_t(p1.X) + p2.X + p3.X) / 3),
                        static_cast<int>((int64_t(p1.Y) + p2.Y + p3.Y) / 3)};
        radius = std::hypot(double(p2.X) - center.X, double(p2.Y) - center.Y);
        return;
    }
    const double k = 0.5 / d;
    const double A = ax * ax + ay * ay, B = bx * bx + by * by;
    // The centre relative to P1, where the perpendicular bisectors meet: for (0, 0), (4, 0) and
    // (0, 4), d is 16 and ux = uy = 64 / 32 = 2. The radius comes from this unrounded centre.
    const double ux = (A * by - B * ay) * k, uy = (ax * B - bx * A) * k;
    radius = std::hypot(ux, uy);
    center = TPoint{ClampInt(p1.X + double(HalfAwayInt(ux))), ClampInt(p1.Y + double(HalfAwayInt(uy)))};
}

void GetArcPoints(const TArcInfo& arc, TPoint& start, TPoint& middle, TPoint& end) {
    start = ArcPoint(arc, arc.Radius, arc.StartAngle);
    end = ArcPoint(arc, arc.Radius, arc.EndAngle);
    double m = (arc.StartAngle + arc.EndAngle) / 2;
    // When the arc passes angle 0 the mean lies on the opposite side: 300 and 60 degrees average
    // to 180, and half a turn more brings it to 0.
    if (arc.EndAngle < arc.StartAngle) {
        m += kPi;
        if (m >= kTwoPi) m -= kTwoPi;
    }
    middle = ArcPoint(arc, arc.Radius, m);
}

TArcInfo ArcThroughPoints(TPoint p1, TPoint p2, TPoint p3) {
    TPoint c;
    double r;
    CircumCircle(p1, p2, p3, c, r);
    TArcInfo arc;
    arc.CenterX = c.X;
    arc.CenterY = c.Y;
    arc.Radius = HalfAwayInt(r);
    if (arc.Radius < 1) {
        arc.Radius = 0;
        return arc;
    }
    arc.StartAngle = PositiveAngle(std::atan2(double(p1.Y) - c.Y, double(p1.X) - c.X));
    arc.EndAngle = PositiveAngle(std::atan2(double(p3.Y) - c.Y, double(p3.X) - c.X));
    return arc;
}

TRect GetArcBounds(const TArcInfo& arc) {
    TPoint s, m, e;
    GetArcPoints(arc, s, m, e);
    TRect r{std::min(s.X, e.X), std::min(s.Y, e.Y), std::max(s.X, e.X), std::max(s.Y, e.Y)};
    auto quadrant = [](double a) {
        const double q = std::isfinite(a) ? std::trunc(a / kPi * 2) : 0;
        if (q < 0) return 3;
        if (q > 3) return 0;
        return static_cast<int>(q);
    };
    // Adds the extreme at the upper edge of a quadrant. With Y downward, 90 degrees is the bottom,
    // 180 the left, 270 the top and 360 the right.
    auto addExtreme = [&](int boundary) {
        switch (boundary) {
        case 0:
            r.Bottom = std::max(r.Bottom, ClampInt(double(arc.CenterY) + arc.Radius));
            break;
        case 1:
            r.Left = std::min(r.Left, ClampInt(double(arc.CenterX) - arc.Radius));
            break;
        case 2:
            r.Top = std::min(r.Top, ClampInt(double(arc.CenterY) - arc.Radius));
            break;
        default:
            r.Right = std::max(r.Right, ClampInt(double(arc.CenterX) + arc.Radius));
            break;
        }
    };
    const int qs = quadrant(arc.StartAngle), qe = quadrant(arc.EndAngle);
    // With both ends in one quadrant, either the arc stays inside it and has no extreme, or it
    // runs around through all four.
    if (qs == qe) {
        if (arc.EndAngle < arc.StartAngle)
            for (int q = 0; q < 4; ++q) addExtreme(q);
    } else {
        // An arc from 45 to 200 degrees goes from quadrant 0 to 2 and adds the bottom and the
        // left.
        for (int q = qs; q != qe; q = (q + 1) % 4) addExtreme(q);
    }
    return r;
}

bool ArcFromBulge(TPoint p1, TPoint p3, int bulge, TArcInfo& arc) {
    double dx = double(p3.X) - p1.X, dy = double(p3.Y) - p1.Y;
    const double len = std::hypot(dx, dy);
    const double mx = p1.X + dx / 2, my = p1.Y + dy / 2;
    const double h = std::abs(double(bulge));
    bool result = true;
    double cx = mx, cy = my;
    if (h < 1) {
        arc.Radius = TruncInt(len / 2);
    } else {
        double t;
        // Integer ends this close coincide, so t is 0 and the centre falls on them; the division
        // by len is avoided.
        if (len < 0.9) {
            result = false;
            t = len;
        } else {
            // Chord (0, 0)-(8, 0) with bulge 2: R = 64 / 16 + 1 = 5, t = -3 / 8, and the centre is
            // (4, 3), so the arc peaks at (4, -2). A bulge above R makes t positive and puts the
            // centre on the bulge's side.
            const double R = len * len / (8 * h) + h / 2;
            arc.Radius = TruncInt(R);
            t = -(R - h) / len;
        }
        if (bulge < 0) {
            dx = -dx;
            dy = -dy;
        }
        cx = mx + t * dy;
        cy = my - t * dx;
    }
    arc.CenterX = TruncInt(cx);
    arc.CenterY = TruncInt(cy);
    arc.StartAngle = PositiveAngle(std::atan2(p1.Y - cy, p1.X - cx));
    arc.EndAngle = PositiveAngle(std::atan2(p3.Y - cy, p3.X - cx));
    // Angles run upward, so for a negative bulge the arc starts at P3; without the swap it would
    // cover the rest of the circle.
    if (bulge < 0) std::swap(arc.StartAngle, arc.EndAngle);
    return result;
}

TPoint BulgePointOf(TPoint p1, TPoint p3, int bulge) {
    bulge = std::clamp(bulge, -4000, 4000);
    const double dx = double(p3.X) - p1.X, dy = double(p3.Y) - p1.Y;
    const double len = std::hypot(dx, dy);
    if (len < 0.1) return p1;
    const double k = bulge / len;
    return TPoint{TruncInt(p1.X + dx / 2 + dy * k), TruncInt(p1.Y + dy / 2 - dx * k)};
}

int PointSide(TPoint a, TPoint b, TPoint c) {
    // The two halves of a cross product. A result of 1 is the side of a positive bulge, such as
    // (4, -2) for the line (0, 0)-(8, 0).
    const double c1 = (double(b.X) - a.X) * (double(c.Y) - a.Y);
    const double c2 = (double(b.Y) - a.Y) * (double(c.X) - a.X);
    if (c1 < c2) return 1;
    if (c1 > c2) return -1;
    return 0;
}

int BulgeOf(TPoint p1, TPoint p2, TPoint p3) {
    const int s = PointSide(p1, p3, p2);
    if (s == 0) return 0;
    TPoint c;
    double R;
    CircumCircle(p1, p2, p3, c, R);
    const double mx = (double(p1.X) + p3.X) / 2, my = (double(p1.Y) + p3.Y) / 2;
    // The height of the minor arc: the radius less the centre's distance from the chord's middle.
    // For ends (0, 0) and (8, 0), P2 at (4, -2) gives 5 - 3 = 2; P2 at (4, -8) also gives 2 here,
    // then 10 - 2 = 8 as the major arc.
    double h = R - std::hypot(mx - c.X, my - c.Y);
    if (h < -1) return 0;
    // P2 and the centre on the same side of the chord: the major arc.
    if (PointSide(p1, p3, c) == s) h = 2 * R - h;
    if (s < 0) h = -h;
    return TruncInt(h);
}

void DrawArc(TCanvas* canvas, const TArcInfo& arc) {
    double s = NormalAngle(arc.StartAngle), e = NormalAngle(arc.EndAngle);
    // Starting a turn earlier keeps the loop running upward when the arc passes angle 0.
    if (e < s) s -= kTwoPi;
    const double step = kTwoPi / 180;
    const TPoint first = TruncArcPoint(arc, arc.Radius, s);
    canvas->MoveTo(first.X, first.Y);
    s += step;
    // The loop ends at least one step before the end angle, so on longer arcs the last line spans
    // one to two steps instead of a sliver.
    while (s <= e - step) {
        LineTo(canvas, TruncArcPoint(arc, arc.Radius, s));
        s += step;
    }
    LineTo(canvas, TruncArcPoint(arc, arc.Radius, arc.EndAngle));
}

void DrawArcSide(TCanvas* canvas, const TArcInfo& arc, bool forward) {
    const int n = arc.Radius >= 500 ? 90 : 60;
    const double step = kTwoPi / n;
    double s = std::isfinite(arc.StartAngle) ? arc.StartAngle : 0;
    const double e = std::isfinite(arc.EndAngle) ? arc.EndAngle : 0;
    if (e < s) s -= kTwoPi;
    // Angles outside the record's range would make long loops: a side is at most one turn.
    const int maxSteps = 2 * n + 2;
    if (forward) {
        LineTo(canvas, TruncArcPoint(arc, arc.Radius, s));
        double a = s + step;
        for (int k = 0; a <= e - step && k < maxSteps; ++k, a += step)
            LineTo(canvas, TruncArcPoint(arc, arc.Radius, a));
        LineTo(canvas, TruncArcPoint(arc, arc.Radius, e));
    } else {
        // The first line crosses the band from the side drawn before; the points then run back to
        // StartAngle.
        LineTo(canvas, TruncArcPoint(arc, arc.Radius, e));
        double a = e - step;
        for (int k = 0; a >= s + step && k < maxSteps; ++k, a -= step)
            LineTo(canvas, TruncArcPoint(arc, arc.Radius, a));
        LineTo(canvas, TruncArcPoint(arc, arc.Radius, arc.StartAngle));
    }
}

void DrawThickArc(TCanvas* canvas, const TArcInfo& arc) {
    TPen* pen = canvas->Pen();
    const int w = pen->Width();
    // Both widths are read before the pen is set to 0; afterwards the half width would come out as
    // 1.
    const int h = HalfPenWidth(canvas);
    pen->SetWidth(0);
    const TPoint first = TruncArcPoint(arc, double(arc.Radius) - h, arc.StartAngle);
    canvas->MoveTo(first.X, first.Y);
    TArcInfo side = arc;
    // The inner side is measured from the outer one, so they lie w apart: width 5 gives h = 3 and
    // radii of Radius + 3 and Radius - 2.
    side.Radius = ClampInt(double(arc.Radius) + h);
    DrawArcSide(canvas, side, true);
    side.Radius = ClampInt(double(arc.Radius) + h - w);
    DrawArcSide(canvas, side, false);
    pen->SetWidth(w);
}

void DrawQuadCurve(TCanvas* canvas, TPoint p0, TPoint p1, TPoint p2) {
    canvas->MoveTo(p0.X, p0.Y);
    for (int j = 1; j <= 7; ++j) {
        const PointF q = Quad(p0, p1, p2, j / 8.0);
        canvas->LineTo(HalfAwayInt(q.x), HalfAwayInt(q.y));
    }
    canvas->LineTo(p2.X, p2.Y);
}

void DrawThickQuadCurve(TCanvas* canvas, TPoint p0, TPoint p1, TPoint p2) {
    PointF s[9];
    s[0] = PointF{double(p0.X), double(p0.Y)};
    for (int j = 1; j <= 7; ++j) s[j] = Quad(p0, p1, p2, j / 8.0);
    s[8] = PointF{double(p2.X), double(p2.Y)};
    const double o = HalfPenWidth(canvas) + 0.5;
    TPoint left[9], right[9];
    GetOffsetPoints(s[0], s[1], o, left[0], right[0]);
    GetOffsetPoints(s[8], s[7], o, right[8], left[8]); // towards S7: the sides swap
    for (int j = 1; j <= 7; ++j) {
        TPoint l1, r1, l2, r2;
        GetOffsetPoints(s[j], s[j + 1], o, l1, r1);
        // An inner point is offset across both neighbouring segments, and the averages give each
        // side one shared point at the bend.
        GetOffsetPoints(s[j], s[j - 1], o, l2, r2);
        // The left point towards S(j+1) and the right point towards S(j-1) lie on the same side.
        left[j] = TPoint{static_cast<int>((int64_t(l1.X) + r2.X + 1) / 2),
                         static_cast<int>((int64_t(l1.Y) + r2.Y + 1) / 2)};
        right[j] = TPoint{static_cast<int>((int64_t(r1.X) + l2.X + 1) / 2),
                          static_cast<int>((int64_t(r1.Y) + l2.Y + 1) / 2)};
    }
    TPen* pen = canvas->Pen();
    const int w = pen->Width();
    pen->SetWidth(0);
    // Down the right side and back up the left, ending at left[0] where it began.
    canvas->MoveTo(left[0].X, left[0].Y);
    for (int j = 0; j <= 8; ++j) LineTo(canvas, right[j]);
    for (int j = 8; j >= 0; --j) LineTo(canvas, left[j]);
    pen->SetWidth(w);
}

namespace {
// The arc when it bends by more than 20 units and its radius is below 8000, else the quadratic.
void DrawCurveAs(TCanvas* canvas, TPoint p1, TPoint p2, TPoint p3, bool thick) {
    const TArcInfo arc = ArcThroughPoints(p1, p2, p3);
    // Collinear points have bulge 0, so the centroid circle made for them is not drawn. A chord of
    // 2000 with bulge 50 has a radius of 10025 and goes to the quadratic as well.
    const bool asArc = std::abs(BulgeOf(p1, p2, p3)) > 20 && arc.Radius < 8000;
    if (asArc)
        thick ? DrawThickArc(canvas, arc) : DrawArc(canvas, arc);
    else
        thick ? DrawThickQuadCurve(canvas, p1, p2, p3) : DrawQuadCurve(canvas, p1, p2, p3);
}
} // namespace

void DrawCurve(TCanvas* canvas, TPoint p1, TPoint p2, TPoint p3) {
    DrawCurveAs(canvas, p1, p2, p3, false);
}

void DrawThickCurve(TCanvas* canvas, TPoint p1, TPoint p2, TPoint p3) {
    DrawCurveAs(canvas, p1, p2, p3, true);
    canvas->CloseFigure();
}

} // namespace pemtrix
