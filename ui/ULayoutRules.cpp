/*
 * Computes the layout editor's answers from plain values and returns them for the caller to apply.
 * Zoom, status text, snapping and placement work on numbers and rectangles alone, and the
 * alignment functions return moves instead of changing objects. The style functions are the ones
 * that touch settings and drawing objects: a TStyleToolSpec carries the style between them, and
 * each object is asked for its capabilities before anything is read or set.
 */
#include "ui/ULayoutRules.h"

#include "document/TextUtil.h"
#include "document/UAlignUtil.h"
#include "document/UDOInterface.h"
#include "document/UDrawObject.h"
#include "document/UGrid.h"
#include "document/UGuide.h"
#include "framework/UAppFrame.h"
#include "imaging/UColorSpec.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace pemtrix {

// ---- zoom -------------------------------------------------------------------------------------

const std::vector<int>& ZoomSteps() {
    static const std::vector<int> steps = {25, 50, 75, 100, 150, 200, 400};
    return steps;
}

int MagnifiedScale(int Scale) {
    // The comparison is strict, so a scale between steps works as well: 100 and 120 both go to
    // 150, and 400 gives 0.
    for (int s : ZoomSteps())
        if (s > Scale) return s;
    return 0;
}

int ReducedScale(int Scale) {
    const auto& steps = ZoomSteps();
    // Walks the ascending steps backwards, so the first smaller one is the nearest: 120 goes to
    // 100, and 25 gives 0.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < Scale) return *it;
    return 0;
}

// ---- status texts -----------------------------------------------------------------------------

std::string FormatLength(int V) {
    // Widened before taking the magnitude, since the lowest int has no positive counterpart. The
    // sign is written separately because -5 / 10 is 0 and would lose it; -5 gives "-0.5mm".
    const long long a = std::llabs(static_cast<long long>(V));
    return std::string(V < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10) + "mm";
}

std::string PointerStatusText(const TPoint& P) {
    return "ﾏｳｽ(" + FormatLength(P.X) + "," + FormatLength(P.Y) + ")";
}

std::string RectStatusText(const TRect& R) {
    return "位置(" + FormatLength(R.Left) + "," + FormatLength(R.Top) + "),ｻｲｽﾞ(" +
           FormatLength(R.Right - R.Left) + "," + FormatLength(R.Bottom - R.Top) + ")";
}

std::string ScaleStatusText(int Scale) {
    return std::to_string(Scale) + "%";
}

const std::vector<std::string>& StatusPanelSamples() {
    static const std::vector<std::string> samples = {"ﾏｳｽ-(999.9mm,999.9mm)",
                                                     "位置-(999.9mm,999.9mm),ｻｲｽﾞ-(999.9mm,999.9mm)",
                                                     "固定しない", "印刷しない", "999%"};
    return samples;
}

// ---- snapping ---------------------------------------------------------------------------------

int SnapTolerance(int PixelsPerInch, int Scale) {
    if (PixelsPerInch <= 0 || Scale <= 0) return 0;
    // Everything is multiplied in 64 bits before the one truncating division. At 96 dpi and 200 %
    // this is 254000 / 19200 = 13, half the logical distance of 100 % for the same distance on
    // screen.
    return static_cast<int>(10LL * 254 * 100 / (static_cast<long long>(PixelsPerInch) * Scale));
}

TPoint CombineSnap(const TPoint& Guide, const TPoint& Grid) {
    auto pick = [](int g, int r) {
        // NoSnapOffset is a marker, not a distance, so it is ruled out before magnitudes are
        // compared. When both are absent the first test returns the marker. On a tie, such as -3
        // against 3, the grid's 3 wins.
        if (g == NoSnapOffset) return r;
        if (r == NoSnapOffset) return g;
        return std::llabs(static_cast<long long>(g)) < std::llabs(static_cast<long long>(r)) ? g : r;
    };
    return {pick(Guide.X, Grid.X), pick(Guide.Y, Grid.Y)};
}

TPoint SnapOffsetFor(const TGrid* Grid, const TGuide* Guide, const TPoint& P, int Tolerance, bool Alt) {

    if (Alt) return {0, 0};
    // A missing guide or grid is given the marker on both axes, which lets CombineSnap take the
    // other one's offset.
    const TPoint guide = Guide ? Guide->GetSnapOffset(P, Tolerance) : TPoint{NoSnapOffset, NoSnapOffset};
    const TPoint grid = Grid ? Grid->GetSnapOffset(P) : TPoint{NoSnapOffset, NoSnapOffset};
    return CombineSnap(guide, grid);
}

// ---- style records ----------------------------------------------------------------------------

int SaneFontSize(int Size) {
    // An odd size is replaced, not clamped: 5 becomes 24, not 6.
    return Size < 6 || Size > 998 ? 24 : Size;
}

TStyleToolSpec BuiltInDefaultStyle() {
    TStyleToolSpec s;
    s.FontName = "ＭＳ Ｐゴシック";
    return s;
}

TStyleToolSpec ReadDefaultStyle() {
    const TStyleToolSpec d = BuiltInDefaultStyle();
    TStyleToolSpec s;
    s.FontName = ReadSettingString("DefFontName", d.FontName);
    // Stored values pass through the same limits as those from objects, so an out-of-range size in
    // the settings never reaches the style.
    s.FontSize = SaneFontSize(ReadSettingInt("DefFontSize", d.FontSize));
    s.PenColor = static_cast<TColor>(ReadSettingInt("DefPenColor", static_cast<int>(d.PenColor)));
    s.BrushColor = static_cast<TColor>(ReadSettingInt("DefBrushColor", static_cast<int>(d.BrushColor)));
    s.Align = ReadSettingInt("DefAlign", d.Align);
    s.FontStyle = ReadSettingInt("DefStyle", 0) & 0x0F;
    // Transparency has no settings key and WriteDefaultStyle does not store it, so a default style
    // read back is opaque.
    s.Transparent = false;
    return s;
}

void WriteDefaultStyle(const TStyleToolSpec& Style) {
    WriteSettingString("DefFontName", Style.FontName);
    WriteSettingInt("DefFontSize", Style.FontSize);
    WriteSettingInt("DefPenColor", static_cast<int>(Style.PenColor));
    WriteSettingInt("DefBrushColor", static_cast<int>(Style.BrushColor));
    WriteSettingInt("DefAlign", Style.Align);
    WriteSettingInt("DefStyle", Style.FontStyle & 0x0F);
}

// Fields for which the object has no capability keep what Spec held before, so the caller should
// pass a filled Spec.
void ReadStyleFrom(TDrawObject* Obj, TStyleToolSpec& Spec) {
    if (auto* f = GetDOInterface<IDOFill>(Obj)) {
        if (TColorSpec* c = f->GetFillColor()) Spec.BrushColor = c->Color();
        Spec.Transparent = f->GetTransparent();
    }
    if (auto* p = GetDOInterface<IDOPenColor>(Obj))
        if (TColorSpec* c = p->GetPenColor()) Spec.PenColor = c->Color();
    if (auto* f = GetDOInterface<IDOFont>(Obj))
        if (TFont* font = f->GetFont()) {
            Spec.FontName = font->Name();
            Spec.FontSize = SaneFontSize(font->Size());
            Spec.FontStyle = font->Style() & 0x0F;
        }
    if (auto* a = GetDOInterface<IDOAlign>(Obj)) Spec.Align = a->GetAlign();
}

void ApplyStyleTo(const TStyleToolSpec& Spec, TDrawObject* Obj) {
    if (auto* f = GetDOInterface<IDOFill>(Obj)) {
        if (TColorSpec* c = f->GetFillColor()) {
            // The object's present colour spec is copied and only its colour replaced, so whatever
            // else the spec holds is carried over.
            TColorSpec spec;
            spec.Assign(c);
            spec.SetColor(Spec.BrushColor);
            f->SetFillColor(&spec);
        }
        f->SetTransparent(Spec.Transparent);
    }
    if (auto* p = GetDOInterface<IDOPenColor>(Obj))
        if (TColorSpec* c = p->GetPenColor()) {
            TColorSpec spec;
            spec.Assign(c);
            spec.SetColor(Spec.PenColor);
            p->SetPenColor(&spec);
        }
    if (auto* f = GetDOInterface<IDOFont>(Obj))
        if (TFont* font = f->GetFont()) {
            // Starts from the object's own font to keep the attributes that a style does not
            // cover. The charset is derived from the new name so that the two are changed
            // together.
            TFont n;
            n.Assign(*font);
            n.SetName(Spec.FontName);
            n.SetCharset(GetFontCharset(Spec.FontName));
            n.SetSize(SaneFontSize(Spec.FontSize));
            n.SetStyle(static_cast<TFontStyles>(Spec.FontStyle & 0x0F));
            f->SetFont(&n);
        }
    if (auto* a = GetDOInterface<IDOAlign>(Obj)) a->SetAlign(Spec.Align);
}

void CopyStyle(TDrawObject* A, TDrawObject* B) {
    if (!A || !B || A == B) return;
    auto* fa = GetDOInterface<IDOFill>(A);
    auto* fb = GetDOInterface<IDOFill>(B);
    if (fa && fb) {
        // Hands over A's whole colour spec, where ApplyStyleTo replaces only the colour within B's
        // own.
        fb->SetFillColor(fa->GetFillColor());
        fb->SetTransparent(fa->GetTransparent());
    }
    auto* pa = GetDOInterface<IDOPenColor>(A);
    auto* pb = GetDOInterface<IDOPenColor>(B);
    if (pa && pb) pb->SetPenColor(pa->GetPenColor());
    auto* na = GetDOInterface<IDOFont>(A);
    auto* nb = GetDOInterface<IDOFont>(B);
    if (na && nb) nb->SetFont(na->GetFont());
    auto* aa = GetDOInterface<IDOAlign>(A);
    auto* ab = GetDOInterface<IDOAlign>(B);
    if (aa && ab) ab->SetAlign(aa->GetAlign());
}

// ---- pop-up placement -------------------------------------------------------------------------

TPoint PopupPlace(const TRect& Button, int Width, int Height, const TRect& Screen) {
    TPoint p{Button.Left, Button.Bottom};
    // Right and Bottom are exclusive, so a pop-up ending exactly there still fits. With a width of
    // 200 and a right edge of 1920, a button at 1800 puts it at 1720.
    if (p.X + Width > Screen.Right) p.X = Screen.Right - Width;
    // Placed by the button's top and not by the screen's bottom, so the pop-up does not cover the
    // button.
    if (p.Y + Height > Screen.Bottom) p.Y = Button.Top - Height;
    return p;
}

// ---- lining up, spacing and locations ---------------------------------------------------------

std::vector<TPoint> AlignMoves(const std::vector<TRect>& B, int Mode) {
    const size_t n = B.size();
    // Zero moves are the starting point, so unknown modes leave every object in place.
    std::vector<TPoint> moves(n, TPoint{0, 0});
    if (n < 2) return moves;
    // The union of all bounds is the frame of reference for each mode; the objects are lined up
    // with or spread across it, not the page.
    TRect u = B[0];
    for (const TRect& r : B) {
        u.Left = std::min(u.Left, r.Left);
        u.Top = std::min(u.Top, r.Top);
        u.Right = std::max(u.Right, r.Right);
        u.Bottom = std::max(u.Bottom, r.Bottom);
    }
    // Summed in 64 bits, as two large coordinates could overflow an int.
    auto mid = [](int a, int b) { return static_cast<int>((static_cast<long long>(a) + b) / 2); };
    if (Mode == 6 || Mode == 7) {
        const bool horz = Mode == 6;
        // Only indices are sorted; moves are stored under order[i], which keeps the result in the
        // order of B.
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const TRect &ra = B[a], &rb = B[b];
            return horz ? mid(ra.Left, ra.Right) < mid(rb.Left, rb.Right)
                        : mid(ra.Top, ra.Bottom) < mid(rb.Top, rb.Bottom);
        });
        long long total = 0;
        for (const TRect& r : B) total += horz ? r.Right - r.Left : r.Bottom - r.Top;
        // Negative when the objects together are longer than the union; they then overlap by even
        // amounts.
        const long long space = (horz ? u.Right - u.Left : u.Bottom - u.Top) - total;
        long long before = 0;
        for (size_t i = 0; i < n; ++i) {
            const TRect& r = B[order[i]];
            // Each start is the union's edge, plus the lengths already placed, plus i shares of
            // the space. Widths 10, 20 and 10 across 0..100 leave 60, so the starts are 0, 10 + 30
            // = 40 and 30 + 60 = 90. Taking the share from i each time, instead of adding up a
            // rounded gap, keeps rounding from building up and ends the last object on the union's
            // far edge.
            const long long start =
                (horz ? u.Left : u.Top) + before +
                MulDivClamped(static_cast<int64_t>(i), space, static_cast<int64_t>(n - 1));
            const int d = static_cast<int>(start - (horz ? r.Left : r.Top));
            moves[order[i]] = horz ? TPoint{d, 0} : TPoint{0, d};
            before += horz ? r.Right - r.Left : r.Bottom - r.Top;
        }
        return moves;
    }
    for (size_t i = 0; i < n; ++i) {
        const TRect& r = B[i];
        switch (Mode) {
        case 0:
            // The object that already forms the union's edge gets a zero move; the others come to
            // it.
            moves[i] = {u.Left - r.Left, 0};
            break;
        case 1:
            moves[i] = {u.Right - r.Right, 0};
            break;
        case 2:
            moves[i] = {0, u.Top - r.Top};
            break;
        case 3:
            moves[i] = {0, u.Bottom - r.Bottom};
            break;
        case 4:
            // Centres are brought together, sizes untouched: a union of 0..100 and an object at
            // 10..20 give 50 - 15 = 35.
            moves[i] = {mid(u.Left, u.Right) - mid(r.Left, r.Right), 0};
            break;
        case 5:
            moves[i] = {0, mid(u.Top, u.Bottom) - mid(r.Top, r.Bottom)};
            break;
        default:
            break;
        }
    }
    return moves;
}

TPoint LocationMove(const TRect& B, int Mode, const TRegion& Face, int PageWidth, int PageHeight) {
    // Starting from B makes the final difference zero for an unknown mode.
    TRect r = B;
    switch (Mode) {
    case 0:
        r = AlignRectLeftInRegion(Face, B);
        break;
    case 1:
        r = AlignRectRightInRegion(Face, B);
        break;
    case 2:
        r = AlignRectTopInRegion(Face, B);
        break;
    case 3:
        r = AlignRectBottomInRegion(Face, B);
        break;
    case 4:
        // Half the free height is the wanted top. A height of 200 at top 50 on a page of 1000
        // moves by 400 - 50 = 350. An object taller than the page gets a negative top and sticks
        // out evenly at both ends. Face plays no part in modes 4 and 5.
        return {0, (PageHeight - (B.Bottom - B.Top)) / 2 - B.Top};
    case 5:
        return {(PageWidth - (B.Right - B.Left)) / 2 - B.Left, 0};
    default:
        break;
    }
    return {r.Left - B.Left, r.Top - B.Top};
}

} // namespace pemtrix
