// Fuzz target for the INI reader: the input decoded as a catalogue file is, every section and
// entry looked up again by name, and the input read from a file as a background catalogue.
#include "imaging/UBackGroundList.h"
#include "platform/base/Codec.h"
#include "platform/base/IniFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TMemIniFile Ini =
        TMemIniFile::FromText(DecodeText(std::string(reinterpret_cast<const char*>(data), size)));
    size_t Entries = 0;
    for (const auto& S : Ini.Sections()) {
        if (!Ini.FindSection(S.Name)) __builtin_trap();
        for (const auto& E : S.Entries) {
            if (!Ini.ValueExists(S.Name, E.Key)) __builtin_trap();
            (void)Ini.ReadInteger(S.Name, E.Key, 0);
            ++Entries;
        }
    }
    // Every entry comes from a line of its own.
    if (Entries > size) __builtin_trap();

    const int Fd = memfd_create("ini", MFD_CLOEXEC);
    if (Fd < 0) return 0;
    if (size == 0 || write(Fd, data, size) == ssize_t(size)) {
        TBackGroundList List("/proc/self/fd/" + std::to_string(Fd));
        if (List.GetCount() > int(Ini.Sections().size())) __builtin_trap();
        for (int G = 0; G < List.GetCount(); ++G)
            for (int S = 0; S < List.GetInfo(G)->GetSubGenreCount(); ++S)
                (void)List.GetInfo(G)->GetSubGenre(S);
    }
    close(Fd);
    return 0;
}
