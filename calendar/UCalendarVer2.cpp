/*
 * Reads old calendar blocks and headings by declaring their property names on reader classes,
 * where most values land in a store of optionals, indexed by position in a name list. When a
 * reader is assigned to a current object, the stores are replayed onto the properties of the same
 * names, along with the fonts, parts and pictures read as whole objects. A name's position is both
 * its storage index and its turn in the replay, so declaring and replaying must use the same list
 * and the same offset. Registration has to run before an old page is read.
 */
#include "calendar/UCalendarVer2.h"

#include "calendar/ULOYearMonth.h"
#include "document/UVer2Converter.h"
#include "platform/formats/Graphic.h"

#include <stdexcept>

namespace pemtrix {

namespace {

// The property of Target that an old name goes to (names compare without regard to case).
const TPropInfo* TargetProp(TClass Target, const char* Name) {
    // Declaring and replaying both look names up here, so a name the current class does not have
    // raises logic_error instead of silently losing its value. A property with neither a string
    // nor an ordinal getter is refused too, because the store can hold nothing else.
    const TPropInfo* info = GetPropInfo(Target, Name);
    if (!info || !info->IsWritable() || !(info->GetStr || info->GetOrd))
        throw std::logic_error(std::string("no plain property ") + Name + " in " + Target->Name);
    return info;
}

// Declares the old names as properties of T whose values go into (T::*Store) at First + their
// position, typed as the current properties they go to.
template <class T, class C>
void DeclareForwarded(TPropertyBuilder<T>& p, TOldValues C::*Store, TClass Target,
                      const std::vector<const char*>& Names, size_t First = 0) {
    for (size_t k = 0; k < Names.size(); ++k) {
        // With First = 7, as for the second calendar list, name 0 is stored at 7 and name 1 at 8,
        // clear of the seven values of the first list. The accessors capture this index by value
        // because they are called long after the loop has ended.
        const size_t i = First + k;
        const TPropInfo* info = TargetProp(Target, Names[k]);
        // The current property's getter decides which alternative the variant will hold, so
        // ApplyTo can later pick the string or the ordinal setter from the stored value alone.
        if (info->GetStr)
            p.Str(
                Names[k], [Store, i](const T* o) { return (o->*Store).Str(i); },
                [Store, i](T* o, std::string v) { (o->*Store).Set(i, std::move(v)); });
        else
            p.Int(
                Names[k], info->PropType, [Store, i](const T* o) { return (o->*Store).Ord(i); },
                [Store, i](T* o, int64_t v) { (o->*Store).Set(i, v); });
    }
}

const std::vector<const char*> kYearMonthNames = {
    "year",      "month",       "monthOrigin", "YMStyle",    "picNum", "picStrNum",
    "yearStyle", "monthStyle",  "HeaderText",  "FooterText", "Align",  "Vertical",
    "Kanji",     "CharSpacing", "LineSpacing", "LineCenter", "isYear", "Transparent"};

// The block's rectangle and month, set before its parts and pictures.
const std::vector<const char*> kCalendarFirstNames = {
    "calRectLeft", "calRectTop", "calRectRight", "calRectBottom", "year", "month", "monthOrigin"};
// Positions of year and month in the list above, counted from 0. They have to move with the list,
// because Year and Month read the store by these numbers.
constexpr size_t kCalendarYear = 4, kCalendarMonth = 5;
// The rest, set after the pictures (the block's transparency applies to its pictures).
const std::vector<const char*> kCalendarLastNames = {
    "baseTilePic",   "lnVertical",    "lnHorizontal",    "lnWidth",      "lnColor",      "weekdayCol",
    "holidayCol",    "satdayCol",     "sundayCol",       "weekdayBkCol", "holidayBkCol", "satdayBkCol",
    "sundayBkCol",   "weekStyle",     "wkWeekdayCol",    "wkSundayCol",  "wkSatdayCol",  "wkWeekdayBkCol",
    "wkSundayBkCol", "wkSatdayBkCol", "hdCircleColor",   "otherMonth",   "DateBaseCol",  "WeekBaseCol",
    "Transparent",   "SundayBaseCol", "SaturdayBaseCol", "UserStyleHide"};
// Entry i names the part that AssignTo copies to Item(i), so the order has to follow the item
// numbering of the current block.
const char* const kPartNames[TLOCalendar::ItemCount] = {
    "weekObj", "dateObj", "holiday", "u6you", "u24setsuki", "zassetsu", "getsurei", "schedule", "stamp"};
const char* const kPicNames[TCOCalendarVer2::PicCount] = {"basePic",  "datePic",  "weekPic",
                                                          "date2Pic", "date3Pic", "date4Pic"};
// Runs parallel to kPicNames: the picture read under name i is handed to the picture that getter i
// returns.
TPictureEx* (TLOCalendar::*const kPicTargets[TCOCalendarVer2::PicCount])() const = {
    &TLOCalendar::BasePic,  &TLOCalendar::DatePic,  &TLOCalendar::WeekPic,
    &TLOCalendar::Date2Pic, &TLOCalendar::Date3Pic, &TLOCalendar::Date4Pic};

// Layout properties go to the separate store Own, so their positions start at 0 again without
// colliding with the shared ones in Old.
const std::vector<const char*> kCrossNames = {
    "prevNext",     "rBLineVisible", "WkLineNoDisp", "startWeek",     "weekRatio",
    "rBLineLength", "rBLineWidth",   "wBLineWidth",  "wBLnLftMargin", "wBLnRitMargin",
    "rBLnWkdayCol", "rBLnStdayCol",  "rBLnSndayCol", "rBLnHldayCol",  "wBLineColor"};
const std::vector<const char*> kVerticalNames = {"split", "dateLine", "weekLine", "topLine"};
const std::vector<const char*> kHorizontalNames = {"split", "dateLine", "weekLine"};

} // namespace

// ---- TOldValues ----------------------------------------------------------------------------------

void TOldValues::Set(size_t Index, TValue Value) {
    // Grows on demand, and the positions passed over stay empty: Set(5, ...) on a new store makes
    // six entries, of which Has reports just the last.
    if (Values.size() <= Index) Values.resize(Index + 1);
    Values[Index] = std::move(Value);
}

// An absent value and one held as a string both read as 0. A caller that must tell a stored 0 from
// a missing value asks Has first, as Year and Month do.
int64_t TOldValues::Ord(size_t Index) const {
    if (!Has(Index)) return 0;
    const auto* v = std::get_if<int64_t>(&*Values[Index]);
    return v ? *v : 0;
}

std::string TOldValues::Str(size_t Index) const {
    if (!Has(Index)) return {};
    const auto* v = std::get_if<std::string>(&*Values[Index]);
    return v ? *v : std::string();
}

void TOldValues::ApplyTo(TObject* Dest, TClass Target, const std::vector<const char*>& Names,
                         size_t First) const {
    for (size_t k = 0; k < Names.size(); ++k) {
        // A value the stream did not hold is skipped, so Dest keeps what it already has there
        // instead of being set to 0 or an empty string.
        if (!Has(First + k)) continue;
        const TValue& value = *Values[First + k];
        const TPropInfo* info = TargetProp(Target, Names[k]);
        if (const auto* s = std::get_if<std::string>(&value))
            SetStrProp(Dest, info, *s);
        else
            SetOrdProp(Dest, info, std::get<int64_t>(value));
    }
}

// ---- TCOConnectedVer2 ----------------------------------------------------------------------------

void TCOConnectedVer2::DeclareProperties(TPropertyBuilder<TCOConnectedVer2>& p) {
    p.Int("ConnectNo", &TCOConnectedVer2::ConnectNo, &TCOConnectedVer2::ConnectNo);
}

void TCOConnectedVer2::AssignTo(TPersistent* Dest) {
    // The base part is copied first; a destination that is not a TLOConnected gets that part and
    // no connection number.
    TDORectVer1::AssignTo(Dest);
    if (auto* c = dynamic_cast<TLOConnected*>(Dest)) c->SetConnectNo(ConnectNo);
}

// ---- TCOYearMonthVer2 ----------------------------------------------------------------------------

TCOYearMonthVer2::TCOYearMonthVer2(TComponent* AOwner)
    : TCOConnectedVer2(AOwner), FFont(std::make_unique<TFont>()) {}
TCOYearMonthVer2::~TCOYearMonthVer2() = default;

void TCOYearMonthVer2::DeclareProperties(TPropertyBuilder<TCOYearMonthVer2>& p) {
    DeclareForwarded(p, &TCOYearMonthVer2::Old, TLOYearMonth::StaticClass(), kYearMonthNames);
    p.Object("Font", &TCOYearMonthVer2::Font, nullptr);
}

void TCOYearMonthVer2::AssignTo(TPersistent* Dest) {
    TCOConnectedVer2::AssignTo(Dest);
    auto* h = dynamic_cast<TLOYearMonth*>(Dest);
    if (!h) return;
    Old.ApplyTo(h, TLOYearMonth::StaticClass(), kYearMonthNames);
    h->SetFont(FFont.get());
}

std::unique_ptr<TDrawObject> TCOYearMonthVer2::CreateCurrent() {
    return MakeCurrent<TLOYearMonth>();
}

// ---- TCOCalendarVer2 -----------------------------------------------------------------------------

TCOCalendarVer2::TCOCalendarVer2(TComponent* AOwner, TCalendarKind Kind,
                                 const std::vector<const char*>& OwnNames)
    : TCOConnectedVer2(AOwner), FKind(Kind), FOwnNames(OwnNames) {
    // Parts and pictures exist from the start, so AssignTo can use all of them without a null
    // check. A part the stream leaves out is still assigned, in its initial state.
    for (auto& part : FParts) part = std::make_unique<TCalObj>();
    for (auto& pic : FPics) pic = std::make_unique<TPicture>();
}
// Defined here because the header merely forward-declares TPicture, and unique_ptr needs the
// complete type to delete it.
TCOCalendarVer2::~TCOCalendarVer2() = default;

void TCOCalendarVer2::DeclareProperties(TPropertyBuilder<TCOCalendarVer2>& p) {
    const TClass target = TLOCalendar::StaticClass();
    DeclareForwarded(p, &TCOCalendarVer2::Old, target, kCalendarFirstNames);
    for (int i = 0; i < TLOCalendar::ItemCount; ++i)
        p.Object(
            kPartNames[i], [i](const TCOCalendarVer2* o) { return o->Part(i); }, nullptr);
    for (int i = 0; i < PicCount; ++i)
        p.Object(
            kPicNames[i], [i](const TCOCalendarVer2* o) { return o->Pic(i); }, nullptr);
    // The offset continues the numbering of Old after the first list; AssignTo has to pass the
    // same one.
    DeclareForwarded(p, &TCOCalendarVer2::Old, target, kCalendarLastNames, kCalendarFirstNames.size());
}

// Works on the reader itself, before any conversion. Without a stored year, a temporary block
// without an owner is built just to ask for its initial one.
int TCOCalendarVer2::Year() const {
    if (Old.Has(kCalendarYear)) return int(Old.Ord(kCalendarYear));
    return TLOCalendar(nullptr).Year();
}

int TCOCalendarVer2::Month() const {
    if (Old.Has(kCalendarMonth)) return int(Old.Ord(kCalendarMonth));
    return TLOCalendar(nullptr).Month();
}

// The order matters: rectangle and month first, then parts and pictures, then the remaining shared
// values, so that those set last act on pictures already in place.
void TCOCalendarVer2::AssignTo(TPersistent* Dest) {
    TCOConnectedVer2::AssignTo(Dest);
    auto* c = dynamic_cast<TLOCalendar*>(Dest);
    if (!c) return;
    const TClass target = TLOCalendar::StaticClass();
    Old.ApplyTo(c, target, kCalendarFirstNames);
    for (int i = 0; i < TLOCalendar::ItemCount; ++i) c->Item(i)->Assign(FParts[i].get());
    for (int i = 0; i < PicCount; ++i) AssignOldPicture((c->*kPicTargets[i])(), FPics[i].get());
    Old.ApplyTo(c, target, kCalendarLastNames, kCalendarFirstNames.size());
    // The kind comes before the layout's own values, so whatever SetKind changes is done by the
    // time they are written.
    c->SetKind(FKind);
    Own.ApplyTo(c, target, FOwnNames);
}

std::unique_ptr<TDrawObject> TCOCalendarVer2::CreateCurrent() {
    return MakeCurrent<TLOCalendar>();
}

// ---- the three layouts ---------------------------------------------------------------------------

TCOCrossCalendarVer2::TCOCrossCalendarVer2(TComponent* AOwner)
    : TCOCalendarVer2(AOwner, ckCross, kCrossNames) {}
// Adds the layout's names to those declared by the base class; here they fill positions 0 to 14 of
// Own.
void TCOCrossCalendarVer2::DeclareProperties(TPropertyBuilder<TCOCrossCalendarVer2>& p) {
    DeclareForwarded(p, &TCOCrossCalendarVer2::Own, TLOCalendar::StaticClass(), kCrossNames);
}

TCOVerticalCalendarVer2::TCOVerticalCalendarVer2(TComponent* AOwner)
    : TCOCalendarVer2(AOwner, ckVertical, kVerticalNames) {}
void TCOVerticalCalendarVer2::DeclareProperties(TPropertyBuilder<TCOVerticalCalendarVer2>& p) {
    DeclareForwarded(p, &TCOVerticalCalendarVer2::Own, TLOCalendar::StaticClass(), kVerticalNames);
}

TCOHorizontalCalendarVer2::TCOHorizontalCalendarVer2(TComponent* AOwner)
    : TCOCalendarVer2(AOwner, ckHorizontal, kHorizontalNames) {}
void TCOHorizontalCalendarVer2::DeclareProperties(TPropertyBuilder<TCOHorizontalCalendarVer2>& p) {
    DeclareForwarded(p, &TCOHorizontalCalendarVer2::Own, TLOCalendar::StaticClass(), kHorizontalNames);
}

// ---- registration --------------------------------------------------------------------------------

void RegisterCalendarVer2Readers() {
    TVer2CalendarHooks& hooks = Ver2CalendarHooks();
    // The list is assigned, not appended to, so registering twice leaves the same four classes.
    hooks.Classes = {TCOYearMonthVer2::StaticClass(), TCOCrossCalendarVer2::StaticClass(),
                     TCOVerticalCalendarVer2::StaticClass(), TCOHorizontalCalendarVer2::StaticClass()};
    hooks.CalendarMonth = [](TDrawObjectVer1* Object, int& Year, int& Month) {
        auto* c = dynamic_cast<TCOCalendarVer2*>(Object);
        // Other objects, the year/month heading among them, give false and leave Year and Month as
        // the caller set them.
        if (!c) return false;
        Year = c->Year();
        Month = c->Month();
        return true;
    };
}

} // namespace pemtrix
