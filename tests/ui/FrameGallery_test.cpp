// The frame galleries and the background-frame page: the entry rules as tables, the frame browser and
// the frame dialog offscreen over the generated data folder (genres, preset, the blurred-edge choice,
// "フレームなし", a frame that fails to load, a missing catalogue), and the background-frame page
// (first genre, choosing, turning, the blend preview, the picture dialog's pass-through).
#include "document/UFaceInfo.h"
#include "imaging/UImageData.h"
#include "imaging/UImagePack.h"
#include "imaging/UPictureEX.h"
#include "platform/base/IniFiles.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/document/objtest.h"
#include "tests/ui/datafolder.h"
#include "ui/FBackFrameEditor.h"
#include "ui/FFrameGallery.h"
#include "ui/FImageBrowser.h"
#include "ui/FImageDataEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

const TShadeList& RuleCatalogue() {
    static const TShadeList list(TMemIniFile::FromText("[g]\nFolder=Data\\X\n"
                                                       "File1=Oval.bmp,Oval.bmp,OvalS.bmp\n"
                                                       "File2=Square.bmp\n"
                                                       "File3=Cloud.bmp,,CloudS.bmp\n"
                                                       "File4=Alt.bmp,Oval.bmp\n"
                                                       "File5=Cloud.bmp,CloudP.bmp\n"
                                                       "[empty]\nFolder=Data\\Y\n"));
    return list;
}

// The picture's pixels, its transparent ones with alpha 0.
QImage Pixels(TPicture* P) {
    return P->Graphic() ? P->Graphic()->ToImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

class FrameGalleryTest : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        RegisterImageBrowser();
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        TfrmFrameBrowser::ResetSharedState();
        FrameDialogRunner() = nullptr;
    }
    void TearDown() override {
        FrameDialogRunner() = nullptr;
        TDataFolderTest::TearDown();
    }
    static std::string Data(const std::string& Rel) {
        return fs::weakly_canonical(test::BinaryDir() + "/app/Data/" + Rel).string();
    }
    // A program folder of the scratch area holding only Files (data paths with "/").
    void UseOwnData(const std::vector<std::pair<std::string, std::string>>& Files) {
        const std::string program = Scratch + "/own";
        for (const auto& [path, bytes] : Files) WriteFile(program + "/Data/" + path, bytes);
        UseProgramFolder(program);
    }
};

} // namespace

TEST(FrameGalleryRules, TheEntryOfAPath) {
    const TShadeInfo& g = *RuleCatalogue().GetInfo(0);
    struct Case {
        const char* Path;
        int Entry;
    } cases[] = {
        {"/opt/p/Data/X/OVALS.BMP", 0},    // the shaded name, in any case
        {"c:\\p\\data\\x\\square.bmp", 1}, // "\" separators
        {"Oval.bmp", 0},                   // the first entry naming it, not entry 4's plain
        {"Alt.bmp", 3},
        {"CloudP.bmp", 2}, // entry 5's plain, whose listed file entry 3 lists first
        {"CloudS.bmp", 2},
        {"None.bmp", -1},
        {"", -1},
        {"/opt/p/Data/X/", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryOfPath(g, c.Path), c.Entry) << c.Path;
}

TEST(FrameGalleryRules, ShadeOnOfferAndTheFileChosen) {
    const TShadeInfo* g = RuleCatalogue().GetInfo(0);
    struct Offer {
        const TShadeInfo* Info;
        int Selected;
        bool Available;
    } offers[] = {{g, -1, true},
                  {g, 0, true},
                  {g, 1, false},
                  {g, 2, true},
                  {g, 99, false},
                  {nullptr, 0, false},
                  {RuleCatalogue().GetInfo(1), -1, false}};
    for (const Offer& o : offers) EXPECT_EQ(IsShadeAvailable(o.Info, o.Selected), o.Available) << o.Selected;

    // The frame dialog's choice: a blurred-edge frame only when its shaded picture is the one used.
    struct Choice {
        int Entry;
        bool Shade;
        const char* File;
        bool Alpha;
        TColor Key;
    } choices[] = {
        {0, true, "F/OvalS.bmp", true, clWhite},    {0, false, "F/Oval.bmp", false, 0xF0F0F0},
        {1, true, "F/Square.bmp", false, 0xF0F0F0}, {2, true, "F/CloudS.bmp", true, clWhite},
        {2, false, "F/Cloud.bmp", false, 0xF0F0F0},
    };
    for (const Choice& c : choices) {
        const TFrameFileChoice got = FrameFileChoice(g->Files[size_t(c.Entry)], "F/", c.Shade);
        EXPECT_EQ(got.File, c.File);
        EXPECT_EQ(got.Alpha, c.Alpha) << c.File;
        EXPECT_EQ(got.TransparentColor, c.Key) << c.File;
        EXPECT_EQ(TBackFrameRules::ChosenFile(g, "F/", c.Entry, c.Shade), c.File);
    }
    EXPECT_EQ(TBackFrameRules::ChosenFile(g, "F/", -1, true), "");
    EXPECT_EQ(TBackFrameRules::ChosenFile(nullptr, "F/", 0, true), "");
    EXPECT_EQ(GenreInRange(1, 2), 1);
    EXPECT_EQ(GenreInRange(2, 2), 0);
    EXPECT_EQ(GenreInRange(-1, 2), 0);
}

TEST(FrameGalleryRules, BackFrameRotationRatioAndColour) {
    TBackFrameRules r;
    EXPECT_EQ(r.BlendRatio(), 50);
    EXPECT_FALSE(r.CanApply());
    std::vector<int> turns;
    for (int i = 0; i < 4; ++i) {
        r.Rotate();
        turns.push_back(r.Rotation());
    }
    EXPECT_EQ(turns, (std::vector<int>{1, 2, 3, 0}));
    struct Ratio {
        int Set, Stored;
        bool Changed;
    } ratios[] = {{150, 100, true}, {100, 100, false}, {-5, 0, true}, {37, 37, true}};
    for (const Ratio& c : ratios) {
        EXPECT_EQ(r.SetBlendRatio(c.Set), c.Changed) << c.Set;
        EXPECT_EQ(r.BlendRatio(), c.Stored) << c.Set;
    }
    r.SetFrameColor(0);
    EXPECT_TRUE(r.CanApply()); // black is a colour
    EXPECT_FALSE(TBackFrameRules::ButtonsEnabled(-1));
}

TEST_F(FrameGalleryTest, FrameBrowserGenresEntriesAndPreset) {
    TfrmFrameBrowser b(nullptr);
    b.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_FALSE(b.WarningShown());
    ASSERT_EQ(b.cmbGenre()->count(), 2);
    EXPECT_EQ(b.cmbGenre()->itemText(1).toStdString(), "かわいい");
    const std::string simple = Data("Illust/Frame/Simple") + "/";
    EXPECT_EQ(b.Files(), (std::vector<std::string>{simple + "Oval.bmp", simple + "Round.bmp",
                                                   simple + "Square.bmp", simple + "Cloud.bmp"}));
    EXPECT_EQ(b.Browser()->Items().size(), 4u);
    // Without a selection the first entry decides: it has a blurred edge.
    EXPECT_TRUE(b.cbShade()->isEnabled());
    EXPECT_FALSE(b.HasSelection());
    b.cbShade()->setChecked(true);
    // The one-item entry gives its only file and disables the check box.
    b.Browser()->SelectItem(2, true);
    EXPECT_FALSE(b.cbShade()->isEnabled());
    EXPECT_EQ(b.GetSelectedFrameFile(), simple + "Square.bmp");
    // The entry without a plain picture: its shaded one when asked, else the listed one.
    b.Browser()->SelectItem(3, true);
    EXPECT_TRUE(b.cbShade()->isEnabled());
    EXPECT_EQ(b.GetSelectedFrameFile(), simple + "CloudS.bmp");
    b.cbShade()->setChecked(false);
    EXPECT_EQ(b.GetSelectedFrameFile(), simple + "Cloud.bmp");

    // A frame's shaded file selects its genre and entry; the genre is kept for the next browser.
    b.SelectFile(Data("Illust/Frame/Cute/FLOWERS.bmp"));
    EXPECT_EQ(b.cmbGenre()->currentIndex(), 1);
    EXPECT_EQ(b.SelectedEntry(), 2);
    TfrmFrameBrowser next(nullptr);
    next.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(next.cmbGenre()->currentIndex(), 1);
    // A path in no genre changes nothing.
    b.SelectFile(Data("Photos/Scenery/Sea.jpg"));
    b.SelectFile(Data("Illust/Frame/Simple/Nowhere.bmp"));
    EXPECT_EQ(b.cmbGenre()->currentIndex(), 1);
    EXPECT_EQ(b.SelectedEntry(), 2);
}

TEST_F(FrameGalleryTest, FrameDialogLoadsTheChosenFrameOrNone) {
    // A plain frame: laid over the picture, its photo area the see-through key.
    {
        TfrmSelectFrame d;
        EXPECT_FALSE(d.btnOK()->isEnabled());
        d.SelectFile(Data("Illust/Frame/Simple/Oval.bmp"));
        EXPECT_TRUE(d.btnOK()->isEnabled());
        EXPECT_TRUE(d.HasShadedVariant());
        d.btnOK()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.AlphaFrame());
        EXPECT_EQ(d.GetFrameFile(), Data("Illust/Frame/Simple/Oval.bmp"));
        const QImage img = Pixels(d.FramePicture());
        ASSERT_EQ(img.size(), QSize(320, 240));
        EXPECT_EQ(qAlpha(img.pixel(160, 120)), 0); // the photo area is keyed out
        EXPECT_EQ(qAlpha(img.pixel(2, 2)), 255);
        auto* bitmap = dynamic_cast<TBitmap*>(d.FramePicture()->Graphic());
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(bitmap->Transparent());
        EXPECT_EQ(bitmap->TransparentColor() & 0xFFFFFF, 0xF0F0F0u);
    }
    // Its blurred-edge picture: a grey mask, white where the picture shows.
    {
        bool alpha = false;
        TPictureEx frame;
        frame.SetImageID(Data("Illust/Frame/Simple/Oval.bmp"));
        FrameDialogRunner() = [](QDialog& dialog) {
            auto& d = static_cast<TfrmSelectFrame&>(dialog);
            EXPECT_EQ(d.Browser()->SelectedEntry(), 0); // preset from the picture's identity
            d.Browser()->cbShade()->setChecked(true);
            d.actOK()->trigger();
            return d.result();
        };
        ASSERT_TRUE(SelectFrameFor(nullptr, &frame, alpha));
        EXPECT_TRUE(alpha);
        EXPECT_EQ(frame.ImageID(), Data("Illust/Frame/Simple/OvalS.bmp"));
        const QImage img = Pixels(&frame);
        EXPECT_EQ(qAlpha(img.pixel(160, 120)), 0); // white, keyed out
        EXPECT_EQ(qAlpha(img.pixel(3, 3)), 255);
        EXPECT_LT(qGray(img.pixel(3, 3)), 10);
        // "フレームなし" ends with OK and no frame.
        FrameDialogRunner() = [](QDialog& dialog) {
            static_cast<TfrmSelectFrame&>(dialog).btnClear()->click();
            return dialog.result();
        };
        ASSERT_TRUE(SelectFrameFor(nullptr, &frame, alpha));
        EXPECT_FALSE(alpha);
        EXPECT_TRUE(frame.Graphic() == nullptr || frame.Graphic()->Empty());
        // Cancel leaves the picture as it is.
        frame.SetImageID("kept");
        FrameDialogRunner() = [](QDialog&) { return int(QDialog::Rejected); };
        EXPECT_FALSE(SelectFrameFor(nullptr, &frame, alpha));
        EXPECT_EQ(frame.ImageID(), "kept");
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FrameGalleryTest, AFrameThatFailsToLoadKeepsTheDialogOpen) {
    UseOwnData({{"Illust/IlstFram.dat", "[g]\nFolder=Data\\Illust\\F\nFile1=Bad.bmp\nFile2=../../x.bmp\n"},
                {"Illust/F/Bad.bmp", "BM not a bitmap"}});
    TfrmSelectFrame d;
    ASSERT_EQ(d.Browser()->Files().size(), 1u); // the name leading out of the folder is no entry
    d.Browser()->Browser()->SelectItem(0, true);
    d.show();
    EXPECT_FALSE(d.Accept());
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(Messages, (std::vector<std::string>{"イメージの読み込みに失敗しました"}));
    EXPECT_TRUE(d.FramePicture()->Graphic() == nullptr);
    d.reject();
}

TEST_F(FrameGalleryTest, MissingCataloguesAndFoldersShowTheWarning) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files;
    } cases[] = {
        {"no catalogue", {}},
        {"folder missing", {{"Illust/IlstFram.dat", "[g]\nFolder=Data\\Illust\\None\nFile1=a.bmp\n"}}},
        {"folder leading out", {{"Illust/IlstFram.dat", "[g]\nFolder=..\\..\\etc\nFile1=passwd\n"}}},
        {"absolute folder", {{"Illust/IlstFram.dat", "[g]\nFolder=/etc\nFile1=passwd\n"}}},
    };
    for (const Case& c : cases) {
        UseOwnData(c.Files);
        TfrmSelectFrame d;
        EXPECT_TRUE(d.Browser()->WarningShown()) << c.Name;
        EXPECT_FALSE(d.btnOK()->isEnabled()) << c.Name;
        EXPECT_TRUE(d.GetFrameFile().empty()) << c.Name;
        // "フレームなし" still ends the dialog.
        d.btnClear()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.Name;
        TfrmBackFrameEditor page;
        EXPECT_TRUE(page.WarningShown()) << c.Name;
        EXPECT_TRUE(page.ipEffect()->isHidden()) << c.Name;
        fs::remove_all(Scratch + "/own");
    }
}

TEST_F(FrameGalleryTest, BackFramePageChoosesAndTurnsItsFrames) {
    TfrmBackFrameEditor page;
    ASSERT_FALSE(page.WarningShown());
    const std::string folder = Data("BackGrnd/Frame/Simple") + "/";
    // Always the first genre.
    EXPECT_EQ(page.Files(), (std::vector<std::string>{folder + "Line.bmp", folder + "Corner.bmp",
                                                      folder + "Arch.bmp", folder + "Lace.bmp"}));
    EXPECT_EQ(page.GetBlendRatio(), 50);
    EXPECT_FALSE(page.btnRotato()->isEnabled());
    page.Browser()->SelectItem(0, true);
    EXPECT_TRUE(page.btnRotato()->isEnabled());
    ASSERT_EQ(page.GetFramePicture()->Width(), 210);
    const QImage upright = Pixels(page.GetFramePicture());
    page.cbShade()->click();
    const QImage soft = Pixels(page.GetFramePicture());
    EXPECT_NE(soft, upright);
    page.cbShade()->click();
    // A quarter turn turns the frame and the thumbnails; four bring both back.
    page.btnRotato()->click();
    EXPECT_EQ(page.Rotation(), 1);
    EXPECT_EQ(QSize(page.GetFramePicture()->Width(), page.GetFramePicture()->Height()), QSize(297, 210));
    TPictureEx thumb;
    page.MainPack()->GetImage(&thumb, 1);
    EXPECT_EQ(QSize(thumb.Width(), thumb.Height()), QSize(297, 210));
    EXPECT_EQ(page.Browser()->GetSelectedIndex(), 0);
    for (int i = 0; i < 3; ++i) page.btnRotato()->click();
    EXPECT_EQ(page.Rotation(), 0);
    EXPECT_EQ(Pixels(page.GetFramePicture()), upright);
    // "選択解除" removes the frame.
    page.btnBlendCancel()->click();
    EXPECT_TRUE(page.GetFramePicture()->Graphic() == nullptr || page.GetFramePicture()->Graphic()->Empty());
    EXPECT_FALSE(page.btnBlendCancel()->isEnabled());
}

TEST_F(FrameGalleryTest, BackFramePreviewBlendsTheColourOverTheFill) {
    TfrmBackFrameEditor page;
    page.resize(640, 420);
    TFaceInfo face;
    face.FaceRect = TRect{0, 0, 2100, 2970};
    page.SetFace(&face);
    TImageData data;
    QImage red(400, 560, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    TBitmap b;
    b.AssignImage(red);
    data.Picture()->SetGraphic(&b);
    page.SetImageData(&data);
    page.SetFrameColor(0xFF0000); // blue
    page.show();
    page.Browser()->SelectItem(0, true); // "Line": bright outside a band along the edge
    const auto shown = [&] {
        return page.ipEffect()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto at = [&](const QImage& img, double fx, double fy) {
        return QColor(img.pixel(int(img.width() * fx), int(img.height() * fy)));
    };
    page.SetBlendRatio(100);
    QImage img = shown();
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(double(img.width()) / img.height(), 2100.0 / 2970.0, 0.02); // the face's aspect
    EXPECT_GT(at(img, 0.5, 0.5).red(), 200);
    EXPECT_LT(at(img, 0.5, 0.5).blue(), 50);
    EXPECT_GT(at(img, 0.03, 0.5).blue(), 200);
    EXPECT_LT(at(img, 0.03, 0.5).red(), 50);
    // No frame colour at a ratio of 0; the fill was reduced once for all these steps.
    page.tbBlend()->setValue(0);
    img = shown();
    EXPECT_GT(at(img, 0.03, 0.5).red(), 200);
    EXPECT_EQ(page.Preview().FillReductions(), 1);
    // A change of the picture reaches the preview.
    red.fill(QColor(0, 255, 0));
    b.AssignImage(red);
    data.Picture()->SetGraphic(&b);
    img = shown();
    EXPECT_GT(at(img, 0.5, 0.5).green(), 200);
}

TEST_F(FrameGalleryTest, TheAdjustmentDialogOffersTheFramePageWithAColour) {
    TfrmImageDataEditor d;
    TFaceInfo face;
    face.FaceRect = TRect{0, 0, 1000, 1000};
    d.Configure(&face, false, false);
    EXPECT_FALSE(d.TabShown(3));
    d.SetFrameColor(0x00FF00);
    EXPECT_TRUE(d.TabShown(3));
    d.SetBlendRatio(30);
    EXPECT_EQ(d.GetBlendRatio(), 30);
    EXPECT_EQ(d.GetFrameColor(), 0x00FF00u);
    TPictureEx frame;
    frame.LoadFromFile(Data("BackGrnd/Frame/Simple/Line.bmp"));
    d.SetFramePicture(&frame);
    EXPECT_EQ(d.GetFramePicture()->Width(), 210);
}
