// Variations of the platform's speed button and tool bar: a speed button whose down face is filled
// with its own pattern, one with an etched frame while up, a tool bar that takes accelerator
// characters only when asked, and a tool button that keeps what it has when its action changes.
#pragma once
#include "platform/controls/Buttons.h"

namespace pemtrix {

class TSpeedButtonEx : public TSpeedButton {
    PEMTRIX_CLASS(TSpeedButtonEx, TSpeedButton)
public:
    explicit TSpeedButtonEx(TComponent* AOwner = nullptr) : TSpeedButton(AOwner) {}
    const QImage& DownGlyph() const { return FDownGlyph; }
    void SetDownGlyph(const QImage& v) {
        FDownGlyph = v;
        Invalidate();
    }
    // The down face takes DownGlyph, and no pattern while it is empty.
    const QImage* DownPattern() const override { return FDownGlyph.isNull() ? nullptr : &FDownGlyph; }

private:
    QImage FDownGlyph;
};

class TFramedSpeedButton : public TSpeedButton {
    PEMTRIX_CLASS(TFramedSpeedButton, TSpeedButton)
public:
    explicit TFramedSpeedButton(TComponent* AOwner = nullptr) : TSpeedButton(AOwner) {}
    void Paint(TCanvas& Canvas) override;
};

class TToolBarEx : public TToolBar {
    PEMTRIX_CLASS(TToolBarEx, TToolBar)
public:
    explicit TToolBarEx(TComponent* AOwner = nullptr) : TToolBar(AOwner) {}
    // The bar's own accelerators only when it wants characters or Alt is held; otherwise the
    // character goes on to the bar's child controls (none of which takes it here).
    bool DialogChar(char32_t ch, TShiftState Shift) override;
};

class TToolButtonEx : public TToolButton {
    PEMTRIX_CLASS(TToolButtonEx, TToolButton)
public:
    explicit TToolButtonEx(TComponent* AOwner = nullptr) : TToolButton(AOwner) {}
    void ActionChange(const TToolAction& a, bool CheckDefaults) override {
        TToolButton::ActionChange(a, true);
    }
};

} // namespace pemtrix
