// The image import frame over a test plug-in of image servers: the list shows the servers, "取得"
// places the handed-over picture fitted into the page as one undo step "インポート", a server
// without a picture changes nothing, a bitmap beyond the pixel budget and a failing server raise.
#include "ui/FImageImport.h"

#include "document/RegisterDocument.h"
#include "document/UAction.h"
#include "document/UDSNotifyCatcher.h"
#include "document/UDrawSite.h"
#include "document/objects/ULOImage.h"
#include "framework/UAppFrame.h"
#include "framework/UPluginHost.h"
#include "imaging/RegisterImaging.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>

using namespace pemtrix;

TEST(ImageImportFrame, PlacesWhatTheChosenServerHandsOver) {
    RegisterImaging();
    RegisterDocument();
    TAppFrame frame;
    frame.AssignStoredValues();
    frame.Loaded();
    TInterfacePtr<IOCClientV1> host(new TOCAppFrameClient);
    TPluginList servers(CATID_ImageServer);
    servers.ScanFolder(QCoreApplication::applicationDirPath().toStdString() + "/ImagePlugins", host.Get());
    ASSERT_EQ(servers.GetCount(), 4);

    TDrawSite site(nullptr);
    site.Scaler()->SetUnitDPI(254);
    site.SetLogSize(1000, 800); // smaller than the picture at its own size
    TframeImageImport import;
    import.SetServerList(&servers);
    import.Catcher()->SetDrawSite(&site);
    ASSERT_EQ(import.ComboBox1()->count(), 4);
    EXPECT_EQ(import.ComboBox1()->currentText(), "テスト画像");
    UndoList().Clear();

    ASSERT_TRUE(import.Import());
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* image = dynamic_cast<TLOImage*>(site.DrawObjects(0));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->Selected());
    EXPECT_LE(image->Width(), 1000);
    EXPECT_LE(image->Height(), 800);
    EXPECT_NEAR(double(image->Width()) / image->Height(), 1.5, 0.02);
    EXPECT_EQ(image->ImageData()->Picture()->Width(), 300);
    EXPECT_EQ(UndoList().UndoCaption(), "インポート");
    UndoList().Undo();
    EXPECT_EQ(site.DrawObjectCount(), 0);

    import.ComboBox1()->setCurrentIndex(1); // no picture now
    EXPECT_FALSE(import.Import());
    import.ComboBox1()->setCurrentIndex(2); // a header of 60000 x 60000 pixels
    EXPECT_THROW(import.Import(), Exception);
    import.ComboBox1()->setCurrentIndex(3); // a failing server
    EXPECT_THROW(import.Import(), Exception);
    EXPECT_EQ(site.DrawObjectCount(), 0);
    import.Catcher()->SetDrawSite(nullptr);
    UndoList().Clear();
}
