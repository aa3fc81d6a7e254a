// The year/month heading of a calendar sheet: the year or the month shown as text in a font, as a
// month picture or as a string of picture-font glyphs. Headings with the same connection number on
// different sheets share their style and keep their own month.
#pragma once
#include "calendar/UCalendarHooks.h"
#include "calendar/ULOConnected.h"
#include "platform/graphics/Canvas.h"

#include <memory>
#include <string>

namespace pemtrix {

// The era of a month: 平成 up to April 2019, 令和 from May 2019; its year number.
struct TEraYear {
    const char* Name;
    int Year;
};
TEraYear JapaneseEraYear(int Year, int Month);

// The name of a month (1..12) in MonthStyle 1..7; the decimal month for any other style.
std::string MonthCaption(int Month, int MonthStyle);

class TLOYearMonth : public TLOConnected {
    PEMTRIX_CLASS(TLOYearMonth, TLOConnected)
public:
    explicit TLOYearMonth(TComponent* AOwner);
    ~TLOYearMonth() override;

    PEMTRIX_CONNECTED_PROPERTY(int, Year, 2002)
    PEMTRIX_CONNECTED_PROPERTY(int, Month, 1)
    PEMTRIX_CONNECTED_PROPERTY(int, MonthOrigin, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, YMStyle, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, PicNum, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, PicStrNum, 0)
    // 0 four digits, 1 two digits, 2 the year of the Japanese era in force for the month shown.
    PEMTRIX_CONNECTED_PROPERTY(int, YearStyle, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, MonthStyle, 0)
    PEMTRIX_CONNECTED_PROPERTY(std::string, HeaderText, "")
    PEMTRIX_CONNECTED_PROPERTY(std::string, FooterText, "")
    PEMTRIX_CONNECTED_PROPERTY(int, Align, 1)
    PEMTRIX_CONNECTED_PROPERTY(bool, Vertical, false)
    PEMTRIX_CONNECTED_PROPERTY(bool, Kanji, false)
    PEMTRIX_CONNECTED_PROPERTY(int, CharSpacing, 0)
    PEMTRIX_CONNECTED_PROPERTY(int, LineSpacing, 0)
    PEMTRIX_CONNECTED_PROPERTY(bool, LineCenter, true)
    PEMTRIX_CONNECTED_PROPERTY(bool, IsYear, true)
    PEMTRIX_CONNECTED_PROPERTY(bool, Transparent, false)

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);

    // The hooks taken from the program's hooks at creation and by Assign (never stored).
    TMonthPictureHook MonthPictureHook;
    TPictureFontHook PictureFontHook;

    // The month shown.
    TShownMonth Shown() const { return ShownMonth(FYear, FMonth, FMonthOrigin); }
    // The text the heading shows: header, the year or the month in its style, footer.
    std::string GetCaption() const;
    // Sizes the heading to its content (at least 30 x 30).
    void FitToContent();

    void AssignStyleTo(TLOConnected* Target) override;
    void SetEncloseSize(int AWidth, int AHeight) override;
    void DrawGhost(TCanvas* Canvas) override;
    // A month picture keeps its proportions.
    bool KeepAspect() override { return FYMStyle == 1; }
    void Paint() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOYearMonth>& p);
    bool IsHeaderTextStored() const { return !FHeaderText.empty(); }
    bool IsFooterTextStored() const { return !FFooterText.empty(); }
    // The header with an era's name in it replaced by the era in force.
    std::string ShownHeader() const;

    std::unique_ptr<TFont> FFont;
};

} // namespace pemtrix
