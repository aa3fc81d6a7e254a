/*
 * Answers calendar questions about a date, such as weekday, week of the month, almanac entries and
 * holiday, and draws a moon-phase disc. The free functions consult global tables: without them
 * weekday and date validity fall back to arithmetic, while almanac, moon-age and holiday lookups
 * return -1. TYearMonthDay is a cursor on top of these functions; its setters and steps mark the
 * date pending, and its getters run Normalize before reading. The moon code goes from an age to
 * shapes, then to call parameters, and only then to the canvas.
 */
#include "calendar/UYearMonthDay.h"

#include "calendar/UHolidays.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>

namespace pemtrix {

// Null means the table is not available; the functions here test each pointer before using it and
// do not free it.
TYMDCacheData* MoonAgeData = nullptr;
TYMDCacheData* W6Z24Data = nullptr;
THolidays* HolidayData = nullptr;

// ---- TYMDCacheData ------------------------------------------------------------------------------

TYMDCacheData::TYMDCacheData() : fCells(kCellCount, 0) {}

// Every month has 31 slots and every year 372, so no month lengths are needed: 3 March of the
// second year is 372 + 62 + 2 = 436. Dates such as 31 February therefore have a cell too, and
// IsCalendarDate expects 0 in it.
int TYMDCacheData::CellIndex(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || day > 31) return -1;
    return (year - kFirstYear) * 372 + (month - 1) * 31 + (day - 1);
}

// A date outside the table reads as 0, just like an empty cell.
uint16_t TYMDCacheData::GetValue(int year, int month, int day) const {
    const int i = CellIndex(year, month, day);
    return i < 0 ? 0 : fCells[static_cast<size_t>(i)];
}

uint32_t TYMDCacheData::GetBits(int year, int month, int day, int shift, uint32_t mask) const {
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined in C++.
    if (shift < 0 || shift > 31) return 0;
    return (static_cast<uint32_t>(GetValue(year, month, day)) >> shift) & mask;
}

void TYMDCacheData::SetValue(int year, int month, int day, uint16_t value) {
    const int i = CellIndex(year, month, day);
    if (i >= 0) fCells[static_cast<size_t>(i)] = value;
}

// The cells are written only after all checks have passed, so an exception leaves the previous
// table in place.
void TYMDCacheData::LoadFromFile(const std::string& fileName) {
    std::ifstream f(fileName, std::ios::binary);
    if (!f) throw EFOpenError(Format("ファイル「%s」を開けません", fileName));
    // Read one byte more than a table holds, so a longer file is noticed without reading it all.
    std::string bytes(kByteSize + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<size_t>(f.gcount());
    // A short file sets eofbit and failbit, which is accepted here; badbit alone marks a real read
    // error.
    if (f.bad()) throw EReadError(Format("ファイル「%s」を読めません", fileName));
    if (got > static_cast<size_t>(kByteSize))
        throw EReadError(
            Format("「%s」は日付表ではありません（%d バイトを超えています）", fileName, kByteSize));
    // Byte i of the file is byte i of the table; the cells beyond a short file's end are 0.
    bytes.resize(got);
    bytes.resize(static_cast<size_t>(kByteSize), '\0');
    // Cells are stored low byte first, whatever the machine: the bytes 0x34 0x12 give 0x1234.
    for (int i = 0; i < kCellCount; ++i)
        fCells[static_cast<size_t>(i)] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                                               static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
}

void TYMDCacheData::Clear() {
    std::fill(fCells.begin(), fCells.end(), 0);
}

// ---- Date functions -----------------------------------------------------------------------------

namespace {

// Integer arithmetic of the date formulas is done in 64 bits and wrapped to 32, so absurd years
// from documents give some answer instead of overflowing.
int32_t Wrap32(int64_t v) {
    // Going through unsigned types keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

constexpr const char* kSolarTermNames[24] = {
    "春分", "清明", "穀雨", "立夏", "小満", "芒種", "夏至", "小暑", "大暑", "立秋", "処暑", "白露",
    "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至", "小寒", "大寒", "立春", "雨水", "啓蟄",
};
constexpr const char* kRokuyoNames[6] = {"先勝", "友引", "先負", "仏滅", "大安", "赤口"};
constexpr const char* kZassetsuNames[11] = {
    "土用", "節分", "彼岸", "土用", "八十八夜", "入梅", "半夏生", "土用", "二百十日", "彼岸", "土用",
};

// A field of the almanac cell minus 1 (-1 for none or without the table).
int AlmanacField(int y, int m, int d, int shift, uint32_t mask) {
    if (!W6Z24Data) return -1;
    return static_cast<int>(W6Z24Data->GetBits(y, m, d, shift, mask)) - 1;
}

// A function-local static is built on first use, so SetTodayFunc also works during the start-up
// initialisation of another source file.
TTodayFunc& TodayFunc() {
    static TTodayFunc func;
    return func;
}

bool SystemToday(int& year, int& month, int& day) {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return false;
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return false;
    // The C library counts tm_year from 1900 and tm_mon from 0.
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
    return true;
}

} // namespace

bool CalIsLeapYear(int year) {
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CalDaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Callers must allow for -1; Normalize, for one, limits the day only when the length is
    // positive.
    if (month < 1 || month > 12) return -1;
    return kDays[month - 1] + (month == 2 && CalIsLeapYear(year) ? 1 : 0);
}

bool IsCalendarDate(int y, int m, int d) {
    // With the table loaded, a date exists when its cell is not 0; otherwise the year range and
    // month length decide.
    if (W6Z24Data) return W6Z24Data->GetValue(y, m, d) != 0;
    return y >= TYMDCacheData::kFirstYear && y <= TYMDCacheData::kLastYear && m >= 1 && m <= 12 && d >= 1 &&
           d <= CalDaysInMonth(y, m);
}

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the year's end. The result is 0 for Sunday: 1 January 2000 uses 1999 and 13, so 1999 + 499 + 4 +
// 35 + 1 - 19 = 2519, and 2519 % 7 = 6, Saturday.
int DayOfWeekFormula(int y, int m, int d) {
    int64_t yy = y, mm = m;
    if (mm < 3) {
        yy -= 1;
        mm += 12;
    }
    return static_cast<int>((yy + yy / 4 + yy / 400 + (13 * mm + 8) / 5 + d - yy / 100) % 7);
}

int CalDayOfWeek(int y, int m, int d) {
    // The cell holds the weekday plus 1, so an empty cell or a date outside the table gives -1
    // instead of a weekday.
    if (W6Z24Data) return static_cast<int>(W6Z24Data->GetBits(y, m, d, 0, 0x7)) - 1;
    return DayOfWeekFormula(y, m, d);
}

int CalWeekOfMonth(int y, int m, int d, int weekStart) {
    const int64_t w1 = CalDayOfWeek(y, m, 1);
    // Adding 7 keeps the offset of the 1st from going negative. If the 1st is a Wednesday (3) and
    // weeks start on 0, the offset is 3: day 4 gives 6 / 7 + 1 = 1 and day 5 gives 7 / 7 + 1 = 2.
    return Wrap32(((d + (w1 - weekStart + 7) % 7) - 1) / 7 + 1);
}

int CalWeekCount(int y, int m, int weekStart) {
    return CalWeekOfMonth(y, m, CalDaysInMonth(y, m), weekStart);
}

int DateToDayNumber(int y, int m, int d) {
    int64_t yy = y, mm = m;
    if (mm <= 2) {
        mm += 12;
        yy -= 1;
    }
    // Counts consecutive days with day 0 on 17 November 1858, so differences between results are
    // day counts. 1 January 1970 uses 1969 and 13: 719177 + 4 - 19 + 336 + 1 - 678912 = 40587.
    return Wrap32(yy * 36525 / 100 + yy / 400 - yy / 100 + (mm - 2) * 3059 / 100 + d - 678912);
}

int SolarTermOfDate(int y, int m, int d) {
    // An almanac cell packs the weekday in bits 0 to 2, rokuyo in 3 to 5, zassetsu in 6 to 9 and
    // the solar term in 10 to 14, each plus 1. A cell of 17 means weekday 0, rokuyo 1 and neither
    // of the others.
    return AlmanacField(y, m, d, 10, 0x1F);
}
int RokuyoOfDate(int y, int m, int d) {
    return AlmanacField(y, m, d, 3, 0x7);
}
int ZassetsuOfDate(int y, int m, int d) {
    return AlmanacField(y, m, d, 6, 0xF);
}

int MoonAgeOfDate(int y, int m, int d) {
    // -1 means there is no table, while a date outside a loaded table gives 0.
    return MoonAgeData ? MoonAgeData->GetValue(y, m, d) : -1;
}

int HolidayOfDate(int y, int m, int d) {
    return HolidayData ? HolidayData->GetHolidayIndex(y, m, d) : -1;
}

std::string SolarTermName(int i) {
    // Any index outside the list gives an empty string, so the -1 of a failed lookup can be passed
    // straight in.
    return i >= 0 && i < 24 ? kSolarTermNames[i] : "";
}
std::string RokuyoName(int i) {
    return i >= 0 && i < 6 ? kRokuyoNames[i] : "";
}
std::string ZassetsuName(int i) {
    return i >= 0 && i < 11 ? kZassetsuNames[i] : "";
}

void SetTodayFunc(TTodayFunc func) {
    // An empty function brings back the system clock, because the TYearMonthDay constructor tests
    // it before calling.
    TodayFunc() = std::move(func);
}

// ---- TYearMonthDay ------------------------------------------------------------------------------

TYearMonthDay::TYearMonthDay() {
    int y = 0, m = 0, d = 0;
    const TTodayFunc& today = TodayFunc();
    const bool ok = today ? today(y, m, d) : SystemToday(y, m, d);
    // Today's day serves only for this check. The cursor starts on the 1st of the current month,
    // or in January 1998 when no valid date is available.
    if (ok && m >= 1 && m <= 12 && d >= 1 && d <= CalDaysInMonth(y, m)) {
        FYear = y;
        FMonth = m;
    } else {
        FYear = 1998;
        FMonth = 1;
    }
    FDay = 1;
    FWeekStart = 0;
    FPending = true;
}

void TYearMonthDay::SetYear(int y) {
    // An out-of-range value leaves the current year standing, which ShownMonth relies on. Stepping
    // by month or day is not held to this range.
    if (y < 1990 || y > 2150) return;
    FYear = y;
    FPending = true;
}

void TYearMonthDay::SetMonth(int m) {
    if (m < 1 || m > 12) return;
    FMonth = m;
    FPending = true;
}

void TYearMonthDay::SetDay(int d) {
    if (d < 1 || d > 31) return;
    FDay = d;
    FPending = true;
}

// Limiting the day is put off until a read or a step, so year, month and day can be set in any
// order: day 31 set during February survives if SetMonth(3) follows before a getter. Once cut, the
// day stays cut: 31 January moved on two months ends on 28 March in a common year.
void TYearMonthDay::Normalize() {
    if (!FPending) return;
    const int last = CalDaysInMonth(FYear, FMonth);
    if (last > 0 && FDay > last) FDay = last;
    FPending = false;
}

int TYearMonthDay::GetYear() {
    Normalize();
    return FYear;
}

int TYearMonthDay::GetMonth() {
    Normalize();
    return FMonth;
}

int TYearMonthDay::GetDay() {
    Normalize();
    return FDay;
}

int TYearMonthDay::GetDayOfWeek() {
    Normalize();
    return CalDayOfWeek(FYear, FMonth, FDay);
}

void TYearMonthDay::NextMonth() {
    Normalize();
    if (FMonth >= 12) {
        FMonth = 1;
        FYear = Wrap32(int64_t(FYear) + 1);
    } else {
        ++FMonth;
    }
    FPending = true;
}

void TYearMonthDay::PrevMonth() {
    Normalize();
    if (FMonth <= 1) {
        FMonth = 12;
        FYear = Wrap32(int64_t(FYear) - 1);
    } else {
        --FMonth;
    }
    FPending = true;
}

void TYearMonthDay::NextDay() {
    Normalize();
    if (FDay >= CalDaysInMonth(FYear, FMonth)) {
        FDay = 1;
        NextMonth();
    } else {
        ++FDay;
        FPending = true;
    }
}

void TYearMonthDay::PrevDay() {
    Normalize();
    if (FDay <= 1) {
        PrevMonth();
        // Must follow PrevMonth, since the length of the month just entered is wanted: 1 March
        // 2024 goes to 29 February.
        FDay = CalDaysInMonth(FYear, FMonth);
    } else {
        --FDay;
    }
    FPending = true;
}

// The current day counts as a match, so the cursor may not move at all; from Wednesday (3) to
// Sunday (0) it takes three steps. A w outside 0 to 6 is ignored.
void TYearMonthDay::BackToWeekday(int w) {
    if (w < 0 || w > 6) return;
    // A week holds every weekday once, so six steps reach any weekday; the cap ends the walk on a
    // table whose weekdays are inconsistent. Days the table has no weekday for (before 1989,
    // after 2151, empty cells) take the formula's.
    for (int steps = 0; steps <= 6; ++steps) {
        int wd = GetDayOfWeek();
        if (wd < 0 || wd > 6) wd = DayOfWeekFormula(FYear, FMonth, FDay);
        if (wd == w || steps == 6) return;
        PrevDay();
    }
}

int TYearMonthDay::GetSolarTerm() {
    Normalize();
    return SolarTermOfDate(FYear, FMonth, FDay);
}

int TYearMonthDay::GetRokuyo() {
    Normalize();
    return RokuyoOfDate(FYear, FMonth, FDay);
}

int TYearMonthDay::GetZassetsu() {
    Normalize();
    return ZassetsuOfDate(FYear, FMonth, FDay);
}

int TYearMonthDay::GetMoonAge() {
    Normalize();
    return MoonAgeOfDate(FYear, FMonth, FDay);
}

int TYearMonthDay::GetHoliday() {
    Normalize();
    return HolidayOfDate(FYear, FMonth, FDay);
}

std::string TYearMonthDay::GetSolarTermName(int i) {
    return SolarTermName(i);
}
std::string TYearMonthDay::GetRokuyoName(int i) {
    return RokuyoName(i);
}
std::string TYearMonthDay::GetZassetsuName(int i) {
    return ZassetsuName(i);
}
std::string TYearMonthDay::GetHolidayName(int i) {
    return HolidayData ? HolidayData->GetName(i) : "";
}

bool TYearMonthDay::IsLastWeek() {
    Normalize();
    // The week of the month's last day is also the number of weeks, so equality means the date
    // lies in the final week.
    return CalWeekOfMonth(FYear, FMonth, FDay, FWeekStart) == CalWeekCount(FYear, FMonth, FWeekStart);
}

// ---- Moon-phase disc ----------------------------------------------------------------------------

std::vector<TMoonShape> MoonPhaseShapes(const TRect& rect, int age) {
    int a = age % kLunationUnits;
    // The remainder of a negative age is negative in C++; adding one cycle brings it into range.
    if (a < 0) a += kLunationUnits;
    // The disc is a square on the shorter side, placed at the rectangle's top left corner.
    const int s = std::min(rect.Right - rect.Left, rect.Bottom - rect.Top);
    const int l = rect.Left, t = rect.Top;
    const long double half = static_cast<long double>(s) / 2.0L;
    const long double pi = 3.141592653589793238462643383279502884L;
    // c is the x position of the edge between light and dark. With s = 100 it is 100 at age 0, 50
    // after a quarter of the cycle and 0 at half; the ellipse spans c and s - c.
    const int c =
        static_cast<int>(half + std::cos(static_cast<long double>(a) * 2.0L * pi / kLunationUnits) * half);
    const TRect disc{l, t, l + s, t + s};
    const TRect ellipse{l + std::min(c, s - c), t, l + std::max(c, s - c), t + s};
    const bool waxing = a < 15119;
    const bool crescent = c > s - c;
    // Order matters, as later shapes cover earlier ones. For a crescent the dark ellipse cuts into
    // the lit half drawn before it; otherwise a lit ellipse bulges into the dark half.
    if (waxing && crescent)
        return {{mskRightHalf, disc, true}, {mskEllipse, ellipse, false}, {mskLeftHalf, disc, false}};
    if (waxing) return {{mskLeftHalf, disc, false}, {mskEllipse, ellipse, true}, {mskRightHalf, disc, true}};
    if (crescent)
        return {{mskLeftHalf, disc, true}, {mskEllipse, ellipse, false}, {mskRightHalf, disc, false}};
    return {{mskRightHalf, disc, false}, {mskEllipse, ellipse, true}, {mskLeftHalf, disc, true}};
}

TMoonCall MoonShapeCall(const TMoonShape& shape) {
    const TRect& b = shape.Bounds;
    // Pie runs counterclockwise between its two points, so bottom to top gives the right half and
    // top to bottom the left.
    const int m = b.Left + (b.Right - b.Left) / 2;
    switch (shape.Kind) {
    case mskRightHalf:
        return {shape.Kind, shape.Lit, b, {m, b.Bottom}, {m, b.Top}};
    case mskLeftHalf:
        return {shape.Kind, shape.Lit, b, {m, b.Top}, {m, b.Bottom}};
    default:
        return {shape.Kind, shape.Lit, b, {}, {}};
    }
}

void SetMoonCallTools(TCanvas* canvas, const TMoonCall& call, TColor litColor, TColor darkColor) {
    const TColor color = call.Lit ? litColor : darkColor;
    // The outline takes the fill colour, so no border shows where the shapes meet.
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetStyle(TPenStyle::psSolid);
    canvas->Brush()->SetColor(color);
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
}

void DrawMoonCall(TCanvas* canvas, const TMoonCall& call, TColor litColor, TColor darkColor) {
    SetMoonCallTools(canvas, call, litColor, darkColor);
    const TRect& b = call.Bounds;
    if (call.Kind == mskEllipse)
        canvas->Ellipse(b);
    else
        canvas->Pie(b.Left, b.Top, b.Right, b.Bottom, call.From.X, call.From.Y, call.To.X, call.To.Y);
}

void DrawMoonPhase(TCanvas* canvas, const TRect& rect, int age, TColor litColor, TColor darkColor) {
    if (!canvas) return;
    for (const TMoonShape& shape : MoonPhaseShapes(rect, age))
        DrawMoonCall(canvas, MoonShapeCall(shape), litColor, darkColor);
}

} // namespace pemtrix
