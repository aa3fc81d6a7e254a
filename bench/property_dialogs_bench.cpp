// The picture effect preview while a brightness or contrast slider moves: a 4000 x 3000 photo,
// clipped and blurred, previewed in a 320 x 240 panel. Each repetition is one slider step (a new
// brightness, then the preview rendered); the median and the 95th percentile of the steps are
// reported. Target: 50 ms.
//
// The background-frame preview while its blend slider moves: a 4000 x 3000 picture fill on an A4 face
// with a grey frame picture blended in a colour, previewed in a 320 x 240 panel. Each repetition is one
// slider step (a new ratio, then the preview rendered). Target: 50 ms.
//
// The clip frame dragged over the 4000 x 3000 photo on the clip page's canvas, bare and on the
// adjustment dialog's clip page bound to a face (a CD, a card CD and a barrel CD label: the face's
// outline with white outside it drawn into the frame at every step). Target: 16 ms.
#include "bench/OffscreenApp.h"
#include "document/UFaceInfo.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FClipEditor.h"
#include "ui/FImageDataEditor.h"
#include "ui/UBackFramePreview.h"
#include "ui/UEffectPreview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

using namespace pemtrix;

namespace {

TImageData& Photo() {
    static TImageData* data = [] {
        bench::OffscreenApp("property_dialogs_bench");
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 0xFF);
        }
        auto* d = new TImageData();
        TSafetyBitmap b;
        b.AssignImage(img);
        d->Picture()->SetGraphic(&b);
        d->ClipFilter()->SetClipRect(TRect{200, 150, 3800, 2850});
        d->BlurFilter()->SetBlurCount(1);
        return d;
    }();
    return *data;
}

double Percentile(const std::vector<double>& v, double p) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
}

// Sixty single steps, timed by hand: the median and the 95th percentile.
void SliderSteps(benchmark::internal::Benchmark* b) {
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(60)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p95", [](const std::vector<double>& v) { return Percentile(v, 0.95); });
}

void EffectSliderStep(benchmark::State& state) {
    TImageData& data = Photo();
    TEffectPreview preview;
    preview.Render(&data, QSize(320, 240)); // the full-size clip and blur, once
    int step = 0;
    for (auto _ : state) {
        const double ms = bench::Ms([&] {
            data.LightFilter()->SetBrightness((step++ % 21) * 10 - 100);
            benchmark::DoNotOptimize(preview.Render(&data, QSize(320, 240)));
        });
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["full_passes"] = preview.FullPasses();
}
BENCHMARK(EffectSliderStep)->Apply(SliderSteps);

void BackFrameBlendStep(benchmark::State& state) {
    bench::OffscreenApp("property_dialogs_bench");
    static TImageData* fill = [] {
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) line[x] = qRgb((x * 7) & 0xFF, y * 255 / 3000, 128);
        }
        auto* d = new TImageData();
        TSafetyBitmap b;
        b.AssignImage(img);
        d->Picture()->SetGraphic(&b);
        return d;
    }();
    QImage mask(210, 297, QImage::Format_Grayscale8);
    mask.fill(Qt::white);
    for (int y = 20; y < 277; ++y)
        for (int x = 15; x < 195; ++x) mask.setPixel(x, y, qRgb(0, 0, 0));
    TBitmap maskBitmap;
    maskBitmap.AssignImage(mask);
    maskBitmap.SetPixelFormat(pf8bit);
    TPictureEx frame;
    frame.SetGraphic(&maskBitmap);
    TFaceInfo face;
    face.FaceRect = TRect{0, 0, 2100, 2970};
    TBackFramePreview preview;
    preview.SetFace(&face);
    preview.SetFill(fill, false);
    preview.SetBlend(0xC08040, &frame, 50);
    preview.Render(QSize(320, 240), 0xE6E6E6); // the reduction of the fill, once
    int step = 0;
    for (auto _ : state) {
        const double ms = bench::Ms([&] {
            preview.SetBlend(0xC08040, &frame, (step++ % 11) * 10);
            benchmark::DoNotOptimize(preview.Render(QSize(320, 240), 0xE6E6E6));
        });
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["fill_reductions"] = preview.FillReductions();
}
BENCHMARK(BackFrameBlendStep)->Apply(SliderSteps);

// Drags the frame of a painted canvas by the point From: each repetition is one drag step (a mouse
// move, then the canvas painted from its reduced copy).
void DragSteps(benchmark::State& state, TClipEditor& canvas, QPointF From) {
    QImage shot;
    canvas.Render(shot); // the reduction, once
    const TRect f = canvas.FrameInView();
    auto send = [&](QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        QMouseEvent e(Type, At, canvas.mapToGlobal(At), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &e);
    };
    send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const double ms = bench::Ms([&] {
            const int d = (step++ % 20) - 10;
            send(QEvent::MouseMove, From + QPointF(d * 3, d * 2), Qt::NoButton, Qt::LeftButton);
            canvas.Render(shot);
            benchmark::DoNotOptimize(shot.constBits());
        });
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["dragging"] = canvas.Dragging() && !(canvas.FrameInView() == f);
    send(QEvent::MouseButtonRelease, From, Qt::LeftButton, Qt::NoButton);
    state.counters["reductions"] = canvas.Reductions();
}

// The clip frame moved over the 4000 x 3000 photo on a 480 x 360 clip canvas. Target: 16 ms.
void ClipFrameDragStep(benchmark::State& state) {
    TImageData& data = Photo();
    TClipEditor canvas;
    canvas.resize(480, 360);
    canvas.SetPicture(data.Picture());
    canvas.SetClipRect(data.ClipFilter()->ClipRect());
    const TRect f = canvas.FrameInView();
    DragSteps(state, canvas, QPointF((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2));
}
BENCHMARK(ClipFrameDragStep)->Apply(SliderSteps);

// The clip page of the adjustment dialog bound to a face of the shape given, its frame resized by
// the bottom-right handle (the face is fitted anew into the frame at every step).
void ClipFaceDragStep(benchmark::State& state) {
    TImageData& data = Photo();
    TFaceInfo face;
    face.FaceShape = TFaceShape(state.range(0));
    face.FaceRect = face.FaceShape == fsDoughnut ? TRect{0, 0, 1200, 1200} : TRect{0, 0, 1200, 1000};
    TfrmImageDataEditor dialog;
    dialog.Configure(&face, false, false);
    dialog.SetImageData(&data);
    TClipEditor& canvas = *dialog.ClipPage()->ClipEditor1();
    canvas.resize(480, 360);
    const TRect f = canvas.FrameInView();
    DragSteps(state, canvas, QPointF(f.Right, f.Bottom));
}
BENCHMARK(ClipFaceDragStep)->Arg(fsDoughnut)->Arg(fsRectCD)->Arg(fsBarrelCD)->Apply(SliderSteps);

} // namespace
