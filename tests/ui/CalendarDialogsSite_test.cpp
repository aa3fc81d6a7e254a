// The calendar dialogs through the designer list on a draw site: a month calendar block opens the
// calendar editor and a heading its dialog; Cancel records nothing, a changing OK one record
// "設定変更" whose undo restores the block's stream, and OK never moves the block.
#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "framework/UAppFrame.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/doshapes.h"
#include "ui/RegisterPropertyDialogs.h"
#include "ui/UPropertyEdit.h"
#include "ui/calendar/RegisterCalendarDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

// Drives the dialogs that DesignerList opens for blocks on a draw site, then checks the block's
// fields, its stream and the undo list. Each test adds a block to site and calls Edit, which
// queues a script for the modal dialog and closes it by keyboard. Seen and Caption carry the
// dialog's object name and title from that script back to the test. The undo list is reached
// through a free function and outlives a fixture, so it is cleared before and after each test for
// the counts to start at zero.
class CalendarDialogsSite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::RegisterCalendarOnce();
        // The static initialiser runs the registrations once per process, even when the suite is
        // set up again for a repeated run.
        static const bool done = (RegisterPropertyDialogs(), RegisterCalendarDialogs(), true);
        (void)done;
    }
    void SetUp() override {
        Frame = std::make_unique<TAppFrame>();
        UndoList().Clear();
        test::MakePixelPage(site, 3000, 3000);
    }
    void TearDown() override { UndoList().Clear(); }
    // Runs the designer list on Obj with Script acting on the running dialog, which is then
    // confirmed (Enter) or cancelled (Esc).
    void Edit(TLabelObject* Obj, std::function<void(QDialog*)> Script, bool Confirm) {
        // Queued before the designer call, because that call blocks while the dialog is modal. The
        // callback runs inside the dialog's own event loop, so the captured references are still
        // alive.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            Seen = d->objectName().toStdString();
            Caption = d->windowTitle().toStdString();
            if (Script) Script(d);
            // The key goes where a user's would, to the focused child. Qt hands a key that the
            // child ignores up to the dialog.
            QWidget* target = d->focusWidget() ? d->focusWidget() : d;
            QTest::keyClick(target, Confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(DesignerList().Edit(Obj), Confirm); // whether the dialog was accepted
    }
    std::unique_ptr<TAppFrame> Frame;
    TDrawSite site{nullptr};
    std::string Seen, Caption;
};

TEST_F(CalendarDialogsSite, ACalendarEditIsOneRecordAndNeverMovesTheBlock) {
    auto* block = new TLOCalendar(&site);
    block->SetLogBounds(TRect{200, 300, 2000, 1500});
    block->SetYear(2003);
    block->SetMonth(1);
    site.AddDrawObject(block);
    // Taken once the block is set up and on the site, so a later difference can come from the
    // dialog alone.
    const std::string before = ObjectStreamBytes(block);

    Edit(
        block, [](QDialog* d) { d->findChild<QComboBox*>("cbWeekStart")->setCurrentIndex(1); }, false);
    EXPECT_EQ(Seen, "frmCalendarEditor");
    EXPECT_EQ(Caption, "カレンダーの設定");
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(ObjectStreamBytes(block), before);

    Edit(
        block,
        [](QDialog* d) {
            d->findChild<QComboBox*>("cbWeekStart")->setCurrentIndex(1);
            d->findChild<QSpinBox*>("edMonth")->setValue(4);
        },
        true);
    EXPECT_EQ(block->StartWeek(), 1);
    // April 2003 is 3 months after the block's January 2003.
    EXPECT_EQ(block->MonthOrigin(), 3);
    EXPECT_EQ(block->Left(), 200);
    EXPECT_EQ(block->Width(), 1800);
    // Two settings changed, yet one record. Undo below needs it, hence the assertion that stops
    // the test.
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    UndoList().Undo();
    EXPECT_EQ(ObjectStreamBytes(block), before);
}

TEST_F(CalendarDialogsSite, HeadingsOpenTheirDialogs) {
    auto* month = new TLOYearMonth(&site);
    month->SetIsYear(false);
    month->SetLogBounds(TRect{100, 100, 600, 400});
    site.AddDrawObject(month);
    Edit(
        month,
        [](QDialog* d) {
            auto* l = d->findChild<QListWidget*>("lstTextFormat");
            l->setCurrentRow(2);
            // Changing the row from code does not emit itemClicked, so the click is signalled by
            // hand.
            emit l->itemClicked(l->currentItem());
        },
        true);
    EXPECT_EQ(Seen, "frmMonthProperty");
    EXPECT_EQ(month->MonthStyle(), 1);
    EXPECT_EQ(month->Left(), 100);
    EXPECT_EQ(month->Width(), 500);
    EXPECT_EQ(UndoList().Count(), 1);

    auto* year = new TLOYearMonth(&site);
    year->SetIsYear(true);
    year->SetLogBounds(TRect{100, 500, 600, 800});
    site.AddDrawObject(year);
    Edit(year, nullptr, false);
    EXPECT_EQ(Seen, "frmYearProperty");
    EXPECT_EQ(Caption, "年オブジェクトの編集");
    // Still the month heading's record: the cancelled dialog added none.
    EXPECT_EQ(UndoList().Count(), 1);
}

} // namespace
