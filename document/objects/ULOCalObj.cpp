/*
 * Keeps the month data of calendar sheets: a photo's offset in months, and a background's tiling,
 * style, current month and twelve colours and picture numbers. Nothing here paints; the data is
 * only stored, streamed, copied and offered through the two calendar interfaces. A setter calls
 * Changed() only after it has stored a new value, so setting the same value again has no effect.
 * Months count from 1 at the interface and from 0 in the arrays.
 */
#include "document/objects/ULOCalObj.h"

#include "platform/streaming/ComponentStream.h"

#include <string>

namespace pemtrix {

// The names stand in the order of the cobgStyle enumerators, so a style added there needs its name
// at the same place here. The static makes the table once, on the first call.
const TTypeInfo* CalendarBgStyleTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("cobgStyle", {"cobgsColor", "cobgsPicture", "cobgsCall"});
    return t;
}

// ---------------------------------------------------------------------------- TLOCalendarPhoto

void TLOCalendarPhoto::DeclareProperties(TPropertyBuilder<TLOCalendarPhoto>& p) {
    p.Int("MonthOffset", &TLOCalendarPhoto::MonthOffset, &TLOCalendarPhoto::SetMonthOffset);
}

void TLOCalendarPhoto::DefineProperties(TFiler* Filer) {
    TLOImage::DefineProperties(Filer);
    Filer->DefineProperty(
        "SeqNo", [this](TReader* r) { SetMonthOffset(r->ReadInteger()); }, nullptr, false);
}

void* TLOCalendarPhoto::GetInterface(const TGUID& iid) {
    // The cast matters because the result travels as void*: it picks the interface's own part of
    // the object, whose address differs from that of the TLOImage part.
    if (iid == IDOCalendarPhoto::IID) return static_cast<IDOCalendarPhoto*>(this);
    return TLOImage::GetInterface(iid);
}

void TLOCalendarPhoto::SetMonthOffset(int Value) {
    if (Value == FMonthOffset) return;
    FMonthOffset = Value;
    Changed();
}

void TLOCalendarPhoto::AssignTo(TPersistent* Dest) {
    TLOImage::AssignTo(Dest);
    // A destination of another class gets only what the base copies. The offset goes straight into
    // the field, so this line itself raises no Changed() on the copy.
    if (auto* d = dynamic_cast<TLOCalendarPhoto*>(Dest)) d->FMonthOffset = FMonthOffset;
}

// ------------------------------------------------------------------------- TLOCalendarBackGrnd

TLOCalendarBackGrnd::TLOCalendarBackGrnd(TComponent* AOwner) : TLOBackImage(AOwner) {
    for (int i = 0; i < 12; ++i) {
        FColors[i] = 0x00FFFF;
        // Each month starts with its own number as picture number: slot 0 holds 1, slot 11 holds
        // 12.
        FPictureIDs[i] = i + 1;
    }
}

void TLOCalendarBackGrnd::DeclareProperties(TPropertyBuilder<TLOCalendarBackGrnd>& p) {
    p.Bool("Tiling", &TLOCalendarBackGrnd::FTiling, &TLOCalendarBackGrnd::SetTiling);
    p.Enum("BgStyle", CalendarBgStyleTypeInfo(), &TLOCalendarBackGrnd::FBgStyle,
           &TLOCalendarBackGrnd::SetBgStyle);
    p.Int("Month", &TLOCalendarBackGrnd::FMonth, &TLOCalendarBackGrnd::SetMonth);
    // The lambdas are kept beyond the loop, so n is captured by value. Color_1 reads FColors[0]
    // and Color_12 reads FColors[11]; writing goes through SetColor with the month number itself.
    for (int n = 1; n <= 12; ++n)
        p.Color(
            "Color_" + std::to_string(n), [n](const TLOCalendarBackGrnd* o) { return o->FColors[n - 1]; },
            [n](TLOCalendarBackGrnd* o, TColor v) { o->SetColor(n, v); });
    for (int n = 1; n <= 12; ++n)
        p.Int(
            "PictureID_" + std::to_string(n),
            [n](const TLOCalendarBackGrnd* o) { return o->FPictureIDs[n - 1]; },
            [n](TLOCalendarBackGrnd* o, int v) { o->SetPictureID(n, v); });
}

void TLOCalendarBackGrnd::DefineProperties(TFiler* Filer) {
    TLOBackImage::DefineProperties(Filer);
    // SkipValue consumes the value, which leaves the reader at the next property.
    Filer->DefineProperty(
        "FuncGetBGPic", [](TReader* r) { r->SkipValue(); }, nullptr, false);
}

void* TLOCalendarBackGrnd::GetInterface(const TGUID& iid) {
    if (iid == IDOCalendarBackGrnd::IID) return static_cast<IDOCalendarBackGrnd*>(this);
    return TLOBackImage::GetInterface(iid);
}

void TLOCalendarBackGrnd::SetTiling(bool Value) {
    if (Value == FTiling) return;
    FTiling = Value;
    Changed();
}

void TLOCalendarBackGrnd::SetBgStyle(cobgStyle Value) {
    if (Value == FBgStyle) return;
    FBgStyle = Value;
    Changed();
}

void TLOCalendarBackGrnd::SetMonth(int Value) {
    if (Value == FMonth) return;
    FMonth = Value;
    Changed();
}

TColor TLOCalendarBackGrnd::GetColor(int Index) {
    return Index >= 1 && Index <= 12 ? FColors[Index - 1] : clNone;
}

void TLOCalendarBackGrnd::SetColor(int Index, TColor Value) {
    // The range tests must come first: index 0 would otherwise read the slot before the array.
    if (Index < 1 || Index > 12 || FColors[Index - 1] == Value) return;
    FColors[Index - 1] = Value;
    Changed();
}

int TLOCalendarBackGrnd::GetPictureID(int Index) {
    return Index >= 1 && Index <= 12 ? FPictureIDs[Index - 1] : 0;
}

void TLOCalendarBackGrnd::SetPictureID(int Index, int Value) {
    if (Index < 1 || Index > 12 || FPictureIDs[Index - 1] == Value) return;
    FPictureIDs[Index - 1] = Value;
    Changed();
}

void TLOCalendarBackGrnd::SetFuncGetBGPic(TGetBGPicFunc Value) {
    if (Value.Code == FFuncGetBGPic.Code) return;
    FFuncGetBGPic = Value;
    Changed();
}

void TLOCalendarBackGrnd::AssignTo(TPersistent* Dest) {
    TLOBackImage::AssignTo(Dest);
    auto* d = dynamic_cast<TLOCalendarBackGrnd*>(Dest);
    if (!d) return;
    // The copy is filled through its own setters, so each value that differs from what it held
    // raises Changed() there.
    d->SetTiling(FTiling);
    d->SetBgStyle(FBgStyle);
    d->SetMonth(FMonth);
    for (int n = 1; n <= 12; ++n) {
        d->SetColor(n, FColors[n - 1]);
        d->SetPictureID(n, FPictureIDs[n - 1]);
    }
    d->SetFuncGetBGPic(FFuncGetBGPic);
}

} // namespace pemtrix
