// The print pipeline against a recording printer: the calls, titles, page sizes, bands and waits
// of a three-sheet document with a landscape sheet, failures inside a job, the user's stop, and the
// strategies' band geometry.
#include "PrintTestSupport.h"
#include "framework/UPhasedProgress.h"
#include "papers/UPaperInfo.h"
#include "tests/framework/scratchframe.h"

#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using namespace test;

// A rectangle that counts its paints.
class TPaintCountingRect : public TLORect {
    PEMTRIX_CLASS(TPaintCountingRect, TLORect)
public:
    explicit TPaintCountingRect(TComponent* AOwner) : TLORect(AOwner) {}
    void Paint() override {
        ++Paints;
        TLORect::Paint();
    }
    static inline int Paints = 0;
};

// The progress positions as they are shown.
class TRecordingProgress : public TPhasedProgress {
public:
    std::vector<int> Positions;
    void SetPosition(int Value) override { Positions.push_back(Value); }
    void SetRange(int, int, int) override {}
};

// Three sheets: a portrait A4 cover, a landscape A4 month, and a paper of two faces of which only
// the first has objects. The document is on the landscape sheet.
struct TThreeSheets {
    // The paper classes and a frame with the program's macros, before the document.
    bool Registered = (RegisterPaperClasses(), true);
    std::unique_ptr<TAppFrame> Frame = ScratchFrame();
    TLabelData Doc{nullptr};
    TThreeSheets() {
        static TClassRegistration counting{TPaintCountingRect::StaticClass()};
        std::unique_ptr<TPaperInfo> a4 = MakeDefaultPaper();
        Doc.SetPaperInfo(a4.get());
        Doc.SetSheetName("表紙");
        std::vector<std::unique_ptr<TDrawObject>> cover;
        cover.push_back(SolidRect({200, 200, 1900, 1000}, clRed));
        auto counted = std::make_unique<TPaintCountingRect>(nullptr);
        counted->SetLogBounds({200, 1200, 1900, 2000});
        cover.push_back(std::move(counted));
        SetFaceObjects(Doc, 0, std::move(cover));

        Doc.AddNewSheet();
        a4->SetLandscape(true);
        Doc.SetPaperInfo(a4.get());
        Doc.SetSheetName("一月");
        std::vector<std::unique_ptr<TDrawObject>> month;
        month.push_back(SolidRect({100, 100, 2870, 500}, clBlue));
        SetFaceObjects(Doc, 0, std::move(month));

        Doc.AddNewSheet();
        std::unique_ptr<TMatrixPaperInfo> halves =
            MatrixPaper("半分", 2100, 2970, {100, 100, 1900, 1300, 0, 100, 1, 2});
        Doc.SetPaperInfo(halves.get());
        Doc.SetSeparatelyDesign(true);
        Doc.SetSheetName("二月");
        std::vector<std::unique_ptr<TDrawObject>> top;
        top.push_back(SolidRect({0, 0, 1900, 1300}, clLime));
        SetFaceObjects(Doc, 0, std::move(top));

        Doc.SetCurrentSheet(1);
    }
};

// A 600-dpi printer with a printable area 100 pixels in on both axes, previewed at 50 dpi.
std::unique_ptr<TRecordingPrintTarget> Printer600() {
    auto t = std::make_unique<TRecordingPrintTarget>();
    t->DeviceDPI = 600;
    t->PreviewDPI = 50;
    t->MarginX = t->MarginY = 100;
    t->SetTitle("カレンダー - PemtrixVer.3");
    return t;
}

TPrintSpec AllSheets(int Copies, bool EachSheet) {
    TPrintSpec spec;
    spec.Copies = Copies;
    spec.AllFaces = true;
    spec.AllSheets = true;
    spec.SpoolEachSheet = EachSheet;
    return spec;
}

// What a page of each sheet puts out: its size and its band. At 600 dpi an A4 face without margin
// maps to 4961 x 7016 pixels, grown by 10 on every side, and is drawn at 254 dpi into a bitmap of
// MulDiv(4981, 254, 600) x MulDiv(7036, 254, 600); the printable corner moves it by -100.
const std::vector<std::string> CoverPage = {"page 2100x2970",
                                            "band -110,-110 4981x7036 from 2109x2979 at 254"};
const std::vector<std::string> MonthPage = {"page 2970x2100",
                                            "band -110,-110 7036x4981 from 2979x2109 at 254"};
const std::vector<std::string> HalvesPage = {"page 2100x2970",
                                             "band 126,126 4509x3092 from 1909x1309 at 254"};

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> Parts) {
    std::vector<std::string> all;
    for (const auto& p : Parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(PrintSite, AllSheetsInOneJobPageByPageWithEachSheetsSizeAndTheCurrentSheetKept) {
    TThreeSheets sheets;
    auto printer = Printer600();
    TRecordingProgress progress;
    TPrintSpec spec = AllSheets(2, false);
    {
        TPrintSite site(&sheets.Doc, &progress, &spec, *printer);
        site.Print();
        EXPECT_EQ(site.LogWidth(), 2970); // the site is the current sheet's again
    }
    const std::vector<std::string> newPage = {"NewPage"};
    EXPECT_EQ(printer->Log, Concat({{"BeginDoc カレンダー - PemtrixVer.3"},
                                    CoverPage,
                                    newPage,
                                    CoverPage,
                                    newPage,
                                    MonthPage,
                                    newPage,
                                    MonthPage,
                                    newPage,
                                    HalvesPage,
                                    newPage,
                                    HalvesPage,
                                    {"EndDoc 1"}}));
    ASSERT_EQ(printer->Jobs.size(), 1u);
    EXPECT_EQ(printer->Jobs[0].Pages.size(), 6u);
    EXPECT_EQ(sheets.Doc.CurrentSheetNo(), 1);
    EXPECT_EQ(TPrintSite::PrintingDocument(), nullptr);
    ASSERT_FALSE(progress.Positions.empty());
    EXPECT_TRUE(std::is_sorted(progress.Positions.begin(), progress.Positions.end()));
    EXPECT_EQ(progress.Positions.back(), TPhasedProgress::Scale);

    // Each face where it belongs on its page: the cover's red band, the month's blue strip across
    // the landscape page, the top half green and the empty bottom half white (50 dpi previews).
    const auto& pages = printer->Jobs[0].Pages;
    EXPECT_EQ(pages[0].Image.pixel(100, 100), qRgb(255, 0, 0));
    EXPECT_EQ(pages[2].Image.size(), QSize(585, 413));
    EXPECT_EQ(pages[2].Image.pixel(500, 50), qRgb(0, 0, 255));
    EXPECT_EQ(pages[4].Image.pixel(200, 150), qRgb(0, 255, 0));
    EXPECT_EQ(pages[4].Image.pixel(200, 450), qRgb(255, 255, 255));
}

// The wait after each job but the last, with the answers of the wait dialog: go on, stop, go on
// without waiting.
TEST(PrintSite, OneJobPerSheetWaitsAfterEachButTheLastAsTheAnswersSay) {
    const std::string cover = "BeginDoc 「表紙」 カレンダー - PemtrixVer.3";
    const std::string month = "BeginDoc 「一月」 カレンダー - PemtrixVer.3";
    const std::string halves = "BeginDoc 「二月」 カレンダー - PemtrixVer.3";
    struct Case {
        std::vector<uint8_t> answers;
        std::vector<std::string> log;
    } cases[] = {
        {{0, 0},
         Concat({{cover},
                 CoverPage,
                 {"EndDoc 1", "wait 1", month},
                 MonthPage,
                 {"EndDoc 2", "wait 2", halves},
                 HalvesPage,
                 {"EndDoc 3"}})},
        {{1}, Concat({{cover}, CoverPage, {"EndDoc 1", "wait 1"}})},
        {{2},
         Concat({{cover},
                 CoverPage,
                 {"EndDoc 1", "wait 1", month},
                 MonthPage,
                 {"EndDoc 2", halves},
                 HalvesPage,
                 {"EndDoc 3"}})},
    };
    for (const Case& c : cases) {
        TThreeSheets sheets;
        auto printer = Printer600();
        TPrintSpec spec = AllSheets(1, true);
        TPrintSite site(&sheets.Doc, nullptr, &spec, *printer);
        size_t answered = 0;
        site.OnWaitJob = [&](TObject*, int JobID, uint8_t& Result) {
            printer->Log.push_back("wait " + std::to_string(JobID));
            Result = answered < c.answers.size() ? c.answers[answered++] : 0;
        };
        site.Print();
        EXPECT_EQ(printer->Log, c.log);
        EXPECT_EQ(printer->Title(), "カレンダー - PemtrixVer.3");
        EXPECT_EQ(sheets.Doc.CurrentSheetNo(), 1);
    }
}

// A spooler that keeps no jobs (a printer that prints at once) gets one job even when each sheet
// was asked for; copies print as pages.
TEST(PrintSite, WithoutASpoolerTheSheetsGoAsOneJob) {
    TThreeSheets sheets;
    auto printer = Printer600();
    printer->Spooled = false;
    TPrintSpec spec = AllSheets(3, true);
    spec.AllSheets = false; // the current sheet only
    TPrintSite site(&sheets.Doc, nullptr, &spec, *printer);
    site.Print();
    const std::vector<std::string> newPage = {"NewPage"};
    EXPECT_EQ(printer->Log, Concat({{"BeginDoc カレンダー - PemtrixVer.3"},
                                    MonthPage,
                                    newPage,
                                    MonthPage,
                                    newPage,
                                    MonthPage,
                                    {"EndDoc 1"}}));
}

TEST(PrintSite, AFailureInsideAJobDropsItRestoresTheSheetAndTravelsOn) {
    struct Case {
        bool eachSheet;
        int failAtBand;
        size_t jobsHandedOn;
    } cases[] = {{false, 2, 0}, {false, 3, 0}, {true, 2, 1}};
    for (const Case& c : cases) {
        TThreeSheets sheets;
        auto printer = Printer600();
        printer->FailAtBand = c.failAtBand;
        TPrintSpec spec = AllSheets(1, c.eachSheet);
        TPrintSite site(&sheets.Doc, nullptr, &spec, *printer);
        EXPECT_THROW(site.Print(), EPrinter);
        EXPECT_EQ(printer->Jobs.size(), c.jobsHandedOn);
        EXPECT_EQ(printer->Log.back(), "Discard");
        EXPECT_FALSE(printer->Printing());
        EXPECT_EQ(sheets.Doc.CurrentSheetNo(), 1);
        EXPECT_EQ(TPrintSite::PrintingDocument(), nullptr);
    }
}

// The user's stop arrives through the events that run after the first object is drawn: the
// objects after it are not painted, the band is not put out and the job is dropped. One job for
// all sheets ends there; with one job per sheet the next sheets print as their own jobs, without
// a wait for the dropped one.
TEST(PrintSite, AStopInTheMiddleOfABandDropsTheJob) {
    struct Case {
        bool eachSheet;
        std::vector<std::string> log;
    } cases[] = {
        {false, {"BeginDoc カレンダー - PemtrixVer.3", "page 2100x2970", "Abort", "Discard"}},
        {true, Concat({{"BeginDoc 「表紙」 カレンダー - PemtrixVer.3", "page 2100x2970", "Abort", "Discard",
                        "BeginDoc 「一月」 カレンダー - PemtrixVer.3"},
                       MonthPage,
                       {"EndDoc 1", "wait 1", "BeginDoc 「二月」 カレンダー - PemtrixVer.3"},
                       HalvesPage,
                       {"EndDoc 2"}})},
    };
    for (const Case& c : cases) {
        TThreeSheets sheets;
        auto printer = Printer600();
        TPrintSpec spec = AllSheets(1, c.eachSheet);
        TPrintSite site(&sheets.Doc, nullptr, &spec, *printer);
        site.OnWaitJob = [&](TObject*, int JobID, uint8_t&) {
            printer->Log.push_back("wait " + std::to_string(JobID));
        };
        bool printingSeen = false;
        QTimer::singleShot(0, [&] {
            printingSeen = TPrintSite::PrintingDocument() == &sheets.Doc;
            printer->Abort();
        });
        TPaintCountingRect::Paints = 0;
        site.Print();
        EXPECT_TRUE(printingSeen);                // handlers that run meanwhile see the document printing
        EXPECT_EQ(TPaintCountingRect::Paints, 0); // the cover's second object
        EXPECT_EQ(printer->Log, c.log);
        EXPECT_EQ(sheets.Doc.CurrentSheetNo(), 1);
    }
}

TEST(PrintSite, OriginPutsTheSheetsCornerOnThePageAndMovesItByTheOffset) {
    TThreeSheets sheets;
    auto printer = Printer600();
    TPrintSpec spec = AllSheets(1, false);
    TPrintSite site(&sheets.Doc, nullptr, &spec, *printer);
    // 600 dpi, the printable area's corner at (100, 120).
    printer->MarginY = 120;
    EXPECT_EQ(site.PrintOriginOffset({10, -20}), (TPoint{-76, -167}));
    EXPECT_EQ(site.PrintOriginOffset({0, 0}), (TPoint{-100, -120}));
}

TEST(PrintSpec, FacesResolutionAndBanding) {
    TPrintSpec spec;
    spec.SetFacePrinted(2, true);
    EXPECT_EQ(spec.FacePrinted, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(spec.IsFacePrinted(0));
    EXPECT_TRUE(spec.IsFacePrinted(2));
    EXPECT_FALSE(spec.IsFacePrinted(3));
    EXPECT_FALSE(spec.IsFacePrinted(-1));
    EXPECT_THROW(spec.SetFacePrinted(-1, true), EListError);
    spec.AllFaces = true;
    EXPECT_TRUE(spec.IsFacePrinted(7));

    TRecordingPrintTarget printer;
    printer.DeviceDPI = 600;
    EXPECT_EQ(spec.GetPrintResolution(printer), 254); // "Banding" 1 when not set
    EXPECT_TRUE(spec.IsBandingOn());
    spec.Resolution = 300;
    EXPECT_EQ(spec.GetPrintResolution(printer), 300);
}

// Bands at the printer's resolution: a 4800-pixel-wide face gets bands of 582 rows, each 16 rows
// taller, white all over, put out 8 rows above the part they stand for; a later band starts where
// the part before ended.
TEST(PrintPage, BandsAtThePrintersResolution) {
    TRecordingPrintTarget printer;
    printer.DeviceDPI = 600;
    printer.PreviewDPI = 10;
    printer.BeginDoc();
    const TRect rect{50, 40, 4850, 1800};
    TPrintPage page(printer, true, rect);
    EXPECT_EQ(page.BandHeight(), 582);
    EXPECT_EQ(page.BandCount(), 4); // ceil(1760 / 582)
    std::vector<int> tops;
    while (page.NextBand()) {
        const QImage* band = page.Band();
        ASSERT_TRUE(band);
        EXPECT_EQ(band->size(), QSize(4800, 598));
        EXPECT_EQ(band->format(), QImage::Format_BGR888);
        EXPECT_EQ(band->dotsPerMeterX(), 23622); // 600 dpi
        EXPECT_EQ(band->pixel(10, 597), qRgb(255, 255, 255));
        EXPECT_EQ(band->pixel(4799, 590), qRgb(255, 255, 255));
        // The band canvas draws in device pixels of the page.
        const TPoint at = page.GetCanvas()->DPtoLP(TPoint{0, 0});
        tops.push_back(at.Y);
        EXPECT_EQ(at.X, 50);
    }
    EXPECT_EQ(tops, (std::vector<int>{32, 614, 1196, 1778}));
    printer.Log.erase(printer.Log.begin(), printer.Log.begin() + 2);
    EXPECT_EQ(printer.Log, (std::vector<std::string>{"band 50,32 4800x598 from 4800x598 at 600",
                                                     "band 50,614 4800x598 from 4800x598 at 600",
                                                     "band 50,1196 4800x598 from 4800x598 at 600",
                                                     "band 50,1778 4800x598 from 4800x598 at 600"}));
    printer.Discard();
}

} // namespace
} // namespace pemtrix
