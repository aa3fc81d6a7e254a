// The printer layer against a private CUPS scheduler with virtual printers.
#include "platform/graphics/Canvas.h"
#include "platform/print/Printers.h"
#include "tests/cupsfixture.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <QImage>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

using namespace pemtrix;
using pemtrix::test::CupsServer;
using pemtrix::test::RunProgram;

namespace {

// The scheduler is shared by the whole suite because its queues and received files live on it,
// while each test gets a new TPrinter, so a chosen queue, paper or title does not carry over.
// Tests that look at counts of files or jobs must compare with a count taken at their start.
class PrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<CupsServer>();
        server->AddQueue("pmxtest", true);
        server->AddQueue("second", false);
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { printer = std::make_unique<TPrinter>(); }

    // Waits until the job has left the queue; answers its last state.
    int WaitForJob(const std::string& queue, int id) {
        // A steady clock keeps the 30 second limit independent of changes to the system time.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            auto job = printer->Job(queue, id);
            if (!job) return -1;
            // Relies on the order of the state values: everything from jsStopped upwards ends the
            // wait. A stopped job is thus returned at once instead of using up the time limit, and
            // callers compare the result with jsCompleted.
            if (job->State >= jsStopped) return job->State;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // 0 stands for a timeout, as -1 stands for a job the queue does not know.
        return 0;
    }

    static std::unique_ptr<CupsServer> server;
    std::unique_ptr<TPrinter> printer;
};
std::unique_ptr<CupsServer> PrinterTest::server;

std::string PdfInfo(const std::string& file) {
    return RunProgram({"pdfinfo", file});
}

int PdfPages(const std::string& file) {
    std::string info = PdfInfo(file);
    auto at = info.find("Pages:");
    // Skips the 6 characters of "Pages:"; atoi then passes over the padding before the number. -1
    // means that pdfinfo printed no such line, for instance because it could not read the file.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Grey pixels of one page rendered at the given resolution (PGM from pdftoppm).
struct Grey {
    int width = 0, height = 0;
    std::string pixels;
    // Without the cast a white pixel, 255, would read as -1 where char is signed, and the checks
    // for light pixels would fail.
    int at(int x, int y) const { return (unsigned char)pixels[size_t(y) * width + x]; }
};

Grey Render(const std::string& file, int page, int dpi) {
    // With -singlefile pdftoppm adds only the extension to this base, so page 2 of x.pdf ends up
    // in x.pdf.p2.pgm and pages of one file do not overwrite each other.
    std::string base = file + ".p" + std::to_string(page);
    int status = -1;
    const std::string out =
        RunProgram({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                    std::to_string(page), "-singlefile", file, base},
                   &status);
    // This check does not stop the function. If nothing was rendered, the result keeps a width of
    // 0, so a test should assert the width before it reads pixels.
    EXPECT_EQ(status, 0) << out;
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::string magic;
    int maxval;
    Grey g;
    in >> magic >> g.width >> g.height >> maxval;
    // Consumes the single white space after maxval; what follows is pixel data and must be taken
    // byte for byte.
    in.get();
    g.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return g;
}

} // namespace

TEST_F(PrinterTest, QueuesAndTheDefaultComeFromCups) {
    const auto& names = printer->Printers();
    // Holds only while the shared server has just the two queues of the suite's setup. A later
    // test leaves an extra queue behind, so the order of the tests matters here.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(printer->DefaultPrinterName(), "pmxtest");
    EXPECT_EQ(printer->PrinterName(), "pmxtest");
    // Works out the index from the list, so the test does not depend on how the queues are sorted.
    int second = names[0] == "second" ? 0 : 1;
    printer->SetPrinterIndex(second);
    EXPECT_EQ(printer->PrinterName(), "second");
    // -1 selects the default queue again, whereas 2, one past the last index, is refused below.
    printer->SetPrinterIndex(-1);
    EXPECT_EQ(printer->PrinterName(), "pmxtest");
    EXPECT_THROW(printer->SetPrinterIndex(2), EPrinter);
}

TEST_F(PrinterTest, DeviceMetricsFollowTheQueuesMediaAndResolution) {
    // The test queue: A4 (595 x 842 pt) with 12 pt margins and 600 dpi.
    EXPECT_EQ(printer->Resolution(), 600);
    EXPECT_EQ(printer->Paper().DisplayName, "A4");
    // Points become device pixels by * 600 / 72: 595 pt gives 4958 in integer arithmetic. The
    // tolerance absorbs the rounding.
    EXPECT_NEAR(printer->PhysicalWidth(), 595 * 600 / 72, 1);
    EXPECT_NEAR(printer->PhysicalHeight(), 842 * 600 / 72, 1);
    // The margin of 12 pt is 12 * 600 / 72 = 100 pixels.
    EXPECT_NEAR(printer->PhysicalOffsetX(), 100, 1);
    EXPECT_NEAR(printer->PhysicalOffsetY(), 100, 1);
    // The printable width runs from 12 to 583 pt, which is 595 less the right margin: 571 pt or
    // 4758 pixels.
    EXPECT_NEAR(printer->PageWidth(), (583 - 12) * 600 / 72, 2);
    EXPECT_NEAR(printer->PageHeight(), (830 - 12) * 600 / 72, 2);

    std::vector<std::string> shown;
    for (const auto& p : printer->Papers()) shown.push_back(p.DisplayName);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Letter"), shown.end());

    printer->SetPaper("Letter");
    EXPECT_NEAR(printer->PhysicalWidth(), 612 * 600 / 72, 1);
    printer->SetOrientation(poLandscape);
    // Landscape swaps the sides of the paper: Letter is 792 pt or 6600 pixels wide, and 612 pt or
    // 5100 pixels high.
    EXPECT_NEAR(printer->PhysicalWidth(), 792 * 600 / 72, 1);
    EXPECT_NEAR(printer->PhysicalHeight(), 612 * 600 / 72, 1);
    EXPECT_THROW(printer->SetPaper("no such paper"), EPrinter);
}

TEST_F(PrinterTest, TwoPageJobReachesThePrinterWithItsTitleAndPixels) {
    size_t before = server->Received("pmxtest").size();
    // A title outside ASCII shows that the text reaches the scheduler and comes back unchanged.
    printer->SetTitle("カレンダー - Pemtrix");
    printer->BeginDoc();
    ASSERT_TRUE(printer->Printing());
    // A black square one inch from the printable area's corner on page 1, and on page 2 two inches.
    printer->Painter()->fillRect(600, 600, 600, 600, Qt::black);
    printer->NewPage();
    EXPECT_EQ(printer->PageNumber(), 2);
    // Page 2 draws through the printer's canvas.
    printer->Canvas()->Brush()->SetColor(clBlack);
    // Rect takes edges, unlike fillRect above, which takes a width and height. Both squares are
    // 600 pixels, one inch, on a side.
    printer->Canvas()->FillRect(Rect(1200, 1200, 1800, 1800));
    printer->EndDoc();
    EXPECT_FALSE(printer->Printing());
    int id = printer->JobId();
    ASSERT_GT(id, 0);

    auto job = printer->Job("pmxtest", id);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->Title, "カレンダー - Pemtrix");
    EXPECT_EQ(WaitForJob("pmxtest", id), jsCompleted) << server->Log();

    // Read only after the wait, when the finished job has delivered its file. The last entry is
    // then this test's document.
    auto files = server->Received("pmxtest");
    ASSERT_EQ(files.size(), before + 1);
    const std::string& pdf = files.back();
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_NE(PdfInfo(pdf).find("Page size:       595 x 842 pts (A4)"), std::string::npos) << PdfInfo(pdf);

    // At 72 dpi one point is one pixel: the printable area starts 12 pt in, the square 72 pt later.
    Grey p1 = Render(pdf, 1, 72);
    // Stops the test here if rendering failed, since at() does not check its coordinates.
    ASSERT_GT(p1.width, 500);
    // The square covers 84 to 156 in both directions, so 120 is its centre, while 74 and 166 lie
    // 10 pixels outside.
    EXPECT_LT(p1.at(12 + 72 + 36, 12 + 72 + 36), 64);   // inside the square
    EXPECT_GT(p1.at(12 + 72 - 10, 12 + 72 + 36), 192);  // left of it
    EXPECT_GT(p1.at(12 + 144 + 10, 12 + 72 + 36), 192); // right of it
    Grey p2 = Render(pdf, 2, 72);
    EXPECT_LT(p2.at(12 + 144 + 36, 12 + 144 + 36), 64);
    // The centre of page 1's square is blank here, so drawing does not carry over to the next
    // page.
    EXPECT_GT(p2.at(12 + 72 + 36, 12 + 72 + 36), 192);
}

// Each page takes the page size in force when it begins, and the metrics follow it.
TEST_F(PrinterTest, PagesOfOneJobTakeThePageSizeInForceWhenTheyBegin) {
    // Sizes are in hundredths of a millimetre: 21000 x 29700 is A4 upright.
    printer->SetPageSize(21000, 29700);
    printer->SetTitle("sizes");
    printer->BeginDoc();
    printer->Painter()->fillRect(0, 0, 600, 600, Qt::black);
    // Set while page 1 is open: the metrics change at once, but page 1 keeps its upright size, as
    // the PDF shows below. 297 mm at 600 dpi is 297 / 25.4 * 600, about 7016 pixels.
    printer->SetPageSize(29700, 21000);
    EXPECT_NEAR(printer->PhysicalWidth(), 7016, 1);
    EXPECT_NEAR(printer->PageWidth(), 7016 - 200, 2);
    printer->NewPage();
    // Page 2 lies across: its printable area is as wide as the sheet less the two margins.
    printer->Canvas()->Brush()->SetColor(clBlack);
    printer->Canvas()->FillRect(Rect(printer->PageWidth() - 600, 0, printer->PageWidth(), 600));
    // Zero for both sides drops the explicit size, so page 3 and the metrics return to the queue's
    // paper.
    printer->SetPageSize(0, 0);
    printer->NewPage();
    printer->EndDoc();
    EXPECT_NEAR(printer->PhysicalWidth(), 595 * 600 / 72, 1); // the paper again
    ASSERT_EQ(WaitForJob("pmxtest", printer->JobId()), jsCompleted) << server->Log();
    const std::string pdf = server->Received("pmxtest").back();
    // Given a page range, pdfinfo prints a size line for each page, and those lines are searched
    // below.
    const std::string info = RunProgram({"pdfinfo", "-f", "1", "-l", "3", pdf});
    EXPECT_NE(info.find("Page    1 size:  595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  842 x 595 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    3 size:  595 x 842 pts (A4)"), std::string::npos) << info;
    Grey across = Render(pdf, 2, 72);
    ASSERT_EQ(across.width, 842);
    // The square spans 758 to 830 pixels across: 842 less the margin of 12, and 72 further left.
    // 794 is its middle, and 740 lies left of it.
    EXPECT_LT(across.at(842 - 12 - 36, 12 + 36), 64);  // the square at the printable area's right end
    EXPECT_GT(across.at(842 - 12 - 90, 12 + 36), 192); // left of it
}

TEST_F(PrinterTest, DrawingIsClippedToThePrintableArea) {
    printer->SetTitle("clip");
    printer->BeginDoc();
    // Reaches from -1000 to 19000 in both directions, well past the sheet on every side, so only
    // clipping can leave the margin white.
    printer->Painter()->fillRect(-1000, -1000, 20000, 20000, Qt::black);
    printer->EndDoc();
    ASSERT_EQ(WaitForJob("pmxtest", printer->JobId()), jsCompleted) << server->Log();
    Grey g = Render(server->Received("pmxtest").back(), 1, 72);
    ASSERT_GT(g.width, 500);
    ASSERT_GT(g.height, 500);
    EXPECT_GT(g.at(5, 5), 192);  // the unprintable margin stays white
    EXPECT_LT(g.at(30, 30), 64); // the printable area is black
}

TEST_F(PrinterTest, AbortSubmitsNothing) {
    size_t files = server->Received("pmxtest").size();
    size_t jobs = printer->Jobs("pmxtest", true).size();
    printer->SetTitle("aborted");
    printer->BeginDoc();
    printer->Painter()->fillRect(0, 0, 100, 100, Qt::black);
    printer->Abort();
    EXPECT_TRUE(printer->Aborted());
    EXPECT_FALSE(printer->Printing());
    EXPECT_EQ(printer->JobId(), 0);
    // A job that should not exist cannot be waited for, so this leaves time for a wrongly
    // submitted one to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(printer->Jobs("pmxtest", true).size(), jobs);
    EXPECT_EQ(server->Received("pmxtest").size(), files);
    // After the abort no document is open, and a new page needs one.
    EXPECT_THROW(printer->NewPage(), EPrinter);
}

TEST_F(PrinterTest, APdfNotWrittenWholeIsNotSubmitted) {
    const size_t files = server->Received("pmxtest").size();
    const size_t jobs = printer->Jobs("pmxtest", true).size();
    printer->SetTitle("cut short");
    printer->BeginDoc();
    // Noise does not compress: the page's PDF is far larger than the limit below.
    QImage noise(600, 600, QImage::Format_RGB32);
    // A fixed seed makes the noise the same on each run. The shift drops the low bits, which vary
    // least in such a generator, and leaves 24 bits of colour. The raw image is 600 * 600 * 3 =
    // 1080000 bytes against a limit of 16384.
    uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    printer->Painter()->drawImage(0, 0, noise);
    // Files of this process may not grow beyond 16 KiB while the document ends, as on a full disk.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 16 * 1024;
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write fail with an error that EndDoc can report.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // The outcome is kept and checked after the limit is lifted, because the limit covers any file
    // this process writes, including test output sent to a file.
    bool refused = false;
    try {
        printer->EndDoc();
    } catch (const EPrinter&) {
        refused = true;
    }
    // The limit goes first and the signal handler second; the other way round, a write in between
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(printer->Printing());
    EXPECT_EQ(printer->Jobs("pmxtest", true).size(), jobs);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(server->Received("pmxtest").size(), files);

    // The same page without the limit prints.
    printer->BeginDoc();
    printer->Painter()->drawImage(0, 0, noise);
    printer->EndDoc();
    EXPECT_EQ(WaitForJob("pmxtest", printer->JobId()), jsCompleted) << server->Log();
}

TEST_F(PrinterTest, RefreshKeepsTheChosenQueueByName) {
    auto indexOf = [&](const std::string& n) {
        const auto& names = printer->Printers();
        return int(std::find(names.begin(), names.end(), n) - names.begin());
    };
    printer->SetPrinterIndex(indexOf("second"));
    const int before = printer->PrinterIndex();
    server->AddQueue("aaa-first", false); // sorts first: the chosen queue's index moves
    printer->Refresh();
    EXPECT_EQ(printer->PrinterName(), "second");
    EXPECT_EQ(printer->PrinterIndex(), before + 1);
    // Puts the shared server back to its former queues for the tests that follow.
    server->RemoveQueue("aaa-first");
    printer->Refresh();
    EXPECT_EQ(printer->PrinterName(), "second");
}

TEST_F(PrinterTest, RefusedOrVanishedQueueGivesAnErrorAndLeavesNoJob) {
    // This queue is not removed at the end, so tests that count queues have to run before this
    // one.
    server->AddQueue("refusing", false);
    server->AddQueue("vanishing", false);
    printer->Refresh();
    // The reference and the indices taken from it belong to the list as just refreshed; the next
    // Refresh comes after their last use.
    const auto& names = printer->Printers();
    auto indexOf = [&](const std::string& n) {
        return int(std::find(names.begin(), names.end(), n) - names.begin());
    };

    printer->SetPrinterIndex(indexOf("refusing"));
    server->RejectJobs("refusing");
    // Beginning a document succeeds even on a queue that rejects jobs; the refusal shows only when
    // EndDoc submits.
    printer->BeginDoc();
    EXPECT_THROW(printer->EndDoc(), EPrinter);
    EXPECT_FALSE(printer->Printing());
    EXPECT_TRUE(printer->Jobs("refusing", false).empty());

    printer->SetPrinterIndex(indexOf("vanishing"));
    printer->BeginDoc();
    // Removed while the document is open, so the printer still believes in the queue until it
    // tries to submit.
    server->RemoveQueue("vanishing");
    EXPECT_THROW(printer->EndDoc(), EPrinter);
    EXPECT_FALSE(printer->Printing());
    // Read again, the list lacks the chosen queue: it is not replaced by another one.
    printer->Refresh();
    // Falling back to the default here would send the next document to a printer nobody chose.
    EXPECT_THROW(printer->PrinterName(), EPrinter);
    EXPECT_THROW(printer->IsSpooled(), EPrinter);
}

// Uses a server of its own instead of the fixture, because it has to be stopped.
TEST(PrinterWithoutCups, NoSchedulerMeansNoPrinterAndNoHang) {
    CupsServer server;
    server.AddQueue("gone", true);
    server.Stop();
    TPrinter printer;
    auto start = std::chrono::steady_clock::now();
    // With no scheduler the list is simply empty, while calls that need a printer throw.
    EXPECT_TRUE(printer.Printers().empty());
    EXPECT_THROW(printer.PrinterIndex(), EPrinter);
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    // The time covers all three calls above, so a long connection timeout in one of them would
    // fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
