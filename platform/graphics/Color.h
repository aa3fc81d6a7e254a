// Colours as stored in documents: 0x00BBGGRR, with the high byte 0x80 marking a system colour whose
// low byte is the system colour index.
#pragma once
#include <cstdint>
#include <string>

class QColor;

namespace pemtrix {

using TColor = int32_t;

constexpr TColor SysColor(int index) {
    return static_cast<TColor>(0x80000000u | uint32_t(index));
}

constexpr TColor clScrollBar = SysColor(0);
constexpr TColor clBackground = SysColor(1);
constexpr TColor clActiveCaption = SysColor(2);
constexpr TColor clInactiveCaption = SysColor(3);
constexpr TColor clMenu = SysColor(4);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clWindowFrame = SysColor(6);
constexpr TColor clMenuText = SysColor(7);
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clCaptionText = SysColor(9);
constexpr TColor clActiveBorder = SysColor(10);
constexpr TColor clInactiveBorder = SysColor(11);
constexpr TColor clAppWorkSpace = SysColor(12);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clBtnShadow = SysColor(16);
constexpr TColor clGrayText = SysColor(17);
constexpr TColor clBtnText = SysColor(18);
constexpr TColor clInactiveCaptionText = SysColor(19);
constexpr TColor clBtnHighlight = SysColor(20);
constexpr TColor cl3DDkShadow = SysColor(21);
constexpr TColor cl3DLight = SysColor(22);
constexpr TColor clInfoText = SysColor(23);
constexpr TColor clInfoBk = SysColor(24);
constexpr TColor clHotLight = SysColor(26);
constexpr TColor clGradientActiveCaption = SysColor(27);
constexpr TColor clGradientInactiveCaption = SysColor(28);
constexpr TColor clMenuHighlight = SysColor(29);
constexpr TColor clMenuBar = SysColor(30);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr uint8_t GetRValue(uint32_t rgb) {
    return uint8_t(rgb & 0xFF);
}
constexpr uint8_t GetGValue(uint32_t rgb) {
    return uint8_t((rgb >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(uint32_t rgb) {
    return uint8_t((rgb >> 16) & 0xFF);
}
constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>(uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16));
}

inline bool IsSystemColor(TColor c) {
    return c < 0;
}

// The RGB value of a colour: system colours are looked up in the application palette (a fixed
// table of the classic defaults when no application runs); other values are returned unchanged.
TColor ColorToRGB(TColor color);
// The same from the fixed table of the classic defaults only, whatever the desktop's palette.
TColor FixedColorToRGB(TColor color);

// The one conversion to Qt: clNone becomes transparent, system colours are resolved, and the
// colour is otherwise opaque with its low 24 bits.
QColor ToQColor(TColor color);
// The colour of an opaque QColor (alpha is dropped).
TColor FromQColor(const QColor& color);

// Names used in component streams ("clBlack", "clBtnFace", ...). IdentToColor ignores case.
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(const std::string& ident, TColor& color);
// The name when there is one, else "$00BBGGRR" (eight hex digits).
std::string ColorToString(TColor color);
// A name, or an integer in any form StrToInt accepts; raises EConvertError otherwise.
TColor StringToColor(const std::string& s);

} // namespace pemtrix
