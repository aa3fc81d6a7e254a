// A smoke test of the stamp and mark chooser and the heading dialogs on a real X server: each is
// shown under Xvfb over the generated data by a program of its own and grabbed; the pictures must
// have the windows' size, a light face, the thumbnails the browsers' workers loaded (coloured
// drawings, not the grey "being made" placeholder) and the headings in the dialogs' previews.
#include "tests/testsupport.h"
#include "tests/ui/shotrun.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <vector>

using namespace pemtrix;

namespace {

// How many pixels of the picture from row Top on, every second one each way, the test holds for.
int Pixels(const QImage& Img, int Top, const std::function<bool(QRgb)>& Test) {
    int n = 0;
    for (int y = Top; y < Img.height(); y += 2)
        for (int x = 0; x < Img.width(); x += 2) n += Test(Img.pixel(x, y)) ? 1 : 0;
    return n;
}

bool Red(QRgb C) {
    return qRed(C) > 180 && qGreen(C) < 110 && qBlue(C) < 130;
}
bool Green(QRgb C) {
    return qGreen(C) > 120 && qRed(C) < 110 && qBlue(C) < 120;
}
bool Dark(QRgb C) {
    return qGray(C) < 60;
}

TEST(ChooserWindowsOnX, TheChooserAndTheHeadingDialogsShowTheirPictures) {
    const std::string dir = test::ScratchDir();
    QString out;
    const std::string Failure = test::RunShots(dir, "tests/ui/ui_chooser_shots", true, 120000, out);
    ASSERT_TRUE(Failure.empty()) << Failure;

    // What the thumbnails and previews draw: the balloon stamps red and green among others, the
    // marks a green circle and a red square, the year's picture font pink and red, the month text
    // a black numeral and the month picture a green frame in the preview (the lower quarter).
    struct Check {
        bool (*Test)(QRgb);
        bool PreviewOnly;
        int Min;
    };
    struct Shot {
        const char* Name;
        int MinWidth, MinHeight;
        std::vector<Check> Checks;
    } const Shots[] = {
        {"stamps", 420, 300, {{Red, false, 80}, {Green, false, 80}}},
        {"marks", 420, 260, {{Red, false, 80}, {Green, false, 150}}},
        {"year", 594, 514, {{Red, true, 600}}},
        {"monthtext", 594, 559, {{Dark, true, 200}}},
        {"monthpictures", 594, 559, {{Green, true, 400}}},
    };
    for (const Shot& S : Shots) {
        const QImage img =
            QImage(QString::fromStdString(dir + "/" + S.Name + ".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull()) << S.Name;
        EXPECT_GE(img.width(), S.MinWidth) << S.Name;
        EXPECT_GE(img.height(), S.MinHeight) << S.Name;
        EXPECT_GT(qGray(img.pixel(3, img.height() - 3)), 150) << S.Name;
        for (const Check& C : S.Checks)
            EXPECT_GT(Pixels(img, C.PreviewOnly ? img.height() * 3 / 4 : 0, C.Test), C.Min) << S.Name;
    }
}

} // namespace
