#include "calendar/RegisterCalendar.h"

#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarGhosts.h"
#include "calendar/UCalendarVer2.h"
#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"
#include "document/ULOCreator.h"

namespace pemtrix {

void RegisterCalendar() {
    // The calendar's drawing objects take their places in the creator's list of document classes;
    // the schedule classes are read only from schedule files.
    RegisterCreatorClasses({TLOYearMonth::StaticClass(), TLOCalendar::StaticClass()});
    RegisterClasses({TCalSchedule::StaticClass(), TCalScheduleItem::StaticClass()});
    // The calendar objects of old pages, read only while the converter reads a page.
    RegisterCalendarVer2Readers();
    CreatorHooks().FitYearMonthToContent = [](TLabelObject* Obj) {
        if (auto* heading = dynamic_cast<TLOYearMonth*>(Obj)) heading->FitToContent();
    };
    // The calendar's handles and move ghost, asked before every general designer.
    RegisterCalendarGhosts();
}

} // namespace pemtrix
