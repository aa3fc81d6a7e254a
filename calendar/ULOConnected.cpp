/*
 * Carries what connected objects have in common: signalling a changed connection number, copying
 * published properties by run-time type information, and working out the month on show.
 * CopyConnectedStyle checks both objects and then hands over to the virtual AssignStyleTo.
 */
#include "calendar/ULOConnected.h"

#include "calendar/UYearMonthDay.h"

namespace pemtrix {

void TLOConnected::DeclareProperties(TPropertyBuilder<TLOConnected>& p) {
    p.Int("ConnectNo", &TLOConnected::ConnectNo, &TLOConnected::SetConnectNo);
}

void TLOConnected::SetConnectNo(int Value) {
    if (Value == FConnectNo) return;
    FConnectNo = Value;
    Changed();
}

void TLOConnected::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TLOConnected*>(Dest)) d->SetConnectNo(FConnectNo);
    TLORectBase::AssignTo(Dest);
}

void TLOConnected::CopyOwnProperties(TClass Own, TObject* Source, TObject* Dest) {
    for (const TPropInfo* p : GetPropList(Own)) {
        // Inherited properties are skipped because each ancestor copies its own level in its
        // AssignTo.
        if (p->DeclaredIn != Own || !p->IsWritable()) continue;
        switch (p->Kind()) {
        case tkClass:
            SetObjectProp(Dest, p, GetObjectProp(Source, p));
            break;
        case tkString:
        case tkLString:
        case tkWString:
            SetStrProp(Dest, p, GetStrProp(Source, p));
            break;
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkWChar:
        case tkInt64:
            SetOrdProp(Dest, p, GetOrdProp(Source, p));
            break;
        default:
            break;
        }
    }
}

void CopyConnectedStyle(TDrawObject* Target, TDrawObject* Source) {
    auto* source = dynamic_cast<TLOConnected*>(Source);
    auto* target = dynamic_cast<TLOConnected*>(Target);
    // A null argument or an unrelated class ends here, before AssignStyleTo could raise
    // EInvalidCast.
    if (!source || !target || !Target->InheritsFrom(Source->ClassType())) return;
    source->AssignStyleTo(target);
}

TShownMonth ShownMonth(int Year, int Month, int MonthOrigin) {
    TYearMonthDay cursor;
    cursor.SetYear(Year);
    cursor.SetMonth(Month);
    cursor.SetDay(1);
    // Months are counted from zero: January 2024 with origin -2 gives 2024 * 12 + 0 - 2 = 24286,
    // which splits into 2023 and 10, so November 2023.
    const int64_t months = int64_t(cursor.GetYear()) * 12 + (cursor.GetMonth() - 1) + MonthOrigin;
    int64_t y = months / 12, m = months % 12;
    // Division truncates toward zero, so a total of -1 leaves y = 0 and m = -1; the correction
    // makes that month index 11 of year -1.
    if (m < 0) {
        m += 12;
        --y;
    }
    return {static_cast<int>(y), static_cast<int>(m) + 1};
}

} // namespace pemtrix
