// The calendar library's part of the start-up data module: the moon-age, almanac and holiday
// tables of the running program, the three index lists, the user's schedule and the hooks through
// which calendar objects reach them.
#pragma once

namespace pemtrix {

// Fills the calendar services of the start-up data module.
void RegisterCalendarServices();

} // namespace pemtrix
