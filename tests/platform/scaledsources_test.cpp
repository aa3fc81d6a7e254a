// Pictures drawn smaller onto image canvases, which keep them at the shown size: the pixels are
// those of scaling afresh (smoothly with halftone, else the source pixel under each target pixel's
// centre), a second paint gives the same, and a write to the picture shows at the next paint. A
// copied JPEG picture shares its decoded form until one side writes to it.
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>

namespace pemtrix {
namespace {

// 60 x 40 with every pixel its own colour.
void Fill(TBitmap& B) {
    B.NewImage(pf24bit, 60, 40);
    for (int y = 0; y < 40; ++y) {
        uint8_t* Row = B.ScanLine(y);
        for (int x = 0; x < 60; ++x) {
            Row[3 * x] = uint8_t(x * 4);
            Row[3 * x + 1] = uint8_t(y * 6);
            Row[3 * x + 2] = uint8_t((x * 7 + y * 13) % 256);
        }
    }
}

// The bitmap drawn into a 30 x 20 area at (5, 5) of a white 40 x 30 target.
QImage Drawn(TBitmap& B, int Mode, QImage::Format Format = QImage::Format_RGB32) {
    QImage Target(40, 30, Format);
    Target.fill(Qt::white);
    TCanvas C(&Target);
    C.SetStretchBltMode(Mode);
    C.StretchDraw(TRect{5, 5, 35, 25}, &B);
    return Target.convertToFormat(QImage::Format_RGB32);
}

// What the area holds when scaled afresh.
QImage Expected(TBitmap& B, int Mode) {
    const QImage Full = B.ToImage().convertToFormat(QImage::Format_RGB32);
    QImage Area(30, 20, QImage::Format_RGB32);
    if (Mode == HALFTONE) return Full.scaled(30, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            Area.setPixel(x, y, Full.pixel((2 * x + 1) * 60 / (2 * 30), (2 * y + 1) * 40 / (2 * 20)));
    return Area;
}

TEST(ScaledSources, SmallerPicturesShowWhatScalingAfreshGivesAndFollowWrites) {
    for (int Mode : {HALFTONE, COLORONCOLOR}) {
        SCOPED_TRACE(Mode);
        TBitmap B;
        Fill(B);
        const QImage First = Drawn(B, Mode);
        EXPECT_EQ(First.copy(5, 5, 30, 20), Expected(B, Mode));
        EXPECT_EQ(QColor(First.pixel(2, 2)), QColor(Qt::white));
        EXPECT_EQ(Drawn(B, Mode), First);
        // A write to the picture reaches the next paint.
        for (int y = 0; y < 40; ++y) std::fill_n(B.ScanLine(y), 60 * 3, uint8_t(0x20));
        const QImage After = Drawn(B, Mode);
        EXPECT_EQ(QColor(After.pixel(20, 15)), QColor(0x20, 0x20, 0x20));
        EXPECT_EQ(After.copy(5, 5, 30, 20), Expected(B, Mode));
    }
}

// Every picture format onto every target a painter draws on, first scaled and then kept: each pixel
// in its place and its channels in their order.
TEST(ScaledSources, EverySourceAndTargetFormatShowsThePixelsScaledAfresh) {
    for (TPixelFormat Source : {pf8bit, pf16bit, pf24bit, pf32bit})
        for (QImage::Format Target : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888, QImage::Format_BGR888})
            for (int Mode : {HALFTONE, COLORONCOLOR}) {
                SCOPED_TRACE(testing::Message() << Source << " onto " << Target << " mode " << Mode);
                TBitmap B;
                Fill(B);
                B.SetPixelFormat(Source);
                const QImage First = Drawn(B, Mode, Target);
                EXPECT_EQ(First.copy(5, 5, 30, 20), Expected(B, Mode));
                EXPECT_EQ(QColor(First.pixel(36, 26)), QColor(Qt::white));
                EXPECT_EQ(Drawn(B, Mode, Target), First);
            }
}

TEST(ScaledSources, ACopiedJpegSharesItsDecodedFormUntilWrittenTo) {
    TBitmap B;
    Fill(B);
    TPlatformJPEGImage Original;
    Original.Assign(&B);
    Original.Compress();
    const QImage Decoded = Original.Bitmap()->ToImage();
    TPlatformJPEGImage Copy;
    Copy.Assign(&Original);
    EXPECT_EQ(Copy.Bitmap()->ToImage(), Decoded);
    EXPECT_EQ(Copy.Data(), Original.Data());
    // Writing into the copy leaves the original as it was.
    std::fill_n(Copy.Bitmap()->ScanLine(0), 60 * 3, uint8_t(0));
    EXPECT_EQ(Original.Bitmap()->ToImage(), Decoded);
    EXPECT_NE(Copy.Bitmap()->ToImage(), Decoded);
}

} // namespace
} // namespace pemtrix
