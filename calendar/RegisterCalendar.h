// Registration of the calendar library: its object classes for streaming, in the object creator's
// order, and the creator's sizing of new year and month headings.
#pragma once

namespace pemtrix {

void RegisterCalendar();

} // namespace pemtrix
