#include "tests/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pemtrix::test {

static std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

std::string SourceDir() {
    return EnvOr("PEMTRIX_SOURCE_DIR", ".");
}
std::string BinaryDir() {
    return EnvOr("PEMTRIX_BINARY_DIR", ".");
}

std::string ScratchDir() {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path().toStdString();
}

} // namespace pemtrix::test
