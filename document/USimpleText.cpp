/*
 * Lays out multi-line text and draws it straight, turned or along an arc, or records it as a path
 * to obtain glyph outlines. Lines are measured on one shared bitmap and kept in FLayout; setters
 * drop that cache when a measure depends on the value, then report through Changed. GetTextBounds
 * fills the cache and moves each line to its aligned place, so it has to run with the same
 * rectangle before DrawLines, as Draw and BuildOutlineStroke do. Drawing then takes positions from
 * the cache and builds the glyph runs again on the target canvas.
 */
#include "document/USimpleText.h"

#include "document/UAlignUtil.h"
#include "document/UCurveUtil.h"
#include "document/UStringUtil.h"
#include "document/UStroke.h"
#include "framework/UCoordUtil.h"
#include "imaging/UTransformer.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace pemtrix {

namespace {

// Saturates instead of wrapping when a 64-bit sum is narrowed: 3000000000 becomes 2147483647.
int Clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The escapement of an angle in whole degrees, in tenths and within one turn.
int Tenths(int degrees) {
    // The remainder keeps the sign of the angle: 725 gives 50, and -450 gives -900.
    return static_cast<int>((int64_t(degrees) % 360) * 10);
}

} // namespace

TBitmap* TextMeasureBitmap() {
    // Created on the first call and kept until the program ends; callers borrow the pointer. One
    // pixel is enough, because the canvas serves for measuring and for recording paths.
    static const std::unique_ptr<TBitmap> bitmap = [] {
        auto b = std::make_unique<TBitmap>();
        b->SetSize(1, 1);
        b->Canvas()->Font()->SetPixelsPerInch(TextUnitDPI);
        return b;
    }();
    return bitmap.get();
}

TStrings* EmptyTextPlaceholder() {
    // One list shared by all texts. GetDisplayLines can hand it out directly, so a caller that
    // edited it would change what the other empty texts show.
    static const std::unique_ptr<TStringList> lines = [] {
        auto l = std::make_unique<TStringList>();
        l->Add("未入力項目");
        return l;
    }();
    return lines.get();
}

void SetFontAntialiased(TFont* font) {
    font->SetQuality(ANTIALIASED_QUALITY);
}

// ------------------------------------------------------------------------------- TSimpleText

TSimpleText::TSimpleText()
    : FText(std::make_unique<TStringList>()), FConverted(std::make_unique<TStringList>()),
      FFont(std::make_unique<TPointBasedFont>()) {
    // Edits made directly on the objects that Text() and Font() return arrive through these
    // handlers too, so the cached layout is dropped without a setter being called.
    FText->OnChange = [this](TObject*) { TextChanged(); };
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TSimpleText::~TSimpleText() {
    // Unhooked first, so that a notification raised while the members are destroyed cannot call
    // back into this object.
    FText->OnChange = nullptr;
    FFont->OnChange = nullptr;
}

void TSimpleText::DeclareProperties(TPropertyBuilder<TSimpleText>& p) {
    // The defaults below repeat the member initialisers of the class, so the two have to be
    // changed together.
    p.Object("Text", &TSimpleText::Text, &TSimpleText::SetText);
    p.Object("Font", &TSimpleText::Font, &TSimpleText::SetFont);
    p.Int("Align", &TSimpleText::Align, &TSimpleText::SetAlign).Default(0);
    p.Bool("Vertical", &TSimpleText::Vertical, &TSimpleText::SetVertical).Default(false);
    p.Int("CharSpacing", &TSimpleText::CharSpacing, &TSimpleText::SetCharSpacing).Default(0);
    p.Int("LineSpacing", &TSimpleText::LineSpacing, &TSimpleText::SetLineSpacing).Default(0);
    p.Int("Bulge", &TSimpleText::Bulge, &TSimpleText::SetBulge).Default(0);
    p.Int("Angle", &TSimpleText::Angle, &TSimpleText::SetAngle).Default(0);
    p.Bool("HanToZen", &TSimpleText::HanToZen, &TSimpleText::SetHanToZen).Default(false);
    p.Bool("NumToKnj", &TSimpleText::NumToKnj, &TSimpleText::SetNumToKnj).Default(false);
    p.Bool("MinusExc", &TSimpleText::MinusExc, &TSimpleText::SetMinusExc).Default(false);
    p.Int("DiagonalAlign", &TSimpleText::DiagonalAlign, &TSimpleText::SetDiagonalAlign).Default(0);
}

void TSimpleText::EndUpdate() {
    // A surplus EndUpdate leaves the count at zero. The pending counter is reset before OnChange
    // runs, so a handler that changes the text again gets a notification of its own. Three setters
    // that change something between BeginUpdate and EndUpdate lead to one OnChange.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FPendingChanges > 0) {
        FPendingChanges = 0;
        if (OnChange) OnChange(this);
    }
}

void TSimpleText::Changed() {
    ++FPendingChanges;
    // Outside a batch this pair takes the count from 0 to 1 and back, which fires OnChange at
    // once. Inside a batch the count goes from 1 to 2 to 1, and the change stays pending.
    BeginUpdate();
    EndUpdate();
}

void TSimpleText::ClearLayout() {
    FLayout.clear();
    // Minus one marks the height as not measured; GetTextHeight stores zero or more.
    FTextHeight = -1;
}

void TSimpleText::TextChanged() {
    FConverted->Clear();
    // The line height is the font's: it stays.
    FLayout.clear();
    Changed();
}

void TSimpleText::FontChanged() {
    ClearLayout();
    Changed();
}

void TSimpleText::SetText(TStrings* Value) {
    // Equal lines return early and keep the layout. Otherwise the notification is left to the
    // OnChange handler hooked up in the constructor.
    if (!Value || Value == FText.get() || FText->Equals(Value)) return;
    FText->Assign(static_cast<const TStrings*>(Value));
}

void TSimpleText::SetFont(TFont* Value) {
    if (!Value || Value == FFont.get()) return;
    // Fonts that agree in logical font, colour and resolution count as the same, which spares a
    // new measurement and a notification.
    if (Value->LogFont() == FFont->LogFont() && Value->Color() == FFont->Color() &&
        Value->PixelsPerInch() == FFont->PixelsPerInch())
        return;
    FFont->Assign(*Value);
}

namespace {
template <class T> bool Store(T& field, T value) {
    // The result tells a setter whether anything changed; on false it neither drops the layout nor
    // notifies.
    if (field == value) return false;
    field = value;
    return true;
}
} // namespace

void TSimpleText::SetAlign(int Value) {
    // The cached measures stay, since GetTextBounds aligns the lines anew on every call. The same
    // holds for angle, bulge, line spacing and the staircase, which are applied after measuring.
    if (Store(FAlign, Value)) Changed();
}
void TSimpleText::SetAngle(int Value) {
    if (Store(FAngle, Value)) Changed();
}
void TSimpleText::SetBulge(int Value) {
    if (Store(FBulge, Value)) Changed();
}
void TSimpleText::SetLineSpacing(int Value) {
    if (Store(FLineSpacing, Value)) Changed();
}
void TSimpleText::SetDiagonalAlign(int Value) {
    if (Store(FDiagonalAlign, Value)) Changed();
}
void TSimpleText::SetCharSpacing(int Value) {
    if (!Store(FCharSpacing, Value)) return;
    // The spacing goes into BuildCharLayout, so the measured widths no longer hold.
    ClearLayout();
    Changed();
}
void TSimpleText::SetVertical(bool Value) {
    if (!Store(FVertical, Value)) return;
    // The vertical face is a different font setting, so both the line widths and the line height
    // are measured again.
    ClearLayout();
    Changed();
}
// The conversions change the lines as shown.
void TSimpleText::SetHanToZen(bool Value) {
    if (Store(FHanToZen, Value)) TextChanged();
}
void TSimpleText::SetNumToKnj(bool Value) {
    if (Store(FNumToKnj, Value)) TextChanged();
}
void TSimpleText::SetMinusExc(bool Value) {
    if (Store(FMinusExc, Value)) TextChanged();
}

void TSimpleText::AssignTo(TPersistent* Dest) {
    auto* d = dynamic_cast<TSimpleText*>(Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Each setter that finds a difference notifies by itself, so one assignment can raise several
    // OnChange calls on the destination. A caller that wants a single one brackets the assignment
    // with BeginUpdate and EndUpdate.
    d->SetText(FText.get());
    d->SetFont(FFont.get());
    d->SetAlign(FAlign);
    d->SetVertical(FVertical);
    d->SetCharSpacing(FCharSpacing);
    d->SetLineSpacing(FLineSpacing);
    d->SetBulge(FBulge);
    d->SetAngle(FAngle);
    d->SetHanToZen(FHanToZen);
    d->SetNumToKnj(FNumToKnj);
    d->SetMinusExc(FMinusExc);
    // Comes after the text and the conversion flags, because TextChanged, which these can trigger,
    // empties the destination's FConverted.
    d->FConverted->Assign(static_cast<const TStrings*>(FConverted.get()));
    d->SetDiagonalAlign(FDiagonalAlign);
}

TStrings* TSimpleText::GetDisplayLines() {
    // Without a conversion the caller gets the live source list, not a copy. With one, FConverted
    // is refilled on each call, so the stored text stays as entered and an earlier result is
    // overwritten.
    TStrings* source = FText->Count() > 0 ? static_cast<TStrings*>(FText.get()) : EmptyTextPlaceholder();
    if (!FHanToZen && !FNumToKnj) return source;
    FConverted->Assign(static_cast<const TStrings*>(source));
    if (FHanToZen) {
        if (FMinusExc)
            ListHanToZenExcept(FConverted.get(), "-");
        else
            ListHanToZen(FConverted.get());
    }
    // Runs after the widening, so it sees digits in the form which that step left them in.
    if (FNumToKnj) ListNumToKnj(FConverted.get());
    return FConverted.get();
}

void TSimpleText::PrepareCanvasFont(TCanvas* Canvas) {
    TFont* font = Canvas->Font();
    // Logical units are 0.1 mm, whatever resolution the canvas font was left with.
    font->SetPixelsPerInch(TextUnitDPI);
    FFont->AssignToFont(font);
    font->SetColor(DrawColor);
    // The bars are drawn separately from FFont's style, so the canvas font must not carry them or
    // they would appear twice.
    font->SetStyle(font->Style() & ~(fsUnderline | fsStrikeOut));
    ApplyFontFallback(Canvas);
    // Set up without a turn; DrawRotated applies the escapement afterwards where there is an
    // angle.
    if (FVertical) SetVerticalFont(font, 0);
    SetFontAntialiased(font);
}

int TSimpleText::GetTextHeight() {
    if (FTextHeight < 0) {
        TCanvas* c = TextMeasureBitmap()->Canvas();
        PrepareCanvasFont(c);
        // The lower bound of zero keeps a negative metric from being mistaken for the "not
        // measured" mark and measured again on each call.
        FTextHeight = std::max(0, TextBackend()->GetTextMetrics(c).tmHeight);
    }
    return FTextHeight;
}

void TSimpleText::PrepareLayout() {
    const int count = FText->Count() > 0 ? FText->Count() : EmptyTextPlaceholder()->Count();
    // The cache is judged by the number of lines alone. Whatever alters the measures must
    // therefore clear FLayout, and the conversions are expected to keep the line count. An empty
    // text counts the placeholder's lines.
    if (static_cast<int>(FLayout.size()) == count) return;
    TStrings* lines = GetDisplayLines();
    TCanvas* c = TextMeasureBitmap()->Canvas();
    PrepareCanvasFont(c);
    FLayout.assign(lines->Count(), TCharLayout{});
    for (int i = 0; i < lines->Count(); ++i)
        BuildCharLayout(c, FLayout[i], lines->Strings(i), 0, 0, FCharSpacing);
}

TRect TSimpleText::GetTextBounds(const TRect& R) {
    PrepareLayout();
    const bool emptyRect = R.Right <= R.Left || R.Bottom <= R.Top;
    // A rectangle without extent offers no width to spread the characters over, so justified text
    // falls back to the near edge.
    const int align = FAlign == amJustify && emptyRect ? amLeft : FAlign;
    const int64_t h = GetTextHeight();
    const int64_t n = static_cast<int64_t>(FLayout.size());
    // There is one gap fewer than there are lines: 3 lines of height 40 with spacing 5 give 3 * 45
    // - 5 = 130.
    const int64_t block = n * (h + FLineSpacing) - FLineSpacing;
    // Near and far are measured along the writing direction, top to bottom for columns, so the
    // alignment below serves both directions.
    const int nearEdge = FVertical ? R.Top : R.Left;
    const int farEdge = FVertical ? R.Bottom : R.Right;
    const int length = Clamp32(int64_t(farEdge) - nearEdge);

    if (FDiagonalAlign == 0) {
        // The shift is written into the cached lines, so what DrawLines later reads belongs to the
        // R of the latest call.
        for (TCharLayout& l : FLayout)
            if (!l.Chars.empty()) AlignCharLayout(l, length, align, FCharSpacing);
    } else {
        // The staircase: each line's ink anchored between a first and a last position.
        for (TCharLayout& l : FLayout)
            if (!l.Chars.empty()) AlignCharLayout(l, length, amLeft, FCharSpacing);
        auto ink = [](const TCharLayout& l) { return int64_t(l.InkEnd) - l.InkStart; };
        const int64_t first = FLayout.empty() ? 0 : ink(FLayout.front());
        const int64_t last = FLayout.empty() ? 0 : ink(FLayout.back());
        int64_t p0 = 0, p1 = 0;
        bool byStart = true, known = true;
        const int64_t left = R.Left, right = R.Right, top = R.Top, bottom = R.Bottom;
        // The first and the last line's anchor, and whether lines are anchored by their start.
        switch (FDiagonalAlign) {
        // Cases 1 and 4 step from right to left, or from top to bottom for columns; cases 2 and 3
        // step the opposite way. Within each pair one case anchors the starts of the lines and the
        // other their ends.
        case 1:
            p0 = FVertical ? top : right - 1;
            p1 = FVertical ? bottom - last - 1 : left + last;
            byStart = FVertical;
            break;
        case 2:
            p0 = FVertical ? bottom - first - 1 : left;
            p1 = FVertical ? top : right - last - 1;
            break;
        case 3:
            p0 = FVertical ? bottom - 1 : left + first;
            p1 = FVertical ? top + last : right - 1;
            byStart = false;
            break;
        case 4:
            p0 = FVertical ? top + first : right - first - 1;
            p1 = FVertical ? bottom - 1 : left;
            byStart = !FVertical;
            break;
        default:
            // An unknown value leaves the lines at the near edge, where the loop above put them.
            known = false;
        }
        for (int64_t i = 0; known && i < n; ++i) {
            TCharLayout& l = FLayout[size_t(i)];
            if (l.Chars.empty()) continue;
            // Anchors are spaced evenly between the first and the last. In case 2 with R from 0 to
            // 100, three lines and a last ink width of 19, p1 is 100 - 19 - 1 = 80 and the lines
            // start at 0, 40 and 80.
            const int64_t p = p0 + MulDivClamped(p1 - p0, i, n - 1);
            const int64_t w = ink(l);
            if (byStart) {
                // A line that would reach the far edge is pushed back against it. An end-anchored
                // line that would begin before the near edge stays where it was aligned.
                if (p + w >= farEdge)
                    AlignCharLayout(l, length, amRight, FCharSpacing);
                else
                    OffsetCharLayout(l, Clamp32(p - nearEdge - l.InkStart));
            } else if (p - w >= nearEdge) {
                OffsetCharLayout(l, Clamp32(p - nearEdge - l.InkEnd));
            }
        }
    }

    // Along the line the bounds follow the ink, with empty lines skipped; if no line has
    // characters, R's own extent is used. Across the lines they follow the block height, which may
    // exceed R.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const TCharLayout& l : FLayout) {
        if (l.Chars.empty()) continue;
        lo = std::min<int64_t>(lo, int64_t(nearEdge) + l.InkStart);
        hi = std::max<int64_t>(hi, int64_t(nearEdge) + l.InkEnd);
    }
    const bool any = lo != INT64_MAX;
    TRect out;
    if (!FVertical) {
        out.Left = any ? Clamp32(lo) : R.Left;
        out.Right = any ? Clamp32(hi) : R.Right;
        out.Top = R.Top;
        out.Bottom = Clamp32(R.Top + block);
    } else {
        out.Top = any ? Clamp32(lo) : R.Top;
        out.Bottom = any ? Clamp32(hi) : R.Bottom;
        out.Right = R.Right;
        out.Left = Clamp32(R.Right - block);
    }
    return out;
}

void TSimpleText::NextLine(TRect& Run, const TCharLayout& Line) const {
    // Lines go downwards and columns go leftwards, so one edge of the running rectangle moves and
    // the other three stay.
    const int64_t step = int64_t(Line.Height) + FLineSpacing;
    if (!FVertical)
        Run.Top = Clamp32(Run.Top + step);
    else
        Run.Right = Clamp32(Run.Right - step);
}

TCharLayout TSimpleText::RespreadLine(TCanvas* Canvas, const TCharLayout& Cached) {
    TCharLayout t;
    // The character spacing is 0 here because the measured width already contains it; justifying
    // to that width makes up for glyph widths that differ between canvases.
    BuildCharLayout(Canvas, t, Cached.Text, Clamp32(int64_t(Cached.InkEnd) - Cached.InkStart), amJustify, 0);
    return t;
}

namespace {
// The bars' metrics, measured only where there are bars.
TDecorationMetrics BarMetrics(TCanvas* Canvas, bool WithBars, TFontStyles Style) {
    // The style has to come from FFont, since PrepareCanvasFont removed these two flags from the
    // canvas font.
    return WithBars && (Style & (fsUnderline | fsStrikeOut)) ? GetTextDecorationMetrics(Canvas)
                                                             : TDecorationMetrics{};
}
} // namespace

void TSimpleText::DrawStraight(TCanvas* Canvas, const TRect& R, bool WithBars) {
    const TFontStyles style = FFont->Style();
    const TDecorationMetrics m = BarMetrics(Canvas, WithBars, style);
    TRect run = R;
    for (const TCharLayout& l : FLayout) {
        if (!l.Chars.empty()) {
            const TCharLayout t = RespreadLine(Canvas, l);
            if (!FVertical) {
                DrawCharLayoutH(Canvas, CharLayoutRectH(run, l), t);
                if (WithBars) DrawDecorationsH(Canvas, run, l, style, m);
            } else {
                DrawCharLayoutV(Canvas, CharLayoutRectV(run, l), t);
                if (WithBars) DrawDecorationsV(Canvas, run, l, style, m);
            }
        }
        // Empty lines are stepped over as well, so they keep their height in the block.
        NextLine(run, l);
    }
}

void TSimpleText::DrawRotated(TCanvas* Canvas, const TRect& R, bool WithBars) {
    TRotator rotator;
    const TPoint c = RectCenter(R);
    rotator.CenterX = c.X;
    rotator.CenterY = c.Y;
    rotator.SetAngle(FAngle);
    if (FVertical)
        SetVerticalFont(Canvas->Font(), Tenths(FAngle));
    else
        SetFontEscapement(Canvas->Font(), Tenths(FAngle));
    const TFontStyles style = FFont->Style();
    const TDecorationMetrics m = BarMetrics(Canvas, WithBars, style);
    // A column runs a quarter turn away from a horizontal line: at FAngle 30 its line angle is
    // 120.
    const double angle = FVertical ? double(FAngle) + 90 : double(FAngle);
    TRect run = R;
    for (const TCharLayout& l : FLayout) {
        if (!l.Chars.empty()) {
            const TCharLayout t = RespreadLine(Canvas, l);
            const TRect place = FVertical ? CharLayoutRectV(run, l) : CharLayoutRectH(run, l);
            // The centre of the line is turned about the centre of R, and the glyph run is then
            // drawn around that point at the line's angle.
            TPoint middle = RectCenter(place);
            rotator.TransformPoint(middle);
            DrawCharLayoutRotated(Canvas, t, middle.X, middle.Y, angle);
            if (WithBars) {
                TStroke bars;
                if (FVertical)
                    AddDecorationsToStrokeV(&bars, run, l, style, m);
                else
                    AddDecorationsToStrokeH(&bars, run, l, style, m);
                // The bars are built in the unturned position and their points rotated afterwards,
                // so they stay aligned with the glyphs.
                for (int i = 0; i < bars.GetCount(); ++i) rotator.TransformPoint(*bars.GetPoints(i));
                FillStrokeQuads(Canvas, bars);
            }
        }
        NextLine(run, l);
    }
}

bool TSimpleText::DrawArched(TCanvas* Canvas, const TRect& R) {
    const TPoint c = RectCenter(R);
    TPoint p1, p2;
    if (!FVertical) {
        p1 = TPoint{R.Left, c.Y};
        p2 = TPoint{R.Right, c.Y};
    } else {
        p1 = TPoint{c.X, R.Top};
        p2 = TPoint{c.X, R.Bottom};
    }
    TRotator rotator;
    rotator.CenterX = c.X;
    rotator.CenterY = c.Y;
    rotator.SetAngle(FAngle);
    // The chord, the middle line of R, is turned before the arc is derived from it, so angle and
    // bulge combine.
    rotator.TransformPoint(p1);
    rotator.TransformPoint(p2);
    TArcInfo arc;
    if (!ArcFromBulge(p1, p2, FBulge, arc)) return false; // no arc over so short a chord
    const int64_t h = GetTextHeight();
    // Half a line height outside the arc, so the first line is centred on it. With radius 500 and
    // height 40 the line spans 520 down to 480.
    int64_t r = int64_t(arc.Radius) + h / 2;
    const double start = FBulge > 0 ? arc.StartAngle : arc.EndAngle;
    double sweep = arc.EndAngle - arc.StartAngle;
    // Brings an arc that passes the zero angle back to a positive sweep: from 5.5 to 0.5 gives -5
    // + 6.28 = 1.28.
    if (sweep < 0) sweep += 2 * std::numbers::pi;
    const bool increasing = FBulge > 0;
    for (const TCharLayout& cached : FLayout) {
        TCharLayout l;
        BuildCharLayout(Canvas, l, cached.Text, 0, amLeft, FCharSpacing);
        const TRect q{Clamp32(arc.CenterX - r), Clamp32(arc.CenterY - r), Clamp32(arc.CenterX + r),
                      Clamp32(arc.CenterY + r)};
        double inner = double(r - h);
        if (inner == 0) inner = 1;
        // Width divided by the inner radius is the angle the line takes up: 240 / 480 = 0.5
        // radians. The test above prevents a division by zero.
        double t = (double(l.InkEnd) - l.InkStart) / inner;
        double b = start;
        const double spare = (sweep - t) / 2;
        switch (FAlign) {
        case amCenter:
            b = increasing ? start + spare : start - spare;
            break;
        case amRight:
            b = increasing ? start + sweep - t : start - sweep + t;
            break;
        case amJustify:
            // The line takes the whole sweep, whatever its natural width.
            t = sweep;
            break;
        default:
            break;
        }
        DrawCharLayoutOnArc(Canvas, q, l, b, t, FVertical, increasing);
        // Further lines move towards the centre; the clamp keeps the radius bounded when there are
        // many lines or the spacing is extreme.
        r -= h + FLineSpacing;
        r = std::clamp<int64_t>(r, INT_MIN / 2, INT_MAX / 2);
    }
    return true;
}

void TSimpleText::DrawLines(TCanvas* Canvas, const TRect& R, bool WithBars) {
    // A bulge takes precedence, with the angle already worked into its chord. If no arc can be
    // formed, the text is drawn turned or straight instead.
    if (FBulge != 0 && DrawArched(Canvas, R)) return;
    if (FAngle != 0)
        DrawRotated(Canvas, R, WithBars);
    else
        DrawStraight(Canvas, R, WithBars);
}

void TSimpleText::Draw(TCanvas* Canvas, const TRect& R) {
    // Called for its effect on the cached lines; the returned rectangle is not needed.
    GetTextBounds(R);
    PrepareCanvasFont(Canvas);
    DrawLines(Canvas, R, true);
}

void TSimpleText::BuildOutlineStroke(TStroke* Stroke, const TRect& R, bool WithBars) {
    TCanvas* c = TextMeasureBitmap()->Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(0);
    c->SetPolyFillMode(WINDING);
    c->BeginPath();
    // The canvas is shared, so an exception during layout or drawing must not leave its path open
    // for the next user.
    ScopeExit abort([c] {
        if (c->InPath()) c->AbortPath();
    });
    GetTextBounds(R);
    PrepareCanvasFont(c);
    DrawLines(c, R, WithBars);
    // The path has to be ended before AppendPath can read it; afterwards it is discarded from the
    // shared canvas.
    c->EndPath();
    Stroke->AppendPath(c);
    c->AbortPath();
}

} // namespace pemtrix
