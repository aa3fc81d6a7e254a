// Painting a sheet of text objects at the screen's 100 % and at 600 dpi: a vertical text of 40
// columns with an outline and a shadow, an arched heading with a gradient fill, and 31 date fields
// in a month grid.
//   ScreenRepaint: the whole page painted again at 100 % on the site's own buffer, the layouts
//     measured once before (the target is under 16 ms).
//   FieldChangeRepaint: one date field shows another day, then the whole page is repainted at
//     100 % (the other texts from their kept pictures).
//   PartRepaint: a small area over the columns repainted (as around a selection handle), the
//     texts there from their kept pictures.
//   ScreenFirstPaint: the whole page at 100 % with every text painting its layers afresh (as after
//     a change of scale).
//   PrintPaint600: the whole page painted at 600 dpi as a print band (the target is under 1 s).
//   FirstLayout: a new copy of the vertical text measured and laid out once (what a change of its
//     lines costs before it paints).
#include "OffscreenApp.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOField.h"
#include "platform/base/DateUtils.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace pemtrix;

namespace {

using bench::Ms;

QApplication& App() {
    return bench::OffscreenApp("text_bench");
}

void Solid(TColorSpec* S, TColor C) {
    S->SetKind(cskSolid);
    S->SetColor(C);
}

std::string Columns() {
    const char* const lines[] = {"春の野に霞たなびきうら悲しこの夕影に鶯鳴くも",
                                 "二〇二五年　カレンダー　写真集より",
                                 "ゆく河の流れは絶えずしてしかももとの水にあらず"};
    std::string text;
    for (int i = 0; i < 40; ++i) text += std::string(lines[i % 3]) + "\n";
    return text;
}

struct Sheet {
    bool started = (App(), true); // before the site, which is a widget
    TDrawSite site{nullptr};
    TLOText* columns = nullptr;
    std::vector<TLODate*> fields;

    Sheet() {
        site.SetBorder(false);
        site.Scaler()->SetUnitDPI(254);
        site.SetLogSize(2100, 2970);
        site.SetColor(clWhite);

        columns = new TLOText(&site);
        columns->SetVertical(true);
        columns->SetLogBounds(TRect{60, 260, 2040, 1320});
        columns->Font()->SetName("ＭＳ 明朝");
        columns->Font()->SetSize(13);
        TStringList l;
        l.SetText(Columns());
        columns->SetText(&l);
        columns->SetOutline(true);
        columns->SetOutLineWidth(3);
        Solid(columns->OutlineColor(), 0xFFE0C0);
        Solid(columns->TextColor(), 0x302010);
        columns->SetShadow(8);
        Solid(columns->ShadowColor(), 0xA0A0A0);
        site.AddDrawObject(columns);

        auto* heading = new TLOText(&site);
        heading->SetLogBounds(TRect{250, 40, 1850, 300});
        heading->Font()->SetName("ＭＳ Ｐゴシック");
        heading->Font()->SetSize(40);
        heading->Font()->SetStyle(fsBold);
        l.SetText("二〇二五年 四季の写真");
        heading->SetText(&l);
        heading->SetAlign(1);
        heading->SetBulge(160);
        TColorSpec* fill = heading->TextColor();
        fill->SetKind(cskGradation);
        fill->GradColors()->SetCount(2);
        fill->GradColors()->SetColor(0, 0x2040C0);
        fill->GradColors()->SetColor(1, 0x20A0F0);
        site.AddDrawObject(heading);

        for (int d = 0; d < 31; ++d) {
            auto* field = new TLODate(&site);
            fields.push_back(field);
            const int col = (d + 3) % 7, row = (d + 3) / 7;
            field->SetLogBounds(TRect{100 + col * 280, 1420 + row * 300, 340 + col * 280, 1660 + row * 300});
            field->Font()->SetName("ＭＳ ゴシック");
            field->Font()->SetSize(20);
            field->SetAlign(1);
            field->SetFormat("d\"日\"\r\naaa");
            field->SetDate(EncodeDate(2025, 1, d + 1));
            Solid(field->TextColor(), col == 0 ? clRed : col == 6 ? clBlue : clBlack);
            field->SetShadow(5);
            Solid(field->ShadowColor(), 0xC0C0C0);
            site.AddDrawObject(field);
        }
    }
};

Sheet& S() {
    static Sheet s;
    return s;
}

void ScreenRepaint(benchmark::State& state) {
    Sheet& s = S();
    const TRect all{0, 0, s.site.width(), s.site.height()};
    s.site.PaintBuffer(all); // the layouts measured once
    for (auto _ : state) state.SetIterationTime(Ms([&] { s.site.PaintBuffer(all); }) / 1000);
    state.counters["page_px_M"] = double(s.site.width()) * s.site.height() / 1e6;
}

void FieldChangeRepaint(benchmark::State& state) {
    Sheet& s = S();
    const TRect all{0, 0, s.site.width(), s.site.height()};
    s.site.PaintBuffer(all);
    int k = 0;
    for (auto _ : state) {
        TLODate* f = s.fields[size_t(k++ % 31)];
        const TDateTime was = f->Date();
        state.SetIterationTime(Ms([&] {
                                   f->SetDate(was + 1);
                                   s.site.PaintBuffer(all);
                               }) /
                               1000);
        f->SetDate(was);
    }
}

void PartRepaint(benchmark::State& state) {
    Sheet& s = S();
    s.site.PaintBuffer(TRect{0, 0, s.site.width(), s.site.height()});
    int k = 0;
    for (auto _ : state) {
        // The area of a selection handle over the columns, somewhere else each time.
        const int x = 40 + (k * 37) % 600, y = 120 + (k * 23) % 300;
        ++k;
        state.SetIterationTime(Ms([&] { s.site.PaintBuffer(TRect{x, y, x + 12, y + 12}); }) / 1000);
    }
}

void ScreenFirstPaint(benchmark::State& state) {
    Sheet& s = S();
    const TRect all{0, 0, s.site.width(), s.site.height()};
    int k = 0;
    for (auto _ : state) {
        // Another scale each time: every text paints its layers afresh.
        s.site.Scaler()->SetScale(k++ % 2 ? 100 : 99);
        state.SetIterationTime(Ms([&] { s.site.PaintBuffer(all); }) / 1000);
    }
    s.site.Scaler()->SetScale(100);
}

void PrintPaint600(benchmark::State& state) {
    Sheet& s = S();
    const int w = int(std::ceil(2100 * 600 / 254.0)), h = int(std::ceil(2970 * 600 / 254.0));
    QImage img(w, h, QImage::Format_BGR888);
    img.fill(Qt::white);
    TCanvas c(&img);
    // A print band of the whole page: the printer's resolution and kind; the site maps it.
    c.SetDeviceCaps(LOGPIXELSX, 600);
    c.SetDeviceCaps(LOGPIXELSY, 600);
    c.SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
    for (auto _ : state)
        state.SetIterationTime(Ms([&] {
                                   s.site.DrawTo(&c, TPoint{0, 0}, 100);
                                   c.ReleaseHandle();
                               }) /
                               1000);
    int dark = 0;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) dark += img.pixelColor(x, y).lightness() < 128;
    state.counters["page_px_M"] = double(w) * h / 1e6;
    state.counters["dark_samples"] = dark;
}

void FirstLayout(benchmark::State& state) {
    Sheet& s = S();
    for (auto _ : state) {
        TLOText copy(nullptr);
        copy.Assign(s.columns);
        state.SetIterationTime(Ms([&] { copy.SimpleText()->GetTextBounds(copy.LogRect()); }) / 1000);
    }
}

} // namespace

BENCHMARK(ScreenRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(FieldChangeRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(PartRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ScreenFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(PrintPaint600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FirstLayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
