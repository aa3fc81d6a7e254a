/*
 * Keeps a date, its format and the choice of how it is refreshed, and turns format and date into
 * the lines of the text it derives from. SetFormat and SetDate make the lines again at once, while
 * the update flag only decides which of three moments RefreshDate hands to SetDate.
 */
#include "document/objects/ULOField.h"

#include "framework/UMiscUtils.h"

namespace pemtrix {

const TTypeInfo* DateUpdateFlagTypeInfo() {
    return EnumTypeInfo("TDateUpdateFlag", {"dufNo", "dufOpen", "dufPrint", "dufSave"});
}

void TLODate::DeclareProperties(TPropertyBuilder<TLODate>& p) {
    p.Str("Format", &TLODate::Format, &TLODate::SetFormat);
    p.DateTime("Date", &TLODate::Date, &TLODate::SetDate);
    p.Enum("UpdateFlag", DateUpdateFlagTypeInfo(), &TLODate::UpdateFlag, &TLODate::SetUpdateFlag);
}

void TLODate::MakeText() {
    TStringList lines;
    // The string list splits at line breaks, so a format that holds them gives several lines.
    lines.SetText(FormatDateWithMonthMacros(FFormat, FDate));
    SetText(&lines);
}

void TLODate::SetFormat(const std::string& Value) {
    if (Value == FFormat) return;
    FFormat = Value;
    MakeText();
    Changed();
    Invalidate();
}

void TLODate::SetDate(TDateTime Value) {
    // Compared exactly: any other value is another moment to show.
    if (Value == FDate) return;
    FDate = Value;
    MakeText();
    Changed();
    Invalidate();
}

void TLODate::SetUpdateFlag(TDateUpdateFlag Value) {
    if (Value == FUpdateFlag) return;
    FUpdateFlag = Value;
    Changed();
}

void TLODate::RefreshDate(TDateTime Opened, TDateTime Printed, TDateTime Saved) {
    switch (FUpdateFlag) {
    case dufOpen:
        SetDate(Opened);
        break;
    case dufPrint:
        SetDate(Printed);
        break;
    case dufSave:
        SetDate(Saved);
        break;
    case dufNo:
        break;
    }
}

void TLODate::AssignTo(TPersistent* Dest) {
    TLOText::AssignTo(Dest);
    auto* d = dynamic_cast<TLODate*>(Dest);
    if (!d) return;
    // The destination makes its lines anew in each of these two setters, so between them it shows
    // the new format with its old date.
    d->SetFormat(FFormat);
    d->SetDate(FDate);
    d->SetUpdateFlag(FUpdateFlag);
}

} // namespace pemtrix
