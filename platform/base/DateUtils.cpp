/*
 * Turns day-number dates into calendar fields and back, and formats them by picture strings. A
 * date is a double whose whole part counts days from 1899-12-30 and whose fraction is the time of
 * day. Decoding splits it in ToTimeStamp into a day count, with 0001-01-01 as 1, and rounded
 * milliseconds; DecodeDays then finds year, month and day. Dates outside years 1 to 9999 decode to
 * zeros, which the formatter has to allow for, while encoding rejects such fields. AppendFormat
 * walks a picture token by token and calls itself for pictures held in the settings.
 */
#include "platform/base/DateUtils.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Types.h"

#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <sys/time.h>

namespace pemtrix {

namespace {

const int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                               {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// 0001-01-01 .. 9999-12-31 as TDateTime day numbers.
constexpr double kMinDate = -693593;
constexpr double kMaxDateExclusive = 2958466;

struct TimeStamp {
    int64_t date; // days since 0001-01-01, plus one; <= 0 outside the calendar
    int64_t time; // milliseconds in the day
};

TimeStamp ToTimeStamp(TDateTime dt) {
    // The whole part is the day (toward zero), so 0001-01-01 reaches down to kMinDate - 1 exclusive.
    if (!(dt > kMinDate - 1 && dt < kMaxDateExclusive)) return {0, 0};
    // Before day 0 the fraction still counts forward within its day, so its sign is dropped: -1.25
    // is day -1, 1899-12-29, at 06:00. NaN has already failed the negated range test above.
    double whole = std::trunc(dt);
    int64_t ms = Round(std::fabs(dt - whole) * MSecsPerDay);
    int64_t day = int64_t(whole) + DateDelta;
    // Rounding can reach a full day, as with 0.9999999999, which must read as the next day at
    // 00:00 and not as hour 24.
    if (ms >= int64_t(MSecsPerDay)) {
        ms -= int64_t(MSecsPerDay);
        ++day;
    }
    return {day, ms};
}

void DecodeDays(int64_t t, int& year, int& month, int& day) {
    // 3652059 is 9999-12-31; a carry past that day in ToTimeStamp ends here as well.
    if (t <= 0 || t > 3652059) {
        year = month = day = 0;
        return;
    }
    const int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    --t;
    int64_t y = 1 + (t / D400) * 400;
    t %= D400;
    int64_t i = t / D100, d = t % D100;
    // The last day of a 400-year cycle divides into a fifth century that does not exist, so it is
    // put back into the fourth; the year step below does the same for the end of a leap cycle.
    // 2000-12-31 is offset 146096: i = 4 becomes 3 and d becomes 36524, 24 four-year groups leave
    // 1460, and again i = 4 becomes 3, with d = 365, which is 31 December.
    if (i == 4) {
        --i;
        d += D100;
    }
    y += i * 100;
    i = d / D4;
    d %= D4;
    y += i * 4;
    i = d / D1;
    d %= D1;
    if (i == 4) {
        --i;
        d += D1;
    }
    y += i;
    const int* md = kMonthDays[IsLeapYear(int(y)) ? 1 : 0];
    // d is at most 365 in a leap year and 364 otherwise, so the walk stops within the twelve
    // months.
    int m = 0;
    while (d >= md[m]) d -= md[m++];
    year = int(y);
    month = m + 1;
    day = int(d) + 1;
}

} // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

int DaysInAYear(int year) {
    return IsLeapYear(year) ? 366 : 365;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // Adds the day of the year to the days of the full years before it. For 1970-01-01 that is 1 +
    // 718685 + 492 - 19 + 4 = 719163, and 25569 once DateDelta is taken off.
    int64_t days = day;
    for (int m = 1; m < month; ++m) days += DaysInAMonth(year, m);
    int64_t y = year - 1;
    days += y * 365 + y / 4 - y / 100 + y / 400 - DateDelta;
    date = double(days);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) {
        // 24:00:00.000 is the end of the day.
        if (!(hour == 24 && min == 0 && sec == 0 && msec == 0)) return false;
    }
    // Whole milliseconds are summed first and divided once: 06:00 gives 21600000 / 86400000 =
    // 0.25, and 24:00 gives 1.
    time = (double(hour) * 3600000 + double(min) * 60000 + double(sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, min, sec, msec);
    // Before day 0 the time is subtracted, to match ToTimeStamp: day -1 at 06:00 is -1.25, whereas
    // -0.75 would read as day 0 at 18:00.
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    DecodeDays(ToTimeStamp(date).date, year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    int64_t ms = ToTimeStamp(time).time;
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
}

int YearOf(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y;
}

int MonthOf(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return m;
}

int DayOf(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return d;
}

int DayOfWeek(TDateTime dt) {
    int64_t d = ToTimeStamp(dt).date;
    // Day 1, 0001-01-01, is a Monday and gives 2, so Sunday is 1 and Saturday 7. An out-of-range
    // date gives 1, so the result less one fits the day-name arrays.
    return int(((d % 7) + 7) % 7) + 1;
}

TDateTime TimeTToDateTime(time_t t) {
    struct tm lt {};
    localtime_r(&t, &lt);
    // EncodeTime refuses second 60, so a leap second is folded into 59.
    return EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                          lt.tm_sec == 60 ? 59 : lt.tm_sec, 0);
}

time_t DateTimeToTimeT(TDateTime localTime) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(localTime, y, mo, d, h, mi, s, ms);
    struct tm lt {};
    lt.tm_year = y - 1900;
    lt.tm_mon = mo - 1;
    lt.tm_mday = d;
    lt.tm_hour = h;
    lt.tm_min = mi;
    lt.tm_sec = s;
    // -1 lets mktime work out whether summer time applies. Milliseconds are dropped.
    lt.tm_isdst = -1;
    return mktime(&lt);
}

TDateTime Now() {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    TDateTime d = TimeTToDateTime(tv.tv_sec);
    // Microseconds are cut, not rounded, so the added part is at most 999 ms. Plain addition suits
    // present dates, which lie after day 0.
    return d + double(tv.tv_usec / 1000) / MSecsPerDay;
}

TDateTime Date() {
    return std::trunc(Now());
}

TDateTime Time() {
    return Frac(Now());
}

int64_t DateTimeToUnix(TDateTime dt) {
    // No time zone is applied here or in UnixToDateTime, unlike the time_t functions above, which
    // work in local time. Half a day past UnixDateDelta gives 43200.
    return Round((dt - UnixDateDelta) * 86400.0);
}

TDateTime UnixToDateTime(int64_t seconds) {
    return double(seconds) / 86400.0 + UnixDateDelta;
}

bool FileAge(const std::string& fileName, TDateTime& modified) {
    struct stat st;
    // modified keeps its old value when the file cannot be examined.
    if (::stat(fileName.c_str(), &st) != 0) return false;
    modified = TimeTToDateTime(st.st_mtime);
    return true;
}

// ---- Formatting ---------------------------------------------------------------------------------

TFormatSettings::TFormatSettings() {
    static const char* days[7] = {"\xE6\x97\xA5", "\xE6\x9C\x88", "\xE7\x81\xAB", "\xE6\xB0\xB4",
                                  "\xE6\x9C\xA8", "\xE9\x87\x91", "\xE5\x9C\x9F"}; // 日月火水木金土
    for (int i = 0; i < 12; ++i) {
        ShortMonthNames[i] = std::to_string(i + 1) + "\xE6\x9C\x88"; // N月
        LongMonthNames[i] = ShortMonthNames[i];
    }
    // Index 0 is Sunday, the order that DayOfWeek(dt) - 1 expects.
    for (int i = 0; i < 7; ++i) {
        ShortDayNames[i] = days[i];
        LongDayNames[i] = std::string(days[i]) + "\xE6\x9B\x9C\xE6\x97\xA5"; // 曜日
    }
}

const TFormatSettings& DefaultFormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

namespace {

struct Era {
    int year, month, day;
    const char* shortName; // "g": the first character of the name
    const char* longName;  // "gg"
};
// Japanese eras, newest first.
const Era kEras[] = {
    {2019, 5, 1, "\xE4\xBB\xA4", "\xE4\xBB\xA4\xE5\x92\x8C"},   // 令和
    {1989, 1, 8, "\xE5\xB9\xB3", "\xE5\xB9\xB3\xE6\x88\x90"},   // 平成
    {1926, 12, 25, "\xE6\x98\xAD", "\xE6\x98\xAD\xE5\x92\x8C"}, // 昭和
    {1912, 7, 30, "\xE5\xA4\xA7", "\xE5\xA4\xA7\xE6\xAD\xA3"},  // 大正
    {1868, 9, 8, "\xE6\x98\x8E", "\xE6\x98\x8E\xE6\xB2\xBB"},   // 明治
};

const Era* EraOf(int y, int m, int d) {
    // The first era that has begun by the given day wins, which depends on the newest-first order:
    // 2019-04-30 fails the 2019 entry and lands in the 1989 one. A date before 1868-09-08 yields
    // null.
    for (const Era& e : kEras) {
        if (y > e.year || (y == e.year && (m > e.month || (m == e.month && d >= e.day)))) return &e;
    }
    return nullptr;
}

std::string Pad(int64_t v, int digits) {
    std::string s = std::to_string(v);
    // digits is a minimum: Pad(5, 2) gives "05", and a longer number is not cut.
    if (int(s.size()) < digits) s.insert(0, size_t(digits) - s.size(), '0');
    return s;
}

char Up(char c) {
    // Changes ASCII letters only, so the bytes of other UTF-8 characters pass unaltered.
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

bool StartsWithNoCase(std::string_view s, size_t pos, std::string_view what) {
    if (pos + what.size() > s.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (Up(s[pos + i]) != Up(what[i])) return false;
    return true;
}

void AppendFormat(std::string& out, std::string_view f, TDateTime dt, const TFormatSettings& fs, int depth) {
    // The limit also ends a settings picture that refers to itself; a deeper level adds nothing.
    if (depth > 2) return; // the settings' own pictures nest at most twice
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(dt, year, month, day, hour, min, sec, msec);
    char lastToken = ' ';
    size_t i = 0;
    // 12-hour clock when an am/pm marker follows anywhere later in the picture.
    auto use12 = [&](size_t from) {
        for (size_t k = from; k < f.size(); ++k) {
            // Quoted text is skipped so that an am/pm inside it does not change the clock.
            if (f[k] == '"' || f[k] == '\'') {
                char q = f[k];
                ++k;
                while (k < f.size() && f[k] != q) ++k;
                continue;
            }
            if (StartsWithNoCase(f, k, "am/pm") || StartsWithNoCase(f, k, "a/p") ||
                StartsWithNoCase(f, k, "ampm"))
                return true;
        }
        return false;
    };
    while (i < f.size()) {
        char c = f[i];
        char token = Up(c);
        if (token >= 'A' && token <= 'Z') {
            // m means minutes when the last letter token was an hour, whatever separators or
            // quoted text lie between: mm is minutes in hh:mm and the month in yyyy/mm. The token
            // is then remembered as N, so a further m is a month again.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        size_t count = 1;
        auto countRun = [&](char letter) {
            while (i + count < f.size() && Up(f[i + count]) == letter) ++count;
        };
        switch (token) {
        case 'Y': {
            countRun('Y');
            out += count <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            i += count;
            break;
        }
        case 'G': {
            countRun('G');
            const Era* e = EraOf(year, month, day);
            // A date before the oldest era prints no name, and the E token then falls back to the
            // western year.
            if (e) out += count == 1 ? e->shortName : e->longName;
            i += count;
            break;
        }
        case 'E': {
            countRun('E');
            const Era* e = EraOf(year, month, day);
            // The year an era begins in counts as 1: 2019-05-01 gives 1, and 2019-04-30 gives 2019
            // - 1989 + 1 = 31.
            int ey = e ? year - e->year + 1 : year;
            out += count == 1 ? std::to_string(ey) : Pad(ey, 2);
            i += count;
            break;
        }
        // An out-of-range date has month 0; its name is left out, as index -1 would lie before the
        // array.
        case 'M': {
            countRun('M');
            if (count == 1)
                out += std::to_string(month);
            else if (count == 2)
                out += Pad(month, 2);
            else if (month >= 1)
                out += count == 3 ? fs.ShortMonthNames[month - 1] : fs.LongMonthNames[month - 1];
            i += count;
            break;
        }
        case 'D': {
            countRun('D');
            int dow = DayOfWeek(dt) - 1;
            switch (count) {
            case 1:
                out += std::to_string(day);
                break;
            case 2:
                out += Pad(day, 2);
                break;
            case 3:
                out += fs.ShortDayNames[dow];
                break;
            case 4:
                out += fs.LongDayNames[dow];
                break;
            case 5:
                AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
                break;
            default:
                AppendFormat(out, fs.LongDateFormat, dt, fs, depth + 1);
                break;
            }
            i += count;
            break;
        }
        case 'H': {
            countRun('H');
            int h = hour;
            // With a marker ahead, 15 becomes 3, while 0 and 12 both become 12.
            if (use12(i + count)) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += count == 1 ? std::to_string(h) : Pad(h, 2);
            i += count;
            break;
        }
        case 'N': {
            // The run is counted in the letter actually written, since token may be N where the
            // picture says mm.
            countRun(Up(c));
            out += count == 1 ? std::to_string(min) : Pad(min, 2);
            i += count;
            break;
        }
        case 'S': {
            countRun('S');
            out += count == 1 ? std::to_string(sec) : Pad(sec, 2);
            i += count;
            break;
        }
        case 'Z': {
            countRun('Z');
            out += count <= 2 ? std::to_string(msec) : Pad(msec, 3);
            i += count;
            break;
        }
        case 'T': {
            countRun('T');
            AppendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
            i += count;
            break;
        }
        case 'C': {
            AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            // A date at exactly midnight is shown without a time.
            if (Frac(dt) != 0) {
                out += ' ';
                AppendFormat(out, fs.LongTimeFormat, dt, fs, depth + 1);
            }
            ++i;
            break;
        }
        case 'A': {
            bool pm = hour >= 12;
            // aaaa has to be tested before aaa, which it also starts with.
            if (StartsWithNoCase(f, i, "aaaa")) {
                out += fs.LongDayNames[DayOfWeek(dt) - 1];
                i += 4;
            } else if (StartsWithNoCase(f, i, "aaa")) {
                out += fs.ShortDayNames[DayOfWeek(dt) - 1];
                i += 3;
            } else if (StartsWithNoCase(f, i, "am/pm")) {
                // Copied from the picture, so its case is kept: AM/PM gives PM and am/pm gives pm.
                // The ampm form further down takes the settings' words instead.
                std::string_view src = f.substr(pm ? i + 3 : i, 2);
                out.append(src);
                i += 5;
            } else if (StartsWithNoCase(f, i, "a/p")) {
                out += pm ? f[i + 2] : f[i];
                i += 3;
            } else if (StartsWithNoCase(f, i, "ampm")) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case '/':
            out += fs.DateSeparator;
            ++i;
            break;
        case ':':
            out += fs.TimeSeparator;
            ++i;
            break;
        case '\'':
        case '"': {
            // The closing mark must be of the same kind, so the other kind can stand inside.
            // Without one the text runs to the end, and i = size + 1 ends the loop.
            size_t close = f.find(c, i + 1);
            if (close == std::string_view::npos) close = f.size();
            out.append(f.substr(i + 1, close - i - 1));
            i = close + 1;
            break;
        }
        default:
            // The bytes of a multi-byte UTF-8 character are copied one by one in order, so it
            // arrives whole.
            out += c;
            ++i;
            break;
        }
    }
}

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings) {
    std::string out;
    AppendFormat(out, format.empty() ? std::string_view("c") : format, dt, settings, 0);
    return out;
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
    return FormatDateTime(format, dt, DefaultFormatSettings());
}

std::string DateToStr(TDateTime dt) {
    return FormatDateTime("ddddd", dt);
}
std::string TimeToStr(TDateTime dt) {
    return FormatDateTime("tt", dt);
}
std::string DateTimeToStr(TDateTime dt) {
    return FormatDateTime("c", dt);
}

} // namespace pemtrix
