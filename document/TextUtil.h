// Font utilities of the text engine: the lists of usable faces (built once from the installed
// fonts, through fontconfig), the availability test with its fallback faces, the character set of
// a face, and the two ways of turning a font (the "@" vertical face, and plain escapement).
//
// A "TrueType" face here is a scalable outline face. The Windows Japanese faces that documents name
// ("ＭＳ Ｐゴシック", "ＭＳ 明朝", ..., the UI face) count as installed faces of their own when the
// families the substitution table maps them to are installed. Every installed CJK face (and each
// such Windows face) has a vertical-writing variant named "@" + face.
#pragma once
#include "platform/graphics/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

class TStrings;
class TStringList;

// Sorted horizontal faces usable for text.
TStringList* UsableFontList();
// Sorted faces known to be unusable.
TStringList* RejectedFontList();
// The "@" faces, in the order the scan found them.
TStringList* VerticalFontList();
// The fallback faces, in order: "ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック", "ＭＳ 明朝",
// "標準ゴシック", "標準明朝", "System".
std::vector<std::string>& DefaultFontFaces();

// The platform's screen font list: the installed families, the Windows faces that stand for them,
// and the "@" variants of the CJK faces.
std::vector<std::string> ScreenFontNames();
// Fills the three lists again from the screen font list (done once on first use).
void ScanScreenFonts();
// Assigns UsableFontList to the list (font boxes of the property dialogs).
void GetUsableFontNames(TStrings* list);
// True when the face cannot be used; the answer is kept in the lists.
bool IsFontUnavailable(const std::string& face);
// Replaces an unavailable face of the canvas font by the first available default face ("System"
// when none is) and sets the font's character set to that of the resulting face.
void ApplyFontFallback(TCanvas* canvas);
// SHIFTJIS_CHARSET for a face that covers Japanese, else DEFAULT_CHARSET (also for faces that are
// not installed).
uint8_t GetFontCharset(const std::string& face);
// True for a scalable outline face ("@" faces: when their horizontal face is one).
bool IsTrueTypeFont(HDC dc, const std::string& face);
// Switches the font to its "@" face (the plain face when there is no "@" variant) with escapement
// and orientation 2700 - angle (tenths of a degree).
void SetVerticalFont(TFont* font, int angle);
// Escapement and orientation -angle (tenths of a degree).
void SetFontEscapement(TFont* font, int angle);

} // namespace pemtrix
