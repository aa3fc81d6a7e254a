/*
 * Paints and shapes the program's custom panels on a canvas, and hosts forms and pictures inside
 * them. A property setter typically stores its value, recomputes the geometry or window mask that
 * depends on it, and asks for a repaint; Paint then draws from that stored geometry. Fonts, pens,
 * brushes, line lists and pictures are handed out as mutable objects, so their OnChange hooks
 * bring edits made directly on them back to the owning control. Where a mask and a drawing
 * describe the same outline, as in the shadow panel and the tab strip, the two must be changed
 * together. Layout derived from the control's size is recomputed in Resize.
 */
#include "framework/controls/UPanels.h"

#include "framework/UAppFrame.h"
#include "framework/UHookComponent.h"
#include "framework/USupportUtil.h"
#include "framework/controls/FMessage.h"
#include "platform/formats/JpegImage.h"
#include "platform/streaming/ComponentStream.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace pemtrix {

// The names stand in the order of the TAlignmentEx enumerators, so a new enumerator needs its name
// at the same position here.
const TTypeInfo* AlignmentExTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("TAlignmentEx", {"taeLeftJustify", "taeRightJustify", "taeCenter", "taeLeftRight"});
    return t;
}

namespace {

void UseBrush(TCanvas& c, const TBrush& b) {
    c.Brush()->SetColor(FixedColorToRGB(b.Color()));
    c.Brush()->SetStyle(b.Style());
}

void UsePen(TCanvas& c, const TPen& p) {
    c.Pen()->SetColor(FixedColorToRGB(p.Color()));
    c.Pen()->SetWidth(p.Width());
    c.Pen()->SetStyle(p.Style());
    c.Pen()->SetMode(p.Mode());
}

// The colour is set after SetFont, because the assignment brings the font's own unconverted colour
// with it.
void UseFont(TCanvas& c, const TFont& f) {
    c.SetFont(f);
    c.Font()->SetColor(FixedColorToRGB(f.Color()));
}

} // namespace

// ---- TShadowPanel ------------------------------------------------------------------------------

TShadowPanel::TShadowPanel(TComponent* AOwner) : TPaintPanel(AOwner) {
    // Font and Pen give out pointers to the members, so a caller can change them without passing
    // through SetFont or SetPen; these hooks repaint in that case too.
    FFont.OnChange = [this](TObject*) { Invalidate(); };
    FPen.OnChange = [this](TObject*) { Invalidate(); };
}

void TShadowPanel::DeclareProperties(TPropertyBuilder<TShadowPanel>& p) {
    p.Str("Caption", &TShadowPanel::Caption, &TShadowPanel::SetCaption);
    p.Object("Font", &TShadowPanel::Font, &TShadowPanel::SetFont);
    p.Object("Pen", &TShadowPanel::Pen, &TShadowPanel::SetPen);
    p.Bool("Shadow", &TShadowPanel::Shadow, &TShadowPanel::SetShadow);
    p.Color("ShadowColor", &TShadowPanel::ShadowColor, &TShadowPanel::SetShadowColor);
    p.Int("ShadowWidth", &TShadowPanel::ShadowWidth, &TShadowPanel::SetShadowWidth);
    p.Enum("Alignment", AlignmentExTypeInfo(), &TShadowPanel::Alignment, &TShadowPanel::SetAlignment);
}

void TShadowPanel::SetFont(TFont* v) {
    FFont.Assign(*v);
    Invalidate();
}
void TShadowPanel::SetPen(TPen* v) {
    FPen.Assign(*v);
    Invalidate();
}
void TShadowPanel::SetShadow(bool v) {
    FShadow = v;
    UpdateRegion();
    Invalidate();
}
void TShadowPanel::SetShadowColor(TColor v) {
    FShadowColor = v;
    Invalidate();
}
void TShadowPanel::SetShadowWidth(int v) {
    FShadowWidth = v;
    UpdateRegion();
    Invalidate();
}
void TShadowPanel::SetAlignment(TAlignmentEx v) {
    FAlignment = v;
    Invalidate();
}

// Masks off the two corners that neither the frame nor its shadow covers. With a panel of 100 x 50
// and a shadow of 2, the union of (0,0) and (2,2), both 98 x 48, leaves out a 2 x 2 square at the
// top right and at the bottom left. The old mask is cleared first, so that the early return leaves
// a plain rectangle. The sizes are held at 0 or more for a shadow wider than the panel.
void TShadowPanel::UpdateRegion() {
    clearMask();
    FHasRegion = false;
    const int sw = FShadowWidth;
    if (!FShadow || sw == 0) return;
    QRegion r(0, 0, std::max(0, Width() - sw), std::max(0, Height() - sw));
    r = r.united(QRegion(sw, sw, std::max(0, Width() - sw), std::max(0, Height() - sw)));
    setMask(r);
    FHasRegion = true;
}

void TShadowPanel::Resize() {
    UpdateRegion();
    TPaintPanel::Resize();
}

std::string TShadowPanel::GetCaptionLine(int N) const {
    const std::string& s = Caption();
    size_t at = 0;
    for (int i = 0; i < N; ++i) {
        const size_t lf = s.find('\n', at);
        if (lf == std::string::npos) return {};
        at = lf + 1;
    }
    const std::string rest = s.substr(at);
    return rest.substr(0, rest.find('\r'));
}

// The rectangle is a copy, so insetting it by the pen width to keep the text off the frame does
// not reach the caller. For r from 0 to 100, a pen of 1 and a text 20 wide, centring gives x = 1 +
// (98 - 20) / 2 = 40. Left and right alignment keep 2 more pixels from the frame.
void TShadowPanel::DrawCaptionLine(TCanvas& c, TAlignmentEx a, const std::string& text, TRect r, int pw) {
    InflateRect(r, -pw, -pw);
    const TSize e = c.TextExtent(text);
    int x;
    if (a == taeRightJustify)
        x = r.Right - e.cx - 2;
    else if (a == taeCenter)
        x = r.Left + (r.Right - r.Left - e.cx) / 2;
    else
        x = r.Left + 2;
    const int y = r.Top + (r.Bottom - r.Top - e.cy) / 2;
    c.TextRect(r, x, y, text);
}

void TShadowPanel::Paint(TCanvas& c) {
    UsePen(c, FPen);
    UseBrush(c, *Brush());
    // A handler replaces the whole drawing, shadow and caption included, but starts with the
    // panel's pen and brush already on the canvas.
    if (OnPaint) {
        OnPaint(this, c);
        return;
    }
    int w = Width(), h = Height();
    if (FShadow) {
        c.Brush()->SetColor(FixedColorToRGB(FShadowColor));
        // The shadow is filled as one rectangle moved down and right; the frame drawn next covers
        // all of it but the strips along the right and bottom edges. The brush colour has to be
        // put back before that frame is drawn.
        c.FillRect(Rect(FShadowWidth, FShadowWidth, Width(), Height()));
        c.Brush()->SetColor(FixedColorToRGB(Brush()->Color()));
        w -= FShadowWidth;
        h -= FShadowWidth;
    }
    c.Rectangle(0, 0, w, h);
    if (Caption().empty()) return;
    UseFont(c, FFont);
    const TRect r = Rect(0, 0, w, h);
    const int pw = FPen.Width();
    if (FAlignment == taeLeftRight) {
        DrawCaptionLine(c, taeLeftJustify, GetCaptionLine(0), r, pw);
        if (Caption().find('\n') != std::string::npos) {
            const std::string second = GetCaptionLine(1);
            TRect r2 = r;
            // Narrows the second line's rectangle to its text, so that it takes no more of the
            // first line's room than needed. With w = 100, a text 30 wide and a pen of 1, Left is
            // 64, the inset makes it 65, and the right-aligned text starts at 99 - 30 - 2 = 67.
            r2.Left = w - c.TextWidth(second) - 2 * pw - 4;
            DrawCaptionLine(c, taeRightJustify, second, r2, pw);
        }
    } else {
        DrawCaptionLine(c, FAlignment, Caption(), r, pw);
    }
}

// ---- TPanelEx ----------------------------------------------------------------------------------

TPanelEx::TPanelEx(TComponent* AOwner) : TPaintPanel(AOwner) {
    FHighlight.SetColor(clBtnHighlight);
    FShadowBrush.SetColor(clBtnShadow);
    FBorder.SetColor(clBtnFace);
    Brush()->SetColor(clBtnFace);
    // The brush setters only assign, and the getters give out the brushes themselves, so
    // repainting after a brush change relies on these hooks.
    for (TBrush* b : {static_cast<TBrush*>(&FHighlight), static_cast<TBrush*>(&FShadowBrush),
                      static_cast<TBrush*>(&FBorder)})
        b->OnChange = [this](TObject*) { BrushChanged(); };
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TPanelEx::DeclareProperties(TPropertyBuilder<TPanelEx>& p) {
    p.Object("HighlightBrush", &TPanelEx::HighlightBrush, &TPanelEx::SetHighlightBrush);
    p.Object("ShadowBrush", &TPanelEx::ShadowBrush, &TPanelEx::SetShadowBrush);
    p.Object("BorderBrush", &TPanelEx::BorderBrush, &TPanelEx::SetBorderBrush);
    // The defaults from here to BorderStyle repeat the initial values of the members; change the
    // two together.
    p.Enum("Alignment", AlignmentTypeInfo(), &TPanelEx::Alignment, &TPanelEx::SetAlignment).Default(taCenter);
    p.Enum("BevelInner", BevelCutTypeInfo(), &TPanelEx::BevelInner, &TPanelEx::SetBevelInner).Default(bvNone);
    p.Enum("BevelOuter", BevelCutTypeInfo(), &TPanelEx::BevelOuter, &TPanelEx::SetBevelOuter)
        .Default(bvRaised);
    p.Int("BevelWidth", &TPanelEx::BevelWidth, &TPanelEx::SetBevelWidth).Default(1);
    p.Int("BorderWidth", &TPanelEx::BorderWidth, &TPanelEx::SetBorderWidth).Default(0);
    p.Enum("BorderStyle", EnumTypeInfo("TBorderStyle", {"bsNone", "bsSingle"}), &TPanelEx::BorderStyle,
           &TPanelEx::SetBorderStyle)
        .Default(0);
    p.Str("Caption", &TPanelEx::Caption, &TPanelEx::SetCaption);
    p.Object("Font", &TPanelEx::Font, &TPanelEx::SetFont);
}

void TPanelEx::SetAlignment(TAlignment v) {
    StoreAndRepaint(FAlignment, v);
}
void TPanelEx::SetBevelInner(TBevelCut v) {
    StoreAndRepaint(FBevelInner, v);
}
void TPanelEx::SetBevelOuter(TBevelCut v) {
    StoreAndRepaint(FBevelOuter, v);
}
void TPanelEx::SetBevelWidth(int v) {
    StoreAndRepaint(FBevelWidth, v);
}
void TPanelEx::SetBorderWidth(int v) {
    StoreAndRepaint(FBorderWidth, v);
}
void TPanelEx::SetBorderStyle(int v) {
    StoreAndRepaint(FBorderStyle, v);
}

// Draws a frame n pixels thick just inside r and shrinks r to what is left, so successive calls
// nest. Two six-cornered polygons, one for the left and top and one for the right and bottom, meet
// along the diagonals of the bottom left and top right corners. For r = (0,0,100,50) and n = 2 the
// inner rectangle is (2,2,98,48). With n = 0, r stays as it was and the polygons enclose no area.
void TPanelEx::DrawFrame(TCanvas& c, TRect& r, TBrush& tl, TBrush& br, int n) {
    const TRect o = r;
    TRect i = r;
    InflateRect(i, -n, -n);
    r = i;
    // Without an outline the polygons cover only their own area; a visible pen would draw lines
    // along the seams. The solid style is set again at the end.
    c.Pen()->SetStyle(TPenStyle::psClear);
    UseBrush(c, tl);
    c.Polygon({{o.Left, o.Bottom},
               {o.Left, o.Top},
               {o.Right, o.Top},
               {i.Right, i.Top},
               {i.Left, i.Top},
               {i.Left, i.Bottom}});
    UseBrush(c, br);
    c.Polygon({{o.Left, o.Bottom},
               {o.Right, o.Bottom},
               {o.Right, o.Top},
               {i.Right, i.Top},
               {i.Right, i.Bottom},
               {i.Left, i.Bottom}});
    c.Pen()->SetStyle(TPenStyle::psSolid);
}

void TPanelEx::Paint(TCanvas& c) {
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        // A lowered bevel is a raised one with the light and dark brushes exchanged. Any cut other
        // than bvNone and bvLowered is drawn as raised.
        if (cut == bvLowered)
            DrawFrame(c, r, FShadowBrush, FHighlight, FBevelWidth);
        else
            DrawFrame(c, r, FHighlight, FShadowBrush, FBevelWidth);
    };
    // The order matters, because the calls share r by reference: outer bevel, border, inner bevel,
    // and then the fill of the area that remains.
    bevel(FBevelOuter);
    DrawFrame(c, r, FBorder, FBorder, FBorderWidth);
    bevel(FBevelInner);
    FillWithBrush(c, r);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    UseFont(c, FFont);
    // Reduces r to a band one text line high in the middle, measured on a fixed letter so that the
    // position does not depend on the caption. For r from 1 to 49 and a height of 13, Top becomes
    // (1 + 49 - 13) / 2 = 18 and Bottom 31.
    const int t = c.TextHeight("W");
    r.Top = (r.Top + r.Bottom - t) / 2;
    r.Bottom = r.Top + t;
    const uint32_t align = FAlignment == taRightJustify ? DT_RIGHT
                           : FAlignment == taCenter     ? DT_CENTER
                                                        : DT_LEFT;
    c.DrawText(Caption(), r, DT_EXPANDTABS | DT_VCENTER | align);
}

// ---- TTabbedPanel ------------------------------------------------------------------------------

TTabbedPanel::TTabbedPanel(TComponent* AOwner) : TPaintPanel(AOwner) {
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TTabbedPanel::DeclareProperties(TPropertyBuilder<TTabbedPanel>& p) {
    p.Int("StartMargin", &TTabbedPanel::StartMargin, &TTabbedPanel::SetStartMargin);
    p.Int("EndMargin", &TTabbedPanel::EndMargin, &TTabbedPanel::SetEndMargin);
    p.Int("TabIndex", &TTabbedPanel::TabIndex, &TTabbedPanel::SetTabIndex);
    p.Object("Tabs", &TTabbedPanel::Tabs, &TTabbedPanel::SetTabs);
    p.Object("Font", &TTabbedPanel::Font, &TTabbedPanel::SetFont);
    p.Color("BackgroundColor", &TTabbedPanel::BackgroundColor, &TTabbedPanel::SetBackgroundColor)
        .Stored(false);
    p.Color("SelectedColor", &TTabbedPanel::SelectedColor, &TTabbedPanel::SetSelectedColor);
    p.Color("UnSelectedColor", &TTabbedPanel::UnSelectedColor, &TTabbedPanel::SetUnSelectedColor);
    p.Event("OnChange", &TTabbedPanel::OnChange);
}

// The rectangles are rebuilt explicitly, because RebuildWhenStale notices only a changed number of
// tabs, not a changed margin. They must be rebuilt before UpdateRegion, which reads them.
void TTabbedPanel::SetStartMargin(int v) {
    if (v == FStartMargin) return;
    FStartMargin = v;
    BuildTabRects();
    UpdateRegion();
    Invalidate();
}
void TTabbedPanel::SetEndMargin(int v) {
    if (v == FEndMargin) return;
    FEndMargin = v;
    BuildTabRects();
    UpdateRegion();
    Invalidate();
}
// Does not call OnChange; in this class only a mouse click does. The value is not range checked:
// an index outside the list, such as -1, leaves no tab drawn as selected. The mask is rebuilt
// because the selected tab stands taller.
void TTabbedPanel::SetTabIndex(int v) {
    if (v == FTabIndex) return;
    FTabIndex = v;
    UpdateRegion();
    Invalidate();
}
// The visibility flags are kept by position, so a hidden position stays hidden when the entries
// are replaced.
void TTabbedPanel::SetTabs(TStrings* v) {
    FTabs.Assign(v);
    BuildTabRects();
    UpdateRegion();
    Invalidate();
}
void TTabbedPanel::SetFont(TFont* v) {
    FFont.Assign(*v);
    Invalidate();
}
void TTabbedPanel::SetSelectedColor(TColor v) {
    FSelectedColor = v;
    Invalidate();
}
void TTabbedPanel::SetUnSelectedColor(TColor v) {
    FUnSelectedColor = v;
    Invalidate();
}

// FVisible grows only when a flag is set, so an index beyond it counts as visible. A negative
// index does too, and callers check the range themselves.
bool TTabbedPanel::GetTabVisible(int i) const {
    return i < 0 || i >= int(FVisible.size()) || FVisible[size_t(i)];
}

void TTabbedPanel::SetTabVisible(int i, bool v) {
    if (i < 0 || i >= FTabs.Count()) return;
    // New flags start as visible: setting tab 3 on an empty vector makes four flags, and tabs 0 to
    // 2 stay shown.
    if (int(FVisible.size()) <= i) FVisible.resize(size_t(i) + 1, true);
    if (FVisible[size_t(i)] == v) return;
    FVisible[size_t(i)] = v;
    BuildTabRects();
    UpdateRegion();
    Invalidate();
}

// Shares the width between the margins equally among all tabs, hidden ones included. With a width
// of 300, margins of 10 and three tabs, w = 280 / 3 = 93 and the tabs start at 10, 103 and 196;
// the pixel left over stays free at the right. The top of 2 leaves room to raise the selected tab.
// An empty list returns before the division.
void TTabbedPanel::BuildTabRects() {
    FRects.clear();
    const int n = FTabs.Count();
    if (n == 0) return;
    const int w = (Width() - FStartMargin - FEndMargin) / n;
    for (int i = 0, l = FStartMargin; i < n; ++i, l += w) FRects.push_back(Rect(l, 2, l + w, 2 + Height()));
}

// Tabs gives out the list itself, so entries can be added or removed without SetTabs. Comparing
// the counts is enough here, since the widths do not depend on the texts.
void TTabbedPanel::RebuildWhenStale() {
    if (int(FRects.size()) != FTabs.Count()) BuildTabRects();
}

const std::vector<TRect>& TTabbedPanel::TabRects() {
    RebuildWhenStale();
    return FRects;
}

// Closes the gaps of hidden tabs: a tab takes the slot numbered by the visible tabs before it.
// With tabs 0 to 3 and tab 1 hidden, tab 2 uses slot 1 and tab 3 slot 2, and the last slot stays
// empty.
TRect TTabbedPanel::VisibleTabRect(int index) {
    RebuildWhenStale();
    if (index < 0 || index >= FTabs.Count() || !GetTabVisible(index)) return {};
    int k = 0;
    for (int i = 0; i < index; ++i)
        if (GetTabVisible(i)) ++k;
    return FRects[size_t(k)];
}

void TTabbedPanel::UpdateRegion() {
    clearMask();
    RebuildWhenStale();
    QRegion region;
    for (int i = 0; i < FTabs.Count(); ++i) {
        if (!GetTabVisible(i)) continue;
        const TRect r = VisibleTabRect(i);
        // A QRect made from two points includes its second corner, hence Right - 1 and Bottom + 3
        // for the area that DrawTab draws up to Right and Bottom + 4. The selected tab starts 2
        // pixels higher, as in Paint.
        region +=
            QRect(QPoint(r.Left, i == FTabIndex ? r.Top - 2 : r.Top), QPoint(r.Right - 1, r.Bottom + 3));
    }
    // Keeps the bottom row over the full width, so that the base line drawn by Paint also shows
    // beside the tabs.
    region += QRect(0, Height() - 1, Width(), 1);
    setMask(region);
}

void TTabbedPanel::DrawTab(TCanvas& c, const TRect& r, TColor color) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(color));
    c.Pen()->SetMode(TPenMode::pmCopy);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetColor(clBlack);
    c.Pen()->SetWidth(0);
    // The bottom edge falls below the panel, so the outline shows only the left, top and right
    // sides and the tab looks open downwards.
    c.Rectangle(r.Left, r.Top, r.Right, r.Bottom + 4);
}

// Centres the text in the given rectangle. With a height of 20 and text 12 high, an ordinary tab
// from 2 to 22 puts it at y = 6; the selected one, from 0 to 22, puts it at 5, so its caption
// rises by one pixel.
void TTabbedPanel::DrawTabCaption(TCanvas& c, const TRect& r, const std::string& text) {
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Pen()->SetColor(FixedColorToRGB(FFont.Color()));
    const TSize e = c.TextExtent(text);
    c.TextRect(r, r.Left + (r.Right - r.Left - e.cx) / 2, r.Top + (r.Bottom - r.Top - e.cy) / 2, text);
}

// The selected tab comes last, after the base line, so that its fill covers the line below it and
// it appears joined to the area underneath. The brush is left clear by the captions, which is why
// DrawTab sets it solid again.
void TTabbedPanel::Paint(TCanvas& c) {
    RebuildWhenStale();
    FillWithBrush(c, ClientRect());
    for (int i = 0; i < FTabs.Count(); ++i)
        if (i != FTabIndex && GetTabVisible(i)) DrawTab(c, VisibleTabRect(i), FUnSelectedColor);
    UseFont(c, FFont);
    for (int i = 0; i < FTabs.Count(); ++i)
        if (i != FTabIndex && GetTabVisible(i)) DrawTabCaption(c, VisibleTabRect(i), FTabs.Strings(i));
    c.MoveTo(0, Height() - 1);
    c.LineTo(Width(), Height() - 1);
    if (FTabIndex >= 0 && FTabIndex < FTabs.Count() && GetTabVisible(FTabIndex)) {
        TRect r = VisibleTabRect(FTabIndex);
        r.Top -= 2;
        DrawTab(c, r, FSelectedColor);
        DrawTabCaption(c, r, FTabs.Strings(FTabIndex));
    }
}

void TTabbedPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPaintPanel::MouseDown(Button, Shift, X, Y);
    RebuildWhenStale();
    if (Button != mbLeft || !Enabled()) return;
    for (int i = 0; i < FTabs.Count(); ++i) {
        // The current tab is passed over, so a click on it neither repaints nor calls OnChange.
        if (!GetTabVisible(i) || i == FTabIndex) continue;
        const TRect r = VisibleTabRect(i);
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
            // The new index is stored before OnChange, so the handler reads the tab just chosen.
            // The method returns right after the call and does not touch the tabs again, which the
            // handler may have changed.
            FTabIndex = i;
            UpdateRegion();
            Invalidate();
            if (OnChange) OnChange(this);
            return;
        }
    }
}

void TTabbedPanel::Resize() {
    TPaintPanel::Resize();
    // A new size leaves the number of tabs as it was, so the rectangles have to be rebuilt here
    // directly.
    BuildTabRects();
    UpdateRegion();
}

void TTabbedPanel::Loaded() {
    TPaintPanel::Loaded();
    BuildTabRects();
    UpdateRegion();
}

// ---- TFormPanel --------------------------------------------------------------------------------

TFormPanel::TFormPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
    SetFullRepaint(false);
}

// The event filter is removed and the docked form is released while the panel is still whole.
// Unparenting the form matters, because Qt deletes the children of a widget together with it.
TFormPanel::~TFormPanel() {
    SetTrapHelp(false);
    DockForm(nullptr);
}

void TFormPanel::DeclareProperties(TPropertyBuilder<TFormPanel>& p) {
    p.Bool("TrapHelp", &TFormPanel::TrapHelp, &TFormPanel::SetTrapHelp);
}

// Returned by reference, so assigning to it replaces the hook for all panels at once. It may be
// set empty: HelpRequested tests it before the call.
std::function<void(int)>& TFormPanel::HelpHook() {
    // There is no help viewer: the user is told so.
    static std::function<void(int)> hook = [](int) { AppInform(kHelpUnavailableText); };
    return hook;
}

// A null widget, or one without the property, gives 0, which stands for no help topic.
int TFormPanel::HelpContextOf(const QWidget* w) {
    return w ? w->property("HelpContext").toInt() : 0;
}

void TFormPanel::SetHelpContext(QWidget* w, int context) {
    w->setProperty("HelpContext", context);
}

// The filter sits on the application and so sees the events of all its widgets, not just the
// panel's. The comparison at the top keeps installing and removing in pairs.
void TFormPanel::SetTrapHelp(bool v) {
    if (v == FTrapHelp) return;
    FTrapHelp = v;
    if (v)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Takes the request only when the docked form has a help topic, the panel lies inside another
// window, and that window has no topic of its own. The answer is true even when the hook is empty.
bool TFormPanel::HelpRequested() {
    QWidget* form = window();
    if (!FForm || HelpContextOf(FForm) == 0 || !form || form == this || HelpContextOf(form) != 0)
        return false;
    if (HelpHook()) HelpHook()(HelpContextOf(FForm));
    return true;
}

bool TFormPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Limits the application-wide filter to widgets of this panel's window. Objects that are
        // not widgets fail the cast and are ignored. The filter answers false in either case, so
        // the key still goes on to its receiver.
        if (w && w->window() == window()) HelpRequested();
    }
    return false;
}

void TFormPanel::DockForm(QWidget* form) {
    if (FForm) {
        QWidget* old = FForm;
        old->hide();
        // Taking the old form out of the panel before closing it ends the panel's ownership, so it
        // is not deleted with the panel later.
        old->setParent(nullptr);
        old->close();
    }
    FForm = form;
    if (!form) return;
    // Drops the window flags, so that the form becomes an embedded child instead of a separate
    // window. Changing the flags or the parent hides a widget in Qt, so show must come after both.
    form->setWindowFlags(Qt::Widget);
    form->setParent(this);
    form->setGeometry(0, 0, Width(), Height());
    form->show();
    if (auto* f = dynamic_cast<TForm*>(form); f && f->OnActivate) f->OnActivate(f);
}

void TFormPanel::Resize() {
    if (FForm) FForm->setGeometry(0, 0, Width(), Height());
    TCustomPanel::Resize();
}

// A docked form fills the panel, so the panel's own drawing is needed only when there is none.
void TFormPanel::Paint(TCanvas& c) {
    if (!FForm) TCustomPanel::Paint(c);
}

// ---- TLabelEx ----------------------------------------------------------------------------------

TLabelEx::TLabelEx(TComponent* AOwner) : TCustomLabel(AOwner) {
    SetAutoSize(false);
    FLines.OnChange = [this](TObject*) { LinesChanged(); };
}

void TLabelEx::DeclareProperties(TPropertyBuilder<TLabelEx>& p) {
    p.Object("Lines", &TLabelEx::Lines, &TLabelEx::SetLines);
}

// The list's text ends with a line break after the last line, and the caption goes without it:
// "a\r\nb\r\n" becomes "a\r\nb". A text that is nothing but one line break is kept as it is.
void TLabelEx::LinesChanged() {
    if (FSyncing) return;
    std::string text = FLines.Text();
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    // Caption and lines update each other; the flag stops the change made here from coming back
    // through TextChanged and rewriting the list that is being edited.
    FSyncing = true;
    SetCaption(text);
    FSyncing = false;
}

void TLabelEx::TextChanged() {
    // The base class is told before the flag is tested, so the label also reacts to captions set
    // by LinesChanged.
    TCustomLabel::TextChanged();
    if (FSyncing) return;
    FSyncing = true;
    FLines.SetText(Caption());
    FSyncing = false;
}

// ---- TShadow -----------------------------------------------------------------------------------

TShadow::TShadow(TComponent* AOwner) : TPaintBox(AOwner) {}

void TShadow::DeclareProperties(TPropertyBuilder<TShadow>& p) {
    p.Int("ShadowWidth", &TShadow::ShadowWidth, &TShadow::SetShadowWidth).Default(5);
    p.Object("ParentControl", &TShadow::ParentControl, &TShadow::SetParentControl);
    p.Color("Color", &TShadow::ShadowColor, &TShadow::SetShadowColor).Default(clGray);
    p.Bool("Border", &TShadow::Border, &TShadow::SetBorder).Default(false);
}

void TShadow::SetParentControl(TControl* v) {
    FParentControl = v;
    // Moves the shadow only when the control lives in another parent; otherwise its bounds stay as
    // they are. For a control at (10,20) of 100 x 50 and a shadow of 5, the bounds become (10,20)
    // and 105 x 55. It is then put behind its siblings, so the control covers all but the edge,
    // and the former parent repaints the place it left.
    if (v && v->parentWidget() != parentWidget()) {
        QWidget* former = parentWidget();
        SetParent(v->parentWidget());
        SetBounds(v->Left(), v->Top(), v->Width() + FShadowWidth, v->Height() + FShadowWidth);
        lower();
        if (former) former->update();
    }
    Invalidate();
}

void TShadow::SetShadowWidth(int v) {
    FShadowWidth = v;
    Invalidate();
}
void TShadow::SetShadowColor(TColor v) {
    FShadowColor = v;
    Invalidate();
}
void TShadow::SetBorder(bool v) {
    if (v == FBorder) return;
    FBorder = v;
    Invalidate();
}

void TShadow::Paint(TCanvas& c) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(FShadowColor));
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetColor(FixedColorToRGB(FShadowColor));
    // The pointer is a QPointer and turns null when the control is destroyed, after which no
    // shadow is drawn.
    if (TControl* pc = FParentControl.data()) {
        TRect r = pc->BoundsRect();
        // Turns the control's bounds, given in the parent's coordinates, into the shadow's own. A
        // control at (10,20,110,70) with the shadow box at (10,20) gives (0,0,100,50), and without
        // a border a width of 5 then draws (5,5,105,55).
        OffsetRect(r, -Left(), -Top());
        if (FBorder) {
            TRect s = r;
            OffsetRect(s, FShadowWidth + 1, FShadowWidth + 1);
            c.Rectangle(s.Left, s.Top, s.Right, s.Bottom);
            TRect f = r;
            // The border is a filled rectangle one pixel larger on all sides, of which the control
            // in front leaves only the rim; the shadow moves one pixel further to match.
            InflateRect(f, 1, 1);
            c.Rectangle(f.Left, f.Top, f.Right, f.Bottom);
        } else {
            OffsetRect(r, FShadowWidth, FShadowWidth);
            c.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        }
    }
    TPaintBox::Paint(c);
}

// ---- TImagePanel -------------------------------------------------------------------------------

TRect FitImageRect(int W, int H, int PW, int PH, bool border) {
    if (border) {
        W -= 2;
        H -= 2;
    }
    if (PW <= 0 || PH <= 0) return {};
    // The smaller factor wins, so the whole picture fits. An area of 102 x 52 with a border gives
    // 100 x 50; a 300 x 200 picture has factors 0.333 and 0.25 and becomes 75 x 50. The odd rest
    // of 25 widens it to 76, leaving 12 on either side, and the border shifts the result to
    // (13,1,89,51).
    const float fx = float(W) / float(PW), fy = float(H) / float(PH);
    if (fx < fy) {
        PH = int(std::nearbyint(float(PH) * fx));
        PW = W;
    } else {
        PW = int(std::nearbyint(float(PW) * fy));
        PH = H;
    }
    // An odd rest is at least 1, so the added pixel still fits in the area.
    if ((W - PW) % 2 != 0) ++PW;
    if ((H - PH) % 2 != 0) ++PH;
    int l = (W - PW) / 2, t = (H - PH) / 2;
    if (border) {
        ++l;
        ++t;
    }
    return Rect(l, t, l + PW, t + PH);
}

TImagePanel::TImagePanel(TComponent* AOwner) : TPaintPanel(AOwner) {
    // SetPicture only assigns; the placement, the JPEG scale and the repaint all follow from this
    // hook.
    FPicture.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImagePanel::DeclareProperties(TPropertyBuilder<TImagePanel>& p) {
    p.Object("Picture", &TImagePanel::Picture, &TImagePanel::SetPicture);
    p.Bool("Border", &TImagePanel::Border, &TImagePanel::SetBorder);
    p.Color("BorderColor", &TImagePanel::BorderColor, &TImagePanel::SetBorderColor);
    p.Bool("ImageBorder", &TImagePanel::ImageBorder, &TImagePanel::SetImageBorder);
    p.Bool("Transparent", &TImagePanel::Transparent, &TImagePanel::SetTransparent);
}

void TImagePanel::SetBorder(bool v) {
    if (v == FBorder) return;
    FBorder = v;
    UpdateImageRect();
    Invalidate();
}
void TImagePanel::SetBorderColor(TColor v) {
    if (v == FBorderColor) return;
    FBorderColor = v;
    Invalidate();
}
void TImagePanel::SetImageBorder(bool v) {
    if (v == FImageBorder) return;
    FImageBorder = v;
    UpdateImageRect();
    Invalidate();
}
void TImagePanel::SetTransparent(bool v) {
    // The panel paints opaque either way: the background round the picture is its own.
    if (v == FTransparent) return;
    FTransparent = v;
    Invalidate();
}

// Without a usable picture the old rectangle stays. Paint looks at the graphic first, so a
// leftover rectangle is not drawn for an empty picture.
void TImagePanel::UpdateImageRect() {
    TGraphic* g = FPicture.Graphic();
    if (!g || g->Empty()) return;
    if (g->Width() <= 0 || g->Height() <= 0) return;
    FImageRect = FitImageRect(Width(), Height(), g->Width(), g->Height(), FBorder);
}

// For a panel 100 wide, pictures below 150 are decoded in full, below 300 at a half, below 600 at
// a quarter, and larger ones at an eighth. At each threshold the decoded width is 75, so it does
// not fall below about three quarters of the panel's width.
int TImagePanel::JpegScaleFor(int W) const {
    if (W < MulDiv(Width(), 3, 2)) return 1;
    if (W < Width() * 3) return 2;
    if (W < Width() * 6) return 4;
    return 8;
}

void TImagePanel::PictureChanged() {
    UpdateImageRect();
    if (auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(FPicture.Graphic())) {
        // The handler is taken out while the scale changes, so that those changes cannot call this
        // method again, and is put back afterwards.
        TNotifyEvent keep = std::move(FPicture.OnChange);
        FPicture.OnChange = nullptr;
        const TJPEGScale old = jpeg->Scale();
        // The scale is set to full first, so that Width gives the real size of the picture and not
        // that of an earlier reduction.
        jpeg->SetScale(jsFullSize);
        const int scale = JpegScaleFor(jpeg->Width());
        jpeg->SetScale(scale == 1 ? jsFullSize : scale == 2 ? jsHalf : scale == 4 ? jsQuarter : jsEighth);
        (void)old;
        FPicture.OnChange = std::move(keep);
    }
    Invalidate();
}

void TImagePanel::Resize() {
    UpdateImageRect();
    TPaintPanel::Resize();
}

void TImagePanel::PaintBackground(TCanvas& c) {
    c.Brush()->SetColor(FixedColorToRGB(Brush()->Color()));
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    if (FBorder) {
        c.Pen()->SetStyle(TPenStyle::psSolid);
        c.Pen()->SetWidth(1);
        c.Pen()->SetColor(FixedColorToRGB(FBorderColor));
        c.Rectangle(0, 0, Width(), Height());
    } else {
        c.FillRect(ClientRect());
    }
}

void TImagePanel::Paint(TCanvas& c) {
    TGraphic* g = FPicture.Graphic();
    if (g && !g->Empty() && c.RectVisible(FImageRect) && !IsRectEmpty(FImageRect)) {
        // Must come before the tests of g->Transparent below, which decide the order of drawing.
        SetPictureTransparent(&FPicture, 0x02F0F0F0, FTransparent);
        // A transparent picture needs the background under it. An opaque one is drawn first and
        // its rectangle then cut out of the clip region, so that the background is painted only
        // round it and no pixel of the picture is painted over.
        if (g->Transparent()) PaintBackground(c);
        c.StretchDraw(FImageRect, g);
        if (FImageBorder) {
            // The clear brush keeps the picture visible inside the frame. The frame lies within
            // FImageRect, so the background painted afterwards does not touch it.
            c.Brush()->SetStyle(TBrushStyle::bsClear);
            c.Pen()->SetStyle(TPenStyle::psSolid);
            c.Pen()->SetWidth(1);
            c.Pen()->SetColor(FixedColorToRGB(FBorderColor));
            c.Rectangle(FImageRect.Left, FImageRect.Top, FImageRect.Right, FImageRect.Bottom);
        }
        if (!g->Transparent()) {
            c.ExcludeClipRect(FImageRect.Left, FImageRect.Top, FImageRect.Right, FImageRect.Bottom);
            PaintBackground(c);
        }
        return;
    }
    c.Brush()->SetColor(FixedColorToRGB(Brush()->Color()));
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetWidth(1);
    // One Rectangle call serves both cases: without a border the outline takes the fill colour and
    // disappears in it.
    c.Pen()->SetColor(FixedColorToRGB(FBorder ? FBorderColor : Brush()->Color()));
    c.Rectangle(0, 0, Width(), Height());
}

} // namespace pemtrix
