// Fuzz target: blocks of a face's objects as the sheet window pastes them, read against a page of
// 2100 x 2970: a block either gives objects with the size of their face, or nothing at all. Only
// a refusal may come out, never an exception.
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"
#include "tests/fuzz/FuzzApp.h"
#include "ui/USheetRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartOffscreenApplication(argc, argv);
    RegisterImaging();
    RegisterDocument();
    RegisterPapers();
    SetImagePixelLimit(int64_t(1) << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDOList List;
    ScopeExit Free([&List] { List.FreeAll(); });
    int W = -1, H = -1;
    const std::string Bytes(reinterpret_cast<const char*>(data), size);
    if (TSheetRules::ReadFaceBlock(Bytes, TRect{0, 0, 2100, 2970}, List, W, H)) {
        if (List.Count() == 0) std::abort();
        for (TDrawObject* O : List.Vector())
            if (!O->Name().empty()) std::abort();
    } else if (List.Count() != 0) {
        std::abort();
    }
    return 0;
}
