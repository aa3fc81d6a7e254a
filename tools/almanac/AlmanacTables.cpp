#include "tools/almanac/AlmanacTables.h"

#include "tools/almanac/Astronomy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace pemtrix::almanac {

namespace {

constexpr double kMeanSunDegreesPerDay = 360.0 / 365.2422;

// Sun's longitudes (degrees) that start a seasonal period, with the seasonal-day number stored
// for them (index in the seasonal-day name table plus 1).
struct SeasonalLongitude {
    double degrees;
    int number;
};
constexpr SeasonalLongitude kSeasonalLongitudes[] = {
    {297.0, 1},  // winter doyo
    {27.0, 4},   // spring doyo
    {80.0, 6},   // nyubai
    {100.0, 7},  // hangesho
    {117.0, 8},  // summer doyo
    {207.0, 11}, // autumn doyo
};
// Seasonal days counted from a solar term: the term's longitude, the offset in days, the number.
struct SeasonalOffset {
    double termDegrees;
    int offsetDays;
    int number;
};
constexpr SeasonalOffset kSeasonalOffsets[] = {
    {315.0, -1, 2},  // setsubun: the day before risshun
    {0.0, -3, 3},    // spring higan begins three days before the vernal equinox
    {315.0, 87, 5},  // hachijuhachiya: the 88th day counting risshun as the first
    {315.0, 209, 9}, // nihyakutoka: the 210th day
    {180.0, -3, 10}, // autumn higan
};

double Normalize360(double deg) {
    double r = std::fmod(deg, 360.0);
    return r < 0 ? r + 360.0 : r;
}

std::runtime_error Fail(const std::string& what) {
    return std::runtime_error("almanac: " + what);
}

AstroEvent MakeEvent(EventKind kind, double degrees, double jde) {
    const double ut = EphemerisToUniversal(jde);
    return AstroEvent{kind, degrees, ut, JstDayOf(ut)};
}

bool SameDegrees(double a, double b) {
    return std::fabs(Normalize360(a - b + 180.0) - 180.0) < 1e-6;
}

} // namespace

int CellIndex(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || day > 31) return -1;
    return (year - kFirstYear) * 372 + (month - 1) * 31 + (day - 1);
}

bool IsRealDate(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

long JstDayOf(double jdUt) {
    return static_cast<long>(std::floor(jdUt + kJstOffsetDays + 0.5));
}

double MinutesFromJstMidnight(double jdUt) {
    const double x = jdUt + kJstOffsetDays + 0.5;
    const double frac = x - std::floor(x);
    return std::min(frac, 1.0 - frac) * 1440.0;
}

std::string FormatJst(double jdUt) {
    const double x = jdUt + kJstOffsetDays + 0.5;
    const long day = static_cast<long>(std::floor(x));
    long seconds = std::lround((x - std::floor(x)) * 86400.0);
    long d = day;
    if (seconds >= 86400) {
        seconds -= 86400;
        ++d;
    }
    int y, m, dd;
    CivilFromDayNumber(d, y, m, dd);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02ld:%02ld:%02ld", y, m, dd, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return buf;
}

AlmanacTables BuildAlmanac() {
    AlmanacTables out;
    // Events from well before the first day (the lunisolar month holding 1989-01-01 starts in
    // the preceding autumn) to well after the last (the months of December 2151 are numbered from
    // the winter solstice of 2152).
    const double startJde = JulianDay(1988, 9, 1);
    const double endJde = JulianDay(2153, 3, 1);

    // Solar terms: every 15 degrees.
    std::vector<AstroEvent> terms;
    {
        const double lon0 = SunApparentLongitude(startJde);
        double target = Normalize360(std::ceil(lon0 / 15.0) * 15.0);
        double guess = startJde + Normalize360(target - lon0) / kMeanSunDegreesPerDay;
        for (;;) {
            const double jde = SunLongitudeCrossing(target, guess);
            if (jde > endJde) break;
            terms.push_back(MakeEvent(EventKind::SolarTerm, target, jde));
            // Seasonal longitudes between this term and the next.
            for (const SeasonalLongitude& s : kSeasonalLongitudes) {
                const double ahead = Normalize360(s.degrees - target);
                if (ahead > 0 && ahead < 15.0) {
                    const double sj = SunLongitudeCrossing(s.degrees, jde + ahead / kMeanSunDegreesPerDay);
                    out.events.push_back(MakeEvent(EventKind::SeasonalLongitude, s.degrees, sj));
                }
            }
            target = Normalize360(target + 15.0);
            guess = jde + 15.0 / kMeanSunDegreesPerDay;
        }
    }

    // New moons.
    std::vector<AstroEvent> newMoons;
    {
        long k = static_cast<long>(std::floor((startJde - 2451550.09766) / 29.530588861)) - 1;
        for (;; ++k) {
            const double jde = NewMoonJde(k);
            if (jde < startJde) continue;
            if (jde > endJde) break;
            newMoons.push_back(MakeEvent(EventKind::NewMoon, 0.0, jde));
        }
    }
    for (size_t i = 1; i < newMoons.size(); ++i) {
        const double gap = newMoons[i].jdUt - newMoons[i - 1].jdUt;
        if (gap < 29.2 || gap > 29.9) throw Fail("lunation of implausible length");
        if (newMoons[i].jstDay <= newMoons[i - 1].jstDay) throw Fail("two new moons on one day");
    }

    // Lunisolar months: a month runs from the day of a new moon to the day before the next; the
    // month holding the winter solstice is month 11; in a span of 13 months from one month 11 to
    // the next, the first month without a principal term (Sun's longitude a multiple of 30) is
    // the leap month and repeats the number before it.
    std::vector<long> moonDays;
    for (const AstroEvent& e : newMoons) moonDays.push_back(e.jstDay);
    std::vector<long> principalDays, solsticeDays;
    for (const AstroEvent& e : terms) {
        if (std::fmod(e.degrees, 30.0) == 0.0) principalDays.push_back(e.jstDay);
        if (SameDegrees(e.degrees, 270.0)) solsticeDays.push_back(e.jstDay);
    }
    auto monthOfDay = [&](long day) -> long {
        auto it = std::upper_bound(moonDays.begin(), moonDays.end(), day);
        if (it == moonDays.begin()) throw Fail("day before the first new moon");
        return static_cast<long>(it - moonDays.begin()) - 1;
    };
    auto hasPrincipalTerm = [&](long monthIndex) {
        const long first = moonDays[monthIndex];
        const long next = moonDays[monthIndex + 1];
        auto it = std::lower_bound(principalDays.begin(), principalDays.end(), first);
        return it != principalDays.end() && *it < next;
    };
    std::vector<long> month11;
    for (long ws : solsticeDays) month11.push_back(monthOfDay(ws));
    for (size_t j = 0; j + 1 < month11.size(); ++j) {
        const long a = month11[j], b = month11[j + 1];
        const long n = b - a;
        if (n != 12 && n != 13) throw Fail("a lunisolar year of neither 12 nor 13 months");
        long leap = -1;
        if (n == 13) {
            for (long i = a + 1; i < b && leap < 0; ++i)
                if (!hasPrincipalTerm(i)) leap = i;
            if (leap < 0) throw Fail("a 13-month year without a month lacking a principal term");
        }
        int number = 11;
        out.months.push_back(LunarMonth{moonDays[a], 11, false});
        for (long i = a + 1; i < b; ++i) {
            if (i == leap) {
                out.months.push_back(LunarMonth{moonDays[i], number, true});
                continue;
            }
            number = number % 12 + 1;
            out.months.push_back(LunarMonth{moonDays[i], number, false});
        }
        if (number != 10) throw Fail("lunisolar year does not end with month 10");
    }

    // The tables.
    out.moonAge.assign(kCellCount, 0);
    out.w6z24.assign(kCellCount, 0);
    std::map<long, int> termOfDay, seasonalOfDay;
    for (const AstroEvent& e : terms) {
        if (!termOfDay.emplace(e.jstDay, static_cast<int>(std::lround(e.degrees / 15.0)) % 24 + 1).second)
            throw Fail("two solar terms on one day");
    }
    auto addSeasonal = [&](long day, int number) {
        if (!seasonalOfDay.emplace(day, number).second) throw Fail("two seasonal days on one day");
    };
    for (const AstroEvent& e : out.events)
        for (const SeasonalLongitude& s : kSeasonalLongitudes)
            if (SameDegrees(e.degrees, s.degrees)) addSeasonal(e.jstDay, s.number);
    for (const AstroEvent& e : terms)
        for (const SeasonalOffset& s : kSeasonalOffsets)
            if (SameDegrees(e.degrees, s.termDegrees)) addSeasonal(e.jstDay + s.offsetDays, s.number);

    out.vernalEquinox.assign(kLastYear - kFirstYear + 1, 0);
    out.autumnalEquinox.assign(kLastYear - kFirstYear + 1, 0);
    for (const AstroEvent& e : terms) {
        int y, m, d;
        CivilFromDayNumber(e.jstDay, y, m, d);
        if (y < kFirstYear || y > kLastYear) continue;
        if (SameDegrees(e.degrees, 0.0)) out.vernalEquinox[y - kFirstYear] = e.jstDay;
        if (SameDegrees(e.degrees, 180.0)) out.autumnalEquinox[y - kFirstYear] = e.jstDay;
    }

    const long firstDay = DayNumber(kFirstYear, 1, 1);
    const long lastDay = DayNumber(kLastYear, 12, 31);
    size_t moonIndex = 0;
    size_t monthIndex = 0;
    std::vector<int> termsPerYear(kLastYear - kFirstYear + 1, 0);
    for (long day = firstDay; day <= lastDay; ++day) {
        int y, m, d;
        CivilFromDayNumber(day, y, m, d);
        const int cell = CellIndex(y, m, d);

        // Moon age at noon JST: time since the latest new moon at or before that instant.
        const double noonUt = static_cast<double>(day) - 0.5 + (kMoonAgeHourJst / 24.0) - kJstOffsetDays;
        while (moonIndex + 1 < newMoons.size() && newMoons[moonIndex + 1].jdUt <= noonUt) ++moonIndex;
        if (newMoons[moonIndex].jdUt > noonUt) throw Fail("no new moon before the first day");
        const long age = std::lround((noonUt - newMoons[moonIndex].jdUt) * 1024.0);
        if (age < 0 || age > 65535) throw Fail("moon age out of range");
        out.moonAge[cell] = static_cast<uint16_t>(age);

        // Lunisolar month and day, rokuyo.
        while (monthIndex + 1 < out.months.size() && out.months[monthIndex + 1].firstDay <= day) ++monthIndex;
        const LunarMonth& lm = out.months[monthIndex];
        if (lm.firstDay > day || monthIndex + 1 >= out.months.size())
            throw Fail("day outside the lunisolar months");
        const int lunarDay = static_cast<int>(day - lm.firstDay) + 1;
        const int rokuyo = (lm.number + lunarDay + 4) % 6 + 1;

        const int weekday = static_cast<int>((day + 1) % 7) + 1; // 1 = Sunday
        int term = 0, seasonal = 0;
        if (auto it = termOfDay.find(day); it != termOfDay.end()) {
            term = it->second;
            ++termsPerYear[y - kFirstYear];
        }
        if (auto it = seasonalOfDay.find(day); it != seasonalOfDay.end()) seasonal = it->second;
        out.w6z24[cell] = static_cast<uint16_t>(weekday | rokuyo << 3 | seasonal << 6 | term << 10);
    }
    for (int n : termsPerYear)
        if (n != 24) throw Fail("a year without exactly 24 solar terms");

    out.events.insert(out.events.end(), terms.begin(), terms.end());
    out.events.insert(out.events.end(), newMoons.begin(), newMoons.end());
    std::sort(out.events.begin(), out.events.end(),
              [](const AstroEvent& a, const AstroEvent& b) { return a.jdUt < b.jdUt; });
    return out;
}

} // namespace pemtrix::almanac
