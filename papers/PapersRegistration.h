// Start-up registration of the papers, templates and printing subsystem.
#pragma once

namespace pemtrix {

// Registers the paper, extra-information and library classes for streaming, installs the
// program's purpose validator, and answers the application frame's default-printer condition and
// the framework's printable-area query from the printer layer.
void RegisterPapers();

} // namespace pemtrix
