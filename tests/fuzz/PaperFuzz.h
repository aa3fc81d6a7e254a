// What the paper fuzz targets share: the classes of every library up to papers registered once,
// and the input as a file that the readers open by name.
#pragma once
#include "document/RegisterDocument.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "tests/fuzz/FuzzApp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace pemtrix::fuzz {

inline void StartPaperFuzzing(int* argc, char*** argv) {
    StartOffscreenApplication(argc, argv);
    RegisterImaging();
    RegisterDocument();
    RegisterPapers();
}

// The input in an anonymous in-memory file, named by its path while this lives.
class TInputFile {
public:
    TInputFile(const uint8_t* Data, size_t Size) : FFd(memfd_create("fuzz", MFD_CLOEXEC)) {
        if (FFd >= 0 && Size && write(FFd, Data, Size) != ssize_t(Size)) {
            close(FFd);
            FFd = -1;
        }
    }
    ~TInputFile() {
        if (FFd >= 0) close(FFd);
    }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    bool Ok() const { return FFd >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(FFd); }

private:
    int FFd;
};

} // namespace pemtrix::fuzz
