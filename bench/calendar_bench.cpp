// Painting a calendar sheet: twelve month blocks in a grid of 3 x 4 on an A4 page (2100 x 2970
// tenths of a millimetre), each with its rokuyo, moon discs, holidays and a few schedule marks,
// on a draw site with the almanac tables, the holiday table and the data folder's marks that the
// build generated.
//   SheetOnScreen: the site's own repaint at 100 % (the screen's resolution).
//   SheetAt600Dpi: the sheet drawn onto a 600 dpi page (4961 x 7016 pixels), as a print band.
// Targets: a screen repaint under 16 ms, a 600 dpi sheet under 1 s.
// With CALENDAR_BENCH_PNG set to a folder, each benchmark also writes what it painted there
// (screen.png, page600.png), for comparing the renderings of two builds pixel by pixel.
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalIndexList.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/UHolidays.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/RegisterDocument.h"
#include "document/UDrawSite.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "imaging/RegisterImaging.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace pemtrix;

namespace {

// The build's program folder, beside this program's folder.
std::string AppDir() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app").string();
}

struct TSheet {
    std::unique_ptr<QApplication> App;
    TYMDCacheData Moon, W6;
    THolidays Holidays;
    std::unique_ptr<TAppFrame> Frame;
    TCalSchedule Schedule{nullptr};
    std::unique_ptr<TDrawSite> Site;

    TSheet() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "calendar_bench";
        static char* argv[] = {name, nullptr};
        App = std::make_unique<QApplication>(argc, argv);
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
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
        LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList);
        LoadStampIndex(std::string(kDataStamps) + kDataStampList);
        // Three marks a month.
        for (int m = 1; m <= 12; ++m)
            for (int d : {5, 14, 23}) {
                auto* item = new TCalScheduleItem(nullptr);
                item->SetDate(2024, m, d);
                item->SetHowToDisplay((m + d) % ScheduleStyleCount());
                Schedule.AddItem(item);
            }
        InstallCalendarHooks(&Schedule);

        Site = std::make_unique<TDrawSite>(nullptr);
        Site->Scaler()->SetUnitDPI(254);
        Site->SetColor(clWhite);
        Site->SetBorder(false);
        Site->SetLogSize(2100, 2970);
        for (int i = 0; i < 12; ++i) {
            auto* b = new TLOCalendar(Site.get());
            const int col = i % 3, row = i / 3;
            b->SetLogBounds({50 + col * 680, 60 + row * 720, 50 + col * 680 + 640, 60 + row * 720 + 680});
            b->SetYear(2024);
            b->SetMonth(1);
            b->SetMonthOrigin(i);
            b->SetWeekStyle(wtJpnShort);
            b->Getsurei()->SetVisible(true);
            b->Getsurei()->SetRatioRect({6000, 5500, 500, 500});
            b->SethdCircleColor(0xD0D0FF);
            Site->AddDrawObject(b);
        }
    }
    ~TSheet() {
        Site.reset();
        ClearCalendarHooks();
        FreeScheduleStyleList();
        FreeStampIndex();
        MoonAgeData = W6Z24Data = nullptr;
        HolidayData = nullptr;
        Frame.reset();
        ResetFrameSystemHooks();
    }
};

TSheet& Sheet() {
    static TSheet s;
    return s;
}

void SavePainted(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("CALENDAR_BENCH_PNG"))
        image.save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

void SheetOnScreen(benchmark::State& state) {
    TDrawSite* site = Sheet().Site.get();
    const TRect all{0, 0, site->width(), site->height()};
    site->PaintBuffer(all);
    for (auto _ : state) {
        site->PaintBuffer(all);
        benchmark::DoNotOptimize(site->Surface().constBits());
    }
    SavePainted(site->Surface(), "screen.png");
    state.counters["width"] = site->width();
    state.counters["height"] = site->height();
}
BENCHMARK(SheetOnScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SheetAt600Dpi(benchmark::State& state) {
    TDrawSite* site = Sheet().Site.get();
    QImage page(4961, 7016, QImage::Format_RGB32);
    for (auto _ : state) {
        page.fill(Qt::white);
        TCanvas canvas(&page);
        canvas.SetDeviceCaps(LOGPIXELSX, 600);
        canvas.SetDeviceCaps(LOGPIXELSY, 600);
        site->DrawTo(&canvas, TPoint{0, 0}, 100);
        canvas.ReleaseHandle();
        benchmark::DoNotOptimize(page.constBits());
    }
    SavePainted(page, "page600.png");
}
BENCHMARK(SheetAt600Dpi)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace
