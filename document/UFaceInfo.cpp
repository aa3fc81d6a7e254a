/*
 * Computes and draws the outline of a label face: its edge, the print area that extends past it by
 * a margin, and its centre hole. The print and hole rectangles are derived from FaceRect,
 * FaceMargin and CutCenter on each call, so they follow a changed field at once. Drawing goes
 * through DrawFaceShape, while CreateRegion builds the same shapes as a region, so a new shape
 * needs a branch in both.
 */
#include "document/UFaceInfo.h"

#include "document/UCurveUtil.h"
#include "document/UStroke.h"
#include "platform/graphics/Canvas.h"

#include <QImage>
#include <cmath>

namespace pemtrix {

namespace {

TRect Moved(TRect r, int dx, int dy) {
    OffsetRect(r, dx, dy);
    return r;
}

// The curve through three points (arc or quadratic) appended to the stroke, as a path read back
// from a scratch canvas.
void AppendCurveToStroke(TStroke& stroke, TPoint p1, TPoint p2, TPoint p3) {
    // One pixel is enough, since the canvas only records a path here.
    QImage scratch(1, 1, QImage::Format_RGB32);
    scratch.fill(Qt::white);
    TCanvas canvas(&scratch);
    canvas.BeginPath();
    DrawCurve(&canvas, p1, p2, p3);
    canvas.EndPath();
    stroke.AppendPath(&canvas);
}

} // namespace

// The drawing methods and CreateRegion ask this before using a hole rectangle; GetHoleRect and
// GetPrintHoleRect do not check it.
bool TFaceInfo::HasHole() const {
    return FaceShape == fsDoughnut || FaceShape == fsRectCD || FaceShape == fsBarrelCD;
}

bool TFaceInfo::HasRoundCorners() const {
    return FaceShape == fsRoundRect || FaceShape == fsRectCD;
}

TRect TFaceInfo::GetPrintRect() const {
    TRect r = FaceRect;
    InflateRect(r, FaceMargin, FaceMargin);
    return r;
}

// Inverse of GetPrintRect for the current FaceMargin, so the margin must be set first: with 20, a
// print area from 80 to 320 gives a face from 100 to 300.
void TFaceInfo::SetPrintRect(const TRect& r) {
    FaceRect = r;
    InflateRect(FaceRect, -FaceMargin, -FaceMargin);
}

// CutCenter is the diameter: 150 in a face from 0 to 1200 gives 525 to 675, which a margin of 20
// shrinks to 545 to 655 for printing.
TRect TFaceInfo::GetHoleRect() const {
    const int left = FaceRect.Left + (FaceRect.Width() - CutCenter) / 2;
    const int top = FaceRect.Top + (FaceRect.Height() - CutCenter) / 2;
    return Bounds(left, top, CutCenter, CutCenter);
}

TRect TFaceInfo::GetPrintHoleRect() const {
    TRect r = GetHoleRect();
    InflateRect(r, -FaceMargin, -FaceMargin);
    return r;
}

void TFaceInfo::AddBarrelPath(TCanvas* canvas, const TRect& r) {
    const double w = r.Width(), h = r.Height();
    const double hw = w / 2, hh = h / 2;
    // Half the length of the straight sides, chosen so that the corners lie on the circle whose
    // diameter is the longer side. A rectangle of 1000 by 600 at 0 gives f = 400, so the straight
    // sides run from 100 to 900. Equal sides give 0, and the caps meet.
    const double f = std::sqrt(std::abs(hh * hh - hw * hw));
    const double cx = (double(r.Left) + r.Right) / 2, cy = (double(r.Top) + r.Bottom) / 2;
    TRect e = r;
    if (h < w) {
        e.Left = static_cast<int>(Round(cx - f));
        e.Right = static_cast<int>(Round(cx + f));
    } else {
        e.Top = static_cast<int>(Round(cy - f));
        e.Bottom = static_cast<int>(Round(cy + f));
    }
    const int rcx = static_cast<int>(Round(cx)), rcy = static_cast<int>(Round(cy));
    TStroke stroke;
    if (w > h) {
        AppendCurveToStroke(stroke, {e.Left, e.Bottom}, {r.Left, rcy}, {e.Left, e.Top});
    } else {
        AppendCurveToStroke(stroke, {e.Left, e.Top}, {rcx, r.Top}, {e.Right, e.Top});
    }
    // Index that the second cap's first point will get; it stays equal to the count if nothing is
    // appended.
    const int second = stroke.GetCount();
    if (w > h)
        AppendCurveToStroke(stroke, {e.Right, r.Top}, {r.Right, rcy}, {e.Right, e.Bottom});
    else
        AppendCurveToStroke(stroke, {e.Right, e.Bottom}, {rcx, r.Bottom}, {e.Left, e.Bottom});
    // The second cap continues the figure: the long side between the caps is a line, the other
    // long side closes the figure.
    if (second < stroke.GetCount()) *stroke.GetKinds(second) = skLineTo;
    canvas->BeginPath();
    stroke.DrawFigure(canvas);
    canvas->EndPath();
}

void TFaceInfo::DrawFaceShape(TCanvas* canvas, const TRect& r) const {
    switch (FaceShape) {
    case fsDoughnut:
    case fsEllipse:
        canvas->Ellipse(r);
        break;
    case fsRoundRect:
    case fsRectCD:
        canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, RoundSize, RoundSize);
        break;
    case fsBarrelCD:
        AddBarrelPath(canvas, r);
        canvas->StrokeAndFillPath();
        break;
    default:
        canvas->Rectangle(r);
        break;
    }
}

void TFaceInfo::DrawFaceEdge(TCanvas* canvas, bool toOrigin) const {
    if (FaceMargin == 0) return;
    const TRect pr = GetPrintRect();
    // Shifts by the corner of the print rectangle, not of the face, to match DrawPrintOutline:
    // with a margin of 20 the edge starts at 20.
    const int dx = toOrigin ? -pr.Left : 0, dy = toOrigin ? -pr.Top : 0;
    DrawFaceShape(canvas, Moved(FaceRect, dx, dy));
    if (HasHole()) canvas->Ellipse(Moved(GetHoleRect(), dx, dy));
}

void TFaceInfo::DrawPrintOutline(TCanvas* canvas, bool toOrigin, bool withCross) const {
    TRect r = GetPrintRect();
    const int dx = toOrigin ? -r.Left : 0, dy = toOrigin ? -r.Top : 0;
    r = Moved(r, dx, dy);
    DrawFaceShape(canvas, r);
    if (HasHole()) {
        r = Moved(GetPrintHoleRect(), dx, dy);
        canvas->Ellipse(r);
    }
    if (withCross) {
        // Here r is the hole when there is one; it has the same centre as the face, up to
        // rounding. The 64-bit sum cannot overflow.
        const int cx = static_cast<int>((int64_t(r.Left) + r.Right) / 2);
        const int cy = static_cast<int>((int64_t(r.Top) + r.Bottom) / 2);
        canvas->MoveTo(cx, cy - 50);
        canvas->LineTo(cx, cy + 50);
        canvas->MoveTo(cx - 50, cy);
        canvas->LineTo(cx + 50, cy);
    }
}

void TFaceInfo::DrawHole(TCanvas* canvas) const {
    if (HasHole()) canvas->Ellipse(GetPrintHoleRect());
}

TRegion TFaceInfo::CreateRegion(TCanvas* canvas, bool withHole) const {
    auto convert = [canvas](const TRect& r) {
        if (!canvas) return r;
        // A mapping with a flipped axis swaps the corners, so they are put back in order.
        return NormalizeRect(Rect(canvas->LPtoDP(r.TopLeft()), canvas->LPtoDP(r.BottomRight())));
    };
    const TRect r = convert(GetPrintRect());
    TRegion rgn;
    switch (FaceShape) {
    case fsDoughnut:
    case fsEllipse:
        rgn = TRegion::Elliptic(r);
        break;
    case fsRoundRect:
    case fsRectCD: {
        int w = RoundSize, h = RoundSize;
        if (canvas) {
            // A size must not include the mapping's offset, hence the difference of two points: at
            // scale 2 and offset 30, a RoundSize of 40 gives 110 - 30 = 80.
            const TPoint a = canvas->LPtoDP(TPoint{RoundSize, RoundSize}), o = canvas->LPtoDP(TPoint{0, 0});
            w = std::abs(a.X - o.X);
            h = std::abs(a.Y - o.Y);
        }
        rgn = TRegion::RoundRect(r, w, h);
        break;
    }
    case fsBarrelCD: {
        QImage scratch(1, 1, QImage::Format_RGB32);
        scratch.fill(Qt::white);
        TCanvas sc(&scratch);
        // When a canvas was given, r is already in device units, so no mapping is set on the
        // scratch canvas.
        AddBarrelPath(&sc, r);
        rgn = sc.PathToRegion();
        break;
    }
    default:
        rgn = TRegion::Rect(r);
        break;
    }
    if (withHole && HasHole()) rgn.Combine(TRegion::Elliptic(convert(GetPrintHoleRect())), RGN_DIFF);
    return rgn;
}

std::string TFaceInfo::GetShapeCaptions() {
    // Six captions separated by commas: rectangular, CD, round, rounded-corner, business-card CD
    // and barrel CD label.
    return "角ラベル,CDラベル,丸ラベル,角丸ラベル,名刺CDラベル,樽CDラベル";
}

void TFaceInfo::SetFaceType(int type) {
    struct Entry {
        TFaceShape shape;
        const char* purpose;
    };
    static const Entry table[8] = {{fsRect, ""},           {fsDoughnut, "CD"},   {fsRect, "CDCover"},
                                   {fsRect, "CDCaseTray"}, {fsRect, "MOSquare"}, {fsRect, "MOSquare"},
                                   {fsEllipse, ""},        {fsRoundRect, ""}};
    // An unknown type leaves shape and purpose as they were. Types 4 and 5 set the same pair, so
    // the type cannot be read back from them.
    if (type < 0 || type > 7) return;
    FaceShape = table[type].shape;
    FacePurpose = table[type].purpose;
}

void TFaceInfo::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TFaceInfo*>(Dest)) {
        d->FaceRect = FaceRect;
        d->CutCenter = CutCenter;
        d->FaceShape = FaceShape;
        d->FacePurpose = FacePurpose;
        d->FaceMargin = FaceMargin;
        d->RoundSize = RoundSize;
        return;
    }
    TPersistent::AssignTo(Dest);
}

} // namespace pemtrix
