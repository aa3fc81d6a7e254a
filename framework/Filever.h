// Version information of a file. Executables here carry no version resource: the running
// program's version is compiled in from the project version, and other files have none.
#pragma once
#include "platform/base/Object.h"

#include <optional>
#include <string>

namespace pemtrix {

struct TFileVersion {
    int Major = 0, Minor = 0, Release = 0, Build = 0;
};

// The program's version (the build's project version).
TFileVersion ProgramVersion();
// "major.minor" and "major.minor.release.build" of the program's version.
std::string ProgramShortVersion();
std::string ProgramLongVersion();

class TFileVer : public TObject {
public:
    explicit TFileVer(const std::string& FileName) : fFileName(FileName) {}
    const std::string& FileName() const { return fFileName; }
    // Forgets the loaded block.
    void SetFileName(const std::string& FileName);
    // False when the file has no version information.
    bool GetVersion(int& Major, int& Minor, int& Release, int& Build);

private:
    std::string fFileName;
    bool fLoaded = false;
    std::optional<TFileVersion> fBlock;
};

} // namespace pemtrix
