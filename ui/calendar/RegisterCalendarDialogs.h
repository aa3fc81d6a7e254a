// The designers of the calendar dialogs, added to the designer list after the object dialogs':
// the heading dialogs, then the calendar editor last; and the calendar editor's style and
// background choosers.
#pragma once

namespace pemtrix {

void RegisterCalendarDialogs();

} // namespace pemtrix
