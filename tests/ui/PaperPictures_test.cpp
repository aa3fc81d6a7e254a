// The generated pictures of the paper dialogs and of the sheet window's buttons, read from the
// build's Images.res: the genre pictures as the selection dialog's genre list paints them (normal
// and selected), the layout page's two buttons, and the sheet window's command glyphs.
#include "imaging/UPictureEX.h"
#include "papers/PapersRegistration.h"
#include "tests/papers/PaperTestSupport.h"
#include "tests/ui/datafolder.h"
#include "ui/FEditPaper.h"
#include "ui/FPaperSelect.h"
#include "ui/FSheet.h"
#include "ui/UPaperDialogs.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QToolButton>

#include <filesystem>
#include <set>

using namespace pemtrix;

namespace {

class PaperPictures : public test::TDataFolderTest {
protected:
    // The pictures are read beside the running program: the generated file goes there meanwhile.
    static void SetUpTestSuite() {
        std::filesystem::copy_file(test::BinaryDir() + "/app/Images.res", ResourceBaseDir() + "Images.res",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() { std::filesystem::remove(ResourceBaseDir() + "Images.res"); }
    void SetUp() override {
        test::RegisterPaperClasses();
        TDataFolderTest::SetUp();
    }
};

QImage Plain(const QPixmap& P) {
    return P.toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(PaperPictures, EveryGenreHasItsOwnPictureInBothStates) {
    std::set<QString> Seen;
    for (int Row = 2; Row < 11; ++Row) {
        const QImage Normal = Plain(ResourcePictureCell("PAPERGROUP", 2, 11, 2 * Row));
        const QImage Marked = Plain(ResourcePictureCell("PAPERGROUP", 2, 11, 2 * Row + 1));
        ASSERT_EQ(Normal.size(), QSize(32, 32)) << Row;
        ASSERT_EQ(Marked.size(), QSize(32, 32)) << Row;
        EXPECT_NE(Normal, Marked) << Row;
        // Normal cells lie on white, selected ones on navy, as the list fills its items.
        EXPECT_EQ(Normal.pixel(0, 0), qRgb(255, 255, 255)) << Row;
        EXPECT_EQ(Marked.pixel(0, 0), qRgb(0, 0, 128)) << Row;
        Seen.insert(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(Normal.constBits()), int(Normal.sizeInBytes()))
                .toBase64()));
    }
    EXPECT_EQ(Seen.size(), 9u);
}

TEST_F(PaperPictures, TheGenreListPaintsThePictures) {
    auto Lib = CreateApplicationPapers();
    TfrmPaperSelect D(nullptr, Lib.get());
    D.resize(700, 560);
    D.show();
    D.SelectGenre(3, true);
    QCoreApplication::processEvents();
    auto* Genres = D.findChild<QListWidget*>("lstGenre");
    ASSERT_NE(Genres, nullptr);
    const QImage Shot = Genres->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto IconAt = [&](int Row) {
        const QRect R = Genres->visualItemRect(Genres->item(Row));
        return Shot.copy(R.left() + (R.height() - 32) / 2, R.top() + (R.height() - 32) / 2, 32, 32);
    };
    EXPECT_EQ(IconAt(3), Plain(ResourcePictureCell("PAPERGROUP", 2, 11, 7)));  // selected
    EXPECT_EQ(IconAt(5), Plain(ResourcePictureCell("PAPERGROUP", 2, 11, 10))); // normal
}

TEST_F(PaperPictures, TheLayoutButtonsAndTheSheetWindowHaveGlyphs) {
    TfrmEditPaper20 Layout;
    const QImage Matrix = Plain(ResourcePictureCell("BTNMATRIXPAPER", 4, 1, 0));
    const QImage Free = Plain(ResourcePictureCell("BTNFREEPAPER", 4, 1, 0));
    ASSERT_EQ(Matrix.size(), QSize(48, 48));
    EXPECT_NE(Matrix, Free);
    EXPECT_EQ(Plain(Layout.MatrixButton()->icon().pixmap(48, 48)), Matrix);
    EXPECT_EQ(Plain(Layout.FreeButton()->icon().pixmap(48, 48)), Free);
    TfrmSheet Sheet(nullptr, nullptr);
    const QImage LayoutGlyph = Plain(ResourcePictureCell("ILCOMMANDON", 9, 0, 16));
    ASSERT_EQ(LayoutGlyph.size(), QSize(24, 24));
    auto* B = Sheet.findChild<QToolButton*>("btnLayout");
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(Plain(B->icon().pixmap(24, 24)), LayoutGlyph);
    EXPECT_NE(Plain(Sheet.findChild<QToolButton*>("btnNew")->icon().pixmap(24, 24)), LayoutGlyph);
}

} // namespace
