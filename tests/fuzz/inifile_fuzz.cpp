// Fuzz target for the INI reader: the input decoded as a catalogue file is, and every section and
// entry looked up again by name.
#include "platform/base/Codec.h"
#include "platform/base/IniFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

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
    return 0;
}
