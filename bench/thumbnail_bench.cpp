// Thumbnails of a folder of photos, as a browser gets them: the loader thread asks a pack whose
// images come from the cache service. The photos are 16 distinct 4000 x 3000 renders (gradients,
// rings, noisy checkerboards, both orientations) at JPEG quality 90, hard-linked as 1,000 files.
//   ThumbnailFirstView: loader and lookup on an empty cache, beside one vipsthumbnail --size 200
//     process over the same files (VIPS_CONCURRENCY=1); needs libvips-tools.
//   ThumbnailSecondView: a fresh service over the committed cache; counter speedup = first / second.
//   ThumbnailFirstViewMemory: the peak resident growth of the process's first view (20 files), then
//     of a first view of 100 and of 1,000 files.
//   ThumbnailCancelAll: CancelAll while the worker decodes a full-size 12-megapixel JPEG or PNG.
#include "BenchPhotos.h"
#include "SideBySide.h"

#include "framework/UNotify.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageCacheService.h"
#include "imaging/UImageLoadThread.h"
#include "imaging/UImagePack.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"

#include <QGuiApplication>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace pemtrix;
namespace fs = std::filesystem;

const std::string kRoot = "/tmp/pemtrix_thumbs_bench";
constexpr int kRenders = 16, kFiles = 1000;

void Render(TBitmap& B, int K) {
    const bool Portrait = K % 2 == 1;
    bench::RenderPhoto(B, K, Portrait ? 3000 : 4000, Portrait ? 4000 : 3000);
}

// The 1,000 photo paths (made once and kept in the temporary folder).
const std::vector<std::string>& Photos() {
    static const std::vector<std::string> Files =
        bench::MakePhotos(kRoot, kRenders, kFiles, 4000, 3000, true);
    return Files;
}

const std::string kCache = kRoot + "/ImageCache.ic";

// Loads the thumbnails of the first Count photos as a browser does: all requested, results fetched
// as they come. The seconds, or -1 when a thumbnail failed.
double View(TImageCacheService& Service, int Count) {
    const auto& Files = Photos();
    TCustomImagePack Pack(nullptr);
    Pack.OnGetCount = [&](TObject*, int& N) { N = Count; };
    Pack.OnGetImage = [&](TObject*, TPictureEx* P, int No) {
        Service.LoadCachedThumbnail(Files[size_t(No)], P);
    };
    TImageLoadThread Loader;
    Loader.SetPack(&Pack);
    return bench::Seconds([&] {
        for (int I = 0; I < Count; ++I) Loader.Request(I);
        TPicture P;
        auto LastIdle = std::chrono::steady_clock::now();
        for (int Got = 0; Got < Count;) {
            if (Loader.FetchResult(&P) >= 0) {
                ++Got;
                continue;
            }
            if (Loader.PendingRequests() == 0 && Loader.IsIdle() && Loader.PendingResults() == 0)
                return; // a load failed: it left no result
            // The browser's idle passes, which also let the service commit its stores.
            if (std::chrono::steady_clock::now() - LastIdle > std::chrono::milliseconds(50)) {
                TGlobalNotify::DoIdle();
                LastIdle = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

double FirstView(int Count) {
    fs::remove(kCache);
    TImageCacheService Service;
    Service.Open(kCache);
    return View(Service, Count);
}

void Setup() {
    static bool Done = [] {
        static int Argc = 1;
        static char Name[] = "thumbnail_bench", *Argv[] = {Name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(Argc, Argv);
        RegisterImaging();
        Photos();
        return true;
    }();
    (void)Done;
}

void ThumbnailFirstView(benchmark::State& State) {
    Setup();
    const auto& Files = Photos();
    const std::string Out = kRoot + "/vips";
    std::vector<std::string> Vips = {"vipsthumbnail", "--size", "200", "-o", Out + "/%s.jpg"};
    Vips.insert(Vips.end(), Files.begin(), Files.end());
    bench::SideBySide(
        State, [&] { return FirstView(kFiles); },
        [&] {
            fs::remove_all(Out);
            fs::create_directories(Out);
            return bench::RunProgram(Vips, {"VIPS_CONCURRENCY=1"});
        },
        "vipsthumbnail failed: the reference needs the Debian package libvips-tools");
}

void ThumbnailSecondView(benchmark::State& State) {
    Setup();
    std::vector<double> First, Second, Ratio;
    for (auto _ : State) {
        fs::remove(kCache);
        double A, B;
        {
            TImageCacheService Service;
            Service.Open(kCache);
            A = View(Service, kFiles);
        } // committed at the end
        {
            TImageCacheService Fresh;
            Fresh.Open(kCache);
            B = View(Fresh, kFiles);
        }
        First.push_back(A), Second.push_back(B), Ratio.push_back(A / B);
        State.SetIterationTime(B);
    }
    State.counters["first_ms"] = bench::Median(First) * 1e3;
    State.counters["second_ms"] = bench::Median(Second) * 1e3;
    State.counters["speedup"] = bench::Median(Ratio);
}

long StatusKiB(const char* Key) {
    std::ifstream F("/proc/self/status");
    for (std::string L; std::getline(F, L);)
        if (L.rfind(Key, 0) == 0) return std::stol(L.substr(std::string(Key).size()));
    return -1;
}

// The peak resident growth of a first view, in MiB: the peak is reset first (clear_refs 5).
double PeakGrowthMiB(int Count) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long Before = StatusKiB("VmRSS:");
    FirstView(Count);
    return double(StatusKiB("VmHWM:") - Before) / 1024;
}

void ThumbnailFirstViewMemory(benchmark::State& State) {
    Setup();
    // The first view of all pages in the code, fonts and the decoder's buffers; the later ones show
    // what grows with the number of files.
    const double Cold = PeakGrowthMiB(20);
    double Small = 0, Large = 0;
    for (auto _ : State) {
        Small = PeakGrowthMiB(100);
        Large = PeakGrowthMiB(kFiles);
    }
    State.counters["rss_cold_20_mib"] = Cold;
    State.counters["rss_100_mib"] = Small;
    State.counters["rss_1000_mib"] = Large;
    State.counters["difference_mib"] = Large - Small;
}

// A pack whose one image is a full-size decode of a file.
class TFullDecodePack : public TCachedImagePack {
public:
    TFullDecodePack(const std::string& File, bool Png) : TCachedImagePack(nullptr), FFile(File), FPng(Png) {}
    int GetCount() override { return 1; }
    void GetImageRect(int, TRect& R) override { R = TRect{0, 0, 1, 1}; }
    void LoadImage(TPicture* Picture, int) override {
        Started = true;
        Picture->LoadFromFile(FFile);
        if (!FPng) static_cast<TPlatformJPEGImage*>(Picture->Graphic())->Bitmap();
    }
    std::atomic<bool> Started = false;

private:
    std::string FFile;
    bool FPng;
};

void ThumbnailCancelAll(benchmark::State& State) {
    Setup();
    const std::string Png = kRoot + "/r0.png";
    if (!fs::exists(Png)) {
        TBitmap B;
        Render(B, 0);
        const auto Bytes = EncodePNG(B.ToImage());
        std::ofstream(Png, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), long(Bytes.size()));
    }
    std::vector<double> Jpeg, PngMs;
    for (auto _ : State) {
        for (bool IsPng : {false, true}) {
            TFullDecodePack Pack(IsPng ? Png : kRoot + "/r0.jpg", IsPng);
            TImageLoadThread Loader;
            Loader.SetPack(&Pack);
            Loader.Request(0);
            while (!Pack.Started) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(IsPng ? 60 : 25)); // well into the decode
            const double T = bench::Seconds([&] { Loader.CancelAll(); });
            (IsPng ? PngMs : Jpeg).push_back(T);
            State.SetIterationTime(T);
        }
    }
    State.counters["jpeg_ms"] = bench::Median(Jpeg) * 1e3;
    State.counters["png_ms"] = bench::Median(PngMs) * 1e3;
}

SIDE_BY_SIDE(ThumbnailFirstView, 3);
BENCHMARK(ThumbnailSecondView)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ThumbnailFirstViewMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ThumbnailCancelAll)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
