#include "calendar/RegisterCalendar.h"

#include "calendar/UCalSchedule.h"
#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"

namespace pemtrix {

void RegisterCalendar() {
    RegisterClasses({TLOCalendar::StaticClass(), TLOYearMonth::StaticClass(), TCalSchedule::StaticClass(),
                     TCalScheduleItem::StaticClass()});
}

} // namespace pemtrix
