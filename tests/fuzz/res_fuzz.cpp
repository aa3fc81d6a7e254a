// Fuzz target: looking resources up in a .RES image.
#include "imaging/UResStream.h"

#include <cstddef>
#include <cstdint>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in;
    in.WriteBuffer(data, int64_t(size));
    const TResourceId lookups[][2] = {
        {RT_BITMAP, "DIALOGBASEPATTERN"}, {"CBM", "ABOUTIMAGE"}, {RT_RCDATA, uint16_t(1)}};
    for (const auto& l : lookups) {
        // The try sits inside the loop, so a lookup that throws Exception still lets the next pair
        // run; an exception of another type escapes and stops the fuzzer.
        try {
            TMemoryStream out;
            FindResResource(&in, l[0], l[1], &out);
        } catch (const Exception&) {
        }
    }
    return 0;
}
