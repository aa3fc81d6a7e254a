/*
 * Builds a caption from a year or a month and measures and paints it in one of three ways chosen
 * by FYMStyle: text through TSimpleText, one picture from MonthPictureHook, or a row of pictures
 * from PictureFontHook. FitToContent and Paint switch on the same style and use the same helpers,
 * so a new style needs a case in both. The hooks are taken in the constructor and may be empty;
 * Paint then draws nothing for the style that needs them. Copying goes through the declared
 * properties, with the hooks added by hand.
 */
#include "calendar/ULOYearMonth.h"

#include "calendar/UCalServices.h"
#include "calendar/UCalendarPaint.h"
#include "calendar/ULOCalendar.h"
#include "document/USimpleText.h"
#include "document/UStringUtil.h"
#include "framework/USupportUtil.h"
#include "imaging/UPictureEX.h"
#include "platform/base/Codec.h"

#include <algorithm>
#include <vector>

namespace pemtrix {

namespace {

// The picture-font string is laid out from the caption's first characters only.
constexpr int kMaxGlyphs = 10;
constexpr const char* kHeisei = "平成";
constexpr const char* kReiwa = "令和";

const char* const kMonthNames[7][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
     "november", "december"},
    {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER",
     "NOVEMBER", "DECEMBER"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"},
    {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"},
    {"睦月", "如月", "弥生", "卯月", "皐月", "水無月", "文月", "葉月", "長月", "神無月", "霜月", "師走"},
};

// The search resumes behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: it would match at every position and the loop would not end.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// Splits UTF-8 text into at most Limit characters. The minimum step of one byte keeps the loop
// moving even if a character length of 0 is reported.
std::vector<std::string> Characters(const std::string& s, int Limit) {
    std::vector<std::string> out;
    for (size_t pos = 0; pos < s.size() && int(out.size()) < Limit;) {
        const size_t n = std::max<size_t>(1, Utf8CharLength(s, pos));
        out.push_back(s.substr(pos, n));
        pos += n;
    }
    return out;
}

// A text engine with the heading's text settings and the caption as one line.
void SetUpEngine(TSimpleText& Engine, const TLOYearMonth& H, const std::string& Caption) {
    Engine.SetFont(H.Font());
    Engine.DrawColor = H.Font()->Color();
    Engine.SetAlign(H.Align());
    Engine.SetVertical(H.Vertical());
    Engine.SetCharSpacing(H.CharSpacing());
    Engine.SetLineSpacing(H.LineSpacing());
    SetTextLine(&Engine, Caption);
}

struct TGlyphs {
    std::vector<std::unique_ptr<TPictureEx>> Pictures;
    int64_t Width = 0, Height = 0;
};

// Adds up the widths and takes the greatest height, in 64 bits so the sum does not overflow. The
// result owns the pictures. The hook is called without a test, so callers check PictureFontHook
// first.
TGlyphs LoadGlyphs(const TLOYearMonth& H, const std::string& Caption) {
    TGlyphs g;
    for (const std::string& ch : Characters(Caption, kMaxGlyphs)) {
        auto p = std::make_unique<TPictureEx>();
        H.PictureFontHook(H.PicStrNum(), ch, p.get());
        if (IsPictureEmpty(p.get())) continue; // no glyph: no width, not drawn
        g.Width += p->Width();
        g.Height = std::max<int64_t>(g.Height, p->Height());
        g.Pictures.push_back(std::move(p));
    }
    return g;
}

// Saturates at the ends of the int range instead of wrapping, so an oversized coordinate keeps its
// sign.
int Clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

TEraYear JapaneseEraYear(int Year, int Month) {
    // The era changes within a year: April 2019 gives 平成 31 (2019 - 1988), May 2019 gives 令和 1
    // (2019 - 2018).
    if (Year < 2019 || (Year == 2019 && Month <= 4)) return {kHeisei, Year - 1988};
    return {kReiwa, Year - 2018};
}

std::string MonthCaption(int Month, int MonthStyle) {
    // Both values count from 1 and the table from 0: style 4 with month 3 reads kMonthNames[3][2],
    // "Mar". The test also keeps the indexes inside the table.
    if (MonthStyle >= 1 && MonthStyle <= 7 && Month >= 1 && Month <= 12)
        return kMonthNames[MonthStyle - 1][Month - 1];
    return std::to_string(Month);
}

TLOYearMonth::TLOYearMonth(TComponent* AOwner) : TLOConnected(AOwner), FFont(std::make_unique<TFont>()) {
    InitCalendarFont(FFont.get());
    // Attached only after InitCalendarFont, so setting up the font does not call Invalidate and
    // Changed on an object still under construction.
    FFont->OnChange = [this](TObject*) {
        Invalidate();
        Changed();
    };
    const TCalendarHooks& hooks = CalendarHooks();
    MonthPictureHook = hooks.MonthPicture;
    PictureFontHook = hooks.PictureFont;
}

TLOYearMonth::~TLOYearMonth() {
    // The handler captures this, and FFont is destroyed after this body has run; detaching it
    // keeps the font from calling back into a half-destroyed object.
    FFont->OnChange = nullptr;
}

// CopyOwnProperties walks the published properties, so one left out here is not carried over by
// Assign either.
void TLOYearMonth::DeclareProperties(TPropertyBuilder<TLOYearMonth>& p) {
    using H = TLOYearMonth;
    p.Int("Year", &H::Year, &H::SetYear);
    p.Int("Month", &H::Month, &H::SetMonth);
    p.Int("MonthOrigin", &H::MonthOrigin, &H::SetMonthOrigin);
    p.Int("YMStyle", &H::YMStyle, &H::SetYMStyle);
    p.Int("PicNum", &H::PicNum, &H::SetPicNum);
    p.Int("PicStrNum", &H::PicStrNum, &H::SetPicStrNum);
    p.Int("YearStyle", &H::YearStyle, &H::SetYearStyle);
    p.Int("MonthStyle", &H::MonthStyle, &H::SetMonthStyle);
    p.Str("HeaderText", &H::HeaderText, &H::SetHeaderText).Stored(&H::IsHeaderTextStored);
    p.Str("FooterText", &H::FooterText, &H::SetFooterText).Stored(&H::IsFooterTextStored);
    p.Object("Font", &H::Font, &H::SetFont);
    // The defaults from here on equal the initial values in the class declaration; change both
    // together.
    p.Int("Align", &H::Align, &H::SetAlign).Default(1);
    p.Bool("Vertical", &H::Vertical, &H::SetVertical).Default(false);
    p.Bool("Kanji", &H::Kanji, &H::SetKanji).Default(false);
    p.Int("CharSpacing", &H::CharSpacing, &H::SetCharSpacing).Default(0);
    p.Int("LineSpacing", &H::LineSpacing, &H::SetLineSpacing).Default(0);
    p.Bool("LineCenter", &H::LineCenter, &H::SetLineCenter).Default(true);
    p.Bool("IsYear", &H::IsYear, &H::SetIsYear).Default(true);
    p.Bool("Transparent", &H::Transparent, &H::SetTransparent).Default(false);
}

void TLOYearMonth::SetFont(TFont* Value) {
    AssignCalendarFont(FFont.get(), Value);
}

void TLOYearMonth::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TLOYearMonth*>(Dest)) {
        // Values pass through the target's setters, so changed ones repaint and signal there, and
        // the font is assigned into the target's own TFont.
        CopyOwnProperties(TLOYearMonth::StaticClass(), this, d);
        // The hooks are not published properties, so the call above does not reach them.
        d->MonthPictureHook = MonthPictureHook;
        d->PictureFontHook = PictureFontHook;
    }
    TLOConnected::AssignTo(Dest);
}

void TLOYearMonth::AssignStyleTo(TLOConnected* Target) {
    AssignKeepingMonth(this, Target);
}

// The stored header must equal one of the two era names exactly; with any other text around the
// name it is returned as stored. A stored 平成 with January 2020 on show comes back as 令和.
std::string TLOYearMonth::ShownHeader() const {
    // A heading written as "平成…年" shows the era in force: the style keeps its stored value, so
    // documents stay as they were, and the name follows the year.
    if (!FIsYear || FYearStyle != 2 || (FHeaderText != kHeisei && FHeaderText != kReiwa)) return FHeaderText;
    const TShownMonth m = Shown();
    return JapaneseEraYear(m.Year, m.Month).Name;
}

std::string TLOYearMonth::GetCaption() const {
    const TShownMonth m = Shown();
    std::string text;
    if (FIsYear) {
        switch (FYearStyle) {
        case 1:
            // Keeps the leading zero: 2005 gives "05".
            text = Format("%2.2d", m.Year % 100);
            break;
        case 2:
            // Uses the same shown month as ShownHeader, so era name and year number agree even
            // when MonthOrigin moves the heading across May 2019.
            text = std::to_string(JapaneseEraYear(m.Year, m.Month).Year);
            break;
        default:
            text = std::to_string(m.Year);
            break;
        }
    } else {
        text = MonthCaption(m.Month, FMonthStyle);
    }
    // Only the number or month name is converted; header and footer are joined afterwards as they
    // are. Any 〇 in the converted text becomes a full-width ０.
    if (FKanji) text = ReplaceAll(StrNumToKnj(StrHanToZen(text)), "〇", "０");
    return ShownHeader() + text + FFooterText;
}

void TLOYearMonth::SetEncloseSize(int AWidth, int AHeight) {
    SetWidth(AWidth);
    SetHeight(AHeight);
}

void TLOYearMonth::DrawGhost(TCanvas* Canvas) {
    Canvas->Rectangle(LogRect());
}

void TLOYearMonth::FitToContent() {
    // Starting from the current size means a missing hook, or a month picture while IsYear is set,
    // leaves the size alone apart from the minimum below.
    int w = Width(), h = Height();
    switch (FYMStyle) {
    case 0: {
        TSimpleText engine;
        SetUpEngine(engine, *this, GetCaption());
        const TRect covered = engine.GetTextBounds(LogRect());
        w = covered.Right - covered.Left;
        h = covered.Bottom - covered.Top;
        break;
    }
    case 1:
        if (MonthPictureHook && !FIsYear) {
            TPictureEx picture;
            MonthPictureHook(FPicNum, Shown().Month, &picture);
            // Picture sizes are scaled by 254/180, so a width of 90 becomes 127.
            w = MulDiv(picture.Width(), 254, 180);
            h = MulDiv(picture.Height(), 254, 180);
        }
        break;
    case 2:
        if (PictureFontHook) {
            const TGlyphs g = LoadGlyphs(*this, GetCaption());
            // The 64-bit sum is clamped first because MulDiv takes int. Without any glyph it is 0
            // and the minimum of 30 applies.
            w = MulDiv(Clamp32(g.Width), 254, 180);
            h = MulDiv(Clamp32(g.Height), 254, 180);
        }
        break;
    default:
        w = 300;
        h = 200;
        break;
    }
    SetWidth(std::max(w, 30));
    SetHeight(std::max(h, 30));
}

void TLOYearMonth::Paint() {
    TCanvas* canvas = GetPaintCanvas();
    const TRect r = LogRect();
    switch (FYMStyle) {
    case 0: {
        TSimpleText engine;
        SetUpEngine(engine, *this, GetCaption());
        // The text height is known only once SetUpEngine has given the engine its font and
        // caption.
        const TRect band = FLineCenter ? LineCenterBand(r, engine.GetTextHeight(), FVertical) : r;
        canvas->Brush()->SetStyle(TBrushStyle::bsClear);
        engine.Draw(canvas, band);
        break;
    }
    case 1:
        if (MonthPictureHook && !FIsYear) {
            TPictureEx picture;
            MonthPictureHook(FPicNum, Shown().Month, &picture);
            DrawPictureIfVisible(canvas, r, &picture, FTransparent);
        }
        break;
    case 2: {
        if (!PictureFontHook) break;
        const TGlyphs g = LoadGlyphs(*this, GetCaption());
        // Guards the divisions below: with no glyph loaded both sums are 0.
        if (g.Width <= 0 || g.Height <= 0) break;
        const int64_t rw = int64_t(r.Right) - r.Left, rh = int64_t(r.Bottom) - r.Top;
        // The smaller of the two scales decides, so the row fits both ways. Glyphs of 100 x 20 in
        // a 200 x 100 rectangle give 5 > 2, so width limits; the row is drawn 40 high and starts
        // (100 - 40) / 2 = 30 below the top.
        const bool widthLimits = double(rh) / double(g.Height) > double(rw) / double(g.Width);
        int64_t x = r.Left, y = r.Top;
        if (widthLimits)
            y += (rh - MulDivClamped(g.Height, rw, g.Width)) / 2;
        else
            x += (rw - MulDivClamped(g.Width, rh, g.Height)) / 2;
        for (const auto& p : g.Pictures) {
            const int64_t pw = widthLimits ? MulDivClamped(p->Width(), rw, g.Width)
                                           : MulDivClamped(p->Width(), rh, g.Height);
            const int64_t ph = widthLimits ? MulDivClamped(p->Height(), rw, g.Width) : rh;
            DrawPictureIfVisible(canvas, {Clamp32(x), Clamp32(y), Clamp32(x + pw), Clamp32(y + ph)}, p.get(),
                                 FTransparent);
            // x stays in 64 bits and is clamped only when drawing, so positions keep advancing
            // correctly past the int range.
            x += pw;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace pemtrix
