/*
 * Draws and drives a paint box, a label, a panel, a scroll bar, a scroll box and a spin button.
 * Property setters store a value and ask for a repaint, and Paint builds the picture from the
 * fields, with Frame3D drawing the bevels. The scroll bar and the spin button act at once on a
 * press, then repeat through a timer until the release. The scroll box holds two scroll bars, and
 * position changes travel both ways between them, ending where a setter finds its value unchanged.
 */
#include "platform/controls/StdCtrls.h"

#include <algorithm>

namespace pemtrix {

const TTypeInfo* AlignmentTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    return t;
}
const TTypeInfo* BevelCutTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    return t;
}
const TTypeInfo* ScrollBarKindTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TScrollBarKind", {"sbHorizontal", "sbVertical"});
    return t;
}

namespace {
const TTypeInfo* TextLayoutTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    return t;
}
} // namespace

// Each turn draws a one-pixel ring and shrinks r by one on each side, so the caller gets back the
// inner area. From (0, 0, 10, 10) the first turn lowers Right and Bottom to 9, draws the ring and
// leaves (1, 1, 9, 9). A width of 0 leaves r as it was, though the pen settings still change.
void Frame3D(TCanvas& c, TRect& r, TColor topLeft, TColor bottomRight, int width) {
    c.Pen()->SetWidth(1);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetMode(TPenMode::pmCopy);
    for (int i = 0; i < width; ++i) {
        --r.Bottom;
        --r.Right;
        c.Pen()->SetColor(FixedColorToRGB(topLeft));
        c.Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
        c.Pen()->SetColor(FixedColorToRGB(bottomRight));
        c.Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left - 1, r.Bottom}});
        InflateRect(r, -1, -1);
        ++r.Bottom;
        ++r.Right;
    }
}

// ---- TPaintBox ---------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TControl(AOwner) {
    // Paint fills nothing itself, so Qt has to clear the background that TControl's constructor
    // told it to leave alone.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    resize(105, 105);
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TPaintBox::DeclareProperties(TPropertyBuilder<TPaintBox>& p) {
    p.Color("Color", &TPaintBox::Color, &TPaintBox::SetColor).Default(clBtnFace);
    p.Object("Font", &TPaintBox::Font, &TPaintBox::SetFont);
}

void TPaintBox::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Invalidate();
}

void TPaintBox::Paint(TCanvas& Canvas) {
    Canvas.SetFont(FFont);
    Canvas.Brush()->SetColor(FixedColorToRGB(FColor));
    if (OnPaint) OnPaint(this, Canvas);
}

// ---- TCustomLabel ------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TControl(AOwner) {
    resize(65, 17);
    FFont.OnChange = [this](TObject*) {
        AdjustSize();
        Invalidate();
    };
}

void TCustomLabel::DeclareProperties(TPropertyBuilder<TCustomLabel>& p) {
    p.Enum("Alignment", AlignmentTypeInfo(), &TCustomLabel::Alignment, &TCustomLabel::SetAlignment)
        .Default(taLeftJustify);
    p.Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
    p.Str("Caption", &TCustomLabel::Caption, &TCustomLabel::SetCaption);
    p.Color("Color", &TCustomLabel::Color, &TCustomLabel::SetColor).Default(clBtnFace);
    p.Object("Font", &TCustomLabel::Font, &TCustomLabel::SetFont);
    p.Enum("Layout", TextLayoutTypeInfo(), &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
    p.Bool("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
    p.Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
    p.Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
}

void TCustomLabel::SetColor(TColor v) {
    FColor = v;
    Invalidate();
}
void TCustomLabel::SetAlignment(TAlignment v) {
    FAlignment = v;
    Invalidate();
}
void TCustomLabel::SetLayout(TTextLayout v) {
    FLayout = v;
    Invalidate();
}
// With wrapping on, AdjustSize returns at once and the label keeps its size; turning it off lets
// an auto-sized label fit its text again.
void TCustomLabel::SetWordWrap(bool v) {
    FWordWrap = v;
    AdjustSize();
    Invalidate();
}
void TCustomLabel::SetTransparent(bool v) {
    FTransparent = v;
    // A transparent label does not fill its area, so Qt must draw what lies behind it; an opaque
    // one is filled in Paint and needs no clearing.
    setAttribute(Qt::WA_OpaquePaintEvent, !v);
    setAttribute(Qt::WA_NoSystemBackground, !v);
    Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool v) {
    FShowAccelChar = v;
    Invalidate();
}
void TCustomLabel::SetAutoSize(bool v) {
    FAutoSize = v;
    AdjustSize();
}

// Measuring and drawing both start from these flags, so AdjustSize and Paint agree about tabs,
// wrapping and ampersands. DT_NOPREFIX makes an ampersand plain text instead of a mark for the
// next letter.
uint32_t TCustomLabel::TextFlags() const {
    uint32_t f = DT_EXPANDTABS;
    f |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    if (FWordWrap) f |= DT_WORDBREAK;
    if (!FShowAccelChar) f |= DT_NOPREFIX;
    return f;
}

void TCustomLabel::AdjustSize() {
    if (!FAutoSize || FWordWrap || Caption().empty()) return;
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas c(&scratch);
    c.SetFont(FFont);
    // DT_CALCRECT only measures and writes the extent into r, so a one-pixel image is enough, and
    // the width of 32767 leaves a line plenty of room.
    TRect r = Rect(0, 0, 32767, 0);
    c.DrawText(Caption(), r, TextFlags() | DT_CALCRECT);
    setFixedSize(std::max(0, r.Right), std::max(0, r.Bottom));
    // setFixedSize resizes the widget but also pins its minimum and maximum; lifting the limits
    // lets later bounds or alignment change the size again.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TCustomLabel::Paint(TCanvas& c) {
    if (!FTransparent) {
        c.Brush()->SetColor(FixedColorToRGB(FColor));
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.FillRect(ClientRect());
    }
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.SetFont(FFont);
    c.Font()->SetColor(FixedColorToRGB(FFont.Color()));
    TRect r = ClientRect();
    if (FLayout != tlTop) {
        // Measuring overwrites the rectangle, so it works on a copy. With a client height of 40
        // and text 16 high, tlBottom starts at 40 - 16 = 24 and tlCenter at (0 + 40 - 16) / 2 =
        // 12.
        TRect calc = r;
        c.DrawText(Caption(), calc, TextFlags() | DT_CALCRECT);
        const int h = calc.Bottom - calc.Top;
        r.Top = FLayout == tlBottom ? r.Bottom - h : (r.Top + r.Bottom - h) / 2;
    }
    if (!Enabled()) c.Font()->SetColor(FixedColorToRGB(clGrayText));
    c.DrawText(Caption(), r, TextFlags());
}

// ---- TCustomPanel ------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TControl(AOwner) {
    resize(185, 41);
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TCustomPanel::DeclareProperties(TPropertyBuilder<TCustomPanel>& p) {
    p.Enum("Alignment", AlignmentTypeInfo(), &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
        .Default(taCenter);
    p.Enum("BevelInner", BevelCutTypeInfo(), &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
        .Default(bvNone);
    p.Enum("BevelOuter", BevelCutTypeInfo(), &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
        .Default(bvRaised);
    p.Int("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1);
    p.Int("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth).Default(0);
    p.Str("Caption", &TCustomPanel::Caption, &TCustomPanel::SetCaption);
    p.Color("Color", &TCustomPanel::Color, &TCustomPanel::SetColor).Default(clBtnFace);
    p.Object("Font", &TCustomPanel::Font, &TCustomPanel::SetFont);
    p.Bool("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint).Default(true);
}

void TCustomPanel::SetColor(TColor v) {
    FColor = v;
    Invalidate();
}
void TCustomPanel::SetBevelInner(TBevelCut v) {
    FBevelInner = v;
    Invalidate();
}
void TCustomPanel::SetBevelOuter(TBevelCut v) {
    FBevelOuter = v;
    Invalidate();
}
void TCustomPanel::SetBevelWidth(int v) {
    FBevelWidth = std::max(1, v);
    Invalidate();
}
void TCustomPanel::SetBorderWidth(int v) {
    FBorderWidth = std::max(0, v);
    Invalidate();
}
void TCustomPanel::SetAlignment(TAlignment v) {
    FAlignment = v;
    Invalidate();
}

// Works inwards: each ring shrinks r before the next is drawn. With a raised outer bevel of 1, a
// BorderWidth of 2 and a lowered inner bevel of 1, a 185 by 41 panel keeps (4, 4, 181, 37) for the
// fill and the caption.
void TCustomPanel::Paint(TCanvas& c) {
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        const TColor tl = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor br = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        Frame3D(c, r, tl, br, FBevelWidth);
    };
    bevel(FBevelOuter);
    Frame3D(c, r, FColor, FColor, FBorderWidth);
    bevel(FBevelInner);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(FColor));
    c.FillRect(r);
    if (Caption().empty()) return;
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.SetFont(FFont);
    c.Font()->SetColor(FixedColorToRGB(FFont.Color()));
    const uint32_t align = FAlignment == taRightJustify ? DT_RIGHT
                           : FAlignment == taCenter     ? DT_CENTER
                                                        : DT_LEFT;
    c.DrawText(Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | align);
}

// ---- TScrollBar --------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TControl(AOwner), FTimer(CreateControlTimer()) {
    resize(121, 16);
    FTimer->OnTimer = [this] { Tick(); };
}

TScrollBar::~TScrollBar() {
    // The timer's callback captures this, so it must not fire once the bar is gone.
    FTimer->Stop();
}

void TScrollBar::DeclareProperties(TPropertyBuilder<TScrollBar>& p) {
    p.Enum("Kind", ScrollBarKindTypeInfo(), &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
    p.Int("LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1);
    p.Int("Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
    p.Int("Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
    p.Int("Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
    p.Int("SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1);
    p.Event("OnChange", &TScrollBar::OnChange);
}

void TScrollBar::SetKind(TScrollBarKind v) {
    if (v == FKind) return;
    FKind = v;
    SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

// The two limits do not cross: raising Min above Max lifts Max too, and SetMax stops at Min.
// Running SetPosition again pulls the position into the new range, so lowering Max from 100 to 50
// at position 80 gives 50 and fires OnChange.
void TScrollBar::SetMin(int v) {
    FMin = v;
    if (FMax < FMin) FMax = FMin;
    SetPosition(FPosition);
    Invalidate();
}

void TScrollBar::SetMax(int v) {
    FMax = std::max(v, FMin);
    SetPosition(FPosition);
    Invalidate();
}

void TScrollBar::SetPosition(int v) {
    v = std::clamp(v, FMin, std::max(FMin, FMax));
    // This test ends the round trip with TScrollBox, whose OnChange handler sets the same position
    // again. The field is stored before the event, so a handler reads the new value.
    if (v == FPosition) return;
    FPosition = v;
    Invalidate();
    if (OnChange) OnChange(this);
}

int TScrollBar::ArrowSize() const {
    const int len = FKind == sbVertical ? Height() : Width();
    const int across = FKind == sbVertical ? Width() : Height();
    // Half the length is the limit, so on a very short bar the arrows meet but do not overlap: 20
    // by 16 gives 10 each.
    return std::min(across, len / 2);
}

// The thumb's length does not depend on the range; it slides over the track between the arrows. At
// 121 by 16 the arrows take 16 each, the track is 89 and the thumb 16, so position 50 of 0 to 100
// lies at 16 + 50 * 73 / 100 = 52. An empty rectangle means an empty range or too short a track,
// and Paint and MouseDown test for it. The 64-bit product keeps a wide range from overflowing.
TRect TScrollBar::ThumbRect() const {
    const int a = ArrowSize();
    const int len = (FKind == sbVertical ? Height() : Width()) - 2 * a;
    const int across = FKind == sbVertical ? Width() : Height();
    const int thumb = std::min(len, std::max(8, across));
    if (FMax <= FMin || len <= thumb) return {};
    const int at = a + int(int64_t(FPosition - FMin) * (len - thumb) / (FMax - FMin));
    return FKind == sbVertical ? Rect(0, at, across, at + thumb) : Rect(at, 0, at + thumb, across);
}

void TScrollBar::Paint(TCanvas& c) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(0xE0E0E0);
    c.FillRect(ClientRect());
    const int a = ArrowSize();
    auto button = [&](TRect r, bool first) {
        c.Brush()->SetColor(FixedColorToRGB(clBtnFace));
        c.FillRect(r);
        // Frame3D shrinks its rectangle and leaves its own pen colour behind, so it gets a copy
        // and the arrow's pen is set afterwards.
        TRect f = r;
        Frame3D(c, f, clBtnHighlight, clBtnShadow, 1);
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, s = std::max(1, a / 4);
        c.Brush()->SetColor(Enabled() ? 0 : FixedColorToRGB(clGrayText));
        c.Pen()->SetColor(c.Brush()->Color());
        std::vector<TPoint> tri;
        if (FKind == sbVertical)
            tri = first
                      ? std::vector<TPoint>{{cx - s, cy + s / 2}, {cx + s, cy + s / 2}, {cx, cy - s / 2 - 1}}
                      : std::vector<TPoint>{{cx - s, cy - s / 2}, {cx + s, cy - s / 2}, {cx, cy + s / 2 + 1}};
        else
            tri = first
                      ? std::vector<TPoint>{{cx + s / 2, cy - s}, {cx + s / 2, cy + s}, {cx - s / 2 - 1, cy}}
                      : std::vector<TPoint>{{cx - s / 2, cy - s}, {cx - s / 2, cy + s}, {cx + s / 2 + 1, cy}};
        c.Polygon(tri);
    };
    if (FKind == sbVertical) {
        button(Rect(0, 0, Width(), a), true);
        button(Rect(0, Height() - a, Width(), Height()), false);
    } else {
        button(Rect(0, 0, a, Height()), true);
        button(Rect(Width() - a, 0, Width(), Height()), false);
    }
    TRect t = ThumbRect();
    if (!IsRectEmpty(t)) {
        c.Brush()->SetColor(FixedColorToRGB(clBtnFace));
        c.FillRect(t);
        Frame3D(c, t, clBtnHighlight, clBtnShadow, 1);
    }
}

// The press is sorted by where it falls along the bar. At 121 by 16 and position 50 the thumb
// covers 52 to 68: a press at 5 steps back by SmallChange, 110 steps forward by it, 30 goes back
// by LargeChange and 60 starts a drag, which only records its origin. A step is taken at once and
// the timer then repeats it.
void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    const int a = ArrowSize();
    const int p = FKind == sbVertical ? Y : X;
    const int len = FKind == sbVertical ? Height() : Width();
    const TRect t = ThumbRect();
    const int t0 = FKind == sbVertical ? t.Top : t.Left, t1 = FKind == sbVertical ? t.Bottom : t.Right;
    FStep = 0;
    if (p < a)
        FStep = -FSmallChange;
    else if (p >= len - a)
        FStep = FSmallChange;
    else if (!IsRectEmpty(t) && p >= t0 && p < t1) {
        FDragFrom = p;
        FDragPos = FPosition;
    } else if (!IsRectEmpty(t))
        FStep = p < t0 ? -FLargeChange : FLargeChange;
    if (FStep) {
        SetPosition(FPosition + FStep);
        FTimer->Start(400);
    }
}

void TScrollBar::Tick() {
    // The first tick ends the longer wait of 400 and switches to 100. At either end SetPosition
    // clamps, so further ticks change nothing.
    if (FTimer->Interval() != 100) FTimer->Start(100);
    SetPosition(FPosition + FStep);
}

void TScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
    TControl::MouseMove(Shift, X, Y);
    if (FDragFrom < 0) return;
    const TRect t = ThumbRect();
    const int span = (FKind == sbVertical ? Height() - (t.Bottom - t.Top) : Width() - (t.Right - t.Left)) -
                     2 * ArrowSize();
    if (span <= 0) return;
    const int d = (FKind == sbVertical ? Y : X) - FDragFrom;
    // Counted from the position at the press, so rounding errors do not add up. With a span of 121
    // - 16 - 32 = 73 and a range of 100, a move of 10 pixels adds 1000 / 73 = 13.
    SetPosition(FDragPos + int(int64_t(d) * (FMax - FMin) / span));
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FTimer->Stop();
    FStep = 0;
    FDragFrom = -1;
    TControl::MouseUp(Button, Shift, X, Y);
}

// ---- TScrollBox --------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TControl(AOwner) {
    resize(185, 41);
    // Parenting the bars to the box makes Qt delete them with it. Their OnChange handlers are set
    // last, so the setup does not call back into the box.
    FHBar = new TScrollBar();
    FVBar = new TScrollBar();
    FVBar->SetKind(sbVertical);
    for (TScrollBar* b : {FHBar, FVBar}) {
        b->SetParent(this);
        b->SetVisible(false);
        b->SetSmallChange(8);
    }
    FHBar->OnChange = [this](TObject*) { SetHorzPosition(FHBar->Position()); };
    FVBar->OnChange = [this](TObject*) { SetVertPosition(FVBar->Position()); };
}

void TScrollBox::DeclareProperties(TPropertyBuilder<TScrollBox>& p) {
    p.Color("Color", &TScrollBox::Color, &TScrollBox::SetColor).Default(clBtnFace);
}

void TScrollBox::SetColor(TColor v) {
    FColor = v;
    Invalidate();
}

int TScrollBox::ClientWidthEx() const {
    return Width() - (FVBar->Visible() ? FVBar->Width() : 0);
}
int TScrollBox::ClientHeightEx() const {
    return Height() - (FHBar->Visible() ? FHBar->Height() : 0);
}

void TScrollBox::ScrollChildren(int dx, int dy) {
    for (QObject* o : children()) {
        if (IsBar(o)) continue;
        if (auto* w = qobject_cast<QWidget*>(o)) w->move(w->x() + dx, w->y() + dy);
    }
}

// With a range of 500 and 200 visible, v is held to 0 to 300. Children move by the difference
// between old and new offset. FHorz is stored before the bar is told, because the bar's OnChange
// leads back here and has to find v unchanged.
void TScrollBox::SetHorzPosition(int v) {
    v = std::clamp(v, 0, std::max(0, FHorzRange - ClientWidthEx()));
    if (v == FHorz) return;
    ScrollChildren(FHorz - v, 0);
    FHorz = v;
    FHBar->SetPosition(v);
}

void TScrollBox::SetVertPosition(int v) {
    v = std::clamp(v, 0, std::max(0, FVertRange - ClientHeightEx()));
    if (v == FVert) return;
    ScrollChildren(0, FVert - v);
    FVert = v;
    FVBar->SetPosition(v);
}

void TScrollBox::ScaleBy(int M, int D) {
    if (D == 0) return;
    for (QObject* o : children()) {
        if (IsBar(o)) continue;
        if (auto* w = qobject_cast<QWidget*>(o)) {
            // Edges are scaled instead of sizes, so neighbours stay joined. At 4 / 3 a child from
            // 5 to 10 becomes 7 to 13, and the next one starts at 13; scaling the width of 5 alone
            // would give 7 and an overlap of one pixel.
            const int l = MulDiv(w->x(), M, D), t = MulDiv(w->y(), M, D);
            const int r = MulDiv(w->x() + w->width(), M, D), b = MulDiv(w->y() + w->height(), M, D);
            w->setGeometry(l, t, std::max(0, r - l), std::max(0, b - t));
        }
    }
    UpdateScrollBars();
}

void TScrollBox::UpdateScrollBars() {
    if (FUpdating) return;
    FUpdating = true;
    int right = 0, bottom = 0;
    for (QObject* o : children()) {
        if (IsBar(o)) continue;
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden()) {
            // Adding the offset undoes the scrolling, so the range does not depend on the present
            // position.
            right = std::max(right, w->x() + w->width() + FHorz);
            bottom = std::max(bottom, w->y() + w->height() + FVert);
        }
    }
    FHorzRange = right;
    FVertRange = bottom;
    const int bar = 16;
    bool needV = bottom > Height(), needH = right > Width();
    // One bar can make the other necessary. In a 200 by 100 box with content of 190 by 120, the
    // vertical bar leaves 200 - 16 = 184, less than 190, so both are shown.
    if (needV && !needH) needH = right > Width() - bar;
    if (needH && !needV) needV = bottom > Height() - bar;
    // Visibility and bounds come before SetMax, since ClientWidthEx and ClientHeightEx subtract
    // the visible bars.
    FHBar->SetVisible(needH);
    FVBar->SetVisible(needV);
    FHBar->SetBounds(0, Height() - bar, Width() - (needV ? bar : 0), bar);
    FVBar->SetBounds(Width() - bar, 0, bar, Height() - (needH ? bar : 0));
    FHBar->SetMax(std::max(0, FHorzRange - ClientWidthEx()));
    FVBar->SetMax(std::max(0, FVertRange - ClientHeightEx()));
    FHBar->SetLargeChange(std::max(1, ClientWidthEx() * 9 / 10));
    FVBar->SetLargeChange(std::max(1, ClientHeightEx() * 9 / 10));
    FHBar->raise();
    FVBar->raise();
    FUpdating = false;
    // Holds the offsets within the new ranges, so children shift back when the box has outgrown
    // the scrolled content.
    SetHorzPosition(FHorz);
    SetVertPosition(FVert);
}

void TScrollBox::Paint(TCanvas& c) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(FColor));
    c.FillRect(ClientRect());
}

void TScrollBox::Resize() {
    UpdateScrollBars();
    TControl::Resize();
}

// ---- TSpinButton -------------------------------------------------------------------------------

TSpinButton::TSpinButton(TComponent* AOwner) : TControl(AOwner), FTimer(CreateControlTimer()) {
    resize(20, 25);
    setFocusPolicy(Qt::NoFocus);
    FTimer->OnTimer = [this] {
        if (FTimer->Interval() != 100) FTimer->Start(100);
        Fire();
    };
}

TSpinButton::~TSpinButton() {
    FTimer->Stop();
}

void TSpinButton::Fire() {
    if (FPressed > 0 && OnUpClick) OnUpClick(this);
    if (FPressed < 0 && OnDownClick) OnDownClick(this);
}

void TSpinButton::Paint(TCanvas& c) {
    // An odd height gives the lower half the extra pixel: 25 splits into 12 and 13. MouseDown
    // divides the height the same way, so the drawn halves match the ones that react.
    const int half = Height() / 2;
    auto part = [&](TRect r, bool up, bool pressed) {
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.Brush()->SetColor(FixedColorToRGB(clBtnFace));
        c.FillRect(r);
        TRect f = r;
        Frame3D(c, f, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, 1);
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        const TColor ink = Enabled() ? 0 : FixedColorToRGB(clGrayText);
        c.Pen()->SetColor(ink);
        c.Brush()->SetColor(ink);
        if (up)
            c.Polygon({{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}});
        else
            c.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
    };
    part(Rect(0, 0, Width(), half), true, FPressed > 0);
    part(Rect(0, half, Width(), Height()), false, FPressed < 0);
}

void TSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    if (FFocusControl) FFocusControl->setFocus(Qt::MouseFocusReason);
    FPressed = Y < Height() / 2 ? 1 : -1;
    // Repaint draws at once, so the button looks pressed before the click handler runs; Invalidate
    // would only schedule the drawing.
    Repaint();
    Fire();
    FTimer->Start(400);
}

void TSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FTimer->Stop();
    FPressed = 0;
    Invalidate();
    TControl::MouseUp(Button, Shift, X, Y);
}

} // namespace pemtrix
