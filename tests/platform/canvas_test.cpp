// Pixel tests of the canvas on image targets: raster operations, hatches, pens, clipping, mapping.
#include "platform/Canvas.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

QImage White(int w, int h, QImage::Format f = QImage::Format_RGB32) {
    QImage img(w, h, f);
    img.fill(Qt::white);
    return img;
}

bool IsBlack(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }

TEST(CanvasRop, XorTwiceRestoresEveryFormat) {
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_RGB888}) {
        QImage img(40, 30, f);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) img.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) * 3));
        const QImage before = img.copy();
        TCanvas c(&img);
        c.Pen()->SetMode(TPenMode::pmXor);
        c.Pen()->SetColor(clWhite);
        c.Pen()->SetStyle(TPenStyle::psDot);
        c.Pen()->SetWidth(0);
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        c.Rectangle(3, 4, 30, 25);
        c.MoveTo(0, 0);
        c.LineTo(39, 29);
        c.ReleaseHandle();
        EXPECT_NE(img, before) << f;
        c.Rectangle(3, 4, 30, 25);
        c.MoveTo(0, 0);
        c.LineTo(39, 29);
        c.ReleaseHandle();
        EXPECT_EQ(img, before) << f;
    }
}

} // namespace
} // namespace pemtrix
