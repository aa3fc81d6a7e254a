// Writes the moon-age table, the almanac table and the holiday table into a folder, and reports
// every new moon, solar term and seasonal longitude within a few minutes of a JST midnight (their day
// depends on the model).
//
//   pemtrix_almanac <output folder> [--events <file>]
//
// --events also writes every computed event (kind, longitude, JST date and time) for the checks.
#include "platform/base/Codec.h"
#include "tools/almanac/AlmanacTables.h"
#include "tools/almanac/HolidayLaw.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

using namespace pemtrix::almanac;

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Written beside the target and renamed over it, so a failed run leaves no half table.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, path);
}

std::string TableBytes(const std::vector<uint16_t>& cells) {
    std::string out;
    out.reserve(cells.size() * 2);
    for (uint16_t v : cells) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
    return out;
}

const char* KindName(const AstroEvent& e) {
    switch (e.kind) {
    case EventKind::NewMoon:
        return "new-moon";
    case EventKind::SolarTerm:
        return "solar-term";
    case EventKind::SeasonalLongitude:
        return "seasonal";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--events")) {
        std::fprintf(stderr, "usage: %s <output folder> [--events <file>]\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        const AlmanacTables tables = BuildAlmanac();
        const HolidayCalendar holidays(kFirstYear, kLastYear, tables.vernalEquinox, tables.autumnalEquinox);
        WriteFile(dir / "MoonAge.tbl", TableBytes(tables.moonAge));
        WriteFile(dir / "W6Z24.tbl", TableBytes(tables.w6z24));
        // The holiday table is CP932 text, as the update server delivers it.
        WriteFile(dir / "Holiday.tbl",
                  pemtrix::Utf8ToCp932(HolidayTableText(holidays, kFirstYear + 1, kLastYear - 1)));

        std::string events;
        for (const AstroEvent& e : tables.events) {
            const double minutes = MinutesFromJstMidnight(e.jdUt);
            const std::string when = FormatJst(e.jdUt);
            if (minutes < kNearMidnightMinutes) {
                int y = std::stoi(when.substr(0, 4));
                if (y >= kFirstYear && y <= kLastYear)
                    std::printf("near midnight: %s %g at %s JST (%.1f min from midnight)\n", KindName(e),
                                e.degrees, when.c_str(), minutes);
            }
            char line[96];
            std::snprintf(line, sizeof line, "%s %g %s %.6f\n", KindName(e), e.degrees, when.c_str(), e.jdUt);
            events += line;
        }
        if (argc == 4) WriteFile(argv[3], events);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
