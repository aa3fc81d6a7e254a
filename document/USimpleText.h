// The text engine: multi-line text laid out in a rectangle and drawn, horizontally or in columns,
// aligned, spaced, in a staircase, turned by an angle or bent along an arc, with underline and
// strikeout bars and the Japanese conversions, and its glyph outlines handed over as a stroke.
//
// Everything is in logical units (0.1 mm). Text is measured once per line on one shared bitmap
// whose font resolution is 254 pixels per inch, so measures come out in logical units; drawing
// spreads each line again to exactly that measured width on any canvas. The shared bitmap makes
// the engine a user-interface-thread affair.
#pragma once
#include "document/TextUtil.h"
#include "document/UPointBasedFont.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <vector>

namespace pemtrix {

class TBitmap;
class TStroke;

// The font resolution of logical units (0.1 mm).
constexpr int TextUnitDPI = 254;

// The bitmap every text is measured on (font resolution 254).
TBitmap* TextMeasureBitmap();
// The line an empty text shows: "未入力項目".
TStrings* EmptyTextPlaceholder();
// The font drawn with antialiased (greyscale) quality.
void SetFontAntialiased(TFont* font);

class TSimpleText : public TPersistent {
    PEMTRIX_CLASS(TSimpleText, TPersistent)
public:
    TSimpleText();
    ~TSimpleText() override;

    TStringList* Text() const { return FText.get(); }
    // Assigned only when the lines differ.
    void SetText(TStrings* Value);
    TPointBasedFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    int Align() const { return FAlign; }
    void SetAlign(int Value);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool Value);
    int CharSpacing() const { return FCharSpacing; }
    void SetCharSpacing(int Value);
    int LineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(int Value);
    int Bulge() const { return FBulge; }
    void SetBulge(int Value);
    int Angle() const { return FAngle; }
    void SetAngle(int Value);
    bool HanToZen() const { return FHanToZen; }
    void SetHanToZen(bool Value);
    bool NumToKnj() const { return FNumToKnj; }
    void SetNumToKnj(bool Value);
    bool MinusExc() const { return FMinusExc; }
    void SetMinusExc(bool Value);
    int DiagonalAlign() const { return FDiagonalAlign; }
    void SetDiagonalAlign(int Value);

    // The colour the glyphs are drawn in (not copied by assignment).
    TColor DrawColor = 0;
    TNotifyEvent OnChange;

    // Lays the text out in R and draws it.
    void Draw(TCanvas* Canvas, const TRect& R);
    // Lays the text out in R and answers the rectangle it covers.
    TRect GetTextBounds(const TRect& R);
    // The height of a line: tmHeight of the prepared font on the measuring bitmap.
    int GetTextHeight();
    // Appends the outline of every glyph (and of the bars when asked) to the stroke.
    void BuildOutlineStroke(TStroke* Stroke, const TRect& R, bool WithBars);
    // The lines as drawn: the placeholder for an empty text, the conversions applied.
    TStrings* GetDisplayLines();
    // The canvas font set up for drawing this text (face, size, colour, vertical face).
    void PrepareCanvasFont(TCanvas* Canvas);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Changed();

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TSimpleText>& p);
    void TextChanged();
    void FontChanged();
    void ClearLayout();
    void PrepareLayout();
    void DrawLines(TCanvas* Canvas, const TRect& R, bool WithBars);
    void DrawStraight(TCanvas* Canvas, const TRect& R, bool WithBars);
    void DrawRotated(TCanvas* Canvas, const TRect& R, bool WithBars);
    bool DrawArched(TCanvas* Canvas, const TRect& R);
    // The line built again on Canvas, spread to the width it was measured with.
    TCharLayout RespreadLine(TCanvas* Canvas, const TCharLayout& Cached);
    // The running rectangle moved past a line and the line spacing.
    void NextLine(TRect& Run, const TCharLayout& Line) const;

    std::unique_ptr<TStringList> FText;
    std::unique_ptr<TStringList> FConverted;
    std::unique_ptr<TPointBasedFont> FFont;
    std::vector<TCharLayout> FLayout;
    int FTextHeight = -1;
    int FAlign = 0;
    bool FVertical = false;
    int FCharSpacing = 0;
    int FLineSpacing = 0;
    int FBulge = 0;
    int FAngle = 0;
    bool FHanToZen = false;
    bool FNumToKnj = false;
    bool FMinusExc = false;
    int FDiagonalAlign = 0;
    int FUpdateCount = 0;
    int FPendingChanges = 0;
};

} // namespace pemtrix
