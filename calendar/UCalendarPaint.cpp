/*
 * Paints a calendar block as layers, so that later ones lie on top: the base picture, fills and
 * cell pictures, then texts with their lines, and last the schedule marks. Paint picks the month
 * grid or one or two day lists; each of these turns its dates into TDayInfo records and picks
 * colours, pictures and texts from them. Drawing goes through TCalendarCanvas. FMarks links two
 * steps: DrawDateNumber notes where a number went and DrawMarks reads it at the end, so each pass
 * must refill FMarks before its texts.
 */
#include "calendar/UCalendarPaint.h"

#include "calendar/UCalSchedule.h"
#include "calendar/UCalServices.h"
#include "calendar/UHolidays.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/USimpleText.h"
#include "framework/USupportUtil.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Canvas.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

namespace pemtrix {

namespace {

constexpr TColor kKeyColor = 0xF0F0F0;

int Width(const TRect& r) {
    return r.Right - r.Left;
}
int Height(const TRect& r) {
    return r.Bottom - r.Top;
}

// The square of side min(width, height) in R, centred across and, when asked, down.
TRect SquareIn(const TRect& R, bool CentreDown) {
    // A 40 x 30 rectangle gives side 30, moved 5 to the right. An empty or reversed one gives a
    // side of zero or less, so callers test the width before they draw.
    const int w = Width(R), h = Height(R), s = std::min(w, h);
    const int left = R.Left + (w - s) / 2;
    const int top = CentreDown ? R.Top + (h - s) / 2 : R.Top;
    return {left, top, left + s, top + s};
}

bool IsEmptyPicture(TPicture* p) {
    return IsPictureEmpty(p);
}

} // namespace

// ---- TCalendarCanvas ----------------------------------------------------------------------------

void TCalendarCanvas::FillRect(const TRect& R, TColor Color) {
    FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    FCanvas->Brush()->SetColor(Color);
    FCanvas->FillRect(R);
}

void TCalendarCanvas::FillCell(const TRect& R, TColor Color) {
    FCanvas->Pen()->SetStyle(TPenStyle::psSolid);
    FCanvas->Pen()->SetWidth(1);
    FCanvas->Pen()->SetColor(Color);
    FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    FCanvas->Brush()->SetColor(Color);
    FCanvas->Rectangle(R);
}

void TCalendarCanvas::CellLines(const TRect& R, int Edges, TColor Color, int Width) {
    FCanvas->SetCopyMode(cmSrcCopy);
    FCanvas->Pen()->SetStyle(TPenStyle::psInsideFrame);
    FCanvas->Pen()->SetColor(Color);
    FCanvas->Pen()->SetWidth(Width);
    // A copying pen draws the edges in one call, which comes out as drawing them one by one;
    // any other mode draws them one by one, corners twice.
    TPoint pts[8];
    // n counts points, two to an edge, so n / 2 is the number of lines: left and bottom give n = 4
    // and two lines. The four edges fill pts exactly, and a fifth would need larger arrays.
    int n = 0;
    auto line = [&](int x1, int y1, int x2, int y2) {
        pts[n++] = {x1, y1};
        pts[n++] = {x2, y2};
    };
    if (Edges & ceLeft) line(R.Left, R.Top, R.Left, R.Bottom);
    if (Edges & ceTop) line(R.Left, R.Top, R.Right, R.Top);
    if (Edges & ceRight) line(R.Right, R.Top, R.Right, R.Bottom);
    if (Edges & ceBottom) line(R.Left, R.Bottom, R.Right, R.Bottom);
    const int counts[4] = {2, 2, 2, 2};
    if (FCanvas->Pen()->Mode() == TPenMode::pmCopy)
        FCanvas->PolyPolyline(pts, counts, n / 2);
    else
        for (int i = 0; i < n; i += 2) FCanvas->Polyline(pts + i, 2);
}

void TCalendarCanvas::Text(TSimpleText* Engine, const TRect& R, const std::string& /*Text*/) {
    FCanvas->Brush()->SetStyle(TBrushStyle::bsClear);
    Engine->Draw(FCanvas, R);
}

void TCalendarCanvas::Circle(const TRect& Square, TColor Color) {
    FCanvas->Pen()->SetStyle(TPenStyle::psSolid);
    FCanvas->Pen()->SetWidth(1);
    FCanvas->Pen()->SetColor(Color);
    FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    FCanvas->Brush()->SetColor(Color);
    FCanvas->Ellipse(Square);
}

// ---- moon discs as pictures ----------------------------------------------------------------------

namespace {

// Discs up to this side in device pixels are kept as pictures, this many at most.
constexpr int64_t kMoonPictureSide = 256;
constexpr size_t kMoonPictureCount = 4096;

// The pictures of the discs drawn so far, by what decides their pixels: the pen, the arc
// direction, the colours and the shapes' device coordinates relative to the disc's corner.
class TMoonPictures {
public:
    // A null image means not found. The picture is returned by value, so it stays valid for the
    // caller even if Add empties the store meanwhile; QImage shares its pixels, which keeps the
    // copy cheap.
    QImage Find(const std::vector<int>& Key) {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FPictures.find(Key);
        return it == FPictures.end() ? QImage() : it->second;
    }
    void Add(const std::vector<int>& Key, const QImage& Picture) {
        std::lock_guard<std::mutex> g(FLock);
        // A full store is emptied as a whole, and discs still in use are made again on their next
        // drawing. If two threads miss the same disc, the second emplace leaves the first picture
        // in place, which has the same pixels.
        if (FPictures.size() >= kMoonPictureCount) FPictures.clear();
        FPictures.emplace(Key, Picture);
    }

private:
    struct THash {
        // The hash starts from the length and mixes in one number at a time, so order counts;
        // unsigned overflow just wraps. The cast through uint32_t keeps a negative coordinate from
        // being widened with its sign. Equal hashes do no harm, since the map still compares whole
        // keys.
        size_t operator()(const std::vector<int>& Key) const {
            size_t h = Key.size();
            for (int v : Key) h = h * 1000003u ^ size_t(uint32_t(v));
            return h;
        }
    };
    std::mutex FLock;
    std::unordered_map<std::vector<int>, QImage, THash> FPictures;
};

TMoonPictures& MoonPictures() {
    static TMoonPictures pictures;
    return pictures;
}

// Draws the disc by copying in a picture of it made on first use. Every shape of a disc lands on
// whole device pixels, so discs whose shapes have the same device coordinates relative to each
// other, drawn with the same pen, have the same pixels wherever they are. False where the canvas
// does not paint pixels one to one (a printer, a recording, a path) or does not copy with its pen;
// the disc is then drawn shape by shape.
bool DrawMoonPicture(TCanvas* Canvas, const TRect& Square, int Age, TColor Lit, TColor Dark) {
    if (!Canvas->PaintsPixels() || Canvas->InPath() || Canvas->Pen()->Mode() != TPenMode::pmCopy)
        return false;
    std::vector<TMoonCall> calls;
    for (const TMoonShape& shape : MoonPhaseShapes(Square, Age)) {
        TMoonCall c = MoonShapeCall(shape);
        const TPoint a = Canvas->LPtoDP(TPoint{c.Bounds.Left, c.Bounds.Top});
        const TPoint b = Canvas->LPtoDP(TPoint{c.Bounds.Right, c.Bounds.Bottom});
        c.Bounds = {a.X, a.Y, b.X, b.Y};
        c.From = Canvas->LPtoDP(c.From);
        c.To = Canvas->LPtoDP(c.To);
        calls.push_back(c);
    }
    if (calls.empty()) return false;
    // The box over the shapes' bounds in device pixels. Both corners of each go into both the
    // minimum and the maximum, so bounds that the mapping has turned round still count correctly.
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const TMoonCall& c : calls)
        for (const TPoint& p :
             {TPoint{c.Bounds.Left, c.Bounds.Top}, TPoint{c.Bounds.Right, c.Bounds.Bottom}}) {
            left = std::min<int64_t>(left, p.X);
            top = std::min<int64_t>(top, p.Y);
            right = std::max<int64_t>(right, p.X);
            bottom = std::max<int64_t>(bottom, p.Y);
        }
    if (right - left > kMoonPictureSide || bottom - top > kMoonPictureSide) return false;

    const TPen* pen = Canvas->Pen();
    const int width = Canvas->DevicePenWidth();
    // Room for the outline around the shapes.
    const int margin = width + 2;
    // The device pixel that becomes the picture's corner. With a pen 1 wide the margin is 3, so a
    // disc from 100 to 120 gives x0 = 97, its shapes start at 3 and the picture is 20 + 6 + 1 = 27
    // wide.
    const int x0 = int(left) - margin, y0 = int(top) - margin;
    // Colours enter resolved to RGB, so that a system colour whose value changes leads to a new
    // picture. Anything else that comes to alter the pixels of a disc must be added here too, or
    // an old picture would be reused.
    std::vector<int> key{width,
                         pen->Geometric(),
                         int(pen->EndCap()),
                         int(pen->Join()),
                         Canvas->ArcDirection(),
                         int(ColorToRGB(Lit)),
                         int(ColorToRGB(Dark))};
    for (TMoonCall& c : calls) {
        // Taking off the corner removes the position from the key: discs at 100 and at 300 both
        // start at 3 and share one picture. The same shifted calls then draw into the picture.
        c.Bounds = {c.Bounds.Left - x0, c.Bounds.Top - y0, c.Bounds.Right - x0, c.Bounds.Bottom - y0};
        c.From = {c.From.X - x0, c.From.Y - y0};
        c.To = {c.To.X - x0, c.To.Y - y0};
        key.insert(key.end(), {int(c.Kind), c.Lit, c.Bounds.Left, c.Bounds.Top, c.Bounds.Right,
                               c.Bounds.Bottom, c.From.X, c.From.Y, c.To.X, c.To.Y});
    }
    QImage picture = MoonPictures().Find(key);
    if (picture.isNull()) {
        picture = QImage(int(right - left) + 2 * margin + 1, int(bottom - top) + 2 * margin + 1,
                         QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; zero is fully transparent in this format, so what
        // lies around the disc stays visible.
        picture.fill(0);
        {
            // The same calls on a canvas whose logical units are its pixels.
            TCanvas c(&picture);
            c.SetPen(*pen);
            c.Pen()->SetWidth(width);
            c.SetArcDirection(Canvas->ArcDirection());
            for (const TMoonCall& call : calls) DrawMoonCall(&c, call, ColorToRGB(Lit), ColorToRGB(Dark));
        }
        MoonPictures().Add(key, picture);
    }
    Canvas->PaintDirect([&](QPainter& p) { p.drawImage(QPoint(x0, y0), picture); });
    // The tools as the last shape left them.
    SetMoonCallTools(Canvas, calls.back(), Lit, Dark);
    return true;
}

} // namespace

void TCalendarCanvas::Moon(const TRect& Square, int Age) {
    if (!DrawMoonPicture(FCanvas, Square, Age, MoonLitColor, MoonDarkColor))
        DrawMoonPhase(FCanvas, Square, Age, MoonLitColor, MoonDarkColor);
}

bool TCalendarCanvas::PictureVisible(const TRect& R) {
    // The margin of 8 units lets a picture just outside the clip still count as visible. PaintBase
    // uses the same 8 to choose its tiles, so the two must change together.
    const TRect grown{R.Left - 8, R.Top - 8, R.Right + 8, R.Bottom + 8};
    return FCanvas->RectVisible(grown);
}

TRect TCalendarCanvas::VisibleBox() {
    TRect r;
    FCanvas->GetClipBox(r);
    return r;
}

void TCalendarCanvas::Picture(const TRect& R, TPicture* Picture, bool Transparent) {
    SetPictureTransparent(Picture, kKeyColor, Transparent);
    StretchDrawLocked(FCanvas, R, Picture->Graphic());
}

bool DrawPictureIfVisible(TCalendarCanvas& Canvas, const TRect& R, TPicture* Picture, bool Transparent) {
    if (IsEmptyPicture(Picture) || !Canvas.PictureVisible(R)) return false;
    Canvas.Picture(R, Picture, Transparent);
    return true;
}

bool DrawPictureIfVisible(TCanvas* Canvas, const TRect& R, TPicture* Picture, bool Transparent) {
    TCalendarCanvas c(Canvas);
    return DrawPictureIfVisible(c, R, Picture, Transparent);
}

// ---- the text engines of one paint --------------------------------------------------------------

// One engine per part and font size, made when first needed and kept for the paint; the text and
// the draw colour change per day, the layout settings never.
class TCalendarPainter::TEngines {
public:
    TSimpleText* For(const TCalObj* Item, int Points) {
        // The reference stays good while the map grows, so the new engine is stored through it.
        // Days of neighbouring months use three quarters of the size and get an engine of their
        // own, rather than changing the font back and forth.
        std::unique_ptr<TSimpleText>& e = FEngines[{Item, Points}];
        if (!e) {
            e = std::make_unique<TSimpleText>();
            TFont font;
            font.Assign(*Item->Font());
            if (Points != Item->Font()->Size()) font.SetSize(Points);
            e->SetFont(&font);
            e->SetAlign(Item->Alignment());
            e->SetVertical(Item->Vertical());
            e->SetCharSpacing(Item->CharSpacing());
            e->SetLineSpacing(Item->LineSpacing());
        }
        return e.get();
    }
    TSimpleText* For(const TCalObj* Item) { return For(Item, Item->Font()->Size()); }

    // The engine's line height, which does not change with its text: measured once (the engine
    // itself measures again after every new text).
    int LineHeight(TSimpleText* Engine) {
        auto it = FHeights.find(Engine);
        if (it == FHeights.end()) it = FHeights.emplace(Engine, Engine->GetTextHeight()).first;
        return it->second;
    }

private:
    std::map<std::pair<const TCalObj*, int>, std::unique_ptr<TSimpleText>> FEngines;
    std::map<const TSimpleText*, int> FHeights;
};

// ---- the day types ------------------------------------------------------------------------------

struct TCalendarPainter::TDayInfo {
    TCalDay Date;
    int Weekday = 0;
    bool InMonth = false;
    int HolidayIndex = -1;
    bool Holiday = false; // listed, or the schedule says so
    bool Sunday = false, Saturday = false, UserWeekly = false;
    // Borrowed from the schedule, so the schedule's items must not be freed while these records
    // are in use.
    const TCalScheduleItem* Item = nullptr;
};

namespace {

// What a day's type selects, first match winning: a holiday (where it counts), Sunday, Saturday,
// the user's weekly holiday, any other day.
template <class T> struct TByDayType {
    // A holiday that falls on a Sunday takes Holiday when HolidayCounts is true and Sunday when it
    // is false; D needs no more than the flags read here.
    T Holiday, Sunday, Saturday, UserWeekly, Other;
    template <class D> T For(const D& Day, bool HolidayCounts) const {
        if (HolidayCounts && Day.Holiday) return Holiday;
        if (Day.Sunday) return Sunday;
        if (Day.Saturday) return Saturday;
        if (Day.UserWeekly) return UserWeekly;
        return Other;
    }
};

} // namespace

using TColors = TCalendarPainter::TColors;

TCalendarPainter::TCalendarPainter(TLOCalendar* Block, TCalendarCanvas& Canvas)
    : FBlock(Block), FCanvas(Canvas), FEngines(std::make_unique<TEngines>()) {}

TCalendarPainter::~TCalendarPainter() = default;

TCalendarPainter::TDayInfo TCalendarPainter::Describe(const TCalDay& Day) const {
    TDayInfo d;
    d.Date = Day;
    d.Weekday = CalendarWeekday(Day.Year, Day.Month, Day.Day);
    d.HolidayIndex = HolidayOfDate(Day.Year, Day.Month, Day.Day);
    if (TCalSchedule* s = FBlock->UsrSchedule()) {
        // IndexOfDate gives the first item on the date, so with several on one day that one alone
        // supplies the holiday flag, text, stamp and mark.
        const int i = s->IndexOfDate(Day.Year, Day.Month, Day.Day);
        if (i >= 0) d.Item = s->GetItem(i);
    }
    d.Holiday = d.HolidayIndex >= 0 || (d.Item && d.Item->AsHoliday());
    d.Sunday = d.Weekday == 0;
    d.Saturday = d.Weekday == 6;
    d.UserWeekly = FBlock->UserWkHoliday() && d.Weekday == FBlock->UserWkHolidayDay();
    return d;
}

// From is a copy that is stepped day by day, across the month's end where Count reaches that far.
// Sixteen days from the 17th of a 30-day month give 14 with InMonth set and 2 without; a Count of
// zero or less gives an empty list.
std::vector<TCalendarPainter::TDayInfo> TCalendarPainter::Walk(const TCalendarGeometry& G, TCalDay From,
                                                               int Count) const {
    std::vector<TDayInfo> days;
    days.reserve(size_t(std::max(Count, 0)));
    for (int i = 0; i < Count; ++i, From.Next()) {
        days.push_back(Describe(From));
        days.back().InMonth = From.Year == G.Year && From.Month == G.Month;
    }
    return days;
}

// ---- the passes ---------------------------------------------------------------------------------

void TCalendarPainter::Paint() {
    PaintBase();
    const TCalendarGeometry g = FBlock->Geometry();
    if (g.Kind == ckCross) {
        PaintCross(g);
        return;
    }
    // A twin block is two lists of 16, from day 1 and from day 17, and just the first is flagged
    // as first half, so that the border between them is drawn once. A latter-half block has the
    // second list alone.
    switch (g.Split) {
    case csTwinHalf:
        PaintRows(g, g.Half(0), 1, true);
        PaintRows(g, g.Half(1), 17, false);
        break;
    case csLatterHalf:
        PaintRows(g, g.Days, 17, false);
        break;
    default:
        PaintRows(g, g.Days, 1, false);
        break;
    }
}

void TCalendarPainter::PaintBase() {
    TPictureEx* base = FBlock->BasePic();
    if (IsEmptyPicture(base)) return;
    const TRect r = FBlock->LogRect();
    const bool transparent = FBlock->Transparent();
    if (!FBlock->BaseTilePic()) {
        DrawPictureIfVisible(FCanvas, r, base, transparent);
        return;
    }
    const int64_t tw = base->Width(), th = base->Height();
    // A size of zero would divide by zero below and keep the loops from advancing.
    if (tw <= 0 || th <= 0) return;
    // Only the tiles that can meet the area being painted are looked at; the others would not be
    // drawn anyway.
    const TRect box = FCanvas.VisibleBox();
    // The first tile column worth testing. With tiles 50 wide from 0 and a visible box from 208,
    // (208 - 8) / 50 - 1 = 3, so drawing starts at 150; the extra column back takes in the tile
    // that ends at 200, which still touches the widened box. The 64-bit sums keep large positions
    // from overflowing.
    const int64_t c0 = std::max<int64_t>(0, (int64_t(box.Left) - 8 - r.Left) / tw - 1);
    const int64_t r0 = std::max<int64_t>(0, (int64_t(box.Top) - 8 - r.Top) / th - 1);
    for (int64_t y = r.Top + r0 * th; y < r.Bottom && y < int64_t(box.Bottom) + 8; y += th)
        for (int64_t x = r.Left + c0 * tw; x < r.Right && x < int64_t(box.Right) + 8; x += tw)
            DrawPictureIfVisible(FCanvas, {int(x), int(y), int(x + tw), int(y + th)}, base, transparent);
}

// Null means no picture. Without Date3Pic and Date4Pic the cells alternate between DatePic and
// Date2Pic by the parity of Alternation; with either of them the day decides, and Date2Pic then
// stands for Saturday. A type whose picture is empty falls through, so a holiday on a Sunday
// without Date4Pic gets Date3Pic.
TPicture* TCalendarPainter::CellPicture(const TDayInfo& Day, int Alternation) const {
    TLOCalendar* b = FBlock;
    if (IsEmptyPicture(b->DatePic())) return nullptr;
    if (IsEmptyPicture(b->Date3Pic()) && IsEmptyPicture(b->Date4Pic()))
        return Alternation % 2 != 0 && !IsEmptyPicture(b->Date2Pic()) ? b->Date2Pic() : b->DatePic();
    if (Day.Holiday && !IsEmptyPicture(b->Date4Pic())) return b->Date4Pic();
    if (Day.Saturday && !IsEmptyPicture(b->Date2Pic())) return b->Date2Pic();
    if (Day.Sunday && !IsEmptyPicture(b->Date3Pic())) return b->Date3Pic();
    if (Day.UserWeekly && !IsEmptyPicture(b->Date5Pic())) return b->Date5Pic();
    return b->DatePic();
}

TRect TCalendarPainter::DrawItemText(const TRect& Cell, const std::string& Text, TColor Back,
                                     const TCalObj* Item, TSimpleText* Engine, TColor Color) {
    const TRect r = CalcRatioRect(Cell, Item->RatioRect());
    if (Back != CalendarNoColor) FCanvas.FillRect(r, Back);
    if (Text.empty()) return {0, 0, 0, 0};
    SetTextLine(Engine, Text);
    Engine->DrawColor = Color;
    const TRect band =
        Item->LineCenter() ? LineCenterBand(r, FEngines->LineHeight(Engine), Item->Vertical()) : r;
    FCanvas.Text(Engine, band, Text);
    return band;
}

TCalendarPainter::TColors TCalendarPainter::WeekdayNameColors(const TDayInfo& Day,
                                                              bool HolidayAsSunday) const {
    TLOCalendar* b = FBlock;
    const TColors sunday{b->wkSundayCol(), b->wkSundayBkCol()};
    return TByDayType<TColors>{sunday,
                               sunday,
                               {b->wkSatdayCol(), b->wkSatdayBkCol()},
                               {b->WkUserWkHolidayCol(), b->WkUserWkHolidayBkCol()},
                               {b->wkWeekdayCol(), b->wkWeekdayBkCol()}}
        .For(Day, HolidayAsSunday);
}

void TCalendarPainter::DrawDateNumber(const TRect& Cell, const TDayInfo& Day, int Points, TMarkCell& Mark) {
    TLOCalendar* b = FBlock;
    const TColors colors = TByDayType<TColors>{
        {b->HolidayCol(), b->HolidayBkCol()},
        {b->SundayCol(), b->SundayBkCol()},
        {b->SatdayCol(), b->SatdayBkCol()},
        {b->UserWkHolidayCol(), b->UserWkHolidayBkCol()},
        {b->WeekdayCol(),
         b->WeekdayBkCol()}}.For(Day, true);
    const TCalObj* date = b->DateObj();
    // This engine is shared by the days drawn at the same size, so its text bounds must be read
    // right after the draw; the next day's number replaces the text.
    TSimpleText* engine = FEngines->For(date, Points);
    const TRect band =
        DrawItemText(Cell, std::to_string(Day.Date.Day), colors.Back, date, engine, colors.Text);
    // Where the number went, for the schedule mark of the day.
    Mark.Number = engine->GetTextBounds(band);
    Mark.Mark = Day.Item ? Day.Item->HowToDisplay() : -1;
}

// Has to run before DrawDateNumber, as the filled disc would cover the number. The square is
// centred down the date's rectangle just when the number is, so the two stay together.
void TCalendarPainter::DrawHolidayCircle(const TRect& Cell, const TDayInfo& Day) {
    const TColor color = FBlock->hdCircleColor();
    if (color == CalendarNoColor || !Day.Holiday) return;
    const TCalObj* date = FBlock->DateObj();
    const TRect square = SquareIn(CalcRatioRect(Cell, date->RatioRect()), date->LineCenter());
    if (Width(square) > 0) FCanvas.Circle(square, color);
}

// The parts after the date number: holiday name, rokuyo, solar term, seasonal day, moon, schedule
// text and stamp, each when it shows, without a background.
void TCalendarPainter::DrawDayItems(const TRect& Cell, const TDayInfo& Day) {
    const TCalDay& d = Day.Date;
    auto text = [&](const TCalObj* item, const std::string& s) {
        if (item->Shows())
            DrawItemText(Cell, s, CalendarNoColor, item, FEngines->For(item), item->Font()->Color());
    };
    // A day that is a holiday through the schedule alone has index -1 and gets no name here,
    // although its circle and colours are those of a holiday.
    text(FBlock->Holiday(),
         Day.HolidayIndex >= 0 && HolidayData ? HolidayData->GetName(Day.HolidayIndex) : std::string());
    text(FBlock->U6you(), RokuyoName(RokuyoOfDate(d.Year, d.Month, d.Day)));
    text(FBlock->U24setsuki(), SolarTermName(SolarTermOfDate(d.Year, d.Month, d.Day)));
    text(FBlock->Zassetsu(), ZassetsuName(ZassetsuOfDate(d.Year, d.Month, d.Day)));
    if (const TCalObj* moon = FBlock->Getsurei(); moon->Shows()) {
        const TRect square = SquareIn(CalcRatioRect(Cell, moon->RatioRect()), moon->LineCenter());
        if (Width(square) > 0) FCanvas.Moon(square, MoonAgeOfDate(d.Year, d.Month, d.Day));
    }
    text(FBlock->Schedule(), Day.Item ? Day.Item->Description() : std::string());
    if (const TCalObj* stamp = FBlock->Stamp(); stamp->Shows() && FBlock->StampPictureHook && Day.Item) {
        const int code = Day.Item->Icon();
        const TRect square = SquareIn(CalcRatioRect(Cell, stamp->RatioRect()), true);
        // The picture is asked for only when its square can be seen.
        if (code >= 0 && Width(square) > 0 && FCanvas.PictureVisible(square)) {
            TPictureEx picture;
            FBlock->StampPictureHook(code, &picture);
            DrawPictureIfVisible(FCanvas, square, &picture, true);
        }
    }
}

void TCalendarPainter::PaintCrossHeader(const TCalendarGeometry& G) {
    TLOCalendar* b = FBlock;
    const TCalObj* week = b->WeekObj();
    if (!week->Shows()) return;
    if (b->wBLineColor() != CalendarNoColor)
        FCanvas.CellLines(CalcRatioRect(G.Header, {b->wBLnLftMargin(), 0, b->wBLnRitMargin(), 0}), ceBottom,
                          b->wBLineColor(), b->wBLineWidth());
    if (b->WeekBaseCol() != CalendarNoColor) FCanvas.FillRect(G.Header, b->WeekBaseCol());
    DrawPictureIfVisible(FCanvas, G.Header, b->WeekPic(), b->Transparent());
    TSimpleText* engine = FEngines->For(week);
    for (int c = 0; c < 7; ++c) {
        // Columns count from the block's first weekday: with StartWeek 1 the last column gives (1
        // + 6) % 7 = 0, Sunday.
        const int wd = (G.StartWeek + c) % 7;
        const TRect cell = G.HeaderCell(c);
        TDayInfo day;
        day.Weekday = wd;
        day.Sunday = wd == 0;
        day.Saturday = wd == 6;
        day.UserWeekly = b->UserWkHoliday() && wd == b->UserWkHolidayDay();
        // The header has no holidays.
        const TColors colors = WeekdayNameColors(day, false);
        DrawItemText(cell, WeekdayName(wd, b->WeekStyle()), colors.Back, week, engine, colors.Text);
        if (!b->WkLineNoDisp() && b->lnVertical()) {
            int edges = ceLeft;
            if (b->lnHorizontal()) edges |= ceTop;
            if (c == 6) edges |= ceRight;
            FCanvas.CellLines(cell, edges, b->lnColor(), b->lnWidth());
        }
    }
}

void TCalendarPainter::PaintCross(const TCalendarGeometry& G) {
    TLOCalendar* b = FBlock;
    PaintCrossHeader(G);
    const int rows = G.LastRow + 1;
    const std::vector<TDayInfo> days = Walk(G, G.First, rows * 7);
    auto dayAt = [&](int c, int r) -> const TDayInfo& { return days[size_t(r) * 7 + size_t(c)]; };

    // 1. Base colours.
    int hy = 0, hm = 0, hd = 0;
    const bool highlight = b->HighlightDate(hy, hm, hd);
    // The highlighted date is filled even when no base colour is set, and then it is the only one.
    // Sunday's and Saturday's colours count just where DateBaseCol is set, and fall back to it.
    if (b->DateBaseCol() != CalendarNoColor || highlight)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 7; ++c) {
                const TDayInfo& d = dayAt(c, r);
                TColor color = CalendarNoColor;
                bool fill = true;
                if (highlight && d.Date.Year == hy && d.Date.Month == hm && d.Date.Day == hd)
                    color = CalendarHighlightColor;
                else if (b->DateBaseCol() == CalendarNoColor)
                    fill = false;
                else if (d.Sunday)
                    color = b->SundayBaseCol() != CalendarNoColor ? b->SundayBaseCol() : b->DateBaseCol();
                else if (d.Saturday)
                    color = b->SaturdayBaseCol() != CalendarNoColor ? b->SaturdayBaseCol() : b->DateBaseCol();
                else
                    color = b->DateBaseCol();
                if (fill) FCanvas.FillCell(G.Cell(c, r), color);
            }

    // 2. Cell pictures.
    if (!IsEmptyPicture(b->DatePic()))
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 7; ++c)
                if (TPicture* p = CellPicture(dayAt(c, r), c + 7 * r))
                    DrawPictureIfVisible(FCanvas, G.Cell(c, r), p, b->Transparent());

    // 3. Texts and lines.
    FMarks.assign(size_t(rows) * 7, TMarkCell{});
    const int points = b->DateObj()->Font()->Size();
    const int lastWeekday = (G.StartWeek + 6) % 7;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 7; ++c) {
            const TDayInfo& d = dayAt(c, r);
            const TRect cell = G.Cell(c, r);
            const bool shown = d.InMonth || b->OtherMonth();
            // Days of neighbouring months show only with OtherMonth, their number at three
            // quarters of the size in whole points: 11 gives 33 / 4 = 8. Size 0 stands for no
            // number.
            const int size = d.InMonth ? points : b->OtherMonth() ? points * 3 / 4 : 0;
            if (shown) DrawHolidayCircle(cell, d);
            if (size > 0) DrawDateNumber(cell, d, size, FMarks[size_t(r) * 7 + size_t(c)]);
            if (shown) DrawDayItems(cell, d);
            int edges = 0;
            if (b->lnHorizontal()) {
                edges |= ceTop;
                // The lower edge is otherwise left to the top edge of the row below; the last week
                // of a month and the days after the month draw their own.
                const bool lastWeek =
                    CalendarWeekOfMonth(d.Date.Year, d.Date.Month, d.Date.Day, G.StartWeek) ==
                    CalendarWeekCount(d.Date.Year, d.Date.Month, G.StartWeek);
                if (lastWeek || d.Date.After(G.Year, G.Month)) edges |= ceBottom;
            }
            if (b->lnVertical()) {
                edges |= ceLeft;
                if (d.Weekday == lastWeekday) edges |= ceRight;
            }
            if (edges) FCanvas.CellLines(cell, edges, b->lnColor(), b->lnWidth());
            if (b->rBLineVisible()) {
                // A hidden day of another month passes false, so its line shows the weekday's
                // colour and does not give away a holiday.
                const TColor color =
                    TByDayType<TColor>{b->rBLnHldayCol(), b->rBLnSndayCol(), b->rBLnStdayCol(),
                                       b->RBLnUserWkHldayCol(), b->rBLnWkdayCol()}
                        .For(d, shown);
                FCanvas.CellLines(CalcRatioRect(cell, {b->rBLineLength(), b->rBLineLength(), 0, 0}),
                                  ceRight | ceBottom, color, b->rBLineWidth());
            }
        }

    // 4. Schedule marks.
    if (!b->UserStyleHide()) DrawMarks();
}

void TCalendarPainter::SlotLines(const TCalendarGeometry& G, const TRect& Slot, bool FirstSlot,
                                 bool FirstHalfOfTwin) {
    TLOCalendar* b = FBlock;
    int edges = 0;
    // Here the slots lie one below the other, so each draws its bottom edge and the first may add
    // the top; the other kind does the same from left to right. In the first half of a twin the
    // edge towards the second half is left out, because that half draws it.
    if (G.Kind == ckVertical) {
        if (b->lnHorizontal()) {
            edges |= ceBottom;
            if (FirstSlot && (b->TopLine() || b->lnVertical())) edges |= ceTop;
        }
        if (b->lnVertical()) {
            edges |= ceLeft;
            if (!FirstHalfOfTwin) edges |= ceRight;
        }
    } else {
        if (b->lnVertical()) {
            edges |= ceRight;
            if (FirstSlot) edges |= ceLeft;
        }
        if (b->lnHorizontal()) {
            edges |= ceTop;
            if (!FirstHalfOfTwin) edges |= ceBottom;
        }
    }
    if (edges) FCanvas.CellLines(Slot, edges, b->lnColor(), b->lnWidth());
    // The separators beside the date number and the weekday name.
    auto separator = [&](const TCalObj* item) {
        const TRect r = CalcRatioRect(Slot, item->RatioRect());
        // Spans the slot in one direction and the part in the other, so the right or bottom edge
        // becomes a line through the slot just where the part ends.
        if (G.Kind == ckVertical)
            FCanvas.CellLines({r.Left, Slot.Top, r.Right, Slot.Bottom}, ceRight, b->lnColor(), b->lnWidth());
        else
            FCanvas.CellLines({Slot.Left, r.Top, Slot.Right, r.Bottom}, ceBottom, b->lnColor(), b->lnWidth());
    };
    if (b->DateLine()) separator(b->DateObj());
    if (b->WeekLine()) separator(b->WeekObj());
}

void TCalendarPainter::PaintRows(const TCalendarGeometry& G, const TRect& Region, int FirstDay,
                                 bool FirstHalfOfTwin) {
    TLOCalendar* b = FBlock;
    const int slotCount = G.SlotCount();
    // A half list has 16 slots whatever the month: from the 17th of a 28-day month that is 12 days
    // and 4 of the next month.
    const int n = G.Split != csAll || FirstDay == 17 ? 16 : CalDaysInMonth(G.Year, G.Month);
    const std::vector<TDayInfo> days = Walk(G, {G.Year, G.Month, FirstDay}, n);

    if (b->DateBaseCol() != CalendarNoColor) FCanvas.FillRect(Region, b->DateBaseCol());
    // The second half counts from 1, so days 1 and 17, at the start of the two halves, get
    // different pictures where they alternate.
    if (!IsEmptyPicture(b->DatePic()))
        for (int k = 0; k < n; ++k)
            if (TPicture* p = CellPicture(days[size_t(k)], FirstDay == 17 ? k + 1 : k))
                DrawPictureIfVisible(FCanvas, G.Slot(Region, slotCount, k), p, b->Transparent());

    FMarks.assign(size_t(n), TMarkCell{});
    const TCalObj* date = b->DateObj();
    const TCalObj* week = b->WeekObj();
    const int datePoints = date->Font()->Size(), weekPoints = week->Font()->Size();
    for (int k = 0; k < n; ++k) {
        const TDayInfo& d = days[size_t(k)];
        const TRect slot = G.Slot(Region, slotCount, k);
        // A size of 0 leaves the slot without number, name and day parts, but its lines are still
        // drawn below. The name has its own font size, which can come to nothing while the number
        // still shows: 1 * 3 / 4 = 0.
        const int dateSize = d.InMonth ? datePoints : b->OtherMonth() ? datePoints * 3 / 4 : 0;
        const int weekSize = d.InMonth ? weekPoints : b->OtherMonth() ? weekPoints * 3 / 4 : 0;
        if (dateSize > 0) {
            DrawHolidayCircle(slot, d);
            DrawDateNumber(slot, d, dateSize, FMarks[size_t(k)]);
            // The weekday name; a holiday takes Sunday's colours. A size that comes to nothing
            // draws no name (a font of size 0 would take a default size).
            const TColors colors = WeekdayNameColors(d, true);
            const std::string name = weekSize > 0 ? WeekdayName(d.Weekday, b->WeekStyle()) : std::string();
            // An empty name still has its background filled; the engine of size 1 is then handed
            // over but not used.
            DrawItemText(slot, name, colors.Back, week, FEngines->For(week, std::max(weekSize, 1)),
                         colors.Text);
            DrawDayItems(slot, d);
        }
        SlotLines(G, slot, k == 0, FirstHalfOfTwin);
    }
    // A whole-month list running down is ruled to 31 slots in shorter months: 30 days leave one
    // empty slot to rule, 28 leave three.
    if (G.Kind == ckVertical && FirstDay == 1 && G.Split == csAll && n < 31 && b->lnVertical())
        for (int k = n; k < 31; ++k) SlotLines(G, G.Slot(Region, slotCount, k), k == 0, FirstHalfOfTwin);

    if (!b->UserStyleHide()) DrawMarks();
}

void TCalendarPainter::DrawMarks() {
    // The largest number size over the days, so that marks come out equally large around 1 and
    // around 28.
    int64_t w = 0, h = 0;
    for (const TMarkCell& m : FMarks) {
        w = std::max<int64_t>(w, int64_t(m.Number.Right) - m.Number.Left);
        h = std::max<int64_t>(h, int64_t(m.Number.Bottom) - m.Number.Top);
    }
    if (!FBlock->MarkPictureHook) return;
    for (const TMarkCell& m : FMarks) {
        const TRect& n = m.Number;
        // Skips days without a mark, and bounds whose sides add up to zero, as those of an
        // all-zero rectangle do.
        if (m.Mark < 0 || int64_t(n.Left) + n.Right == 0 || int64_t(n.Top) + n.Bottom == 0) continue;
        const int64_t sx = int64_t(n.Left) + n.Right, sy = int64_t(n.Top) + n.Bottom;
        // sx and sy are twice the centre, so halving waits until the size is in. For a number at
        // 100 to 110, 50 to 68 and the largest size 16 x 18, the box is 97 to 113 by 50 to 68; two
        // thirds more on each side, 11 and 12, make it 86 to 124 by 38 to 80, and the square is 38
        // wide.
        TRect box{int((sx - w) / 2), int((sy - h) / 2), int((sx + w) / 2), int((sy + h) / 2)};
        const int gw = MulDiv(Width(box), 2, 3), gh = MulDiv(Height(box), 2, 3);
        box = {box.Left - gw, box.Top - gh, box.Right + gw, box.Bottom + gh};
        const TRect square = SquareIn(box, true);
        // Tested before the hook is called, so that no picture is loaded for a mark out of sight.
        if (Width(square) <= 0 || !FCanvas.PictureVisible(square)) continue;
        TPictureEx picture;
        FBlock->MarkPictureHook(m.Mark, &picture);
        DrawPictureIfVisible(FCanvas, square, &picture, true);
    }
}

} // namespace pemtrix
