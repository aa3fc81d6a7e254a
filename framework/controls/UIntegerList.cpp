/*
 * Bounds-checked reads and change-reporting writes on a list whose length is fixed at
 * construction, plus whole-list copying between lists of equal length.
 */
#include "framework/controls/UIntegerList.h"

namespace pemtrix {

int TIntegerList::GetValue(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EIntegerList("リストのインデックスが範囲を超えています (" + std::to_string(Index) + ")");
    return FValues[size_t(Index)];
}

void TIntegerList::SetValue(int Index, int Value) {
    // Reading through GetValue also range-checks Index, so the write below needs no check.
    if (GetValue(Index) == Value) return;
    FValues[size_t(Index)] = Value;
    if (OnChange) OnChange(this);
}

void TIntegerList::AssignTo(TPersistent* Dest) {
    auto* d = dynamic_cast<TIntegerList*>(Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    if (d->Count() != Count()) throw EIntegerList("Count of Values is mismatch.");
    if (d->FValues == FValues) return;
    d->FValues = FValues;
    if (d->OnChange) d->OnChange(d);
}

} // namespace pemtrix
