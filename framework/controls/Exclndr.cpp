/*
 * Shows one month as a grid of seven columns and seven rows, the top one holding captions, and
 * marks holidays found in a list of text lines. THolidayRules does the parsing and date arithmetic
 * without a widget; TExCalendar supplies the current year and month and uses the results for text,
 * colours and hit tests. Date setters keep the day within the month before they repaint and fire
 * OnChange. MouseDown records the cell that Click later turns into the clicked date, so it has to
 * run first.
 */
#include "framework/controls/Exclndr.h"

#include <QDate>

#include <algorithm>
#include <cctype>

namespace pemtrix {

namespace {

// Indexed by column, so Sunday comes first, as in DayAt.
const char* const kWeekCaptions[7] = {"日", "月", "火", "水", "木", "金", "土"};

// A decimal number of at most 9 digits; false for anything else.
bool Decimal(const std::string& s, int& out) {
    // Nine digits at most reach 999999999, which fits an int, so the sum cannot overflow. Signs
    // and blanks are refused, leading zeros are accepted, and out is untouched on failure.
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

bool ValidDate(int y, int m, int d) {
    // The month is tested first because DaysInMonth answers 30 for a month that does not exist.
    return m >= 1 && m <= 12 && d >= 1 && d <= THolidayRules::DaysInMonth(y, m);
}

} // namespace

std::string THolidayRules::ExtractField(int N, const std::string& Text, char Delimiter) {
    size_t at = 0;
    for (int i = 0; i < N; ++i) {
        // Each round steps past one delimiter. In "2024/5/3,Name,1" field 1 starts at index 9 and
        // is "Name". A missing field and an empty one both come back empty, so callers cannot tell
        // them apart.
        const size_t d = Text.find(Delimiter, at);
        if (d == std::string::npos) return {};
        at = d + 1;
    }
    std::string rest = N == 0 ? Text : Text.substr(at, 255);
    const size_t d = rest.find(Delimiter);
    return d == std::string::npos ? rest : rest.substr(0, d);
}

int THolidayRules::FindHoliday(const TStrings& Lines, int Year, int Month, int Day, std::string& Name) {
    for (int i = 0; i < Lines.Count(); ++i) {
        const std::string line = Lines.Strings(i);
        const std::string date = ExtractField(0, line, ',');
        int y, m, d;
        // A date needs three decimal parts and nothing in a fourth. Lines that fail are skipped
        // without stopping the search.
        if (!Decimal(ExtractField(0, date, '/'), y) || !Decimal(ExtractField(1, date, '/'), m) ||
            !Decimal(ExtractField(2, date, '/'), d) || !ExtractField(3, date, '/').empty())
            continue;
        if (y == 0) y = Year;
        if (y != Year || m != Month || d != Day) continue;
        const std::string name = ExtractField(1, line, ',');
        const bool listedOnly = ExtractField(2, line, ',') == "1";
        bool excluded = false, malformed = false;
        // Excluded years run from field 3 to the first empty field. With "0/5/3,Name,0,2020" the
        // date 3 May is skipped in 2020 and gives 1 in 2021.
        for (int f = 3;; ++f) {
            const std::string year = ExtractField(f, line, ',');
            if (year.empty()) break;
            int ey;
            if (!Decimal(year, ey)) {
                malformed = true;
                break;
            }
            if (ey == Year) excluded = true;
        }
        // Goes on instead of giving up, so a later line for the same date can still apply. Name is
        // written only once a line is accepted.
        if (malformed || excluded) continue;
        Name = name;
        // Tested before the kind, so a nameless line without excluded years gives 3 even when its
        // kind is "1". A nameless line with excluded years gives 1 or 2.
        if (ExtractField(3, line, ',').empty() && name.empty()) return 3;
        return listedOnly ? 2 : 1;
    }
    return 0;
}

int THolidayRules::GetHolidayName(const TStrings& Lines, int Year, int Month, int Day, std::string& Name) {
    if (!ValidDate(Year, Month, Day)) return 0;
    const int r = FindHoliday(Lines, Year, Month, Day, Name);
    // The day's own line has priority, so a listed Monday keeps its own result and name.
    if (r != 0) return r;
    if (DayOfWeek(Year, Month, Day) == 2) {
        // Date arithmetic handles the step back from the first of a month or year. With
        // "0/5/5,Name,0", Sunday 5 May 2024 makes Monday 6 May a holiday. The separate n keeps the
        // Sunday's name out of Name.
        const QDate sunday = QDate(Year, Month, Day).addDays(-1);
        std::string n;
        if (FindHoliday(Lines, sunday.year(), sunday.month(), sunday.day(), n) == 1) {
            Name = "振替休日";
            return 1;
        }
    }
    return 0;
}

int THolidayRules::DaysInMonth(int Year, int Month) {
    switch (Month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 2:
        // The day before 1 March follows the leap years: 29 for 2024, 28 for 2023.
        return QDate(Year, 3, 1).addDays(-1).day();
    default:
        return 30;
    }
}

int THolidayRules::DayOfWeek(int Year, int Month, int Day) {
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 1, Monday into 2 and
    // Saturday into 7.
    return QDate(Year, Month, Day).dayOfWeek() % 7 + 1;
}

int THolidayRules::DayAt(int Year, int Month, int Col, int Row) {
    if (Month < 1 || Month > 12) return 0;
    // If the first is a Wednesday (4), column 3 of row 1 gives 3 + 7 - 4 - 5 = 1. In row 0 the
    // result is at most 6 - 1 - 5 = 0, so the header never yields a day. Six rows suffice even for
    // 31 days starting on a Saturday.
    const int d = Col + 7 * Row - DayOfWeek(Year, Month, 1) - 5;
    return d >= 1 && d <= DaysInMonth(Year, Month) ? d : 0;
}

// ---- TExCalendar -------------------------------------------------------------------------------

TExCalendar::TExCalendar(TComponent* AOwner) : TControl(AOwner) {
    resize(320, 120);
    setFocusPolicy(Qt::StrongFocus);
    // FindHoliday takes the first line that fits, so the sort order decides between several lines
    // for one date.
    FHolidays.SetSorted(true);
    FHolidays.SetDuplicates(dupIgnore);
    FHolidays.SetCaseSensitive(false);
    // The getters hand out these objects for direct editing; the handlers repaint after such edits
    // and also serve SetWeekStr, SetHolidays and SetFont.
    FWeekStr.OnChange = [this](TObject*) { Invalidate(); };
    FHolidays.OnChange = [this](TObject*) { Invalidate(); };
    FFont.OnChange = [this](TObject*) { Invalidate(); };
    const QDate today = QDate::currentDate();
    // Set directly, so construction fires no OnChange.
    FYear = today.year();
    FMonth = today.month();
    FDay = today.day();
}

void TExCalendar::DeclareProperties(TPropertyBuilder<TExCalendar>& p) {
    p.Int("Year", &TExCalendar::Year, &TExCalendar::SetYear);
    p.Int("Month", &TExCalendar::Month, &TExCalendar::SetMonth);
    p.Int("Day", &TExCalendar::Day, &TExCalendar::SetDay);
    p.Bool("ColoredWeek", &TExCalendar::ColoredWeek, &TExCalendar::SetColoredWeek);
    p.Object("WeekStr", &TExCalendar::WeekStr, &TExCalendar::SetWeekStr);
    p.Color("WeekCol", &TExCalendar::WeekCol, &TExCalendar::SetWeekCol);
    p.Color("FocusCol", &TExCalendar::FocusCol, &TExCalendar::SetFocusCol);
    p.Object("Holidays", &TExCalendar::Holidays, &TExCalendar::SetHolidays);
    p.Object("Font", &TExCalendar::Font, &TExCalendar::SetFont);
    p.Int("GridLineWidth", &TExCalendar::GridLineWidth, &TExCalendar::SetGridLineWidth).Default(1);
    p.Event("OnChange", &TExCalendar::OnChange);
}

// For changes of the date. The setters for appearance call Invalidate alone and so do not fire
// OnChange.
void TExCalendar::Changed() {
    Invalidate();
    if (OnChange) OnChange(this);
}

void TExCalendar::SetYear(int v) {
    // An out-of-range year is pulled to the nearest limit, whereas SetMonth and SetDay ignore bad
    // values.
    v = std::clamp(v, 1, 9999);
    if (v == FYear) return;
    FYear = v;
    // Going from 29 February 2024 to 2023 gives day 28. This comes before Changed so that a
    // handler sees a valid date.
    FDay = std::min(FDay, DaysInMonth());
    Changed();
}
void TExCalendar::SetMonth(int v) {
    if (v < 1 || v > 12 || v == FMonth) return;
    FMonth = v;
    FDay = std::min(FDay, DaysInMonth());
    Changed();
}
void TExCalendar::SetDay(int v) {
    // Checked against the month now set, so a full date is set with the day last: day 31 is
    // ignored while the month is still February.
    if (v < 1 || v > DaysInMonth() || v == FDay) return;
    FDay = v;
    Changed();
}
void TExCalendar::SetColoredWeek(bool v) {
    FColoredWeek = v;
    Invalidate();
}
void TExCalendar::SetWeekStr(TStrings* v) {
    FWeekStr.Assign(v);
}
void TExCalendar::SetWeekCol(TColor v) {
    FWeekCol = v;
    Invalidate();
}
void TExCalendar::SetFocusCol(TColor v) {
    FFocusCol = v;
    Invalidate();
}
void TExCalendar::SetHolidays(TStrings* v) {
    FHolidays.Assign(v);
}
void TExCalendar::SetGridLineWidth(int v) {
    FGridLineWidth = std::max(0, v);
    Invalidate();
}

int TExCalendar::GetHolidayName(int y, int m, int d, std::string& name) const {
    return THolidayRules::GetHolidayName(FHolidays, y, m, d, name);
}

int TExCalendar::IsHoliday(int y, int m, int d) const {
    std::string name;
    return GetHolidayName(y, m, d, name);
}

std::string TExCalendar::HeaderCaption(int col) const {
    if (col < 0 || col > 6) return {};
    if (FWeekStr.Count() > col) return FWeekStr.Strings(col);
    return kWeekCaptions[col];
}

std::string TExCalendar::CellText(int col, int row) const {
    if (row == 0) return HeaderCaption(col);
    const int d = DayAt(col, row);
    return d ? std::to_string(d) : std::string();
}

TColor TExCalendar::CellTextColor(int col, int row) const {
    TColor color = FixedColorToRGB(FFont.Color());
    // With coloured weeks on, the font's colour is replaced in every column, header included.
    if (FColoredWeek) color = col == 0 ? clRed : col == 6 ? clBlue : clBlack;
    if (row > 0) {
        const int d = DayAt(col, row);
        if (d) {
            // Holidays override the column colour even with coloured weeks off; result 2 turns a
            // Sunday black again.
            const int h = IsHoliday(FYear, FMonth, d);
            if (h == 1 || h == 3)
                color = clRed;
            else if (h == 2)
                color = clBlack;
        }
    }
    return color;
}

TRect TExCalendar::CellRect(int col, int row) const {
    const int lw = FGridLineWidth;
    // Seven cells and six gaps share each direction. At 320 by 120 with a gap of 1, cells are 44
    // by 16, and the pixels left over stay at the right and bottom.
    const int w = (Width() - 6 * lw) / 7, h = (Height() - 6 * lw) / 7;
    const int l = col * (w + lw), t = row * (h + lw);
    return Rect(l, t, l + w, t + h);
}

// The inverse of DayAt: Col + 7 x Row = Day + DayOfWeek(first) + 5.
int TExCalendar::SelectedCol() const {
    // If the first is a Wednesday (4), day 15 gives 24: column 3 here and row 3 in SelectedRow.
    return (FDay + THolidayRules::DayOfWeek(FYear, FMonth, 1) + 5) % 7;
}

int TExCalendar::SelectedRow() const {
    return (FDay + THolidayRules::DayOfWeek(FYear, FMonth, 1) + 5) / 7;
}

void TExCalendar::Paint(TCanvas& c) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(clBtnShadow));
    // No grid lines are drawn as such: this fill shows through the gaps between the cells.
    c.FillRect(ClientRect());
    c.SetFont(FFont);
    const int sc = SelectedCol(), sr = SelectedRow();
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col) {
            const TRect r = CellRect(col, row);
            // Set again for each cell, because the text below is drawn with a clear brush to keep
            // the cell's background.
            c.Brush()->SetStyle(TBrushStyle::bsSolid);
            const bool selected = row > 0 && col == sc && row == sr;
            c.Brush()->SetColor(FixedColorToRGB(row == 0 ? FWeekCol : selected ? FFocusCol : clWindow));
            c.FillRect(r);
            c.Font()->SetColor(CellTextColor(col, row));
            c.Brush()->SetStyle(TBrushStyle::bsClear);
            const std::string text = CellText(col, row);
            const TSize e = c.TextExtent(text);
            c.TextOut(r.Left + (r.Right - r.Left - e.cx) / 2, r.Top + (r.Bottom - r.Top - e.cy) / 2, text);
            // Without gaps nothing would separate the captions from the days, so a line is drawn
            // inside the header cells.
            if (row == 0 && FGridLineWidth == 0) {
                c.Pen()->SetColor(clBlack);
                c.Pen()->SetWidth(1);
                c.MoveTo(r.Left, r.Bottom - 1);
                c.LineTo(r.Right, r.Bottom - 1);
            }
        }
}

void TExCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Reset first, so a press on a gap or the leftover border does not keep the previous cell. The
    // cell is recorded for every button, but only the left one selects.
    FClickCol = FClickRow = -1;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 7; ++col)
            if (PtInRect(CellRect(col, row), {X, Y})) {
                FClickCol = col;
                FClickRow = row;
            }
    // A day cell becomes the selection; the header and empty cells cannot be selected.
    if (Button == mbLeft && FClickRow > 0) {
        const int d = DayAt(FClickCol, FClickRow);
        if (d) SetDay(d);
    }
    TControl::MouseDown(Button, Shift, X, Y);
}

void TExCalendar::Click() {
    // Runs before the fields below change, so code called from here still sees the previous
    // clicked date.
    TControl::Click();
    const int d = FClickRow > 0 ? DayAt(FClickCol, FClickRow) : 0;
    // A click outside the days clears the flag but leaves the last clicked date in its fields.
    FHasClicked = d > 0;
    if (d > 0) {
        FClickedYear = FYear;
        FClickedMonth = FMonth;
        FClickedDay = d;
    }
}

void TExCalendar::KeyDown(int& Key, TShiftState Shift) {
    TControl::KeyDown(Key, Shift);
    const int step = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : Key == VK_UP ? -7 : Key == VK_DOWN ? 7 : 0;
    // The keys do not leave the month: down from day 28 would be 35 and is ignored.
    if (step && FDay + step >= 1 && FDay + step <= DaysInMonth()) SetDay(FDay + step);
}

} // namespace pemtrix
