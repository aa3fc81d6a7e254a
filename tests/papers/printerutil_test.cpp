// Printer utilities: job status, newest job, printable area, installed check and job-id peeking.
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/USupportUtil.h"
#include "papers/PapersRegistration.h"
#include "papers/UPrinterUtil.h"
#include "tests/cupsfixture.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pemtrix;
using pemtrix::test::CupsServer;

static TPrintJobInfo QueuedJob(int id, long long submitted) {
    TPrintJobInfo j;
    j.Id = id;
    j.CreationTime = submitted;
    return j;
}

TEST(NewestPrintJob, TheFirstJobWithTheLatestTimeWins) {
    const long long ten = 36000;
    struct Case {
        std::vector<TPrintJobInfo> jobs;
        int newest;
    } cases[] = {
        {{}, 0},
        {{QueuedJob(7, ten)}, 7},
        {{QueuedJob(1, ten), QueuedJob(2, ten + 5), QueuedJob(3, ten + 5)}, 2},
        {{QueuedJob(4, ten + 9), QueuedJob(5, ten), QueuedJob(6, ten + 9)}, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(NewestPrintJob(c.jobs), c.newest);
    EXPECT_EQ(CompareSystemTimes(1, 2), -1);
    EXPECT_EQ(CompareSystemTimes(2, 2), 0);
    EXPECT_EQ(CompareSystemTimes(3, 2), 1);
}

TEST(JobStatus, SpoolerStatesMapToStatusBits) {
    struct {
        int state;
        uint32_t status;
    } cases[] = {{jsPending, 0},
                 {jsHeld, JOB_STATUS_PAUSED},
                 {jsProcessing, JOB_STATUS_PRINTING},
                 {jsStopped, JOB_STATUS_ERROR},
                 {jsCanceled, JOB_STATUS_DELETED},
                 {jsAborted, JOB_STATUS_DELETED},
                 {jsCompleted, JOB_STATUS_PRINTED}};
    for (auto c : cases) EXPECT_EQ(JobStatusOfState(c.state), c.status) << c.state;
}

TEST(PrintableArea, ConvertsEachEdgeWithMulDiv) {
    // A 600-dpi printer with physical offsets 100 and 120 and a printable size of 4760 x 6776.
    TRect r = PrintableAreaFromMetrics(100, 120, 4760, 6776, 600, 254);
    EXPECT_EQ(r.Left, 42);
    EXPECT_EQ(r.Top, 51);
    EXPECT_EQ(r.Right, 2057);
    EXPECT_EQ(r.Bottom, 2919);
}

class PrinterUtilTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<CupsServer>();
        server->AddQueue("pmxutil", true);
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        Printer().Refresh();
        Printer().SetPrinterIndex(-1);
    }
    static std::unique_ptr<CupsServer> server;
};
std::unique_ptr<CupsServer> PrinterUtilTest::server;

TEST_F(PrinterUtilTest, TheCurrentPrinterOpensAndReportsItsMetrics) {
    EXPECT_TRUE(IsPrinterInstalled());
    IPrinterOpenerPtr printer = CurrentPrinterHandle();
    std::string handle;
    printer->GetHandle(handle);
    EXPECT_EQ(handle, "pmxutil");
    EXPECT_TRUE(IsPrinterSpooled(printer));
    EXPECT_EQ(GetPrinterJobCount(printer), 0);
    EXPECT_EQ(GetNewestPrintJobID(printer), 0);
    EXPECT_EQ(GetPrintJobStatus(printer, 99999), JOB_STATUS_DELETED);

    // A4 with 12 pt margins at 254 dpi: 12 pt = 42 units, the sheet 2100 x 2970 (0.1 mm).
    TRect area = PrintableAreaAt(254);
    EXPECT_NEAR(area.Left, 42, 1);
    EXPECT_NEAR(area.Top, 42, 1);
    EXPECT_NEAR(area.Right, 2057, 1);
    EXPECT_NEAR(area.Bottom, 2928, 1);
    TSize paper = PaperSizeAt(254);
    EXPECT_NEAR(paper.cx, 2099, 1);
    EXPECT_NEAR(paper.cy, 2970, 1);
}

TEST_F(PrinterUtilTest, ThePrintersCanvasCountsAsAPrintingCanvas) {
    RegisterPapers();
    Printer().SetTitle("rules");
    Printer().BeginDoc();
    TCanvas* canvas = Printer().Canvas();
    EXPECT_TRUE(IsPrintingCanvas(canvas));
    TBitmap bitmap;
    bitmap.NewImage(pf24bit, 4, 4);
    EXPECT_FALSE(IsPrintingCanvas(bitmap.Canvas()));
    Printer().Abort();
}

TEST_F(PrinterUtilTest, ThePeekerLearnsTheIdOfEachJobAndTheStatusFollowsIt) {
    IPrintJobIDPeekerPtr peeker = CreatePrintJobIDPeeker();
    int ids[2] = {0, 0};
    for (int& id : ids) {
        Printer().SetTitle("peek");
        Printer().BeginDoc();
        Printer().Painter()->fillRect(0, 0, 10, 10, Qt::black);
        Printer().EndDoc();
        peeker->GetJobID(id);
        EXPECT_EQ(id, Printer().JobId());
    }
    EXPECT_GT(ids[1], ids[0]);

    IPrinterOpenerPtr printer = CurrentPrinterHandle();
    uint32_t status = 0;
    for (int i = 0; i < 300 && status != JOB_STATUS_PRINTED; ++i) {
        status = GetPrintJobStatus(printer, ids[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(status, JOB_STATUS_PRINTED) << server->Log();

    peeker.Reset();
    EXPECT_FALSE(Printer().OnJobStarted); // the printer reports to no peeker any more
}

TEST(PrinterInstalled, FalseWithoutAnyQueue) {
    CupsServer empty;
    Printer().Refresh();
    Printer().SetPrinterIndex(-1);
    EXPECT_FALSE(IsPrinterInstalled());
    EXPECT_THROW(CurrentPrinterHandle(), EPrinter);
}

TEST(PrinterInstalled, AnswersTheFramesDefaultPrinterCondition) {
    RegisterPapers();
    {
        CupsServer empty;
        Printer().Refresh();
        EXPECT_FALSE(FrameSystemHooks().PrinterExists());
        empty.AddQueue("now", true);
        Printer().Refresh();
        EXPECT_TRUE(FrameSystemHooks().PrinterExists());
        EXPECT_TRUE(GetPrintableArea(254) == PrintableAreaAt(254));
        EXPECT_GT(GetPrintableArea(254).Right, 2000);
    }
    ResetFrameSystemHooks();
}
