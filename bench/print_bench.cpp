// Printing a calendar document of twelve A4 sheets, each with a 12-megapixel photo and a calendar
// block of its month (with rokuyo and moon discs, the build's almanac tables), on a 600-dpi printer with the
// default settings (faces drawn at 254 dpi into one bitmap each and stretched onto the page):
//   PrintToFakeJob: the pipeline alone; the finished bitmaps go nowhere.
//   PrintToPdfQueue: the printer layer's PDF job, handed to a queue of a private CUPS scheduler.
// The argument is the number of sheets (12, and 24 to show that memory does not grow with them).
// Counters: sec_per_sheet (target under 2 s) and peak_MB, the process's peak resident memory at
// the end (target under 600 MB whatever the sheet count). Peak memory only grows within a process,
// so read it from one benchmark per run:
//   print_bench --benchmark_filter='PrintToFakeJob/12'
// PrintToPdfQueue starts cupsd with the tests' queue fixture: run it with PEMTRIX_SOURCE_DIR set
// to the source tree. PrintToPdfQueue also checks the photo's
// quality in the PDF: its pictures are kept losslessly or as JPEG of quality 90 or more, which
// jpeg_quality reports (estimated from the quantisation table, 101 for lossless).
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/UHolidays.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/RegisterDocument.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOImage.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UPictureEX.h"
#include "papers/PapersRegistration.h"
#include "papers/UPrintSite.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/print/Printers.h"
#include "tests/cupsfixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

double PeakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// A photo-like picture: smooth colour fields with fine grain, 4000 x 3000, as JPEG of quality 92.
std::vector<uint8_t> PhotoJpeg(int Seed) {
    std::mt19937 rng{uint32_t(Seed)};
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(rng() % 17) - 8;
            const int r = std::clamp((x * 255) / 4000 + grain, 0, 255);
            const int g = std::clamp((y * 255) / 3000 + grain, 0, 255);
            const int b = std::clamp(((x + y + Seed * 300) % 1000) * 255 / 1000 + grain, 0, 255);
            row[x] = 0xFF000000u | uint32_t(r << 16) | uint32_t(g << 8) | uint32_t(b);
        }
    }
    TBitmap bitmap;
    bitmap.AssignImage(image);
    bitmap.SetPixelFormat(pf24bit);
    return EncodeJPEG(bitmap, 92, false, false);
}

// The build's program folder with the almanac tables, beside this program's folder.
std::string AppDir() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app").string();
}

// The document: sheet i has the photo over the upper half and the block of month i + 1 below it.
struct TDocumentFixture {
    TYMDCacheData Moon, W6;
    THolidays Holidays;
    std::unique_ptr<TAppFrame> Frame;
    TCalSchedule Schedule{nullptr};
    TLabelData Doc{nullptr};
    explicit TDocumentFixture(int Sheets) {
        const std::string app = AppDir();
        Moon.LoadFromFile(app + "/MoonAge.tbl");
        W6.LoadFromFile(app + "/W6Z24.tbl");
        Holidays.LoadFromFile(app + "/Holiday.tbl");
        MoonAgeData = &Moon;
        W6Z24Data = &W6;
        HolidayData = &Holidays;
        FrameSystemHooks().ExecutableFile = [app] { return app + "/pemtrix"; };
        FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>{}; };
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        InstallCalendarHooks(&Schedule);
        auto paper = PaperHooks().CreateDefaultPaper();
        Doc.SetPaperInfo(paper.get());
        for (int i = 0; i < Sheets; ++i) {
            if (i) Doc.AddNewSheet();
            TDOList list;
            std::vector<std::unique_ptr<TDrawObject>> keep;
            auto photo = std::make_unique<TLOImage>(nullptr);
            photo->SetLogBounds({100, 100, 2000, 1525});
            const std::vector<uint8_t> jpeg = PhotoJpeg(i);
            TJPEGImage image;
            TMemoryStream s;
            s.WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
            s.SetPosition(0);
            image.LoadFromStream(&s);
            photo->ImageData()->Picture()->Assign(&image);
            keep.push_back(std::move(photo));
            auto block = std::make_unique<TLOCalendar>(nullptr);
            block->SetLogBounds({100, 1650, 2000, 2850});
            block->SetYear(2027);
            block->SetMonth(i + 1);
            block->SetWeekStyle(wtJpnShort);
            block->Getsurei()->SetVisible(true);
            block->Getsurei()->SetRatioRect({6000, 5500, 500, 500});
            keep.push_back(std::move(block));
            for (auto it = keep.rbegin(); it != keep.rend(); ++it) list.Add(it->get()); // top-most first
            Doc.SaveLabelObjects(0, list);
        }
        Doc.SetCurrentSheet(0);
    }
};

void StartQt() {
    static int argc = 1;
    static char name[] = "print_bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv); // lives until the process ends
    }
    static bool registered = [] {
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
        RegisterPapers();
        return true;
    }();
    (void)registered;
}

TDocumentFixture& Document(int Sheets) {
    StartQt();
    static std::map<int, std::unique_ptr<TDocumentFixture>> documents;
    auto& f = documents[Sheets];
    if (!f) f = std::make_unique<TDocumentFixture>(Sheets);
    return *f;
}

// A 600-dpi printer with 12 pt margins whose pages and bands go nowhere.
class TFakeJob : public TPrintTarget {
public:
    std::string Title() override { return FTitle; }
    void SetTitle(const std::string& Title) override { FTitle = Title; }
    void SetPageSize(int, int) override {}
    void BeginDoc() override {
        FOpen = true;
        FStopped = false;
        NewPage();
    }
    void NewPage() override {
        FCanvas.reset();
        FPainter.reset();
        FPainter = std::make_unique<QPainter>(&FPage);
        FCanvas = std::make_unique<TCanvas>(FPainter.get());
        FCanvas->SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
        FCanvas->SetDeviceCaps(LOGPIXELSX, 600);
        FCanvas->SetDeviceCaps(LOGPIXELSY, 600);
    }
    void EndDoc() override { Discard(); }
    void Abort() override { FStopped = true; }
    void Discard() override {
        FCanvas.reset();
        FPainter.reset();
        FOpen = false;
    }
    bool Printing() override { return FOpen && !FStopped; }
    TCanvas* Canvas() override { return FCanvas.get(); }
    QPainter* Painter() override { return FPainter.get(); }
    int Resolution() override { return 600; }
    int PhysicalOffsetX() override { return 100; }
    int PhysicalOffsetY() override { return 100; }
    bool IsSpooled() override { return false; }
    IPrintJobIDPeekerPtr CreateJobIDPeeker() override { return nullptr; }
    void OutputBand(TCanvas*, const TRect&, const QImage& Band) override {
        benchmark::DoNotOptimize(Band.constBits());
        ++Bands;
    }
    int Bands = 0;

private:
    std::string FTitle;
    bool FOpen = false, FStopped = false;
    QImage FPage{1, 1, QImage::Format_RGB32}; // the page itself is not kept
    std::unique_ptr<QPainter> FPainter;
    std::unique_ptr<TCanvas> FCanvas;
};

TPrintSpec AllSheetsOnce() {
    TPrintSpec spec;
    spec.Copies = 1;
    spec.AllFaces = true;
    spec.AllSheets = true;
    return spec;
}

void PrintToFakeJob(benchmark::State& state) {
    const int Sheets = int(state.range(0));
    TDocumentFixture& f = Document(Sheets);
    TFakeJob job;
    double seconds = 0;
    for (auto _ : state) {
        TPrintSpec spec = AllSheetsOnce();
        TPrintSite site(&f.Doc, nullptr, &spec, job);
        const auto t0 = std::chrono::steady_clock::now();
        site.Print();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (job.Bands != Sheets * int(state.iterations())) state.SkipWithError("not every sheet was printed");
    state.counters["sec_per_sheet"] = seconds / double(state.iterations()) / Sheets;
    state.counters["peak_MB"] = PeakMB();
}
BENCHMARK(PrintToFakeJob)->Arg(12)->Arg(24)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The lowest JPEG quality among the PDF's pictures, from the luminance quantisation table of each
// JPEG stream (the standard table scaled as libjpeg scales it); 101 when none is JPEG, 0 for a
// table that is not a scaled standard one.
int LowestJpegQuality(const std::string& Pdf) {
    std::ifstream in(Pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const int standard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                     14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                     18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    auto byte = [&](size_t i) { return i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(0); };
    auto qualityOf = [&](size_t table) {
        for (int quality = 100; quality >= 1; --quality) {
            const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
            bool same = true;
            for (int k = 0; k < 64 && same; ++k)
                same =
                    byte(table + size_t(k)) == std::clamp((standard[zigzag[k]] * scale + 50) / 100, 1, 255);
            if (same) return quality;
        }
        return 0;
    };
    int lowest = 101;
    for (size_t soi = bytes.find("\xFF\xD8\xFF"); soi != std::string::npos;
         soi = bytes.find("\xFF\xD8\xFF", soi + 3)) {
        // The markers up to the first scan; the luminance table is table 0.
        for (size_t i = soi + 2; byte(i) == 0xFF && byte(i + 1) != 0xDA && i + 4 < bytes.size();) {
            const size_t length = size_t(byte(i + 2)) << 8 | byte(i + 3);
            if (byte(i + 1) == 0xDB && length >= 67 && (byte(i + 4) & 0x0F) == 0 && (byte(i + 4) >> 4) == 0)
                lowest = std::min(lowest, qualityOf(i + 5));
            i += 2 + length;
        }
    }
    return lowest;
}

void PrintToPdfQueue(benchmark::State& state) {
    const int Sheets = int(state.range(0));
    TDocumentFixture& f = Document(Sheets);
    test::CupsServer server;
    server.AddQueue("pmxbench", true);
    Printer().Refresh();
    Printer().SetPrinterIndex(-1);
    Printer().SetTitle("print_bench");
    double seconds = 0;
    int quality = 101;
    for (auto _ : state) {
        TPrintSpec spec = AllSheetsOnce();
        TPrintSite site(&f.Doc, nullptr, &spec);
        const auto t0 = std::chrono::steady_clock::now();
        site.Print();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        const std::string pdf =
            server.OutputDir("pmxbench") + "/job-" + std::to_string(Printer().JobId()) + ".pdf";
        for (int i = 0; i < 600 && !fs::exists(pdf); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!fs::exists(pdf)) {
            state.SkipWithError("the queue kept no PDF");
            break;
        }
        quality = std::min(quality, LowestJpegQuality(pdf));
        state.counters["pdf_MB"] = double(fs::file_size(pdf)) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["sec_per_sheet"] = seconds / double(state.iterations()) / Sheets;
    state.counters["peak_MB"] = PeakMB();
    state.counters["jpeg_quality"] = quality;
    if (quality < 90) state.SkipWithError("a picture in the PDF is a JPEG below quality 90");
}
BENCHMARK(PrintToPdfQueue)->Arg(12)->Arg(24)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
