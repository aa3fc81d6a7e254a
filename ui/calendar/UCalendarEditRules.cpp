/*
 * Converts between the calendar's properties and the list entries, button tags and typed text of
 * its editor. The functions keep no state: each works from its arguments, and the setters change
 * just the calendar passed in. Values outside a list map to a neutral result such as -1, 0, null
 * or the caller's fallback.
 */
#include "ui/calendar/UCalendarEditRules.h"

#include "calendar/ULOCalendar.h"

#include <algorithm>
#include <charconv>

namespace pemtrix {

namespace {
constexpr int kFirstYear = 1990, kLastYear = 2150;
} // namespace

// Outside the range the month is replaced along with the year: July 1989 gives January 1990, not
// July 1990, and March 2151 gives December 2150.
TShownMonth CalendarShownMonth(int Year, int Month, int MonthOrigin) {
    const TShownMonth shown = ShownMonth(Year, Month, MonthOrigin);
    if (shown.Year < kFirstYear) return {kFirstYear, 1};
    if (shown.Year > kLastYear) return {kLastYear, 12};
    return shown;
}

int CalendarOriginFor(int YearShown, int MonthShown, int Year, int Month) {
    // Months are counted from the block's own month: to show February 2025 in a block of November
    // 2024, 1 * 12 + 2 - 11 gives 3. The 64-bit arithmetic keeps a large year difference from
    // overflowing before the clamp.
    const int64_t origin = (int64_t(YearShown) - Year) * 12 + MonthShown - Month;
    return int(std::clamp<int64_t>(origin, INT32_MIN, INT32_MAX));
}

const char* const WeekStyleEntries[10] = {"日・月・火・水・木・金・土",
                                          "日曜日・月曜日・火曜日・水曜日・・・",
                                          "S・M・T・W・T・F・S",
                                          "s・m・t・w・t・f・s",
                                          "Sun・Mon・Tue・Wed・Thu・Fri・Sat",
                                          "SUN・MON・TUE・WED・THU・FRI・・・",
                                          "sun・mon・tue・wed・thu・fri・sat",
                                          "Sunday・Monday・Tuesday・Wedn・・・",
                                          "SUNDAY・MONDAY・TUESDAY・・・",
                                          "sunday・monday・tuesday・wedn・・・"};

// Ordinal 1 selects row 0 and ordinal 10 row 9; 0 and 11 select nothing.
int WeekStyleIndex(int WeekStyleOrdinal) {
    return WeekStyleOrdinal >= 1 && WeekStyleOrdinal <= 10 ? WeekStyleOrdinal - 1 : -1;
}

const char* const SpecialWeekdayEntries[6] = {"指定なし", "月曜", "火曜", "水曜", "木曜", "金曜"};

int SpecialWeekdayIndex(bool UserWkHoliday, int UserWkHolidayDay) {
    // A day outside 0 to 5 has no row in the list and is shown as entry 0, even with the special
    // weekday turned on.
    if (!UserWkHoliday || UserWkHolidayDay < 0 || UserWkHolidayDay > 5) return 0;
    return UserWkHolidayDay;
}

void ApplySpecialWeekday(TLOCalendar& Calendar, int Entry) {
    Calendar.SetUserWkHoliday(Entry > 0);
    if (Entry > 0) Calendar.SetUserWkHolidayDay(Entry);
}

TColor CalendarButtonColor(const TLOCalendar& C, int Tag) {
    switch (Tag) {
    case 1:
        return C.WeekdayCol();
    case 2:
        return C.SatdayCol();
    case 3:
        return C.SundayCol();
    case 4:
        return C.HolidayCol();
    case 5:
        return C.wkWeekdayCol();
    case 6:
        return C.wkSatdayCol();
    case 7:
        return C.wkSundayCol();
    case 8:
        return C.UserWkHolidayCol();
    default:
        return 0;
    }
}

void SetCalendarButtonColor(TLOCalendar& C, int Tag, TColor Color) {
    switch (Tag) {
    case 1:
        C.SetWeekdayCol(Color);
        break;
    case 2:
        C.SetSatdayCol(Color);
        break;
    case 3:
        C.SetSundayCol(Color);
        break;
    case 4:
        C.SetHolidayCol(Color);
        break;
    case 5:
        C.SetwkWeekdayCol(Color);
        break;
    case 6:
        C.SetwkSatdayCol(Color);
        break;
    case 7:
        C.SetwkSundayCol(Color);
        break;
    case 8:
        C.SetUserWkHolidayCol(Color);
        // One button stands for two properties here. CalendarButtonColor reads back just the
        // first, so both must be set together.
        C.SetWkUserWkHolidayCol(Color);
        break;
    default:
        break;
    }
}

const char* const SecondaryItemEntries[8] = {"休日名(体育の日等)",
                                             "六曜(先勝・友引等)",
                                             "24節気(小寒・啓蟄等)",
                                             "雑節(土用・節分等)",
                                             "月齢(満月・新月等のイメージ)",
                                             "ユーザースケジュール文字",
                                             "ユーザースケジュール・スタンプ",
                                             "ユーザースケジュール・マーク"};

TCalObj* SecondaryItem(TLOCalendar& C, int Index) {
    switch (Index) {
    case 0:
        return C.Holiday();
    case 1:
        return C.U6you();
    case 2:
        return C.U24setsuki();
    case 3:
        return C.Zassetsu();
    case 4:
        return C.Getsurei();
    case 5:
        return C.Schedule();
    case 6:
        return C.Stamp();
    default:
        return nullptr;
    }
}

// True for 0, 1, 2, 3 and 5. These indexes follow the order of SecondaryItemEntries and the cases
// of SecondaryItem; reordering one means changing the others.
bool SecondaryItemHasFont(int Index) {
    return Index >= 0 && Index <= 5 && Index != 4;
}

int TypedFontSize(const std::string& Text, int Fallback) {
    size_t b = Text.find_first_not_of(' '), e = Text.find_last_not_of(' ');
    if (b == std::string::npos) return Fallback;
    int v = 0;
    auto [p, ec] = std::from_chars(Text.data() + b, Text.data() + e + 1, v);
    // The number must reach the last non-blank character: " 12 " gives 12, while "12pt", "12.5"
    // and "+12" give Fallback. Zero, negative sizes and sizes above 1638 do too.
    if (ec != std::errc() || p != Text.data() + e + 1 || v <= 0 || v > 1638) return Fallback;
    return v;
}

} // namespace pemtrix
