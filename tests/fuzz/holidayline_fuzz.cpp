// Fuzz target: the holiday lines of the month grid (a form's list, edited by hand).
#include "framework/controls/Exclndr.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStringList lines;
    lines.SetSorted(true);
    lines.SetDuplicates(dupIgnore);
    lines.SetCaseSensitive(false);
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            lines.Add(line);
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    // Every day of two years answers 0 to 3 and never reads outside the lines.
    for (int y : {2000, 2001})
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 32; ++d) {
                std::string name;
                const int r = THolidayRules::GetHolidayName(lines, y, m, d, name);
                if (r < 0 || r > 3) __builtin_trap();
                if (THolidayRules::DayAt(y, m, d % 7, d % 7) > 31) __builtin_trap();
            }
    for (int f = 0; f < 6; ++f) (void)THolidayRules::ExtractField(f, line, ',');
    return 0;
}
