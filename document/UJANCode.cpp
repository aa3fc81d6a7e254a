/*
 * Computes check digits for JAN numbers and paints the codes as rotated polygons and text.
 * DrawJanCode fills the caller's TJANCode with canvas, rectangle, module count and rotation, and
 * TPainter then reads those fields for each bar and digit, so they must be set before it paints.
 * Positions are counted in modules across the whole width, quiet zones included: 7 + 3 + 42 + 5 +
 * 42 + 3 + 7 = 109 for 13 digits, and 81 for 8. Drawing does not test the check digit; JanIsValid
 * and JanNormalize are there for that.
 */
#include "document/UJANCode.h"

#include "framework/UCanvas.h"
#include "framework/UCoordUtil.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <climits>

namespace pemtrix {

namespace {

// The digit patterns of the standard, one module a character.
const char* const LPattern[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const GPattern[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                  "0111001", "0000101", "0010001", "0001001", "0010111"};
// Each R pattern is the complement of the L pattern of the same digit, and each G pattern is the R
// pattern read backwards; an edit to one table must keep the other two in step.
const char* const RPattern[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                  "1001110", "1010000", "1000100", "1001000", "1110100"};
// Which of the six left digits of an EAN-13 take G patterns, by the first digit.
const char* const ParityRow[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                   "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Looks at the first n characters only; the length test must come first, or the range would run
// past the end of a short string.
bool AllDigits(const std::string& s, size_t n) {
    if (s.size() < n) return false;
    return std::all_of(s.begin(), s.begin() + std::ptrdiff_t(n), [](char c) { return c >= '0' && c <= '9'; });
}

int Clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Draws one part of the code: a pattern from module First on; runs of bars joined.
class TPainter {
public:
    TPainter(TJANCode* jan, int dataBottom, int guardBottom)
        : J(jan), DataBottom(dataBottom), GuardBottom(guardBottom) {}

    // Each edge is worked out from the rectangle's left side instead of adding up rounded module
    // widths, so rounding errors do not pile up across the code. With a width of 218 and 109
    // modules, module 10 starts 20 units in.
    int ModuleLeft(int i) const {
        return Clamp32(int64_t(J->Rect.Left) +
                       MulDivClamped(i, int64_t(J->Rect.Right) - J->Rect.Left, J->Modules));
    }

    // Neighbouring 1s become one polygon, so rounding cannot open a gap inside a bar. "0001101" at
    // module 10 gives two bars, from edge 13 to 15 and from 16 to 17.
    void Pattern(int first, const char* modules, bool guard) {
        const int n = int(std::char_traits<char>::length(modules));
        for (int i = 0; i < n;) {
            if (modules[i] != '1') {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && modules[j] == '1') ++j;
            Bar(ModuleLeft(first + i), ModuleLeft(first + j), guard ? GuardBottom : DataBottom);
            i = j;
        }
    }

    void Digit(int first, char digit) {
        TCanvas* c = J->Canvas;
        const std::string s(1, digit);
        const TSize size = c->TextExtent(s);
        const int left = ModuleLeft(first), width = ModuleLeft(first + 7) - left;
        // Centres the digit in its seven modules: a width of 20 and a text width of 10 give an
        // offset of 5. Text that is too wide, or leaves less than two units over, starts one unit
        // in.
        int d = size.cx < width ? (width - size.cx) / 2 : 0;
        if (d == 0) d = 1;
        TPoint at{Clamp32(int64_t(left) + d), Clamp32(int64_t(J->Rect.Bottom) - size.cy - 1)};
        J->Rotator.TransformPoint(at);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->TextOut(at.X, at.Y, s);
    }

private:
    void Bar(int left, int right, int bottom) {
        TPoint quad[4] = {
            {left, J->Rect.Top}, {right - 1, J->Rect.Top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        for (TPoint& p : quad) J->Rotator.TransformPoint(p);
        // Digit leaves the brush clear, so the solid style has to be set again for each bar.
        J->Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        J->Canvas->Brush()->SetColor(clBlack);
        J->Canvas->Polygon(quad, 4);
    }

    TJANCode* J;
    int DataBottom, GuardBottom;
};

void FillTurned(TJANCode* jan, const TRect& r, TColor color) {
    TPoint quad[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    for (TPoint& p : quad) jan->Rotator.TransformPoint(p);
    TCanvas* c = jan->Canvas;
    c->Pen()->SetStyle(TPenStyle::psClear);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(color);
    c->Polygon(quad, 4);
}

} // namespace

// For "123456789012" the sums are s1 = 26 and s3 = 22, so 26 + 66 = 92 and the check digit is 9 -
// 101 % 10 = 8. Adding 9 before the remainder makes a total that is a multiple of ten give 0
// instead of 10. Lengths 9 to 11 count as EAN-13 and fail for want of twelve digits.
int JanCheckDigit(const std::string& Code) {
    const size_t len = Code.size();
    if (len <= 6) return -1;
    const bool ean13 = len > 8;
    const size_t used = ean13 ? 12 : 7;
    if (len < used || !AllDigits(Code, used)) return -1;
    // The digits right-aligned in thirteen places: odd places weigh 1, even places 3.
    int s1 = 0, s3 = 0;
    const size_t first = ean13 ? 1 : 6;
    for (size_t k = 0; k < used; ++k) {
        const int digit = Code[k] - '0';
        ((first + k) % 2 == 0 ? s3 : s1) += digit;
    }
    return 9 - (s1 + 3 * s3 + 9) % 10;
}

bool JanIsValid(const std::string& Code) {
    if (Code.size() != 8 && Code.size() != 13) return false;
    const int check = JanCheckDigit(Code);
    // The test for -1 comes first because '0' - 1 is a character too and could equal the last one.
    return check >= 0 && Code.back() == char('0' + check);
}

std::string JanNormalize(const std::string& Code) {
    const size_t len = Code.size();
    size_t used;
    if (len == 7 || len == 8)
        used = 7;
    else if (len == 12 || len == 13)
        used = 12;
    else
        return {};
    // Only the leading digits are passed on, so a check digit already present is ignored and
    // replaced.
    const int check = JanCheckDigit(Code.substr(0, used));
    if (check < 0) return {};
    return Code.substr(0, used) + char('0' + check);
}

void DrawJanCode(TJANCode* Jan, TCanvas* Canvas, const std::string& Code, const TRect& R, bool Frame,
                 bool Digits, int Angle) {
    const bool ean13 = Code.size() == 13;
    if ((!ean13 && Code.size() != 8) || !AllDigits(Code, Code.size())) return;
    Jan->Canvas = Canvas;
    Jan->ShowDigits = Digits;
    Jan->Rect = R;
    const TPoint c = RectCenter(R);
    Jan->Rotator.CenterX = c.X;
    Jan->Rotator.CenterY = c.Y;
    Jan->Rotator.SetAngle(Angle);
    Jan->Modules = ean13 ? 109 : 81;
    IUnknownPtr keep = SaveCanvas(Canvas, false);
    if (Digits) {
        // The font angle is in tenths of a degree and runs against Angle: 0 gives 3600 and 90
        // gives 2700.
        const int e = static_cast<int>(3600 - (int64_t(Angle) * 10) % 3600);
        Canvas->Font()->SetEscapement(e, e);
    }
    Canvas->Pen()->SetMode(TPenMode::pmCopy);
    FillTurned(Jan, R, clWhite);
    if (Frame) {
        // A black band 3 units wide inside the rectangle; the code sits 1 mm inside the frame.
        FillTurned(Jan, R, clBlack);
        const TRect inner{Clamp32(int64_t(R.Left) + 3), Clamp32(int64_t(R.Top) + 3),
                          Clamp32(int64_t(R.Right) - 3), Clamp32(int64_t(R.Bottom) - 3)};
        // In a rectangle 6 units or less across nothing is left inside the band, and it stays
        // black.
        if (inner.Right > inner.Left && inner.Bottom > inner.Top) FillTurned(Jan, inner, clWhite);
        Jan->Rect = TRect{Clamp32(int64_t(R.Left) + 10), Clamp32(int64_t(R.Top) + 10),
                          Clamp32(int64_t(R.Right) - 10), Clamp32(int64_t(R.Bottom) - 10)};
    }
    // FillTurned leaves the pen clear, so the solid pen for the bars is set after the backgrounds.
    Canvas->Pen()->SetStyle(TPenStyle::psSolid);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetWidth(0);
    const int h = Digits ? Canvas->TextHeight("0") : 0;
    const int64_t bottom = Jan->Rect.Bottom;
    // With digits 20 units high and a bottom edge at 200, data bars end at 178 and guard bars at
    // 189, halfway into the text.
    TPainter p(Jan, Clamp32(Digits ? bottom - (h + 2) : bottom),
               Clamp32(Digits ? bottom - (h + 2) / 2 : bottom));

    const int half = ean13 ? 6 : 4;
    const int leftStart = ean13 ? 1 : 0;
    // The first of 13 digits has no bars of its own: it is printed in the left quiet zone and
    // encoded by the choice of L and G patterns below.
    if (Digits && ean13) p.Digit(0, Code[0]);
    p.Pattern(7, "101", true);
    int module = 10;
    for (int k = 0; k < half; ++k, module += 7) {
        const int digit = Code[leftStart + k] - '0';
        // A first digit of 4 selects "LGLLGG", so the second, fifth and sixth left digits take G
        // patterns.
        const bool g = ean13 && ParityRow[Code[0] - '0'][k] == 'G';
        p.Pattern(module, g ? GPattern[digit] : LPattern[digit], false);
        if (Digits) p.Digit(module, Code[leftStart + k]);
    }
    p.Pattern(module, "01010", true);
    module += 5;
    for (int k = 0; k < half; ++k, module += 7) {
        const int digit = Code[leftStart + half + k] - '0';
        p.Pattern(module, RPattern[digit], false);
        if (Digits) p.Digit(module, Code[leftStart + half + k]);
    }
    p.Pattern(module, "101", true);
}

void RenderJanCode(TCanvas* Canvas, const std::string& Code, const TRect& R, bool Frame, bool Digits,
                   int Angle) {
    TJANCode jan;
    DrawJanCode(&jan, Canvas, Code, R, Frame, Digits, Angle);
}

} // namespace pemtrix
