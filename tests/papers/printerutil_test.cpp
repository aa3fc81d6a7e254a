// Printer utilities: job status, newest job, printable area, installed check and job-id peeking.
#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/USupportUtil.h"
#include "papers/PapersRegistration.h"
#include "papers/UPrinterUtil.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <QPainter>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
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

// Opens the current printer, which must be the named destination and hold no job yet.
static IPrinterOpenerPtr OpenIdlePrinter(const std::string& name) {
    IPrinterOpenerPtr printer = CurrentPrinterHandle();
    std::string handle;
    printer->GetHandle(handle);
    EXPECT_EQ(handle, name);
    EXPECT_EQ(GetPrinterJobCount(printer), 0);
    EXPECT_EQ(GetNewestPrintJobID(printer), 0);
    return printer;
}

// Prints one small page through the printer object; answers the id the peeker learnt.
static int PrintPeeked(const IPrintJobIDPeekerPtr& peeker, const std::string& title) {
    Printer().SetTitle(title);
    Printer().BeginDoc();
    Printer().Painter()->fillRect(0, 0, 10, 10, Qt::black);
    Printer().EndDoc();
    int id = 0;
    peeker->GetJobID(id);
    EXPECT_EQ(id, Printer().JobId());
    return id;
}

TEST_F(PrinterUtilTest, TheCurrentPrinterOpensAndReportsItsMetrics) {
    EXPECT_TRUE(IsPrinterInstalled());
    IPrinterOpenerPtr printer = OpenIdlePrinter("pmxutil");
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
    for (int& id : ids) id = PrintPeeked(peeker, "peek");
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

namespace {
// The operations of the requests in the scheduler's access log, from line `from` on.
std::vector<std::string> RequestsSince(const CupsServer& server, size_t from) {
    std::vector<std::string> ops;
    std::istringstream log(server.AccessLog());
    std::string line;
    for (size_t i = 0; std::getline(log, line); ++i) {
        if (i < from) continue;
        // ... "POST / HTTP/1.1" 200 367 Get-Jobs successful-ok
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        ops.push_back(w.size() >= 2 ? w[w.size() - 2] : line);
    }
    return ops;
}

// Marks the access log: a request of an operation that the printer object never makes, answered
// after everything before it was logged. Answers the count of log lines up to the mark.
size_t MarkLog(const CupsServer& server) {
    const char* const mark = "CUPS-Get-Classes";
    auto marks = [&](const std::vector<std::string>& ops) {
        return std::count(ops.begin(), ops.end(), mark);
    };
    const auto before = marks(RequestsSince(server, 0)); // every earlier mark was seen logged
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_CLASSES), "/"));
    for (int i = 0; i < 100; ++i) {
        const std::vector<std::string> ops = RequestsSince(server, 0);
        if (marks(ops) > before) {
            size_t end = ops.size();
            while (ops[end - 1] != mark) --end;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the access log never showed the mark";
    return 0;
}

// The requests between two marks.
std::vector<std::string> RequestsBetween(const CupsServer& server, size_t from, size_t to) {
    std::vector<std::string> ops = RequestsSince(server, from);
    ops.resize(to > from ? to - from - 1 : 0);
    return ops;
}
} // namespace

TEST_F(PrinterUtilTest, QueriesOfTheCurrentPrinterAskTheSchedulerOncePerChoiceOfQueue) {
    PrintableAreaAt(254); // the first query reads the queues and the queue's media
    size_t from = MarkLog(*server);
    // What the print dialog and the wait dialog ask again and again: answered without a request.
    for (int i = 0; i < 5; ++i) {
        PrintableAreaAt(254);
        PaperSizeAt(254);
        EXPECT_TRUE(IsPrinterInstalled());
        IPrinterOpenerPtr printer = CurrentPrinterHandle();
        IsPrinterSpooled(printer);
    }
    // A status poll is a single request, whatever the queue's history.
    EXPECT_EQ(GetPrintJobStatus(CurrentPrinterHandle(), 99999), JOB_STATUS_DELETED);
    EXPECT_EQ(RequestsBetween(*server, from, MarkLog(*server)),
              std::vector<std::string>{"Get-Job-Attributes"});

    // Refresh reads the queues again.
    from = MarkLog(*server);
    Printer().Refresh();
    PrintableAreaAt(254);
    const std::vector<std::string> again = RequestsBetween(*server, from, MarkLog(*server));
    EXPECT_NE(std::find(again.begin(), again.end(), "CUPS-Get-Printers"), again.end());
}

// A stopped queue holds its jobs: one from the printer object through an instance of the queue, a
// held one, a later one of this user and the newest of another user.
TEST_F(PrinterUtilTest, JobQueriesOnAQueueThatHoldsJobs) {
    server->AddQueue("pmxheld", false);
    server->DisableQueue("pmxheld");
    server->AddInstance("pmxheld", "two");
    Printer().Refresh();
    const auto& names = Printer().Printers();
    const auto instance = std::find(names.begin(), names.end(), "pmxheld/two");
    ASSERT_NE(instance, names.end());
    Printer().SetPrinterIndex(int(instance - names.begin()));
    IPrinterOpenerPtr printer = OpenIdlePrinter("pmxheld/two");

    const int fromPrinter = PrintPeeked(CreatePrintJobIDPeeker(), "held");
    ASSERT_GT(fromPrinter, 0);
    const std::string file = pemtrix::test::ScratchDir() + "/job.txt";
    std::ofstream(file) << "job\n";
    // Submission times are whole seconds: each later job is submitted a second later.
    auto nextSecond = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
    nextSecond();
    const int held = server->Submit("pmxheld", file, {"-H", "hold"});
    nextSecond();
    const int mine = server->Submit("pmxheld", file, {});
    nextSecond();
    const int others = server->Submit("pmxheld", file, {"-U", "pmxother"});
    ASSERT_GT(others, mine);

    EXPECT_EQ(GetPrinterJobCount(printer), 4); // every user's
    EXPECT_EQ(GetNewestPrintJobID(printer), mine);
    {
        // A peeker that recorded no job takes the newest of this user's.
        IPrintJobIDPeekerPtr peeker = CreatePrintJobIDPeeker();
        int id = 0;
        peeker->GetJobID(id);
        EXPECT_EQ(id, mine);
    }
    EXPECT_EQ(GetPrintJobStatus(printer, fromPrinter), 0u); // pending on the stopped queue
    EXPECT_EQ(GetPrintJobStatus(printer, held), JOB_STATUS_PAUSED);
    server->CancelJob(mine);
    EXPECT_EQ(GetPrintJobStatus(printer, mine), JOB_STATUS_DELETED);
    EXPECT_EQ(GetPrinterJobCount(printer), 3);
    EXPECT_EQ(GetNewestPrintJobID(printer), held);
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
