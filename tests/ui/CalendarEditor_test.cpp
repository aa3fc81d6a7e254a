// The calendar editor's page: the month boxes against MonthOrigin, the options, colours, special
// weekday, week styles, secondary items and background as a user sets them, and the result that
// keeps the block's own place and size.
#include "ui/calendar/FCalPropertyFont.h"
#include "ui/calendar/FCalendarEditSimple.h"
#include "ui/calendar/FScheduleEditor.h"
#include "ui/calendar/UCalendarEditRules.h"

#include "calendar/ULOCalendar.h"
#include "framework/UAppFrame.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"
#include "tests/calendar/calfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Checks the calendar editor on two levels: the free functions that turn block values into list
// indexes, months and colours, and the page that uses a working block. The page tests hand a block
// to SetCalendar, act on the widgets as a user would and read the outcome from Working() or
// GetResult(). The month boxes show a month counted from the block's Year and Month, so changing
// them alters MonthOrigin and leaves that base alone. The tab last used is static state shared by
// the pages.
TEST(CalendarEditRules, MonthShownAndOrigin) {
    // January 2003 plus 13 months: 12 reach January 2004 and one more gives February.
    EXPECT_EQ(CalendarShownMonth(2003, 1, 13).Year, 2004);
    EXPECT_EQ(CalendarShownMonth(2003, 1, 13).Month, 2);
    // (2004 - 2003) * 12 + (3 - 1) = 14, the inverse of the calculation above.
    EXPECT_EQ(CalendarOriginFor(2004, 3, 2003, 1), 14);
    // Going back, 12 months reach January 2002 and the 13th December 2001, so the division must
    // round down for negative origins.
    EXPECT_EQ(CalendarShownMonth(2003, 1, -13).Year, 2001);
    EXPECT_EQ(CalendarShownMonth(2003, 1, -13).Month, 12);
    // Far outside the boxes' range: shown clamped, in constant time.
    EXPECT_EQ(CalendarShownMonth(2003, 1, 2147483647).Year, 2150);
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_EQ(CalendarShownMonth(2003, 1, -2147483647 - 1).Year, 1990);
    // The true distance exceeds an int, so the result stops at the largest one instead of
    // wrapping.
    EXPECT_EQ(CalendarOriginFor(2150, 12, -2147483647 - 1, 1), 2147483647);
}

TEST(CalendarEditRules, ListsAndButtons) {
    // A style outside the list gives -1, which a combo box takes as no selection.
    EXPECT_EQ(WeekStyleIndex(wtNone), -1);
    EXPECT_EQ(WeekStyleIndex(wtJpnShort), 0);
    EXPECT_EQ(WeekStyleIndex(wtEngLongS), 9);
    EXPECT_EQ(SpecialWeekdayIndex(true, 5), 5);
    // Index 0 stands for no special weekday, used both when the flag is off and when the day is
    // out of range, as with 9 below.
    EXPECT_EQ(SpecialWeekdayIndex(false, 5), 0);
    EXPECT_EQ(SpecialWeekdayIndex(true, 9), 0);
    TLOCalendar c(nullptr);
    c.SetUserWkHoliday(true);
    c.SetUserWkHolidayDay(3);
    ApplySpecialWeekday(c, 0);
    EXPECT_FALSE(c.UserWkHoliday());
    EXPECT_EQ(c.UserWkHolidayDay(), 3); // the day is kept
    // Button 8 writes two colours at once, so the pair stays equal.
    SetCalendarButtonColor(c, 8, 0x123456);
    EXPECT_EQ(c.UserWkHolidayCol(), 0x123456);
    EXPECT_EQ(c.WkUserWkHolidayCol(), 0x123456);
    SetCalendarButtonColor(c, 6, 0x00FF00);
    EXPECT_EQ(c.wkSatdayCol(), 0x00FF00);
    EXPECT_EQ(CalendarButtonColor(c, 6), 0x00FF00);
    EXPECT_EQ(SecondaryItem(c, 4), c.Getsurei());
    // Item 7 has no object of its own, so callers must expect null here.
    EXPECT_EQ(SecondaryItem(c, 7), nullptr);
    EXPECT_FALSE(SecondaryItemHasFont(4));
    EXPECT_FALSE(SecondaryItemHasFont(6));
    EXPECT_TRUE(SecondaryItemHasFont(5));
    EXPECT_EQ(TypedFontSize("12", 10), 12);
    EXPECT_EQ(TypedFontSize("abc", 10), 10);
    // This fits an int but is refused as a size, so the current size 10 stays, as it does for text
    // that is no number.
    EXPECT_EQ(TypedFontSize("2147483647", 10), 10);
    EXPECT_EQ(TypedFontSize("", 0), 0);
}

// Gives each test a block without a site, whose bounds and origin differ from zero so that a lost
// or overwritten value shows up. The frame is created before the block and, by member order,
// destroyed after it.
class CalendarPage : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCalendarOnce();
        Frame = std::make_unique<TAppFrame>();
        Block = std::make_unique<TLOCalendar>(nullptr);
        Block->SetLogBounds(TRect{300, 400, 2100, 1600});
        Block->SetYear(2003);
        Block->SetMonth(1);
        // Moves the month shown to February 2004 while the stored base stays January 2003, so a
        // test can tell the two apart.
        Block->SetMonthOrigin(13);
    }
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TLOCalendar> Block;
};

TEST_F(CalendarPage, TheMonthBoxesWriteTheOriginAndRollOver) {
    TfrmCalendarEditSimple page;
    page.SetCalendar(Block.get(), false);
    EXPECT_EQ(page.edYear()->value(), 2004);
    EXPECT_EQ(page.edMonth()->value(), 2);
    page.edMonth()->setValue(3);
    EXPECT_EQ(page.Working()->MonthOrigin(), 14);
    EXPECT_EQ(page.Working()->Year(), 2003);
    EXPECT_EQ(page.Working()->Month(), 1);
    page.edYear()->setValue(2010);
    page.edMonth()->setValue(12);
    // Stepping past December carries into the year box: December 2010 becomes January 2011, 96
    // months from the base.
    page.edMonth()->stepBy(1);
    EXPECT_EQ(page.edYear()->value(), 2011);
    EXPECT_EQ(page.edMonth()->value(), 1);
    EXPECT_EQ(page.Working()->MonthOrigin(), (2011 - 2003) * 12);
    // 2150 is the last year allowed, so a step from its December has nowhere to carry and both
    // boxes stay put.
    page.edYear()->setValue(2150);
    page.edMonth()->setValue(12);
    page.edMonth()->stepBy(1);
    EXPECT_EQ(page.edYear()->value(), 2150);
    EXPECT_EQ(page.edMonth()->value(), 12);
}

TEST_F(CalendarPage, SpecialWeekdayWeekStyleAndColours) {
    Block->SetUserWkHoliday(true);
    Block->SetUserWkHolidayDay(5);
    Block->SetWeekStyle(wtNone);
    TfrmCalendarEditSimple page;
    page.SetCalendar(Block.get(), false);
    EXPECT_EQ(page.cmbDayColSelectday()->currentText(), QStringLiteral("金曜"));
    EXPECT_TRUE(page.ColorButton(8)->isEnabled());
    page.cmbDayColSelectday()->setCurrentIndex(0);
    // Choosing the first entry clears the flag but keeps day 5.
    EXPECT_FALSE(page.Working()->UserWkHoliday());
    EXPECT_EQ(page.Working()->UserWkHolidayDay(), 5);
    EXPECT_FALSE(page.ColorButton(8)->isEnabled());
    EXPECT_TRUE(page.ColorButton(8)->icon().isNull()); // no swatch while disabled

    EXPECT_EQ(page.cmbWeekStyle()->currentIndex(), -1);
    page.cmbWeekStyle()->setCurrentIndex(0);
    EXPECT_EQ(page.Working()->WeekStyle(), wtJpnShort);

    // Opening the popup makes button 3 current; the chosen colour goes to that button, which is
    // then released.
    page.OpenColorPopup(3);
    EXPECT_TRUE(page.ColorButton(3)->isChecked());
    page.ColorChosen(0x00AA00);
    EXPECT_EQ(page.Working()->SundayCol(), 0x00AA00);
    EXPECT_FALSE(page.ColorButton(3)->isChecked());
    page.OpenColorPopup(2);
    page.ColorCancelled();
    EXPECT_FALSE(page.ColorButton(2)->isChecked());
    page.ColorChosen(0x0000FF); // no button is current any more: nothing is written
    EXPECT_NE(page.Working()->SatdayCol(), 0x0000FF);
}

TEST_F(CalendarPage, SecondaryItemsEnableWhatTheyCanEdit) {
    Block->U6you()->SetVisible(false);
    Block->Getsurei()->SetVisible(true);
    Block->Schedule()->SetVisible(true);
    TfrmCalendarEditSimple page;
    page.SetCalendar(Block.get(), false);
    page.lstOtherItem()->setCurrentRow(4); // the moon images: a picture
    EXPECT_TRUE(page.rbOptVisOn()->isEnabled());
    EXPECT_FALSE(page.cmbOptFontName()->isEnabled());
    EXPECT_EQ(page.OptFontLabel(0)->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    page.lstOtherItem()->setCurrentRow(1); // not provided by the style
    EXPECT_FALSE(page.rbOptVisOn()->isEnabled());
    EXPECT_FALSE(page.cmbOptFontSize()->isEnabled());
    EXPECT_EQ(page.lstOtherItem()->item(1)->foreground().color(), QColor(0x80, 0x80, 0x80));
    page.lstOtherItem()->setCurrentRow(5);
    EXPECT_TRUE(page.cmbOptFontSize()->isEnabled());
    // The user's choice is stored as UserHide, separate from the Visible flag set on the block
    // above.
    page.rbOptVisOff()->click();
    EXPECT_TRUE(page.Working()->Schedule()->UserHide());
    page.cmbOptFontSize()->setEditText("abc"); // not a number: unchanged
    const int size = page.Working()->Schedule()->Font()->Size();
    EXPECT_GT(size, 0);
    // Each edit is applied at once, without leaving the box.
    page.cmbOptFontSize()->setEditText("18");
    EXPECT_EQ(page.Working()->Schedule()->Font()->Size(), 18);
    // This row acts on the calendar itself, so hiding it sets a flag there and not on a secondary
    // item.
    page.lstOtherItem()->setCurrentRow(7);
    page.rbOptVisOff()->click();
    EXPECT_TRUE(page.Working()->UserStyleHide());
}

TEST_F(CalendarPage, FontPagesCopyNameOrSize) {
    TfrmCalendarEditSimple page;
    page.SetCalendar(Block.get(), false);
    const std::string name = page.Working()->DateObj()->Font()->Name();
    page.DateFontPage()->cmbFontSize()->setEditText("36");
    // Only the size is copied to the date font; the name read beforehand must survive.
    EXPECT_EQ(page.Working()->DateObj()->Font()->Size(), 36);
    EXPECT_EQ(page.Working()->DateObj()->Font()->Name(), name);
    page.WeekFontPage()->cmbFontSize()->setEditText("x");
    EXPECT_EQ(page.Working()->WeekObj()->Font()->Size(), 10);
}

TEST_F(CalendarPage, TheResultKeepsTheBlocksPlaceAfterAStyleAndClearsTheBackground) {
    // A value unlike the 100 expected at the end, so the check there proves it was replaced.
    Block->SetCalRectLeft(40);
    TPictureEx pic;
    TBitmap bmp; // the picture takes a copy
    bmp.SetSize(4, 4);
    pic.SetGraphic(&bmp);
    Block->SetBasePic(&pic);
    TfrmCalendarEditSimple page;
    // Takes the place of the style selector: it changes the working block directly, and true
    // reports a choice made. Its small bounds must not reach the result.
    page.ChooseStyle = [](TLOCalendar& W) {
        W.SetLogBounds(TRect{0, 0, 100, 100});
        W.SetWeekdayCol(0x112233);
        return true;
    };
    page.SetCalendar(Block.get(), false);
    EXPECT_TRUE(page.btnCalStyle()->isEnabled());
    EXPECT_FALSE(page.btnCalBackGround()->isEnabled()); // no background chooser given
    page.ChooseStyleNow();
    page.ClearBackground();
    TLOCalendar* result = page.GetResult();
    // TRect takes edges, so right and bottom are rebuilt from position plus size.
    EXPECT_EQ((TRect{result->Left(), result->Top(), result->Left() + result->Width(),
                     result->Top() + result->Height()}),
              (TRect{300, 400, 2100, 1600}));
    EXPECT_EQ(result->WeekdayCol(), 0x112233);
    EXPECT_EQ(result->CalRectLeft(), 100);
    EXPECT_EQ(result->CalRectBottom(), 100);
    EXPECT_TRUE(!result->BasePic()->Graphic() || result->BasePic()->Graphic()->Empty());
}

TEST_F(CalendarPage, ANewBlockOpensOnTheFirstTab) {
    // Reset first, since the remembered tab is static and may hold another test's value.
    TfrmCalendarEditSimple::RememberedTab = 0;
    {
        // The inner scope destroys this page, so the next one can learn the tab only from the
        // static.
        TfrmCalendarEditSimple page;
        page.TabbedPanel1()->setCurrentIndex(1);
    }
    EXPECT_EQ(TfrmCalendarEditSimple::RememberedTab, 1);
    {
        TfrmCalendarEditSimple page;
        page.SetCalendar(Block.get(), false);
        EXPECT_EQ(page.TabbedPanel1()->currentIndex(), 1);
    }
    TfrmCalendarEditSimple page;
    // True marks a new block: the remembered tab 1 is ignored and itself set back to 0.
    page.SetCalendar(Block.get(), true);
    EXPECT_EQ(page.TabbedPanel1()->currentIndex(), 0);
    EXPECT_EQ(TfrmCalendarEditSimple::RememberedTab, 0);
}

} // namespace
