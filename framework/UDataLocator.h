// The data-file locator's file-system side: data paths ("\"-separated, relative to a data folder,
// the last element possibly a wildcard pattern) resolved below candidate folders on a
// case-sensitive file system, each element matched without regard to case. A data root counts only
// when it holds the key file; a root named "disk…" brings its siblings disk1 to disk9.
#pragma once
#include <string>
#include <vector>

namespace pemtrix {

// Paths built from macros use "\" between elements; the file system wants "/".
std::string DataPathToNative(std::string path);
// A folder path of the file system with one trailing "/" (nothing added to an empty path).
std::string WithTrailingSlash(std::string path);

// The file below the folder (or the first plain, visible file matching a wildcard last element,
// where a pattern ending in ".*" also matches names without an extension); empty when the folder
// is empty or holds none. ".." elements are refused.
std::string TryFolder(const std::string& folder, const std::string& fileName);

// TryFolder on a folder that holds the key file, then on its disk siblings; empty otherwise.
std::string TryDataRoot(const std::string& folder, const std::string& fileName, const std::string& keyFile);

// The first data root that has the file: each medium root, then each root joined with the install
// source less its medium (or less its leading "/"), then each root joined with the application
// folder. The root, not the file; empty when none has it.
std::string DriveScan(const std::vector<std::string>& mediaRoots, const std::string& installSource,
                      const std::string& applicationFolder, const std::string& fileName,
                      const std::string& keyFile);

// The mounted removable media of the user (/media/$USER/* and /run/media/$USER/*).
std::vector<std::string> UserMediaRoots();

} // namespace pemtrix
