// The papers library's part of the start-up data module: the purpose validator and the program's
// in-memory paper library.
#pragma once

namespace pemtrix {

class TPapersV2;

// The library the program works with, from start-up to shutdown; null outside.
TPapersV2* ApplicationPapers();
// Fills the papers services of the start-up data module.
void RegisterPapersServices();

} // namespace pemtrix
