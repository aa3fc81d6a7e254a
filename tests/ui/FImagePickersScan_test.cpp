// The photo picker's scanner page over the scanner library's test backend: "取り込み" opens the
// selection box, then the acquisition window whose source dialog scans; the picture stored is the
// scan, pixel for pixel as scanimage gives it, with source kind 2.
#include "document/RegisterDocument.h"
#include "framework/controls/UPanels.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "platform/formats/Graphic.h"
#include "tests/imaging/sanetest.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

// Answers the picker's dialogs by code instead of by hand. The suite registers the classes and
// prepares the scanner backend once, keeping the backend's configuration in sConfig for a later
// reference scan. The test installs a PickerRunner, which SelectImageByKind calls with the open
// dialog; inside it, handlers for the two nested dialogs are set before the click that opens them.
// Results are noted in locals and checked after the picker has returned.
class PickerScan : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterImageBrowser();
        sConfig = test::UseSaneTestBackend();
    }
    void TearDown() override {
        // The runner holds references to locals of the finished test, so it must not stay behind
        // for a later one to call.
        PickerRunner() = nullptr;
        TwainManager().UnloadDSM();
        TDataFolderTest::TearDown();
    }
    static std::string sConfig;
};
std::string PickerScan::sConfig;

} // namespace

TEST_F(PickerScan, ThePhotoPickerTakesTheScan) {
    bool Listed = false, Taken = false;
    PickerRunner() = [&](QDialog& D) {
        auto& P = dynamic_cast<TfrmCalendarPhoto&>(D);
        test::WhenModal<TfrmScanSelect>([&Listed](TfrmScanSelect* Box) {
            Listed = Box->lstSources->count() >= 2;
            Box->lstSources->setCurrentRow(0);
            Box->btnOK->click();
        });
        test::WhenSourceDialog([](TfrmScanSource* Source) {
            auto* Mode = Source->findChild<QComboBox*>("mode");
            ASSERT_TRUE(Mode);
            Mode->setCurrentText("Color");
            // setCurrentText does not emit textActivated, which Qt keeps for a user's choice, so
            // the signal is sent by hand.
            emit Mode->textActivated("Color");
            test::SetScanOption("test-picture", "Color pattern");
            test::SetScanOption("resolution", "25");
            Source->btnScan->click();
        });
        P.btnTwain()->click();
        Taken = P.CanAccept();
        P.Accept();
        return D.result();
    };
    TImageData Image;
    TImagePickKind Kind{4, 2};
    ASSERT_TRUE(SelectImageByKind(&Image, Kind, false));
    EXPECT_TRUE(Listed);
    EXPECT_TRUE(Taken);
    EXPECT_EQ(Kind.SourceKind, 2);
    EXPECT_TRUE(Messages.empty());
    ASSERT_TRUE(Image.Picture()->Graphic());
    const QImage Scanned = Image.Picture()->Graphic()->ToImage().convertToFormat(QImage::Format_RGB32);
    // The reference scan must use the same mode, pattern and resolution as set in the dialog
    // above; a largest difference of 0 means every pixel matches.
    EXPECT_EQ(
        test::MaxDifference(Scanned, test::ScanImage(sConfig, "--mode Color --test-picture 'Color pattern' "
                                                              "--resolution 25")),
        0);
    EXPECT_FALSE(TwainManager().SourceOpen());
}
