// The picture pickers offscreen over the generated data folder: the folder browser's listing and
// preselection, the illustration genres and recolouring, the photo genres with the transparent
// flag, the background kinds, tile flag, ID search and "クリア", a file that fails at OK, and the
// entry point's choice of picker and results.
#include "document/RegisterDocument.h"
#include "framework/UAppFrame.h"
#include "framework/UHistoryManager.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

class PickerTest : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterImageBrowser();
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        TfrmOnePointBrowser::ResetSharedState();
        TfrmBackImageBrowser::ResetSharedState();
        PickerRunner() = nullptr;
    }
    void TearDown() override {
        PickerRunner() = nullptr;
        TDataFolderTest::TearDown();
    }
    static std::string Data(const std::string& Rel) {
        return fs::weakly_canonical(test::BinaryDir() + "/app/Data/" + Rel).string();
    }
    static QImage Pixels(TPicture* P) {
        TBitmap B;
        B.SetPixelFormat(pf24bit);
        B.SetSize(P->Width(), P->Height());
        B.Canvas()->Draw(0, 0, P->Graphic());
        B.ReleaseHandle();
        return B.ToImage().convertToFormat(QImage::Format_RGB32);
    }
};

void Touch(const std::string& Path, const std::string& Bytes = "x") {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

} // namespace

TEST_F(PickerTest, RulesOfExtensionsSizesAndDataFolders) {
    const std::string List = ".bmp;.jpg;.jpeg;.png";
    struct Case {
        const char* Name;
        bool Listed;
    } Cases[] = {{"a.JPG", true},  {"a.jpeg", true}, {"a.jp", false},          {"x.", false},
                 {"noext", false}, {".png", true},   {"dir.png/a.txt", false}, {"a.png.txt", false}};
    for (const Case& C : Cases) EXPECT_EQ(HasListedExtension(C.Name, List), C.Listed) << C.Name;
    EXPECT_EQ(ThumbSizeOfIndex(0), 50);
    EXPECT_EQ(ThumbSizeOfIndex(3), 200);
    EXPECT_EQ(ThumbSizeOfIndex(7), 50);
    EXPECT_TRUE(IsInDataFolderOf("/opt/x/data/backgrnd/Plain/Cream.jpg", "Data\\BackGrnd\\BackGrnd.dat"));
    EXPECT_FALSE(IsInDataFolderOf("/opt/x/Data/Photos/a.jpg", "Data\\BackGrnd\\BackGrnd.dat"));
}

TEST_F(PickerTest, FileBrowserListsImageFilesAndPreselectsOnlyInHistoryFolders) {
    const std::string Dir = Scratch + "/pics/";
    Touch(Dir + "b.jpg");
    Touch(Dir + "A.PNG");
    Touch(Dir + "x.");
    Touch(Dir + "notes.txt");
    Touch(Dir + "noext");
    fs::create_directories(Dir + "sub.jpg");
    Touch(Scratch + "/other/c.jpg");
    TfrmImageFileBrowser B(nullptr);
    B.setAttribute(Qt::WA_DeleteOnClose, false);
    B.edtPath()->setText(QString::fromStdString(Dir));
    B.History()->Add(Dir);
    B.ReadFolder();
    ASSERT_EQ(B.Browser()->Items().size(), 2u);
    EXPECT_EQ(B.Browser()->Items()[0].Full, "A.PNG");
    EXPECT_EQ(B.GetFileName(1), Dir + "b.jpg");
    // A file in a folder outside the history changes nothing.
    B.SelectFile(Scratch + "/other/c.jpg");
    EXPECT_EQ(B.CurrentFolder(), Dir);
    EXPECT_FALSE(B.HasSelection());
    // One in the history's folder is selected once the folder is read.
    B.show();
    QApplication::processEvents();
    QApplication::processEvents();
    B.SelectFile(Dir + "b.jpg");
    EXPECT_EQ(B.GetSelectedFile(), Dir + "b.jpg");
    // The report view lists the same files and the size group follows it.
    B.cbViewReport()->setChecked(true);
    EXPECT_FALSE(B.rgSize()->button(0)->parentWidget()->isEnabled());
    EXPECT_EQ(B.Browser()->ReportRowCount(), 2);
    // A chosen folder is read and goes to the front of the history.
    B.ChooseFolder = [&](const std::string&) { return Scratch + "/other"; };
    B.btnReference()->click();
    EXPECT_EQ(B.CurrentFolder(), Scratch + "/other/");
    EXPECT_EQ(B.History()->GetItems()->Strings(0), Scratch + "/other/");
}

TEST_F(PickerTest, IllustrationGenresAndRecolouring) {
    TfrmOnePointBrowser B(nullptr);
    B.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(B.Genres().size(), 2u);
    EXPECT_FALSE(B.WarningShown());
    EXPECT_EQ(B.GenreColor(), 0x0000FFu);
    EXPECT_EQ(TfrmOnePointBrowser::ChosenColor(), 0x0000FFu); // starts at the genre's own colour
    EXPECT_FALSE(B.btnChangeColor()->isHidden());
    ASSERT_EQ(B.Browser()->Items().size(), 3u);
    // An untouched colour gives the file's own pixels; a chosen one replaces exactly the red.
    TPictureEx Ball, Same, Green;
    Ball.LoadFromFile(Data("Illust/OnePoint/Ball.png"));
    B.Recolor(&Ball, &Same);
    EXPECT_EQ(Pixels(&Same), Pixels(&Ball));
    B.SetChosenColor(0x00FF00);
    B.Recolor(&Ball, &Green);
    const QImage G = Pixels(&Green), O = Pixels(&Ball);
    EXPECT_EQ(QColor(G.pixel(80, 80)), QColor(0, 255, 0));   // the red middle
    EXPECT_EQ(QColor(G.pixel(2, 2)), QColor(O.pixel(2, 2))); // the key colour stays
    EXPECT_EQ(QColor(G.pixel(2, 2)), QColor(0xF0, 0xF0, 0xF0));
    // The thumbnails are recoloured alike, the key showing white.
    B.Browser()->SetBackgroundLoading(false);
    const QImage& T = B.Browser()->Thumbnail(0);
    ASSERT_FALSE(T.isNull());
    EXPECT_EQ(QColor(T.pixel(T.width() / 2, T.height() / 2)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(T.pixel(1, 1)), QColor(Qt::white));
    // The panel genre has no colour to replace.
    B.ShowGenre(1);
    EXPECT_TRUE(B.btnChangeColor()->isHidden());
    // Preselection finds the genre of a file.
    B.SelectFile(Data("Illust/OnePoint/Hill.png"));
    EXPECT_EQ(B.cmbGenre()->currentIndex(), 0);
    EXPECT_EQ(B.GetSelectedFile(), Data("Illust/OnePoint/Hill.png"));
}

TEST_F(PickerTest, IllustrationPickerKindsAndAFileThatFailsAtOK) {
    TImageData Image;
    TImagePickKind Kind{2, 5};
    EXPECT_FALSE(SelectImageByKind(&Image, Kind, false)); // kind 5 shows nothing
    EXPECT_EQ(GetLastPickerResult(), 2);

    const std::string Bad = Scratch + "/pics/broken.jpg";
    Touch(Bad, "not a picture");
    TfrmIllust2 D;
    D.FileBrowser()->edtPath()->setText(QString::fromStdString(Scratch + "/pics/"));
    D.FileBrowser()->ReadFolder();
    D.SelectPage(TPictureDialog::pgFile);
    D.FileBrowser()->Browser()->SetSelectedIndex(0);
    ASSERT_TRUE(D.CanAccept());
    EXPECT_FALSE(D.Accept());
    EXPECT_NE(D.result(), QDialog::Accepted);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "イメージの読み込みに失敗しました");
    // The collection page takes the recoloured illustration, kind 1.
    D.SelectPage(TPictureDialog::pgCollection);
    D.OnePoint()->Browser()->SetSelectedIndex(0);
    D.OnePoint()->SetChosenColor(0xFF0000);
    ASSERT_TRUE(D.Accept());
    TPictureEx Out;
    EXPECT_EQ(D.GetPicture(&Out), 1);
    EXPECT_EQ(QColor(Pixels(&Out).pixel(80, 80)), QColor(0, 0, 255));
}

TEST_F(PickerTest, PhotoPickerTakesTheGenresTransparency) {
    PickerRunner() = [](QDialog& D) {
        auto& P = dynamic_cast<TfrmCalendarPhoto&>(D);
        // The animal genre is marked transparent.
        for (int i = 0; i < P.Photos()->cmbGenre()->count(); ++i)
            if (P.Photos()->cmbGenre()->itemText(i) == QString::fromUtf8("動物のイラスト"))
                P.Photos()->ShowGenre(i);
        P.Photos()->Browser()->SetSelectedIndex(0);
        P.Accept();
        return D.result();
    };
    TImageData Image;
    TImagePickKind Kind{4, 1};
    ASSERT_TRUE(SelectImageByKind(&Image, Kind, true));
    EXPECT_EQ(Kind.SourceKind, 1);
    EXPECT_EQ(Image.TransparentColor(), 0xF0F0F0u);
    EXPECT_EQ(GetLastPickerResult(), 1);
    EXPECT_NE(Image.Picture()->ImageID().find("Animals"), std::string::npos);
    // The same dialog taking a file switches transparency off; "画質調整" answers 6.
    Touch(Scratch + "/pics/x.png", "");
    QImage Px(4, 4, QImage::Format_RGB32);
    Px.fill(Qt::red);
    Px.save(QString::fromStdString(Scratch + "/pics/x.png"));
    PickerRunner() = [&](QDialog& D) {
        auto& P = dynamic_cast<TfrmCalendarPhoto&>(D);
        P.SelectPage(TPictureDialog::pgFile);
        P.FileBrowser()->edtPath()->setText(QString::fromStdString(Scratch + "/pics/"));
        P.FileBrowser()->ReadFolder();
        P.FileBrowser()->Browser()->SetSelectedIndex(0);
        P.btnEffect()->click();
        return D.result();
    };
    Kind = {4, 0};
    ASSERT_TRUE(SelectImageByKind(&Image, Kind, true));
    EXPECT_EQ(Image.TransparentColor(), clNone);
    EXPECT_EQ(Kind.SourceKind, 0);
    EXPECT_EQ(GetLastPickerResult(), 6);
    // A cancelled picker changes nothing.
    PickerRunner() = [](QDialog& D) {
        D.reject();
        return D.result();
    };
    EXPECT_FALSE(SelectImageByKind(&Image, Kind, false));
    EXPECT_EQ(GetLastPickerResult(), 2);
}

TEST_F(PickerTest, BackgroundKindsTileIDSearchAndClear) {
    TfrmBackground2 D;
    TfrmBackImageBrowser* B = D.Backs();
    D.show();
    QApplication::processEvents();
    EXPECT_FALSE(B->WarningShown());
    ASSERT_GE(B->cmbGenre()->count(), 3);
    // The first genre's first kind (spring) is not tiled; the dots of the pattern genre are.
    EXPECT_TRUE(B->cmbSubGenre()->isEnabled());
    EXPECT_FALSE(B->GetTile());
    B->SelectFile(Data("BackGrnd/Pattern/Dots/Dots02.jpg"));
    EXPECT_EQ(B->cmbGenre()->currentIndex(), 1);
    EXPECT_TRUE(B->GetTile());
    EXPECT_EQ(B->GetSelectedFile(), Data("BackGrnd/Pattern/Dots/Dots02.jpg"));
    EXPECT_FALSE(B->pnlImageID()->isHidden()); // the dots have IDs
    EXPECT_EQ(B->Browser()->Items()[0].Full, "DT01");
    // A plain genre without kinds: the list disabled, never tiled.
    B->SelectFile(Data("BackGrnd/Plain/Sky.jpg"));
    EXPECT_FALSE(B->cmbSubGenre()->isEnabled());
    EXPECT_FALSE(B->GetTile());
    // The ID search: three characters keep the button off; an unknown ID is reported.
    B->edtImageID()->setText("PL0");
    EXPECT_FALSE(B->btnImageID()->isEnabled());
    B->edtImageID()->setText("DT01");
    EXPECT_TRUE(B->btnImageID()->isEnabled());
    B->btnImageID()->click();
    EXPECT_EQ(B->GetSelectedFile(), Data("BackGrnd/Pattern/Dots/Dots01.jpg"));
    B->edtImageID()->setText("ZZ99");
    B->btnImageID()->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "「ZZ99」は見つかりませんでした");
    // Taken from the collection with OK: tiled.
    ASSERT_TRUE(D.Accept());
    EXPECT_TRUE(D.GetTile());

    // "クリア" through the entry point leaves the image data without a picture.
    PickerRunner() = [](QDialog& Dlg) {
        dynamic_cast<TfrmBackground2&>(Dlg).btnClear()->click();
        return Dlg.result();
    };
    TImageData Image;
    Image.Picture()->LoadFromFile(Data("BackGrnd/Plain/Sky.jpg"));
    Image.Picture()->SetImageID(Data("BackGrnd/Plain/Sky.jpg"));
    TImagePickKind Kind{1, 0};
    ASSERT_TRUE(SelectImageByKind(&Image, Kind, false));
    EXPECT_TRUE(Image.Picture()->Graphic() == nullptr || Image.Picture()->Graphic()->Empty());
}

TEST_F(PickerTest, MissingCataloguesShowTheirWarnings) {
    UseProgramFolder(Scratch + "/empty");
    TfrmBackImageBrowser Back(nullptr);
    Back.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(Back.WarningShown());
    TfrmCalendarPhotoBrowser Photos(nullptr);
    Photos.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(Photos.WarningShown());
    TfrmOnePointBrowser Illust(nullptr);
    Illust.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(Illust.Genres().size(), 2u); // the two design genres
    EXPECT_TRUE(Illust.WarningShown());
    // Picker kinds 0 and 3 open the user-image picker.
    for (uint8_t K : {uint8_t(0), uint8_t(3)}) {
        std::string Opened;
        PickerRunner() = [&](QDialog& D) {
            Opened = D.objectName().toStdString();
            D.reject();
            return D.result();
        };
        TImageData Image;
        TImagePickKind Kind{K, 0};
        EXPECT_FALSE(SelectImageByKind(&Image, Kind, false));
        EXPECT_EQ(Opened, "frmSelectUserImage");
    }
}
