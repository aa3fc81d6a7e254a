/*
 * Maps date pictures and shadow presets to list positions and back, and does the calendar
 * arithmetic for stepping months and listing holidays. The functions depend only on their
 * arguments and on one constant picture list, built at its first use.
 */
#include "ui/UDateRules.h"

#include "calendar/UHolidays.h"

#include <algorithm>

namespace pemtrix {

// The order matters, since IndexOfDatePicture returns positions in this list. Callers share one
// vector by reference, and it lives until the program ends.
const std::vector<std::string>& DatePictures() {
    static const std::vector<std::string> pictures = {
        R"~(m"月"d"日")~",
        R"~(ggge"年"m"月")~",
        R"~(ggge"年"m"月"d"日")~",
        R"~(ggge"年"m"月"d"日("aaa")")~",
        R"~(ggge"年"m"月"d"日("aaaa")")~",
        R"~(ggge"年"m"月"d"日" h"時"n"分")~",
        R"~(ggge"年"m"月"d"日("aaa")" h"時"n"分")~",
        R"~(yyyy"年"m"月")~",
        R"~(yyyy"年"m"月"d"日")~",
        R"~(yyyy"年"m"月"d"日" h"時"n"分")~",
        R"~(yyyy"年"m"月"d"日("aaa")" h"時"n"分")~",
        R"~(yyyy"/"m)~",
        R"~(yyyy"/"m"/"d)~",
        R"~(yyyy"/"m"/"d ddd)~",
        R"~(yyyy"/"m"/"d dddd)~",
        R"~(yyyy"/"m"/"d hh":"nn)~",
        R"~(yyyy"/"m"/"d h":"nn AM/PM)~",
        R"~(yyyy"/"m"/"d ddd hh":"nn)~",
        R"~(yyyy"/"m"/"d ddd h":"nn AM/PM)~",
        R"~(yy"/"m)~",
        R"~(yy"/"m"/"d)~",
        R"~(yy"/"m"/"d ddd)~",
        R"~(yy"/"m"/"d dddd)~",
        R"~(yy"/"m"/"d hh":"nn)~",
        R"~(yy"/"m"/"d h":"nn AM/PM)~",
        R"~(yy"/"m"/"d ddd hh":"nn)~",
        R"~(yy"/"m"/"d ddd h":"nn AM/PM)~",
        R"~(yyyy"-"mm"-"dd)~",
        R"~($(LongMonthA) d','yyyy)~",
        R"~($(ShortMonthA) d","yyyy)~",
        R"~($(ShortMonthC)"."d","yyyy)~",
        R"~($(LongMonthA)"," yyyy)~",
        R"~($(ShortMonthA)"," yyyy)~",
        R"~($(ShortMonthC)"," yyyy)~",
        R"~($(LongMonthA)"," yy)~",
        R"~($(ShortMonthA)"-"yy)~",
        R"~(d $(LongMonthA)"," yy)~",
        R"~(d $(LongMonthA) "'"yy)~",
        R"~(d $(ShortMonthA) "'" yy)~",
        R"~(d $(ShortMonthC)".'"yy)~",
        R"~(d"/"mm"/"yy)~",
    };
    return pictures;
}

// The comparison is exact, so a picture that differs only in a quote or a blank counts as not
// listed.
int IndexOfDatePicture(const std::string& Picture) {
    const auto& p = DatePictures();
    auto it = std::find(p.begin(), p.end(), Picture);
    return it == p.end() ? -1 : int(it - p.begin());
}

// The list runs backwards: preset 8 is at index 0 and preset 1 at index 7. Preset 0, no shadow,
// gives -1.
int ShadowListIndex(int Shadow) {
    return Shadow >= 1 && Shadow <= 8 ? 8 - Shadow : -1;
}

// Reverses ShadowListIndex: index 2 gives preset 6. Keeping Current for an invalid index preserves
// a preset the list cannot show.
int ShadowOfList(bool On, int Index, int Current) {
    if (!On) return 0;
    return Index >= 0 && Index < 8 ? 8 - Index : Current;
}

namespace {
// Month must be 1..12, as it indexes the table. Century years are leap years only when divisible
// by 400: 2000 is one, 1900 is not.
int DaysIn(int Year, int Month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && leap ? 29 : days[Month - 1];
}
} // namespace

TCalendarDay MoveMonth(const TCalendarDay& Date, int Delta) {
    // Counts months from year 0 with January as 0, so that division and remainder handle the turn
    // of the year. January 2000 with Delta -1 gives 23999, which is year 1999, remainder 11,
    // December. The total must not be negative, or the remainder would no longer name a month.
    int months = Date.Year * 12 + (Date.Month - 1) + Delta;
    TCalendarDay out;
    out.Year = months / 12;
    out.Month = months % 12 + 1;
    // The target month has to be known before the day is limited: 31 January 2023 plus one month
    // becomes 28 February.
    out.Day = std::clamp(Date.Day, 1, DaysIn(out.Year, out.Month));
    return out;
}

TDateTime ComposeDate(const TCalendarDay& Date, int Hour, int Minute) {
    // The date counts whole days and the time is a fraction of a day, so adding them joins the
    // two.
    return EncodeDate(Date.Year, Date.Month, Date.Day) + EncodeTime(Hour, Minute, 0, 0);
}

std::vector<std::string> HolidayLinesOfMonth(const THolidays* Table, int Year, int Month) {
    std::vector<std::string> lines;
    // The month is checked before DaysIn uses it as an index.
    if (!Table || Year < kFirstChoosableYear || Year > kLastChoosableYear || Month < 1 || Month > 12)
        return lines;
    for (int d = 1; d <= DaysIn(Year, Month); ++d) {
        // A negative index marks a day that is no holiday. Each holiday adds one line, in
        // ascending order of days.
        const int index = Table->GetHolidayIndex(Year, Month, d);
        if (index < 0) continue;
        lines.push_back(std::to_string(Year) + "/" + std::to_string(Month) + "/" + std::to_string(d) + "," +
                        Table->GetName(index) + ",0");
    }
    return lines;
}

} // namespace pemtrix
