// A smoke test of the calendar windows on a real X server: the calendar editor on each of its
// pages, its style and background selectors, the schedule editor and its file dialogs are shown
// under Xvfb by a program of their own and grabbed. Each window must have its size with every
// caption and control given the room it asks for, a light face with dark captions, and what its
// previews, swatches, lists and thumbnails show. The pictures are kept beside the test for looking
// at.
#include "tests/testsupport.h"
#include "tests/ui/shotrun.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMap>
#include <QStringList>

#include <functional>

namespace pemtrix {
namespace {

bool Near(QRgb C, const QColor& Colour, int Tolerance) {
    return std::abs(qRed(C) - Colour.red()) <= Tolerance &&
           std::abs(qGreen(C) - Colour.green()) <= Tolerance &&
           std::abs(qBlue(C) - Colour.blue()) <= Tolerance;
}

// How many pixels of R in Img the test holds for.
int Pixels(const QImage& Img, const QRect& R, const std::function<bool(QRgb)>& Test) {
    int N = 0;
    const QRect In = R & Img.rect();
    for (int y = In.top(); y <= In.bottom(); ++y)
        for (int x = In.left(); x <= In.right(); ++x) N += Test(Img.pixel(x, y)) ? 1 : 0;
    return N;
}

// Whether a solid W x H patch of Colour lies somewhere in Img: a swatch, not a thin glyph stroke.
bool HasPatch(const QImage& Img, const QColor& Colour, int W, int H) {
    for (int y = 0; y + H <= Img.height(); ++y)
        for (int x = 0; x + W <= Img.width(); ++x) {
            bool Solid = true;
            for (int dy = 0; dy < H && Solid; ++dy)
                for (int dx = 0; dx < W && Solid; ++dx) Solid = Near(Img.pixel(x + dx, y + dy), Colour, 12);
            if (Solid) return true;
        }
    return false;
}

bool Dark(QRgb C) {
    return qRed(C) < 80 && qGreen(C) < 80 && qBlue(C) < 80;
}

TEST(CalendarWindowsOnX, EveryWindowFitsItsSizeAndShowsWhatItHolds) {
    const std::string Dir = test::ScratchDir();
    QString Out;
    const std::string Failure = test::RunShots(Dir, "tests/ui/ui_calendar_shots", true, 150000, Out);
    ASSERT_TRUE(Failure.empty()) << Failure;
    QMap<QString, QSize> Sizes;
    QMap<QString, QRect> Places;
    QStringList Clipped;
    for (const QString& Line : Out.split('\n')) {
        const QStringList F = Line.split(' ');
        if (F.size() == 4 && F[0] == "size") Sizes[F[1]] = QSize(F[2].toInt(), F[3].toInt());
        if (F.size() == 7 && F[0] == "place")
            Places[F[1] + "/" + F[2]] = QRect(F[3].toInt(), F[4].toInt(), F[5].toInt(), F[6].toInt());
        if (F.value(0) == "clipped") Clipped << Line;
    }
    EXPECT_TRUE(Clipped.isEmpty()) << Clipped.join('\n').toStdString();

    // The editors' fixed client areas, the selectors' sizes at opening; the file dialogs have
    // their layouts' sizes, at least as large as given.
    const struct {
        const char* Name;
        QSize Size;
        bool Exact;
    } Windows[] = {{"editor_cross", {660, 512}, true},      {"editor_vertical", {660, 512}, true},
                   {"editor_horizontal", {660, 512}, true}, {"editor_fonts", {660, 512}, true},
                   {"styleselector", {560, 400}, true},     {"backselector", {632, 425}, true},
                   {"scheduleeditor", {564, 419}, true},    {"schedulefiles", {200, 150}, false},
                   {"addschedulefile", {200, 60}, false}};
    QMap<QString, QImage> Img;
    for (const auto& W : Windows) {
        SCOPED_TRACE(W.Name);
        const QSize Size = Sizes.value(W.Name);
        if (W.Exact) {
            EXPECT_EQ(Size, W.Size);
        } else {
            EXPECT_GE(Size.width(), W.Size.width());
            EXPECT_GE(Size.height(), W.Size.height());
        }
        QImage I(QString::fromStdString(Dir + "/" + W.Name + ".png"));
        ASSERT_FALSE(I.isNull());
        I = I.convertToFormat(QImage::Format_RGB32);
        I.save(QString::fromStdString(test::BinaryDir() + "/tests/ui/calendar_" + W.Name + ".png"));
        EXPECT_EQ(I.size(), Size);
        EXPECT_GT(qGray(I.pixel(3, I.height() - 3)), 150) << "the dialog's face";
        const QRect Cancel = Places.value(QString(W.Name) + "/btnCancel");
        EXPECT_TRUE(QRect(QPoint(0, 0), Size).contains(Cancel));
        EXPECT_GT(Pixels(I, Cancel, Dark), 20) << "the caption of Cancel";
        Img[W.Name] = I;
    }
    // The file dialog lists the second schedule below the selected one; the add dialog shows the
    // typed name.
    EXPECT_GT(Pixels(Img["schedulefiles"], Places.value("schedulefiles/lstScheduleFile"), Dark), 30);
    EXPECT_GT(Pixels(Img["addschedulefile"], Places.value("addschedulefile/edtFileName"), Dark), 20);
    // Small red and blue dates, drawn smoothed.
    const auto Red = [](QRgb C) {
        return qRed(C) > 200 && qGreen(C) < 140 && qBlue(C) < 140 && qRed(C) - qGreen(C) > 90;
    };
    const auto Blue = [](QRgb C) { return qBlue(C) > 180 && qRed(C) < 150 && qGreen(C) < 150; };

    // The calendar editor: the preview draws the block's red Sundays on every page, and the
    // controls beside it hold dark captions.
    for (const char* Name : {"editor_cross", "editor_vertical", "editor_horizontal", "editor_fonts"}) {
        SCOPED_TRACE(Name);
        const QRect Preview = Places.value(QString(Name) + "/scrBoxPreview");
        ASSERT_FALSE(Preview.isEmpty());
        EXPECT_GT(Pixels(Img[Name], Preview, Red), 15);
        EXPECT_GT(Pixels(Img[Name], QRect(0, 0, Preview.left(), Preview.height()), Dark), 200);
    }
    // The colour page's swatches, each whole beside the preview: the weekday blue, the Saturday
    // green and the special weekday's orange.
    const QImage Colours =
        Img["editor_fonts"].copy(0, 0, Places.value("editor_fonts/scrBoxPreview").left(), 512);
    for (const QColor& Swatch : {QColor(0, 0, 192), QColor(0, 160, 0), QColor(255, 160, 0)})
        EXPECT_TRUE(HasPatch(Colours, Swatch, 18, 9)) << Swatch.name().toStdString();

    // The style selector's thumbnails: the styles' red Sundays and blue Saturdays.
    const QRect StyleList = Places.value("styleselector/FormPanel1");
    ASSERT_FALSE(StyleList.isEmpty());
    EXPECT_GT(Pixels(Img["styleselector"], StyleList, Red), 10);
    EXPECT_GT(Pixels(Img["styleselector"], StyleList, Blue), 20);
    // The background selector's thumbnails: the warm and the blue pictures of the first genre.
    const QImage Backs = Img["backselector"].copy(Places.value("backselector/FormPanel1"));
    const auto Hue = [](int H) {
        return [H](QRgb C) {
            const QColor Q(C);
            return Q.hsvSaturation() > 40 && std::abs(Q.hsvHue() - H) < 12;
        };
    };
    EXPECT_GT(Pixels(Backs, Backs.rect(), Hue(20)), 200);
    EXPECT_GT(Pixels(Backs, Backs.rect(), Hue(200)), 200);

    // The schedule editor: its preview draws the month's red Sundays and the day's blue balloon
    // stamp, which its stamp picture shows too.
    const QImage& Schedule = Img["scheduleeditor"];
    const QRect Site = Places.value("scheduleeditor/pnlCalBase"),
                Stamp = Places.value("scheduleeditor/imgStamp");
    ASSERT_FALSE(Site.isEmpty());
    ASSERT_FALSE(Stamp.isEmpty());
    const auto Balloon = [](QRgb C) { return Near(C, QColor(0x2E, 0x86, 0xDE), 30); };
    EXPECT_GT(Pixels(Schedule, Site, Red), 15);
    EXPECT_GT(Pixels(Schedule, Site, Balloon), 10);
    EXPECT_GT(Pixels(Schedule, Stamp, Balloon), 200);
}

} // namespace
} // namespace pemtrix
