#include "framework/controls/UButtonsEx.h"

namespace pemtrix {

void TFramedSpeedButton::Paint(TCanvas& c) {
    TSpeedButton::Paint(c);
    if (Down()) return;
    // The etched frame over the platform's face, as the frame is drawn first and the face keeps
    // its border pixels.
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Pen()->SetColor(FixedColorToRGB(clBtnHighlight));
    c.Rectangle(1, 1, Width(), Height());
    c.Pen()->SetColor(FixedColorToRGB(clBtnShadow));
    c.Rectangle(0, 0, Width() - 1, Height() - 1);
}

bool TToolBarEx::DialogChar(char32_t ch, TShiftState Shift) {
    if (WantsChars() || (Shift & ssAlt)) return ClickAccelerator(ch);
    return false;
}

} // namespace pemtrix
