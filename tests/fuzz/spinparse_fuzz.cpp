// Fuzz target: numbers typed or pasted into the spin edit.
#include "framework/controls/Exspined.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)TSpinRules::Parse(text, 2147483647); // a ratio that is no power of ten: read, no check
    for (int ratio : {0, 1, 10, 100, 1000000000}) {
        const auto v = TSpinRules::Parse(text, ratio);
        if (!v) continue;
        // A value read back from its own text is the same value (for the decimal ratios in use).
        const std::string shown = TSpinRules::Format(*v, ratio);
        const auto again = TSpinRules::Parse(shown, ratio);
        if (!again || *again != *v) __builtin_trap();
    }
    return 0;
}
