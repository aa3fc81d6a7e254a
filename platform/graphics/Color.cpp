/*
 * Translates between packed integer colours, Qt colours and the text used for colours in streams.
 * Resolution hinges on the sign of the value: non-negative colours pass through, while negative
 * ones carry a system colour index that is looked up in the live Qt palette and then in a fixed
 * table. Conversion to Qt goes through that resolution, whereas the text functions work on the
 * unresolved value, so a system colour is written by name and not as the RGB it has on one
 * desktop.
 */
#include "platform/graphics/Color.h"
#include "platform/base/SysUtils.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace pemtrix {

namespace {

struct ColorName {
    TColor value;
    const char* name;
};

// Both name lookups scan this table from the top and stop at the first match, so each value should
// appear once. clLtGray and clDkGray have the same values as clSilver and clGray, which are the
// names written for them.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// The classic defaults of the system colours, by index (0x00BBGGRR).
const TColor kClassicSysColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

// Red goes into the lowest byte, the reverse of Qt's own packing: red 255, green 128, blue 0 gives
// 0x000080FF.
TColor FromQRgb(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

// Maps a system colour index to the nearest role of the Qt palette. Returns false and leaves out
// untouched when there is no GUI application or no role for the index, so the caller must have a
// fallback.
bool PaletteColor(int index, TColor& out) {
    // The cast also yields null for a plain QCoreApplication, so console programs take the
    // fallback too.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QPalette p = QGuiApplication::palette();
    QPalette::ColorGroup act = QPalette::Active, inact = QPalette::Inactive, dis = QPalette::Disabled;
    QColor c;
    switch (index) {
    case 0:
        c = p.color(act, QPalette::Button);
        break; // scroll bar
    case 1:
        c = p.color(act, QPalette::Shadow);
        break; // desktop
    case 2:
    case 27:
        c = p.color(act, QPalette::Highlight);
        break; // active caption
    // The inactive captions read the Inactive group, the only cases besides 19 to do so.
    case 3:
    case 28:
        c = p.color(inact, QPalette::Window);
        break; // inactive caption
    case 4:
    case 30:
        c = p.color(act, QPalette::Window);
        break; // menu
    case 5:
        c = p.color(act, QPalette::Base);
        break; // window
    case 6:
        c = p.color(act, QPalette::Shadow);
        break; // window frame
    case 7:
        c = p.color(act, QPalette::WindowText);
        break; // menu text
    case 8:
        c = p.color(act, QPalette::Text);
        break; // window text
    case 9:
        c = p.color(act, QPalette::HighlightedText);
        break; // caption text
    case 10:
    case 11:
        c = p.color(act, QPalette::Mid);
        break; // borders
    case 12:
        c = p.color(act, QPalette::Dark);
        break; // application work space
    case 13:
    case 29:
        c = p.color(act, QPalette::Highlight);
        break; // highlight
    case 14:
        c = p.color(act, QPalette::HighlightedText);
        break;
    case 15:
        c = p.color(act, QPalette::Button);
        break; // button face
    case 16:
        c = p.color(act, QPalette::Dark);
        break; // button shadow
    case 17:
        c = p.color(dis, QPalette::Text);
        break; // grey text
    case 18:
        c = p.color(act, QPalette::ButtonText);
        break;
    case 19:
        c = p.color(inact, QPalette::WindowText);
        break;
    case 20:
        c = p.color(act, QPalette::Light);
        break; // button highlight
    case 21:
        c = p.color(act, QPalette::Shadow);
        break;
    case 22:
        c = p.color(act, QPalette::Midlight);
        break;
    case 23:
        c = p.color(act, QPalette::ToolTipText);
        break;
    case 24:
        c = p.color(act, QPalette::ToolTipBase);
        break;
    case 26:
        c = p.color(act, QPalette::Link);
        break; // hot light
    // Index 25 ends here, as does anything above 30.
    default:
        return false;
    }
    out = FromQRgb(c);
    return true;
}

} // namespace

// Only the low byte of a system colour is used: clBtnFace, 0x8000000F, gives index 15. The palette
// is read on every call, so the result can change while the program runs and should not be stored
// in place of the original value.
TColor ColorToRGB(TColor color) {
    if (color >= 0) return color;
    int index = color & 0xFF;
    TColor rgb;
    if (PaletteColor(index, rgb)) return rgb;
    // Index 25 has no palette role and so gets 0xB5B5B5 even in a GUI program; indexes from 31 to
    // 255 become black.
    if (index < int(std::size(kClassicSysColors))) return kClassicSysColors[index];
    return clBlack;
}

TColor FixedColorToRGB(TColor color) {
    if (color >= 0) return color;
    const int index = color & 0xFF;
    return index < int(std::size(kClassicSysColors)) ? kClassicSysColors[index] : clBlack;
}

QColor ToQColor(TColor color) {
    // This test must come before the resolution: clNone is positive, would pass through unchanged,
    // and its low 24 bits would give opaque white.
    if (color == clNone) return QColor(Qt::transparent);
    uint32_t rgb = uint32_t(ColorToRGB(color));
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Full transparency maps back to clNone, mirroring ToQColor. A system colour does not survive the
// round trip, since only its resolved RGB comes back.
TColor FromQColor(const QColor& color) {
    if (color.alpha() == 0) return clNone;
    return FromQRgb(color);
}

// Compares the exact value, without resolving system colours. On failure ident keeps its previous
// content.
bool ColorToIdent(TColor color, std::string& ident) {
    for (const auto& n : kColorNames) {
        if (n.value == color) {
            ident = n.name;
            return true;
        }
    }
    return false;
}

bool IdentToColor(const std::string& ident, TColor& color) {
    for (const auto& n : kColorNames) {
        if (SameText(ident, n.name)) {
            color = n.value;
            return true;
        }
    }
    return false;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    // The unsigned cast keeps the high bit of an unnamed system colour as a plain digit: index 25
    // is formatted from 0x80000019, not from a negative number.
    return "$" + IntToHex(uint32_t(color), 8);
}

TColor StringToColor(const std::string& s) {
    TColor c;
    // Names are tried first, and c is read only after a match because a failed lookup leaves it
    // unset.
    if (IdentToColor(s, c)) return c;
    return StrToInt(s);
}

} // namespace pemtrix
