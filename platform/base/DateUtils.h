// Dates and times as the class library keeps them: a double counting days since 1899-12-30, the
// fraction being the time of day (for negative values the fraction's magnitude is the time).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace pemtrix {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr int DateDelta = 693594;       // days from 0001-01-01 to 1899-12-31
constexpr double UnixDateDelta = 25569; // 1970-01-01

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month); // 0 for a month outside 1..12
int DaysInAYear(int year);

// Years 1..9999. EncodeDate/EncodeTime raise EConvertError for values out of range.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

// Local time.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Seconds since 1970-01-01 UTC, without time zones (the value's own clock).
int64_t DateTimeToUnix(TDateTime dt);
TDateTime UnixToDateTime(int64_t seconds);
// A time_t (such as a file's modification time) as local date and time, and back.
TDateTime TimeTToDateTime(time_t t);
time_t DateTimeToTimeT(TDateTime localTime);
// The local modification time of a file; false when it does not exist.
bool FileAge(const std::string& fileName, TDateTime& modified);

// Date and time names of the Japanese locale, as the program shows them.
struct TFormatSettings {
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "yyyy/mm/dd";
    std::string LongDateFormat = "yyyy'\xE5\xB9\xB4'm'\xE6\x9C\x88'd'\xE6\x97\xA5'";
    std::string ShortTimeFormat = "h:mm";
    std::string LongTimeFormat = "h:mm:ss";
    std::string TimeAMString = "\xE5\x8D\x88\xE5\x89\x8D"; // 午前
    std::string TimePMString = "\xE5\x8D\x88\xE5\xBE\x8C"; // 午後
    std::string ShortMonthNames[12];
    std::string LongMonthNames[12];
    std::string ShortDayNames[7]; // Sunday first
    std::string LongDayNames[7];
    TFormatSettings();
};
const TFormatSettings& DefaultFormatSettings();

// The class library's date-time pictures: c d dd ddd dddd ddddd dddddd aaa aaaa e ee g gg m mm mmm mmmm yy
// yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and text in single or double quotes; m after
// h or hh is minutes. Letters are case-insensitive.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);

} // namespace pemtrix
