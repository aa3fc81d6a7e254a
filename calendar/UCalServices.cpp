/*
 * Puts a single line of text into a text engine and works out the centred band in which that line
 * is drawn.
 */
#include "calendar/UCalServices.h"

#include "document/USimpleText.h"

namespace pemtrix {

void SetTextLine(TSimpleText* Engine, const std::string& Line) {
    TStringList* lines = Engine->Text();
    if (lines->Count() == 1 && lines->Strings(0) == Line) return;
    TStringList one;
    one.Add(Line);
    Engine->SetText(&one);
}

TRect LineCenterBand(const TRect& R, int LineHeight, bool Vertical) {
    TRect band = R;
    if (!Vertical) {
        band.Top = R.Top + (R.Bottom - R.Top - LineHeight) / 2;
        band.Bottom = band.Top + LineHeight;
    } else {
        band.Left = R.Left + (R.Right - R.Left - LineHeight) / 2;
        band.Right = band.Left + LineHeight;
    }
    return band;
}

} // namespace pemtrix
