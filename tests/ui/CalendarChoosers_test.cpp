// The calendar editor's style and background choosers over the generated data folder, with the
// real thumbnail browser and with a stand-in whose selection the test sets: OK applies the chosen
// style or background to the working copy, Cancel leaves it byte for byte as it was; through the
// designer list a chosen style reaches the block only with the editor's OK, in one undoable record,
// at the block's own place; a style document that cannot be read changes nothing and says why.
#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/ULOCalendar.h"
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/doshapes.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/UPropertyEdit.h"
#include "ui/calendar/FCalStyleSelector.h"
#include "ui/calendar/FCalendarEditSimple.h"
#include "ui/calendar/RegisterCalendarDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// A browser whose selection the test sets, as a user's click would.
class TFakeBrowser : public QWidget, public TImageBrowserOps {
public:
    explicit TFakeBrowser(QWidget* Owner) : QWidget(Owner) {}
    QWidget* Widget() override { return this; }
    void SetImagePack(TImagePack*) override {}
    void SetThumbnailSize(int S) override { Size = S; }
    int GetThumbnailSize() override { return Size; }
    void SetBackColor(TColor) override {}
    void SetReportView(bool) override {}
    bool IsReportView() override { return false; }
    void SetBackgroundLoading(bool) override {}
    void LoadItemsFromPack() override { Selected = -1; }
    void SetItemCaptions(const std::vector<std::string>& C) override {
        Captions = C;
        Selected = -1;
    }
    int GetSelectedIndex() override { return Selected; }
    void SetSelectedIndex(int I) override { Selected = I < 0 ? -1 : I; }
    void SetDblClickAction(QAction* A) override { Dbl = A; }
    void SetClickAction(QAction* A) override { Click = A; }
    void SetOnGetFileName(std::function<std::string(int)>) override {}
    void SetFrameColor(TColor) override {}
    void SetHideSelectionFrame(bool) override {}
    void SetThumbTransparentColor(TColor) override {}

    int Size = 0, Selected = -1;
    std::vector<std::string> Captions;
    QAction *Dbl = nullptr, *Click = nullptr;
};

// Clicks item Index of a docked browser, then double-clicks it when Open.
void PickItem(TImageBrowserOps* Ops, int Index, bool Open) {
    if (auto* Fake = dynamic_cast<TFakeBrowser*>(Ops)) {
        Fake->Selected = Index;
        if (Fake->Click) Fake->Click->trigger();
        if (Open && Fake->Dbl) Fake->Dbl->trigger();
        return;
    }
    auto* Real = dynamic_cast<TfrmImageBrowser*>(Ops);
    ASSERT_NE(Real, nullptr);
    QApplication::processEvents(); // laid out
    TThumbnailView* View = Real->ThumbnailView();
    const QPoint At = View->ItemRect(Index).center();
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, At);
    if (Open) QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, At);
}

// Runs Script on the modal dialog of type D that the next call opens.
template <class D> void OnModal(std::function<void(D*)> Script) {
    QTimer::singleShot(0, [Script] {
        auto* Dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(Dialog, nullptr);
        Script(Dialog);
        if (Dialog->isVisible()) Dialog->reject();
    });
}

class CalendarChoosers : public test::TDataFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite() {
        test::RegisterCalendarOnce();
        static const bool Done = (RegisterPropertyDialogs(), RegisterCalendarDialogs(), true);
        (void)Done;
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        if (GetParam())
            SetImageBrowserFactory(
                [](QWidget* Owner) -> TImageBrowserOps* { return new TFakeBrowser(Owner); });
        else
            RegisterImageBrowser();
        Block = std::make_unique<TLOCalendar>(nullptr);
        Block->SetLogBounds(TRect{300, 400, 2100, 1600});
        Block->SetYear(2003);
        Block->SetMonth(1);
        Block->SetMonthOrigin(13);
    }
    void TearDown() override {
        RegisterImageBrowser();
        TDataFolderTest::TearDown();
    }
    std::unique_ptr<TLOCalendar> Block;
};

TEST_P(CalendarChoosers, TheStyleSelectorAppliesAStyleOnlyOnOK) {
    TfrmCalendarEditSimple Page;
    Page.SetCalendar(Block.get(), false);
    ASSERT_TRUE(Page.btnCalStyle()->isEnabled());
    const std::string Before = ObjectStreamBytes(Page.Working());

    OnModal<TfrmCalStyleSelector>([](TfrmCalStyleSelector* S) {
        EXPECT_EQ(S->windowTitle(), QStringLiteral("カレンダースタイルの選択"));
        EXPECT_TRUE(S->btnCross()->isChecked());
        EXPECT_EQ(S->Browser()->Captions().front(), "標準1");
        EXPECT_FALSE(S->actOK()->isEnabled()); // nothing selected yet
        PickItem(S->Browser()->Browser(), 1, false);
        EXPECT_TRUE(S->actOK()->isEnabled());
        S->btnCancel()->click();
    });
    Page.btnCalStyle()->click();
    EXPECT_EQ(ObjectStreamBytes(Page.Working()), Before);

    OnModal<TfrmCalStyleSelector>([](TfrmCalStyleSelector* S) {
        S->btnVert()->click(); // the vertical styles, for a sample of that kind
        ASSERT_EQ(S->Browser()->Captions().size(), 4u);
        EXPECT_EQ(S->Browser()->Captions()[2], "縦3");
        EXPECT_FALSE(S->actOK()->isEnabled()); // the new list has no selection
        PickItem(S->Browser()->Browser(), 1, true);
        EXPECT_FALSE(S->isVisible()); // the double click confirmed
        EXPECT_EQ(S->result(), QDialog::Accepted);
    });
    Page.btnCalStyle()->click();
    const TLOCalendar* W = Page.Working();
    EXPECT_EQ(W->Kind(), ckVertical);
    EXPECT_EQ(W->lnColor(), 0x8A6D3Bu); // the second style's line colour
    EXPECT_EQ(W->Year(), 2003);
    EXPECT_EQ(W->Month(), 1);
    EXPECT_EQ(W->MonthOrigin(), 13);
    EXPECT_EQ(W->Width(), 1800);
    EXPECT_EQ(W->Height(), 1200);
    EXPECT_EQ(Page.nbkCalOption()->currentIndex(), 1); // the controls show the new kind
    TLOCalendar* R = Page.GetResult();
    EXPECT_EQ((TRect{R->Left(), R->Top(), R->Left() + R->Width(), R->Top() + R->Height()}),
              (TRect{300, 400, 2100, 1600}));
}

TEST_P(CalendarChoosers, TheBackgroundSelectorSetsPictureAndInsetOnlyOnOK) {
    TfrmCalendarEditSimple Page;
    Page.SetCalendar(Block.get(), false);
    ASSERT_TRUE(Page.btnCalBackGround()->isEnabled());
    const std::string Before = ObjectStreamBytes(Page.Working());

    OnModal<TfrmCalendarBackSelector>([](TfrmCalendarBackSelector* S) {
        PickItem(S->Browser()->Browser(), 0, false);
        S->findChild<QPushButton*>("btnCancel")->click();
    });
    Page.btnCalBackGround()->click();
    EXPECT_EQ(ObjectStreamBytes(Page.Working()), Before);

    OnModal<TfrmCalendarBackSelector>([](TfrmCalendarBackSelector* S) {
        QComboBox* Genre = S->Browser()->cmbGenre();
        ASSERT_EQ(Genre->count(), 2);
        Genre->setCurrentIndex(1); // "ストライプ": 6 % each way
        emit Genre->activated(1);
        PickItem(S->Browser()->Browser(), 1, true);
        EXPECT_EQ(S->result(), QDialog::Accepted);
    });
    Page.btnCalBackGround()->click();
    const TLOCalendar* W = Page.Working();
    EXPECT_EQ(W->CalRectLeft(), 600);
    EXPECT_EQ(W->CalRectRight(), 600);
    EXPECT_EQ(W->CalRectTop(), 600);
    EXPECT_EQ(W->CalRectBottom(), 600);
    ASSERT_NE(W->BasePic()->Graphic(), nullptr);
    EXPECT_EQ(W->BasePic()->Graphic()->Width(), 600); // the picture at full size
    EXPECT_EQ(W->BasePic()->Graphic()->Height(), 450);
}

INSTANTIATE_TEST_SUITE_P(Browsers, CalendarChoosers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Fake" : "Real"; });

class CalendarChoosersOnASite : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        test::RegisterCalendarOnce();
        static const bool Done = (RegisterPropertyDialogs(), RegisterCalendarDialogs(), true);
        (void)Done;
        RegisterImageBrowser();
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        UndoList().Clear();
    }
    void TearDown() override {
        UndoList().Clear();
        TDataFolderTest::TearDown();
    }
    // Opens the calendar editor on Block through the designer list, chooses the second style in
    // its selector and leaves the editor with OK or Cancel.
    bool EditWithStyle(TLabelObject* Block, bool Confirm) {
        QTimer::singleShot(0, [Confirm] {
            auto* Editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(Editor, nullptr);
            OnModal<TfrmCalStyleSelector>(
                [](TfrmCalStyleSelector* S) { PickItem(S->Browser()->Browser(), 1, true); });
            Editor->findChild<QPushButton*>("btnCalStyle")->click();
            QWidget* Target = Editor->focusWidget() ? Editor->focusWidget() : Editor;
            QTest::keyClick(Target, Confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        return DesignerList().Edit(Block);
    }
};

TEST_F(CalendarChoosersOnASite, AChosenStyleReachesTheBlockWithTheEditorsOK) {
    TDrawSite Site(nullptr);
    test::MakePixelPage(Site, 3000, 3000);
    auto* Block = new TLOCalendar(&Site);
    Block->SetLogBounds(TRect{200, 300, 2000, 1500});
    Block->SetYear(2003);
    Block->SetMonth(1);
    Site.AddDrawObject(Block);
    const std::string Before = ObjectStreamBytes(Block);

    EXPECT_FALSE(EditWithStyle(Block, false));
    EXPECT_EQ(ObjectStreamBytes(Block), Before);
    EXPECT_EQ(UndoList().Count(), 0);

    EXPECT_TRUE(EditWithStyle(Block, true));
    EXPECT_EQ(Block->lnColor(), 0x8A6D3Bu);
    EXPECT_EQ(
        (TRect{Block->Left(), Block->Top(), Block->Left() + Block->Width(), Block->Top() + Block->Height()}),
        (TRect{200, 300, 2000, 1500}));
    ASSERT_EQ(UndoList().Count(), 1);
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(Block), Before);
}

TEST_F(CalendarChoosersOnASite, AStyleThatCannotBeReadChangesNothingAndSaysWhy) {
    const std::string App = Scratch + "/app";
    fs::create_directories(App + "/Data/Wizard/Style/Cross");
    std::ofstream(App + "/Data/Wizard/Style/Style.dat") << "[CROSS]\r\nFolder=Cross\r\nBroken=%d\r\n";
    std::ofstream(App + "/Data/Wizard/Style/Cross/Broken.cbm") << "not a document";
    UseProgramFolder(App);
    TLOCalendar Block(nullptr);
    Block.SetLogBounds(TRect{0, 0, 1800, 1200});
    TfrmCalStyleSelector S;
    S.SetCalendar(&Block);
    ASSERT_EQ(S.Browser()->Captions(), std::vector<std::string>{"1"});
    S.Browser()->Browser()->SetSelectedIndex(0);
    const std::string Before = ObjectStreamBytes(&Block);
    EXPECT_EQ(ObjectStreamBytes(S.GetStyledCalendar()), Before);
    EXPECT_EQ(Messages.size(), 1u);
}

} // namespace
