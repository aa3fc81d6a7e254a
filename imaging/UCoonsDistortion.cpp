/*
 * Bends points with a Coons patch: four boundary curves, held as points in unit-square
 * coordinates, are evaluated and blended to carry a point of the source rectangle into the target
 * one. Top and bottom run left to right, left and right run top to bottom, so a corner is stored
 * on two curves and SetPoint keeps both copies equal. Evaluation near a curve's end reads on into
 * the neighbour through that corner. Set the counts before the points, and both rectangles before
 * transforming. The binary form holds the ID, counts, points and flags, but not the rectangles.
 */
#include "imaging/UCoonsDistortion.h"

#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <QUuid>

#include <cstring>
#include <string>

namespace pemtrix {

namespace {

// Where index i continues when it leaves curve c: the neighbouring curve, its index, and whether
// that curve starts at the shared corner (else it ends there).
struct Continuation {
    TCoonsCurve Curve;
    int Index;
    bool StartsAtCorner;
};

} // namespace

TCoonsDistortion::TCoonsDistortion() {
    const QUuid u = QUuid::createUuid();
    fID.D1 = u.data1;
    fID.D2 = u.data2;
    fID.D3 = u.data3;
    std::memcpy(fID.D4, u.data4, 8);
}

void TCoonsDistortion::Clear() {
    for (int c = 0; c < 4; ++c) SetCount(TCoonsCurve(c), 0);
}

bool TCoonsDistortion::IsEmpty() const {
    for (const Curve& c : fCurves)
        if (!c.Points.empty()) return false;
    return true;
}

bool TCoonsDistortion::CanTransform() const {
    // Fewer than two points on a curve leaves no segment to evaluate.
    for (const Curve& c : fCurves)
        if (c.Points.size() < 2) return false;
    // The source extents are divisors in TransformPoint. Only zero extents are refused; a mirrored
    // rectangle, with Right below Left, passes.
    return fSource.Right != fSource.Left && fSource.Bottom != fSource.Top && fTarget.Right != fTarget.Left &&
           fTarget.Bottom != fTarget.Top;
}

// Points below the new count survive, while the flags all restart at 0. The neighbours are not
// touched, so a new end point stays at (0, 0) until SetPoint stores that corner again.
void TCoonsDistortion::SetCount(TCoonsCurve c, int n) {
    if (n < 0 || n == Count(c)) return;
    fCurves[c].Points.resize(size_t(n));
    fCurves[c].Flags.assign(size_t(n), 0);
}

void TCoonsDistortion::SetPoint(TCoonsCurve c, int i, TCoonsPoint p) {
    const int n = Count(c);
    if (i < 0 || i >= n) return;
    fCurves[c].Points[size_t(i)] = p;
    // The mirrored write below calls SetPoint on the neighbour, whose own end would mirror
    // straight back; the guard stops the exchange after one step.
    if (fGuard) return;
    fGuard = true;
    // The point of a one-point curve counts as its start only, so just one neighbour is updated.
    const bool first = i == 0, last = !first && i == n - 1;
    switch (c) {
    case ccTop:
        if (first) SetPoint(ccLeft, 0, p);
        if (last) SetPoint(ccRight, 0, p);
        break;
    case ccRight:
        // A neighbour without points gives index -1 here, and the nested call drops the write.
        if (first) SetPoint(ccTop, Count(ccTop) - 1, p);
        if (last) SetPoint(ccBottom, Count(ccBottom) - 1, p);
        break;
    case ccBottom:
        if (first) SetPoint(ccLeft, Count(ccLeft) - 1, p);
        if (last) SetPoint(ccRight, Count(ccRight) - 1, p);
        break;
    case ccLeft:
        if (first) SetPoint(ccTop, 0, p);
        if (last) SetPoint(ccBottom, 0, p);
        break;
    }
    fGuard = false;
}

// The corner itself is skipped, because curve c already has it: with 4 points on top, index -1
// gives left point 1 and index 4 gives right point 1. A neighbour that ends at the corner is
// walked backwards, so index -1 on the right curve gives top point 2. The result can lie outside
// the neighbour; GetPoint checks for that.
static Continuation Continue(TCoonsCurve c, int i, int n, const int counts[4]) {
    if (i < 0) {
        switch (c) {
        case ccTop:
            return {ccLeft, -i, true};
        case ccRight:
            return {ccTop, counts[ccTop] - 1 + i, false};
        case ccBottom:
            return {ccLeft, counts[ccLeft] - 1 + i, false};
        default:
            return {ccTop, -i, true};
        }
    }
    switch (c) {
    case ccTop:
        return {ccRight, i - n + 1, true};
    case ccRight:
        return {ccBottom, counts[ccBottom] - 2 - (i - n), false};
    case ccBottom:
        return {ccRight, counts[ccRight] - 2 - (i - n), false};
    default:
        return {ccBottom, i - n + 1, true};
    }
}

TCoonsPoint TCoonsDistortion::GetPoint(TCoonsCurve c, int i) const {
    const int n = Count(c);
    if (i >= 0 && i < n) return fCurves[c].Points[size_t(i)];
    const int counts[4] = {Count(ccTop), Count(ccRight), Count(ccBottom), Count(ccLeft)};
    const Continuation k = Continue(c, i, n, counts);
    if (k.Index < 0 || k.Index >= counts[k.Curve]) return {};
    return fCurves[k.Curve].Points[size_t(k.Index)];
}

// The parameter of point i, evenly spaced over 0..1. Continued points fall outside that range by
// their distance from the corner along the neighbour: if left and right have 5 points each, index
// -1 on top gives -0.25 and the first index past its end gives 1.25.
double TCoonsDistortion::Param(TCoonsCurve c, int i) const {
    const int n = Count(c);
    if (i >= 0 && i < n) return n > 1 ? double(i) / (n - 1) : 0;
    const int counts[4] = {Count(ccTop), Count(ccRight), Count(ccBottom), Count(ccLeft)};
    const Continuation k = Continue(c, i, n, counts);
    const int m = counts[k.Curve];
    const double t = m > 1 ? double(k.Index) / (m - 1) : 0;
    const double d = k.StartsAtCorner ? t : 1 - t;
    return i < 0 ? -d : 1 + d;
}

// Unlike GetPoint, this does not continue on the neighbour, and a corner has a separate flag on
// each of its two curves.
bool TCoonsDistortion::GetFlag(TCoonsCurve c, int i) const {
    return i >= 0 && i < Count(c) && fCurves[c].Flags[size_t(i)] != 0;
}

void TCoonsDistortion::SetFlag(TCoonsCurve c, int i, bool smooth) {
    if (i >= 0 && i < Count(c)) fCurves[c].Flags[size_t(i)] = smooth ? 1 : 0;
}

// The percentage is not clamped: above 100 exaggerates the bend. At 50, a point at (0.2, 0.4)
// whose place is (0, 0) moves to (0.1, 0.2).
void TCoonsDistortion::ScaleByRatio(int percent) {
    const double b = percent / 100.0;
    auto move = [&](TCoonsCurve c, int j, TCoonsPoint place) {
        const TCoonsPoint old = GetPoint(c, j);
        SetPoint(c, j, {place.X + b * (old.X - place.X), place.Y + b * (old.Y - place.Y)});
    };
    for (TCoonsCurve c : {ccTop, ccBottom}) {
        const int n = Count(c);
        for (int j = 0; j < n; ++j) move(c, j, {n > 1 ? double(j) / (n - 1) : 0, c == ccTop ? 0.0 : 1.0});
    }
    // The corners have already moved with top and bottom, and SetPoint copied them here. Including
    // them again would scale them twice, to 25 percent at a ratio of 50.
    for (TCoonsCurve c : {ccRight, ccLeft}) {
        const int n = Count(c);
        for (int j = 1; j < n - 1; ++j) move(c, j, {c == ccRight ? 1.0 : 0.0, double(j) / (n - 1)});
    }
}

TCoonsPoint TCoonsDistortion::Eval(TCoonsCurve c, double s) const {
    const int n = Count(c);
    if (n < 2) return n == 1 ? fCurves[c].Points[0] : TCoonsPoint{};
    // Finds the segment j..j+1 around s; values outside 0..1 stay with the first or last segment.
    int j = 0;
    while (j < n - 2 && Param(c, j + 1) < s) ++j;
    const double tj = Param(c, j), tj1 = Param(c, j + 1);
    // The nearer end of the segment decides between smooth and straight; a tie goes to the later
    // point.
    const int pos = s - tj < tj1 - s ? j : j + 1;
    if (GetFlag(c, pos)) {
        // A smooth point is the control point of a quadratic Bezier curve running between the
        // midpoints of its two adjoining segments, so it meets straight neighbours without a gap.
        // At a curve's end the point before or after comes from the neighbouring curve.
        const TCoonsPoint a = GetPoint(c, pos - 1), p = GetPoint(c, pos), b = GetPoint(c, pos + 1);
        const TCoonsPoint m0{(a.X + p.X) / 2, (a.Y + p.Y) / 2}, m1{(p.X + b.X) / 2, (p.Y + b.Y) / 2};
        const double tp = Param(c, pos), t0 = Param(c, pos - 1), t1 = Param(c, pos + 1);
        // Maps s to 0..1 between the two midpoints: with parameters 0.25, 0.5 and 0.75, s = 0.5
        // gives w = 0.5 and s = 0.375 gives w = 0.
        const double w = (2 * s - tp - t0) / (t1 - t0);
        const double k0 = (1 - w) * (1 - w), k1 = 2 * w * (1 - w), k2 = w * w;
        return {k0 * m0.X + k1 * p.X + k2 * m1.X, k0 * m0.Y + k1 * p.Y + k2 * m1.Y};
    }
    const TCoonsPoint a = GetPoint(c, j), b = GetPoint(c, j + 1);
    if (tj == tj1) return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    const double f = (s - tj) / (tj1 - tj);
    return {a.X + f * (b.X - a.X), a.Y + f * (b.Y - a.Y)};
}

void TCoonsDistortion::TransformPoint(TPoint& p) {
    if (!CanTransform()) return;
    const double sw = double(fSource.Right) - fSource.Left, sh = double(fSource.Bottom) - fSource.Top;
    const double u = (p.X - fSource.Left) * (1 / sw), v = (p.Y - fSource.Top) * (1 / sh);
    const TCoonsPoint T = Eval(ccTop, u), B = Eval(ccBottom, u), L = Eval(ccLeft, v), R = Eval(ccRight, v);
    const TCoonsPoint c00 = GetPoint(ccTop, 0), c10 = GetPoint(ccRight, 0),
                      c11 = GetPoint(ccBottom, Count(ccBottom) - 1),
                      c01 = GetPoint(ccLeft, Count(ccLeft) - 1);
    // Adds the blend of top and bottom to the blend of left and right, then subtracts the bilinear
    // mix of the corners, which both contain. On undistorted curves the X terms are u + u - u, so
    // the point keeps its relative place.
    auto blend = [&](double t, double b, double l, double r, double a00, double a10, double a11, double a01) {
        return (1 - v) * t + v * b + (1 - u) * l + u * r -
               ((1 - u) * (1 - v) * a00 + u * (1 - v) * a10 + u * v * a11 + (1 - u) * v * a01);
    };
    const double qx = blend(T.X, B.X, L.X, R.X, c00.X, c10.X, c11.X, c01.X);
    const double qy = blend(T.Y, B.Y, L.Y, R.Y, c00.Y, c10.Y, c11.Y, c01.Y);
    const double tw = double(fTarget.Right) - fTarget.Left, th = double(fTarget.Bottom) - fTarget.Top;
    // The offset is cut toward zero before the target's origin is added. Undistorted, X = 64 in a
    // source 256 wide starting at 0 gives 0.25, hence 32 in a target 128 wide.
    p.X = int(fTarget.Left + Trunc(qx * tw));
    p.Y = int(fTarget.Top + Trunc(qy * th));
}

void TCoonsDistortion::Assign(TPersistent* source) {
    auto* s = dynamic_cast<TCoonsDistortion*>(source);
    if (!s) return; // other classes are ignored
    // The copy takes over the ID as well, so IsSameID holds between the two afterwards.
    fID = s->fID;
    for (int c = 0; c < 4; ++c) fCurves[c] = s->fCurves[c];
    fSource = s->fSource;
    fTarget = s->fTarget;
}

void TCoonsDistortion::DefineProperties(TFiler* filer) {
    filer->DefineBinaryProperty(
        "Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, true);
}

// Layout: 16 bytes of ID, four 32-bit counts in curve order, X and Y of the points as 10-byte
// extended numbers, then one flag byte per point. Four curves of 2 points take 32 + 8 * 21 = 200
// bytes. ReadData must follow the same order.
void TCoonsDistortion::WriteData(TStream* stream) const {
    stream->WriteBuffer(&fID, 16);
    for (const Curve& c : fCurves) {
        const int32_t n = int32_t(c.Points.size());
        stream->WriteBuffer(&n, 4);
    }
    uint8_t ext[10];
    for (const Curve& c : fCurves)
        for (const TCoonsPoint& p : c.Points) {
            DoubleToExtended(p.X, ext);
            stream->WriteBuffer(ext, 10);
            DoubleToExtended(p.Y, ext);
            stream->WriteBuffer(ext, 10);
        }
    for (const Curve& c : fCurves)
        if (!c.Flags.empty()) stream->WriteBuffer(c.Flags.data(), int64_t(c.Flags.size()));
}

void TCoonsDistortion::ReadData(TStream* stream) {
    TGUID id;
    stream->ReadBuffer(&id, 16);
    int32_t counts[4];
    stream->ReadBuffer(counts, 16);
    // Summed in 64 bits, since four large 32-bit counts would overflow an int.
    int64_t total = 0;
    for (int32_t n : counts) {
        if (n < 0) throw EReadError("Invalid distortion point count: " + std::to_string(n));
        total += n;
    }
    // 21 bytes per point must still be there before anything is allocated.
    if (total * 21 > stream->Size() - stream->Position())
        throw EReadError("Distortion data is shorter than its point counts");
    // Everything is read into locals first, so an exception on the way leaves the object as it
    // was.
    Curve curves[4];
    uint8_t ext[10];
    for (int c = 0; c < 4; ++c) {
        curves[c].Points.resize(size_t(counts[c]));
        curves[c].Flags.assign(size_t(counts[c]), 0);
        for (TCoonsPoint& p : curves[c].Points) {
            stream->ReadBuffer(ext, 10);
            p.X = ExtendedToDouble(ext);
            stream->ReadBuffer(ext, 10);
            p.Y = ExtendedToDouble(ext);
        }
    }
    for (Curve& c : curves)
        if (!c.Flags.empty()) stream->ReadBuffer(c.Flags.data(), int64_t(c.Flags.size()));
    fID = id;
    for (int c = 0; c < 4; ++c) fCurves[c] = std::move(curves[c]);
}

} // namespace pemtrix
