// The base of the calendar block and the year/month heading: objects with the same positive
// connection number on different sheets share one style while each keeps its own month. Also the
// month such an object shows.
#pragma once
#include "document/ULORectBase.h"

namespace pemtrix {

// A published property of a connected object: getter Name(), setter SetName() that stores a new
// value, repaints and signals a change, and the field FName with its initial value.
#define PEMTRIX_CONNECTED_PROPERTY(Type, Name, Initial)                                                      \
public:                                                                                                      \
    Type Name() const {                                                                                      \
        return F##Name;                                                                                      \
    }                                                                                                        \
    void Set##Name(Type Value) {                                                                             \
        StoreProperty(F##Name, Value);                                                                       \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Type F##Name = Initial;                                                                                  \
                                                                                                             \
public:

class TLOConnected : public TLORectBase {
    PEMTRIX_CLASS(TLOConnected, TLORectBase)
public:
    explicit TLOConnected(TComponent* AOwner) : TLORectBase(AOwner) {}

    // 0: not connected.
    int ConnectNo() const { return FConnectNo; }
    void SetConnectNo(int Value);

    // Gives Target everything of this object except its own Year, Month and MonthOrigin. Raises
    // EInvalidCast for a target of another class.
    virtual void AssignStyleTo(TLOConnected* Target) = 0;
    void Loaded() override { TLORectBase::Loaded(); }

protected:
    void AssignTo(TPersistent* Dest) override;
    template <class T> void StoreProperty(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Invalidate();
        Changed();
    }
    // AssignStyleTo for a class T with Year, Month and MonthOrigin: Target, which must be a T,
    // takes Self and then its own month again.
    template <class T> static void AssignKeepingMonth(T* Self, TLOConnected* Target) {
        auto* t = dynamic_cast<T*>(Target);
        if (!t) throw EInvalidCast("Invalid class typecast");
        const int year = t->Year(), month = t->Month(), origin = t->MonthOrigin();
        t->Assign(Self);
        t->SetYear(year);
        t->SetMonth(month);
        t->SetMonthOrigin(origin);
    }
    // Copies through their setters the published properties that class Own declares itself
    // (ordinals, strings, and objects, which assign themselves).
    static void CopyOwnProperties(TClass Own, TObject* Source, TObject* Dest);

private:
    static void DeclareProperties(TPropertyBuilder<TLOConnected>& p);
    int FConnectNo = 0;
};

// Source's style into Target when Target's class is Source's or derives from it; nothing else.
void CopyConnectedStyle(TDrawObject* Target, TDrawObject* Source);

// The month that Year, Month and MonthOrigin show: the date cursor takes Year and Month (one out
// of 1990..2150 or 1..12 is not taken: today's stays) and moves by MonthOrigin months, counted
// arithmetically, so that any stored origin costs nothing.
struct TShownMonth {
    int Year;
    int Month;
};
TShownMonth ShownMonth(int Year, int Month, int MonthOrigin);

} // namespace pemtrix
