/*
 * Scrolls a block of text up over a still background, one pixel a step, and starts again from
 * below once the text has passed the top. A change of the string list rebuilds the text block and
 * marks its height as unknown; Measure fills in the height and the background when a frame or a
 * step next needs them. Step alone moves the offset, and Render derives the whole frame from it,
 * so painting twice at one offset gives the same picture.
 */
#include "framework/controls/StaffRoll.h"

#include <QPainter>

namespace pemtrix {

TStaffRoll::TStaffRoll(TComponent* AOwner) : TPaintBox(AOwner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    FStaffText.OnChange = [this](TObject*) {
        FTextBlock.clear();
        for (int i = 0; i < FStaffText.Count(); ++i) FTextBlock += FStaffText.Strings(i) + "\r\n";
        // -1 makes the next Measure compute the height again.
        FTextHeight = -1;
        Invalidate();
    };
}

void TStaffRoll::DeclareProperties(TPropertyBuilder<TStaffRoll>& p) {
    p.Enum("Alignment", AlignmentTypeInfo(), &TStaffRoll::Alignment, &TStaffRoll::SetAlignment)
        .Default(taLeftJustify);
    p.Object("StaffText", &TStaffRoll::StaffText, &TStaffRoll::SetStaffText);
    p.Bool("Repeating", &TStaffRoll::Repeating, &TStaffRoll::SetRepeating);
    p.Event("OnRolled", &TStaffRoll::OnRolled);
}

void TStaffRoll::SetAlignment(TAlignment v) {
    if (v == FAlignment) return;
    FAlignment = v;
    Invalidate();
}

uint32_t TStaffRoll::TextFlags() const {
    return DT_NOPREFIX | (FAlignment == taRightJustify ? DT_RIGHT
                          : FAlignment == taCenter     ? DT_CENTER
                                                       : DT_LEFT);
}

void TStaffRoll::Measure() {
    if (FBackground.isNull()) {
        FBackground = QImage(std::max(1, Width()), std::max(1, Height()), QImage::Format_RGB32);
        FBackground.fill(ControlColor(Color()));
        if (QWidget* p = parentWidget()) {
            QPainter painter(&FBackground);
            p->render(&painter, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        }
    }
    if (FTextHeight < 0) {
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas c(&scratch);
        c.SetFont(*Font());
        TRect r = Rect(0, 0, Width(), 0);
        c.DrawText(FTextBlock, r, TextFlags() | DT_CALCRECT);
        FTextHeight = r.Bottom - r.Top;
    }
}

QImage TStaffRoll::Render() {
    Measure();
    // The text goes on a copy; drawn on FBackground itself, every earlier frame would show
    // through.
    QImage buffer = FBackground.copy();
    {
        TCanvas c(&buffer);
        c.SetFont(*Font());
        c.Font()->SetColor(FixedColorToRGB(Font()->Color()));
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        TRect r = Rect(0, Height() - FOffset, Width(), 32767);
        c.DrawText(FTextBlock, r, TextFlags());
    }
    return buffer;
}

void TStaffRoll::Paint(TCanvas& c) {
    const QImage frame = Render();
    c.PaintDirect([&](QPainter& p) { p.drawImage(0, 0, frame); });
}

void TStaffRoll::Step() {
    ++FOffset;
    Repaint();
    Measure();
    // The text's bottom edge has passed the top. With a height of 100 and text 50 high, offset 150
    // gives 0 and rolls on; 151 gives -1 and starts again.
    if (Height() + FTextHeight - FOffset < 0) {
        FOffset = 0;
        if (OnRolled) OnRolled(this);
    }
}

} // namespace pemtrix
