// The draw site on a screen of two physical pixels per client pixel (the test runs with
// QT_SCALE_FACTOR=2): the page is rendered at the physical resolution, so edges that fall between
// client pixels stay sharp, and client pixels, logical units and the mouse keep their meaning.
#include "document/UDrawSite.h"
#include "document/ULORectBase.h"
#include "doshapes.h"

#include <QTest>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using test::AddShape;
using test::TTestShape;

struct HiDpiSite : ::testing::Test {
    TDrawSite site{nullptr};
    void SetUp() override {
        // One logical unit is half a client pixel: one physical pixel.
        site.Scaler()->SetUnitDPI(2 * ScreenLogPixelsY());
        site.SetBorder(false);
        site.SetColor(clWhite);
        site.SetLogSize(200, 160);
        site.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&site));
        ASSERT_EQ(site.devicePixelRatioF(), 2);
    }
    QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
};

TEST_F(HiDpiSite, PagesAreRenderedAtThePhysicalResolution) {
    EXPECT_EQ(site.size(), QSize(100, 80));
    AddShape(site, {21, 21, 41, 41}, clRed); // edges on odd physical pixels
    site.repaint();
    const QImage& surface = site.Surface();
    ASSERT_EQ(surface.size(), QSize(200, 160));
    EXPECT_EQ(At(surface, 20, 20), QColor(Qt::white));
    EXPECT_EQ(At(surface, 21, 21), QColor(Qt::red));
    EXPECT_EQ(At(surface, 40, 40), QColor(Qt::red));
    EXPECT_EQ(At(surface, 41, 41), QColor(Qt::white));
    // What the window shows is that surface, pixel for pixel.
    const QImage shown = site.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(200, 160));
    EXPECT_EQ(At(shown, 20, 20), QColor(Qt::white));
    EXPECT_EQ(At(shown, 21, 21), QColor(Qt::red));
    EXPECT_EQ(At(shown, 41, 41), QColor(Qt::white));
}

TEST_F(HiDpiSite, HandlesBordersAndGeometryStayInClientPixels) {
    TTestShape* box = AddShape(site, {20, 20, 60, 60}, clWhite);
    EXPECT_EQ(box->PixelBounds(), (TRect{10, 10, 31, 31}));
    auto* handle = new TLabelPivot(box, 0, crSizeNWSE); // six client pixels, black in a white frame
    site.PlacePivot(handle, TPoint{100, 100});
    EXPECT_EQ(handle->PixelBounds(), (TRect{47, 47, 53, 53}));
    site.SetBorder(true);
    TPoint during{-1, -1};
    site.OnPaint = [&](TObject*) { during = site.ClientToLog(TPoint{50, 40}); };
    site.repaint();
    EXPECT_EQ(during, (TPoint{100, 80})); // client pixels also while painting
    const QImage& surface = site.Surface();
    EXPECT_EQ(At(surface, 100, 100), QColor(Qt::black)); // the handle's middle
    EXPECT_EQ(At(surface, 95, 95), QColor(Qt::black));
    EXPECT_EQ(At(surface, 92, 100), QColor(Qt::white)); // left of the handle
    EXPECT_EQ(At(surface, 0, 50), QColor(Qt::black));   // the frame along the edges
    EXPECT_EQ(At(surface, 199, 50), QColor(Qt::black));
    EXPECT_EQ(At(surface, 100, 159), QColor(Qt::black));
    EXPECT_EQ(At(surface, 4, 50), QColor(Qt::white));
    // The mouse works in client pixels: a press on the box selects it.
    QTest::mouseClick(&site, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_TRUE(box->Selected());
}

// The rubber band is drawn by XOR on the physical surface: shown while the drag runs, and gone
// without a trace at its end.
TEST_F(HiDpiSite, DragFeedbackErasesItself) {
    AddShape(site, {120, 20, 160, 60}, clBlue);
    site.repaint();
    const QImage before = site.Surface().copy();
    QTest::mousePress(&site, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&site, QPoint(40, 30));
    QTest::mouseMove(&site, QPoint(50, 35));
    // The band's top edge (client y 10) on physical row 20, dotted.
    int changed = 0;
    for (int x = 20; x < 100; ++x) changed += At(site.Surface(), x, 20) != At(before, x, 20);
    EXPECT_GT(changed, 20);
    QTest::mouseRelease(&site, Qt::LeftButton, {}, QPoint(50, 35));
    EXPECT_EQ(site.Surface(), before);
}

} // namespace
} // namespace pemtrix
