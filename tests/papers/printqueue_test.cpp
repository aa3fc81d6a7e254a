// The print pipeline on a real queue of a private CUPS scheduler: a two-sheet document as one job
// and as one job per sheet, read back with pdfinfo and pdftoppm (page count and sizes, the faces'
// contents where they belong, white outside the face outline and in its hole, the print offset,
// band seams), a failure in the middle of a sheet, and the start-up check without any queue.
#include "PrintTestSupport.h"
#include "papers/FPrinterSetup.h"
#include "platform/base/ScopeExit.h"
#include "tests/framework/scratchframe.h"

#include <QComboBox>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pemtrix {
namespace {

using namespace test;

constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);

class PrintQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterPaperClasses();
        server = std::make_unique<CupsServer>();
        server->AddQueue("pmxprint", true);
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        Printer().Refresh();
        Printer().SetPrinterIndex(-1);
        frame = ScratchFrame();
        Printer().SetTitle("暦 - PemtrixVer.3");
    }

    // Waits until the queue has printed the job; answers the PDF it received.
    static std::string Printed(int JobId) {
        for (int i = 0; i < 300; ++i) {
            auto job = Printer().Job("pmxprint", JobId);
            if (job && job->State == jsCompleted) {
                const std::string file =
                    server->OutputDir("pmxprint") + "/job-" + std::to_string(JobId) + ".pdf";
                if (std::ifstream(file)) return file;
            }
            if (job && job->State > jsCompleted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "job " << JobId << " was not printed: " << server->Log();
        return "";
    }

    static std::unique_ptr<CupsServer> server;
    std::unique_ptr<TAppFrame> frame;
};
std::unique_ptr<CupsServer> PrintQueueTest::server;

// Sheet 0: a CD face (a ring 1200 across with the usual hole, a margin of 20) under a red
// rectangle larger than the face. Sheet 1: landscape A4 with a blue rectangle. The document is
// on sheet 1.
struct TTwoSheets {
    TLabelData Doc{nullptr};
    TTwoSheets() {
        auto cd = FreePaper("CD", 2100, 2970, {{TRect{400, 500, 1600, 1700}, fsDoughnut, 20, ""}});
        Doc.SetPaperInfo(cd.get());
        Doc.SetSheetName("表紙");
        std::vector<std::unique_ptr<TDrawObject>> label;
        label.push_back(SolidRect({-200, -200, 1500, 1500}, clRed)); // relative to the face's print area
        SetFaceObjects(Doc, 0, std::move(label));

        Doc.AddNewSheet();
        std::unique_ptr<TPaperInfo> a4 = MakeDefaultPaper();
        a4->SetLandscape(true);
        Doc.SetPaperInfo(a4.get());
        Doc.SetSheetName("一月");
        std::vector<std::unique_ptr<TDrawObject>> month;
        month.push_back(SolidRect({500, 400, 1500, 900}, clBlue));
        SetFaceObjects(Doc, 0, std::move(month));
    }
};

TPrintSpec Spec(bool EachSheet, TPoint Offset = {0, 0}) {
    TPrintSpec spec;
    spec.Copies = 1;
    spec.AllFaces = true;
    spec.AllSheets = true;
    spec.SpoolEachSheet = EachSheet;
    spec.Offset = Offset;
    return spec;
}

// The CD face at 254 dpi (one pixel a unit): red on its ring, white in its hole, outside its
// ellipse (the corners of its rectangle) and beyond.
void ExpectCdFace(const TRenderedPage& p, int dx = 0, int dy = 0) {
    // The face's print area is (380, 480)-(1620, 1720), the print hole 370 across at its centre.
    const struct {
        int x, y;
        QRgb colour;
    } points[] = {
        {1000, 1100, White}, // the hole
        {1000, 800, Red},    // the ring
        {1000, 484, Red},    // just inside the ring's top
        {1000, 474, White},  // just outside it
        {1180, 1100, White}, // the hole's right edge, inside
        {1195, 1100, Red},   // the ring right of the hole
        {420, 520, White},   // the corner of the face's rectangle: outside the ellipse
        {1000, 300, White},  // far outside the face
    };
    for (const auto& pt : points)
        EXPECT_TRUE(Near(p.At(pt.x + dx, pt.y + dy), pt.colour))
            << "at " << pt.x << "," << pt.y << ": " << std::hex << p.At(pt.x + dx, pt.y + dy);
}

void ExpectBlueRect(const TRenderedPage& p, int dx, int dy) {
    EXPECT_TRUE(Near(p.At(500 + dx + 3, 400 + dy + 3), Blue));
    EXPECT_TRUE(Near(p.At(1500 + dx - 3, 900 + dy - 3), Blue));
    EXPECT_TRUE(Near(p.At(500 + dx - 3, 600 + dy), White));
    EXPECT_TRUE(Near(p.At(1000 + dx, 400 + dy - 3), White));
    EXPECT_TRUE(Near(p.At(1500 + dx + 3, 600 + dy), White));
    EXPECT_TRUE(Near(p.At(1000 + dx, 900 + dy + 3), White));
}

TEST_F(PrintQueueTest, TwoSheetsAsOneJob) {
    TTwoSheets sheets;
    TPrintSpec spec = Spec(false);
    TPrintSite site(&sheets.Doc, nullptr, &spec);
    site.Print();
    EXPECT_EQ(sheets.Doc.CurrentSheetNo(), 1);
    const std::string pdf = Printed(Printer().JobId());
    ASSERT_FALSE(pdf.empty());
    const std::string info = RunProgram({"pdfinfo", "-f", "1", "-l", "2", pdf});
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  842 x 595 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("暦 - PemtrixVer.3"), std::string::npos) << info;

    const TRenderedPage cover = RenderPdfPage(pdf, 1, 254);
    ASSERT_GE(cover.Width, 2100);
    ExpectCdFace(cover);
    const TRenderedPage month = RenderPdfPage(pdf, 2, 254);
    ASSERT_GE(month.Width, 2970);
    ExpectBlueRect(month, 0, 0);
}

TEST_F(PrintQueueTest, OneJobPerSheetWithItsTitleWaitsForTheFirstAndAppliesTheOffset) {
    TTwoSheets sheets;
    TPrintSpec spec = Spec(true, {50, 30}); // 5 mm right, 3 mm down
    TPrintSite site(&sheets.Doc, nullptr, &spec);
    std::vector<int> waited;
    site.OnWaitJob = [&](TObject*, int JobID, uint8_t& Result) {
        waited.push_back(JobID);
        Result = 0;
    };
    site.Print();
    ASSERT_EQ(waited.size(), 1u);
    const int second = Printer().JobId();
    EXPECT_GT(second, waited[0]);
    auto first = Printer().Job("pmxprint", waited[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Title, "「表紙」 暦 - PemtrixVer.3");
    EXPECT_EQ(Printer().Job("pmxprint", second)->Title, "「一月」 暦 - PemtrixVer.3");
    EXPECT_EQ(Printer().Title(), "暦 - PemtrixVer.3");

    const std::string coverPdf = Printed(waited[0]), monthPdf = Printed(second);
    ASSERT_FALSE(coverPdf.empty());
    ASSERT_FALSE(monthPdf.empty());
    EXPECT_NE(RunProgram({"pdfinfo", monthPdf}).find("Page size:       842 x 595 pts (A4)"),
              std::string::npos);
    ExpectCdFace(RenderPdfPage(coverPdf, 1, 254), 50, 30);
    ExpectBlueRect(RenderPdfPage(monthPdf, 1, 254), 50, 30);
}

// Without bands the objects are drawn straight onto the page, still within the face's outline.
TEST_F(PrintQueueTest, StraightOntoThePageWithinTheFacesOutline) {
    WriteSettingInt("Banding", 0);
    TTwoSheets sheets;
    TPrintSpec spec = Spec(false);
    TPrintSite site(&sheets.Doc, nullptr, &spec);
    site.Print();
    const std::string pdf = Printed(Printer().JobId());
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(RunProgram({"pdfimages", "-list", pdf}).find("image"), std::string::npos); // no bitmaps
    ExpectCdFace(RenderPdfPage(pdf, 1, 254));
    ExpectBlueRect(RenderPdfPage(pdf, 2, 254), 0, 0);
}

// Bands at the printer's 600 dpi: black bars 12.7 mm high every 25.4 mm (rows 600k to 600k + 300)
// on a whole A4 face, whose 7036 rows go out in bands of 561 that overlap by 16. Rendered at
// 600 dpi every row of the printable area is black or white as its bar says: a row lost or doubled
// at a seam would move every edge below it, and a seam drawn as a line would show grey.
TEST_F(PrintQueueTest, BandSeamsLoseAndDoubleNoRow) {
    TLabelData doc(nullptr);
    std::unique_ptr<TPaperInfo> a4 = MakeDefaultPaper();
    doc.SetPaperInfo(a4.get());
    std::vector<std::unique_ptr<TDrawObject>> bars;
    for (int y = 0; y < 2970; y += 254) bars.push_back(SolidRect({0, y, 2100, y + 127}, clBlack));
    SetFaceObjects(doc, 0, std::move(bars));
    TPrintSpec spec = Spec(false);
    spec.Resolution = 600;
    TPrintSite site(&doc, nullptr, &spec);
    site.Print();
    const std::string pdf = Printed(Printer().JobId());
    ASSERT_FALSE(pdf.empty());
    const std::string images = RunProgram({"pdfimages", "-list", pdf});
    EXPECT_NE(images.find(" 4981   577 "), std::string::npos) << images; // 561 rows and 16 of overlap

    const TRenderedPage page = RenderPdfPageWithGhostscript(pdf, 1, 600);
    ASSERT_GE(page.Height, 7016);
    // The queue's printable area: 12 pt (100 rows) in from every edge.
    std::vector<std::string> wrong;
    for (int x : {150, 2480, 4800})
        for (int y = 100; y < 6916; ++y) {
            const int grey = qGray(page.At(x, y));
            const bool black = y % 600 < 300;
            if (grey > 64 && grey < 192)
                wrong.push_back("grey at " + std::to_string(x) + "," + std::to_string(y));
            else if ((grey < 128) != black)
                wrong.push_back(std::string(black ? "white" : "black") + " at " + std::to_string(x) + "," +
                                std::to_string(y));
        }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " rows wrong, the first " << wrong.front();
}

TEST_F(PrintQueueTest, AFailureInTheMiddleOfASheetSendsNothing) {
    TTwoSheets sheets;
    const size_t jobs = Printer().Jobs("pmxprint", true).size();
    const size_t files = server->Received("pmxprint").size();
    TPrintSpec spec = Spec(false);
    spec.Copies = 2;
    TFailingPrintTarget failing(PrinterTarget(), 2); // the second copy of the cover
    TPrintSite site(&sheets.Doc, nullptr, &spec, failing);
    EXPECT_THROW(site.Print(), EPrinter);
    EXPECT_FALSE(Printer().Printing());
    EXPECT_EQ(sheets.Doc.CurrentSheetNo(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Printer().Jobs("pmxprint", true).size(), jobs);
    EXPECT_EQ(server->Received("pmxprint").size(), files);

    // The printer prints again afterwards.
    TPrintSite again(&sheets.Doc, nullptr, &spec);
    again.Print();
    EXPECT_FALSE(Printed(Printer().JobId()).empty());
}

// The set-up lists the scheduler's queues and the papers of the one chosen in the list; looking
// at another queue changes nothing until the choice is confirmed, cancelling changes nothing.
TEST_F(PrintQueueTest, PrinterSetupChoosesQueuePaperAndOrientation) {
    server->AddQueue("pmxother", false);
    Printer().Refresh();
    Printer().SetPaper("Letter");
    ScopeExit back([] {
        server->RemoveQueue("pmxother");
        Printer().Refresh();
        Printer().SetPrinterIndex(-1);
        Printer().SetOrientation(poPortrait);
    });
    auto papers = [](const TfrmPrinterSetup& d) {
        std::vector<std::string> names;
        for (int i = 0; i < d.cbPaper->count(); ++i) names.push_back(d.cbPaper->itemText(i).toStdString());
        return names;
    };
    {
        TfrmPrinterSetup dialog;
        ASSERT_EQ(dialog.cbPrinter->count(), 2);
        EXPECT_EQ(dialog.cbPrinter->currentText(), QStringLiteral("pmxprint"));
        std::vector<std::string> names = papers(dialog);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"A4", "B5", "Letter"})); // as CUPS names them
        EXPECT_EQ(dialog.cbPaper->currentText(), QStringLiteral("Letter"));
        EXPECT_TRUE(dialog.rbPortrait->isChecked());
        dialog.cbPrinter->setCurrentText(QStringLiteral("pmxother"));
        EXPECT_EQ(dialog.cbPaper->currentText(), QStringLiteral("A4")); // that queue's default
        EXPECT_EQ(Printer().PrinterName(), "pmxprint");
        EXPECT_EQ(Printer().Paper().DisplayName, "Letter");
        dialog.reject();
    }
    EXPECT_EQ(Printer().PrinterName(), "pmxprint");
    EXPECT_EQ(Printer().Paper().DisplayName, "Letter");

    TfrmPrinterSetup dialog;
    dialog.cbPrinter->setCurrentText(QStringLiteral("pmxother"));
    dialog.cbPaper->setCurrentText(QStringLiteral("B5"));
    dialog.rbLandscape->setChecked(true);
    dialog.Apply();
    EXPECT_EQ(Printer().PrinterName(), "pmxother");
    EXPECT_EQ(Printer().Paper().DisplayName, "B5");
    EXPECT_EQ(Printer().Orientation(), poLandscape);
    EXPECT_NEAR(PaperSizeAt(254).cx, 2570, 3); // B5 (182 x 257 mm) lying on its side
    EXPECT_NEAR(PaperSizeAt(254).cy, 1820, 3);
}

// Without any queue the start-up check of the application frame shows its message and stops.
TEST(PrintStartUp, WithoutAnyPrinterTheFramesConditionStopsTheStart) {
    RegisterPaperClasses();
    CupsServer empty;
    Printer().Refresh();
    Printer().SetPrinterIndex(-1);
    std::unique_ptr<TAppFrame> frame = ScratchFrame();
    std::vector<std::string> shown;
    frame->OnMessageBox = [&](const std::string& Message, const std::vector<TBitBtnKind>&, int, int) {
        shown.push_back(Message);
        return mrOk;
    };
    FrameSystemHooks().IsAlreadyRunning = [](const std::string&) { return false; };
    FrameSystemHooks().ScreenDepth = [] { return 32; };
    EXPECT_FALSE(frame->CheckExecuteCondition());
    ResetFrameSystemHooks();
    RegisterPapers();
    EXPECT_EQ(shown, (std::vector<std::string>{"通常使うプリンタがセットされていません\r\n"
                                               "コントロールパネルのプリンタを開いて設定してください"}));
}

} // namespace
} // namespace pemtrix
