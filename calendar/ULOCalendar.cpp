/*
 * Implements the calendar block: its parts, pictures and properties, the layout of its days, and
 * the hand-over to the painter. Parts and pictures report their changes to the block, which
 * invalidates itself and announces a change, except for picture notices that arrive while it
 * paints. Geometry works out the month shown and the areas for header and days from the block's
 * rectangle and its ratios; it is computed anew on each call, and the hit test and the cell
 * rectangles build on it. Schedules belong to someone else, so the block registers to hear when
 * one is freed.
 */
#include "calendar/ULOCalendar.h"

#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarPaint.h"
#include "calendar/UYearMonthDay.h"
#include "framework/USupportUtil.h"
#include "platform/base/ScopeExit.h"
#include "platform/streaming/ComponentStream.h"

#include <climits>
#include <cmath>

namespace pemtrix {

namespace {

constexpr TColor kKeyColor = 0xF0F0F0;

// The comparisons are negated so that a NaN fails the first one and gives INT_MIN. Casting a NaN
// or an out-of-range double to int would be undefined.
int ClampInt(double v) {
    if (!(v > double(INT_MIN))) return INT_MIN;
    if (!(v < double(INT_MAX))) return INT_MAX;
    return static_cast<int>(v);
}

// Round half to even of a quotient, as the block's geometry rounds.
int RoundEven(double v) {
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return ClampInt(std::nearbyint(v));
}

int Mod7(int64_t v) {
    // The remainder in C++ keeps the sign of v, so -3 gives -3 and is lifted to 4. The result is
    // always in 0..6.
    const int m = static_cast<int>(v % 7);
    return m < 0 ? m + 7 : m;
}

// The lists run from Sunday at index 0 to Saturday at 6. wtNone and unknown styles give null,
// which WeekdayName turns into an empty string.
const char* const* WeekdayList(TWeekType Style) {
    static const char* const jpnShort[] = {"日", "月", "火", "水", "木", "金", "土"};
    static const char* const jpnLong[] = {"日曜日", "月曜日", "火曜日", "水曜日",
                                          "木曜日", "金曜日", "土曜日"};
    static const char* const veryShtL[] = {"S", "M", "T", "W", "T", "F", "S"};
    static const char* const veryShtS[] = {"s", "m", "t", "w", "t", "f", "s"};
    static const char* const engShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const engShortL[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static const char* const engShortS[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    static const char* const engLong[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
    static const char* const engLongL[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                           "THURSDAY", "FRIDAY", "SATURDAY"};
    static const char* const engLongS[] = {"sunday",   "monday", "tuesday", "wednesday",
                                           "thursday", "friday", "saturday"};
    switch (Style) {
    case wtJpnShort:
        return jpnShort;
    case wtJpnLong:
        return jpnLong;
    case wtEngVeryShtL:
        return veryShtL;
    case wtEngVeryShtS:
        return veryShtS;
    case wtEngShort:
        return engShort;
    case wtEngShortL:
        return engShortL;
    case wtEngShortS:
        return engShortS;
    case wtEngLong:
        return engLong;
    case wtEngLongL:
        return engLongL;
    case wtEngLongS:
        return engLongS;
    default:
        return nullptr;
    }
}

} // namespace

// Built on the first call and kept for the life of the program, so the pointer may be held on to.
const TTypeInfo* CalendarKindTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TCalendarKind", {"ckCross", "ckVertical", "ckHorizontal"});
    return t;
}

const TTypeInfo* CalendarSplitTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("TCalendarSplit", {"csAll", "csTwinHalf", "csFirstHalf", "csLatterHalf"});
    return t;
}

const TTypeInfo* WeekTypeTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo(
        "TWeekType", {"wtNone", "wtJpnShort", "wtJpnLong", "wtEngVeryShtL", "wtEngVeryShtS", "wtEngShort",
                      "wtEngShortL", "wtEngShortS", "wtEngLong", "wtEngLongL", "wtEngLongS"});
    return t;
}

int WeekTypeToOrdinal(TWeekType Value) {
    return static_cast<int>(Value);
}

TWeekType OrdinalToWeekType(int Value) {
    // A number outside the enumeration becomes wtNone, for which no weekday text exists.
    return Value >= wtNone && Value <= wtEngLongS ? static_cast<TWeekType>(Value) : wtNone;
}

std::string WeekdayName(int Weekday, TWeekType Style) {
    const char* const* list = WeekdayList(Style);
    return list && Weekday >= 0 && Weekday <= 6 ? list[Weekday] : "";
}

// Ratio counts ten-thousandths of Size: 2500 of 600 is 150. The product is formed in 64 bits, as
// it can exceed an int.
int RatioInset(int Size, int Ratio) {
    return RoundEven(double(int64_t(Size) * Ratio) / 10000.0);
}

// Ratios holds four insets, one from each side, rather than a rectangle inside Outer. For an Outer
// from 0 to 100, a left ratio of 1500 and a right ratio of 3500 leave 15 to 65.
TRect CalcRatioRect(const TRect& Outer, const TRect& Ratios) {
    const int w = Outer.Right - Outer.Left, h = Outer.Bottom - Outer.Top;
    return {ClampLogCoord(int64_t(Outer.Left) + RatioInset(w, Ratios.Left)),
            ClampLogCoord(int64_t(Outer.Top) + RatioInset(h, Ratios.Top)),
            ClampLogCoord(int64_t(Outer.Right) - RatioInset(w, Ratios.Right)),
            ClampLogCoord(int64_t(Outer.Bottom) - RatioInset(h, Ratios.Bottom))};
}

// Each edge is computed from Start instead of by adding up rounded widths, so the error does not
// grow and neighbours share an edge. A width of 100 in seven steps has edges at 14, 29 and 43 and
// ends exactly at 100.
int SplitPoint(int Start, double Step, int Index) {
    return ClampLogCoord(int64_t(Start) + RoundEven(Step * Index));
}

// Uses the formula when CalDayOfWeek returns something outside 0..6, so callers get a usable
// weekday in either case.
int CalendarWeekday(int Year, int Month, int Day) {
    const int w = CalDayOfWeek(Year, Month, Day);
    return w >= 0 && w <= 6 ? w : Mod7(DayOfWeekFormula(Year, Month, Day));
}

// lead is the number of cells before the 1st in its row. With a lead of 3, day 4 gives (4 + 3 - 1)
// / 7 + 1 = 1 and day 5 gives 2, since it opens the second row.
int CalendarWeekOfMonth(int Year, int Month, int Day, int WeekStart) {
    const int lead = Mod7(int64_t(CalendarWeekday(Year, Month, 1)) - WeekStart);
    return (Day + lead - 1) / 7 + 1;
}

// The week of the last day is the number of rows needed: 31 days with a lead of 6 need 6 rows, 28
// days with a lead of 0 need 4.
int CalendarWeekCount(int Year, int Month, int WeekStart) {
    return CalendarWeekOfMonth(Year, Month, CalDaysInMonth(Year, Month), WeekStart);
}

void TCalDay::Next() {
    if (Day < CalDaysInMonth(Year, Month)) {
        ++Day;
        return;
    }
    Day = 1;
    if (Month < 12) {
        ++Month;
    } else {
        Month = 1;
        // The year stays at INT_MAX rather than overflowing.
        Year = Year < INT_MAX ? Year + 1 : Year;
    }
}

void InitCalendarFont(TFont* Font) {
    Font->SetPixelsPerInch(CalendarFontDPI);
    Font->SetName("IPAPGothic");
    Font->SetSize(9);
}

// Copies a font and converts its height to the calendar's resolution, so that the text keeps its
// real size. A height of -12 from a source with half that resolution becomes -24. A null font, or
// a font assigned to itself, changes nothing.
void AssignCalendarFont(TFont* Dest, const TFont* Source) {
    if (!Dest || !Source || Dest == Source) return;
    const int height = Source->PixelsPerInch() == CalendarFontDPI
                           ? Source->Height()
                           : MulDiv(Source->Height(), CalendarFontDPI, Source->PixelsPerInch());
    Dest->Assign(*Source);
    Dest->SetPixelsPerInch(CalendarFontDPI);
    // Set last, so that the converted height stands whatever Assign and the change of resolution
    // left behind.
    Dest->SetHeight(height);
}

// ---- TCalObj ------------------------------------------------------------------------------------

TCalObj::TCalObj() : FFont(std::make_unique<TFont>()) {
    InitCalendarFont(FFont.get());
    // A change made directly on the font, as through Font()->SetColor, is thus reported as a
    // change of the part.
    FFont->OnChange = [this](TObject*) { Change(); };
}

TCalObj::~TCalObj() {
    // Detached first, because the handler points to this part, which is about to go.
    FFont->OnChange = nullptr;
}

// The ratio rectangle is declared as four separate integers, while code that sets it as a whole
// uses SetRatioRect.
void TCalObj::DeclareProperties(TPropertyBuilder<TCalObj>& p) {
    p.Bool("Visible", &TCalObj::Visible, &TCalObj::SetVisible);
    p.Object("Font", &TCalObj::Font, &TCalObj::SetFont);
    p.Int("Alignment", &TCalObj::Alignment, &TCalObj::SetAlignment);
    p.Bool("Vertical", &TCalObj::Vertical, &TCalObj::SetVertical);
    p.Int("RatioRectLeft", &TCalObj::RatioRectLeft, &TCalObj::SetRatioRectLeft);
    p.Int("RatioRectTop", &TCalObj::RatioRectTop, &TCalObj::SetRatioRectTop);
    p.Int("RatioRectRight", &TCalObj::RatioRectRight, &TCalObj::SetRatioRectRight);
    p.Int("RatioRectBottom", &TCalObj::RatioRectBottom, &TCalObj::SetRatioRectBottom);
    p.Int("CharSpacing", &TCalObj::CharSpacing, &TCalObj::SetCharSpacing);
    p.Int("LineSpacing", &TCalObj::LineSpacing, &TCalObj::SetLineSpacing);
    p.Bool("LineCenter", &TCalObj::LineCenter, &TCalObj::SetLineCenter);
    p.Bool("UserHide", &TCalObj::UserHide, &TCalObj::SetUserHide);
}

void TCalObj::SetVisible(bool Value) {
    Store(FVisible, Value);
}
void TCalObj::SetFont(TFont* Value) {
    // Copies the values into the part's own font; the caller keeps Value, and the handler on the
    // own font stays in place.
    AssignCalendarFont(FFont.get(), Value);
}
void TCalObj::SetAlignment(int Value) {
    Store(FAlignment, Value);
}
void TCalObj::SetVertical(bool Value) {
    Store(FVertical, Value);
}
void TCalObj::SetRatioRectLeft(int Value) {
    Store(FRatio.Left, Value);
}
void TCalObj::SetRatioRectTop(int Value) {
    Store(FRatio.Top, Value);
}
void TCalObj::SetRatioRectRight(int Value) {
    Store(FRatio.Right, Value);
}
void TCalObj::SetRatioRectBottom(int Value) {
    Store(FRatio.Bottom, Value);
}
void TCalObj::SetRatioRect(const TRect& Value) {
    Store(FRatio, Value);
}
void TCalObj::SetCharSpacing(int Value) {
    Store(FCharSpacing, Value);
}
void TCalObj::SetLineSpacing(int Value) {
    Store(FLineSpacing, Value);
}
void TCalObj::SetLineCenter(bool Value) {
    Store(FLineCenter, Value);
}
void TCalObj::SetUserHide(bool Value) {
    Store(FUserHide, Value);
}

// Copies through the target's setters, so the target handles each value as if it had been set
// directly. Its OnChange handler is not copied and still leads to its own block. A target of
// another type is left to the base class.
void TCalObj::AssignTo(TPersistent* Dest) {
    auto* d = dynamic_cast<TCalObj*>(Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->SetVisible(FVisible);
    d->SetFont(FFont.get());
    d->SetAlignment(FAlignment);
    d->SetVertical(FVertical);
    d->SetRatioRect(FRatio);
    d->SetCharSpacing(FCharSpacing);
    d->SetLineSpacing(FLineSpacing);
    d->SetLineCenter(FLineCenter);
    d->SetUserHide(FUserHide);
}

// ---- geometry -----------------------------------------------------------------------------------

TRect TCalendarGeometry::Cell(int Column, int Row) const {
    // The difference is taken in 64 bits because two far-apart coordinates can exceed an int. The
    // row count is raised to at least 1 below, so a geometry without rows does not divide by zero.
    const double w = double(int64_t(Days.Right) - Days.Left) / 7;
    const double h = double(int64_t(Days.Bottom) - Days.Top) / std::max(1, Rows);
    return {SplitPoint(Days.Left, w, Column), SplitPoint(Days.Top, h, Row),
            SplitPoint(Days.Left, w, Column + 1), SplitPoint(Days.Top, h, Row + 1)};
}

// Header and Days share their left and right edges in a cross calendar and are split the same way,
// so the weekday names stand exactly above their columns.
TRect TCalendarGeometry::HeaderCell(int Column) const {
    const double w = double(int64_t(Header.Right) - Header.Left) / 7;
    return {SplitPoint(Header.Left, w, Column), Header.Top, SplitPoint(Header.Left, w, Column + 1),
            Header.Bottom};
}

// Cuts Region into equal slots, side by side for a horizontal calendar and stacked for the other
// kinds. Slots must be positive, as it is the divisor.
TRect TCalendarGeometry::Slot(const TRect& Region, int Slots, int Index) const {
    if (Kind == ckHorizontal) {
        const double w = double(int64_t(Region.Right) - Region.Left) / Slots;
        return {SplitPoint(Region.Left, w, Index), Region.Top, SplitPoint(Region.Left, w, Index + 1),
                Region.Bottom};
    }
    const double h = double(int64_t(Region.Bottom) - Region.Top) / Slots;
    return {Region.Left, SplitPoint(Region.Top, h, Index), Region.Right,
            SplitPoint(Region.Top, h, Index + 1)};
}

// A horizontal calendar is halved into top and bottom, the others into left and right. Index 0 is
// the first half and any other value the second. Both share the middle edge: for 0 to 101 it lies
// at 50.
TRect TCalendarGeometry::Half(int Index) const {
    TRect r = Days;
    if (Kind == ckHorizontal) {
        const int mid = static_cast<int>((int64_t(Days.Top) + Days.Bottom) / 2);
        (Index == 0 ? r.Bottom : r.Top) = mid;
    } else {
        const int mid = static_cast<int>((int64_t(Days.Left) + Days.Right) / 2);
        (Index == 0 ? r.Right : r.Left) = mid;
    }
    return r;
}

// ---- TLOCalendar --------------------------------------------------------------------------------

TLOCalendar::TLOCalendar(TComponent* AOwner) : TLOConnected(AOwner) {
    // The parts must exist before anything else here, since the named accessors below reach into
    // this array.
    for (auto& item : FItems) item = std::make_unique<TCalObj>();
    // The parts as a new block has them.
    DateObj()->SetAlignment(0);
    DateObj()->SetRatioRect({1500, 0, 3500, 0});
    Holiday()->Font()->SetColor(255);
    Holiday()->SetRatioRect({0, 0, 0, 2500});
    U6you()->SetRatioRect({0, 500, 500, 7500});
    for (TCalObj* hidden : {U24setsuki(), Zassetsu(), Getsurei(), Schedule(), Stamp()})
        hidden->SetVisible(false);
    Stamp()->SetRatioRect({0, 5000, 0, 0});
    // Attached after the defaults have been set, so that building a block does not itself count as
    // a change.
    for (auto& item : FItems)
        item->OnChange = [this] {
            Invalidate();
            Changed();
        };
    for (auto& picture : FPictures) {
        picture = std::make_unique<TPictureEx>();
        // Pictures report through the listener, which ends in Notify, and not through an OnChange
        // handler as the parts do.
        picture->Connect(Listener());
    }
    // The hooks are read once, at construction; replacing them later does not reach blocks that
    // already exist.
    const TCalendarHooks& hooks = CalendarHooks();
    if (hooks.ScheduleProvider) SetUsrSchedule(hooks.ScheduleProvider());
    StampPictureHook = hooks.StampPicture;
    MarkPictureHook = hooks.MarkPicture;
}

// Cuts the links in both directions before the members go: pictures and parts can no longer call
// into the block, and the schedule no longer holds it as a listener.
TLOCalendar::~TLOCalendar() {
    for (auto& picture : FPictures) picture->Disconnect(Listener());
    for (auto& item : FItems) item->OnChange = nullptr;
    SetUsrSchedule(nullptr);
}

void TLOCalendar::DeclareProperties(TPropertyBuilder<TLOCalendar>& p) {
    using C = TLOCalendar;
    p.Enum("Kind", CalendarKindTypeInfo(), &C::Kind, &C::SetKind);
    // The four sides are separate properties here; SetCalRect changes them together with a single
    // notice.
    p.Int("CalRectLeft", &C::CalRectLeft, &C::SetCalRectLeft);
    p.Int("CalRectTop", &C::CalRectTop, &C::SetCalRectTop);
    p.Int("CalRectRight", &C::CalRectRight, &C::SetCalRectRight);
    p.Int("CalRectBottom", &C::CalRectBottom, &C::SetCalRectBottom);
    // UsrSchedule, the next key, belongs to the program and is never stored (DefineProperties).
    p.Int("Year", &C::Year, &C::SetYear);
    p.Int("Month", &C::Month, &C::SetMonth);
    p.Int("MonthOrigin", &C::MonthOrigin, &C::SetMonthOrigin);
    p.Object("WeekObj", &C::WeekObj, &C::SetWeekObj);
    p.Object("DateObj", &C::DateObj, &C::SetDateObj);
    p.Object("Holiday", &C::Holiday, &C::SetHoliday);
    p.Object("U6you", &C::U6you, &C::SetU6you);
    p.Object("U24setsuki", &C::U24setsuki, &C::SetU24setsuki);
    p.Object("Zassetsu", &C::Zassetsu, &C::SetZassetsu);
    p.Object("Getsurei", &C::Getsurei, &C::SetGetsurei);
    p.Object("Schedule", &C::Schedule, &C::SetSchedule);
    p.Object("Stamp", &C::Stamp, &C::SetStamp);
    p.Object("BasePic", &C::BasePic, &C::SetBasePic);
    p.Object("DatePic", &C::DatePic, &C::SetDatePic);
    p.Object("WeekPic", &C::WeekPic, &C::SetWeekPic);
    p.Object("Date2Pic", &C::Date2Pic, &C::SetDate2Pic);
    p.Object("Date3Pic", &C::Date3Pic, &C::SetDate3Pic);
    p.Object("Date4Pic", &C::Date4Pic, &C::SetDate4Pic);
    p.Bool("BaseTilePic", &C::BaseTilePic, &C::SetBaseTilePic);
    p.Bool("lnVertical", &C::lnVertical, &C::SetlnVertical);
    p.Bool("lnHorizontal", &C::lnHorizontal, &C::SetlnHorizontal);
    p.Int("lnWidth", &C::lnWidth, &C::SetlnWidth);
    p.Color("lnColor", &C::lnColor, &C::SetlnColor);
    p.Color("WeekdayCol", &C::WeekdayCol, &C::SetWeekdayCol);
    p.Color("HolidayCol", &C::HolidayCol, &C::SetHolidayCol);
    p.Color("SatdayCol", &C::SatdayCol, &C::SetSatdayCol);
    p.Color("SundayCol", &C::SundayCol, &C::SetSundayCol);
    p.Color("WeekdayBkCol", &C::WeekdayBkCol, &C::SetWeekdayBkCol);
    p.Color("HolidayBkCol", &C::HolidayBkCol, &C::SetHolidayBkCol);
    p.Color("SatdayBkCol", &C::SatdayBkCol, &C::SetSatdayBkCol);
    p.Color("SundayBkCol", &C::SundayBkCol, &C::SetSundayBkCol);
    p.Enum("WeekStyle", WeekTypeTypeInfo(), &C::WeekStyle, &C::SetWeekStyle);
    p.Color("wkWeekdayCol", &C::wkWeekdayCol, &C::SetwkWeekdayCol);
    p.Color("wkSundayCol", &C::wkSundayCol, &C::SetwkSundayCol);
    p.Color("wkSatdayCol", &C::wkSatdayCol, &C::SetwkSatdayCol);
    p.Color("wkWeekdayBkCol", &C::wkWeekdayBkCol, &C::SetwkWeekdayBkCol);
    p.Color("wkSundayBkCol", &C::wkSundayBkCol, &C::SetwkSundayBkCol);
    p.Color("wkSatdayBkCol", &C::wkSatdayBkCol, &C::SetwkSatdayBkCol);
    p.Color("hdCircleColor", &C::hdCircleColor, &C::SethdCircleColor);
    p.Bool("OtherMonth", &C::OtherMonth, &C::SetOtherMonth);
    p.Color("DateBaseCol", &C::DateBaseCol, &C::SetDateBaseCol);
    p.Color("WeekBaseCol", &C::WeekBaseCol, &C::SetWeekBaseCol);
    p.Bool("Transparent", &C::Transparent, &C::SetTransparent);
    p.Color("SundayBaseCol", &C::SundayBaseCol, &C::SetSundayBaseCol);
    p.Color("SaturdayBaseCol", &C::SaturdayBaseCol, &C::SetSaturdayBaseCol);
    p.Bool("UserStyleHide", &C::UserStyleHide, &C::SetUserStyleHide);
    p.Bool("PrevNext", &C::PrevNext, &C::SetPrevNext);
    p.Int("StartWeek", &C::StartWeek, &C::SetStartWeek);
    p.Int("WeekRatio", &C::WeekRatio, &C::SetWeekRatio);
    p.Bool("rBLineVisible", &C::rBLineVisible, &C::SetrBLineVisible);
    p.Int("rBLineLength", &C::rBLineLength, &C::SetrBLineLength);
    p.Int("rBLineWidth", &C::rBLineWidth, &C::SetrBLineWidth);
    p.Color("rBLnWkdayCol", &C::rBLnWkdayCol, &C::SetrBLnWkdayCol);
    p.Color("rBLnStdayCol", &C::rBLnStdayCol, &C::SetrBLnStdayCol);
    p.Color("rBLnSndayCol", &C::rBLnSndayCol, &C::SetrBLnSndayCol);
    p.Color("rBLnHldayCol", &C::rBLnHldayCol, &C::SetrBLnHldayCol);
    p.Int("wBLineWidth", &C::wBLineWidth, &C::SetwBLineWidth);
    p.Int("wBLnLftMargin", &C::wBLnLftMargin, &C::SetwBLnLftMargin);
    p.Int("wBLnRitMargin", &C::wBLnRitMargin, &C::SetwBLnRitMargin);
    p.Color("wBLineColor", &C::wBLineColor, &C::SetwBLineColor);
    p.Bool("WkLineNoDisp", &C::WkLineNoDisp, &C::SetWkLineNoDisp);
    p.Enum("Split", CalendarSplitTypeInfo(), &C::Split, &C::SetSplit);
    p.Bool("DateLine", &C::DateLine, &C::SetDateLine);
    p.Bool("WeekLine", &C::WeekLine, &C::SetWeekLine);
    p.Bool("TopLine", &C::TopLine, &C::SetTopLine);
    p.Bool("UserWkHoliday", &C::UserWkHoliday, &C::SetUserWkHoliday);
    p.Int("UserWkHolidayDay", &C::UserWkHolidayDay, &C::SetUserWkHolidayDay);
    p.Color("UserWkHolidayCol", &C::UserWkHolidayCol, &C::SetUserWkHolidayCol);
    p.Color("UserWkHolidayBkCol", &C::UserWkHolidayBkCol, &C::SetUserWkHolidayBkCol);
    p.Color("WkUserWkHolidayCol", &C::WkUserWkHolidayCol, &C::SetWkUserWkHolidayCol);
    p.Color("WkUserWkHolidayBkCol", &C::WkUserWkHolidayBkCol, &C::SetWkUserWkHolidayBkCol);
    p.Object("Date5Pic", &C::Date5Pic, &C::SetDate5Pic);
    p.Color("UserWkHolidayBaseCol", &C::UserWkHolidayBaseCol, &C::SetUserWkHolidayBaseCol);
    p.Color("RBLnUserWkHldayCol", &C::RBLnUserWkHldayCol, &C::SetRBLnUserWkHldayCol);
    p.Bool("CrossRowAuto", &C::CrossRowAuto, &C::SetCrossRowAuto);
}

void TLOCalendar::DefineProperties(TFiler* Filer) {
    TLOConnected::DefineProperties(Filer);
    // A stored value under this key is read past and dropped, so such data still loads. There is
    // no writer and the last argument is false, so the key is not written.
    Filer->DefineProperty(
        "UsrSchedule", [](TReader* r) { r->SkipValue(); }, nullptr, false);
}

// Copies into the part the block owns instead of taking over the pointer, so the change handler
// set in the constructor stays valid. Null and the part itself are ignored.
void TLOCalendar::SetItem(int i, TCalObj* Value) {
    if (Value && Value != FItems[i].get()) FItems[i]->Assign(Value);
}

// Works like SetItem: the block's own picture object stays, and with it the connection to the
// listener.
void TLOCalendar::SetPicture(int i, TPictureEx* Value) {
    if (Value && Value != FPictures[i].get()) FPictures[i]->Assign(Value);
}

void TLOCalendar::SetlnWidth(int Value) {
    if (Value == FlnWidth) return;
    FlnWidth = Value;
    // GetLogBounds widens the block by the line width, so the device bounds have to follow before
    // the repaint.
    UpdateDeviceBounds();
    Invalidate();
    Changed();
}

void TLOCalendar::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    // The setting belongs to the block but is applied to the pictures, so all of them have to be
    // updated when it changes.
    for (auto& picture : FPictures) SetPictureTransparent(picture.get(), kKeyColor, Value);
    Invalidate();
    Changed();
}

void TLOCalendar::SetCalRect(const TRect& Value) {
    // Compared and stored as a whole, so one call leads to one repaint and one change notice, or
    // to none when the value is the same.
    if (Value == CalRect()) return;
    FCalRectLeft = Value.Left;
    FCalRectTop = Value.Top;
    FCalRectRight = Value.Right;
    FCalRectBottom = Value.Bottom;
    Invalidate();
    Changed();
}

void TLOCalendar::SetUsrSchedule(TCalSchedule* Value) {
    if (Value == FUsrSchedule) return;
    // The schedule belongs to someone else: its end is heard of, so no block keeps a freed one.
    if (FUsrSchedule) FUsrSchedule->RemoveFreeNotification(this);
    FUsrSchedule = Value;
    if (FUsrSchedule) FUsrSchedule->FreeNotification(this);
    // Repaints without calling Changed, because the schedule is not a stored part of the block.
    Invalidate();
}

// The schedule is on its way out, so the pointer is simply dropped; going through SetUsrSchedule
// would call into the component being removed.
void TLOCalendar::Notification(TComponent* AComponent, TOperation Operation) {
    TLOConnected::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FUsrSchedule) {
        FUsrSchedule = nullptr;
        Invalidate();
    }
}

void TLOCalendar::Notify(TObject* Sender, const TGUID& ID) {
    // A paint sets the transparency its pictures are drawn with; that is no change of the block.
    if (ID == NID_Changed && !FInPaint)
        for (auto& picture : FPictures)
            if (Sender == picture.get()) {
                Invalidate();
                Changed();
                break;
            }
    // The base class gets every notice, including picture changes ignored above during a paint.
    TLOConnected::Notify(Sender, ID);
}

// The highlight is display state and not a declared property, so the block is repainted but not
// marked as changed.
void TLOCalendar::SetHighlightDate(int AYear, int AMonth, int ADay) {
    FHighlight = true;
    FHighlightYear = AYear;
    FHighlightMonth = AMonth;
    FHighlightDay = ADay;
    Invalidate();
}

// The three values are filled in even when no highlight has been set; the return value tells
// whether they mean anything.
bool TLOCalendar::HighlightDate(int& AYear, int& AMonth, int& ADay) const {
    AYear = FHighlightYear;
    AMonth = FHighlightMonth;
    ADay = FHighlightDay;
    return FHighlight;
}

void TLOCalendar::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TLOCalendar*>(Dest)) {
        // The schedule and the two hooks are not declared properties, so they are copied
        // separately. SetUsrSchedule also registers the target for its own notice when the
        // schedule is freed.
        CopyOwnProperties(TLOCalendar::StaticClass(), this, d);
        d->SetUsrSchedule(FUsrSchedule);
        d->StampPictureHook = StampPictureHook;
        d->MarkPictureHook = MarkPictureHook;
    }
    TLOConnected::AssignTo(Dest);
}

void TLOCalendar::AssignStyleTo(TLOConnected* Target) {
    AssignKeepingMonth(this, Target);
}

TCalendarGeometry TLOCalendar::Geometry() const {
    TCalendarGeometry g;
    // Values beyond the last enumerator fall back to ckCross and csAll, and a start day outside
    // 0..6 is wrapped, so -1 becomes 6. Code using the geometry can rely on these ranges.
    g.Kind = FKind <= ckHorizontal ? FKind : ckCross;
    g.Split = FSplit <= csLatterHalf ? FSplit : csAll;
    g.StartWeek = Mod7(FStartWeek);
    // Everything below works with the resolved month, which need not equal FYear and FMonth
    // because of the origin.
    const TShownMonth shown = ShownMonth(FYear, FMonth, FMonthOrigin);
    g.Year = shown.Year;
    g.Month = shown.Month;
    g.Area = CalcRatioRect(LogRect(), CalRect());
    g.Days = g.Area;
    if (g.Kind == ckCross) {
        g.Header = g.Area;
        // The header takes its share from the top and the days begin where it ends: a height of
        // 600 with a WeekRatio of 1000 gives a header of 60. For the other kinds Days stays the
        // whole area.
        g.Header.Bottom =
            ClampLogCoord(int64_t(g.Area.Top) + RatioInset(g.Area.Bottom - g.Area.Top, FWeekRatio));
        g.Days.Top = g.Header.Bottom;
        // Six rows always suffice, since the longest case, 31 days after a lead of 6, fills 37 of
        // 42 cells.
        g.Rows = FCrossRowAuto ? CalendarWeekCount(g.Year, g.Month, g.StartWeek) : 6;
        const int lead = Mod7(int64_t(CalendarWeekday(g.Year, g.Month, 1)) - g.StartWeek);
        TCalDay first{g.Year, g.Month, 1};
        if (lead > 0) {
            // Back into the previous month, lead days before the 1st.
            first.Month = g.Month == 1 ? 12 : g.Month - 1;
            first.Year = g.Month == 1 ? g.Year - 1 : g.Year;
            // With a lead of 3 after a month of 30 days the grid opens on 30 - 3 + 1 = 28, so 28,
            // 29 and 30 come before the 1st.
            first.Day = CalDaysInMonth(first.Year, first.Month) - lead + 1;
        }
        g.First = first;
        // The zero-based row that holds the last day of the month: 31 days with a lead of 3 give
        // (3 + 31 - 1) / 7 = 4. With six fixed rows, those after it contain no day of this month.
        g.LastRow = std::min(g.Rows, (lead + CalDaysInMonth(g.Year, g.Month) - 1) / 7 + 1) - 1;
    }
    return g;
}

// Finds the day under a point by walking the cells row by row from the first one while day moves
// along with them, so days of the neighbouring months in the grid are found as well. The result is
// 0, 0, 0 when no cell is hit or the calendar is not a cross.
void TLOCalendar::DateAtPoint(int X, int Y, int& AYear, int& AMonth, int& ADay) const {
    AYear = AMonth = ADay = 0;
    const TCalendarGeometry g = Geometry();
    if (g.Kind != ckCross) return;
    TCalDay day = g.First;
    for (int r = 0; r <= g.LastRow; ++r)
        for (int c = 0; c < 7; ++c, day.Next()) {
            const TRect cell = g.Cell(c, r);
            // Left and top belong to the cell, right and bottom do not, so a point on a shared
            // edge hits exactly one cell.
            if (X >= cell.Left && X < cell.Right && Y >= cell.Top && Y < cell.Bottom) {
                AYear = day.Year;
                AMonth = day.Month;
                ADay = day.Day;
                return;
            }
        }
}

TRect TLOCalendar::GetFirstWeekCellRect() const {
    TRect r = Geometry().Header;
    // Rounds like HeaderCell does for column 0, so both give the same right edge.
    r.Right = ClampLogCoord(int64_t(r.Left) + RoundEven(double(int64_t(r.Right) - r.Left) / 7));
    return r;
}

TRect TLOCalendar::GetFirstDateCellRect() const {
    TCalendarGeometry g = Geometry();
    if (g.Kind == ckCross) {
        // Counts on six rows even if CrossRowAuto shows fewer, so the size returned does not vary
        // with the month: 600 of height gives 100 for a month of five weeks too.
        g.Rows = 6;
        return g.Cell(0, 0);
    }
    // In a twin layout the slots are laid out within a half, so the first one is measured there
    // and not in the whole area.
    const TRect region = g.Split == csTwinHalf ? g.Half(0) : g.Days;
    return g.Slot(region, g.SlotCount(), 0);
}

void TLOCalendar::GetLogBounds(TRect& R) {
    const TRect& r = LogRect();
    // Half of the line lies outside the rectangle on each side, with the odd unit going right and
    // down: a width of 3 adds 1 at left and top and 2 at right and bottom. A negative width counts
    // as 0.
    const int64_t w = FlnWidth > 0 ? FlnWidth : 0;
    R = {ClampLogCoord(r.Left - w / 2), ClampLogCoord(r.Top - w / 2), ClampLogCoord(r.Right + (w + 1) / 2),
         ClampLogCoord(r.Bottom + (w + 1) / 2)};
}

// The fonts are scaled before the new size is stored, since the factor needs the old height: from
// 600 to 900, a font height of -12 becomes -18. Hidden parts keep their font size.
void TLOCalendar::SetEncloseSize(int AWidth, int AHeight) {
    // The fonts grow and shrink with the height; a block without height has nothing to scale by.
    if (Height() != 0)
        for (auto& item : FItems)
            if (item->Visible()) item->Font()->SetHeight(MulDiv(item->Font()->Height(), AHeight, Height()));
    SetWidth(AWidth);
    SetHeight(AHeight);
}

void TLOCalendar::DrawGhost(TCanvas* Canvas) {
    Canvas->Rectangle(LogRect());
}

void TLOCalendar::Paint() {
    TCalendarCanvas canvas(GetPaintCanvas());
    PaintOn(canvas);
}

// Paints on any given canvas; Paint uses it with the block's own. FInPaint is up meanwhile, so
// that Notify does not take picture notices for edits.
void TLOCalendar::PaintOn(TCalendarCanvas& Canvas) {
    // Only the outermost call lowers the flag again. If a nested paint did so, picture notices
    // during the rest of the outer one would count as changes. The scope guard also lowers it when
    // painting throws.
    const bool outer = !FInPaint;
    FInPaint = true;
    ScopeExit done([this, outer] {
        if (outer) FInPaint = false;
    });
    TCalendarPainter(this, Canvas).Paint();
}

void SetDefaultCalendarSize(TLORectBase* Object) {
    if (!Object) return;
    Object->SetWidth(600);
    Object->SetHeight(600);
}

} // namespace pemtrix
