// The text engine's fonts and characters. The font half: the lists of usable faces (built once
// from the installed fonts, through fontconfig), the availability test with its fallback faces, the
// character set of a face, and the two ways of turning a font (the "@" vertical face, and plain
// escapement). The layout half: one line of characters measured, placed and drawn (straight,
// turned or along an arc), and the underline and strikeout bars, all through a small text back end
// that measures and draws with the platform's fonts (or, in tests, with a font of fixed metrics).
//
// A "TrueType" face here is a scalable outline face. The Windows Japanese faces that documents name
// ("ＭＳ Ｐゴシック", "ＭＳ 明朝", ..., the UI face) count as installed faces of their own when the
// families the substitution table maps them to are installed. Every installed CJK face (and each
// such Windows face) has a vertical-writing variant named "@" + face.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

class TStrings;
class TStringList;
class TStroke;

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

// ---------------------------------------------------------------------------------------------
// The text back end: what the engine asks of fonts. Measures are in the canvas's logical units;
// TextOut draws with the canvas's font, colour and mapping (the top-left reference point, along
// the font's escapement), or adds the glyph outlines to the canvas's path while one is open.

// The underline and strikeout of a font: positions above the baseline (below it when negative),
// sizes, in logical units.
struct TOutlineTextMetric {
    int otmsUnderscorePosition = 0;
    int otmsUnderscoreSize = 0;
    int otmsStrikeoutPosition = 0;
    int otmsStrikeoutSize = 0;
};

class TTextBackend {
public:
    virtual ~TTextBackend() = default;
    virtual TTextMetric GetTextMetrics(TCanvas* canvas) = 0;
    // False when the font has no outline metrics.
    virtual bool GetOutlineTextMetrics(TCanvas* canvas, TOutlineTextMetric& otm) = 0;
    // False when the font has no glyph for the character.
    virtual bool GetCharABCWidths(TCanvas* canvas, char32_t ch, TABC& abc) = 0;
    virtual int TextWidth(TCanvas* canvas, const std::string& text) = 0;
    virtual void TextOut(TCanvas* canvas, int x, int y, const std::string& text) = 0;
    // Characters from (x, y) on, each advancing by its entry of advances along the font's
    // direction; tabs are not drawn. By default one TextOut per character.
    virtual void TextOutRun(TCanvas* canvas, int x, int y, const std::vector<std::string>& chars,
                            const std::vector<int>& advances);
};
// The back end in use: the platform's fonts unless a test installed another.
TTextBackend* TextBackend();
// Installs a back end (nullptr: the platform's again); answers the one in use before.
TTextBackend* SetTextBackend(TTextBackend* backend);

// ---------------------------------------------------------------------------------------------
// One line of characters.

struct TCharLayout {
    std::vector<TABC> ABC;          // the widths of each character
    std::vector<int> Positions;     // where each character starts, from the start edge once aligned
    int InkStart = 0, InkEnd = 0;   // the ink of the line on the same scale
    int Height = 0;                 // tmHeight of the font the line was measured with
    std::string Text;               // the line
    std::vector<std::string> Chars; // its characters
};

// Offsets from the top of a line towards its baseline and below, and sizes of the two bars.
struct TDecorationMetrics {
    int UnderlineOffset = 0, UnderlineSize = 0;
    int StrikeOffset = 0, StrikeSize = 0;
};

// The characters of a line (a tab is a character of its own).
std::vector<std::string> SplitChars(const std::string& text);
// The widths of one character: a tab is as wide as "0" times 8 - (index mod 8); a character the
// font has no glyph for is as wide as its text extent, all ink.
TABC GetCharABC(TCanvas* canvas, const std::string& ch, int index);
void MeasureCharLayout(TCharLayout& layout, TCanvas* canvas, const std::string& text);
// Measures, then distributes the widths over Width (DistributeABC: Mode 0 left, 1 centre, 2 right,
// 3 justify; Spacing after each character), keeping the ink range and the font's height.
void BuildCharLayout(TCanvas* canvas, TCharLayout& layout, const std::string& text, int width, int mode,
                     int spacing);
// Distributes the kept widths again.
void AlignCharLayout(TCharLayout& layout, int width, int mode, int spacing);
void OffsetCharLayout(TCharLayout& layout, int delta);
// (Left + InkStart, Top, Left + InkEnd, Top + Height).
TRect CharLayoutRectH(const TRect& r, const TCharLayout& layout);
// (Right - Height, Top + InkStart, Right, Top + InkEnd).
TRect CharLayoutRectV(const TRect& r, const TCharLayout& layout);
// TextOut unless the character is a tab.
void TextOutSkipTab(TCanvas* canvas, int x, int y, const std::string& ch);
// Each character at (Left + position, Top) / (Right, Top + position).
void DrawCharLayoutH(TCanvas* canvas, const TRect& r, const TCharLayout& layout);
void DrawCharLayoutV(TCanvas* canvas, const TRect& r, const TCharLayout& layout);
// The line turned by angle degrees (clockwise), the middle of its ink on (X, Y) and centred across
// its height; the canvas font is already turned.
void DrawCharLayoutRotated(TCanvas* canvas, const TCharLayout& layout, double x, double y, double angle);
// The line along the circle inside Q: its first character at angle start (radians, clockwise from
// +X), spread over sweep radians, advancing clockwise when increasing; each character turned with
// its own escapement.
void DrawCharLayoutOnArc(TCanvas* canvas, const TRect& q, const TCharLayout& layout, double start,
                         double sweep, bool vertical, bool increasing);

TDecorationMetrics GetTextDecorationMetrics(TCanvas* canvas);
// (left, top) as a move-to, then (right - 1, top), (right - 1, bottom - 1), (left, bottom - 1).
void AddRectToStroke(TStroke* stroke, int left, int top, int right, int bottom);
// The underline and strikeout bars of a line placed in r (nothing unless style asks for them).
void AddDecorationsToStrokeH(TStroke* stroke, const TRect& r, const TCharLayout& layout, TFontStyles style,
                             const TDecorationMetrics& m);
void AddDecorationsToStrokeV(TStroke* stroke, const TRect& r, const TCharLayout& layout, TFontStyles style,
                             const TDecorationMetrics& m);
// Fills every full group of four points as a polygon in the canvas font's colour.
void FillStrokeQuads(TCanvas* canvas, const TStroke& stroke);
void DrawDecorationsH(TCanvas* canvas, const TRect& r, const TCharLayout& layout, TFontStyles style,
                      const TDecorationMetrics& m);
void DrawDecorationsV(TCanvas* canvas, const TRect& r, const TCharLayout& layout, TFontStyles style,
                      const TDecorationMetrics& m);

} // namespace pemtrix
