// A smoke test of the property dialogs on a real X server: each window is shown under Xvfb by a
// program of its own and grabbed; the pictures must have the window's size, a light dialog face,
// the dark text of the buttons and tabs, and for the previews the colours of what they show.
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

using namespace pemtrix;

namespace {

// How many pixels of the region are darker than 80 in every channel.
int DarkPixels(const QImage& Img, const QRect& R) {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x) {
            const QRgb c = Img.pixel(x, y);
            if (qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80) ++n;
        }
    return n;
}

TEST(PropertyDialogsOnX, EveryWindowShowsItsControls) {
    const std::string dir = test::ScratchDir();
    test::TDisplay display(QString::fromStdString(dir), "1280x1024x24");
    std::string why;
    ASSERT_TRUE(display.Start(&why)) << why;
    QProcess shots;
    shots.setProcessEnvironment(display.Environment("shots"));
    shots.setProcessChannelMode(QProcess::MergedChannels);
    shots.start(QString::fromStdString(test::BinaryDir() + "/tests/ui/ui_property_shots"),
                {QString::fromStdString(dir)});
    ASSERT_TRUE(shots.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(shots.readAll());
    ASSERT_EQ(shots.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(out.contains("DONE")) << out.toStdString();
    for (const char* name : {"line", "rect", "text", "date", "jancode", "imagedata", "shade", "clip"}) {
        SCOPED_TRACE(name);
        QImage img(QString::fromStdString(dir + "/" + name + ".png"));
        ASSERT_FALSE(img.isNull());
        img = img.convertToFormat(QImage::Format_RGB32);
        EXPECT_GE(img.width(), 300);
        EXPECT_GE(img.height(), 200);
        // The face of the dialog at its bottom left corner is light.
        const QRgb face = img.pixel(3, img.height() - 3);
        EXPECT_GT(qGray(face), 150);
        // Captions: the tab strip at the top and the buttons at the bottom hold dark text.
        EXPECT_GT(DarkPixels(img, QRect(0, 0, img.width(), 40)), 20);
        EXPECT_GT(DarkPixels(img, QRect(img.width() / 2, img.height() - 45, img.width() / 2, 40)), 20);
    }
    // The effect preview shows the ramp picture: a reddish and a greenish corner.
    QImage effect(QString::fromStdString(dir + "/imagedata.png"));
    effect = effect.convertToFormat(QImage::Format_RGB32);
    int reddish = 0, greenish = 0;
    for (int y = 0; y < effect.height(); y += 2)
        for (int x = 0; x < effect.width(); x += 2) {
            const QRgb c = effect.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) < 60) ++reddish;
            if (qGreen(c) > 200 && qRed(c) < 60) ++greenish;
        }
    EXPECT_GT(reddish, 20);
    EXPECT_GT(greenish, 20);
    // The clip page shows both halves of its photo.
    QImage clip(QString::fromStdString(dir + "/clip.png"));
    clip = clip.convertToFormat(QImage::Format_RGB32);
    int green = 0, magenta = 0;
    for (int y = 0; y < clip.height(); y += 2)
        for (int x = 0; x < clip.width(); x += 2) {
            const QRgb c = clip.pixel(x, y);
            if (qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60) ++green;
            if (qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 60) ++magenta;
        }
    EXPECT_GT(green, 200);
    EXPECT_GT(magenta, 200);
}

} // namespace
