// A smoke test of the property dialogs on a real X server: each window is shown under Xvfb by a
// program of its own and grabbed; the pictures must have the window's size, a light dialog face,
// the dark text of the buttons and tabs, and for the previews the colours of what they show.
#include "tests/testsupport.h"
#include "tests/ui/shotrun.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <vector>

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
    QString out;
    const std::string Failure = test::RunShots(dir, "tests/ui/ui_property_shots", false, 120000, out);
    ASSERT_TRUE(Failure.empty()) << Failure;
    for (const char* name :
         {"line", "rect", "text", "date", "jancode", "imagedata", "shade", "clip", "clipface"}) {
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
    // On a CD label the clip frame covers the photo's height; the row through the photo's middle
    // crosses the disc's centre: photo, the black outline of the hole, the white hole, its outline,
    // photo.
    QImage cd(QString::fromStdString(dir + "/clipface.png"));
    cd = cd.convertToFormat(QImage::Format_RGB32);
    auto photo = [](QRgb c) {
        return (qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60) ||
               (qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 60);
    };
    // The photo's rows: more of its colours than the buttons' glyphs hold.
    int top = -1, bottom = -1;
    for (int y = 0; y < cd.height(); ++y) {
        int n = 0;
        for (int x = 0; x < cd.width(); ++x) n += photo(cd.pixel(x, y));
        if (n < 40) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    ASSERT_GE(top, 0);
    // Runs of the photo (0), white (1) and black (2) along a row.
    auto runs = [&](int y) {
        std::vector<int> kinds;
        for (int x = 0; x < cd.width(); ++x) {
            const QRgb c = cd.pixel(x, y);
            const int k = photo(c) ? 0 : c == qRgb(255, 255, 255) ? 1 : qGray(c) < 40 ? 2 : -1;
            if (k >= 0 && (kinds.empty() || kinds.back() != k)) kinds.push_back(k);
        }
        return kinds;
    };
    auto holds = [](const std::vector<int>& Kinds, const std::vector<int>& Part) {
        return std::search(Kinds.begin(), Kinds.end(), Part.begin(), Part.end()) != Kinds.end();
    };
    EXPECT_TRUE(holds(runs((top + bottom) / 2), {0, 2, 1, 2, 0}));
    // Near the top the photo beside the frame gives way to the white corner inside it, then to the
    // disc's outline and the photo in the disc.
    EXPECT_TRUE(holds(runs(top + 3), {0, 1, 2, 0}));
    // The gradient presets: many thumbnails of colours in between, and the buttons' captions.
    QImage presets(QString::fromStdString(dir + "/gradepattern.png"));
    presets = presets.convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(presets.isNull());
    EXPECT_GT(DarkPixels(presets, QRect(presets.width() / 2, presets.height() - 45, presets.width() / 2, 40)),
              20);
    int saturated = 0;
    for (int y = 0; y < presets.height(); y += 2)
        for (int x = 0; x < presets.width(); x += 2) {
            const QColor c(presets.pixel(x, y));
            if (c.hsvSaturation() > 120 && c.value() > 80) ++saturated;
        }
    EXPECT_GT(saturated, 2000);
}

} // namespace
