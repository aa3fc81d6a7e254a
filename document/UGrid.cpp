/*
 * Finds the move from a point to its grid line and draws the grid as lines or single pixels.
 * Snapping counts the lines from coordinate 0 while drawing starts at the corner of R, so the two
 * agree when R.Left and R.Top are multiples of the pitch.
 */
#include "document/UGrid.h"

#include "platform/graphics/Canvas.h"

namespace pemtrix {

void TGrid::DeclareProperties(TPropertyBuilder<TGrid>& p) {
    p.Bool("LineShape", &TGrid::LineShape, &TGrid::SetLineShape);
    p.Bool("Visible", &TGrid::Visible, &TGrid::SetVisible);
    p.Int("Size", &TGrid::Size, &TGrid::SetSize);
    p.Bool("Enabled", &TGrid::Enabled, &TGrid::SetEnabled);
}

void TGrid::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TGrid*>(Dest)) {
        d->FLineShape = FLineShape;
        d->FVisible = FVisible;
        d->FSize = FSize;
        d->FEnabled = FEnabled;
        return;
    }
    TPersistent::AssignTo(Dest);
}

namespace {

// Size * ((V + Size div 2) div Size) - V with truncating division, without overflow.
int SnapAxis(int V, int Size) {
    const int64_t v = V, s = Size;
    return int((v + s / 2) / s * s - v);
}

} // namespace

TPoint TGrid::GetSnapOffset(const TPoint& P) const {
    if (!FEnabled || FSize <= 0) return {NoSnapOffset, NoSnapOffset};
    return {SnapAxis(P.X, FSize), SnapAxis(P.Y, FSize)};
}

void TGrid::Draw(TCanvas* Canvas, const TRect& R) const {
    if (!FVisible || FSize <= 0) return;
    if (FLineShape) {
        // A 64-bit counter cannot overflow when R.Right is close to the largest int. A line
        // exactly on the right edge is left out.
        for (int64_t x = R.Left; x < R.Right; x += FSize) {
            Canvas->MoveTo(int(x), R.Top);
            Canvas->LineTo(int(x), R.Bottom);
        }
        for (int64_t y = R.Top; y < R.Bottom; y += FSize) {
            Canvas->MoveTo(R.Left, int(y));
            Canvas->LineTo(R.Right, int(y));
        }
        return;
    }
    const TColor color = Canvas->Pen()->Color();
    for (int64_t y = R.Top; y < R.Bottom; y += FSize)
        for (int64_t x = R.Left; x < R.Right; x += FSize) Canvas->SetPixel(int(x), int(y), color);
}

} // namespace pemtrix
