/*
 * Draws a string in a picture font: straight onto the canvas at angle 0, and otherwise through a
 * picture that is rendered once, turned and stretched into the box of the turned rectangle. A
 * change of text, alignment, angle, bounds or font drops that picture, and the next turned paint
 * makes it again. The font's height and the rotator's centre both follow the logical rectangle, so
 * they are set together with the bounds. Bounds, hit test and ghost work from the same rotator.
 */
#include "document/objects/ULODecoString.h"

#include "document/TextUtil.h"
#include "document/UAlignUtil.h"
#include "document/UStroke.h"
#include "document/objects/UShapePath.h"
#include "document/objects/UTurnedRect.h"
#include "framework/UCoordUtil.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UQuadMapping.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pemtrix {

namespace {

// The turned picture is rendered at one pixel a unit, but never beyond this many pixels (a
// rectangle from a document may be of any size; the picture is stretched into it anyway).
constexpr int64_t MaxRenderPixels = int64_t(1) << 22;
// Limits thin strips that the pixel budget lets through: 100000 x 10 is only 1,000,000 pixels, but
// its long side is over this limit.
constexpr int64_t MaxRenderSide = 16384;

// The remainder keeps the sign of v in C++, so 360 is added before the second one: -90 gives 270,
// and 360 gives 0.
int FloorMod360(int64_t v) {
    return static_cast<int>(((v % 360) + 360) % 360);
}

} // namespace

TLODecoString::TLODecoString(TComponent* AOwner)
    : TLORectBase(AOwner), FFont(std::make_unique<TImageFont>()), FRotator(std::make_unique<TRotator>()),
      FRendered(std::make_unique<TPictureEx>()) {
    Listener()->Connect(FFont.get());
}

TLODecoString::~TLODecoString() {
    // Runs while the font still exists, since members are destroyed after this body.
    Listener()->Disconnect(FFont.get());
}

void TLODecoString::DeclareProperties(TPropertyBuilder<TLODecoString>& p) {
    p.Str("Text", &TLODecoString::Text, &TLODecoString::SetText);
    p.Int("FontNo", &TLODecoString::FontNo, &TLODecoString::SetFontNo);
    p.Int("Align", &TLODecoString::Align, &TLODecoString::SetAlign).Default(0);
    p.Int("Angle", &TLODecoString::Angle, &TLODecoString::SetAngle);
}

void* TLODecoString::GetInterface(const TGUID& iid) {
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    if (iid == IDOAlign::IID) return static_cast<IDOAlign*>(this);
    return TLORectBase::GetInterface(iid);
}

void TLODecoString::Repaint() {
    InvalidateRendering();
    Changed();
    Invalidate();
}

void TLODecoString::InvalidateRendering() {
    FRendered->SetGraphic(nullptr);
}

// SetFontNo only hands its value to the font, so the repaint depends on the font's change notice
// arriving here.
void TLODecoString::Notify(TObject* Sender, const TGUID& ID) {
    if (Sender == FFont.get() && ID == NID_Changed) Repaint();
}

void TLODecoString::SetText(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    Repaint();
}

void TLODecoString::SetAlign(int Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    Repaint();
}

void TLODecoString::SetAngle(int Value) {
    // Reduced before the comparison, so 450 on a string already at 90 changes nothing.
    const int a = FloorMod360(Value);
    if (a == FRotator->Angle()) return;
    FRotator->SetAngle(a);
    Repaint();
    UpdateDeviceBounds();
}

void TLODecoString::SetLogBounds(const TRect& R) {
    const TRect n = NormalizeRect(R);
    // The sum is taken in 64 bits because two large coordinates could overflow an int. Edges 10
    // and 31 give the centre 20.
    FRotator->CenterX = static_cast<int>((int64_t(ClampLogCoord(n.Left)) + ClampLogCoord(n.Right)) / 2);
    FRotator->CenterY = static_cast<int>((int64_t(ClampLogCoord(n.Top)) + ClampLogCoord(n.Bottom)) / 2);
    TLORectBase::SetLogBounds(R);
    // Comes after the base call, because Height() must already be that of the new rectangle.
    FFont->SetHeight(Height());
    InvalidateRendering();
    UpdateDeviceBounds();
}

void TLODecoString::Loaded() {
    TLORectBase::Loaded();
    FFont->LoadPack();
}

void TLODecoString::ResetSize() {
    // The extent is measured at the font's current height, so the height is set first.
    // SetLogBounds then sets it again from the resulting rectangle.
    FFont->SetHeight(100);
    const TSize e = FFont->TextExtent(FText);
    SetLogBounds(TRect{0, 0, e.cx, e.cy});
}

// Glyphs are not scaled to R: they are measured and drawn at the font's own height, so R should be
// as high as the font. The offsets in at are relative to R's left edge.
void TLODecoString::DrawString(TCanvas* Canvas, const TRect& R) {
    const std::vector<std::string> chars = SplitChars(FText);
    std::vector<int> widths;
    widths.reserve(chars.size());
    for (const std::string& c : chars) widths.push_back(FFont->GetGlyphSize(c).cx);
    const std::vector<int> at = DistributeWidths(widths, R.Right - R.Left, FAlign, 0);
    for (size_t k = 0; k < chars.size(); ++k)
        FFont->DrawChar(Canvas, int(std::clamp<int64_t>(int64_t(R.Left) + at[k], INT_MIN, INT_MAX)), R.Top,
                        chars[k]);
}

void TLODecoString::Render() {
    // A picture that is still there is taken as current, so whatever changes the string's look has
    // to call InvalidateRendering.
    if (FRendered->Graphic() && !FRendered->Graphic()->Empty()) return;
    const int64_t w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;
    // One pixel a unit, scaled down as far as needed to stay within the pixel budget.
    const double scale = std::min({1.0, std::sqrt(double(MaxRenderPixels) / (double(w) * double(h))),
                                   double(MaxRenderSide) / double(std::max(w, h))});
    // A 4096 x 4096 rectangle gets the scale 0.5 and is rendered at 2048 x 2048. The lower limit
    // of 1 keeps a very thin side from vanishing: 100000 x 1 becomes 16384 x 1.
    const int pw = std::max(1, int(w * scale)), ph = std::max(1, int(h * scale));
    TSafetyBitmap plain;
    plain.NewImage(pf24bit, pw, ph);
    TCanvas* c = plain.Canvas();
    // The background must be the same colour that is declared transparent below, or it would show
    // around the glyphs.
    c->Brush()->SetColor(0xF0F0F0);
    c->FillRect(TRect{0, 0, pw, ph});
    // The glyphs keep the height of the full rectangle, so the canvas is scaled and DrawString
    // goes on working in w x h units.
    if (scale < 1.0) {
        c->SetMapMode(MM_ANISOTROPIC);
        c->SetWindowExt(int(w), int(h));
        c->SetViewportExt(pw, ph);
    }
    DrawString(c, TRect{0, 0, int(w), int(h)});
    c->ReleaseHandle();
    plain.SetTransparentColor(0xF0F0F0);
    plain.SetTransparent(true);
    TSafetyBitmap turned;
    RotateGraphicWithMask(&plain, &turned, Angle(), TSize{pw, ph});
    FRendered->SetGraphic(&turned);
}

void TLODecoString::Paint() {
    TCanvas* c = GetPaintCanvas();
    if (Angle() == 0) {
        DrawString(c, LogRect());
        return;
    }
    // The picture may still be missing after this call, as for a rectangle without area; nothing
    // is painted then.
    Render();
    if (!FRendered->Graphic() || FRendered->Graphic()->Empty()) return;
    TRect b;
    GetLogBounds(b);
    c->StretchDraw(PaintRect(c, b), FRendered->Graphic());
}

void TLODecoString::GetLogBounds(TRect& R) {
    R = TurnedRectBounds(LogRect(), *FRotator);
}

bool TLODecoString::HitTest(const TPoint& P) {
    TRotator back;
    back.CenterX = FRotator->CenterX;
    back.CenterY = FRotator->CenterY;
    back.SetAngle(-Angle());
    TPoint p = P;
    back.TransformPoint(p);
    return PtInRect(LogRect(), p);
}

void TLODecoString::DrawGhost(TCanvas* Canvas) {
    DrawTurnedRect(Canvas, LogRect(), *FRotator);
}

void TLODecoString::SetEncloseSize(int W, int H) {
    SetTurnedEncloseSize(this, W, H, Angle() != 0);
}

void TLODecoString::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLODecoString*>(Dest);
    if (!d) return;
    // The setters drop the destination's picture, which is not copied: the destination renders its
    // own.
    d->SetText(FText);
    d->FFont->Assign(FFont.get());
    d->SetAngle(Angle());
    d->SetAlign(FAlign);
}

} // namespace pemtrix
