// Fuzz target: the compressed container, and the compressed bitmap read from it (the same reader
// also takes plain BMP data).
#include "imaging/UMaskedImage.h"
#include "imaging/UZLIB.h"

#include <cstddef>
#include <cstdint>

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
    in.SetPosition(0);
    try {
        TSafetyBitmap bitmap;
        bitmap.LoadFromStream(&in);
    } catch (const Exception&) {
    }
    return 0;
}
