// The layout editor's printable-area outline over the default queue of a CUPS scheduler of the
// test's own, whose PPD gives A4 with 12 pt margins: the outline (drawn in blue) lies where the
// PPD's imageable area says, and after the printer set-up turns the paper across, it follows the
// new area; with no default queue the outline is the page, and painting reports nothing.
#include "papers/FPrinterSetup.h"
#include "platform/print/Printers.h"
#include "tests/cupsfixture.h"
#include "tests/ui/layouteditor.h"

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

using namespace pemtrix;

namespace {

// The PPD's A4 imageable area, "12 12 583 830" points, in 0.1 mm.
int Tenths(double Points) {
    return int(std::lround(Points * 254.0 / 72.0));
}

class LayoutPrinterTest : public test::LayoutEditorTest {
protected:
    static void SetUpTestSuite() {
        LayoutEditorTest::SetUpTestSuite();
        Cups = std::make_unique<test::CupsServer>();
        Cups->AddQueue("margins", true);
    }
    static void TearDownTestSuite() { Cups.reset(); }
    void SetUp() override {
        Printer().Refresh();
        try {
            Printer().SetPrinterIndex(-1);
            Printer().SetOrientation(poPortrait);
        } catch (const std::exception&) {
            // no default queue to point at
        }
        LayoutEditorTest::SetUp();
        Layout->SetZoom(100);
    }
    void TearDown() override {
        LayoutEditorTest::TearDown();
        try {
            Printer().SetOrientation(poPortrait);
        } catch (const std::exception&) {
        }
    }
    // Repaints the page and answers the outline with the pixel colours on its left and top edges.
    TRect Painted(QColor& LeftEdge, QColor& TopEdge) {
        Site->Invalidate();
        Site->repaint();
        QApplication::processEvents();
        const TRect R = Layout->PrintableOutline();
        const QImage Page = Site->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The dotted outline: of a few pixels along each edge at least one is drawn.
        const auto Along = [&](bool Vertical) {
            for (int i = 0; i < 8; ++i) {
                const TPoint P = Vertical ? Site->LogToClient({R.Left, 1000 + i * 3})
                                          : Site->LogToClient({1000 + i * 3, R.Top});
                const QColor C(Page.pixel(P.X, P.Y));
                if (C != QColor(255, 255, 255)) return C;
            }
            return QColor(255, 255, 255);
        };
        LeftEdge = Along(true);
        TopEdge = Along(false);
        return R;
    }
    static std::unique_ptr<test::CupsServer> Cups;
};

std::unique_ptr<test::CupsServer> LayoutPrinterTest::Cups;

} // namespace

TEST_F(LayoutPrinterTest, TheOutlineIsTheQueuesImageableAreaAndFollowsThePrinterSetUp) {
    QColor Left, Top;
    TRect R = Painted(Left, Top);
    EXPECT_NEAR(R.Left, Tenths(12), 1);
    EXPECT_NEAR(R.Top, Tenths(12), 1);
    EXPECT_NEAR(R.Right, Tenths(583), 1);
    EXPECT_NEAR(R.Bottom, Tenths(830), 1);
    EXPECT_EQ(Left, QColor(0, 0, 255));
    EXPECT_EQ(Top, QColor(0, 0, 255));

    // The set-up turns the paper across; the editor takes the new area at once.
    bool Seen = false;
    QTimer::singleShot(0, [&] {
        auto* D = qobject_cast<TfrmPrinterSetup*>(QApplication::activeModalWidget());
        Seen = D != nullptr;
        if (!D) return;
        D->rbLandscape->setChecked(true);
        D->Apply();
        D->accept();
    });
    Main->Action("actPrinterSetup")->trigger();
    ASSERT_TRUE(Seen);
    R = Painted(Left, Top);
    EXPECT_NEAR(R.Left, Tenths(12), 1);
    EXPECT_NEAR(R.Top, Tenths(12), 1);
    EXPECT_NEAR(R.Right, Tenths(830), 1);
    EXPECT_NEAR(R.Bottom, Tenths(583), 1);
    EXPECT_EQ(Left, QColor(0, 0, 255));
}

namespace {

// A scheduler whose only queue is not the default: the printer cannot say what it prints.
class LayoutNoDefaultPrinterTest : public LayoutPrinterTest {
protected:
    static void SetUpTestSuite() {
        LayoutEditorTest::SetUpTestSuite();
        Cups = std::make_unique<test::CupsServer>();
        Cups->AddQueue("plain", false);
    }
};

} // namespace

TEST_F(LayoutNoDefaultPrinterTest, TheOutlineIsThePageAndNothingIsReported) {
    QColor Left, Top;
    const TRect R = Painted(Left, Top);
    EXPECT_EQ(R, (TRect{0, 0, 2100, 2970}));
    EXPECT_TRUE(Boxes.empty());
}
