/*
 * Toggles a panel between its caption strip and its expanded height. A click flips the state in
 * SetShrinked, which sets the new bounds through UpdateHeight and repaints; Paint then draws the
 * picture of that state beside the caption. The pictures come from OnGetImage, or from the
 * check-box strip while the panel is loading or has no handler.
 */
#include "imaging/controls/UShrinkPanel.h"

#include "platform/controls/Buttons.h"
#include "platform/streaming/ComponentStream.h"

#include <QPainter>

namespace pemtrix {

TShrinkPanel::TShrinkPanel(TComponent* AOwner) : TFillImage(AOwner) {
    FFont.OnChange = [this](TObject*) {
        Realign();
        Invalidate();
    };
}

void TShrinkPanel::DeclareProperties(TPropertyBuilder<TShrinkPanel>& p) {
    p.Str("Caption", &TShrinkPanel::Caption, &TShrinkPanel::SetCaption);
    p.Bool("Shrinked", &TShrinkPanel::Shrinked, &TShrinkPanel::SetShrinked);
    p.Object("Font", &TShrinkPanel::Font, &TShrinkPanel::SetFont);
}

void TShrinkPanel::DefineProperties(TFiler* Filer) {
    TFillImage::DefineProperties(Filer);
    Filer->DefineProperty(
        "ExpandHeight", [this](TReader* r) { FExpandHeight = r->ReadInteger(); },
        [this](TWriter* w) { w->WriteInteger(FExpandHeight); }, true);
}

void TShrinkPanel::SetFont(TFont* v) {
    FFont.Assign(*v);
}

void TShrinkPanel::SetShrinked(bool v) {
    if (v == FShrinked) return;
    FShrinked = v;
    UpdateHeight();
    Invalidate();
}

void TShrinkPanel::SetBounds(int l, int t, int w, int h) {
    TFillImage::SetBounds(l, t, w, h);
}

QImage TShrinkPanel::StateImage(bool collapsed) {
    // The strip is returned without being cached, so the handler is first asked after loading has
    // ended.
    if (!OnGetImage || (ComponentState() & csLoading)) return CheckBoxStrip();
    const int i = collapsed ? 1 : 0;
    // The flag is kept apart from the image, so an empty answer is remembered too and the handler
    // runs once per state.
    if (!FCached[i]) {
        TPicture pic;
        OnGetImage(&pic, collapsed);
        FCache[i] = pic.Graphic() ? pic.Graphic()->ToImage() : QImage();
        FCached[i] = true;
    }
    return FCache[i];
}

int TShrinkPanel::CaptionHeight(int* textTop) {
    // The collapsed picture is measured in either state, so the strip keeps its height when
    // toggled. A strip image 39 high gives H = 13; text 9 high then starts at 2, while text 20
    // high starts at 0 and makes the result 20.
    const QImage img = StateImage(true);
    const bool strip = !OnGetImage || (ComponentState() & csLoading);
    const int H = strip ? img.height() / 3 : img.height();
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas c(&scratch);
    c.SetFont(FFont);
    const int T = c.TextHeight("0");
    if (textTop) *textTop = H >= T ? (H - T) / 2 : 0;
    return std::max(H, T);
}

void TShrinkPanel::AlignControls(TRect& r) {
    r.Top += CaptionHeight();
    TFillImage::AlignControls(r);
}

void TShrinkPanel::UpdateHeight() {
    // An FExpandHeight of 0 means no expanded height is known, and expanding leaves the bounds
    // alone.
    if (FShrinked)
        SetBounds(Left(), Top(), Width(), CaptionHeight());
    else if (FExpandHeight != 0)
        SetBounds(Left(), Top(), Width(), FExpandHeight);
}

void TShrinkPanel::Click() {
    SetShrinked(!FShrinked);
    TFillImage::Click();
}

void TShrinkPanel::DblClick() {
    SetShrinked(!FShrinked);
    TFillImage::DblClick();
}

void TShrinkPanel::Paint(TCanvas& c) {
    PaintTiles(c);
    const QImage img = StateImage(FShrinked);
    int cellW = img.width(), cellH = img.height(), sx = 0;
    if (!OnGetImage || (ComponentState() & csLoading)) {
        // The strip is a grid of 4 by 3 cells. At 52 pixels wide a cell is 13, so the expanded
        // state is read from x = 13 and the collapsed one from 0.
        cellW = img.width() / 4;
        cellH = img.height() / 3;
        sx = FShrinked ? 0 : cellW;
    }
    if (!img.isNull()) c.BitBlt(0, 0, cellW, cellH, img, sx, 0, SRCCOPY);
    int textTop = 0;
    CaptionHeight(&textTop);
    c.SetFont(FFont);
    c.Font()->SetColor(FixedColorToRGB(FFont.Color()));
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.TextOut(MulDiv(cellW, 5, 4), textTop, Caption());
}

} // namespace pemtrix
