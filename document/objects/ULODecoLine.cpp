/*
 * Draws a line as a strip of repeated pictures. RenderStrip tiles the picture into a straight
 * band, maps the band onto the slanted quad from BandCorners and keeps the result in FStrip; Paint
 * renders only when that is null. Changes of picture, end points or width clear the strip, while a
 * move keeps it, since its place is stored relative to the line's rectangle.
 */
#include "document/objects/ULODecoLine.h"

#include "document/objects/ULOImage.h"
#include "document/objects/UShapePath.h"
#include "imaging/UQuadMapping.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace pemtrix {

TLODecoLine::TLODecoLine(TComponent* AOwner) : TLOLine(AOwner), FImage(std::make_unique<TPictureEx>()) {
    FImage->Connect(Listener());
}

TLODecoLine::~TLODecoLine() {
    FImage->Disconnect(Listener());
}

void TLODecoLine::DeclareProperties(TPropertyBuilder<TLODecoLine>& p) {
    p.Object(
        "Image", [](const TLODecoLine* o) -> TPicture* { return o->Image(); },
        [](TLODecoLine* o, TPicture* v) { o->SetImage(v); });
}

void TLODecoLine::SetImage(TPicture* v) {
    // The picture is copied into the one already held, so the listener connected in the
    // constructor stays valid. Null and the held picture itself are ignored.
    if (v && v != FImage.get()) FImage->Assign(v);
}

void TLODecoLine::Notify(TObject* Sender, const TGUID& ID) {
    if (ID == NID_Changed && Sender == FImage.get()) {
        ClearStrip();
        Changed();
        Invalidate();
    }
    TLOLine::Notify(Sender, ID);
}

void TLODecoLine::SetStartPoint(const TPoint& P) {
    // The comparison has to come before the base call, after which the old point is gone.
    if (P != StartPoint()) ClearStrip();
    TLOLine::SetStartPoint(P);
}

void TLODecoLine::SetEndPoint(const TPoint& P) {
    if (P != EndPoint()) ClearStrip();
    TLOLine::SetEndPoint(P);
}

void TLODecoLine::MoveBy(int DX, int DY) {
    const TPoint s = StartPoint(), e = EndPoint();
    // The base setters are called directly because the overrides here would clear the strip, and a
    // shift leaves its pixels unchanged.
    TLOLine::SetStartPoint(TPoint{ClampLogCoord(int64_t(s.X) + DX), ClampLogCoord(int64_t(s.Y) + DY)});
    TLOLine::SetEndPoint(TPoint{ClampLogCoord(int64_t(e.X) + DX), ClampLogCoord(int64_t(e.Y) + DY)});
}

void TLODecoLine::SetLineWidth(int W) {
    if (W <= 0) W = 1;
    if (W != LineWidth()) ClearStrip();
    TLOLine::SetLineWidth(W);
}

void TLODecoLine::ResetToImage() {
    TGraphic* g = FImage->Graphic();
    const int w = g ? g->Width() : 0, h = g ? g->Height() : 0;
    SetStartPoint(TPoint{0, 0});
    // Six motifs long and one high: a picture 180 wide gives 6 * 254 = 1524. Without a picture the
    // line has no length, and SetLineWidth raises the width to 1.
    SetEndPoint(TPoint{ClampLogCoord(int64_t(6) * MulDiv(w, 254, 180)), 0});
    SetLineWidth(MulDiv(h, 254, 180));
}

void TLODecoLine::BandCorners(TPoint Corners[4]) const {
    const TPoint s = StartPoint(), e = EndPoint();
    const double dx = double(e.X) - s.X, dy = double(e.Y) - s.Y, len = std::hypot(dx, dy);
    // Half the band's height, with 4 added to the line width. For a line from (0,0) to (100,0) of
    // width 16 this is 10, and the corners are (0,-10), (100,-10), (100,10) and (0,10). A line of
    // no length has no direction, so all four corners fall on its start.
    const double h = (double(LineWidth()) + 4) / 2;
    const double nx = len > 0 ? dy / len * h : 0, ny = len > 0 ? -dx / len * h : 0;
    auto at = [](double x, double y) {
        return TPoint{ClampLogCoord(RoundHalfAway(std::clamp(x, -1e12, 1e12))),
                      ClampLogCoord(RoundHalfAway(std::clamp(y, -1e12, 1e12)))};
    };
    Corners[0] = at(s.X + nx, s.Y + ny);
    Corners[1] = at(e.X + nx, e.Y + ny);
    Corners[2] = at(e.X - nx, e.Y - ny);
    Corners[3] = at(s.X - nx, s.Y - ny);
}

void TLODecoLine::DrawGhost(TCanvas* Canvas) {
    TPoint c[4];
    BandCorners(c);
    Canvas->Polygon(c, 4);
}

void TLODecoLine::RenderStrip() {
    if (!FStrip.isNull()) return;
    TGraphic* g = FImage->Graphic();
    // Nothing to tile without a motif, nothing to tile along a line of no length.
    if (!g || g->Empty() || g->Width() <= 0 || g->Height() <= 0) return;
    const TPoint s = StartPoint(), e = EndPoint();
    const double length = std::hypot(double(e.X) - s.X, double(e.Y) - s.Y);
    const int64_t w = Round(length), h = LineWidth();
    if (w <= 0 || h <= 0 || w > kImageSideCap || h > kImageSideCap || w * h > ImagePixelLimit()) return;
    TPoint c[4];
    BandCorners(c);
    int64_t qx[2] = {c[0].X, c[0].X}, qy[2] = {c[0].Y, c[0].Y};
    for (const TPoint& p : c) {
        qx[0] = std::min<int64_t>(qx[0], p.X);
        qx[1] = std::max<int64_t>(qx[1], p.X);
        qy[0] = std::min<int64_t>(qy[0], p.Y);
        qy[1] = std::max<int64_t>(qy[1], p.Y);
    }
    // The upright box of a slanted band can be far larger than the band: 1000 by 10 at 45 degrees
    // needs over 500,000 pixels instead of 10,000.
    if ((qx[1] - qx[0] + 1) * (qy[1] - qy[0] + 1) > ImagePixelLimit()) return;

    TBitmap band;
    band.NewImage(pf32bit, int(w), int(h));
    // As many motifs as fit along the length at the line's width (at least one, at most one per
    // pixel), filling it exactly.
    const int64_t n = std::clamp<int64_t>(w * g->Height() / (int64_t(g->Width()) * h), 1, w);
    int x0 = 0;
    for (int64_t i = 1; i <= n; ++i) {
        // Each edge is computed from the whole width, so rounding does not add up and the last
        // tile ends at w: 10 pixels in 3 tiles end at 3, 7 and 10.
        const int x1 = MulDiv(int(w), int(i), int(n));
        StretchDrawPixels(band.Canvas(), TRect{x0, 0, x1, int(h)}, g);
        x0 = x1;
    }
    band.ReleaseHandle();
    TBitmap mapped;
    TRect bounds;
    MapBitmapToQuad(&mapped, bounds, c[0], c[1], c[2], c[3], &band, TRect{0, 0, int(w) - 1, int(h) - 1},
                    FrameSeeThroughColor);
    if (mapped.Empty()) return;
    FStrip = KeyedImage(mapped, FrameSeeThroughColor);
    TRect line;
    GetRect(line);
    // Stored edge by edge as a difference: a strip starting at 92 for a line at 100 gives -8, and
    // after a move to 150 it is drawn at 142.
    FStripOffset = TRect{bounds.Left - line.Left, bounds.Top - line.Top, bounds.Right - line.Right,
                         bounds.Bottom - line.Bottom};
}

void TLODecoLine::Paint() {
    RenderStrip();
    if (FStrip.isNull()) return;
    TRect line;
    GetRect(line);
    const TRect r{line.Left + FStripOffset.Left, line.Top + FStripOffset.Top, line.Right + FStripOffset.Right,
                  line.Bottom + FStripOffset.Bottom};
    DrawImageOnCanvas(GetPaintCanvas(), r, FStrip);
}

void TLODecoLine::AssignTo(TPersistent* Dest) {
    TLOLine::AssignTo(Dest);
    auto* d = dynamic_cast<TLODecoLine*>(Dest);
    if (!d) return;
    d->SetImage(FImage.get());
    // The rendered strip as it is, so a copy does not render again.
    d->FStrip = FStrip;
    d->FStripOffset = FStripOffset;
}

} // namespace pemtrix
