/*
 * Paints brush-filled controls and a panel that keeps margins around its aligned children. Changes
 * to owned member objects arrive through their OnChange: the brush leads to BrushChanged, the
 * margins to Realign. The panel holds its base control by plain pointer, which SetBaseControl and
 * Notification keep from dangling through free notifications.
 */
#include "framework/controls/UOriginalControl.h"

#include "platform/streaming/ComponentStream.h"

namespace pemtrix {

TOriginalControl::TOriginalControl(TComponent* AOwner) : TControl(AOwner) {
    FBrush.OnChange = [this](TObject*) { BrushChanged(); };
}

void TOriginalControl::DeclareProperties(TPropertyBuilder<TOriginalControl>& p) {
    p.Object("Brush", &TOriginalControl::Brush, &TOriginalControl::SetBrush);
    p.Bool("FullRepaint", &TOriginalControl::FullRepaint, &TOriginalControl::SetFullRepaint).Default(true);
}

void TOriginalControl::DefineProperties(TFiler* Filer) {
    TControl::DefineProperties(Filer);
    // SkipValue consumes the stored value so that reading can go on with the next property; there
    // is no writer.
    Filer->DefineProperty(
        "Transparent", [](TReader* r) { r->SkipValue(); }, nullptr, false);
}

void TOriginalControl::FillWithBrush(TCanvas& c, const TRect& r) {
    c.Brush()->SetColor(FixedColorToRGB(FBrush.Color()));
    c.Brush()->SetStyle(FBrush.Style());
    c.FillRect(r);
}

TPaintPanel::TPaintPanel(TComponent* AOwner) : TOriginalControl(AOwner) {
    resize(185, 41);
    FAlignOffset.OnChange = [this](TObject*) { Realign(); };
}

TPaintPanel::~TPaintPanel() {
    SetBaseControl(nullptr);
}

void TPaintPanel::DeclareProperties(TPropertyBuilder<TPaintPanel>& p) {
    p.Object("AlignOffset", &TPaintPanel::AlignOffset, &TPaintPanel::SetAlignOffset);
    p.Object("BaseControl", &TPaintPanel::BaseControl, &TPaintPanel::SetBaseControl);
}

void TPaintPanel::SetBaseControl(TControl* v) {
    if (v == FBaseControl) return;
    if (FBaseControl) FBaseControl->RemoveFreeNotification(this);
    FBaseControl = v;
    if (v) v->FreeNotification(this);
    Realign();
}

void TPaintPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TOriginalControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBaseControl) FBaseControl = nullptr;
}

void TPaintPanel::AlignControls(TRect& r) {
    // The base control takes the rectangle before it shrinks; a left offset of 4 then starts the
    // inherited alignment at r.Left + 4.
    if (FBaseControl) FBaseControl->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    r.Left += FAlignOffset.Left();
    r.Top += FAlignOffset.Top();
    r.Right -= FAlignOffset.Right();
    r.Bottom -= FAlignOffset.Bottom();
    TOriginalControl::AlignControls(r);
}

void TPaintPanel::Paint(TCanvas& c) {
    // Set before OnPaint so that a handler starts with the panel's brush; when there is a handler,
    // the default fill is skipped.
    c.Brush()->SetColor(FixedColorToRGB(Brush()->Color()));
    c.Brush()->SetStyle(Brush()->Style());
    if (OnPaint) {
        OnPaint(this, c);
        return;
    }
    FillWithBrush(c, ClientRect());
}

} // namespace pemtrix
