// The thumbnail browser over a folder of 1,000 photos of 3000 x 2000 (16 distinct renders at JPEG
// quality 90, hard-linked under 1,000 names), in an 800 x 600 browser at 100-pixel thumbnails,
// its pictures coming through the thumbnail cache service as in the file picker. Offscreen. Each
// iteration, in milliseconds (median over the iterations):
//   listing_ms: the folder listed (mask, extension filter) and the browser's items made;
//   first_thumb_ms: from then until the first thumbnail is shown;
//   screen_cold_ms: from the listing until every cell of the first screen shows its thumbnail, on
//     an empty thumbnail cache; screen_warm_ms: the same in a new browser over the cache committed
//     by the cold run;
//   all_cold_ms: paging down screen by screen, each once it is complete, until all 1,000 were shown,
//     on an empty cache, and ref_ms: vipsthumbnail --size 200 over the same files in one process
//     (VIPS_CONCURRENCY=1, libvips-tools) right after; ratio = all_cold_ms / ref_ms;
//   rss_growth_mib: the peak resident size over all iterations less the size before the first;
//   stall_ms: the longest single event-loop pass while the view scrolls through all rows at 40
//     pixels per 16 ms on an empty cache.
#include "BenchPhotos.h"
#include "SideBySide.h"

#include "imaging/RegisterImaging.h"
#include "imaging/UImageCacheService.h"
#include "imaging/UImagePack.h"
#include "ui/FImageBrowser.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

const std::string kRoot = "/tmp/pemtrix_browser_bench";
const std::string kCache = kRoot + "/ImageCache.ic";
constexpr int kRenders = 16, kFiles = 1000;

using TClock = std::chrono::steady_clock;
double MsSince(TClock::time_point T0) {
    return std::chrono::duration<double, std::milli>(TClock::now() - T0).count();
}

long StatusKiB(const char* Key) {
    std::ifstream F("/proc/self/status");
    for (std::string L; std::getline(F, L);)
        if (L.rfind(Key, 0) == 0) return std::stol(L.substr(std::string(Key).size()));
    return -1;
}
long BaselineKiB = 0;

void Setup() {
    static bool Done = [] {
        static int Argc = 1;
        static char Name[] = "image_browser_bench", *Argv[] = {Name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(Argc, Argv);
        RegisterImaging();
        bench::MakePhotos(kRoot, kRenders, kFiles, 3000, 2000, false);
        // Resident growth counts from here.
        std::ofstream("/proc/self/clear_refs") << "5";
        BaselineKiB = StatusKiB("VmRSS:");
        return true;
    }();
    (void)Done;
}

// A browser as the file picker docks it: the folder's pictures through the cache service.
struct TFolderBrowser {
    TImageCacheService& Service;
    TFolderImagePack Pack{nullptr};
    QWidget Host;
    TfrmImageBrowser* Browser;
    qint64 Placeholder = 0;

    explicit TFolderBrowser(TImageCacheService& S) : Service(S) {
        Pack.OnFileLoad = [this](TObject*, const std::string& File, TPicture* P) {
            Service.LoadCachedThumbnail(File, P);
        };
        Host.resize(800, 600);
        Browser = new TfrmImageBrowser(&Host);
        Browser->setGeometry(0, 0, 800, 600);
        Browser->SetImagePack(&Pack);
        Browser->SetThumbnailSize(100);
        Host.show();
        QApplication::processEvents();
    }
    ~TFolderBrowser() { delete Browser; }

    void List() {
        Pack.SetFileMask(kRoot + "/photos/*.*");
        Pack.FilterByExtensions(".bmp;.jpg;.jpeg;.png;.gif");
        Browser->LoadItemsFromPack();
    }
    // Notes what the first cell shows until its thumbnail comes (asked as its painting would).
    void Watch() { Placeholder = Browser->Thumbnail(0).cacheKey(); }
    // The items whose cells are in view.
    std::vector<int> Visible() const {
        std::vector<int> Out;
        const QRect View = Browser->ThumbnailView()->viewport()->rect();
        for (int i = 0; i < int(Browser->Items().size()); ++i)
            if (Browser->ThumbnailView()->ItemRect(i).intersects(View)) Out.push_back(i);
        return Out;
    }
    // Whether item i shows its own thumbnail (not the one of a picture being prepared).
    bool Shown(int i) { return Browser->IsCached(i) && Browser->Thumbnail(i).cacheKey() != Placeholder; }
    bool ScreenShown() {
        for (int i : Visible())
            if (!Shown(i)) return false;
        return true;
    }
    // Runs the event loop until Done holds; false after 60 s.
    template <class F> bool Until(F Done) {
        const auto T0 = TClock::now();
        while (!Done()) {
            if (MsSince(T0) > 60000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

struct TFigures {
    std::vector<double> Listing, First, Cold, Warm, AllCold, Ref, Ratio, Stall;
};

// One cold view (listing, first thumbnail, first screen), then a warm one over its committed cache.
bool ColdAndWarm(TFigures& F) {
    fs::remove(kCache);
    {
        TImageCacheService Service;
        Service.Open(kCache);
        TFolderBrowser B(Service);
        auto T0 = TClock::now();
        B.List();
        F.Listing.push_back(MsSince(T0));
        T0 = TClock::now();
        B.Watch();
        QApplication::processEvents(); // the first paint
        if (!B.Until([&] { return B.Shown(0); })) return false;
        F.First.push_back(F.Listing.back() + MsSince(T0));
        if (!B.Until([&] { return B.ScreenShown(); })) return false;
        F.Cold.push_back(F.Listing.back() + MsSince(T0));
        Service.Commit();
    }
    TImageCacheService Service;
    Service.Open(kCache);
    TFolderBrowser B(Service);
    const auto T0 = TClock::now();
    B.List();
    B.Watch();
    QApplication::processEvents();
    if (!B.Until([&] { return B.ScreenShown(); })) return false;
    F.Warm.push_back(MsSince(T0));
    return true;
}

// Every photo shown once, screen by screen, on an empty cache; the peak resident growth.
bool AllCold(TFigures& F) {
    fs::remove(kCache);
    double Ms;
    {
        TImageCacheService Service;
        Service.Open(kCache);
        TFolderBrowser B(Service);
        const auto T0 = TClock::now();
        B.List();
        B.Watch();
        QScrollBar* S = B.Browser->ThumbnailView()->verticalScrollBar();
        for (;;) {
            QApplication::processEvents();
            if (!B.Until([&] { return B.ScreenShown(); })) return false;
            if (S->value() >= S->maximum()) break;
            S->setValue(S->value() + S->pageStep());
        }
        Ms = MsSince(T0);
    }
    F.AllCold.push_back(Ms);
    const std::string Out = kRoot + "/vips";
    fs::remove_all(Out);
    fs::create_directories(Out);
    std::vector<std::string> Vips = {"vipsthumbnail", "--size", "200", "-o", Out + "/%s.jpg"};
    for (int I = 0; I < kFiles; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "/photos/p%04d.jpg", I);
        Vips.push_back(kRoot + Name);
    }
    const double Ref = bench::RunProgram(Vips, {"VIPS_CONCURRENCY=1"});
    if (Ref < 0) return false;
    F.Ref.push_back(Ref * 1e3);
    F.Ratio.push_back(Ms / (Ref * 1e3));
    return true;
}

// Scrolls through every row at 40 pixels per 16 ms on an empty cache; the longest event-loop pass.
bool Scroll(TFigures& F) {
    fs::remove(kCache);
    TImageCacheService Service;
    Service.Open(kCache);
    TFolderBrowser B(Service);
    B.List();
    QScrollBar* S = B.Browser->ThumbnailView()->verticalScrollBar();
    double Longest = 0;
    auto Next = TClock::now();
    while (S->value() < S->maximum()) {
        const auto T0 = TClock::now();
        QApplication::processEvents();
        Longest = std::max(Longest, MsSince(T0));
        if (TClock::now() >= Next) {
            S->setValue(S->value() + 40);
            Next += std::chrono::milliseconds(16);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    F.Stall.push_back(Longest);
    return true;
}

void BrowseFolder(benchmark::State& State) {
    Setup();
    TFigures F;
    for (auto _ : State) {
        const char* Failed = !ColdAndWarm(F) ? "the cold or the warm view did not complete"
                             : !AllCold(F)   ? "the all-cold view did not complete, or vipsthumbnail failed "
                                               "(it needs libvips-tools)"
                             : !Scroll(F)    ? "the scroll did not complete"
                                             : nullptr;
        if (Failed) {
            State.SkipWithError(Failed);
            return;
        }
        State.SetIterationTime(F.AllCold.back() / 1e3);
    }
    State.counters["listing_ms"] = bench::Median(F.Listing);
    State.counters["first_thumb_ms"] = bench::Median(F.First);
    State.counters["screen_cold_ms"] = bench::Median(F.Cold);
    State.counters["screen_warm_ms"] = bench::Median(F.Warm);
    State.counters["all_cold_ms"] = bench::Median(F.AllCold);
    State.counters["ref_ms"] = bench::Median(F.Ref);
    State.counters["ratio"] = bench::Median(F.Ratio);
    State.counters["rss_growth_mib"] = double(StatusKiB("VmHWM:") - BaselineKiB) / 1024;
    State.counters["stall_ms"] = *std::max_element(F.Stall.begin(), F.Stall.end());
}
BENCHMARK(BrowseFolder)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
