// The per-day almanac tables of 1989-01-01 .. 2151-12-31 computed from the Sun and the Moon: the
// moon age at noon of each day, the packed weekday / rokuyo / seasonal day / solar term cells, and
// the events they are built from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix::almanac {

constexpr int kFirstYear = 1989;
constexpr int kLastYear = 2151;
constexpr int kCellCount = (kLastYear - kFirstYear + 1) * 12 * 31; // 60,636
// Japan Standard Time is UTC + 9 hours.
constexpr double kJstOffsetDays = 9.0 / 24.0;
// Moon age is given for this time of day (hours, JST).
constexpr double kMoonAgeHourJst = 12.0;
// Events closer than this to a JST midnight are reported (minutes).
constexpr double kNearMidnightMinutes = 3.0;

// Cell index of a date, or -1 for a date without a cell.
int CellIndex(int year, int month, int day);
bool IsRealDate(int year, int month, int day);

enum class EventKind { NewMoon, SolarTerm, SeasonalLongitude };

struct AstroEvent {
    EventKind kind;
    double degrees; // Sun's longitude for solar terms and seasonal longitudes; 0 for new moons
    double jdUt;    // instant in universal time
    long jstDay;    // Julian day number of the JST civil date of the event
};

// A lunisolar month: first day (Julian day number), month number 1..12, leap flag.
struct LunarMonth {
    long firstDay;
    int number;
    bool leap;
};

struct AlmanacTables {
    std::vector<uint16_t> moonAge; // kCellCount cells
    std::vector<uint16_t> w6z24;   // kCellCount cells
    std::vector<AstroEvent> events;
    std::vector<LunarMonth> months; // covering the whole range
    // JST day numbers of the vernal and autumnal equinoxes, by year (index year - kFirstYear).
    std::vector<long> vernalEquinox, autumnalEquinox;
};

// Computes everything; raises std::runtime_error when an internal consistency check fails.
AlmanacTables BuildAlmanac();

// JST civil date and time of an instant in universal time, as "yyyy-mm-dd hh:mm:ss".
std::string FormatJst(double jdUt);
// Minutes between an instant and the nearest JST midnight.
double MinutesFromJstMidnight(double jdUt);
long JstDayOf(double jdUt);

} // namespace pemtrix::almanac
