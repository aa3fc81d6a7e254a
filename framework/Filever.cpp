#include "framework/Filever.h"

#include <filesystem>

namespace pemtrix {

void TFileVer::SetFileName(const std::string& FileName) {
    fFileName = FileName;
    fLoaded = false;
    fBlock.reset();
}

bool TFileVer::GetVersion(int& Major, int& Minor, int& Release, int& Build) {
    if (!fLoaded) {
        fLoaded = true;
        std::error_code Ec1, Ec2;
        auto Self = std::filesystem::canonical("/proc/self/exe", Ec1);
        auto File = std::filesystem::canonical(fFileName, Ec2);
        if (!Ec1 && !Ec2 && Self == File) fBlock = kProgramVersion;
    }
    if (!fBlock) return false;
    Major = fBlock->Major, Minor = fBlock->Minor, Release = fBlock->Release, Build = fBlock->Build;
    return true;
}

} // namespace pemtrix
