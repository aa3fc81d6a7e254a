#include "ui/calendar/RegisterCalendarDialogs.h"

#include "ui/calendar/FCalendarEditor.h"
#include "ui/calendar/FYearProperty.h"

namespace pemtrix {

void RegisterCalendarDialogs() {
    DesignerList().Add(std::make_unique<TDOYearMonthEditor>());
    DesignerList().Add(std::make_unique<TDOCalendarEditor>());
}

} // namespace pemtrix
