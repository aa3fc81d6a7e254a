/*
 * Lays out, bends, distorts, paints and hit-tests a text that lives in a logical rectangle turned
 * about its centre. The text engine object FSimpleText holds the lines, font, bulge and angle, and
 * its change notice runs through TextChanged, which refits the rectangle and asks for a new
 * picture. Painting goes from Paint through a kept picture to PaintLayers, which draws a shadow
 * layer and then the text layer, each clipped to the text's area. Two stroke caches hold glyph
 * outlines; an empty one means build again at the next use. FGeneration ties the kept picture to
 * the object's state, so a change that skips Changed must raise it itself. Bending by dragging
 * runs from BeginEdit through the point setters to EndEdit, which turns the dragged chord back
 * into a rectangle and an angle.
 */
#include "document/objects/ULOText.h"

#include "document/UAlignUtil.h"
#include "document/UCurveUtil.h"
#include "document/objects/UShapePath.h"
#include "framework/UCanvas.h"
#include "framework/UCoordUtil.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace pemtrix {

namespace {

// Outline widths and distortion strengths as they are used: a document may hold anything.
constexpr int MaxOutlineWidth = 10000;
constexpr int MaxDistortionRatio = 1000;

// Brings an angle into 0 to 359, negatives included: -90 gives -90, then 270, then 270. The second
// remainder is for values that were already positive, such as 90, which passes through 450. The
// 64-bit argument leaves room for callers that add before they call.
int FloorMod360(int64_t v) {
    return static_cast<int>(((v % 360) + 360) % 360);
}

// Saturates instead of wrapping, so midpoints and differences worked out in 64 bits can be put
// back into an int.
int Clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The field keeps the value it was given; this limit applies where a pen is set, and a negative
// width counts as no outline.
int UsedOutlineWidth(int w) {
    return std::clamp(w, 0, MaxOutlineWidth);
}

// Turns a copy of the point about a centre of the caller's choice, without touching the object's
// own rotator. Callers pass a negative angle to undo a turn.
TPoint Turned(TPoint p, TPoint about, int angle) {
    TRotator r;
    r.CenterX = about.X;
    r.CenterY = about.Y;
    r.SetAngle(angle);
    r.TransformPoint(p);
    return p;
}

// Changes the points of the stroke in place, so a stroke must go through here once per build.
void TurnStroke(TStroke& s, TRotator& r) {
    for (int i = 0; i < s.GetCount(); ++i) r.TransformPoint(*s.GetPoints(i));
}

} // namespace

const TTypeInfo* FieldTypeTypeInfo() {
    return EnumTypeInfo("TFieldType", {"ftProduct", "ftCreatorJapanese", "ftCreatorEnglish"});
}

// ------------------------------------------------------------------------------- TLOText

TLOText::TLOText(TComponent* AOwner)
    : TLORectBase(AOwner), FSimpleText(std::make_unique<TSimpleText>()),
      FTextColor(std::make_unique<TColorSpec>()), FOutlineColor(std::make_unique<TColorSpec>()),
      FShadowColor(std::make_unique<TColorSpec>()), FDistortion(std::make_unique<TCoonsDistortion>()),
      FRotator(std::make_unique<TRotator>()), FOutlineStroke(std::make_unique<TStroke>()),
      FDistortedStroke(std::make_unique<TStroke>()) {
    // The size is set before the handler is attached, so this first change cannot call TextChanged
    // on an object still under construction.
    FSimpleText->Font()->SetSize(24);
    FSimpleText->OnChange = [this](TObject*) { TextChanged(); };
    // Colours have no influence on layout, so their handler repaints without dropping outlines or
    // refitting the rectangle.
    auto repaint = [this](TObject*) { Repaint(); };
    FTextColor->OnChange = repaint;
    FOutlineColor->OnChange = repaint;
    FShadowColor->OnChange = repaint;
}

// The handlers hold a plain pointer to this object. They are detached before the members go, so a
// late notice cannot reach a half-destroyed text.
TLOText::~TLOText() {
    FSimpleText->OnChange = nullptr;
    FTextColor->OnChange = nullptr;
    FOutlineColor->OnChange = nullptr;
    FShadowColor->OnChange = nullptr;
}

void TLOText::DeclareProperties(TPropertyBuilder<TLOText>& p) {
    p.Int("Version", &TLOText::Version, &TLOText::SetVersion);
    p.Object("Text", &TLOText::Text, &TLOText::SetText);
    p.Object("Font", &TLOText::Font, &TLOText::SetFont);
    p.Int("Align", &TLOText::Align, &TLOText::SetAlign).Default(0);
    p.Bool("Vertical", &TLOText::Vertical, &TLOText::SetVertical).Default(false);
    p.Int("CharSpacing", &TLOText::CharSpacing, &TLOText::SetCharSpacing).Default(0);
    p.Int("LineSpacing", &TLOText::LineSpacing, &TLOText::SetLineSpacing).Default(0);
    p.Int("Angle", &TLOText::Angle, &TLOText::SetAngle);
    p.Object("CoonsDistortion", &TLOText::CoonsDistortion, &TLOText::SetCoonsDistortion);
    p.Int("DistortionRatio", &TLOText::DistortionRatio, &TLOText::SetDistortionRatio);
    p.Object("TextColor", &TLOText::TextColor, &TLOText::SetTextColor);
    p.Bool("Outline", &TLOText::Outline, &TLOText::SetOutline);
    p.Object("OutlineColor", &TLOText::OutlineColor, &TLOText::SetOutlineColor);
    p.Int("OutLineWidth", &TLOText::OutLineWidth, &TLOText::SetOutLineWidth);
    // Shadow is no field of its own: it is an index worked out from the two offsets below, and its
    // setter ignores the index 9 that stands for offsets outside the presets. That is why the
    // index and the offsets each have their own storing condition.
    p.Int("Shadow", &TLOText::Shadow, &TLOText::SetShadow).Stored(&TLOText::IsShadowStored);
    p.Int("ShadowOffsetX", &TLOText::ShadowOffsetX, &TLOText::SetShadowOffsetX)
        .Stored(&TLOText::AreShadowOffsetsStored);
    p.Int("ShadowOffsetY", &TLOText::ShadowOffsetY, &TLOText::SetShadowOffsetY)
        .Stored(&TLOText::AreShadowOffsetsStored);
    p.Object("ShadowColor", &TLOText::ShadowColor, &TLOText::SetShadowColor);
    p.Bool("AutoSize", &TLOText::AutoSize, &TLOText::SetAutoSize);
    p.Int("Bulge", &TLOText::Bulge, &TLOText::SetBulge);
    p.Int("FieldNo", &TLOText::FieldNo, &TLOText::SetFieldNo);
    p.Enum("FieldType", FieldTypeTypeInfo(), &TLOText::FieldType, &TLOText::SetFieldType);
    p.Bool("HanToZen", &TLOText::HanToZen, &TLOText::SetHanToZen).Default(false);
    p.Bool("NumToKnj", &TLOText::NumToKnj, &TLOText::SetNumToKnj).Default(false);
    p.Bool("MinusExc", &TLOText::MinusExc, &TLOText::SetMinusExc).Default(false);
    p.Int("DiagonalAlign", &TLOText::DiagonalAlign, &TLOText::SetDiagonalAlign).Default(0);
}

// The answer for curves depends on the current state: a straight text with a distortion patch does
// not offer bending, so callers should ask again after a change instead of keeping the pointer.
// The fill interface is refused here before the base class gets a say.
void* TLOText::GetInterface(const TGUID& iid) {
    if (iid == IDOBlend::IID) return BlendInterface();
    if (iid == IDOPenColor::IID) return static_cast<IDOPenColor*>(this);
    if (iid == IDOCurve::IID) return CanBend() ? static_cast<IDOCurve*>(this) : nullptr;
    if (iid == IDOAlign::IID) return static_cast<IDOAlign*>(this);
    if (iid == IDOFont::IID) return static_cast<IDOFont*>(this);
    if (iid == IDOVertical::IID) return static_cast<IDOVertical*>(this);
    if (iid == IDOAutoSize::IID) return static_cast<IDOAutoSize*>(this);
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    if (iid == IDOFill::IID) return nullptr; // a text has no inside to fill
    return TLORectBase::GetInterface(iid);
}

// Changed raises FGeneration, without which the next Paint would show the kept picture again.
void TLOText::Repaint() {
    Invalidate();
    Changed();
}

// The outline was built from the old text, so it goes before the refit. The device bounds come
// last because AdjustSize may have moved the rectangle.
void TLOText::TextChanged() {
    FOutlineStroke->Clear();
    AdjustSize();
    Changed();
    Invalidate();
    UpdateDeviceBounds();
}

// AdjustSize does nothing while the object is off the draw site, so the fit that was skipped until
// now is made here.
void TLOText::PlacedOnSite() {
    AdjustSize();
}

void TLOText::ClearStrokes() {
    FOutlineStroke->Clear();
    FDistortedStroke->Clear();
}

// ---- properties ------------------------------------------------------------------------------

void TLOText::SetAngle(int Value) {
    // The angle is held twice, by the rotator for geometry and by the text object for drawing, and
    // both must agree. The early return therefore needs both to match. The rotator is set first,
    // so code run by the text object's change already sees the new turn.
    const int a = FloorMod360(Value);
    if (a == FRotator->Angle() && a == FSimpleText->Angle()) return;
    FRotator->SetAngle(a);
    FSimpleText->SetAngle(a);
}

void TLOText::SetVertical(bool Value) {
    if (Value == Vertical()) return;
    // While loading or assigning, the rectangle must not be exchanged a second time by the mere
    // setting of the flag.
    if (!FAssigning && !(ComponentState() & (csLoading | csReading))) {
        // A quarter turn of the rectangle about the rotation centre: width and height exchange.
        const int64_t cx = FRotator->CenterX, cy = FRotator->CenterY;
        const TRect& r = LogRect();
        // Calls the base directly because the rotation centre stays put. With the centre at (50,
        // 20), the rectangle 0, 0, 100, 40 becomes 30, -30, 70, 70: 100 by 40 turns into 40 by 100
        // about the same point.
        TLORectBase::SetLogBounds(TRect{ClampLogCoord(r.Top - cy + cx), ClampLogCoord(r.Left - cx + cy),
                                        ClampLogCoord(r.Bottom - cy + cx), ClampLogCoord(r.Right - cx + cy)});
    }
    FSimpleText->SetVertical(Value);
}

void TLOText::SetCoonsDistortion(TCoonsDistortion* Value) {
    // Null, or the object's own patch handed back, copies nothing. The cache is still dropped and
    // the text repainted, so a patch edited in place takes effect.
    if (Value && Value != FDistortion.get()) FDistortion->Assign(Value);
    FDistortedStroke->Clear();
    Repaint();
}

void TLOText::SetDistortionRatio(int Value) {
    if (Value == FDistortionRatio) return;
    // Kept as given; the limit to MaxDistortionRatio is applied to a copy of the patch at drawing
    // time.
    FDistortionRatio = Value;
    FDistortedStroke->Clear();
    Repaint();
}

void TLOText::SetTextColor(TColorSpec* Value) {
    // No repaint is needed here: the colour's own change handler, set in the constructor, takes
    // care of it. The other two colour setters work the same way.
    if (Value && Value != FTextColor.get()) FTextColor->Assign(Value);
}
void TLOText::SetOutlineColor(TColorSpec* Value) {
    if (Value && Value != FOutlineColor.get()) FOutlineColor->Assign(Value);
}
void TLOText::SetShadowColor(TColorSpec* Value) {
    if (Value && Value != FShadowColor.get()) FShadowColor->Assign(Value);
}

void TLOText::SetOutline(bool Value) {
    if (Value == FOutline) return;
    FOutline = Value;
    Repaint();
}

void TLOText::SetOutLineWidth(int Value) {
    if (Value == FOutLineWidth) return;
    FOutLineWidth = Value;
    Repaint();
    // The margins count the outline width even while the outline is switched off. A new width
    // therefore moves the bounds, whereas SetOutline can leave them alone.
    UpdateDeviceBounds();
}

// Looks the offsets up among the nine presets; 9 means that they match none of them.
int TLOText::Shadow() const {
    for (int i = 0; i < 9; ++i)
        if (ShadowPresets[i][0] == FShadowOffsetX && ShadowPresets[i][1] == FShadowOffsetY) return i;
    return 9;
}

void TLOText::SetShadow(int Value) {
    // Rejects 9 as well, so writing back the index read from custom offsets leaves those offsets
    // untouched.
    if (Value < 0 || Value > 8) return;
    if (ShadowPresets[Value][0] == FShadowOffsetX && ShadowPresets[Value][1] == FShadowOffsetY) return;
    FShadowOffsetX = ShadowPresets[Value][0];
    FShadowOffsetY = ShadowPresets[Value][1];
    // The shadow widens the bounds through AddEffectMargins, so an offset change takes the full
    // route and not just a repaint.
    TextChanged();
}

void TLOText::SetShadowOffsetX(int Value) {
    if (Value == FShadowOffsetX) return;
    FShadowOffsetX = Value;
    TextChanged();
}

void TLOText::SetShadowOffsetY(int Value) {
    if (Value == FShadowOffsetY) return;
    FShadowOffsetY = Value;
    TextChanged();
}

void TLOText::SetBulge(int Value) {
    // With snapping on, a slight bend from -49 to 49 becomes a straight text, while 50 and -50 are
    // kept.
    if (BulgeSnapping && Value >= -49 && Value <= 49) {
        Value = 0;
        if (FEditing) {
            // Straightened while bending: the rectangle is centred on the middle of the chord.
            const TPoint middle = FEditStart == FEditStartOrigin
                                      ? TPoint{Clamp32((int64_t(FEditStart.X) + FEditEnd.X) / 2),
                                               Clamp32((int64_t(FEditStart.Y) + FEditEnd.Y) / 2)}
                                      : FEditBulge;
            const TRect& r = LogRect();
            const TPoint c = RectCenter(r);
            // The rectangle keeps its size and is only shifted: a centre of (50, 20) and a middle
            // of (60, 50) move each side by 10 across and 30 down.
            const int64_t dx = int64_t(middle.X) - c.X, dy = int64_t(middle.Y) - c.Y;
            SetLogBounds(TRect{ClampLogCoord(r.Left + dx), ClampLogCoord(r.Top + dy),
                               ClampLogCoord(r.Right + dx), ClampLogCoord(r.Bottom + dy)});
        }
    }
    FSimpleText->SetBulge(Value);
}

void TLOText::SetLogBounds(const TRect& R) {
    // The centre moves first, so that the bounds the base works out are those of the new place.
    const TRect n = NormalizeRect(R);
    FRotator->CenterX = Clamp32((int64_t(ClampLogCoord(n.Left)) + ClampLogCoord(n.Right)) / 2);
    FRotator->CenterY = Clamp32((int64_t(ClampLogCoord(n.Top)) + ClampLogCoord(n.Bottom)) / 2);
    // Both caches hold points in page coordinates of the old rectangle, so they cannot outlive a
    // move.
    ClearStrokes();
    TLORectBase::SetLogBounds(R);
    UpdateDeviceBounds();
}

// ---- geometry --------------------------------------------------------------------------------

bool TLOText::CanBend() const {
    // Exactly the opposite of IsDistorted. A text already bent stays bendable even if a patch is
    // present, because the bulge takes precedence and the patch is then ignored.
    return Bulge() != 0 || FDistortion->IsEmpty();
}

bool TLOText::IsDistorted() const {
    return Bulge() == 0 && !FDistortion->IsEmpty();
}

// The chord runs through the middle of the rectangle along the reading direction, then turns with
// it. Unturned, the rectangle 0, 0, 100, 40 gives (0, 20) and (100, 20) for horizontal text. It
// reads the rectangle and not the points of a running edit, which BeginEdit relies on.
void TLOText::GetChordPoints(TPoint& Start, TPoint& End) {
    const TRect& r = LogRect();
    const TPoint c = RectCenter(r);
    if (!Vertical()) {
        Start = TPoint{r.Left, c.Y};
        End = TPoint{r.Right, c.Y};
    } else {
        Start = TPoint{c.X, r.Top};
        End = TPoint{c.X, r.Bottom};
    }
    FRotator->TransformPoint(Start);
    FRotator->TransformPoint(End);
}

// The offsets are percentages of the text height, so the shadow grows with the font: a height of
// 200 and an offset of 5 give a shift of 10.
TPoint TLOText::GetShadowShift() {
    const int h = FSimpleText->GetTextHeight();
    return TPoint{MulDiv(h, FShadowOffsetX, 100), MulDiv(h, FShadowOffsetY, 100)};
}

// The outline widens four sides, the shadow just the sides it falls towards. The shadow has no
// outline, so the larger of the two counts and not their sum. For 0, 0, 100, 40 with width 3 and
// shift (5, 0), the result is -3, -3, 105, 43.
TRect TLOText::AddEffectMargins(const TRect& R) {
    const int64_t w = FOutLineWidth;
    const TRect grown{ClampLogCoord(R.Left - w), ClampLogCoord(R.Top - w), ClampLogCoord(R.Right + w),
                      ClampLogCoord(R.Bottom + w)};
    const TPoint s = GetShadowShift();
    TRect shifted = R;
    if (s.X < 0) shifted.Left = ClampLogCoord(int64_t(R.Left) + s.X);
    if (s.X > 0) shifted.Right = ClampLogCoord(int64_t(R.Right) + s.X);
    if (s.Y < 0) shifted.Top = ClampLogCoord(int64_t(R.Top) + s.Y);
    if (s.Y > 0) shifted.Bottom = ClampLogCoord(int64_t(R.Bottom) + s.Y);
    return TRect{std::min(grown.Left, shifted.Left), std::min(grown.Top, shifted.Top),
                 std::max(grown.Right, shifted.Right), std::max(grown.Bottom, shifted.Bottom)};
}

// Bounds, clip and ghost of an unbent text share this frame, so a change here affects all three.
void TLOText::MakeFrameStroke(TStroke* Stroke) {
    Stroke->SetRect(AddEffectMargins(LogRect()));
    TurnStroke(*Stroke, *FRotator);
}

// Gives the middle line of the bent block and the block's thickness across it. Both are usable
// only after a true result; false means a straight text or a chord and bulge that yield no arc.
bool TLOText::BlockArc(TArcInfo& Arc, int& Thickness) {
    if (Bulge() == 0) return false;
    TPoint s, e;
    GetChordPoints(s, e);
    Arc = TArcInfo{};
    if (!ArcFromBulge(s, e, Bulge(), Arc)) return false;
    const TRect tb = FSimpleText->GetTextBounds(LogRect());
    const int64_t t = Vertical() ? int64_t(tb.Right) - tb.Left : int64_t(tb.Bottom) - tb.Top;
    Thickness = ClampLogCoord(t);
    const int h = FSimpleText->GetTextHeight();
    // Keeps the outer edge half a text height outside the arc through the chord, so further lines
    // grow inwards. A radius of 500, a text height of 40 and a thickness of 100 give 470, and 470
    // + 50 is again 500 + 20. A thickness equal to the text height leaves the radius as it was.
    Arc.Radius = ClampLogCoord(int64_t(Arc.Radius) + h / 2 - Thickness / 2);
    return true;
}

void TLOText::GetLogBounds(TRect& R) {
    TArcInfo arc;
    int t = 0;
    if (BlockArc(arc, t)) {
        // The arc is a bare line here, so after the margins half the block's thickness is added on
        // each side.
        TRect b = AddEffectMargins(GetArcBounds(arc));
        const int half = t / 2;
        R = TRect{ClampLogCoord(int64_t(b.Left) - half), ClampLogCoord(int64_t(b.Top) - half),
                  ClampLogCoord(int64_t(b.Right) + half), ClampLogCoord(int64_t(b.Bottom) + half)};
        return;
    }
    TStroke frame;
    MakeFrameStroke(&frame);
    R = frame.GetBounds();
}

bool TLOText::HitTest(const TPoint& P) {
    TArcInfo arc;
    int t = 0;
    if (BlockArc(arc, t)) {
        TPoint s, m, e;
        GetArcPoints(arc, s, m, e);
        // A bent text is hit on the band its block covers: the arc widened to the thickness plus
        // some slack, with flat ends so that the band stops where the arc stops.
        const QPainterPath curve = RecordPath([&](TCanvas* c) { DrawCurve(c, s, m, e); });
        return PathContains(
            WidenedPath(curve, StrokeWidthOf(t) + HitTestSlack(this), Qt::FlatCap, Qt::RoundJoin), P);
    }
    // Turning the point back is simpler than turning the rectangle, and gives the same answer.
    return PtInRect(LogRect(), Turned(P, TPoint{FRotator->CenterX, FRotator->CenterY}, -Angle()));
}

void TLOText::DrawGhost(TCanvas* Canvas) {
    TArcInfo arc;
    int t = 0;
    if (Bulge() != 0) {
        // Unlike the bounds and the clip, the ghost does not fall back to the straight frame when
        // there is no arc; it draws nothing.
        if (!BlockArc(arc, t)) return;
        TPoint s, m, e;
        GetArcPoints(arc, s, m, e);
        const int width = Canvas->Pen()->Width();
        ScopeExit restore([Canvas, width] { Canvas->Pen()->SetWidth(width); });
        Canvas->Pen()->SetWidth(t);
        DrawThickCurve(Canvas, s, m, e);
        return;
    }
    const TRect tb = FSimpleText->GetTextBounds(LogRect());
    if (!IsDistorted()) {
        TRect inside;
        if (IntersectRect(inside, LogRect(), tb)) {
            TStroke box;
            box.SetRect(inside);
            TurnStroke(box, *FRotator);
            const TPenStyle style = Canvas->Pen()->Style();
            // Ends with this block, so the text box is drawn solid while the frame below gets the
            // caller's pen style again.
            ScopeExit restore([Canvas, style] { Canvas->Pen()->SetStyle(style); });
            Canvas->Pen()->SetStyle(TPenStyle::psSolid);
            DrawPathOutline(Canvas, StrokeToPath(box));
        }
        TStroke frame;
        MakeFrameStroke(&frame);
        DrawPathOutline(Canvas, StrokeToPath(frame));
        return;
    }
    TStroke box;
    box.SetRect(tb);
    // A plain box has points just at its corners; the added points let its sides follow the patch.
    box.Subdivide();
    // Scaling changes the patch, so it is done on a copy and the object's own patch keeps its full
    // strength.
    TCoonsDistortion patch;
    patch.Assign(FDistortion.get());
    patch.ScaleByRatio(std::clamp(FDistortionRatio, -MaxDistortionRatio, MaxDistortionRatio));
    patch.SetSourceRect(tb);
    patch.SetTargetRect(LogRect());
    for (int i = 0; i < box.GetCount(); ++i) {
        // The patch works in the unturned rectangle, so the turn has to come second.
        patch.TransformPoint(*box.GetPoints(i));
        FRotator->TransformPoint(*box.GetPoints(i));
    }
    DrawPathOutline(Canvas, StrokeToPath(box));
}

void TLOText::SetEncloseSize(int W, int H) {
    TRect b;
    GetLogBounds(b);
    // Margins of a straight, unturned text are a fixed amount, which the other branch adds: width
    // 100, bounds 106 and a wanted 206 give 200. Once bent or turned, the bounds no longer differ
    // by a constant, so the sides are scaled: width 100, bounds 140 and a wanted 280 also give
    // 200. Both sides use the bounds measured before the first change.
    if (Bulge() != 0 || Angle() != 0) {
        SetWidth(MulDiv(Width(), W, b.Right - b.Left));
        SetHeight(MulDiv(Height(), H, b.Bottom - b.Top));
    } else {
        SetWidth(ClampLogCoord(int64_t(W) + Width() - (int64_t(b.Right) - b.Left)));
        SetHeight(ClampLogCoord(int64_t(H) + Height() - (int64_t(b.Bottom) - b.Top)));
    }
}

// Shrinks or grows the rectangle to the text, for an unbent text with automatic size on a draw
// site. It works from a copy of the rectangle, since SetLogBounds replaces the original.
void TLOText::AdjustSize() {
    if (!FAutoSize || !IsOnDrawSite() || Bulge() != 0) return;
    const TRect l = LogRect();
    TRect f = FSimpleText->GetTextBounds(l);
    const int align = Align();
    // A text with next to no width still gets 20 units, placed by its alignment. In a rectangle
    // from 0 to 200, right alignment gives 180 to 200 and centring 90 to 110. The zero in the
    // centred case is a placeholder, overwritten right after.
    if (int64_t(f.Right) - f.Left < 20) {
        if (Vertical() || align == amRight)
            f = TRect{ClampLogCoord(int64_t(l.Right) - 20), f.Top, l.Right, f.Bottom};
        else if (align == amCenter)
            f = TRect{Clamp32((int64_t(l.Left) + l.Right - 20) / 2), f.Top, 0, f.Bottom};
        f.Right = ClampLogCoord(int64_t(f.Left) + 20);
    }
    // The same minimum for the height. For vertical text the alignment acts along the height, so
    // right keeps the bottom edge and centre the middle.
    if (int64_t(f.Bottom) - f.Top < 20) {
        f.Bottom = ClampLogCoord(int64_t(f.Top) + 20);
        if (Vertical() && align == amRight) {
            f.Bottom = l.Bottom;
            f.Top = ClampLogCoord(int64_t(l.Bottom) - 20);
        } else if (Vertical() && align == amCenter) {
            f.Top = Clamp32((int64_t(l.Top) + l.Bottom - 20) / 2);
            f.Bottom = ClampLogCoord(int64_t(f.Top) + 20);
        }
    }
    const int a = Angle();
    // These cases need no correction for the turn: the fitted rectangle is taken as it is.
    if (a == 0 || align == amCenter || align == amJustify) {
        SetLogBounds(f);
        return;
    }
    // Other alignment values leave the rectangle unchanged.
    if (align != amLeft && align != amRight) return;
    // The visible anchor stays where it is on the page: the top-left (right-aligned: top-right)
    // corner of the turned rectangle.
    const TPoint centre{FRotator->CenterX, FRotator->CenterY};
    const int64_t w = int64_t(f.Right) - f.Left, h = int64_t(f.Bottom) - f.Top;
    // Resizing moves the rotation centre and would make the turned text jump. Take 0, 0, 100, 40
    // at 180 degrees, left-aligned, shrinking to a width of 60: the anchor is (100, 40) and the
    // opposite corner (40, 0). Their middle (70, 20) is the new centre, and turning both back
    // about it gives 40, 0, 100, 40, whose turned top-left corner is again at (100, 40).
    const TPoint anchor = Turned(align == amLeft ? TPoint{l.Left, l.Top} : TPoint{l.Right, l.Top}, centre, a);
    const TPoint far = Turned(
        TPoint{ClampLogCoord(align == amLeft ? anchor.X + w : anchor.X - w), ClampLogCoord(anchor.Y + h)},
        anchor, a);
    const TPoint m{Clamp32((int64_t(anchor.X) + far.X) / 2), Clamp32((int64_t(anchor.Y) + far.Y) / 2)};
    const TPoint p = Turned(anchor, m, -a), q = Turned(far, m, -a);
    SetLogBounds(align == amLeft ? TRect{p.X, p.Y, q.X, q.Y} : TRect{q.X, p.Y, p.X, q.Y});
}

void TLOText::RotateTo(int A) {
    // A bent text turns about the middle of its visible bounds, which is not the rotation centre.
    // With the centre at (50, 20) and the bounds centred on (50, 0), a half turn carries the
    // centre to (50, -20), so the object moves up by 40. The bounds must be read before the angle
    // changes.
    if (Bulge() != 0) {
        TRect b;
        GetLogBounds(b);
        const TPoint centre{FRotator->CenterX, FRotator->CenterY};
        const TPoint moved = Turned(centre, RectCenter(b), A - Angle());
        MoveBy(Clamp32(int64_t(moved.X) - centre.X), Clamp32(int64_t(moved.Y) - centre.Y));
    }
    SetAngle(A);
}

// ---- curve edit ------------------------------------------------------------------------------

void TLOText::GetStartPoint(TPoint& P) {
    // During an edit the dragged points are the truth, because the rectangle follows them only in
    // EndEdit.
    if (FEditing) {
        P = FEditStart;
        return;
    }
    TPoint e;
    GetChordPoints(P, e);
}

void TLOText::GetEndPoint(TPoint& P) {
    if (FEditing) {
        P = FEditEnd;
        return;
    }
    TPoint s;
    GetChordPoints(s, P);
}

void TLOText::SetStartPoint(const TPoint& P) {
    // A hand-placed chord would be undone by the next automatic fit, so that is switched off.
    FAutoSize = false;
    FEditStart = P;
}

void TLOText::SetEndPoint(const TPoint& P) {
    FAutoSize = false;
    FEditEnd = P;
}

void TLOText::BeginEdit() {
    FEditing = true;
    GetChordPoints(FEditStart, FEditEnd);
    // Remembered so that SetBulge can tell whether the start point has been dragged since.
    FEditStartOrigin = FEditStart;
    FEditBulge = BulgePointOf(FEditStart, FEditEnd, Bulge());
}

void TLOText::GetBulgePoint(TPoint& P) {
    TPoint s, e;
    GetStartPoint(s);
    GetEndPoint(e);
    P = BulgePointOf(s, e, Bulge());
}

void TLOText::SetBulgePoint(const TPoint& P) {
    TPoint s, e;
    GetStartPoint(s);
    GetEndPoint(e);
    // Goes through SetBulge, so a drag close to the chord can snap to a straight text.
    SetBulge(BulgeOf(s, P, e));
}

void TLOText::EndEdit() {
    FAutoSize = false;
    FEditing = false;
    // Copies are kept and the edit is closed first, so the getters read the rectangle again while
    // it is being set.
    const TPoint s = FEditStart, e = FEditEnd;
    // The angle is measured from the end towards the start. An unturned horizontal text has its
    // start on the left, which gives 180 and so 0 after the subtraction. A vertical one has its
    // start on top, which gives -90 and then -360, brought to 0 by SetAngle.
    const double degrees = std::atan2(double(s.Y) - e.Y, double(s.X) - e.X) * 180 / std::numbers::pi;
    const int g = static_cast<int>(Round(degrees));
    const int a = Vertical() ? g - 270 : g - 180;
    const TPoint m{Clamp32((int64_t(s.X) + e.X) / 2), Clamp32((int64_t(s.Y) + e.Y) / 2)};
    // Turning the ends back about their middle levels the chord. It sets the length of the
    // rectangle, while the side across it keeps its old size: (0, 0) and (100, 0) with a height of
    // 40 give 0, -20, 100, 20.
    const TPoint s2 = Turned(s, m, -a), e2 = Turned(e, m, -a);
    TRect r;
    if (!Vertical())
        r = TRect{s2.X, ClampLogCoord(int64_t(s2.Y) - Height() / 2), e2.X,
                  ClampLogCoord(int64_t(e2.Y) + Height() / 2)};
    else
        r = TRect{ClampLogCoord(int64_t(s2.X) - Width() / 2), s2.Y,
                  ClampLogCoord(int64_t(e2.X) + Width() / 2), e2.Y};
    SetLogBounds(r);
    SetAngle(a);
}

// ---- streams and assignment ------------------------------------------------------------------

void TLOText::Loaded() {
    TLORectBase::Loaded();
    // An outline that is switched on has to be at least one unit wide to show.
    if (FOutline && FOutLineWidth == 0) FOutLineWidth = 1;
    const int align = Align();
    if (align == 4 || align == 5) {
        // Texts on a circle of older streams: a bulge over a square.
        const int h = FSimpleText->GetTextHeight();
        const TRect r = LogRect();
        const int64_t w = Width(), ht = Height();
        TRect q;
        // The shorter side makes the square, centred along the longer one. For 0, 0, 200, 300 and
        // a text height of 40, the bulge is 80 (-80 for alignment 5) and the square 0, 50, 200,
        // 250. Inset by 20 it becomes 20, 70, 180, 230, so the bulge is half of the inset side.
        if (w < ht) {
            SetBulge(Clamp32(align == 4 ? (w - h) / 2 : (h - w) / 2));
            const int64_t top = (int64_t(r.Top) + r.Bottom - w) / 2;
            q = TRect{r.Left, ClampLogCoord(top), r.Right, ClampLogCoord(top + w)};
        } else {
            SetBulge(Clamp32(align == 4 ? (ht - h) / 2 : (h - ht) / 2));
            const int64_t left = (int64_t(r.Left) + r.Right - ht) / 2;
            q = TRect{ClampLogCoord(left), r.Top, ClampLogCoord(left + ht), r.Bottom};
        }
        const int in = h / 2;
        SetLogBounds(TRect{ClampLogCoord(int64_t(q.Left) + in), ClampLogCoord(int64_t(q.Top) + in),
                           ClampLogCoord(int64_t(q.Right) - in), ClampLogCoord(int64_t(q.Bottom) - in)});
    }
    // Only streams older than version 1 knew bent text without these settings.
    if (FStoredVersion < 1 && Bulge() != 0) {
        SetAlign(amCenter);
        SetCharSpacing(0);
        TStringList* lines = Text();
        if (lines->Count() > 1) {
            lines->BeginUpdate();
            while (lines->Count() > 1) lines->Delete(lines->Count() - 1);
            lines->EndUpdate();
        }
        if (Vertical()) {
            const TRect r = LogRect();
            const TPoint c = RectCenter(r);
            const int64_t w = Width();
            // The height is made equal to the width about the same middle, and the text is turned
            // back by a quarter: 0, 0, 40, 100 becomes 0, 30, 40, 70.
            SetLogBounds(TRect{r.Left, ClampLogCoord(c.Y - w / 2), r.Right, ClampLogCoord(c.Y - w / 2 + w)});
            SetAngle(Angle() - 90);
        }
    }
}

void TLOText::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLOText*>(Dest);
    if (!d) return;
    // Keeps SetVertical from exchanging the target's width and height. The guard clears the flag
    // even if a setter throws. A target of another type gets just what the base class copies.
    d->FAssigning = true;
    ScopeExit done([d] { d->FAssigning = false; });
    d->SetVertical(Vertical());
    d->FAutoSize = FAutoSize;
    d->FDistortionRatio = FDistortionRatio;
    d->SetTextColor(FTextColor.get());
    d->SetText(Text());
    d->SetFont(Font());
    d->SetAlign(Align());
    d->SetCharSpacing(CharSpacing());
    d->SetLineSpacing(LineSpacing());
    d->SetAngle(Angle());
    d->SetCoonsDistortion(FDistortion.get());
    d->SetOutline(FOutline);
    d->SetOutlineColor(FOutlineColor.get());
    d->SetOutLineWidth(FOutLineWidth);
    d->SetShadowOffsetX(FShadowOffsetX);
    d->SetShadowOffsetY(FShadowOffsetY);
    d->SetShadowColor(FShadowColor.get());
    d->SetBulge(Bulge());
    d->FFieldNo = FFieldNo;
    d->FFieldType = FFieldType;
    d->SetHanToZen(HanToZen());
    d->SetNumToKnj(NumToKnj());
    d->SetMinusExc(MinusExc());
    // Copied after the setters that may clear the target's outline; earlier it would be lost.
    d->FOutlineStroke->Assign(FOutlineStroke.get());
    d->SetDiagonalAlign(DiagonalAlign());
    // Some of the state above is copied without its setter: the kept picture is out of date.
    ++d->FGeneration;
}

// ---- painting ----------------------------------------------------------------------------------

TStroke* TLOText::GetOutlineStroke() {
    // Built on demand. A text without outlines leaves the count at zero and is simply tried again.
    if (FOutlineStroke->GetCount() == 0)
        FSimpleText->BuildOutlineStroke(FOutlineStroke.get(), LogRect(), true);
    return FOutlineStroke.get();
}

TStroke* TLOText::GetDistortedStroke() {
    if (FDistortedStroke->GetCount() > 0) return FDistortedStroke.get();
    if (!IsDistorted()) {
        FDistortedStroke->Assign(GetOutlineStroke());
        return FDistortedStroke.get();
    }
    // The outline is taken at 72 points at least, in a rectangle enlarged as much, so that the
    // patch bends smooth glyphs; then mapped back onto the object's own rectangle.
    TSimpleText big;
    // A copy takes the larger font and the zero angle, so the object's own text stays as it is.
    // The turn is applied by the rotator after the patch.
    big.Assign(FSimpleText.get());
    big.SetAngle(0);
    if (big.Font()->Size() < 72) big.Font()->SetSize(72);
    const int h = FSimpleText->GetTextHeight(), h2 = big.GetTextHeight();
    // The rectangle grows in the ratio of the two text heights: with 40 and 120, a width of 100
    // becomes 300.
    const TRect r{0, 0, MulDiv(Width(), h2, h), MulDiv(Height(), h2, h)};
    big.BuildOutlineStroke(FDistortedStroke.get(), r, false);
    FDistortedStroke->Subdivide();
    TCoonsDistortion patch;
    patch.Assign(FDistortion.get());
    patch.ScaleByRatio(std::clamp(FDistortionRatio, -MaxDistortionRatio, MaxDistortionRatio));
    // The source is the enlarged text box and the target the object's rectangle, so this one
    // mapping both shrinks and bends the points.
    patch.SetSourceRect(big.GetTextBounds(r));
    patch.SetTargetRect(LogRect());
    for (int i = 0; i < FDistortedStroke->GetCount(); ++i) {
        patch.TransformPoint(*FDistortedStroke->GetPoints(i));
        FRotator->TransformPoint(*FDistortedStroke->GetPoints(i));
    }
    return FDistortedStroke.get();
}

// Narrows the canvas clip and leaves it so; the caller must have saved it. The outline adds its
// width on both sides of a bent block, whereas the straight frame already contains it as a margin.
void TLOText::ClipToTextArea(TCanvas* Canvas, bool WithOutline) {
    TArcInfo arc;
    int t = 0;
    if (BlockArc(arc, t)) {
        const int64_t width = int64_t(t) + (WithOutline ? 2 * int64_t(UsedOutlineWidth(FOutLineWidth)) : 0);
        TPoint s, m, e;
        GetArcPoints(arc, s, m, e);
        ClipCanvasToPath(Canvas, RecordPath([&](TCanvas* c) {
                             c->Pen()->SetWidth(ClampLogCoord(width));
                             DrawThickCurve(c, s, m, e);
                         }),
                         RGN_AND);
        return;
    }
    TStroke frame;
    MakeFrameStroke(&frame);
    ClipCanvasToPath(Canvas, StrokeToPath(frame), RGN_AND);
}

// Leaves the finished path on the canvas for the caller to fill, stroke or clip with. If drawing
// throws, the guard drops the half-recorded path.
void TLOText::GlyphPath(TCanvas* Canvas, bool FromStroke) {
    Canvas->BeginPath();
    ScopeExit abort([Canvas] {
        if (Canvas->InPath()) Canvas->AbortPath();
    });
    if (FromStroke)
        GetDistortedStroke()->DrawFigure(Canvas);
    else
        FSimpleText->Draw(Canvas, LogRect());
    Canvas->EndPath();
}

void TLOText::DrawTextLayer(TCanvas* Canvas, TColorSpec* Fill, TColorSpec* OutlineFill) {
    // The saved clip and tools come back when these go out of scope, on each of the returns below.
    IUnknownPtr clip = SaveClip(Canvas);
    IUnknownPtr tools = SaveCanvas(Canvas, false);
    // Overlapping parts of a glyph would show as holes under the alternate fill mode.
    Canvas->SetPolyFillMode(WINDING);
    TRect r;
    GetLogBounds(r);
    r = PaintRect(Canvas, r);
    ClipToTextArea(Canvas, OutlineFill != nullptr);
    const bool distorted = IsDistorted();
    if (OutlineFill) {
        // The outline first, with a pen twice its width centred on the glyph edges; the fill then
        // covers the inner half.
        const int pen = 2 * UsedOutlineWidth(FOutLineWidth);
        GlyphPath(Canvas, distorted);
        // Stroking or widening uses up the canvas path, so the glyphs are kept here and put back
        // for the fill.
        const TGdiPath glyphs = Canvas->Path();
        Canvas->Pen()->SetStyle(TPenStyle::psSolid);
        Canvas->Pen()->SetWidth(pen);
        if (OutlineFill->Kind() == cskSolid) {
            Canvas->Pen()->SetColor(OutlineFill->Color());
            Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
            Canvas->StrokePath();
        } else {
            // The clip to the widened edges must end with this block, or the fill after it would
            // be confined to them.
            IUnknownPtr widened = SaveClip(Canvas);
            Canvas->Pen()->SetColor(clBlack);
            if (Canvas->WidenPath() && Canvas->SelectClipPath(RGN_AND)) OutlineFill->Paint(Canvas, r);
        }
        Canvas->SetPath(glyphs);
        FillGlyphs(Canvas, Fill, r);
        return;
    }
    // An undistorted text in an exact colour is drawn as text, without a detour through a path.
    if (!distorted && Fill->IsExactColor(Canvas)) {
        Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
        FSimpleText->DrawColor = Fill->Color();
        FSimpleText->Draw(Canvas, LogRect());
        return;
    }
    Canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    GlyphPath(Canvas, distorted);
    FillGlyphs(Canvas, Fill, r);
}

void TLOText::FillGlyphs(TCanvas* Canvas, TColorSpec* Fill, const TRect& R) {
    // A solid colour fills the glyph path itself; any other fill paints R through it.
    if (Fill->IsExactColor(Canvas)) {
        Canvas->Pen()->SetStyle(TPenStyle::psClear);
        Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas->Brush()->SetColor(Fill->Color());
        Canvas->FillPath();
        return;
    }
    IUnknownPtr clip = SaveClip(Canvas);
    // If the path cannot become a clip, nothing is painted; otherwise the fill would cover the
    // whole of R.
    if (Canvas->SelectClipPath(RGN_AND)) Fill->Paint(Canvas, R);
}

// Raising the count makes the kept picture differ from what the next Paint wants.
void TLOText::Changed() {
    ++FGeneration;
    TLORectBase::Changed();
}

void TLOText::Paint() {
    TCanvas* c = GetPaintCanvas();
    // On its own site the text paints from a picture of its layers; onto other canvases (printing,
    // previews) always afresh.
    if (!(ControlState() & csPaintCopy) && PaintFromPicture(c)) return;
    PaintLayers(c);
}

// Compares the conditions a picture was made under, not the picture itself.
bool TLOText::TPainted::operator==(const TPainted& O) const {
    return Size == O.Size && WindowOrg == O.WindowOrg && ViewportOrg == O.ViewportOrg &&
           WindowExt.cx == O.WindowExt.cx && WindowExt.cy == O.WindowExt.cy &&
           ViewportExt.cx == O.ViewportExt.cx && ViewportExt.cy == O.ViewportExt.cy &&
           std::equal(std::begin(Caps), std::end(Caps), std::begin(O.Caps)) && Generation == O.Generation;
}

bool TLOText::PaintFromPicture(TCanvas* Canvas) {
    constexpr int64_t MaxPixels = int64_t(1) << 22;
    TRect b;
    GetLogBounds(b);
    TRect d = NormalizeRect(Canvas->LPtoDP(b));
    // Leaves two pixels around the text for soft edges that reach past the computed bounds.
    InflateRect(d, 2, 2);
    const int64_t w = int64_t(d.Right) - d.Left, h = int64_t(d.Bottom) - d.Top;
    // The limit is 4194304 pixels, for instance 2048 by 2048. Beyond it, or with empty bounds,
    // Paint draws the layers directly.
    if (w <= 0 || h <= 0 || w * h > MaxPixels) return false;
    constexpr int caps[] = {LOGPIXELSX, LOGPIXELSY, TECHNOLOGY};
    TPainted wanted;
    wanted.WindowOrg = Canvas->WindowOrg();
    wanted.WindowExt = Canvas->WindowExt();
    wanted.ViewportExt = Canvas->ViewportExt();
    // The origin is taken relative to the picture's corner: 310 with the corner at 300 gives 10.
    // If scrolling moves both by the same amount, the key stays equal and the picture is used
    // again.
    wanted.ViewportOrg = TPoint{Canvas->ViewportOrg().X - d.Left, Canvas->ViewportOrg().Y - d.Top};
    for (int k = 0; k < 3; ++k) wanted.Caps[k] = Canvas->GetDeviceCaps(caps[k]);
    wanted.Generation = FGeneration;
    wanted.Size = QSize(int(w), int(h));
    if (!(FPainted == wanted)) {
        wanted.Picture = QImage(wanted.Size, QImage::Format_ARGB32_Premultiplied);
        wanted.Picture.fill(Qt::transparent);
        {
            TCanvas pc(&wanted.Picture);
            pc.SetMapMode(MM_ANISOTROPIC);
            pc.SetWindowOrg(wanted.WindowOrg.X, wanted.WindowOrg.Y);
            pc.SetWindowExt(wanted.WindowExt.cx, wanted.WindowExt.cy);
            pc.SetViewportExt(wanted.ViewportExt.cx, wanted.ViewportExt.cy);
            pc.SetViewportOrg(wanted.ViewportOrg.X, wanted.ViewportOrg.Y);
            // The picture takes over the target's resolution, so the text is measured as it would
            // be on the target itself.
            for (int k = 0; k < 3; ++k) pc.SetDeviceCaps(caps[k], wanted.Caps[k]);
            CopyCanvasTools(&pc, Canvas);
            PaintLayers(&pc);
            // The canvas lets go of the image before it is moved into FPainted.
            pc.ReleaseHandle();
        }
        // Stored after painting has succeeded, so an exception leaves the earlier picture together
        // with its own key.
        FPainted = std::move(wanted);
    }
    const QImage& picture = FPainted.Picture;
    const QPoint at(d.Left, d.Top);
    Canvas->PaintDirect([&](QPainter& p) { p.drawImage(at, picture); });
    return true;
}

void TLOText::PaintLayers(TCanvas* c) {
    // The outlines live for one painting: shadow and text share them, and the guard drops them
    // afterwards.
    ScopeExit clear([this] { ClearStrokes(); });
    const TPoint s = GetShadowShift();
    if (s.X != 0 || s.Y != 0) {
        // The shadow layer lands s further, never outlined.
        c->OffsetWindowOrg(-s.X, -s.Y);
        ScopeExit back([c, s] { c->OffsetWindowOrg(s.X, s.Y); });
        DrawTextLayer(c, FShadowColor.get(), nullptr);
    }
    DrawTextLayer(c, FTextColor.get(), FOutline ? FOutlineColor.get() : nullptr);
}

// Draws shadow, text and outline in white into one shape, so their areas are united in the mask.
void TLOText::PaintMask(TBitmap* Bitmap) {
    TCanvas* mask = Bitmap->Canvas();
    const bool distorted = IsDistorted();
    const bool direct = !distorted && FTextColor->IsExactColor(GetPaintCanvas());
    // Directly drawn glyphs go through a 24-bit picture, whose grey edges become partial opacity.
    std::unique_ptr<TBitmap> grey;
    TCanvas* c = mask;
    if (direct) {
        grey = std::make_unique<TBitmap>();
        grey->NewImage(pf24bit, Bitmap->Width(), Bitmap->Height());
        // The grey picture takes over the mask's mapping and font resolution, so its pixels
        // correspond one to one with the mask's.
        TCoordMap map;
        map.Capture(mask);
        c = grey->Canvas();
        c->PatBlt(0, 0, Bitmap->Width(), Bitmap->Height(), BLACKNESS);
        map.ApplyTo(c);
        c->Font()->SetPixelsPerInch(mask->Font()->PixelsPerInch());
    }
    const int outline = FOutline ? UsedOutlineWidth(FOutLineWidth) : 0;
    // Draws the glyphs once in white, as text where possible and otherwise by filling the bounds
    // through the glyph path; it serves both shadow and text.
    auto shape = [&] {
        if (!distorted && FTextColor->IsExactColor(c)) {
            c->Brush()->SetStyle(TBrushStyle::bsClear);
            FSimpleText->DrawColor = clWhite;
            FSimpleText->Draw(c, LogRect());
            return;
        }
        IUnknownPtr keep = SaveCanvas(c, true);
        c->SetPolyFillMode(WINDING);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        GlyphPath(c, distorted);
        if (!c->SelectClipPath(RGN_AND)) return;
        TRect r;
        GetLogBounds(r);
        c->Brush()->SetColor(clWhite);
        c->FillRect(PaintRect(c, r));
    };
    const TPoint s = GetShadowShift();
    if (Shadow() != 0 && (s.X != 0 || s.Y != 0)) {
        c->OffsetWindowOrg(-s.X, -s.Y);
        ScopeExit back([c, s] { c->OffsetWindowOrg(s.X, s.Y); });
        shape();
    }
    shape();
    // The pen has twice the outline width, so its outer half widens the mask. This runs after the
    // shadow's shift has been undone, as the shadow has no outline.
    if (outline > 0) {
        IUnknownPtr keep = SaveCanvas(c, true);
        c->SetPolyFillMode(WINDING);
        GlyphPath(c, distorted);
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Pen()->SetColor(clWhite);
        c->Pen()->SetWidth(2 * outline);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->StrokePath();
    }
    if (direct) {
        // Both canvases are released before the pixels are read and written directly.
        TCoordMap::ResetMapping(c);
        TCoordMap::ResetMapping(mask);
        c->ReleaseHandle();
        mask->ReleaseHandle();
        const int w = std::min(grey->Width(), Bitmap->Width()),
                  h = std::min(grey->Height(), Bitmap->Height());
        for (int y = 0; y < h; ++y) {
            const uint8_t* from = grey->ScanLine(y);
            uint8_t* to = Bitmap->ScanLine(y);
            // The grey picture has three equal bytes per pixel and the mask one, so the first of
            // the three is enough: pixel 10 comes from byte 30.
            for (int x = 0; x < w; ++x) to[x] = from[3 * x];
        }
        Bitmap->Changed();
    }
}

std::unique_ptr<TBitmap> TLOText::RenderToBitmap() {
    return RenderOffscreen(true);
}

} // namespace pemtrix
