// Dragging a photo in the layout editor: an A4 sheet at 100 % (96 dpi) with a 12-megapixel photo,
// a month block with rokuyo, moon and holidays, and 20 texts, shown in the main window offscreen.
//   DragStep: a 100-step move of the photo driven by mouse events; each step is timed from the
//     event to the repainted surface (counters median_ms and worst_ms, target 16 ms each), and
//     the drop's repaint (drop_ms, target 16 ms); rss_growth_kb is the resident memory the drag
//     added.
//   FirstPaint: the first paint of the whole page with every object new.
//   DragStep400: the same drag at 400 %.
#include "OffscreenApp.h"
#include "calendar/RegisterCalendar.h"
#include "calendar/UHolidays.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/UDrawSite.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOText.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "imaging/UPictureEX.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapersServices.h"
#include "ui/FLayout.h"
#include "ui/FMain.h"

#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

using namespace pemtrix;

namespace {

using bench::Ms;
using bench::Photo;
using bench::Resident;

// Two levels up from the executable, then into app: /b/bench/prog gives /b/app. Going through
// /proc/self/exe makes the result independent of the working directory.
std::string AppDir() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app").string();
}

// Members are initialised in the order they are declared, so started must stay first: it brings up
// the application before any member or window that needs it. The tables come before Main and
// therefore also outlive it.
struct TEditor {
    bool started = (bench::OffscreenApp("layout_drag_bench"), true);
    TYMDCacheData Moon, W6;
    THolidays Holidays;
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TSafetyJPEGImage> photo = Photo();
    std::unique_ptr<TfrmMain> Main;
    TfrmLayout* Layout = nullptr;
    TDrawSite* Site = nullptr;
    // Refers to the photo object placed on the site. Rebuilding the site makes this pointer stale,
    // which is why FirstPaint looks the object up again.
    TLOImage* Image = nullptr;

    TEditor() {
        RegisterCalendar();
        RegisterPapers();
        RegisterPapersServices();
        const std::string app = AppDir();
        Moon.LoadFromFile(app + "/MoonAge.tbl");
        W6.LoadFromFile(app + "/W6Z24.tbl");
        Holidays.LoadFromFile(app + "/Holiday.tbl");
        // These globals point into this object's own members, so the destructor has to clear them.
        MoonAgeData = &Moon;
        W6Z24Data = &W6;
        HolidayData = &Holidays;
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        // A box would wait for a click that never comes: what it says goes to the log.
        Frame->OnMessageBox = [](const std::string& Message, const std::vector<TBitBtnKind>&, int, int) {
            std::fprintf(stderr, "message: %s\n", Message.c_str());
            return mrOk;
        };
        DataModuleServices().Papers.CreatePapers();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1400, 1200);
        Main->NewDocument();
        Main->show();
        Layout = dynamic_cast<TfrmLayout*>(Main->View());
        Site = Layout->DrawSite1();
        Layout->SetZoom(100);
        Image = new TLOImage(nullptr);
        Image->SetLogBounds({200, 200, 1400, 1100});
        Image->ImageData()->Picture()->SetGraphic(photo.get());
        InsertDrawObject(Site, Image, false, false);
        // The bounds are set again after the insertion, so the final position does not depend on
        // what inserting does to them.
        Image->SetLogBounds({200, 200, 1400, 1100});
        auto* block = new TLOCalendar(nullptr);
        block->SetLogBounds({200, 1300, 1900, 2400});
        block->SetYear(2024);
        block->SetMonth(5);
        block->U6you()->SetVisible(true);
        block->Getsurei()->SetVisible(true);
        InsertDrawObject(Site, block, false, false);
        block->SetLogBounds({200, 1300, 1900, 2400});
        for (int i = 0; i < 20; ++i) {
            auto* t = new TLOText(nullptr);
            InsertDrawObject(Site, t, false, false);
            TStringList lines;
            lines.SetText("テキスト " + std::to_string(i));
            t->SetText(&lines);
            // Rows are 55 apart and 50 high. The last one, i = 19, spans 1145 to 1195, which keeps
            // the column right of the photo (ending at 1400) and above the month block (starting
            // at 1300).
            t->SetLogBounds({1500, 100 + i * 55, 2000, 150 + i * 55});
        }
        Site->SelectAll(false);
        Settle();
    }
    ~TEditor() {
        // The window goes first, while the papers and the tables it may use still exist; the
        // globals are cleared before the tables themselves are destroyed.
        Main.reset();
        DataModuleServices().Papers.FreePapers();
        MoonAgeData = W6Z24Data = nullptr;
        HolidayData = nullptr;
    }
    void Settle() {
        // Handling an event can post further ones, so several passes are made before the final
        // synchronous repaint. Work left pending here would otherwise fall into the first timed
        // step.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        Site->repaint();
    }
    void Mouse(QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        // sendEvent returns only after the site has handled the event, so a caller's clock covers
        // the handling. The event carries both the local and the global position.
        QMouseEvent e(Type, QPointF(P), QPointF(Site->mapToGlobal(P)), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Site, &e);
    }
    // The 100-step drag of the photo: the step times, then the drop's.
    std::vector<double> Drag(double& Drop) {
        // The grab point is the photo's centre in client pixels, worked out from its logical
        // bounds, so it is right at any zoom.
        TRect r = Site->LogRectToClient(Image->LogRect());
        const QPoint from((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        std::vector<double> steps;
        for (int i = 1; i <= 100; ++i) {
            // Step i lies (2i, i) pixels from the start, so step 100 ends at (200, 100), exactly
            // where the button is released. The path is fixed in pixels: at 400 % it covers a
            // quarter of the page distance it does at 100 %.
            const QPoint p = from + QPoint(i * 2, i);
            steps.push_back(Ms([&] {
                // A move changes no button, hence NoButton, but the left one is reported as held,
                // which makes it a drag.
                Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
                // repaint paints before it returns; update would only queue the painting and leave
                // it out of the step's time.
                Site->repaint();
            }));
        }
        Drop = Ms([&] {
            Mouse(QEvent::MouseButtonRelease, from + QPoint(200, 100), Qt::LeftButton, Qt::NoButton);
            Site->repaint();
        });
        return steps;
    }
};

TEditor& E() {
    static TEditor e;
    return e;
}

// Takes the steps by value because it sorts them. With 100 steps the median is element 50, the
// upper of the two middle values.
void Report(benchmark::State& State, std::vector<double> Steps, double Drop, size_t Before) {
    std::sort(Steps.begin(), Steps.end());
    State.counters["median_ms"] = Steps[Steps.size() / 2];
    State.counters["worst_ms"] = Steps.back();
    State.counters["drop_ms"] = Drop;
    // The sizes are unsigned, so a shrunken process is reported as 0 instead of wrapping to a huge
    // number.
    State.counters["rss_growth_kb"] = double(Resident() > Before ? Resident() - Before : 0) / 1024.0;
}

void DragAt(benchmark::State& State, int Scale) {
    TEditor& e = E();
    e.Layout->SetZoom(Scale);
    e.Settle();
    std::vector<double> steps;
    double drop = 0;
    size_t before = 0;
    for (auto _ : State) {
        // The previous drag left the photo displaced; putting it back gives each iteration the
        // same path. This and Settle stay out of the manual time, and the memory size is taken
        // after them.
        e.Image->SetLogBounds({200, 200, 1400, 1100});
        e.Settle();
        before = Resident();
        steps = e.Drag(drop);
        // The sum starts from the drop time, so an iteration counts 100 steps plus the drop,
        // turned from milliseconds into the seconds SetIterationTime expects.
        State.SetIterationTime(std::accumulate(steps.begin(), steps.end(), drop) / 1000.0);
    }
    // steps, drop and before are overwritten on each pass, so the counters describe the last
    // iteration only.
    Report(State, steps, drop, before);
    // The editor is shared by all the benchmarks here, so the zoom is put back for the next one.
    e.Layout->SetZoom(100);
}

void DragStep(benchmark::State& State) {
    DragAt(State, 100);
}
BENCHMARK(DragStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void DragStep400(benchmark::State& State) {
    DragAt(State, 400);
}
BENCHMARK(DragStep400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void FirstPaint(benchmark::State& State) {
    TEditor& e = E();
    for (auto _ : State) {
        e.Main->Document()->SetModified(false);
        e.Layout->StoreToSheet();
        e.Layout->SetSiteModified(true);
        e.Layout->StoreToSheet();
        // Rebuilding gives the site new objects, so the repaint below cannot draw on anything the
        // old ones had prepared. Only that repaint enters the iteration time.
        e.Layout->RebuildFromSheet();
        State.SetIterationTime(Ms([&] { e.Site->repaint(); }) / 1000.0);
        State.PauseTiming();
        // The old pointer must not be used after the rebuild. The search leaves Image on the
        // rebuilt photo, ready for a later drag, or null if there is none.
        e.Image = nullptr;
        for (int i = 0; i < e.Site->DrawObjectCount(); ++i)
            if (auto* img = dynamic_cast<TLOImage*>(e.Site->DrawObjects(i))) e.Image = img;
        State.ResumeTiming();
    }
}
BENCHMARK(FirstPaint)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
