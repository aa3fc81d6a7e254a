// Painting a sheet of the shape and picture objects, at the screen's 100 % and at 600 dpi: a
// 4000 x 3000 photo turned by 30 degrees with a frame, an alpha mask, a background with a frame
// band and a blend layer, and 20 shapes with gradient fills.
//   FirstPaintOfTurnedPhoto/100 and /600: one paint of a new photo object (its picture decoded
//     beforehand), which composes its turned picture; the target is under 150 ms at 100 %.
//   SelectionChangeRepaint: on the shown site at 100 %, the repaint after the selection moves from
//     the photo to a shape or back, every object having painted once; the target is under 16 ms.
//   FullPageRepaint: the whole page painted again at 100 % with every cache built.
//   PrintPaint600: the whole page painted at 600 dpi.
//   PhotoMemory: the memory the photo object holds (its picture decoded, painted at 100 % and at
//     600 dpi), against its decoded picture (counter photo_ratio, the target under 3).
#include "OffscreenApp.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOAlphaMask.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULOImage.h"
#include "imaging/UPictureEX.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <unistd.h>

using namespace pemtrix;

namespace {

using bench::Ms;

using bench::Resident;

QApplication& App() {
    return bench::OffscreenApp("sheet_bench");
}

using bench::Photo;

std::unique_ptr<TSafetyBitmap> Frame() {
    auto f = std::make_unique<TSafetyBitmap>();
    f->NewImage(pf24bit, 400, 300);
    TCanvas* c = f->Canvas();
    c->Brush()->SetColor(0x305070);
    c->FillRect(TRect{0, 0, 400, 300});
    c->Brush()->SetColor(FrameSeeThroughColor);
    c->Ellipse(TRect{30, 30, 370, 270});
    c->Brush()->SetColor(FrameCutOutColor);
    c->FillRect(TRect{0, 0, 40, 40});
    f->ReleaseHandle();
    return f;
}

std::unique_ptr<TSafetyBitmap> Grey(int W, int H) {
    auto g = std::make_unique<TSafetyBitmap>();
    g->NewImage(pf8bit, W, H, GrayColorTable());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            g->ScanLine(y)[x] = uint8_t(255 * std::hypot(x - W / 2.0, y - H / 2.0) < 255 * W / 2.0
                                            ? 255 - 255 * std::hypot(x - W / 2.0, y - H / 2.0) / (W / 2.0)
                                            : 0);
    g->Changed();
    return g;
}

void Gradient(TColorSpec* S, TColor A, TColor B, int Angle) {
    S->SetKind(cskGradation);
    S->SetGradAngle(Angle);
    S->GradColors()->SetCount(2);
    S->GradColors()->SetColor(0, A);
    S->GradColors()->SetColor(1, B);
}

struct Sheet {
    bool started = (App(), true); // before the site, which is a widget
    std::unique_ptr<TSafetyJPEGImage> photo = Photo();
    std::unique_ptr<TSafetyBitmap> frame = Frame();
    std::unique_ptr<TSafetyBitmap> mask = Grey(180, 180);
    std::unique_ptr<TSafetyBitmap> blend = Grey(512, 512);
    TDrawSite site{nullptr};
    TLOImage* image = nullptr;

    Sheet() {
        site.SetBorder(false);
        site.Scaler()->SetUnitDPI(254);
        site.SetLogSize(2100, 2970);
        auto* bg = new TLOBackImage(&site);
        TFaceInfo face;
        face.FaceRect = TRect{0, 0, 2100, 2970};
        face.FaceShape = fsRoundRect;
        bg->SetFaceInfo(&face);
        bg->SetLogBounds(face.FaceRect);
        bg->FillColor()->SetColor(0xE0F0FF);
        bg->SetFrameWidth(120);
        Gradient(bg->FrameColor(), 0x804020, 0xF0C080, 45);
        bg->BlendColor()->SetColor(0x60A0E0);
        bg->BlendPicture()->SetGraphic(blend.get());
        bg->SetBlendRatio(60);
        site.AddDrawObject(bg);
        for (int i = 0; i < 20; ++i) {
            TLORect* s = i % 2 ? new TLOCircle(&site) : new TLORect(&site);
            const int x = 150 + (i % 4) * 460, y = 1500 + (i / 4) * 280;
            s->SetLogBounds(TRect{x, y, x + 400, y + 240});
            s->SetFillInside(true);
            s->SetFrameWidth(12);
            s->SetAngle(i * 7);
            Gradient(s->FillColor(), TColor(0x101010 * (i % 8)), 0xFFFFFF, i * 30);
            Gradient(s->FrameColor(), 0x0000C0, 0xC00000, 90);
            site.AddDrawObject(s);
        }
        auto* m = new TLOAlphaMask(&site);
        m->SetLogBounds(TRect{1400, 200, 1900, 700});
        m->Picture()->SetGraphic(mask.get());
        m->SetShadeSize(8);
        m->SetAngle(15);
        Gradient(m->FillColor(), 0x00C0FF, 0xFF4080, 0);
        site.AddDrawObject(m);
        image = NewPhoto();
        site.AddDrawObject(image);
    }
    TLOImage* NewPhoto() {
        auto* o = new TLOImage(&site);
        o->SetLogBounds(TRect{200, 200, 1400, 1100});
        o->ImageData()->Picture()->SetGraphic(photo.get());
        o->FramePicture()->SetGraphic(frame.get());
        o->SetAngle(30);
        // Decoded beforehand: the paint measures the composition, not the JPEG decoder.
        o->ImageData()->Picture()->Graphic()->ToImage();
        return o;
    }
};

Sheet& S() {
    static Sheet s;
    return s;
}

// A canvas at Dpi over a page-sized image, mapped as the site maps for printing.
struct Page {
    QImage img;
    std::unique_ptr<TCanvas> c;
    explicit Page(int Dpi) {
        const int w = int(std::ceil(2100 * Dpi / 254.0)), h = int(std::ceil(2970 * Dpi / 254.0));
        img = QImage(w, h, QImage::Format_BGR888);
        img.fill(Qt::white);
        c = std::make_unique<TCanvas>(&img);
        c->SetMapMode(MM_ANISOTROPIC);
        c->SetWindowExt(254, 254);
        c->SetViewportExt(Dpi, Dpi);
    }
};

int ScreenDpi() {
    return ScreenLogPixelsY();
}

void FirstPaintOfTurnedPhoto(benchmark::State& state) {
    Page page(state.range(0) == 100 ? ScreenDpi() : 600);
    for (auto _ : state) {
        TLOImage* o = S().NewPhoto();
        const double ms = Ms([&] { o->PaintTo(page.c.get()); });
        state.SetIterationTime(ms / 1000);
        delete o;
    }
}

void FullPageRepaint(benchmark::State& state) {
    Sheet& s = S();
    const TRect all{0, 0, s.site.width(), s.site.height()};
    s.site.PaintBuffer(all); // every cache built once
    for (auto _ : state) state.SetIterationTime(Ms([&] { s.site.PaintBuffer(all); }) / 1000);
}

// The site on screen: the selection goes from the photo to a shape and back, and the repaint of
// what that leaves to render (the handles of both) is timed.
void SelectionChangeRepaint(benchmark::State& state) {
    Sheet& s = S();
    s.site.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    s.site.PaintBuffer(TRect{0, 0, s.site.width(), s.site.height()});
    TDrawObject* shape = s.site.DrawObjects(5);
    bool photo = false;
    for (auto _ : state) {
        photo = !photo;
        s.site.SelectAll(false);
        (photo ? static_cast<TDrawObject*>(s.image) : shape)->SetSelected(true);
        s.site.SetPivotsDirty();
        state.SetIterationTime(Ms([&] {
                                   s.site.UpdatePivots();
                                   s.site.repaint();
                               }) /
                               1000);
    }
    s.site.hide();
}

void PrintPaint600(benchmark::State& state) {
    Sheet& s = S();
    Page page(600);
    // A print band of the whole page: the printer's resolution and kind; the site maps it.
    page.c->SetMapMode(MM_TEXT);
    page.c->SetDeviceCaps(LOGPIXELSX, 600);
    page.c->SetDeviceCaps(LOGPIXELSY, 600);
    page.c->SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
    for (auto _ : state)
        state.SetIterationTime(Ms([&] {
                                   s.site.DrawTo(page.c.get(), TPoint{0, 0}, 100);
                                   page.c->ReleaseHandle();
                               }) /
                               1000);
    // What the page shows at its middle: the background's fill blended with its blend colour.
    const QColor mid = page.img.pixelColor(page.img.width() / 2, page.img.height() / 3);
    state.counters["page_px_M"] = double(page.img.width()) * page.img.height() / 1e6;
    state.counters["painted"] = mid != QColor(Qt::white);
}

void PhotoMemory(benchmark::State& state) {
    Page screen(ScreenDpi()), print(600);
    for (auto _ : state) {
        const size_t before = Resident();
        TLOImage* o = S().NewPhoto();
        o->PaintTo(screen.c.get());
        o->PaintTo(print.c.get());
        const size_t held = Resident() - before;
        const double decoded = 4000.0 * 3000 * 3;
        state.counters["photo_MB"] = double(held) / (1 << 20);
        state.counters["photo_ratio"] = double(held) / decoded;
        state.counters["cache_MB"] = double(o->PictureCache().sizeInBytes()) / (1 << 20);
        delete o;
    }
}

} // namespace

BENCHMARK(FirstPaintOfTurnedPhoto)
    ->Arg(100)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(SelectionChangeRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(FullPageRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(PrintPaint600)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PhotoMemory)->Iterations(1);
