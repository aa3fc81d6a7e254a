// Helpers of the calendar tests: the almanac tables the build generated, a holiday list of our
// own, a recording set of calendar drawing calls, and an injectable today.
#pragma once
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalendarPaint.h"
#include "calendar/UHolidays.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/RegisterDocument.h"
#include "document/USimpleText.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UMaskedImage.h"
#include "platform/base/SysUtils.h"
#include "tests/testsupport.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix::test {

inline void RegisterCalendarOnce() {
    static const bool done = (RegisterImaging(), RegisterDocument(), RegisterCalendar(), true);
    (void)done;
}

// The generated tables, loaded once and installed while a scope lives.
struct TAlmanacScope {
    TAlmanacScope() {
        static const auto tables = [] {
            const std::string dir = BinaryDir() + "/app/";
            auto t = std::make_unique<Tables>();
            t->Moon.LoadFromFile(dir + "MoonAge.tbl");
            t->W6.LoadFromFile(dir + "W6Z24.tbl");
            t->Holidays.LoadFromFile(dir + "Holiday.tbl");
            return t;
        }();
        MoonAgeData = &tables->Moon;
        W6Z24Data = &tables->W6;
        HolidayData = &tables->Holidays;
    }
    ~TAlmanacScope() {
        MoonAgeData = nullptr;
        W6Z24Data = nullptr;
        HolidayData = nullptr;
    }
    struct Tables {
        TYMDCacheData Moon, W6;
        THolidays Holidays;
    };
};

// A holiday list of the given definition lines ("y;m;d;index") with the name "休日" for index 1,
// installed while the scope lives.
struct THolidayScope {
    explicit THolidayScope(const std::string& Definitions) {
        Holidays.LoadFromText("[HolidayName]\n1,休日\n\n[HolidayDef]\n" + Definitions);
        HolidayData = &Holidays;
    }
    ~THolidayScope() { HolidayData = nullptr; }
    THolidays Holidays;
};

// Today for the date cursor while the scope lives.
struct TTodayScope {
    TTodayScope(int y, int m, int d) {
        SetTodayFunc([=](int& Y, int& M, int& D) {
            Y = y;
            M = m;
            D = d;
            return true;
        });
    }
    ~TTodayScope() { SetTodayFunc(nullptr); }
};

// One drawing call of a calendar paint.
struct TCall {
    std::string Kind; // fill, cell, lines, text, circle, moon, picture
    TRect Rect{};
    TColor Color = 0;
    int Edges = 0, Width = 0, Points = 0, Age = 0;
    std::string Text;
    TPicture* Picture = nullptr;
    bool Transparent = false;
};

// Records the calls of a paint; with Draw they are also drawn on the canvas.
class TRecordingCanvas : public TCalendarCanvas {
public:
    explicit TRecordingCanvas(TCanvas* Canvas = nullptr, bool Draw = false)
        : TCalendarCanvas(Canvas), FDraw(Draw && Canvas) {}

    std::vector<TCall> Calls;

    void FillRect(const TRect& R, TColor Color) override {
        Calls.push_back({"fill", R, Color});
        if (FDraw) TCalendarCanvas::FillRect(R, Color);
    }
    void FillCell(const TRect& R, TColor Color) override {
        Calls.push_back({"cell", R, Color});
        if (FDraw) TCalendarCanvas::FillCell(R, Color);
    }
    void CellLines(const TRect& R, int Edges, TColor Color, int Width) override {
        TCall c{"lines", R, Color};
        c.Edges = Edges;
        c.Width = Width;
        Calls.push_back(c);
        if (FDraw) TCalendarCanvas::CellLines(R, Edges, Color, Width);
    }
    void Text(TSimpleText* Engine, const TRect& R, const std::string& Text) override {
        TCall c{"text", R, Engine->DrawColor};
        c.Text = Text;
        c.Points = Engine->Font()->Size();
        Calls.push_back(c);
        if (FDraw) TCalendarCanvas::Text(Engine, R, Text);
    }
    void Circle(const TRect& Square, TColor Color) override {
        Calls.push_back({"circle", Square, Color});
        if (FDraw) TCalendarCanvas::Circle(Square, Color);
    }
    void Moon(const TRect& Square, int Age) override {
        TCall c{"moon", Square};
        c.Age = Age;
        Calls.push_back(c);
        if (FDraw) TCalendarCanvas::Moon(Square, Age);
    }
    bool PictureVisible(const TRect& R) override { return FDraw ? TCalendarCanvas::PictureVisible(R) : true; }
    TRect VisibleBox() override {
        return FDraw ? TCalendarCanvas::VisibleBox() : TRect{-100000, -100000, 100000, 100000};
    }
    void Picture(const TRect& R, TPicture* Picture, bool Transparent) override {
        TCall c{"picture", R};
        c.Picture = Picture;
        c.Transparent = Transparent;
        Calls.push_back(c);
        if (FDraw) TCalendarCanvas::Picture(R, Picture, Transparent);
    }

    std::vector<TCall> Of(const std::string& Kind) const {
        std::vector<TCall> out;
        for (const TCall& c : Calls)
            if (c.Kind == Kind) out.push_back(c);
        return out;
    }
    // The kinds in order, one letter each (f fill, c cell, l lines, t text, o circle, m moon,
    // p picture).
    std::string Kinds() const {
        std::string s;
        for (const TCall& c : Calls) s += c.Kind == "circle" ? 'o' : c.Kind[0] == 'c' ? 'c' : c.Kind[0];
        return s;
    }

private:
    bool FDraw;
};

// A block of 600 x 600 at the origin showing Year/Month, without the program's hooks.
inline std::unique_ptr<TLOCalendar> MakeBlock(int Year, int Month) {
    RegisterCalendarOnce();
    auto b = std::make_unique<TLOCalendar>(nullptr);
    b->SetLogBounds({0, 0, 600, 600});
    b->SetYear(Year);
    b->SetMonth(Month);
    return b;
}

// A W x H picture of one colour.
inline void FillPicture(TPicture* Picture, int W, int H, TColor Color) {
    TSafetyBitmap b;
    b.NewImage(pf24bit, W, H);
    b.Canvas()->Brush()->SetColor(Color);
    b.Canvas()->FillRect({0, 0, W, H});
    Picture->SetGraphic(&b);
}

inline std::string RectText(const TRect& r) {
    return Format("(%d,%d,%d,%d)", r.Left, r.Top, r.Right, r.Bottom);
}

} // namespace pemtrix::test
