// The month grid of the date dialog: a header row of weekday captions and six rows of days,
// Sundays red, Saturdays blue, holidays from its own list of lines red, the selected day on its
// focus colour, and the day last clicked remembered.
#pragma once
#include "platform/controls/Controls.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Classes.h"

namespace pemtrix {

// The holiday lines "Y/M/D,name,kind[,excluded year...]" (Y 0 = every year), without a widget.
struct THolidayRules {
    // The N-th field (from 0) of Text split at Delimiter, each field after the first looked at
    // only within its next 255 characters; empty when there are fewer fields.
    static std::string ExtractField(int N, const std::string& Text, char Delimiter);
    // 0 none, 1 holiday, 2 listed but not coloured (kind "1"), 3 holiday without a name. The lines
    // are taken in the order given (the list's sorted order); lines whose date or years are not
    // decimal are skipped.
    static int FindHoliday(const TStrings& Lines, int Year, int Month, int Day, std::string& Name);
    // FindHoliday, and a Monday after a Sunday of result 1 is "振替休日" with result 1.
    static int GetHolidayName(const TStrings& Lines, int Year, int Month, int Day, std::string& Name);
    static int DaysInMonth(int Year, int Month);
    // 1 (Sunday) to 7 (Saturday).
    static int DayOfWeek(int Year, int Month, int Day);
    // The day in column Col (0 = Sunday) and row Row (1 to 6, row 0 is the header), 0 for none.
    static int DayAt(int Year, int Month, int Col, int Row);
};

class TExCalendar : public TControl {
    PEMTRIX_CLASS(TExCalendar, TControl)
public:
    explicit TExCalendar(TComponent* AOwner = nullptr);
    int Year() const { return FYear; }
    void SetYear(int v);
    int Month() const { return FMonth; }
    void SetMonth(int v);
    int Day() const { return FDay; }
    void SetDay(int v);
    int StartOfWeek() const { return 0; }
    bool ColoredWeek() const { return FColoredWeek; }
    void SetColoredWeek(bool v);
    TStringList* WeekStr() const { return const_cast<TStringList*>(&FWeekStr); }
    void SetWeekStr(TStrings* v);
    TColor WeekCol() const { return FWeekCol; }
    void SetWeekCol(TColor v);
    TColor FocusCol() const { return FFocusCol; }
    void SetFocusCol(TColor v);
    TStringList* Holidays() const { return const_cast<TStringList*>(&FHolidays); }
    void SetHolidays(TStrings* v);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int v);

    int DaysInMonth() const { return THolidayRules::DaysInMonth(FYear, FMonth); }
    int DayAt(int Col, int Row) const { return THolidayRules::DayAt(FYear, FMonth, Col, Row); }
    int IsHoliday(int Year, int Month, int Day) const;
    int GetHolidayName(int Year, int Month, int Day, std::string& Name) const;
    // The caption of a header cell: WeekStr's entry, or the built-in one when WeekStr is empty or
    // too short.
    std::string HeaderCaption(int Col) const;
    // The text of a cell: the caption, the day number, or empty.
    std::string CellText(int Col, int Row) const;
    // The colour of a cell's text as painted.
    TColor CellTextColor(int Col, int Row) const;
    TRect CellRect(int Col, int Row) const;
    // The cell of the selected day.
    int SelectedCol() const;
    int SelectedRow() const;
    bool HasClickedDate() const { return FHasClicked; }
    // The clicked date as year, month and day.
    int ClickedYear() const { return FClickedYear; }
    int ClickedMonth() const { return FClickedMonth; }
    int ClickedDay() const { return FClickedDay; }

    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Click() override;
    void KeyDown(int& Key, TShiftState Shift) override;
    TNotifyEvent OnChange;

private:
    static void DeclareProperties(TPropertyBuilder<TExCalendar>& p);
    void Changed();
    int FYear = 2000, FMonth = 1, FDay = 1, FGridLineWidth = 1;
    bool FColoredWeek = true, FHasClicked = false;
    int FClickedYear = 0, FClickedMonth = 0, FClickedDay = 0, FClickCol = -1, FClickRow = -1;
    TStringList FWeekStr, FHolidays;
    TColor FWeekCol = clSilver, FFocusCol = clOlive;
    TFont FFont;
};

} // namespace pemtrix
