// The calendar editor's style and background choosers over the generated data folder, with the
// real thumbnail browser and with a stand-in whose selection the test sets: OK applies the chosen
// style or background to the working copy, Cancel leaves it byte for byte as it was; through the
// designer list a chosen style reaches the block only with the editor's OK, in one undoable record,
// at the block's own place; a style document that cannot be read changes nothing and says why.
// The schedule editor's stamp and mark chooser lists, preselects and picks by code on either
// browser, and the real one's worker loads the pictures of what is listed.
#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/UCalIndexList.h"
#include "calendar/ULOCalendar.h"
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "framework/UAppNames.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/doshapes.h"
#include "tests/ui/browserfake.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/UPropertyEdit.h"
#include "ui/calendar/FCalStampStyle.h"
#include "ui/calendar/FCalStyleSelector.h"
#include "ui/calendar/FCalendarEditSimple.h"
#include "ui/calendar/RegisterCalendarDialogs.h"
#include "ui/calendar/UPictureChooser.h"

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
using namespace pemtrix::test;
namespace fs = std::filesystem;

namespace {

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
        UseFakeBrowsers(GetParam());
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

// The schedule editor's stamp and mark chooser over a small data folder: 16 stamp genres, of which
// only 14 (three stamps) and 15 (five) are offered, and 24 marks, of which those from 20 on are
// offered. Every picture is a colour of its own, so a thumbnail tells which picture it shows.
class StampChooser : public test::TDataFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    static QColor StampColour(int Genre, int I) { return QColor(Genre * 10, 40 * I, 200); }
    static QColor MarkColour(int I) { return QColor(200, 10 * I, 0); }
    void SetUp() override {
        TDataFolderTest::SetUp();
        UseFakeBrowsers(GetParam());
        const std::string App = Scratch + "/app";
        std::string Index = "[INDEX]\n";
        for (int g = 0; g < 16; ++g)
            Index +=
                "G" + std::to_string(g) + ",ジャンル" + std::to_string(g) + ",g" + std::to_string(g) + "\n";
        Index += "\n";
        for (int g = 14; g < 16; ++g) {
            Index += "[G" + std::to_string(g) + "]\n";
            fs::create_directories(App + "/Data/Stamps/g" + std::to_string(g));
            for (int i = 0; i < (g == 14 ? 3 : 5); ++i) {
                const std::string Name = "s" + std::to_string(i) + ".bmp";
                Index += Name + "\n";
                WriteKeyedPicture(App + "/Data/Stamps/g" + std::to_string(g) + "/" + Name, 30,
                                  StampColour(g, i));
            }
            Index += "\n";
        }
        std::ofstream(App + "/Data/Stamps/Stamp.lst") << Index;
        fs::create_directories(App + "/Data/SchStyle");
        std::string Marks = "[ScheduleStyle]\n";
        for (int i = 0; i < 24; ++i) {
            Marks += "m" + std::to_string(i) + ".bmp\n";
            WriteKeyedPicture(App + "/Data/SchStyle/m" + std::to_string(i) + ".bmp", 20, MarkColour(i));
        }
        std::ofstream(App + "/Data/SchStyle/SchStyle.lst") << Marks;
        UseProgramFolder(App);
        ASSERT_TRUE(LoadStampIndex(std::string(kDataStamps) + kDataStampList));
        ASSERT_TRUE(LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList));
    }
    void TearDown() override {
        FreeStampIndex();
        FreeScheduleStyleList();
        RegisterImageBrowser();
        TDataFolderTest::TearDown();
    }
};

TEST_P(StampChooser, StampsFromGenre14PreselectedByTheirCode) {
    TfrmCalStampStyle Dlg;
    Dlg.SetMode(false);
    Dlg.show();
    EXPECT_EQ(Dlg.windowTitle(), QStringLiteral("スタンプの選択"));
    EXPECT_TRUE(Dlg.pnlGenre()->isVisibleTo(&Dlg));
    ASSERT_EQ(Dlg.cmbGenre()->count(), 2);
    EXPECT_EQ(Dlg.cmbGenre()->itemText(1), QStringLiteral("ジャンル15"));
    EXPECT_EQ(Dlg.Thumbnails()->Count(), 3);
    EXPECT_EQ(Dlg.GetCode(), -1);
    EXPECT_FALSE(Dlg.btnOK()->isEnabled());

    struct Case {
        int Code, Genre, Thumbnail;
    } const Cases[] = {
        {1503, 1, 3},   {1402, 0, 2}, {1504, 1, 4}, {503, -1, -1}, // genres below 14 are not offered
        {1505, 1, -1},                                             // genre 15 has five stamps
        {1603, -1, -1},                                            // no such genre
        {-1, -1, -1},
    };
    for (const Case& C : Cases) {
        Dlg.SetCode(C.Code);
        if (C.Genre >= 0) EXPECT_EQ(Dlg.cmbGenre()->currentIndex(), C.Genre) << C.Code;
        EXPECT_EQ(Dlg.Thumbnails()->Selected(), C.Thumbnail) << C.Code;
        EXPECT_EQ(Dlg.GetCode(), C.Thumbnail < 0 ? -1 : C.Code) << C.Code;
        EXPECT_EQ(Dlg.btnOK()->isEnabled(), C.Thumbnail >= 0) << C.Code;
    }

    // A click picks, a change of genre lists the new genre with nothing picked.
    Dlg.SetCode(1501);
    PickItem(Dlg.Thumbnails()->Browser(), 4, false);
    EXPECT_EQ(Dlg.GetCode(), 1504);
    EXPECT_TRUE(Dlg.btnOK()->isEnabled());
    Dlg.cmbGenre()->setCurrentIndex(0);
    EXPECT_EQ(Dlg.Thumbnails()->Count(), 3);
    EXPECT_EQ(Dlg.GetCode(), -1);
    EXPECT_FALSE(Dlg.btnOK()->isEnabled());
    if (!GetParam()) {
        // The worker loads the shown genre's pictures: genre 14's stamp 2, not genre 15's.
        EXPECT_EQ(ThumbnailColour(Dlg.Thumbnails()->Browser(), 2, StampColour(14, 2)), StampColour(14, 2));
    }
}

TEST_P(StampChooser, MarksFrom20AndADoubleClickConfirms) {
    TfrmCalStampStyle Dlg;
    Dlg.SetMode(true);
    EXPECT_EQ(Dlg.windowTitle(), QStringLiteral("マークの選択"));
    EXPECT_FALSE(Dlg.pnlGenre()->isVisibleTo(&Dlg));
    EXPECT_EQ(Dlg.Thumbnails()->Count(), 4);
    Dlg.SetCode(22);
    EXPECT_EQ(Dlg.Thumbnails()->Selected(), 2);
    EXPECT_EQ(Dlg.GetCode(), 22);
    Dlg.SetCode(19);
    EXPECT_EQ(Dlg.GetCode(), -1);
    OnModal<TfrmCalStampStyle>([this](TfrmCalStampStyle* D) {
        if (!GetParam())
            EXPECT_EQ(ThumbnailColour(D->Thumbnails()->Browser(), 1, MarkColour(21)), MarkColour(21));
        PickItem(D->Thumbnails()->Browser(), 0, true);
        EXPECT_FALSE(D->isVisible()); // the double click confirmed
    });
    EXPECT_EQ(Dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(Dlg.GetCode(), 20);
}

INSTANTIATE_TEST_SUITE_P(Browsers, StampChooser, ::testing::Values(false, true),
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
