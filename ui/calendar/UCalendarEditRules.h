// The rules of the calendar editor, without widgets: the year and month a block shows and the
// origin that makes it show another, the week-style list, the special weekday, the colour buttons
// and the secondary items.
#pragma once
#include "calendar/ULOConnected.h"
#include "platform/base/Types.h"

#include <string>

namespace pemtrix {

class TCalObj;
class TLOCalendar;

// The month a block shows (counted arithmetically), clamped to 1990-01 .. 2150-12 for the boxes.
TShownMonth CalendarShownMonth(int Year, int Month, int MonthOrigin);
// The origin that shows YearShown / MonthShown, the block's Year and Month kept.
int CalendarOriginFor(int YearShown, int MonthShown, int Year, int Month);

// The ten week-style entries; entry i selects the week type of ordinal i + 1. A block without a
// week style selects none (-1).
extern const char* const WeekStyleEntries[10];
int WeekStyleIndex(int WeekStyleOrdinal);

// The special-weekday list (指定なし, 月曜 .. 金曜): the entry a block selects, and the change an
// entry makes (entry 0 turns the special weekday off and keeps the day).
extern const char* const SpecialWeekdayEntries[6];
int SpecialWeekdayIndex(bool UserWkHoliday, int UserWkHolidayDay);
void ApplySpecialWeekday(TLOCalendar& Calendar, int Entry);

// The colour buttons by tag (1..8): the colour a button shows and the properties a chosen colour
// sets. Tag 9 (the secondary item's font colour) is the page's own.
TColor CalendarButtonColor(const TLOCalendar& Calendar, int Tag);
void SetCalendarButtonColor(TLOCalendar& Calendar, int Tag, TColor Color);

// The secondary items of the list by index; none for entry 7 (the block's schedule marks).
extern const char* const SecondaryItemEntries[8];
TCalObj* SecondaryItem(TLOCalendar& Calendar, int Index);
// Whether an entry's font controls can be used (not the moon images, the stamps or the marks).
bool SecondaryItemHasFont(int Index);

// A font size typed into a box: the decimal integer, or Fallback for text that is not one.
int TypedFontSize(const std::string& Text, int Fallback);

} // namespace pemtrix
