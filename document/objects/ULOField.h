// The date field of a sheet: a text whose lines are a date formatted with a date picture, in which
// the month-name macros may stand. The date is fixed, or refreshed when the document loads to the
// moment it was opened, last printed or last saved.
#pragma once
#include "document/objects/ULOText.h"
#include "platform/base/DateUtils.h"

#include <cstdint>
#include <string>

namespace pemtrix {

// When a date field's date is refreshed on loading: never, or to the document's opening, last
// printing or last saving.
enum TDateUpdateFlag : uint8_t { dufNo, dufOpen, dufPrint, dufSave };
const TTypeInfo* DateUpdateFlagTypeInfo();

class TLODate : public TLOText {
    PEMTRIX_CLASS(TLODate, TLOText)
public:
    explicit TLODate(TComponent* AOwner) : TLOText(AOwner) {}

    const std::string& Format() const { return FFormat; }
    void SetFormat(const std::string& Value);
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime Value);
    TDateUpdateFlag UpdateFlag() const { return FUpdateFlag; }
    void SetUpdateFlag(TDateUpdateFlag Value);
    // The date as its flag says once the document is loaded: the moment it was opened, last printed
    // or last saved; a field without the flag keeps its date.
    void RefreshDate(TDateTime Opened, TDateTime Printed, TDateTime Saved);

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLODate>& p);
    // The lines from the date picture and the date.
    void MakeText();

    std::string FFormat;
    TDateTime FDate = 0;
    TDateUpdateFlag FUpdateFlag = dufNo;
};

} // namespace pemtrix
