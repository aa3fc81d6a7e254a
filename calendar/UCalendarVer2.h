// Readers of the calendar objects of the preceding version: the year/month heading and the three
// calendar blocks, read under their old class names while an old page is read (the document's
// converter registers them through its calendar hooks) and turned into a TLOYearMonth or a
// TLOCalendar. Values the old stream holds go to the current property of the same name; the
// schedule an old block carries is never read, so the user's shared schedule stays as it is.
#pragma once
#include "calendar/ULOCalendar.h"
#include "document/UObsoleteObjects.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pemtrix {

class TPicture;

// The old values of one reader class, by the position of their name in the class's list; only
// those the stream held.
struct TOldValues {
    using TValue = std::variant<int64_t, std::string>;
    std::vector<std::optional<TValue>> Values;
    void Set(size_t Index, TValue Value);
    int64_t Ord(size_t Index) const;
    std::string Str(size_t Index) const;
    bool Has(size_t Index) const { return Index < Values.size() && Values[Index].has_value(); }
    // Every value held at First + the position of its name, in list order, to the same-named
    // property of Dest (a Target).
    void ApplyTo(TObject* Dest, TClass Target, const std::vector<const char*>& Names, size_t First = 0) const;
};

class TCOConnectedVer2 : public TDORectVer1 {
    PEMTRIX_CLASS(TCOConnectedVer2, TDORectVer1)
public:
    explicit TCOConnectedVer2(TComponent* AOwner) : TDORectVer1(AOwner) {}
    int ConnectNo = 0;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCOConnectedVer2>& p);
};

class TCOYearMonthVer2 : public TCOConnectedVer2 {
    PEMTRIX_CLASS_NAMED(TCOYearMonthVer2, TCOConnectedVer2, "TCOYearMonth")
public:
    explicit TCOYearMonthVer2(TComponent* AOwner);
    ~TCOYearMonthVer2() override;
    TFont* Font() const { return FFont.get(); }
    TOldValues Old;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCOYearMonthVer2>& p);
    std::unique_ptr<TFont> FFont;
};

// The three layouts differ in their kind and in the old names of their own properties.
class TCOCalendarVer2 : public TCOConnectedVer2 {
    PEMTRIX_CLASS(TCOCalendarVer2, TCOConnectedVer2)
public:
    ~TCOCalendarVer2() override;
    TCalObj* Part(int i) const { return FParts[i].get(); }
    TPicture* Pic(int i) const { return FPics[i].get(); }
    static constexpr int PicCount = 6;
    TOldValues Old;
    TOldValues Own; // the layout's own properties
    // The year and month the block shows (the current block's initial ones when not stored).
    int Year() const;
    int Month() const;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    TCOCalendarVer2(TComponent* AOwner, TCalendarKind Kind, const std::vector<const char*>& OwnNames);
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCOCalendarVer2>& p);
    TCalendarKind FKind;
    const std::vector<const char*>& FOwnNames;
    std::unique_ptr<TCalObj> FParts[TLOCalendar::ItemCount];
    std::unique_ptr<TPicture> FPics[PicCount];
};

class TCOCrossCalendarVer2 : public TCOCalendarVer2 {
    PEMTRIX_CLASS_NAMED(TCOCrossCalendarVer2, TCOCalendarVer2, "TCOCrossCalendar")
public:
    explicit TCOCrossCalendarVer2(TComponent* AOwner);

private:
    static void DeclareProperties(TPropertyBuilder<TCOCrossCalendarVer2>& p);
};

class TCOVerticalCalendarVer2 : public TCOCalendarVer2 {
    PEMTRIX_CLASS_NAMED(TCOVerticalCalendarVer2, TCOCalendarVer2, "TCOVerticalCalendar")
public:
    explicit TCOVerticalCalendarVer2(TComponent* AOwner);

private:
    static void DeclareProperties(TPropertyBuilder<TCOVerticalCalendarVer2>& p);
};

class TCOHorizontalCalendarVer2 : public TCOCalendarVer2 {
    PEMTRIX_CLASS_NAMED(TCOHorizontalCalendarVer2, TCOCalendarVer2, "TCOHorizontalCalendar")
public:
    explicit TCOHorizontalCalendarVer2(TComponent* AOwner);

private:
    static void DeclareProperties(TPropertyBuilder<TCOHorizontalCalendarVer2>& p);
};

// Installs the readers and the calendar month into the document's converter hooks.
void RegisterCalendarVer2Readers();

} // namespace pemtrix
