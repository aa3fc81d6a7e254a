// The layout editor and its dialogs on a display of the test's own: the editor's buttons show the
// glyphs of "Images.res" (each glyph's own colour inside its button), the page shows its objects,
// and every dialog window shows a light face with dark captions. The screenshots are written by
// a program of their own and kept beside the test for looking at.
#include "tests/testsupport.h"
#include "tests/ui/shotrun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMap>
#include <QRect>

namespace pemtrix {
namespace {

// Whether a pixel within Tolerance of Colour lies in R of Img.
bool Shows(const QImage& Img, const QRect& R, const QColor& Colour, int Tolerance = 24) {
    for (int y = std::max(0, R.top()); y <= std::min(Img.height() - 1, R.bottom()); ++y)
        for (int x = std::max(0, R.left()); x <= std::min(Img.width() - 1, R.right()); ++x) {
            const QColor C(Img.pixel(x, y));
            if (std::abs(C.red() - Colour.red()) <= Tolerance &&
                std::abs(C.green() - Colour.green()) <= Tolerance &&
                std::abs(C.blue() - Colour.blue()) <= Tolerance)
                return true;
        }
    return false;
}

TEST(LayoutShotsOnX, TheEditorShowsItsGlyphsAndEveryDialogItsControls) {
    const std::string Dir = test::ScratchDir();
    QString Out;
    const std::string Failure = test::RunShots(Dir, "tests/ui/shots/ui_layout_shots", false, 120000, Out);
    ASSERT_TRUE(Failure.empty()) << Failure;
    QMap<QString, QRect> Buttons;
    for (const QString& Line : Out.split('\n')) {
        const QStringList F = Line.split(' ');
        if (F.size() == 6 && F[0] == "button")
            Buttons[F[1]] = QRect(F[2].toInt(), F[3].toInt(), F[4].toInt(), F[5].toInt());
    }

    QImage Editor(QString::fromStdString(Dir + "/layout.png"));
    ASSERT_FALSE(Editor.isNull());
    Editor = Editor.convertToFormat(QImage::Format_RGB32);
    Editor.save(QString::fromStdString(test::BinaryDir() + "/tests/ui/layout_editor.png"));
    // Each glyph in its own colours, inside its own button.
    struct Glyph {
        const char* Button;
        QColor Colour;
    } Glyphs[] = {{"btnSave", QColor(40, 90, 200)},
                  {"btnPhoto", QColor(60, 150, 60)},
                  {"btnIllust", QColor(255, 200, 40)},
                  {"btnCalednarSchdule", QColor(210, 40, 40)}};
    for (const Glyph& G : Glyphs) {
        SCOPED_TRACE(G.Button);
        ASSERT_TRUE(Buttons.contains(G.Button));
        EXPECT_TRUE(Shows(Editor, Buttons[G.Button], G.Colour));
    }
    EXPECT_FALSE(Shows(Editor, Buttons["btnText"], QColor(40, 90, 200), 10)) << "another button's glyph";
    // The page with its green rectangle on the editor's blue background.
    EXPECT_TRUE(Shows(Editor, Editor.rect(), QColor(0, 192, 0), 8));
    EXPECT_TRUE(Shows(Editor, Editor.rect(), QColor(0x5A, 0x78, 0xA8), 2));

    for (const char* Name : {"sheetpos", "sheetname", "sheetdate", "position", "grid", "align", "location",
                             "creator", "product", "template"}) {
        SCOPED_TRACE(Name);
        QImage Img(QString::fromStdString(Dir + "/" + Name + ".png"));
        ASSERT_FALSE(Img.isNull());
        Img = Img.convertToFormat(QImage::Format_RGB32);
        Img.save(QString::fromStdString(test::BinaryDir() + "/tests/ui/layout_" + Name + ".png"));
        EXPECT_GE(Img.width(), 150);
        EXPECT_GE(Img.height(), 80);
        EXPECT_GT(qGray(Img.pixel(2, Img.height() - 2)), 150) << "the dialog's face";
        EXPECT_TRUE(Shows(Img, Img.rect(), QColor(0, 0, 0), 60)) << "dark captions";
    }
}

} // namespace
} // namespace pemtrix
