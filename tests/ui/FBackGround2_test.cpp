// The background designer through the designer list, over the generated background collection:
// Cancel changes and records nothing; OK takes the chosen background with the collection's tile
// flag as one "設定変更" record that undoes; the next edit opens on the fill's own background;
// "クリア" removes the picture and leaves a picture fill; a file is never tiled; other objects are
// not the designer's.
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULORect.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "tests/document/doshapes.h"
#include "tests/document/objtest.h"
#include "tests/ui/datafolder.h"
#include "ui/FBackGround2.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"
#include "ui/RegisterPropertyDialogs.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

class BackgroundDesigner : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        test::RegisterObjectsOnce();
        static const bool done =
            (RegisterImageBrowser(), RegisterBackgroundDesigner(), RegisterPropertyDialogs(), true);
        (void)done;
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        TfrmBackImageBrowser::ResetSharedState();
        UndoList().Clear();
        test::MakePixelPage(site, 2000, 2000);
        Back = new TLOBackImage(&site);
        Back->SetLogBounds(Rect(0, 0, 2000, 2000));
        site.AddDrawObject(Back);
        TColorSpec Solid;
        Solid.SetColor(0x3366CC);
        Back->SetFillColor(&Solid);
    }
    void TearDown() override {
        PickerRunner() = nullptr;
        UndoList().Clear();
        TDataFolderTest::TearDown();
    }
    static std::string Data(const std::string& Rel) {
        return fs::weakly_canonical(test::BinaryDir() + "/app/Data/" + Rel).string();
    }
    // Edits Back through the designer list with Run driving the picker; whether it was handled.
    bool Edit(std::function<void(TfrmBackground2&)> Run) {
        PickerRunner() = [Run](QDialog& D) {
            Run(dynamic_cast<TfrmBackground2&>(D));
            return D.result();
        };
        bool Handled = false;
        DesignerList().Edit(Back, &Handled);
        return Handled;
    }
    TColorSpec* Fill() const { return Back->FillColor(); }

    TDrawSite site{nullptr};
    TLOBackImage* Back = nullptr;
};

} // namespace

TEST_F(BackgroundDesigner, TakesTheBackgroundWithItsTileFlagAsOneRecord) {
    const std::string Dots = Data("BackGrnd/Pattern/Dots/Dots02.jpg");
    // Cancel: nothing changes, nothing is recorded.
    ASSERT_TRUE(Edit([](TfrmBackground2& D) { D.reject(); }));
    EXPECT_EQ(Fill()->StoredKind(), cskSolid);
    EXPECT_EQ(Fill()->Color(), 0x3366CCu);
    EXPECT_EQ(UndoList().Count(), 0);

    // OK on a tiled kind of the collection.
    ASSERT_TRUE(Edit([&](TfrmBackground2& D) {
        D.show();
        QApplication::processEvents();
        D.Backs()->SelectFile(Dots);
        ASSERT_TRUE(D.Accept());
    }));
    EXPECT_EQ(Fill()->Kind(), cskBitmap);
    EXPECT_TRUE(Fill()->Tile());
    EXPECT_EQ(Fill()->ImageData()->Picture()->ImageID(), Dots);
    QImage Expected(QString::fromStdString(Dots));
    EXPECT_EQ(Fill()->ImageData()->Picture()->Width(), Expected.width());
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    UndoList().Undo();
    EXPECT_EQ(Fill()->Kind(), cskSolid);
    EXPECT_FALSE(Fill()->Tile());
    UndoList().Redo();
    ASSERT_EQ(Fill()->Kind(), cskBitmap);

    // The next edit opens on the collection with the fill's background selected; "クリア" removes
    // the picture, the fill stays a picture fill (and so paints as a solid one).
    std::string Preselected;
    bool OnCollection = false;
    ASSERT_TRUE(Edit([&](TfrmBackground2& D) {
        Preselected = D.Backs()->GetSelectedFile();
        OnCollection = D.CurrentPage() == TPictureDialog::pgCollection;
        D.btnClear()->click();
    }));
    EXPECT_EQ(Preselected, Dots);
    EXPECT_TRUE(OnCollection);
    TGraphic* G = Fill()->ImageData()->Picture()->Graphic();
    EXPECT_TRUE(G == nullptr || G->Empty());
    EXPECT_EQ(Fill()->StoredKind(), cskBitmap);
    EXPECT_EQ(Fill()->Kind(), cskSolid);
    EXPECT_EQ(UndoList().Count(), 2);
}

TEST_F(BackgroundDesigner, AFileIsNotTiledAndOtherObjectsAreNotTheDesigners) {
    TColorSpec Tiled;
    Tiled.SetKind(cskBitmap);
    Tiled.SetTile(true);
    Tiled.ImageData()->Picture()->LoadFromFile(Data("BackGrnd/Pattern/Dots/Dots01.jpg"));
    Back->SetFillColor(&Tiled);
    const std::string File = Scratch + "/pics/own.png";
    fs::create_directories(Scratch + "/pics");
    QImage Own(40, 30, QImage::Format_RGB32);
    Own.fill(Qt::green);
    ASSERT_TRUE(Own.save(QString::fromStdString(File)));
    ASSERT_TRUE(Edit([&](TfrmBackground2& D) {
        D.SelectPage(TPictureDialog::pgFile);
        D.FileBrowser()->edtPath()->setText(QString::fromStdString(Scratch + "/pics/"));
        D.FileBrowser()->ReadFolder();
        D.FileBrowser()->Browser()->SetSelectedIndex(0);
        ASSERT_TRUE(D.Accept());
    }));
    EXPECT_FALSE(Fill()->Tile());
    EXPECT_EQ(Fill()->ImageData()->Picture()->Width(), 40);
    EXPECT_EQ(Fill()->ImageData()->Picture()->ImageID(), File);
    EXPECT_EQ(UndoList().Count(), 1);

    FBackGround2::TDOImageEditor Designer;
    TLORect Box(&site);
    TLOImage Image(&site);
    bool Cancelled = true;
    EXPECT_FALSE(Designer.Edit(&Box, Cancelled));
    EXPECT_FALSE(Designer.Edit(&Image, Cancelled));
    EXPECT_TRUE(Cancelled);
}
