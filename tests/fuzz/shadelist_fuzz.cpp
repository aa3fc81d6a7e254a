// Fuzz target for the frame and shade catalogues: the input decoded as a catalogue; every entry's
// names stay plain file names and every folder a relative data path.
#include "papers/UTemplateList.h"
#include "platform/base/Codec.h"
#include "platform/base/IniFiles.h"
#include "ui/UShadeList.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TMemIniFile Ini =
        TMemIniFile::FromText(DecodeText(std::string(reinterpret_cast<const char*>(data), size)));
    const TShadeList List(Ini);
    if (List.GetCount() != int(Ini.Sections().size())) __builtin_trap();
    if (List.GetInfo(-1) || List.GetInfo(List.GetCount())) __builtin_trap();
    for (int G = 0; G < List.GetCount(); ++G) {
        const TShadeInfo* Info = List.GetInfo(G);
        if (!Info->Folder.empty() && !IsSafeDataPath(Info->Folder, false)) __builtin_trap();
        for (const TShadeFile& F : Info->Files) {
            for (bool Shade : {false, true}) {
                const std::string& Name = F.FileToUse(Shade);
                if (!Name.empty() && !IsPlainFileName(Name)) __builtin_trap();
            }
            if (F.Listed.empty() && F.Plain.empty() && F.Shaded.empty()) __builtin_trap();
        }
    }
    return 0;
}
