// Rules of the date dialog without widgets: the 41 date pictures, the shadow list, the month step,
// the composed date and the holiday lines the calendar control marks.
#pragma once
#include "platform/base/DateUtils.h"

#include <string>
#include <vector>

namespace pemtrix {

class THolidays;

// The date pictures in list order.
const std::vector<std::string>& DatePictures();
// The index of a picture in the list; -1 when it is not listed.
int IndexOfDatePicture(const std::string& Picture);

// Shadow list index i stands for the shadow preset 8 - i (0 = none). A preset outside 1..8 has no
// list index (-1).
int ShadowListIndex(int Shadow);
// The shadow the list gives: 8 - Index when on and Index is a list item, 0 when off; Current when
// on without a valid item.
int ShadowOfList(bool On, int Index, int Current);

struct TCalendarDay {
    int Year = 2000, Month = 1, Day = 1;
    bool operator==(const TCalendarDay&) const = default;
};
// Delta months on, with the day clamped to the last day of the target month.
TCalendarDay MoveMonth(const TCalendarDay& Date, int Delta);
// The date with the hour and minute; seconds 0.
TDateTime ComposeDate(const TCalendarDay& Date, int Hour, int Minute);

// The years a user can choose.
constexpr int kFirstChoosableYear = 1990, kLastChoosableYear = 2150;
// The calendar control's holiday lines ("Y/M/D,name,0") for the holidays of one month of the
// table; none outside the choosable years or without a table.
std::vector<std::string> HolidayLinesOfMonth(const THolidays* Table, int Year, int Month);

} // namespace pemtrix
