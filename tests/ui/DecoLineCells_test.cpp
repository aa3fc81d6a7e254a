// The decorated-line dialog's cells and the line it makes, over a decoration whose left half is the
// key colour: a cell shows its face there and the decoration's colour elsewhere, selected or not,
// and the line on a page shows the page through the key-coloured part.
#include "document/objects/ULODecoLine.h"
#include "framework/controls/UPanelList.h"
#include "platform/graphics/Color.h"
#include "tests/document/objtest.h"
#include "tests/testsupport.h"
#include "tests/ui/datafolder.h"
#include "ui/FDecoLineProperty.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <filesystem>

using namespace pemtrix;

namespace {

const QColor kMotif(48, 96, 192), kKey(0xF0, 0xF0, 0xF0);
constexpr int kW = 10, kH = 8; // the decoration's size; its columns 0 to 4 are the key colour

// A program folder of its own whose data holds two copies of that decoration.
class DecoLineCells : public test::TDataFolderTest {
protected:
    void SetUp() override {
        const std::string program = test::ScratchDir() + "/program",
                          folder = program + "/Data/Illust/DecoLine";
        std::filesystem::create_directories(folder);
        QImage img(kW, kH, QImage::Format_RGB32);
        img.fill(kMotif);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x) img.setPixelColor(x, y, kKey);
        for (const char* name : {"a.bmp", "b.bmp"})
            ASSERT_TRUE(img.save(QString::fromStdString(folder + "/" + name)));
        UseProgramFolder(program);
    }
};

TEST_F(DecoLineCells, TheKeyColourShowsTheCellFace) {
    TfrmDecoLineProperty d;
    ASSERT_TRUE(d.Found());
    ASSERT_EQ(d.DecorationCount(), 2);
    d.SelectDecoration(1);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* list = dynamic_cast<TPanelList*>(d.findChild<QWidget*>("PanelList1"));
    ASSERT_NE(list, nullptr);
    const TColor face = FixedColorToRGB(clBtnFace);
    const QRgb faceColour = qRgb(int(face & 0xFF), int((face >> 8) & 0xFF), int((face >> 16) & 0xFF));
    // The unselected cell and the selected one, each grabbed with what lies under its picture.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TControl* cell = list->PanelAt(i);
        ASSERT_NE(cell, nullptr);
        const QImage shot = cell->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture starts 4 pixels in; sample the middle of each half of several tiles.
        for (const int tile : {0, 1, 7, 20})
            for (const int row : {0, 3}) {
                const int y = 4 + row * kH + kH / 2, x = 4 + tile * kW;
                EXPECT_EQ(shot.pixel(x + 2, y), faceColour) << tile << "," << row;
                EXPECT_EQ(shot.pixel(x + 7, y), kMotif.rgb()) << tile << "," << row;
            }
    }
    // Only the selected cell carries the focus frame.
    const QImage plain = list->PanelAt(0)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage chosen = list->PanelAt(1)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(plain.pixel(1, 30), faceColour);
    EXPECT_EQ(chosen.pixel(1, 30), qRgb(0, 0, 0));
}

TEST_F(DecoLineCells, TheLineOnAPageShowsThePageThroughTheKeyColour) {
    TLODecoLine line(nullptr);
    {
        TfrmDecoLineProperty d;
        ASSERT_TRUE(d.Found());
        d.LoadFromObject(&line);
        d.SelectDecoration(0);
        d.StoreToObject(&line);
    }
    ASSERT_EQ(line.Image()->Width(), kW);
    // A new line: six decorations at 180 dpi, as wide as one is high.
    const int length = line.EndX() - line.StartX(), width = line.LineWidth();
    line.SetStartPoint({10, 30});
    line.SetEndPoint({10 + length, 30});
    const QImage page = test::PaintOnImage(&line, 10 + length + 10, 60);
    int key = 0, white = 0, motif = 0;
    for (int x = 10; x < 10 + length; ++x) {
        const QColor c = page.pixelColor(x, 30);
        key += c == kKey;
        white += c == QColor(Qt::white);
        motif += c == kMotif;
    }
    EXPECT_EQ(key, 0);
    EXPECT_GT(white, length / 3);
    EXPECT_GT(motif, length / 3);
    EXPECT_EQ(page.pixelColor(10 + length / 2, 30 - width), QColor(Qt::white));
}

} // namespace
