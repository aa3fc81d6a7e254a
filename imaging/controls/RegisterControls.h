// The image controls' part of imaging's registration: their classes for streaming and the hooks of
// the framework's controls that need pictures (the dialog pattern of the message form).
#pragma once

namespace pemtrix {

void RegisterImageControls();

} // namespace pemtrix
