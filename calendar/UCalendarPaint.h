// The painting of a calendar block: its passes over the header, the cells or the day slots, and the
// drawing calls they make. The calls go through TCalendarCanvas, which draws them on a canvas; a
// subclass can watch them (tests record the sequence of a paint).
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TCanvas;
class TPicture;
class TSimpleText;
class TLOCalendar;
class TCalObj;
struct TCalendarGeometry;
struct TCalDay;

// Colours of the block's optional fills, lines and circles: white means none.
constexpr TColor CalendarNoColor = 0xFFFFFF;
// The cell colour of the date the schedule editor marks.
constexpr TColor CalendarHighlightColor = 0xEBD9FF;
constexpr TColor MoonLitColor = 0xC8FFFF;
constexpr TColor MoonDarkColor = 0x004040;

// Grid-line edges of DrawCellLines.
enum : int { ceLeft = 1, ceTop = 2, ceRight = 4, ceBottom = 8 };

class TCalendarCanvas {
public:
    explicit TCalendarCanvas(TCanvas* Canvas) : FCanvas(Canvas) {}
    virtual ~TCalendarCanvas() = default;
    TCanvas* Canvas() const { return FCanvas; }

    // A solid fill with the brush alone.
    virtual void FillRect(const TRect& R, TColor Color);
    // A whole cell in a pen and brush of the colour.
    virtual void FillCell(const TRect& R, TColor Color);
    // The edges of R (ceLeft, ceTop, ceRight, ceBottom), each a two-point line, in an inside-frame
    // pen of the colour and width, copying.
    virtual void CellLines(const TRect& R, int Edges, TColor Color, int Width);
    // The engine's text (already set) laid out in R and drawn with a clear brush in the engine's
    // draw colour.
    virtual void Text(TSimpleText* Engine, const TRect& R, const std::string& Text);
    // A filled circle in the colour (pen width 1) on the square.
    virtual void Circle(const TRect& Square, TColor Color);
    // The moon disc of an age on the square.
    virtual void Moon(const TRect& Square, int Age);
    // Whether R, grown by 8 logical units on every side, meets the area being painted.
    virtual bool PictureVisible(const TRect& R);
    // The logical box of the area being painted (where tiles are looked for).
    virtual TRect VisibleBox();
    // The picture made transparent on the key colour (or opaque) and stretched into R.
    virtual void Picture(const TRect& R, TPicture* Picture, bool Transparent);

private:
    TCanvas* FCanvas;
};

// Draws the picture through the canvas when it holds a graphic and R is visible; false otherwise.
bool DrawPictureIfVisible(TCalendarCanvas& Canvas, const TRect& R, TPicture* Picture, bool Transparent);
bool DrawPictureIfVisible(TCanvas* Canvas, const TRect& R, TPicture* Picture, bool Transparent);

// One paint of one block: the item copies, text engines and the walk live as long as the paint.
class TCalendarPainter {
public:
    TCalendarPainter(TLOCalendar* Block, TCalendarCanvas& Canvas);
    ~TCalendarPainter();
    void Paint();

    struct TColors {
        TColor Text, Back;
    };

private:
    struct TDayInfo;
    struct TMarkCell {
        TRect Number{0, 0, 0, 0};
        int Mark = -1;
    };
    class TEngines;

    TDayInfo Describe(const TCalDay& Day) const;
    // Count days from From on, described.
    std::vector<TDayInfo> Walk(const TCalendarGeometry& G, TCalDay From, int Count) const;
    void PaintBase();
    void PaintCross(const TCalendarGeometry& G);
    void PaintCrossHeader(const TCalendarGeometry& G);
    void PaintRows(const TCalendarGeometry& G, const TRect& Region, int FirstDay, bool FirstHalfOfTwin);
    void SlotLines(const TCalendarGeometry& G, const TRect& Slot, bool FirstSlot, bool FirstHalfOfTwin);
    TPicture* CellPicture(const TDayInfo& Day, int Alternation) const;
    // The item's rectangle in the cell, its background and its text; answers where the text went.
    TRect DrawItemText(const TRect& Cell, const std::string& Text, TColor Back, const TCalObj* Item,
                       TSimpleText* Engine, TColor Color);
    // The weekday name's colours and background of a day.
    TColors WeekdayNameColors(const TDayInfo& Day, bool HolidayAsSunday) const;
    // The date number in its day-type colours; records where it went and the day's mark.
    void DrawDateNumber(const TRect& Cell, const TDayInfo& Day, int Points, TMarkCell& Mark);
    void DrawHolidayCircle(const TRect& Cell, const TDayInfo& Day);
    void DrawDayItems(const TRect& Cell, const TDayInfo& Day);
    void DrawMarks();

    TLOCalendar* FBlock;
    TCalendarCanvas& FCanvas;
    std::unique_ptr<TEngines> FEngines;
    std::vector<TMarkCell> FMarks;
};

} // namespace pemtrix
