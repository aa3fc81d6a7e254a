// The calendar block: one month as a grid of days (weeks x weekdays, a column of day rows or a row
// of day columns, whole or split into halves), each day with up to nine text parts placed by
// ratios inside its cell. This module holds the stored model, the month shown and the geometry of
// cells and slots; the painting is UCalendarPaint.
#pragma once
#include "calendar/UCalendarHooks.h"
#include "calendar/ULOConnected.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Canvas.h"

#include <functional>
#include <memory>
#include <string>

namespace pemtrix {

class TCalSchedule;
class TCalendarCanvas;

enum TCalendarKind : uint8_t { ckCross, ckVertical, ckHorizontal };
enum TCalendarSplit : uint8_t { csAll, csTwinHalf, csFirstHalf, csLatterHalf };
enum TWeekType : uint8_t {
    wtNone,
    wtJpnShort,
    wtJpnLong,
    wtEngVeryShtL,
    wtEngVeryShtS,
    wtEngShort,
    wtEngShortL,
    wtEngShortS,
    wtEngLong,
    wtEngLongL,
    wtEngLongS
};
const TTypeInfo* CalendarKindTypeInfo();
const TTypeInfo* CalendarSplitTypeInfo();
const TTypeInfo* WeekTypeTypeInfo();
int WeekTypeToOrdinal(TWeekType Value);
// Values beyond the enumeration give wtNone.
TWeekType OrdinalToWeekType(int Value);

// The name of weekday w (0 = Sunday) in a style; empty for wtNone and any other value.
std::string WeekdayName(int Weekday, TWeekType Style);
// Round(Size x Ratio / 10000), the product in integers, the division in floating point, rounding
// half to even.
int RatioInset(int Size, int Ratio);
// Outer moved in by the ratios of its width (left, right) and height (top, bottom).
TRect CalcRatioRect(const TRect& Outer, const TRect& Ratios);
// The division points of calendar geometry: Start + Round(Step x Index), half to even.
int SplitPoint(int Start, double Step, int Index);

// The weekday of a date (0 = Sunday): the almanac's, or the formula's where the almanac has none.
int CalendarWeekday(int Year, int Month, int Day);
// Week rows of a month when weeks start on weekday WeekStart.
int CalendarWeekCount(int Year, int Month, int WeekStart);
// The week row (from 1) of a day within its own month.
int CalendarWeekOfMonth(int Year, int Month, int Day, int WeekStart);

// A day of the walk over a block's days, for any year.
struct TCalDay {
    int Year = 0, Month = 0, Day = 0;
    void Next();
    bool After(int AYear, int AMonth) const { return Year > AYear || (Year == AYear && Month > AMonth); }
};

// The calendar font of a new part and heading: IPAPGothic, 9 points, its height kept at 96 pixels
// per inch so that stored heights mean the same on every screen.
constexpr int CalendarFontDPI = 96;
void InitCalendarFont(TFont* Font);
// Assigns Source into a calendar font, converting its height to the calendar's resolution.
void AssignCalendarFont(TFont* Dest, const TFont* Source);

// One text part of a day.
class TCalObj : public TPersistent {
    PEMTRIX_CLASS(TCalObj, TPersistent)
public:
    TCalObj();
    ~TCalObj() override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);
    int Alignment() const { return FAlignment; }
    void SetAlignment(int Value);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool Value);
    int RatioRectLeft() const { return FRatio.Left; }
    void SetRatioRectLeft(int Value);
    int RatioRectTop() const { return FRatio.Top; }
    void SetRatioRectTop(int Value);
    int RatioRectRight() const { return FRatio.Right; }
    void SetRatioRectRight(int Value);
    int RatioRectBottom() const { return FRatio.Bottom; }
    void SetRatioRectBottom(int Value);
    int CharSpacing() const { return FCharSpacing; }
    void SetCharSpacing(int Value);
    int LineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(int Value);
    bool LineCenter() const { return FLineCenter; }
    void SetLineCenter(bool Value);
    bool UserHide() const { return FUserHide; }
    void SetUserHide(bool Value);

    const TRect& RatioRect() const { return FRatio; }
    void SetRatioRect(const TRect& Value);
    // Drawn: visible and not hidden by the user.
    bool Shows() const { return FVisible && !FUserHide; }

    // Called after every change (the owning block repaints and signals it).
    std::function<void()> OnChange;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCalObj>& p);
    template <class T> void Store(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Change();
    }
    void Change() {
        if (OnChange) OnChange();
    }

    bool FVisible = true;
    std::unique_ptr<TFont> FFont;
    int FAlignment = 1;
    bool FVertical = false;
    TRect FRatio{0, 0, 0, 0};
    int FCharSpacing = 0;
    int FLineSpacing = 0;
    bool FLineCenter = true;
    bool FUserHide = false;
};

// The geometry of a block: the month it shows and where its cells or slots lie.
struct TCalendarGeometry {
    TCalendarKind Kind = ckCross;
    TCalendarSplit Split = csAll;
    int Year = 0, Month = 0; // the month shown
    int StartWeek = 0;       // 0..6
    TRect Area{};            // the calendar area
    TRect Header{};          // ckCross: the weekday band (reserved even when hidden)
    TRect Days{};            // the day area
    int Rows = 6;            // ckCross: week rows
    TCalDay First;           // ckCross: the day in row 0, column 0
    int LastRow = 0;         // ckCross: the last row holding days of the month shown

    TRect Cell(int Column, int Row) const;
    TRect HeaderCell(int Column) const;
    // Day-row kinds: slot i of a region (the day area or one of its halves).
    TRect Slot(const TRect& Region, int Slots, int Index) const;
    // csTwinHalf: half 0 (left or upper) and half 1 of the day area.
    TRect Half(int Index) const;
    int SlotCount() const { return Split == csAll ? 31 : 16; }
};

class TLOCalendar : public TLOConnected {
    PEMTRIX_CLASS(TLOCalendar, TLOConnected)
public:
    explicit TLOCalendar(TComponent* AOwner);
    ~TLOCalendar() override;

    PEMTRIX_CONNECTED_PROPERTY(TCalendarKind, Kind, ckCross)
    PEMTRIX_CONNECTED_PROPERTY(int, CalRectLeft, 100)
    PEMTRIX_CONNECTED_PROPERTY(int, CalRectTop, 100)
    PEMTRIX_CONNECTED_PROPERTY(int, CalRectRight, 100)
    PEMTRIX_CONNECTED_PROPERTY(int, CalRectBottom, 100)
    PEMTRIX_CONNECTED_PROPERTY(int, Year, 2002)
    PEMTRIX_CONNECTED_PROPERTY(int, Month, 1)
    PEMTRIX_CONNECTED_PROPERTY(int, MonthOrigin, 0)
    PEMTRIX_CONNECTED_PROPERTY(bool, BaseTilePic, false)
    PEMTRIX_CONNECTED_PROPERTY(bool, lnVertical, true)
    PEMTRIX_CONNECTED_PROPERTY(bool, lnHorizontal, true)
    PEMTRIX_CONNECTED_PROPERTY(TColor, lnColor, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, WeekdayCol, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, HolidayCol, 255)
    PEMTRIX_CONNECTED_PROPERTY(TColor, SatdayCol, 0xFF0000)
    PEMTRIX_CONNECTED_PROPERTY(TColor, SundayCol, 255)
    PEMTRIX_CONNECTED_PROPERTY(TColor, WeekdayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, HolidayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, SatdayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, SundayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TWeekType, WeekStyle, wtEngShortL)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wkWeekdayCol, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wkSundayCol, 255)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wkSatdayCol, 0xFF0000)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wkWeekdayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wkSundayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wkSatdayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, hdCircleColor, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(bool, OtherMonth, false)
    PEMTRIX_CONNECTED_PROPERTY(TColor, DateBaseCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, WeekBaseCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, SundayBaseCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, SaturdayBaseCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(bool, UserStyleHide, false)
    PEMTRIX_CONNECTED_PROPERTY(bool, PrevNext, false)
    PEMTRIX_CONNECTED_PROPERTY(int, StartWeek, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, WeekRatio, 500)
    PEMTRIX_CONNECTED_PROPERTY(bool, rBLineVisible, false)
    PEMTRIX_CONNECTED_PROPERTY(int, rBLineLength, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, rBLineWidth, 3)
    PEMTRIX_CONNECTED_PROPERTY(TColor, rBLnWkdayCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, rBLnStdayCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, rBLnSndayCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, rBLnHldayCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(int, wBLineWidth, 3)
    PEMTRIX_CONNECTED_PROPERTY(int, wBLnLftMargin, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, wBLnRitMargin, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, wBLineColor, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(bool, WkLineNoDisp, false)
    PEMTRIX_CONNECTED_PROPERTY(TCalendarSplit, Split, csAll)
    PEMTRIX_CONNECTED_PROPERTY(bool, DateLine, true)
    PEMTRIX_CONNECTED_PROPERTY(bool, WeekLine, true)
    PEMTRIX_CONNECTED_PROPERTY(bool, TopLine, false)
    PEMTRIX_CONNECTED_PROPERTY(bool, UserWkHoliday, false)
    PEMTRIX_CONNECTED_PROPERTY(int, UserWkHolidayDay, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, UserWkHolidayCol, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, UserWkHolidayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, WkUserWkHolidayCol, 0)
    PEMTRIX_CONNECTED_PROPERTY(TColor, WkUserWkHolidayBkCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, UserWkHolidayBaseCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(TColor, RBLnUserWkHldayCol, 0xFFFFFF)
    PEMTRIX_CONNECTED_PROPERTY(bool, CrossRowAuto, false)

    // The grid line width also widens the bounds.
    int lnWidth() const { return FlnWidth; }
    void SetlnWidth(int Value);
    // Sets the transparency of the seven pictures as well.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // The four insets of the calendar area at once.
    TRect CalRect() const { return {FCalRectLeft, FCalRectTop, FCalRectRight, FCalRectBottom}; }
    void SetCalRect(const TRect& Value);

    // The schedule shown (owned elsewhere; never stored).
    TCalSchedule* UsrSchedule() const { return FUsrSchedule; }
    void SetUsrSchedule(TCalSchedule* Value);

    // The nine parts of a day.
    TCalObj* WeekObj() const { return FItems[0].get(); }
    TCalObj* DateObj() const { return FItems[1].get(); }
    TCalObj* Holiday() const { return FItems[2].get(); }
    TCalObj* U6you() const { return FItems[3].get(); }
    TCalObj* U24setsuki() const { return FItems[4].get(); }
    TCalObj* Zassetsu() const { return FItems[5].get(); }
    TCalObj* Getsurei() const { return FItems[6].get(); }
    TCalObj* Schedule() const { return FItems[7].get(); }
    TCalObj* Stamp() const { return FItems[8].get(); }
    void SetWeekObj(TCalObj* Value) { SetItem(0, Value); }
    void SetDateObj(TCalObj* Value) { SetItem(1, Value); }
    void SetHoliday(TCalObj* Value) { SetItem(2, Value); }
    void SetU6you(TCalObj* Value) { SetItem(3, Value); }
    void SetU24setsuki(TCalObj* Value) { SetItem(4, Value); }
    void SetZassetsu(TCalObj* Value) { SetItem(5, Value); }
    void SetGetsurei(TCalObj* Value) { SetItem(6, Value); }
    void SetSchedule(TCalObj* Value) { SetItem(7, Value); }
    void SetStamp(TCalObj* Value) { SetItem(8, Value); }
    static constexpr int ItemCount = 9;
    TCalObj* Item(int i) const { return FItems[i].get(); }

    // The seven pictures.
    TPictureEx* BasePic() const { return FPictures[0].get(); }
    TPictureEx* DatePic() const { return FPictures[1].get(); }
    TPictureEx* WeekPic() const { return FPictures[2].get(); }
    TPictureEx* Date2Pic() const { return FPictures[3].get(); }
    TPictureEx* Date3Pic() const { return FPictures[4].get(); }
    TPictureEx* Date4Pic() const { return FPictures[5].get(); }
    TPictureEx* Date5Pic() const { return FPictures[6].get(); }
    void SetBasePic(TPictureEx* Value) { SetPicture(0, Value); }
    void SetDatePic(TPictureEx* Value) { SetPicture(1, Value); }
    void SetWeekPic(TPictureEx* Value) { SetPicture(2, Value); }
    void SetDate2Pic(TPictureEx* Value) { SetPicture(3, Value); }
    void SetDate3Pic(TPictureEx* Value) { SetPicture(4, Value); }
    void SetDate4Pic(TPictureEx* Value) { SetPicture(5, Value); }
    void SetDate5Pic(TPictureEx* Value) { SetPicture(6, Value); }
    static constexpr int PictureCount = 7;

    // The picture hooks taken from the program's hooks at creation (never stored).
    TStampPictureHook StampPictureHook;
    TMarkPictureHook MarkPictureHook;

    // The date the schedule editor marks on its preview (not stored, not copied).
    void SetHighlightDate(int AYear, int AMonth, int ADay);
    void ClearHighlightDate() { FHighlight = false; }
    bool HighlightDate(int& AYear, int& AMonth, int& ADay) const;

    // Geometry.
    TCalendarGeometry Geometry() const;
    // ckCross: the date of the cell that holds the logical point, (0, 0, 0) when none does.
    void DateAtPoint(int X, int Y, int& AYear, int& AMonth, int& ADay) const;
    TRect GetFirstWeekCellRect() const;
    TRect GetFirstDateCellRect() const;

    // Drawing-object operations.
    void AssignStyleTo(TLOConnected* Target) override;
    void GetLogBounds(TRect& R) override;
    void SetEncloseSize(int AWidth, int AHeight) override;
    void DrawGhost(TCanvas* Canvas) override;
    void Paint() override;
    // The paint through a given set of drawing calls (a recording one in tests).
    void PaintOn(TCalendarCanvas& Canvas);
    void Notify(TObject* Sender, const TGUID& ID) override;
    // Whatever a stream holds for the schedule is skipped.
    void DefineProperties(TFiler* Filer) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOCalendar>& p);
    void SetItem(int i, TCalObj* Value);
    void SetPicture(int i, TPictureEx* Value);

    std::unique_ptr<TCalObj> FItems[ItemCount];
    std::unique_ptr<TPictureEx> FPictures[PictureCount];
    int FlnWidth = 3;
    bool FTransparent = false;
    TCalSchedule* FUsrSchedule = nullptr;
    bool FInPaint = false;
    bool FHighlight = false;
    int FHighlightYear = 0, FHighlightMonth = 0, FHighlightDay = 0;
};

// Width and height 600 (60 mm): the size of a new block.
void SetDefaultCalendarSize(TLORectBase* Object);

} // namespace pemtrix
