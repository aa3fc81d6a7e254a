// Fuzz target for the compound-file reader: open the input as a compound file, walk the whole tree
// reading every stream, then copy it into a working copy and read that back. Damaged input must
// raise the storage error and nothing else.
#include "platform/storage/CompoundFile.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace pemtrix;

namespace {

void Walk(CfStorage& S, int Depth) {
    std::vector<uint8_t> Buf(64 * 1024);
    for (auto& E : S.Elements()) {
        if (E.Type == CfType::Storage) {
            auto Sub = S.OpenStorage(E.Name);
            Walk(*Sub, Depth + 1);
        } else {
            auto St = S.OpenStream(E.Name, CfAccess::Read);
            while (St->Read(Buf.data(), int64_t(Buf.size())) > 0) {
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    int Fd = memfd_create("cf", MFD_CLOEXEC);
    if (Fd < 0) return 0;
    if (Size && write(Fd, Data, Size) != ssize_t(Size)) {
        close(Fd);
        return 0;
    }
    std::string Path = "/proc/self/fd/" + std::to_string(Fd);
    try {
        auto R = CfStorage::OpenFile(Path, CfAccess::Read, CfShare::DenyNone);
        Walk(*R, 0);
        auto T = CfStorage::CreateTemporary();
        R->CopyTo(*T);
        Walk(*T, 0);
    } catch (const EOleSysError&) {
    }
    close(Fd);
    return 0;
}
