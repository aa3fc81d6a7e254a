// The scanner and plug-in pages of the four picture pickers: a scan taken on the scanner page (the
// scanner import replaced by a fake) and a picture of the test plug-in's image server are what the
// entry point stores, with source kinds 2 and 3; a cancelled scan leaves nothing to take; without
// the scanner library the error is reported and the page stays empty.
#include "document/RegisterDocument.h"
#include "framework/UPluginHost.h"
#include "framework/controls/UPanels.h"
#include "imaging/FPluginImport.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "imaging/UTwain.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"

#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

// One row per picker. PickerKind goes into the request for SelectImageByKind, Dialog is the object
// name expected on the dialog that opens, and ReturnsKind gates the checks on the opening page and
// the returned source kind.
struct TPickerCase {
    uint8_t PickerKind;
    const char* Dialog;
    bool ReturnsKind; // the illustration and photo pickers give the source kind back
};
const TPickerCase kPickers[] = {
    {2, "frmIllust2", true},
    {4, "frmCalendarPhoto", true},
    {1, "frmBackground2", false},
    {0, "frmSelectUserImage", false},
};

class PickerSources : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterImageBrowser();
    }
    // The base fixture is set up first, then the state shared between browser instances is reset,
    // so that no test starts from a selection left by an earlier one.
    void SetUp() override {
        TDataFolderTest::SetUp();
        TfrmPluginImprt::ResetSharedState();
        TfrmBackImageBrowser::ResetSharedState();
    }
    // The installed lambdas capture locals of the test body by reference. Clearing both hooks
    // keeps a later test from calling into variables that no longer exist.
    void TearDown() override {
        PickerRunner() = nullptr;
        ScannerImport() = nullptr;
        TDataFolderTest::TearDown();
    }
    // Samples the centre pixel, e.g. (20, 15) of a 40 x 30 image, which is enough to tell the
    // one-coloured test pictures apart. P must hold a graphic.
    static QColor Middle(TPicture* P) {
        const QImage I = P->Graphic()->ToImage();
        return QColor(I.pixel(I.width() / 2, I.height() / 2));
    }
};

} // namespace

TEST_F(PickerSources, EveryPickerTakesAScanFromItsScannerPage) {
    for (const TPickerCase& C : kPickers) {
        // Counted afresh for each picker, so that every dialog meets the cancelled scan first and
        // the delivered one second.
        int Calls = 0;
        // The first scan is cancelled in the selection box, the second delivers a blue image.
        ScannerImport() = [&Calls](QWidget*, TPicture* Into) {
            if (++Calls == 1) return false;
            TBitmap B;
            B.SetPixelFormat(pf24bit);
            B.SetSize(40, 30);
            B.Canvas()->Brush()->SetColor(0xFF0000); // blue in the BGR order of colours
            B.Canvas()->FillRect(Rect(0, 0, 40, 30));
            Into->SetGraphic(&B);
            return true;
        };
        std::string Opened;
        // Both start at the opposite of what is expected, so a runner that was never called can't
        // pass the checks.
        bool OpenedOnScanner = false, TakenAfterCancel = true;
        PickerRunner() = [&](QDialog& D) {
            auto& P = dynamic_cast<TPictureDialog&>(D);
            Opened = D.objectName().toStdString();
            // Read before SelectPage, which would otherwise hide on which page the dialog came up.
            OpenedOnScanner = P.CurrentPage() == TPictureDialog::pgTwain;
            P.SelectPage(TPictureDialog::pgTwain);
            EXPECT_TRUE(P.btnTwain()->isEnabled());
            P.btnTwain()->click();
            // Recorded between the two clicks: the first scan has returned false with Into
            // untouched, so there must be nothing to accept yet.
            TakenAfterCancel = P.CanAccept();
            P.btnTwain()->click();
            P.Accept();
            return D.result();
        };
        TImageData Image;
        TImagePickKind Kind{C.PickerKind, 2};
        ASSERT_TRUE(SelectImageByKind(&Image, Kind, false)) << C.Dialog;
        EXPECT_EQ(Opened, C.Dialog);
        EXPECT_FALSE(TakenAfterCancel) << C.Dialog;
        EXPECT_EQ(Calls, 2) << C.Dialog;
        EXPECT_EQ(Image.Picture()->Width(), 40) << C.Dialog;
        EXPECT_EQ(Middle(Image.Picture()), QColor(0, 0, 255)) << C.Dialog;
        if (C.ReturnsKind) {
            EXPECT_TRUE(OpenedOnScanner) << C.Dialog; // source kind 2 opens the scanner page
            EXPECT_EQ(Kind.SourceKind, 2) << C.Dialog;
        }
    }
}

TEST_F(PickerSources, EveryPickerDocksThePluginPageAndTakesItsPicture) {
    // Declared before Servers and therefore destroyed after it, so the host outlives the plug-in
    // list that was scanned with it.
    TInterfacePtr<IOCClientV1> Host(new TOCAppFrameClient);
    TPluginList Servers(CATID_ImageServer);
    Servers.ScanFolder(test::BinaryDir() + "/tests/ui/ImagePlugins", Host.Get());
    ASSERT_EQ(Servers.GetCount(), 4);
    for (const TPickerCase& C : kPickers) {
        bool TabHidden = false, Docked = false, OpenedOnPlugin = false, EmptyFirst = false;
        PickerRunner() = [&](QDialog& D) {
            auto& P = dynamic_cast<TPictureDialog&>(D);
            // Looks at the last tab while this runner has not yet handed over a server list; the
            // page can still be selected by code below.
            TabHidden = !P.TabbedPanel1()->isTabVisible(P.TabbedPanel1()->count() - 1);
            Docked =
                P.PluginPage()->parentWidget() && P.PluginPage()->parentWidget()->objectName() == "pnlPlugin";
            OpenedOnPlugin = P.CurrentPage() == TPictureDialog::pgPlugin;
            P.SelectPage(TPictureDialog::pgPlugin);
            // Must be taken before the server runs, as afterwards the page holds a picture.
            EmptyFirst = !P.CanAccept();
            // The list has to be in place before the click. No server is chosen here, so the
            // page's initial choice supplies the picture, 300 pixels wide and red in the middle.
            P.PluginPage()->SetServerList(&Servers);
            P.PluginPage()->btnExecPlugin()->click();
            P.Accept();
            return D.result();
        };
        TImageData Image;
        TImagePickKind Kind{C.PickerKind, 3};
        ASSERT_TRUE(SelectImageByKind(&Image, Kind, false)) << C.Dialog;
        EXPECT_TRUE(TabHidden) << C.Dialog;
        EXPECT_TRUE(Docked) << C.Dialog;
        EXPECT_TRUE(EmptyFirst) << C.Dialog;
        EXPECT_EQ(Image.Picture()->Width(), 300) << C.Dialog;
        EXPECT_EQ(Middle(Image.Picture()), QColor(255, 0, 0)) << C.Dialog;
        if (C.ReturnsKind) {
            EXPECT_TRUE(OpenedOnPlugin) << C.Dialog;
            EXPECT_EQ(Kind.SourceKind, 3) << C.Dialog;
        }
    }
    // Checked once after the loop, so a message from any of the four pickers fails the test.
    EXPECT_TRUE(Messages.empty());
}

// No scanner fake is installed here, so the click takes the regular import path. The dialog is
// built directly, without the entry point or a runner.
TEST_F(PickerSources, AMissingScannerLibraryIsReportedAndThePageStaysEmpty) {
    // Unloads first, so that a library loaded earlier can't serve the scan in place of the missing
    // one named below.
    TwainManager().UnloadDSM();
    const std::string Library = TScanLibrary::Instance().FileName();
    TScanLibrary::Instance().SetFileName("libsane-not-there.so.9");
    TfrmSelectUserImage D;
    D.SelectPage(TPictureDialog::pgTwain);
    D.btnTwain()->click();
    // Put back before the first assertion: a failing ASSERT leaves the function at once, and the
    // shared instance would keep the wrong name for later tests.
    TScanLibrary::Instance().SetFileName(Library);
    // Fatal on purpose, since the next lines index Messages[0]. Both texts are expected within
    // that single message, the general one and its cause.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("TWAINでエラーが発生しました"), std::string::npos) << Messages[0];
    EXPECT_NE(Messages[0].find("TWAINドライバが見つかりません"), std::string::npos) << Messages[0];
    EXPECT_FALSE(D.CanAccept());
}
