// Helpers shared by the test programs: where the source and build trees are, scratch folders.
#pragma once
#include <string>

namespace pemtrix::test {

// The source tree (for fixtures kept in the repository).
std::string SourceDir();
// The build tree (for generated data and built helper programs).
std::string BinaryDir();
// A new empty folder that is removed when the test program ends.
std::string ScratchDir();

} // namespace pemtrix::test
