// The calendar library's part of the start-up data module: the moon-age, almanac and holiday
// tables of the running program.
#pragma once

namespace pemtrix {

// Fills the calendar services of the start-up data module.
void RegisterCalendarServices();

} // namespace pemtrix
