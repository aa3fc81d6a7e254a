/*
 * Connects the calendar dialogs to the program: two designers go into the designer list, and two
 * callbacks let the calendar editor open its style and background choosers.
 */
#include "ui/calendar/RegisterCalendarDialogs.h"

#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/ULOCalendar.h"
#include "imaging/UPictureEX.h"
#include "ui/calendar/FCalStyleSelector.h"
#include "ui/calendar/FCalendarEditSimple.h"
#include "ui/calendar/FCalendarEditor.h"
#include "ui/calendar/FYearProperty.h"

namespace pemtrix {

void RegisterCalendarDialogs() {
    DesignerList().Add(std::make_unique<TDOYearMonthEditor>());
    DesignerList().Add(std::make_unique<TDOCalendarEditor>());
    CalendarEditChoosers().Style = [](QWidget* Owner, TLOCalendar& Working) {
        TfrmCalStyleSelector Selector(Owner);
        Selector.SetCalendar(&Working);
        // On Cancel the callback returns before Working is assigned, so the caller's calendar
        // keeps its style.
        if (Selector.exec() != QDialog::Accepted) return false;
        Working.Assign(Selector.GetStyledCalendar());
        return true;
    };
    CalendarEditChoosers().Background = [](QWidget* Owner, TLOCalendar& Working, TPictureEx& Picture,
                                           TRect& Inset) {
        TfrmCalendarBackSelector Selector(Owner);
        Selector.SetCalendar(&Working);
        // Picture and Inset are written after acceptance; a caller that gets false must not read
        // new values from them.
        if (Selector.exec() != QDialog::Accepted) return false;
        Selector.GetBackPicture(&Picture);
        Inset = Selector.GetCalRect();
        return true;
    };
}

} // namespace pemtrix
