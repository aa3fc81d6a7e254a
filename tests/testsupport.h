// Helpers shared by the test programs: where the source and build trees are, scratch folders.
#pragma once
#include <cstddef>
#include <string>

namespace pemtrix::test {

// The source tree (for fixtures kept in the repository).
std::string SourceDir();
// The build tree (for generated data and built helper programs).
std::string BinaryDir();
// A new empty folder that is removed when the test program ends.
std::string ScratchDir();

// The Free Pascal program of Source (a path in the source tree) built once per test process:
// the executable's path, or empty (and why in *Why) when fpc fails.
std::string PascalProgram(const std::string& Source, std::string* Why);
// What a shell command writes to its standard output; its exit status (as pclose gives it) in
// *Status, -1 when it could not be started.
std::string CommandOutput(const std::string& Command, int* Status);

// The offset of the first byte where A and B differ (the shorter size when one begins the other).
size_t FirstDifference(const std::string& A, const std::string& B);

} // namespace pemtrix::test
