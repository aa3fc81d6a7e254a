/*
 * Works out Japanese holidays for a span of years and writes them as a text table. The calendar
 * constructor first marks the days that NationalHoliday names from the date and the two equinoxes,
 * then derives substitute and citizens' holidays from those marks, in that order. The result is
 * one holiday index per day, counted from 1 January of the first year. Of looks a date up there,
 * and HolidayTableText asks it for the dates of a year range and folds consecutive years into
 * ranges.
 */
#include "tools/almanac/HolidayLaw.h"

#include "tools/almanac/Astronomy.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace pemtrix::almanac {

namespace {

// Indexed by the hd constants, so the order here must follow theirs. A name missing at the end
// would leave a null pointer, from which no std::string may be built.
constexpr const char* kNames[hdCount] = {
    "",           "元日",       "成人の日",       "建国記念の日", "天皇誕生日", "春分の日",
    "みどりの日", "昭和の日",   "憲法記念日",     "こどもの日",   "海の日",     "山の日",
    "敬老の日",   "秋分の日",   "体育の日",       "スポーツの日", "文化の日",   "勤労感謝の日",
    "振替休日",   "国民の休日", "即位礼正殿の儀", "結婚の儀",     "即位の日",   "大喪の礼",
};

// The substitute-holiday rule changed on this day: before it a Sunday holiday moved to the next
// day; from it to the nearest following day that is not a national holiday, and the citizens'
// holiday no longer excludes Sundays and substitute holidays.
const long kLaw2007 = DayNumber(2007, 1, 1);

int Weekday(long jdn) {
    return static_cast<int>((jdn + 1) % 7);
} // 0 = Sunday

// Day of the month of the n-th Monday.
int NthMonday(int year, int month, int n) {
    const int w1 = Weekday(DayNumber(year, month, 1));
    // Adding (8 - w1) % 7 days reaches the first Monday, and adds none when the 1st is a Monday.
    // January 2000 starts on a Saturday: w1 is 6, first is 1 + 2 = 3, and the second Monday is the
    // 10th.
    const int first = 1 + (8 - w1) % 7;
    return first + 7 * (n - 1);
}

} // namespace

std::string HolidayName(int index) {
    return index > hdNone && index < hdCount ? kNames[index] : "";
}

// Judges a date on its own, without substitute or citizens' holidays. The equinoxes are day
// numbers on the same scale as DayNumber and must belong to year y.
int NationalHoliday(int y, int m, int d, long vernalDay, long autumnalDay) {
    const long day = DayNumber(y, m, d);
    switch (m) {
    case 1:
        if (d == 1) return hdNewYear;
        if (d == (y <= 1999 ? 15 : NthMonday(y, 1, 2))) return hdComingOfAge;
        break;
    case 2:
        if (d == 11) return hdFoundation;
        if (y >= 2020 && d == 23) return hdEmperorBirthday;
        if (y == 1989 && d == 24) return hdFuneral;
        break;
    case 3:
        if (day == vernalDay) return hdVernalEquinox;
        break;
    case 4:
        if (d == 29) return y <= 2006 ? hdGreenery : hdShowa;
        break;
    case 5:
        if (d == 3) return hdConstitution;
        // Before 2007 this date gets no name here, but the constructor may still make it a
        // substitute or citizens' holiday because 3 and 5 May are national.
        if (d == 4 && y >= 2007) return hdGreenery;
        if (d == 5) return hdChildren;
        // Being national, this day also turns 30 April and 2 May 2019 into citizens' holidays,
        // since 29 April and 3 May are national too.
        if (y == 2019 && d == 1) return hdEnthronement;
        break;
    case 6:
        if (y == 1993 && d == 9) return hdRoyalWedding;
        break;
    case 7:
        // 2020 and 2021 must be tested before the open-ended y >= 2003 branch, which would give
        // them the third Monday.
        if (y == 2020) {
            if (d == 23) return hdMarine;
            if (d == 24) return hdSports;
        } else if (y == 2021) {
            if (d == 22) return hdMarine;
            if (d == 23) return hdSports;
        } else if (y >= 1996 && y <= 2002) {
            if (d == 20) return hdMarine;
        } else if (y >= 2003) {
            if (d == NthMonday(y, 7, 3)) return hdMarine;
        }
        break;
    case 8:
        if (y == 2020 && d == 10) return hdMountain;
        if (y == 2021 && d == 8) return hdMountain;
        if (y >= 2016 && y != 2020 && y != 2021 && d == 11) return hdMountain;
        break;
    case 9:
        if (d == (y <= 2002 ? 15 : NthMonday(y, 9, 3))) return hdRespectAged;
        if (day == autumnalDay) return hdAutumnalEquinox;
        break;
    case 10:
        // 2020 and 2021 match no branch here, as their sports day is in July.
        if (y <= 1999) {
            if (d == 10) return hdHealthSports;
        } else if (y <= 2019) {
            if (d == NthMonday(y, 10, 2)) return hdHealthSports;
        } else if (y >= 2022) {
            if (d == NthMonday(y, 10, 2)) return hdSports;
        }
        if (y == 2019 && d == 22) return hdEnthronementCeremony;
        break;
    case 11:
        if (d == 3) return hdCulture;
        if (d == 23) return hdLabourThanks;
        if (y == 1990 && d == 12) return hdEnthronementCeremony;
        break;
    case 12:
        if (d == 23 && y >= 1989 && y <= 2018) return hdEmperorBirthday;
        break;
    }
    return hdNone;
}

HolidayCalendar::HolidayCalendar(int firstYear, int lastYear, const std::vector<long>& vernal,
                                 const std::vector<long>& autumnal)
    : first_(firstYear), last_(lastYear), firstDay_(DayNumber(firstYear, 1, 1)) {
    const size_t years = static_cast<size_t>(lastYear - firstYear + 1);
    if (lastYear < firstYear || vernal.size() < years || autumnal.size() < years)
        throw std::invalid_argument("holiday calendar: equinoxes missing");
    const long lastDay = DayNumber(lastYear, 12, 31);
    // One spare day on each side so the neighbours of the first and last day can be asked.
    const long from = firstDay_ - 1, to = lastDay + 1;
    // National holidays stay apart from the derived ones in all, so that a substitute holiday
    // never counts as a neighbour or pushes another one on.
    std::vector<int> national(static_cast<size_t>(to - from + 1), hdNone);
    for (long day = firstDay_; day <= lastDay; ++day) {
        int y, m, d;
        CivilFromDayNumber(day, y, m, d);
        national[day - from] = NationalHoliday(y, m, d, vernal[y - firstYear], autumnal[y - firstYear]);
    }
    std::vector<int> all = national;
    // The range test comes before the indexing, so the search for a substitute day stops at the
    // end of the table.
    auto isNational = [&](long day) { return day >= from && day <= to && national[day - from] != hdNone; };
    // Substitute holidays for national holidays on a Sunday.
    for (long day = firstDay_; day <= lastDay; ++day) {
        if (!isNational(day) || Weekday(day) != 0) continue;
        long sub = day + 1;
        // 3 May 2009 is a Sunday and the 4th and 5th are national, so the substitute becomes 6
        // May. Under the older rule a national Monday means no substitute at all.
        if (day >= kLaw2007) {
            while (isNational(sub)) ++sub;
        } else if (isNational(sub)) {
            continue;
        }
        if (sub <= to) all[sub - from] = hdSubstitute;
    }
    // Citizens' holidays: an ordinary day between two national holidays.
    for (long day = firstDay_; day <= lastDay; ++day) {
        // 21 September 2009 is the third Monday and the 23rd the equinox, so the 22nd becomes a
        // citizens' holiday.
        if (isNational(day) || !isNational(day - 1) || !isNational(day + 1)) continue;
        // Reads the substitutes written by the loop above, which therefore has to run first.
        if (day < kLaw2007 && (Weekday(day) == 0 || all[day - from] == hdSubstitute)) continue;
        if (all[day - from] == hdNone) all[day - from] = hdCitizens;
    }
    // Drops the spare days, so that index 0 is firstDay_ as Of expects.
    days_.assign(all.begin() + (firstDay_ - from), all.begin() + (lastDay - from) + 1);
}

int HolidayCalendar::Of(int year, int month, int day) const {
    if (year < first_ || year > last_ || month < 1 || month > 12 || day < 1 || day > 31)
        throw std::out_of_range("holiday calendar: date outside the computed years");
    int y, m, d;
    const long jdn = DayNumber(year, month, day);
    CivilFromDayNumber(jdn, y, m, d);
    // A day such as 31 April does not survive the round trip through the day number. It yields
    // hdNone instead of an exception, which lets HolidayTableText try 31 days in each month.
    if (y != year || m != month || d != day) return hdNone; // not a real date
    return days_[static_cast<size_t>(jdn - firstDay_)];
}

std::string HolidayTableText(const HolidayCalendar& calendar, int fromYear, int toYear) {
    // Every holiday date, grouped by (month, day, index); runs of consecutive years become one
    // range line, so fixed days take one line and movable days one line per date or run.
    std::map<std::tuple<int, int, int>, std::vector<int>> groups;
    std::vector<bool> used(hdCount, false);
    for (int y = fromYear; y <= toYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const int h = calendar.Of(y, m, d);
                if (h == hdNone) continue;
                // Years arrive in ascending order, which the search for runs below depends on.
                groups[{m, d, h}].push_back(y);
                used[h] = true;
            }
        }
    }
    struct Line {
        int y1, y2, m, d, h;
    };
    std::vector<Line> lines;
    for (const auto& [key, years] : groups) {
        const auto [m, d, h] = key;
        size_t i = 0;
        // From 1989 on, 10 October as sports day gives the run 1989-1999 and then the single years
        // 2005, 2011 and 2016, when the second Monday falls on it.
        while (i < years.size()) {
            size_t j = i;
            while (j + 1 < years.size() && years[j + 1] == years[j] + 1) ++j;
            lines.push_back({years[i], years[j], m, d, h});
            i = j + 1;
        }
    }
    // Ranges (fixed days) first, then single dates in date order.
    auto key = [](const Line& l) { return std::make_tuple(l.y1 == l.y2, l.y1, l.m, l.d, l.h); };
    // false sorts before true, which puts the ranges first.
    std::sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) { return key(a) < key(b); });

    std::string out = ";1,2021/01/01\r\n";
    out += "[HolidayName]\r\n";
    // Starts at 1 to skip the empty name, and lists just the names that the definitions below
    // refer to by number.
    for (int h = 1; h < hdCount; ++h)
        if (used[h]) out += std::to_string(h) + "," + kNames[h] + "\r\n";
    out += "\r\n[HolidayDef]\r\n";
    for (const Line& l : lines) {
        std::string years = std::to_string(l.y1);
        if (l.y2 != l.y1) years += "-" + std::to_string(l.y2);
        out += years + ";" + std::to_string(l.m) + ";" + std::to_string(l.d) + ";" + std::to_string(l.h) +
               "\r\n";
    }
    return out;
}

} // namespace pemtrix::almanac
