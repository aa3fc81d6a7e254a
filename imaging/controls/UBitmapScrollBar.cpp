/*
 * Runs and paints a scroll bar whose arrows, track and thumb come from an image pack. GetPartRect
 * derives the geometry from picture sizes, control size and position, and hit testing, dragging
 * and painting all rely on it, so they agree on where a part lies. A press on an arrow or the
 * track sets a signed step, applies it at once and starts the timer that repeats it; a press on
 * the thumb leads to DragTo instead. Each of these ways goes through SetPosition, which clamps,
 * repaints and raises OnChange. Releasing the mouse stops the timer and clears the pressed part.
 */
#include "imaging/controls/UBitmapScrollBar.h"

#include "platform/streaming/ComponentStream.h"

namespace pemtrix {

TBitmapScrollBar::TBitmapScrollBar(TComponent* AOwner)
    : TBitmapControl(AOwner), FTimer(CreateControlTimer()) {
    resize(16, 121);
    FImageIndex.OnChange = [this](TObject*) { Invalidate(); };
    FTimer->OnTimer = [this] { Tick(); };
}

TBitmapScrollBar::~TBitmapScrollBar() {
    // The timer's callback captures this, so ticks are stopped before the members go.
    FTimer->Stop();
}

void TBitmapScrollBar::DeclareProperties(TPropertyBuilder<TBitmapScrollBar>& p) {
    p.Object("ImageIndex", &TBitmapScrollBar::ImageIndex, &TBitmapScrollBar::SetImageIndex);
    p.Int("LargeChange", &TBitmapScrollBar::LargeChange, &TBitmapScrollBar::SetLargeChange);
    p.Int("SmallChange", &TBitmapScrollBar::SmallChange, &TBitmapScrollBar::SetSmallChange);
    p.Int("Max", &TBitmapScrollBar::Max, &TBitmapScrollBar::SetMax);
    p.Int("Min", &TBitmapScrollBar::Min, &TBitmapScrollBar::SetMin);
    // Position comes after Max and Min because SetPosition clamps to the range in force: 500 set
    // while Max is still 100 would be cut to 100.
    p.Int("Position", &TBitmapScrollBar::Position, &TBitmapScrollBar::SetPosition);
    p.Enum("Kind", ScrollBarKindTypeInfo(), &TBitmapScrollBar::Kind, &TBitmapScrollBar::SetKind);
    p.Event("OnChange", &TBitmapScrollBar::OnChange);
    p.Bool("BarAnime", &TBitmapScrollBar::BarAnime, &TBitmapScrollBar::SetBarAnime);
}

void TBitmapScrollBar::DefineProperties(TFiler* Filer) {
    TBitmapControl::DefineProperties(Filer);
    // With no writer and a false data flag, these names are accepted on reading but not stored
    // again.
    for (const char* legacy : {"Shadow", "BorderLine", "BorderColor", "BarWidth"})
        Filer->DefineProperty(
            legacy, [](TReader* r) { r->SkipValue(); }, nullptr, false);
}

void TBitmapScrollBar::SetPosition(int v) {
    // std::clamp needs an upper bound no lower than the lower one. With Min 10 and Max 5 both
    // bounds become 10, so the position is 10.
    v = std::clamp(v, FMin, std::max(FMin, FMax));
    if (v == FPosition) return;
    FPosition = v;
    Invalidate();
    // Raised only for a real change and after the field is set, so a handler reads the new
    // position.
    if (OnChange) OnChange(this);
}

void TBitmapScrollBar::SetMax(int v) {
    if (v == FMax) return;
    FMax = v;
    if (FPosition > FMax) SetPosition(FMax);
    Invalidate();
}

void TBitmapScrollBar::SetMin(int v) {
    if (v == FMin) return;
    FMin = v;
    if (FPosition < FMin) SetPosition(FMin);
    Invalidate();
}

void TBitmapScrollBar::SetKind(TScrollBarKind v) {
    if (v == FKind) return;
    FKind = v;
    // Swaps the sides when the shape contradicts the new direction: a vertical bar of 16 by 121
    // becomes 121 by 16 when made horizontal. A square keeps its size.
    if ((v == sbVertical && Width() > Height()) || (v == sbHorizontal && Height() > Width()))
        SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TBitmapScrollBar::SetBarAnime(bool v) {
    FBarAnime = v;
    Invalidate();
}

TSize TBitmapScrollBar::PictureSize(int which) {
    const int index = FImageIndex.GetValue(which);
    // A missing picture counts as zero in size, so an absent arrow takes no room from the track.
    if (!HasImage(index)) return {0, 0};
    return {ImagePack()->GetImageWidth(index), ImagePack()->GetImageHeight(index)};
}

TRect TBitmapScrollBar::GetPartRect(TBSBPart part) {
    const bool vert = FKind == sbVertical;
    TRect r{};
    const TSize tl = PictureSize(TBSBImageIndex::TopLeftUp), br = PictureSize(TBSBImageIndex::BottomRightUp);
    auto track = [&] {
        if (!HasImage(FImageIndex.GetValue(TBSBImageIndex::Bar))) return TRect{};
        return vert ? Rect(0, tl.cy, Width(), Height() - br.cy) : Rect(tl.cx, 0, Width() - br.cx, Height());
    };
    switch (part) {
    case bpTopLeft:
        r = Rect(0, 0, tl.cx, tl.cy);
        break;
    case bpBottomRight:
        r = vert ? Rect(0, Height() - br.cy, br.cx, Height()) : Rect(Width() - br.cx, 0, Width(), br.cy);
        break;
    case bpTrack:
        r = track();
        break;
    case bpThumb: {
        const TSize th = PictureSize(TBSBImageIndex::Thumb);
        if (th.cx == 0 && th.cy == 0) break;
        if (FMax <= FMin) break; // no thumb without a range (also for Max below Min)
        const TRect t = track();
        if (vert) {
            // The thumb travels over the track length less its own. With a track from 16 to 105, a
            // thumb of 9 and a range of 0 to 100, position 25 gives 16 + 25 * 80 / 100 = 36. The
            // product is taken in 64 bits because a large range times the travel can exceed an
            // int.
            const int top =
                t.Top + int(int64_t(FPosition - FMin) * (t.Bottom - t.Top - th.cy) / (FMax - FMin));
            r = Rect(0, top, th.cx, top + th.cy);
        } else {
            const int left =
                t.Left + int(int64_t(FPosition - FMin) * (t.Right - t.Left - th.cx) / (FMax - FMin));
            r = Rect(left, 0, left + th.cx, th.cy);
        }
        break;
    }
    default:
        break;
    }
    // Arrows and thumb are centred across the bar; the track already spans its full breadth.
    if (!IsRectEmpty(r) && part != bpTrack) {
        if (vert)
            OffsetRect(r, (Width() - (r.Right - r.Left)) / 2, 0);
        else
            OffsetRect(r, 0, (Height() - (r.Bottom - r.Top)) / 2);
    }
    return r;
}

TBSBPart TBitmapScrollBar::PartAt(int X, int Y) {
    // The thumb is tested before the track, which contains it; the other way round it could not be
    // grabbed.
    for (TBSBPart p : {bpTopLeft, bpBottomRight, bpThumb, bpTrack})
        if (PtInRect(GetPartRect(p), {X, Y})) return p;
    return bpNone;
}

void TBitmapScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TBitmapControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    FPressed = FHot = PartAt(X, Y);
    FPressX = X;
    FPressY = Y;
    // DragTo measures from this position and the press point.
    FPressPosition = FPosition;
    FStep = 0;
    switch (FPressed) {
    case bpTopLeft:
        FStep = FSmallChange;
        Repaint();
        break;
    case bpBottomRight:
        FStep = -FSmallChange;
        Repaint();
        break;
    case bpTrack: {
        const TRect t = GetPartRect(bpThumb);
        // Without a thumb picture the rectangle is all zeros, so a press on the track counts as
        // after the thumb and steps towards Max.
        const bool before = FKind == sbVertical ? Y < t.Top : X < t.Left;
        FStep = before ? FLargeChange : -FLargeChange;
        break;
    }
    default:
        break;
    }
    if (FStep != 0) {
        // FStep is subtracted, so a positive step moves towards Min.
        SetPosition(FPosition - FStep);
        // Six ticks only count down and the seventh steps, which makes 7 * 50 = 350 ms before the
        // first repeat.
        FDelay = 6;
        FTimer->Start(50);
    }
}

void TBitmapScrollBar::Tick() {
    if (FDelay > 0) {
        --FDelay;
        return;
    }
    SetPosition(FPosition - FStep);
    Repaint();
}

void TBitmapScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
    TBitmapControl::MouseMove(Shift, X, Y);
    if (FPressed == bpTopLeft || FPressed == bpBottomRight || FPressed == bpTrack) {
        const TBSBPart hot = PtInRect(GetPartRect(FPressed), {X, Y}) ? FPressed : bpNone;
        if (hot != FHot) {
            FHot = hot;
            Repaint();
        }
    } else if (FPressed == bpThumb) {
        DragTo(X, Y);
    }
}

void TBitmapScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TBitmapControl::MouseUp(Button, Shift, X, Y);
    FTimer->Stop();
    // The release point moves the thumb once more only if it lies on the thumb.
    if (FPressed == bpThumb && PtInRect(GetPartRect(bpThumb), {X, Y})) DragTo(X, Y);
    FPressed = FHot = bpNone;
    Invalidate();
}

void TBitmapScrollBar::DragTo(int X, int Y) {
    const TRect t = GetPartRect(bpTrack);
    const TSize th = PictureSize(TBSBImageIndex::Thumb);
    const bool vert = FKind == sbVertical;
    const int delta = vert ? Y - FPressY : X - FPressX;
    const int span = vert ? (t.Bottom - t.Top) - th.cy : (t.Right - t.Left) - th.cx;
    if (span == 0) return; // a track no longer than the thumb cannot be dragged
    // Working from the press rather than the last move keeps rounding from adding up. With a
    // travel of 80 and a range of 100, moving 20 pixels adds 25; SetPosition clamps the result.
    SetPosition(MulDiv(delta, FMax - FMin, span) + FPressPosition);
}

void TBitmapScrollBar::Paint(TCanvas& c) {
    const int barIndex = FImageIndex.GetValue(TBSBImageIndex::Bar);
    FillWithBrush(c, ClientRect());
    if (!HasImage(barIndex)) {
        c.Pen()->SetStyle(TPenStyle::psDash);
        c.Pen()->SetColor(clBlack);
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        c.Rectangle(0, 0, Width(), Height());
        return;
    }
    auto put = [&](TBSBPart part, int which) {
        const TRect r = GetPartRect(part);
        const int index = FImageIndex.GetValue(which);
        if (IsRectEmpty(r) || !HasImage(index)) return;
        if (c.RectVisible(r)) ImagePack()->DrawImageAt(&c, r.Left, r.Top, index);
        // Each drawn part leaves the clip, so parts must be painted from the top down: thumb,
        // arrows, then track.
        c.ExcludeClipRect(r.Left, r.Top, r.Right, r.Bottom);
    };
    const int erase = FImageIndex.GetValue(TBSBImageIndex::Erase);
    // Odd positions show the Erase picture if there is one, so the thumb alternates as it moves.
    // Comparing with 0 also catches odd negative positions, whose remainder is -1.
    put(bpThumb, HasImage(erase) && FPosition % 2 != 0 ? TBSBImageIndex::Erase : TBSBImageIndex::Thumb);
    put(bpTopLeft, FHot == bpTopLeft ? TBSBImageIndex::TopLeftDown : TBSBImageIndex::TopLeftUp);
    put(bpBottomRight,
        FHot == bpBottomRight ? TBSBImageIndex::BottomRightDown : TBSBImageIndex::BottomRightUp);
    const TRect t = GetPartRect(bpTrack);
    const TSize tile = PictureSize(TBSBImageIndex::Bar);
    if (IsRectEmpty(t) || tile.cx <= 0 || tile.cy <= 0) return;
    c.IntersectClipRect(t.Left, t.Top, t.Right, t.Bottom);
    if (FKind == sbHorizontal) {
        // Position 13 with tiles 8 wide starts the row 5 pixels before the track, so the pattern
        // shifts one pixel per position; the clip cuts off the overhang.
        const int shift = FBarAnime ? FPosition % tile.cx : 0;
        for (int x = t.Left - shift; x < t.Right; x += tile.cx)
            ImagePack()->DrawImageAt(&c, x, t.Top, barIndex);
    } else if (FBarAnime) {
        const int shift = FPosition % tile.cy;
        for (int y = t.Top - shift; y < t.Bottom; y += tile.cy)
            ImagePack()->DrawImageAt(&c, t.Left, y, barIndex);
    } else {
        const int topIndex = FImageIndex.GetValue(TBSBImageIndex::BarTopLft);
        const int bottomIndex = FImageIndex.GetValue(TBSBImageIndex::BarBtmRit);
        const TSize top = PictureSize(TBSBImageIndex::BarTopLft),
                    bottom = PictureSize(TBSBImageIndex::BarBtmRit);
        int y = t.Top;
        if (top.cy > 0) {
            ImagePack()->DrawImageAt(&c, t.Left, y, topIndex);
            y += top.cy;
        }
        const int end = t.Bottom - bottom.cy;
        c.SaveDC();
        // Tiles stop where the end picture begins. For a track from 16 to 105 with end pictures of
        // 10 and tiles of 20, they start at 26, 46, 66 and 86, and the last is cut at 95.
        c.IntersectClipRect(t.Left, t.Top, t.Right, end);
        for (; y < end; y += tile.cy) ImagePack()->DrawImageAt(&c, t.Left, y, barIndex);
        // The narrower clip has to go first, or the end picture below it would be cut away.
        c.RestoreDC(-1);
        if (bottom.cy >= 1) ImagePack()->DrawImageAt(&c, t.Left, end, bottomIndex);
    }
}

} // namespace pemtrix
