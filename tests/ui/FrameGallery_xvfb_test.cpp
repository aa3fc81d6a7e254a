// A smoke test of the windows over the generated data folder on a real X server: the frame dialog,
// the adjustment dialog's frame page, the shade selector and the decorated-line and picture-font
// string dialogs are shown under Xvfb by a program of their own and grabbed; the pictures must have
// the windows' size, a light face, and what the thumbnails and the previews show.
#include "tests/testsupport.h"
#include "tests/ui/shotrun.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <functional>

using namespace pemtrix;

namespace {

// How many pixels of the picture, every second one each way, the test holds for.
int Pixels(const QImage& Img, const std::function<bool(QRgb)>& Test) {
    int n = 0;
    for (int y = 0; y < Img.height(); y += 2)
        for (int x = 0; x < Img.width(); x += 2) n += Test(Img.pixel(x, y)) ? 1 : 0;
    return n;
}

// Whether two colours are within 12 levels of each other in each channel.
bool Near(QRgb A, QRgb B) {
    return std::abs(qRed(A) - qRed(B)) < 12 && std::abs(qGreen(A) - qGreen(B)) < 12 &&
           std::abs(qBlue(A) - qBlue(B)) < 12;
}

TEST(FrameWindowsOnX, EveryWindowShowsThePicturesOfTheDataFolder) {
    const std::string dir = test::ScratchDir();
    QString out;
    const std::string Failure = test::RunShots(dir, "tests/ui/ui_frame_shots", true, 120000, out);
    ASSERT_TRUE(Failure.empty()) << Failure;

    const QImage frames =
        QImage(QString::fromStdString(dir + "/selectframe.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(frames.isNull());
    EXPECT_GE(frames.width(), 526);
    EXPECT_GE(frames.height(), 431);
    EXPECT_GT(qGray(frames.pixel(3, frames.height() - 3)), 150);
    // The oval frame's pink band and the round frame's blue one among the thumbnails.
    EXPECT_GT(Pixels(frames,
                     [](QRgb c) {
                         return qRed(c) > 240 && qGreen(c) > 210 && qGreen(c) < 235 && qBlue(c) > 220 &&
                                qBlue(c) < 240;
                     }),
              20);
    EXPECT_GT(Pixels(frames, [](QRgb c) { return qRed(c) > 210 && qRed(c) < 230 && qBlue(c) > 240; }), 20);

    const QImage page =
        QImage(QString::fromStdString(dir + "/backframe.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    EXPECT_GE(page.width(), 630);
    EXPECT_GE(page.height(), 460);
    // The preview: the red fill inside, the green frame colour along the face's edge.
    EXPECT_GT(Pixels(page, [](QRgb c) { return qRed(c) > 190 && qGreen(c) < 70 && qBlue(c) < 70; }), 200);
    EXPECT_GT(Pixels(page, [](QRgb c) { return qGreen(c) > 170 && qRed(c) < 70 && qBlue(c) < 70; }), 20);

    // The shade selector: the masks' thumbnails, white shapes on black.
    const QImage shades =
        QImage(QString::fromStdString(dir + "/shadeselect.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shades.isNull());
    EXPECT_GE(shades.width(), 480);
    EXPECT_GE(shades.height(), 380);
    EXPECT_GT(Pixels(shades, [](QRgb c) { return qGray(c) < 10; }), 500);
    EXPECT_GT(Pixels(shades, [](QRgb c) { return qGray(c) > 250; }), 500);

    // The decorated-line dialog: the first four decorations of the data folder, each in its colour.
    const QImage lines =
        QImage(QString::fromStdString(dir + "/decoline.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(lines.isNull());
    EXPECT_GT(qGray(lines.pixel(3, lines.height() - 3)), 150);
    for (const QRgb motif : {qRgb(48, 96, 192), qRgb(192, 48, 48), qRgb(32, 144, 64), qRgb(224, 128, 16)}) {
        EXPECT_GT(Pixels(lines, [motif](QRgb c) { return Near(c, motif); }), 200) << std::hex << motif;
    }
    // The wave's crest nearest the top, in the first cell; 12 pixels below it the wave's picture
    // holds its key colour, where the cell's face (the button face, $F0F0F0) shows, not black.
    QPoint crest(-1, -1);
    for (int y = 0; y < lines.height() && crest.y() < 0; ++y)
        for (int x = 0; x < lines.width(); ++x) {
            if (Near(lines.pixel(x, y), qRgb(48, 96, 192))) {
                crest = {x, y};
                break;
            }
        }
    ASSERT_GE(crest.y(), 0);
    EXPECT_EQ(lines.pixel(crest.x(), crest.y() + 12), qRgb(0xF0, 0xF0, 0xF0))
        << crest.x() << "," << crest.y();

    // The picture-font string dialog: the preview's glyphs, dark brown edges around orange.
    const QImage glyphs =
        QImage(QString::fromStdString(dir + "/decostring.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(glyphs.isNull());
    EXPECT_GT(qGray(glyphs.pixel(3, glyphs.height() - 3)), 150);
    EXPECT_GT(Pixels(glyphs,
                     [](QRgb c) { return qRed(c) < 110 && qRed(c) > 50 && qGreen(c) < 50 && qBlue(c) < 40; }),
              200);
    EXPECT_GT(
        Pixels(glyphs,
               [](QRgb c) { return qRed(c) > 180 && qGreen(c) > 60 && qGreen(c) < 170 && qBlue(c) < 70; }),
        200);
}

} // namespace
