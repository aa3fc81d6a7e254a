/*
 * Locates the source and build trees through environment variables, hands out temporary folders,
 * runs shell commands and compiles Free Pascal helpers on demand. A helper is compiled into a
 * fresh scratch folder and its result is remembered in a map guarded by a mutex, so later requests
 * for the same source do not start the compiler again.
 */
#include "tests/testsupport.h"

#include "tests/cupsfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pemtrix::test {

static std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? std::string(v) : std::string(fallback);
}

// Standard error is not captured. On Linux the status is a wait status, so a command that exits
// with 1 yields 256.
std::string CommandOutput(const std::string& Command, int* Status) {
    std::string Out;
    FILE* P = popen(Command.c_str(), "r");
    if (!P) {
        *Status = -1;
        return Out;
    }
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    *Status = pclose(P);
    return Out;
}

std::string SourceDir() {
    return EnvOr("PEMTRIX_SOURCE_DIR", ".");
}
std::string BinaryDir() {
    return EnvOr("PEMTRIX_BINARY_DIR", ".");
}

std::string ScratchDir() {
    // Destroying a QTemporaryDir deletes its folder, so the static list keeps each one alive until
    // the process exits.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path().toStdString();
}

std::string PascalProgram(const std::string& Source, std::string* Why) {
    namespace fs = std::filesystem;
    struct Built {
        std::string path, error;
    };
    static std::mutex lock;
    static std::map<std::string, Built> built;
    // Held during the compilation too, so a second thread asking for the same source waits for the
    // result.
    std::lock_guard<std::mutex> g(lock);
    auto it = built.find(Source);
    if (it == built.end()) {
        const std::string name = fs::path(Source).stem().string();
        // A directory of this process's own: test programs run side by side, and two compilers
        // writing one executable and its units at once break each other's build.
        const fs::path dir = ScratchDir();
        int rc = -1;
        const std::string out = RunProgram(
            {"fpc", "-O1", "-v0", "-FE" + dir.string(), "-FU" + dir.string(), SourceDir() + "/" + Source},
            &rc);
        Built b;
        if (rc != 0 || !fs::exists(dir / name))
            b.error = "building the Free Pascal program failed (is fpc installed?): " + out;
        else
            b.path = (dir / name).string();
        // Failures are remembered as well: a broken build is reported again without another
        // attempt.
        it = built.emplace(Source, b).first;
    }
    if (Why) *Why = it->second.error;
    return it->second.path;
}

size_t FirstDifference(const std::string& A, const std::string& B) {
    size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
    return i;
}

} // namespace pemtrix::test
