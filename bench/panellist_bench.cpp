// The program's controls at the speed of a screen refresh (16 ms a step), on the offscreen
// platform, each step painted in full:
//   PanelListLine / PanelListPage: a 10,000-item panel list of 3 x 6 panels (a label and a
//     picture on each) scrolled one line, or one page, a step.
//   ColourPopupRepaint: the colour popup painted in full.
//   FillImage1920x1080: a 1920 x 1080 tiled image painted in full from a 32 x 32 tile.
#include "framework/controls/UColGrid.h"
#include "framework/controls/UPanelList.h"
#include "imaging/controls/UBitmapControl.h"
#include "imaging/controls/UMatrixImagePack.h"
#include "platform/graphics/Bitmap.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace pemtrix;

namespace {

void EnsureApplication() {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "panellist_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

TMatrixImagePack* Pack(int w, int h) {
    auto* pack = new TMatrixImagePack(nullptr);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x + y) % 256));
    TBitmap bmp;
    bmp.AssignImage(img);
    pack->Image()->SetGraphic(&bmp);
    return pack;
}

// The list, 300 x 360 with panels of 100 x 60: 3 per line, 6 lines.
struct ListFixture {
    TMatrixImagePack* pack = Pack(48, 48);
    TPanelList list;
    TPanel reference;
    QImage target{300, 360, QImage::Format_RGB32};
    ListFixture() {
        reference.SetVisible(false);
        reference.SetBounds(0, 0, 100, 60);
        auto* label = new TLabel();
        label->SetParent(&reference);
        label->SetBounds(52, 20, 46, 16);
        auto* image = new TImageEx();
        image->SetParent(&reference);
        image->SetBounds(2, 6, 48, 48);
        image->SetImagePack(pack);
        list.SetBounds(0, 0, 300, 360);
        list.SetPanelWidth(100);
        list.SetPanelHeight(60);
        list.OnSetupPanel = [this](TObject*, TControl* panel, int index, bool, bool& ignore) {
            TPanelList::CopyTree(&reference, panel);
            for (QObject* o : panel->children())
                if (auto* l = dynamic_cast<TLabel*>(o)) l->SetCaption("No." + std::to_string(index));
            ignore = true;
        };
        list.SetReferencePanel(&reference);
        list.SetCount(10000);
        list.resize(300, 360);
    }
    ~ListFixture() {
        list.SetReferencePanel(nullptr);
        delete pack;
    }
    void Paint() {
        QPainter p(&target);
        list.render(&p);
    }
};

void Scroll(benchmark::State& state, int lines) {
    EnsureApplication();
    ListFixture f;
    const int last = (f.list.LineCount() - f.list.VisibleLines()) * f.list.PerLine();
    int top = 0;
    for (auto _ : state) {
        top += lines * f.list.PerLine();
        if (top > last) top = 0;
        f.list.SetTopIndex(top);
        f.Paint();
        benchmark::DoNotOptimize(f.target.bits());
    }
    state.counters["panels"] = f.list.PanelCount();
}

void PanelListLine(benchmark::State& state) {
    Scroll(state, 1);
}
void PanelListPage(benchmark::State& state) {
    Scroll(state, 5); // a page: VisibleLines - 1
}

void ColourPopupRepaint(benchmark::State& state) {
    EnsureApplication();
    TfrmColorGrid popup;
    QImage target(popup.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        popup.render(&p);
        benchmark::DoNotOptimize(target.bits());
    }
}

void FillImage1920x1080(benchmark::State& state) {
    EnsureApplication();
    TMatrixImagePack* pack = Pack(32, 32);
    TFillImage fill;
    fill.SetBounds(0, 0, 1920, 1080);
    fill.SetImagePack(pack);
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        fill.render(&p);
        benchmark::DoNotOptimize(target.bits());
    }
    fill.SetImagePack(nullptr);
    delete pack;
}

} // namespace

BENCHMARK(PanelListLine)->Unit(benchmark::kMillisecond);
BENCHMARK(PanelListPage)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourPopupRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(FillImage1920x1080)->Unit(benchmark::kMillisecond);
