// Fuzz target: the holiday table text (it arrives by download).
#include "calendar/UHolidays.h"
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    THolidays h;
    try {
        h.LoadFromText(DecodeText(std::string(reinterpret_cast<const char*>(data), size)));
    } catch (const Exception&) {
    }
    // Every answer stays within the table and the names.
    for (int m = 1; m <= 12; ++m) {
        const int i = h.GetHolidayIndex(2003, m, 1);
        if (i < -1 || i > THolidays::kMaxIndex) __builtin_trap();
        (void)h.GetName(i);
    }
    return 0;
}
