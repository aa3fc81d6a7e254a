// The millimetre ruler: ticks and centimetre numbers at a zoom and offset given by its owner, on a
// plain or gradient background.
#pragma once
#include "framework/controls/UOriginalControl.h"

#include <QImage>

namespace pemtrix {

enum TRulerKind { rkHorizontal, rkVertical };

// What the ruler draws, worked out without a widget.
struct TRulerTick {
    int Pos;      // device position along the ruler, before the offset
    int From, To; // across the ruler
    int Width;    // pen width
    bool operator==(const TRulerTick&) const = default;
};
struct TRulerNumber {
    std::string Text;
    int X, Y; // where the text starts (turned text: its cell's top-left before the turn)
};
struct TRulerLayout {
    int Step = 1, End = 0, Breadth = 0, TextZone = 0, Top5 = 0, Top1 = 0;
    std::vector<TRulerTick> Ticks; // the two end lines first
    std::vector<TRulerNumber> Numbers;
};

class TRuler : public TOriginalControl {
    PEMTRIX_CLASS(TRuler, TOriginalControl)
public:
    explicit TRuler(TComponent* AOwner = nullptr);
    int Scale() const { return FScale; }
    void SetScale(int v);
    bool PrintNum() const { return FPrintNum; }
    void SetPrintNum(bool v);
    int Percentage5() const { return FPercentage5; }
    void SetPercentage5(int v);
    int Percentage1() const { return FPercentage1; }
    void SetPercentage1(int v);
    TRulerKind Kind() const { return FKind; }
    void SetKind(TRulerKind v);
    int RulerOffset() const { return FRulerOffset; }
    void SetRulerOffset(int v);
    int RulerLength() const { return FRulerLength; }
    void SetRulerLength(int v);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }

    // The ticks and numbers on this canvas (its resolution and the ruler's font).
    TRulerLayout Layout(TCanvas& Canvas);
    // The 256 x 256 gradient, made when first needed and after any of its colours changes.
    const QImage& Gradient();
    bool HasGradient() const { return !FGradient.isNull(); }
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TRuler>& p);
    void Changed();
    int FScale = 100, FPercentage5 = 100, FPercentage1 = 75, FRulerOffset = 0, FRulerLength = 10;
    bool FPrintNum = true;
    TRulerKind FKind = rkHorizontal;
    TColor FEndColor = clBtnFace, FColor = clWindow;
    TFont FFont;
    QImage FGradient;
};

} // namespace pemtrix
