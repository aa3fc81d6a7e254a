// Registration of the calendar library: its object classes for streaming.
#pragma once

namespace pemtrix {

void RegisterCalendar();

} // namespace pemtrix
