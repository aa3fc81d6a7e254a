/*
 * Draws a millimetre scale in two stages. Layout turns the length, zoom, font and canvas
 * resolution into tick and number positions, and Paint fills the background and draws that list,
 * shifted by RulerOffset. Setters ask for a repaint; those for the kind and the two colours go
 * through Changed, which also drops the cached gradient image.
 */
#include "framework/controls/Ruler.h"

#include "framework/UScaler.h"

#include <QPainter>

namespace pemtrix {

TRuler::TRuler(TComponent* AOwner) : TOriginalControl(AOwner) {
    resize(32, 32);
    // Callers can alter the font in place through Font(), so the repaint hangs on the font's own
    // notification.
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TRuler::DeclareProperties(TPropertyBuilder<TRuler>& p) {
    p.Int("Scale", &TRuler::Scale, &TRuler::SetScale).Default(100);
    p.Bool("PrintNum", &TRuler::PrintNum, &TRuler::SetPrintNum).Default(true);
    p.Int("Percentage5", &TRuler::Percentage5, &TRuler::SetPercentage5).Default(100);
    p.Int("Percentage1", &TRuler::Percentage1, &TRuler::SetPercentage1).Default(75);
    p.Enum("Kind", EnumTypeInfo("TRulerKind", {"rkHorizontal", "rkVertical"}), &TRuler::Kind,
           &TRuler::SetKind)
        .Default(rkHorizontal);
    p.Int("RulerOffset", &TRuler::RulerOffset, &TRuler::SetRulerOffset).Default(0);
    p.Int("RulerLength", &TRuler::RulerLength, &TRuler::SetRulerLength).Default(10);
    p.Color("EndColor", &TRuler::EndColor, &TRuler::SetEndColor).Default(clBtnFace);
    p.Color("Color", &TRuler::Color, &TRuler::SetColor).Default(clWindow);
    p.Object("Font", &TRuler::Font, &TRuler::SetFont);
}

void TRuler::SetScale(int v) {
    StoreAndRepaint(FScale, v);
}
void TRuler::SetPrintNum(bool v) {
    StoreAndRepaint(FPrintNum, v);
}
void TRuler::SetPercentage5(int v) {
    StoreAndRepaint(FPercentage5, v);
}
void TRuler::SetPercentage1(int v) {
    StoreAndRepaint(FPercentage1, v);
}
void TRuler::SetRulerOffset(int v) {
    StoreAndRepaint(FRulerOffset, v);
}
void TRuler::SetRulerLength(int v) {
    StoreAndRepaint(FRulerLength, v);
}

// The gradient follows all three of its properties.
void TRuler::SetKind(TRulerKind v) {
    if (v == FKind) return;
    FKind = v;
    Changed();
}
void TRuler::SetEndColor(TColor v) {
    if (v == FEndColor) return;
    FEndColor = v;
    Changed();
}
void TRuler::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Changed();
}
void TRuler::Changed() {
    // A null image is the mark for "not built"; Gradient() makes a new one when next asked.
    FGradient = QImage();
    Invalidate();
}

const QImage& TRuler::Gradient() {
    if (!FGradient.isNull()) return FGradient;
    FGradient = QImage(256, 256, QImage::Format_RGB32);
    const uint32_t c0 = uint32_t(FixedColorToRGB(FColor)), c1 = uint32_t(FixedColorToRGB(FEndColor));
    for (int i = 0; i < 256; ++i) {
        // Dividing by 256 makes step 0 the exact start colour and leaves the last step just short
        // of the end colour: a channel going from 0 to 255 ends at 254.
        auto mix = [&](int a, int b) { return a + MulDiv(b - a, i, 256); };
        const QRgb px = qRgb(mix(GetRValue(c0), GetRValue(c1)), mix(GetGValue(c0), GetGValue(c1)),
                             mix(GetBValue(c0), GetBValue(c1)));
        for (int j = 0; j < 256; ++j) {
            // The colour changes along the ruler: with x when horizontal, with y when vertical.
            if (FKind == rkHorizontal)
                FGradient.setPixel(i, j, px);
            else
                FGradient.setPixel(j, i, px);
        }
    }
    return FGradient;
}

TRulerLayout TRuler::Layout(TCanvas& c) {
    TScaler scaler;
    // At 254 units to the inch a unit is a tenth of a millimetre, hence the factor 10 in device().
    scaler.SetUnitDPI(254);
    scaler.SetScale(FScale);
    const bool horz = FKind == rkHorizontal;
    auto device = [&](int mm) {
        const TPoint p = scaler.LogToDevice(&c, {mm * 10, mm * 10});
        return horz ? p.X : p.Y;
    };
    TRulerLayout L;
    c.SetFont(FFont);
    // Where a millimetre takes 2 pixels or less, only every second one gets a tick. n then stays
    // even, so the 5 mm ticks drop out and just the centimetre and short ones remain.
    L.Step = device(1) - device(0) <= 2 ? 2 : 1;
    L.End = device(FRulerLength);
    L.Breadth = horz ? Height() : Width();
    L.TextZone = !FPrintNum ? 0 : horz ? c.TextHeight("0123456789") : c.TextWidth("99");
    // Ticks grow from the far edge towards the number zone. With a breadth of 32 and a zone of 12,
    // 100 percent starts at 12 and 75 percent at 32 - 15 = 17.
    L.Top5 = L.Breadth - MulDiv(L.Breadth - L.TextZone, FPercentage5, 100);
    L.Top1 = L.Breadth - MulDiv(L.Breadth - L.TextZone, FPercentage1, 100);
    L.Ticks.push_back({0, 0, L.Breadth, 1});
    L.Ticks.push_back({L.End, 0, L.Breadth, 1});
    int p = 0;
    // The test sees the previous tick's place, so the tick that reaches End is still added. When
    // End is not above 0 only the two end lines remain.
    for (int n = 0; p < L.End; n += L.Step) {
        p = device(n);
        if (n % 10 == 0) {
            L.Ticks.push_back({p, L.TextZone, L.Breadth, 3});
            if (FPrintNum) {
                const std::string text = std::to_string(n);
                const int w = c.TextWidth(text);
                if (horz) {
                    const int left = p - w / 2;
                    // A number that would touch or cross either end is left out, as happens to the
                    // 0 at the start.
                    if (left > 0 && left + w < L.End) L.Numbers.push_back({text, left, 0});
                } else {
                    // Turned text runs upwards from its starting point, so it covers bottom - w to
                    // bottom.
                    const int bottom = p + w / 2;
                    if (bottom - w > 0 && bottom < L.End) L.Numbers.push_back({text, 0, bottom});
                }
            }
        } else if (n % 5 == 0) {
            L.Ticks.push_back({p, L.Top5, L.Breadth, 1});
        } else {
            L.Ticks.push_back({p, L.Top1, L.Breadth, 1});
        }
    }
    return L;
}

void TRuler::Paint(TCanvas& c) {
    // Equal colours need no gradient, so its image is not built.
    if (FixedColorToRGB(FColor) == FixedColorToRGB(FEndColor)) {
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.Brush()->SetColor(FixedColorToRGB(FColor));
        c.FillRect(ClientRect());
    } else {
        const QImage& g = Gradient();
        c.PaintDirect([&](QPainter& p) { p.drawImage(QRect(0, 0, Width(), Height()), g); });
    }
    const TRulerLayout L = Layout(c);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Pen()->SetColor(clBlack);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    const bool horz = FKind == rkHorizontal;
    for (const TRulerTick& t : L.Ticks) {
        c.Pen()->SetWidth(t.Width);
        // The offset enters only here and at the numbers, while Layout drops numbers by their
        // unshifted places.
        const int at = t.Pos + FRulerOffset;
        if (horz) {
            c.MoveTo(at, t.From);
            c.LineTo(at, t.To);
        } else {
            c.MoveTo(t.From, at);
            c.LineTo(t.To, at);
        }
    }
    c.Pen()->SetWidth(1);
    // Layout has just put the ruler's font on the canvas, so colour and turn have to follow it.
    // The escapement is in tenths of a degree: 900 is a quarter turn.
    c.Font()->SetColor(FixedColorToRGB(FFont.Color()));
    if (!horz) c.Font()->SetEscapement(900, 900);
    for (const TRulerNumber& n : L.Numbers) {
        if (horz)
            c.TextOut(n.X + FRulerOffset, n.Y, n.Text);
        else
            c.TextOut(n.X, n.Y + FRulerOffset, n.Text);
    }
}

} // namespace pemtrix
