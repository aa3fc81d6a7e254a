/*
 * Maps a heading's style, header and footer to a position in a fixed format table, and works out
 * the entry texts, month numbers and picture rectangle. The constant tables are the only thing
 * kept between calls. Position links the parts: the index functions return literal positions and
 * YearFormatEntries picks values by position, so reordering a table means changing them too.
 */
#include "ui/calendar/UHeadingRules.h"

#include "calendar/ULOYearMonth.h"
#include "framework/UCoordUtil.h"

#include <algorithm>
#include <cstdio>

namespace pemtrix {

const std::vector<THeadingFormat>& MonthTextFormats() {
    static const std::vector<THeadingFormat> formats{
        {"1,2,3･･･", 0, "", ""}, {"1月,2月", 0, "", "月"}, {"January", 1, "", ""},
        {"january", 2, "", ""},  {"JANUARY", 3, "", ""},   {"Jan,Feb", 4, "", ""},
        {"jan,feb", 5, "", ""},  {"JAN,FEB", 6, "", ""},   {"睦月", 7, "", ""},
    };
    return formats;
}

const std::vector<THeadingFormat>& MonthDecoFormats() {
    static const std::vector<THeadingFormat> formats{{"1,2,3･･･", 0, "", ""},
                                                     {"1月,2月,3月･･･", 0, "", "月"}};
    return formats;
}

const std::vector<THeadingFormat>& YearFormats() {
    static const std::vector<THeadingFormat> formats{
        {"%d(西暦4桁)", 0, "", ""},
        {"%2.2d(西暦2桁)", 1, "", ""},
        {"%d年(西暦4桁+年)", 0, "", "年"},
        {"%2.2d年(西暦2桁+年)", 1, "", "年"},
        {"%d(和暦2桁)", 2, "", ""},
        {"%d年(和暦2桁+年)", 2, "", "年"},
        {"平成%d年(平成+和暦2桁+年)", 2, "平成", "年"},
    };
    return formats;
}

namespace {

// The pattern's one number put in by our code: "%d" as it is, "%2.2d" with two digits at least.
std::string FillPattern(const std::string& Pattern, int Value) {
    std::string out = Pattern;
    for (const char* spec : {"%2.2d", "%d"}) {
        const size_t at = out.find(spec);
        // A pattern with neither form comes back unchanged.
        if (at == std::string::npos) continue;
        char digits[16];
        std::snprintf(digits, sizeof digits, spec[1] == '2' ? "%02d" : "%d", Value);
        out.replace(at, std::char_traits<char>::length(spec), digits);
        break;
    }
    return out;
}

} // namespace

std::string YearFormatEraName(int DocumentYear, int DocumentMonth) {
    return JapaneseEraYear(DocumentYear, DocumentMonth).Name;
}

std::vector<std::string> YearFormatEntries(int DocumentYear, int DocumentMonth) {
    std::vector<std::string> out;
    const TEraYear era = JapaneseEraYear(DocumentYear, DocumentMonth);
    const auto& formats = YearFormats();
    for (size_t i = 0; i < formats.size(); ++i) {
        std::string pattern = formats[i].Entry;
        int value = DocumentYear;
        // 2005 gives 5 here, which FillPattern pads to "05".
        if (i == 1 || i == 3) value = DocumentYear % 100;
        if (i >= 4) {
            value = era.Year;
            // The era written is the one in force; the pattern names the older era.
            if (i == 6) {
                pattern = std::string(era.Name) + "%d年(" + era.Name + "+和暦2桁+年)";
            }
        }
        out.push_back(FillPattern(pattern, value));
    }
    return out;
}

int MonthTextFormatIndex(int MonthStyle, const std::string& Footer) {
    // Style 0 fills two entries, so styles from 1 on sit one place further down: style 1 gives
    // entry 2. The clamp keeps other values inside the table, so 9 gives 8.
    if (MonthStyle != 0) return std::clamp(MonthStyle + 1, 0, int(MonthTextFormats().size()) - 1);
    return Footer.empty() ? 0 : 1;
}

int MonthDecoFormatIndex(const std::string& Footer) {
    return Footer.empty() ? 0 : 1;
}

int YearFormatIndex(int YearStyle, const std::string& Header, const std::string& Footer) {
    switch (YearStyle) {
    case 1:
        return Footer.empty() ? 1 : 3;
    case 2:
        // The header is tested first, so it selects entry 6 even when the footer is empty.
        return !Header.empty() ? 6 : !Footer.empty() ? 5 : 4;
    default:
        return Footer.empty() ? 0 : 2;
    }
}

int HeadingShownMonth(int Month, int MonthOrigin) {
    // 64 bits keep the sum from overflowing. Month 1 with origin -3 gives m = -3; adding 12 to the
    // negative remainder makes 9, so 10 is shown.
    const int64_t m = int64_t(Month) + MonthOrigin - 1;
    return int(((m % 12) + 12) % 12) + 1;
}

int HeadingOriginFor(int Chosen, int Month) {
    // The origin may be negative: Chosen 3 in month 11 gives -8, which HeadingShownMonth turns
    // back into 3.
    return Chosen - Month;
}

int WrapHeadingMonth(int Month) {
    return Month > 12 ? 1 : Month < 1 ? 12 : Month;
}

TRect MonthPictureBounds(const TRect& Fitted, const TRect& Kept) {
    TRect r = FitRectCentered(Fitted, Kept);
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w >= 50 && h >= 50) return r;
    // With an empty side there are no proportions to keep, so the square stands and MulDiv never
    // divides by zero. Otherwise 20 by 40 becomes 50 by 100, which may reach outside Kept.
    int nw = 50, nh = 50;
    if (w > 0 && h > 0) {
        if (w <= h) {
            nh = MulDiv(h, 50, w);
        } else {
            nw = MulDiv(w, 50, h);
        }
    }
    const int left = (2 * r.Left + w - nw + 1) / 2, top = (2 * r.Top + h - nh + 1) / 2;
    return TRect{left, top, left + nw, top + nh};
}

} // namespace pemtrix
