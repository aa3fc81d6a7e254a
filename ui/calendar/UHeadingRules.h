// The rules of the year and month heading dialogs, without widgets: the format lists and what each
// entry writes, the entry a heading selects, the month shown, and the rectangle a month picture
// takes when it is written back.
#pragma once
#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace pemtrix {

class TLOYearMonth;

// What a format entry writes into the heading.
struct THeadingFormat {
    const char* Entry;
    int Style;          // MonthStyle or YearStyle
    const char* Header; // HeaderText
    const char* Footer; // FooterText
};

// The month dialog's text formats (9 entries) and picture-font formats (2 entries).
const std::vector<THeadingFormat>& MonthTextFormats();
const std::vector<THeadingFormat>& MonthDecoFormats();
// The year dialog's seven formats as patterns; YearFormatEntries fills them for the document's
// year and month (entries 4 to 6 count in the era in force then, entry 6 names that era).
const std::vector<THeadingFormat>& YearFormats();
std::vector<std::string> YearFormatEntries(int DocumentYear, int DocumentMonth);
// The era name entry 6 writes as HeaderText for the document year.
std::string YearFormatEraName(int DocumentYear, int DocumentMonth);

// The entries a heading selects.
int MonthTextFormatIndex(int MonthStyle, const std::string& Footer);
int MonthDecoFormatIndex(const std::string& Footer);
int YearFormatIndex(int YearStyle, const std::string& Header, const std::string& Footer);

// The month a heading shows (Month + MonthOrigin brought into 1..12 by floor division), the origin
// that makes it show Chosen, and the month box's wrap (above 12 to 1, below 1 to 12).
int HeadingShownMonth(int Month, int MonthOrigin);
int HeadingOriginFor(int Chosen, int Month);
int WrapHeadingMonth(int Month);

// A month picture written back: Fitted (its natural size) scaled into Kept keeping its
// proportions and centred there, then enlarged around its centre so that its smaller side is at
// least 50 units.
TRect MonthPictureBounds(const TRect& Fitted, const TRect& Kept);

} // namespace pemtrix
