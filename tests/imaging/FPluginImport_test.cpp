// The plug-in page over the test plug-in of image servers (one hands over a 300 x 200 red bitmap,
// one has no picture, one writes a 60000 x 60000 header, one fails): the list, the picture shown,
// failures leaving the picture as it was, the entry remembered for the run, and the warning when
// there are no plug-ins.
#include "imaging/FPluginImport.h"

#include "framework/UAppFrame.h"
#include "framework/UPluginHost.h"
#include "framework/controls/UPanels.h"
#include "imaging/RegisterImaging.h"
#include "platform/formats/Graphic.h"
#include "platform/storage/CompoundFileError.h"
#include "tests/testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

// An enumerator listing only the first Count servers of the test plug-in, as a plug-in folder
// of an older installation would.
class TShortEnumerator final : public IOCServerEnumerator {
public:
    explicit TShortEnumerator(const TPluginList& Full, int Count) : Full(Full), Count(Count) {}
    int32_t QueryInterface(const TGUID&, void** obj) override {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    int32_t _AddRef() override { return 1; }
    int32_t _Release() override { return 1; }
    int32_t SetClient(IOCClientV1*) override { return S_OK; }
    int32_t Reserved() override { return S_OK; }
    int32_t GetCount(int32_t* N) override {
        *N = Count;
        return S_OK;
    }
    int32_t GetCLSID(int32_t I, TGUID* CLSID) override {
        *CLSID = Full.Server(I).CLSID;
        return S_OK;
    }
    int32_t GetCategory(int32_t I, TGUID* Category) override {
        *Category = Full.Server(I).Category;
        return S_OK;
    }
    int32_t GetName(int32_t I, char16_t** Name) override {
        *Name = AllocPluginText(Full.Server(I).Name);
        return S_OK;
    }

private:
    const TPluginList& Full;
    int Count;
};

class PluginPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImaging(); }
    void SetUp() override {
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Messages.push_back(M);
            return mrOk;
        };
        TfrmPluginImprt::ResetSharedState();
        TInterfacePtr<IOCClientV1> Host(new TOCAppFrameClient);
        Servers.ScanFolder(test::BinaryDir() + "/tests/ui/ImagePlugins", Host.Get());
        ASSERT_EQ(Servers.GetCount(), 4);
    }
    static QColor Pixel(TPicture* P, int X, int Y) { return QColor(P->Graphic()->ToImage().pixel(X, Y)); }

    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Messages;
    TPluginList Servers{CATID_ImageServer};
};

} // namespace

TEST_F(PluginPage, ShowsWhatTheServerHandsOverAndKeepsItThroughFailures) {
    TfrmPluginImprt Page;
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.SetServerList(&Servers);
    ASSERT_EQ(Page.cmbPlugins()->count(), 4);
    EXPECT_EQ(Page.cmbPlugins()->itemText(0), "テスト画像");
    EXPECT_EQ(Page.cmbPlugins()->currentIndex(), 0);
    EXPECT_TRUE(Page.btnExecPlugin()->isEnabled());
    EXPECT_TRUE(Page.pnlWarning()->isHidden());
    EXPECT_FALSE(Page.HasImage());

    Page.btnExecPluginClick();
    ASSERT_TRUE(Page.HasImage());
    EXPECT_EQ(Page.GetPicture()->Width(), 300);
    EXPECT_EQ(Page.GetPicture()->Height(), 200);
    EXPECT_EQ(Pixel(Page.GetPicture(), 150, 100), QColor(255, 0, 0));

    // No picture now, a header beyond the pixel budget, a failing server: the picture stays.
    struct Case {
        int Index;
        bool Raises;
    } Cases[] = {{1, false}, {2, true}, {3, true}};
    for (const Case& C : Cases) {
        Page.cmbPlugins()->setCurrentIndex(C.Index);
        if (C.Raises)
            EXPECT_THROW(Page.btnExecPluginClick(), Exception) << C.Index;
        else
            EXPECT_NO_THROW(Page.btnExecPluginClick()) << C.Index;
        ASSERT_TRUE(Page.HasImage()) << C.Index;
        EXPECT_EQ(Page.GetPicture()->Width(), 300) << C.Index;
    }
    // The failing server's error is a plug-in failure code, reported when the button is pressed.
    try {
        Page.btnExecPluginClick();
        ADD_FAILURE() << "no failure";
    } catch (const EOleSysError& E) {
        EXPECT_EQ(E.ErrorCode(), E_FAIL);
    }
    Page.btnExecPlugin()->click();
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(PluginPage, TheChosenEntryIsKeptForTheRunAndTheShownEntryRuns) {
    {
        TfrmPluginImprt Page;
        Page.setAttribute(Qt::WA_DeleteOnClose, false);
        Page.SetServerList(&Servers);
        Page.cmbPlugins()->setFocus();
        QTest::keyClick(Page.cmbPlugins(), Qt::Key_End); // the user picks the last entry
        EXPECT_EQ(TfrmPluginImprt::RememberedIndex(), 3);
        Page.cmbPlugins()->setCurrentIndex(1); // set by code: not a choice of the user
        EXPECT_EQ(TfrmPluginImprt::RememberedIndex(), 3);
    }
    TfrmPluginImprt Again;
    Again.setAttribute(Qt::WA_DeleteOnClose, false);
    Again.SetServerList(&Servers);
    EXPECT_EQ(Again.cmbPlugins()->currentIndex(), 3);

    // Only two servers now: the first is shown, the remembered entry is kept, and the button runs
    // the entry shown (the picture server), not the remembered one beyond the list.
    TPluginList Two(CATID_ImageServer);
    TShortEnumerator Enumerator(Servers, 2);
    Two.AddServers(Servers.Server(0).LibraryPath, &Enumerator);
    ASSERT_EQ(Two.GetCount(), 2);
    TfrmPluginImprt Short;
    Short.setAttribute(Qt::WA_DeleteOnClose, false);
    Short.SetServerList(&Two);
    EXPECT_EQ(Short.cmbPlugins()->currentIndex(), 0);
    EXPECT_EQ(TfrmPluginImprt::RememberedIndex(), 3);
    Short.btnExecPlugin()->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Short.HasImage());
}

TEST_F(PluginPage, WithoutPluginsTheWarningStandsInForTheList) {
    TPluginList None(CATID_ImageServer);
    TInterfacePtr<IOCClientV1> Host(new TOCAppFrameClient);
    None.ScanFolder(test::ScratchDir() + "/no-plugins", Host.Get());
    TfrmPluginImprt Page;
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.SetServerList(&None);
    EXPECT_FALSE(Page.pnlWarning()->isHidden());
    EXPECT_EQ(Page.pnlWarning()->text().split('\n'),
              QStringList({"画像生成プラグインが見つかりません", "", "「PLUGINS」フォルダに必要なDLLファイル",
                           "があるか確認してください。"}));
    EXPECT_EQ(Page.pnlWarning()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_FALSE(Page.cmbPlugins()->isEnabled());
    EXPECT_FALSE(Page.btnExecPlugin()->isEnabled());
    Page.btnExecPluginClick();
    EXPECT_FALSE(Page.HasImage());
    // Without a data module and without a list there are no plug-ins either.
    TfrmPluginImprt Bare;
    Bare.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(Bare.pnlWarning()->isHidden());
}
