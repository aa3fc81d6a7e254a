// Turning a ready-made calendar document into the user's calendar: the whole current sheet on a
// preview site, year and month for every calendar of the sheet, month colours of calendar
// backgrounds, the "main" calendars of a face, and a calendar style copied onto an existing block
// that keeps its place, dates and split, its fonts scaled to the new width and shrunk to fit the
// cells.
//
// The document routines work on the document's current sheet and its faces; a face they change is
// stored back (which drops its stored preview).
#pragma once
#include <string>

namespace pemtrix {

class TBitmap;
class TCalObj;
class TDrawObject;
class TDrawSite;
class TFont;
class TLabelData;
class TLOCalendar;
struct TRect;

// Frees what the site owns and shows every face of the current sheet on it at its place on the
// paper; the objects are neither selectable nor enabled.
void RenderLabelPreview(TDrawSite* Site, TLabelData* Document);
// The current sheet's whole paper drawn into Bitmap (24 bits, white), fitted into MaxW x MaxH.
void RenderSheetPreview(TLabelData* Document, TBitmap* Bitmap, int MaxW, int MaxH);

// A calendar block is a main calendar: its appendix value "MainFlag" when it has one ("1"),
// else 0 <= MonthOrigin < MonthCount.
bool IsMainCalendar(TDrawObject* Object, int MonthCount);
// Every calendar block and year/month heading of the face gets the year, then the month.
void SetCalendarsYearMonth(TLabelData* Document, int Face, int Year, int Month);
// SetCalendarsYearMonth on every face of the current sheet (each face's preview made again at once
// when asked), then the sheet's Year and Month.
void SetLabelYearMonth(TLabelData* Document, int Year, int Month, bool RefreshPreviews);
// Colour backgrounds of calendars take their colour for the current sheet's month.
void ApplyMonthBackColors(TLabelData* Document);

// Scales fonts and line widths of a calendar by Reference / Style (rounding half to even).
struct TCalendarFontScale {
    int Reference = 1, Style = 1;
    int Scale(int Value) const;
};
// The font's size scaled; a result of 0 becomes 1.
void ScaleCalendarFont(TFont* Font, const TCalendarFontScale& Scale);
// The item's font scaled, then lowered until a line of "8" fits the height of the item's box in
// Cell (visible items with a box only). With HideWhenTiny the item hides below 3 points. True when
// the size stays above 2.
bool FitCalendarFont(const TRect& Cell, TCalObj* Item, bool HideWhenTiny, const TCalendarFontScale& Scale);
// Style's look onto Target, which keeps its place, size, dates, split and connection number. True
// when every part kept a font above 2 points. A style without width applies nothing (false).
bool ApplyCalendarStyle(TLOCalendar* Style, TLOCalendar* Target);
// The first calendar block of face 0 of the document file's current sheet, read bottom-most first;
// none when the file cannot be read (the reader's message in *Error when given) or holds none. The
// caller owns it.
TLOCalendar* LoadStyleCalendar(const std::string& FileName, std::string* Error = nullptr);

} // namespace pemtrix
