/*
 * Draws a bar code from a stored string and an unturned logical rectangle, and turns that
 * rectangle through the rotator for bounds, hit tests and the ghost. The setters of plain values
 * return early on an equal value, otherwise they store it and signal the change. A new digit
 * colour goes to the font, whose handler then repaints. SetLogBounds keeps the rotator at the
 * middle of the rectangle, on which the turned geometry depends.
 */
#include "document/objects/ULOJANCode.h"

#include "document/UJANCode.h"
#include "document/USimpleText.h"
#include "document/UStroke.h"
#include "document/objects/UShapePath.h"
#include "document/objects/UTurnedRect.h"
#include "framework/UCoordUtil.h"

#include <QPolygon>

#include <algorithm>
#include <climits>

namespace pemtrix {

TLOJANCode::TLOJANCode(TComponent* AOwner)
    : TLORectBase(AOwner), FFont(std::make_unique<TPointBasedFont>()), FColor(std::make_unique<TColorSpec>()),
      FRotator(std::make_unique<TRotator>()) {
    // The colour does not repaint by itself: it passes its value to the font and relies on the
    // font's OnChange below.
    FColor->OnChange = [this](TObject*) { FFont->SetColor(FColor->Color()); };
    FFont->OnChange = [this](TObject*) {
        Changed();
        Invalidate();
        UpdateDeviceBounds();
    };
    // Must follow the creation of FRotator, whose centre it sets, here to 150, 50.
    SetLogBounds(TRect{0, 0, 300, 100});
}

TLOJANCode::~TLOJANCode() {
    // The handlers capture this, and both objects outlive this body as members, so neither may
    // call back during destruction.
    FColor->OnChange = nullptr;
    FFont->OnChange = nullptr;
}

void TLOJANCode::DeclareProperties(TPropertyBuilder<TLOJANCode>& p) {
    p.Int("Angle", &TLOJANCode::Angle, &TLOJANCode::SetAngle);
    p.Str("JANCode", &TLOJANCode::JANCode, &TLOJANCode::SetJANCode);
    p.Object("Font", &TLOJANCode::Font, &TLOJANCode::SetFont);
    p.Bool("ShowNumber", &TLOJANCode::ShowNumber, &TLOJANCode::SetShowNumber);
    p.Bool("ShowFrame", &TLOJANCode::ShowFrame, &TLOJANCode::SetShowFrame);
}

void* TLOJANCode::GetInterface(const TGUID& iid) {
    if (iid == IDOPenColor::IID) return static_cast<IDOPenColor*>(this);
    if (iid == IDOFont::IID) return static_cast<IDOFont*>(this);
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    return TLORectBase::GetInterface(iid);
}

void TLOJANCode::SetAngle(int Value) {
    if (Value == FRotator->Angle()) return;
    FRotator->SetAngle(Value);
    Changed();
    Invalidate();
    UpdateDeviceBounds();
}

void TLOJANCode::SetJANCode(const std::string& Value) {
    if (Value == FJANCode) return;
    FJANCode = Value;
    Invalidate();
    Changed();
}

void TLOJANCode::SetFont(TFont* Value) {
    // The value is copied into the object's own font, so the OnChange handler stays attached and
    // the caller keeps its font.
    if (Value && Value != FFont.get()) FFont->Assign(*Value);
}

void TLOJANCode::SetPenColor(TColorSpec* Value) {
    if (Value && Value != FColor.get()) FColor->Assign(Value);
}

void TLOJANCode::SetShowNumber(bool Value) {
    if (Value == FShowNumber) return;
    FShowNumber = Value;
    Changed();
    Invalidate();
}

void TLOJANCode::SetShowFrame(bool Value) {
    if (Value == FShowFrame) return;
    FShowFrame = Value;
    Changed();
    Invalidate();
}

void TLOJANCode::SetLogBounds(const TRect& R) {
    const TRect n = NormalizeRect(R);
    // The centre comes from the normalised, clamped edges and is summed in 64 bits; edges 10 and
    // 21 give 15. It is set before UpdateDeviceBounds because GetLogBounds turns the rectangle
    // about it.
    FRotator->CenterX = static_cast<int>((int64_t(ClampLogCoord(n.Left)) + ClampLogCoord(n.Right)) / 2);
    FRotator->CenterY = static_cast<int>((int64_t(ClampLogCoord(n.Top)) + ClampLogCoord(n.Bottom)) / 2);
    TLORectBase::SetLogBounds(R);
    UpdateDeviceBounds();
}

void TLOJANCode::GetLogBounds(TRect& R) {
    R = TurnedRectBounds(LogRect(), *FRotator);
}

// The whole turned rectangle counts as a hit, the gaps between the bars included.
bool TLOJANCode::HitTest(const TPoint& P) {
    TStroke s;
    TurnRect(LogRect(), *FRotator, s);
    QPolygon polygon;
    for (int i = 0; i < s.GetCount(); ++i) polygon << QPoint(s.GetPoints(i)->X, s.GetPoints(i)->Y);
    return polygon.containsPoint(QPoint(P.X, P.Y), Qt::WindingFill);
}

void TLOJANCode::DrawGhost(TCanvas* Canvas) {
    DrawTurnedRect(Canvas, LogRect(), *FRotator);
}

void TLOJANCode::SetEncloseSize(int W, int H) {
    SetTurnedEncloseSize(this, W, H, Angle() != 0);
}

void TLOJANCode::Paint() {
    TCanvas* c = GetPaintCanvas();
    // The digits' size in points, whatever resolution the canvas font was left with.
    c->Font()->SetPixelsPerInch(TextUnitDPI);
    FFont->AssignToFont(c->Font());
    // The rectangle goes in unturned, with the angle beside it.
    RenderJanCode(c, FJANCode, LogRect(), FShowFrame, FShowNumber, Angle());
}

void TLOJANCode::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLOJANCode*>(Dest);
    if (!d) return;
    d->SetAngle(Angle());
    d->SetJANCode(FJANCode);
    d->SetFont(FFont.get());
    d->SetShowNumber(FShowNumber);
    d->SetShowFrame(FShowFrame);
}

} // namespace pemtrix
