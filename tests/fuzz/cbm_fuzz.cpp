// Fuzz target: the compressed container and the compressed bitmap read from it.
#include "imaging/UZLIB.h"

#include <cstdint>
#include <cstddef>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in;
    in.WriteBuffer(data, int64_t(size));
    in.SetPosition(0);
    try {
        TMemoryStream out;
        ReadZLIBCompressed(&in, &out);
    } catch (const Exception&) {
    }
    return 0;
}
