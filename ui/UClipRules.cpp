/*
 * Converts between picture pixels, a page that surrounds the picture with a margin, and the view
 * the page is fitted into, and works out how a frame on that page is grabbed, dragged and covered
 * by a face. A clip rectangle goes through FrameOfClip to page pixels and through ToView to view
 * pixels; ToPage and ClipOfFrame lead back. ClipFaceInFrame fits a face to a frame in view pixels,
 * and ClipOutsideFace turns that face into the path to fill. No state is kept between calls.
 */
#include "ui/UClipRules.h"

#include "document/UFaceInfo.h"
#include "platform/graphics/Canvas.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pemtrix {

namespace {
// The product is taken in 64 bits and the quotient truncated toward zero, so 255 x 10 / 100 gives
// 25.
int Scaled(int V, int Num, int Den) {
    if (Den == 0) return 0;
    const int64_t r = int64_t(V) * Num / Den;
    return int(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}
// V x Num / Den without overflow on the way (0 for Den 0), not yet clamped.
int64_t Scaled64(int64_t V, int64_t Num, int64_t Den) {
    // Operands of up to 33 bits: the product is taken wider still.
    return Den == 0 ? 0 : int64_t(static_cast<__int128>(V) * Num / Den);
}
// Adds in 64 bits and clamps only the result, so a coordinate near the int limit sticks there
// instead of wrapping round.
int Sum(int64_t A, int64_t B) {
    return int(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX));
}
} // namespace

int TClipGeometry::MarginX() const {
    return Scaled(std::max(Width, 0), Margin, 100);
}

int TClipGeometry::MarginY() const {
    return Scaled(std::max(Height, 0), Margin, 100);
}

// Adds the truncated margin twice, so both sides get the same whole number of pixels: width 255
// with margin 10 gives 255 + 2 x 25 = 305, not the 306 of a direct 120 percent.
int TClipGeometry::LogWidth() const {
    return Sum(std::max(Width, 0), int64_t(2) * MarginX());
}

int TClipGeometry::LogHeight() const {
    return Sum(std::max(Height, 0), int64_t(2) * MarginY());
}

// Tries the full available width first and falls back to the full height when the page is then too
// tall. A page of 1200 x 600 in 400 x 100 would need height 200, so the height becomes 100 and the
// width 1200 x 100 / 600 = 200, with 100 pixels free on each side.
TRect TClipGeometry::ViewRect(const TRect& Available) const {
    const int aw = Available.Width(), ah = Available.Height();
    if (Empty() || aw <= 0 || ah <= 0) return {};
    const int64_t lw = LogWidth(), lh = LogHeight();
    // The larger scale that fits both ways.
    int w = aw, h = int(lh * aw / lw);
    if (h > ah) {
        h = ah;
        w = int(lw * ah / lh);
    }
    // A very long page can round its short side to 0: 10000 x 10 in 500 x 500 gives height 0. One
    // pixel keeps the page visible and gives ToPage a divisor other than 0.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const int left = Available.Left + (aw - w) / 2, top = Available.Top + (ah - h) / 2;
    return {left, top, left + w, top + h};
}

// Offsets are truncated toward zero. An empty page has size 0, for which Scaled64 yields 0, so its
// points land on View's top-left corner.
TPoint TClipGeometry::ToView(const TRect& View, TPoint P) const {
    return {Sum(View.Left, Scaled64(P.X, View.Width(), LogWidth())),
            Sum(View.Top, Scaled64(P.Y, View.Height(), LogHeight()))};
}

// The way back is exact only to the view's resolution: with a page 1200 wide shown 200 wide, page
// x 605 becomes view offset 100 and returns as 600.
TPoint TClipGeometry::ToPage(const TRect& View, TPoint P) const {
    return {Sum(0, Scaled64(int64_t(P.X) - View.Left, LogWidth(), View.Width())),
            Sum(0, Scaled64(int64_t(P.Y) - View.Top, LogHeight(), View.Height()))};
}

TRect TClipGeometry::ToView(const TRect& View, const TRect& R) const {
    return Rect(ToView(View, R.TopLeft()), ToView(View, R.BottomRight()));
}

// Only shifts by the margin, since picture and page share one pixel size; ClipOfFrame takes the
// same shift off again.
TRect TClipGeometry::FrameOfClip(const TRect& Clip) const {
    return {Sum(Clip.Left, MarginX()), Sum(Clip.Top, MarginY()), Sum(Clip.Right, MarginX()),
            Sum(Clip.Bottom, MarginY())};
}

TRect TClipGeometry::ClipOfFrame(const TRect& Frame) const {
    return {Sum(Frame.Left, -int64_t(MarginX())), Sum(Frame.Top, -int64_t(MarginY())),
            Sum(Frame.Right, -int64_t(MarginX())), Sum(Frame.Bottom, -int64_t(MarginY()))};
}

// Handle 7 comes out of the default branch, as does a number outside 0..7. The middles are summed
// in 64 bits because two large coordinates can exceed int.
TPoint ClipHandleCentre(const TRect& F, int Handle) {
    const int cx = int((int64_t(F.Left) + F.Right) / 2), cy = int((int64_t(F.Top) + F.Bottom) / 2);
    switch (Handle) {
    case 0:
        return {F.Left, F.Top};
    case 1:
        return {cx, F.Top};
    case 2:
        return {F.Right, F.Top};
    case 3:
        return {F.Right, cy};
    case 4:
        return {F.Right, F.Bottom};
    case 5:
        return {cx, F.Bottom};
    case 6:
        return {F.Left, F.Bottom};
    default:
        return {F.Left, cy};
    }
}

int ClipGrabAt(const TRect& F, TPoint P, int HandleSize) {
    // The reach is a little wider than the square: HandleSize 7 gives 7 / 2 + 1 = 4 pixels each
    // way from the centre.
    const int half = std::max(HandleSize, 1) / 2 + 1;
    // Handles are tested before the interior, or their inner parts would start a move. Where they
    // overlap on a small frame, the lowest number wins.
    for (int h = 0; h < 8; ++h) {
        const TPoint c = ClipHandleCentre(F, h);
        if (std::abs(int64_t(P.X) - c.X) <= half && std::abs(int64_t(P.Y) - c.Y) <= half) return h;
    }
    if (P.X >= F.Left && P.X < F.Right && P.Y >= F.Top && P.Y < F.Bottom) return cgMove;
    return cgNone;
}

bool ClipKeepsAspect(bool KeepAspect, bool AspectLocked, bool Shift) {
    return AspectLocked ? KeepAspect : KeepAspect != Shift;
}

// Works out the new size first and then places it, so that the edge opposite the handle can be
// held fixed.
TRect DragClipFrame(const TRect& S, int Grab, int DX, int DY, bool KeepAspect) {
    if (Grab == cgMove) return {Sum(S.Left, DX), Sum(S.Top, DY), Sum(S.Right, DX), Sum(S.Bottom, DY)};
    if (Grab < 0 || Grab > 7) return S;
    const bool left = Grab == 0 || Grab == 6 || Grab == 7, right = Grab >= 2 && Grab <= 4;
    const bool top = Grab <= 2, bottom = Grab >= 4 && Grab <= 6;
    // A start size of at least 1 keeps the proportion divisions below from dividing by zero.
    const int64_t w0 = std::max(S.Right - int64_t(S.Left), int64_t(1));
    const int64_t h0 = std::max(S.Bottom - int64_t(S.Top), int64_t(1));
    // Dragging a left or top handle in the positive direction shrinks the frame, hence the negated
    // delta.
    int64_t w = w0 + (right ? DX : left ? -int64_t(DX) : 0);
    int64_t h = h0 + (bottom ? DY : top ? -int64_t(DY) : 0);
    w = std::max<int64_t>(w, 1);
    h = std::max<int64_t>(h, 1);
    const bool horizontal = left || right, vertical = top || bottom;
    if (KeepAspect) {
        // Relative changes are compared by cross-multiplication, which avoids fractions. From 200
        // x 100 with DX 20 and DY 30, 20 x 100 = 2000 is less than 30 x 200 = 6000, so the height
        // 130 leads and the width becomes 130 x 200 / 100 = 260. On a tie the width leads.
        if (horizontal && vertical) {
            // The side that changed the more in proportion leads.
            if (std::abs((w - w0) * h0) >= std::abs((h - h0) * w0))
                h = std::max<int64_t>(w * h0 / w0, 1);
            else
                w = std::max<int64_t>(h * w0 / h0, 1);
        } else if (horizontal) {
            h = std::max<int64_t>(w * h0 / w0, 1);
        } else {
            w = std::max<int64_t>(h * w0 / h0, 1);
        }
    }
    int64_t l = S.Left, t = S.Top;
    // The position comes from the limited size, so a handle dragged past the opposite edge stops
    // one pixel before it.
    if (left) l = int64_t(S.Right) - w;
    if (top) t = int64_t(S.Bottom) - h;
    // A side handle with the aspect kept grows the other way about the centre.
    if (!horizontal) l = int64_t(S.Left) + (w0 - w) / 2;
    // If the height grows from 100 to 150, the top moves up by 25. Without KeepAspect the height
    // is still h0 and the shift is 0.
    if (!vertical) t = int64_t(S.Top) + (h0 - h) / 2;
    return {Sum(l, 0), Sum(t, 0), Sum(l, w), Sum(t, h)};
}

TSize ClipResetAspect(bool HasFace, TSize Face, bool HasFrame, TSize Frame) {
    if (HasFace) return Face;
    if (HasFrame) return Frame;
    return {0, 0};
}

// Assign comes first because the assignments after it replace some of the fields it sets. The
// sizes are computed from Face, whose margin is still in place.
void ClipFaceInFrame(const TFaceInfo& Face, const TRect& Frame, TFaceInfo& Out) {
    Out.Assign(const_cast<TFaceInfo*>(&Face));
    const TRect print = Face.GetPrintRect();
    const int64_t from = int64_t(print.Right) - print.Left,
                  to = std::max(int64_t(Frame.Right) - Frame.Left, int64_t(0));
    // Far beyond any view, yet small enough that the hole's corners stay within 32 bits.
    constexpr int64_t kMost = 1 << 24;
    // A print area without width, or a size of zero or less, gives 0, which also keeps the divisor
    // positive.
    auto scaled = [&](int64_t V) {
        if (from <= 0 || V <= 0) return 0;
        return int(std::min<int64_t>(MulDivClamped(V, to, from), kMost));
    };
    Out.FaceMargin = 0;
    Out.FaceRect = Frame;
    // Out has no margin, so the margin on both sides of the hole is taken off here. CutCenter 400
    // with FaceMargin 10, scaled from a print width of 1000 to a frame of 500, gives 380 x 500 /
    // 1000 = 190.
    Out.CutCenter = scaled(int64_t(Face.CutCenter) - 2 * int64_t(Face.FaceMargin));
    Out.RoundSize = scaled(Face.RoundSize);
}

QPainterPath ClipOutsideFace(const TFaceInfo& F) {
    const TRect r = F.GetPrintRect();
    const QRectF box(r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
    QPainterPath face;
    switch (F.FaceShape) {
    case fsDoughnut:
    case fsEllipse:
        face.addEllipse(box);
        break;
    case fsRoundRect:
    case fsRectCD: {
        // A corner ellipse no larger than the face, as rounded regions have it.
        const double w = std::min<double>(std::abs(double(F.RoundSize)), box.width());
        const double h = std::min<double>(std::abs(double(F.RoundSize)), box.height());
        // RoundSize is a full ellipse diameter while addRoundedRect takes radii, hence the halves.
        face.addRoundedRect(box, w / 2, h / 2);
        break;
    }
    case fsBarrelCD: {
        // The canvas serves only to collect the barrel outline as a path; nothing is read from the
        // one-pixel image it needs.
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas canvas(&scratch);
        TFaceInfo::AddBarrelPath(&canvas, r);
        face = canvas.Path().ToQPainterPath();
        break;
    }
    default:
        face.addRect(box);
        break;
    }
    // The hole is cut from the face before the face is cut from the box, which makes the hole part
    // of the outside.
    if (F.HasHole()) {
        const TRect h = F.GetPrintHoleRect();
        QPainterPath hole;
        hole.addEllipse(QRectF(h.Left, h.Top, double(h.Right) - h.Left, double(h.Bottom) - h.Top));
        face = face.subtracted(hole);
    }
    QPainterPath outside;
    outside.addRect(box);
    return outside.subtracted(face);
}

} // namespace pemtrix
