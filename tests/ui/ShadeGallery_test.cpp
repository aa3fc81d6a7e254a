// The shade gallery and the shade figure selector offscreen over the generated data folder: the
// catalogue and its IDs as drawn by the generator, the ID captions and search, the blurred-edge
// choice that needs its check box enabled, the preset by a figure's identity, OK loading the chosen
// mask, and the warning without a catalogue.
#include "document/RegisterDocument.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UPictureEX.h"
#include "papers/UTemplateList.h"
#include "platform/graphics/Bitmap.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/FShadeGallery.h"
#include "ui/UFrameGallery.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

class ShadeGalleryTest : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterImageBrowser();
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        TfrmShadeGalleryBrowser::ResetSharedState();
        ShadeDialogRunner() = nullptr;
    }
    void TearDown() override {
        ShadeDialogRunner() = nullptr;
        TDataFolderTest::TearDown();
    }
    static std::string Data(const std::string& Rel) {
        return fs::weakly_canonical(test::BinaryDir() + "/app/Data/" + Rel).string();
    }
    static std::string Canonical(const std::string& Path) { return fs::weakly_canonical(Path).string(); }
};

TEST_F(ShadeGalleryTest, TheGeneratedCatalogueNamesItsMasksAndTheirIDs) {
    const TShadeList list = TShadeList::FromFile(Data("Shade/Shade.dat"));
    ASSERT_EQ(list.Captions(), (std::vector<std::string>{"基本図形", "飾り図形"}));
    TImageIDList ids(Data("Shade/Shade.ids"));
    int shaded = 0, single = 0;
    for (int g = 0; g < list.GetCount(); ++g) {
        const TShadeInfo* info = list.GetInfo(g);
        const std::string folder = LocateCatalogueFolder(info->Folder);
        ASSERT_FALSE(folder.empty()) << info->Folder;
        for (const TShadeFile& f : info->Files) {
            for (const std::string& name : {f.Listed, f.Plain, f.Shaded}) {
                if (name.empty()) continue;
                // Grey-level masks: black corners, a white shape.
                TBitmap b;
                b.LoadFromFile(folder + name);
                const QImage img = b.ToImage();
                int brightest = 0;
                for (int y = 0; y < img.height(); y += 3)
                    for (int x = 0; x < img.width(); x += 3)
                        brightest = std::max(brightest, qGray(img.pixel(x, y)));
                EXPECT_EQ(qGray(img.pixel(0, 0)), 0) << name;
                EXPECT_EQ(qGray(img.pixel(img.width() - 1, img.height() - 1)), 0) << name;
                EXPECT_GT(brightest, 200) << name;
            }
            shaded += f.HasShaded();
            single += !f.HasShaded();
            const std::string id = ids.GetIDOfFile(folder + f.Listed);
            EXPECT_EQ(id.size(), 4u) << f.Listed;
            EXPECT_EQ(Canonical(LocateCatalogueFile(ids.GetFileOfID(id) + ".*")),
                      Canonical(folder + f.Listed));
        }
    }
    EXPECT_GE(shaded, 6);
    EXPECT_GE(single, 1);
}

TEST_F(ShadeGalleryTest, EntriesAreCaptionedByTheirIDsAndFoundByThem) {
    TfrmShadeGalleryBrowser gallery(nullptr);
    ASSERT_FALSE(gallery.WarningShown());
    EXPECT_TRUE(gallery.cbShade()->isEnabled());
    EXPECT_FALSE(gallery.pnlImageID()->isHidden());
    ASSERT_FALSE(gallery.Browser()->Items().empty());
    EXPECT_EQ(gallery.Browser()->Items()[0].Full, "SH01");
    // The search button wants four characters.
    gallery.edtImageID()->setText("FA0");
    EXPECT_FALSE(gallery.btnImageID()->isEnabled());
    gallery.edtImageID()->setText("FA03");
    ASSERT_TRUE(gallery.btnImageID()->isEnabled());
    gallery.btnImageID()->click();
    EXPECT_EQ(gallery.cmbGenre()->currentIndex(), 1);
    EXPECT_EQ(gallery.SelectedEntry(), 2);
    // Fancy03 has no blurred edge: the box goes off and its plain mask is used even when checked.
    EXPECT_FALSE(gallery.cbShade()->isEnabled());
    gallery.cbShade()->setChecked(true);
    EXPECT_EQ(Canonical(gallery.GetSelectedShadeFile()), Data("Shade/Fancy/Fancy03.bmp"));
    gallery.SelectFile(Data("Shade/Fancy/Fancy01.bmp"));
    EXPECT_TRUE(gallery.cbShade()->isEnabled());
    EXPECT_EQ(Canonical(gallery.GetSelectedShadeFile()), Data("Shade/Fancy/Fancy01S.bmp"));
    // An unknown ID says so and leaves the selection.
    gallery.edtImageID()->setText("ZZ99");
    gallery.btnImageID()->click();
    EXPECT_EQ(Messages, std::vector<std::string>{"「ZZ99」は見つかりませんでした"});
    EXPECT_EQ(gallery.SelectedEntry(), 0);
}

TEST_F(ShadeGalleryTest, TheSelectorPresetsByIdentityAndLoadsTheChosenMask) {
    // A mask loaded from the gallery before: its identity selects its entry again.
    TPictureEx mask;
    mask.SetImageID(Data("Shade/Basic/Shade04S.bmp"));
    std::string preset;
    ShadeDialogRunner() = [&](QDialog& d) {
        auto& s = static_cast<TfrmShadeSelecter&>(d);
        preset = std::to_string(s.Gallery()->cmbGenre()->currentIndex()) + "/" +
                 std::to_string(s.Gallery()->SelectedEntry());
        EXPECT_TRUE(s.btnOK()->isEnabled());
        s.Gallery()->SelectFile(Data("Shade/Basic/Shade02.bmp"));
        s.Gallery()->cbShade()->setChecked(false);
        s.btnOK()->click();
        return s.result();
    };
    EXPECT_TRUE(SelectShadeFigure(nullptr, &mask));
    EXPECT_EQ(preset, "0/3");
    EXPECT_EQ(Canonical(mask.ImageID()), Data("Shade/Basic/Shade02.bmp"));
    ASSERT_NE(mask.Graphic(), nullptr);
    EXPECT_EQ(mask.Width(), 180);
    // Cancel leaves the picture alone.
    ShadeDialogRunner() = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(SelectShadeFigure(nullptr, &mask));
    EXPECT_EQ(Canonical(mask.ImageID()), Data("Shade/Basic/Shade02.bmp"));
}

TEST_F(ShadeGalleryTest, WithoutItsCatalogueTheGalleryWarnsAndOKStaysOff) {
    UseProgramFolder(Scratch + "/empty");
    TfrmShadeSelecter selecter;
    EXPECT_TRUE(selecter.Gallery()->WarningShown());
    EXPECT_FALSE(selecter.btnOK()->isEnabled());
    EXPECT_FALSE(selecter.Accept());
    EXPECT_TRUE(selecter.Gallery()->pnlImageID()->isHidden());
}

} // namespace
