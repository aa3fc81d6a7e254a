// Fuzz target: the holiday update descriptor and its dates (they arrive by download).
#include "calendar/UHolidayDownload.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string url = "http://127.0.0.1/updater/holiday.tup";
    TUpdateInfo info;
    if (ParseUpdateDescriptor(bytes, url, info)) {
        // The data file stays beside the descriptor.
        if (info.DataURL.compare(0, 24, "http://127.0.0.1/updater") != 0) __builtin_trap();
    }
    const TDateTime d = ParseUpdateDate(bytes);
    // Years 1..9999 or no date.
    if (d < -693594 || d > 2958466) __builtin_trap();
    (void)FormatUpdateDate(d);
    return 0;
}
