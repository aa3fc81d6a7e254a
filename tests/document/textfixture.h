// A text back end of fixed metrics for the layout tests. For a font of em height e (the canvas
// font's height in logical units): every line is e high with ascent 3e/4; an ASCII character has
// the widths (2, e/2 - 4, 2), any other (4, e - 8, 4). Drawing records each character with its
// place and escapement and paints its ink box (turned with the font), or adds the box to the
// canvas's path while one is open.
#pragma once
#include "document/TextUtil.h"
#include "framework/UCanvas.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace pemtrix::test {

struct TTextCall {
    std::string Ch;
    int X = 0, Y = 0;
    int Escapement = 0;
    std::string Face;
    TFontStyles Style = 0;
    TColor Color = 0;
    bool InPath = false;
};

class TFixedTextBackend : public TTextBackend {
public:
    TFixedTextBackend() { FPrevious = SetTextBackend(this); }
    ~TFixedTextBackend() override { SetTextBackend(FPrevious); }

    static int Em(TCanvas* c) {
        const int h = std::abs(c->Font()->Height());
        return h ? h : 16;
    }
    static TABC Cell(char32_t ch, int em) { return ch < 0x80 ? TABC{2, em / 2 - 4, 2} : TABC{4, em - 8, 4}; }

    TTextMetric GetTextMetrics(TCanvas* c) override {
        TTextMetric tm;
        tm.tmHeight = Em(c);
        tm.tmAscent = Em(c) * 3 / 4;
        tm.tmDescent = tm.tmHeight - tm.tmAscent;
        return tm;
    }
    bool GetOutlineTextMetrics(TCanvas*, TOutlineTextMetric&) override { return false; }
    bool GetCharABCWidths(TCanvas* c, char32_t ch, TABC& abc) override {
        ++Measures;
        abc = Cell(ch, Em(c));
        return true;
    }
    int TextWidth(TCanvas* c, const std::string& text) override {
        int w = 0;
        for (const std::string& ch : SplitChars(text)) {
            const TABC a = Cell(char32_t(QString::fromStdString(ch).toUcs4().value(0)), Em(c));
            w += a.abcA + a.abcB + a.abcC;
        }
        return w;
    }
    void TextOut(TCanvas* c, int x, int y, const std::string& text) override {
        TFont* f = c->Font();
        Calls.push_back(
            TTextCall{text, x, y, f->Escapement(), f->Name(), f->Style(), f->Color(), c->InPath()});
        // The ink box, turned counter-clockwise on the screen by the escapement.
        const int em = Em(c);
        const TABC a = Cell(char32_t(QString::fromStdString(text).toUcs4().value(0)), em);
        const double t = f->Escapement() / 10.0 * std::numbers::pi / 180;
        const double cs = std::cos(t), sn = std::sin(t);
        auto at = [&](double u, double v) {
            return TPoint{int(std::lround(x + u * cs + v * sn)), int(std::lround(y - u * sn + v * cs))};
        };
        const TPoint box[4] = {at(a.abcA, 0), at(a.abcA + a.abcB, 0), at(a.abcA + a.abcB, em),
                               at(a.abcA, em)};
        IUnknownPtr keep = SaveCanvas(c, false);
        c->Pen()->SetStyle(TPenStyle::psClear);
        c->Brush()->SetColor(f->Color());
        c->Polygon(box, 4);
    }

    std::vector<TTextCall> Calls;
    int Measures = 0;

private:
    TTextBackend* FPrevious = nullptr;
};

} // namespace pemtrix::test
