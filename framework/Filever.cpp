/*
 * Builds the version strings from four build macros, and answers a version query for a file by
 * checking whether that file is the running executable itself.
 */
#include "framework/Filever.h"

#include <filesystem>

namespace pemtrix {

TFileVersion ProgramVersion() {
    return {PEMTRIX_VERSION_MAJOR, PEMTRIX_VERSION_MINOR, PEMTRIX_VERSION_PATCH, PEMTRIX_VERSION_TWEAK};
}

std::string ProgramShortVersion() {
    const TFileVersion V = ProgramVersion();
    return std::to_string(V.Major) + "." + std::to_string(V.Minor);
}

std::string ProgramLongVersion() {
    const TFileVersion V = ProgramVersion();
    return ProgramShortVersion() + "." + std::to_string(V.Release) + "." + std::to_string(V.Build);
}

void TFileVer::SetFileName(const std::string& FileName) {
    fFileName = FileName;
    fLoaded = false;
    fBlock.reset();
}

bool TFileVer::GetVersion(int& Major, int& Minor, int& Release, int& Build) {
    if (!fLoaded) {
        // Set before the lookup, so a failed attempt is remembered too and not repeated until
        // SetFileName clears the flag.
        fLoaded = true;
        std::error_code Ec1, Ec2;
        auto Self = std::filesystem::canonical("/proc/self/exe", Ec1);
        auto File = std::filesystem::canonical(fFileName, Ec2);
        // Canonical paths have their symbolic links resolved, so a link to the program matches as
        // well; a file that does not exist sets Ec2 and leaves fBlock empty.
        if (!Ec1 && !Ec2 && Self == File) fBlock = ProgramVersion();
    }
    if (!fBlock) return false;
    Major = fBlock->Major, Minor = fBlock->Minor, Release = fBlock->Release, Build = fBlock->Build;
    return true;
}

} // namespace pemtrix
