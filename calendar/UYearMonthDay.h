// The date model of the calendar: Gregorian date arithmetic, week rows, the per-day almanac tables
// (weekday, rokuyo, solar terms, seasonal days, moon age) and the date cursor that calendar blocks
// walk their days with. Also the geometry of the moon-phase disc.
#pragma once

#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pemtrix {

class THolidays;
class TCanvas;

// One 16-bit value for each day slot of 1989-01-01 .. 2151-12-31 (31 slots per month).
class TYMDCacheData {
public:
    static constexpr int kFirstYear = 1989;
    static constexpr int kLastYear = 2151;
    static constexpr int kCellCount = (kLastYear - kFirstYear + 1) * 12 * 31; // 60,636
    static constexpr int kByteSize = kCellCount * 2;                          // 121,272

    TYMDCacheData();

    // Cell of a date, or -1 for a date without a cell.
    static int CellIndex(int year, int month, int day);

    uint16_t GetValue(int year, int month, int day) const;
    uint32_t GetBits(int year, int month, int day, int shift, uint32_t mask) const;
    void SetValue(int year, int month, int day, uint16_t value);
    // The raw table image (little-endian cells); the cells beyond the end of a shorter file are 0.
    // A file longer than kByteSize bytes is refused with EReadError and the table keeps its
    // content; an unreadable one raises EFOpenError.
    void LoadFromFile(const std::string& fileName);
    void Clear();

private:
    std::vector<uint16_t> fCells;
};

// The tables of the running program (each may be absent).
extern TYMDCacheData* MoonAgeData;
extern TYMDCacheData* W6Z24Data;
extern THolidays* HolidayData;

// One lunation in moon-age units (1/1024 day).
constexpr int kLunationUnits = 30239;

bool CalIsLeapYear(int year);
int CalDaysInMonth(int year, int month);
bool IsCalendarDate(int y, int m, int d);
int DayOfWeekFormula(int y, int m, int d);
int CalDayOfWeek(int y, int m, int d);
int CalWeekOfMonth(int y, int m, int d, int weekStart);
int CalWeekCount(int y, int m, int weekStart);
int DateToDayNumber(int y, int m, int d);
int SolarTermOfDate(int y, int m, int d);
int RokuyoOfDate(int y, int m, int d);
int ZassetsuOfDate(int y, int m, int d);
int MoonAgeOfDate(int y, int m, int d);
int HolidayOfDate(int y, int m, int d);
std::string SolarTermName(int i);
std::string RokuyoName(int i);
std::string ZassetsuName(int i);

// Today's civil date; answers false when the clock cannot be read. Tests replace it.
using TTodayFunc = std::function<bool(int& year, int& month, int& day)>;
void SetTodayFunc(TTodayFunc func); // an empty function restores the system clock

// A date cursor.
class TYearMonthDay {
public:
    // Year and month of today, day 1; 1998-01-01 when the clock cannot be read.
    TYearMonthDay();

    int32_t FYear = 1998;
    int32_t FMonth = 1;
    int32_t FDay = 1;
    int FWeekStart = 0; // 0 = Sunday .. 6 = Saturday; used by IsLastWeek
    bool FPending = true;

    void SetYear(int y);  // 1990..2150 only
    void SetMonth(int m); // 1..12 only
    void SetDay(int d);   // 1..31 only
    void Normalize();
    int GetYear();
    int GetMonth();
    int GetDay();
    int GetDayOfWeek();
    void NextMonth();
    void PrevMonth();
    void NextDay();
    void PrevDay();
    // Steps back to the weekday w (0..6), at most six days. Where the almanac table knows no
    // weekday (outside its years, or an empty cell) the formula answers.
    void BackToWeekday(int w);
    int GetSolarTerm();
    int GetRokuyo();
    int GetZassetsu();
    int GetMoonAge();
    int GetHoliday();
    std::string GetSolarTermName(int i);
    std::string GetRokuyoName(int i);
    std::string GetZassetsuName(int i);
    std::string GetHolidayName(int i);
    bool IsLastWeek();
};

// The moon-phase disc of an age as the three shapes drawn in order, each filled and outlined in
// its colour: the right half (a pie from the bottom middle counter-clockwise to the top middle),
// the left half (from the top middle to the bottom middle) and the terminator ellipse.
enum TMoonShapeKind { mskRightHalf, mskLeftHalf, mskEllipse };
struct TMoonShape {
    TMoonShapeKind Kind;
    TRect Bounds; // the disc's square for the halves, the ellipse's box for the ellipse
    bool Lit;
};
std::vector<TMoonShape> MoonPhaseShapes(const TRect& rect, int age);
// The canvas call that draws a shape: for the halves a pie from the radial through From to the
// one through To (the middles of the square's edges), for the ellipse an ellipse in Bounds.
struct TMoonCall {
    TMoonShapeKind Kind;
    bool Lit;
    TRect Bounds;
    TPoint From, To;
};
TMoonCall MoonShapeCall(const TMoonShape& shape);
// Sets the pen and the brush that the call draws with (solid, in its colour).
void SetMoonCallTools(TCanvas* canvas, const TMoonCall& call, TColor litColor, TColor darkColor);
void DrawMoonCall(TCanvas* canvas, const TMoonCall& call, TColor litColor, TColor darkColor);
// Draws the disc at the rectangle's top-left corner, its side the rectangle's smaller extent.
void DrawMoonPhase(TCanvas* canvas, const TRect& rect, int age, TColor litColor, TColor darkColor);

} // namespace pemtrix
