// Puts the designers of the object property dialogs into the designer list, in their fixed order.
// The program calls it after the libraries' registrations and before the calendar editors'.
#pragma once

namespace pemtrix {

void RegisterPropertyDialogs();

} // namespace pemtrix
