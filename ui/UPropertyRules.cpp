/*
 * Moves an object's position settings between its capability interfaces and a plain record, and
 * holds small checks and tables for spacing, bar codes and picture fonts. A record read from the
 * object can be merged with the fields' values before it is written back, which preserves values
 * that a field's range cannot show. The remembered pages are the only state that changes here, one
 * map shared by the whole process.
 */
#include "ui/UPropertyRules.h"

#include "document/UJANCode.h"
#include "document/ULORectBase.h"
#include "document/ULabelObject.h"

#include <algorithm>
#include <array>
#include <map>

namespace pemtrix {

TPositionInfo ReadPositionInfo(TLabelObject* Obj) {
    TPositionInfo info;
    info.Locked = !Obj->Movable();
    info.DontPrint = Obj->DontPrint();
    // An interface the object lacks leaves its values at the record's defaults; for automatic size
    // and blending the Has flags tell such a default from a real value.
    if (auto* r = GetDOInterface<IDORotate>(Obj)) info.Angle = r->GetAngle();
    if (auto* a = GetDOInterface<IDOAutoSize>(Obj)) {
        info.HasAutoSize = true;
        info.AutoSize = a->GetAutoSize();
    }
    if (auto* b = GetDOInterface<IDOBlend>(Obj)) {
        info.HasBlend = true;
        info.BlendRatio = b->GetBlendRatio();
    }
    if (auto* p = GetDOInterface<IDOPosSize>(Obj)) {
        info.Left = p->GetLeft();
        info.Top = p->GetTop();
        info.Width = p->GetWidth();
        info.Height = p->GetHeight();
    }
    return info;
}

// The Has flags of Info are not consulted: the object's own interfaces decide what is written.
void WritePositionInfo(TLabelObject* Obj, const TPositionInfo& Info) {
    Obj->SetMovable(!Info.Locked);
    Obj->SetDontPrint(Info.DontPrint);
    if (auto* r = GetDOInterface<IDORotate>(Obj)) r->SetAngle(Info.Angle);
    if (auto* p = GetDOInterface<IDOPosSize>(Obj)) {
        p->SetLeft(Info.Left);
        p->SetTop(Info.Top);
        p->SetWidth(Info.Width);
        p->SetHeight(Info.Height);
    }
    if (auto* a = GetDOInterface<IDOAutoSize>(Obj)) a->SetAutoSize(Info.AutoSize);
    if (auto* b = GetDOInterface<IDOBlend>(Obj)) b->SetBlendRatio(Info.BlendRatio);
}

void ApplyPositionBounds(TLORectBase* Copy, const TPositionInfo& Info) {
    // With a zero or negative side the copy keeps the bounds it has. Left 100 and width 300 give a
    // right edge of 400.
    if (Info.Width > 0 && Info.Height > 0)
        Copy->SetLogBounds(TRect{Info.Left, Info.Top, Info.Left + Info.Width, Info.Top + Info.Height});
}

int KeepUnlessEdited(int Original, int Shown, int Min, int Max) {
    // With the range 20 to 10000 an original of 5 is shown as 20: reading back 20 returns 5,
    // reading back 30 returns 30. Entering the shown limit by hand therefore also counts as
    // unedited.
    return Shown == std::clamp(Original, Min, Max) ? Original : Shown;
}

TPositionInfo MergePositionEdits(const TPositionInfo& Given, const TPositionInfo& Fields) {
    using R = TPositionRanges;
    // Starting from Fields takes Locked and DontPrint as entered; only the numbers need the clamp
    // test below.
    TPositionInfo out = Fields;
    out.Angle = KeepUnlessEdited(Given.Angle, Fields.Angle, R::AngleMin, R::AngleMax);
    out.Left = KeepUnlessEdited(Given.Left, Fields.Left, R::PosMin, R::PosMax);
    out.Top = KeepUnlessEdited(Given.Top, Fields.Top, R::PosMin, R::PosMax);
    out.Width = KeepUnlessEdited(Given.Width, Fields.Width, R::SizeMin, R::SizeMax);
    out.Height = KeepUnlessEdited(Given.Height, Fields.Height, R::SizeMin, R::SizeMax);
    // Without blending the field carries no meaning, so the given ratio survives whatever the
    // field reads. AutoSize gets the same treatment below.
    out.BlendRatio = Given.HasBlend
                         ? KeepUnlessEdited(Given.BlendRatio, Fields.BlendRatio, R::BlendMin, R::BlendMax)
                         : Given.BlendRatio;
    out.HasAutoSize = Given.HasAutoSize;
    out.HasBlend = Given.HasBlend;
    if (!Given.HasAutoSize) out.AutoSize = Given.AutoSize;
    return out;
}

namespace {
std::map<std::string, int>& Pages() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static std::map<std::string, int> pages;
    return pages;
}
constexpr std::array<int, 5> kCharSpacing{-4, -2, 0, 10, 20};
constexpr std::array<int, 5> kLineSpacing{-20, -10, 0, 10, 20};

int ValueOf(const std::array<int, 5>& t, int i) {
    // An index outside 0 to 4 gives 0, which includes the -1 that IndexOf returns. A character
    // spacing of 5 is not listed, so turning it into an index and back yields 0.
    return i >= 0 && i < int(t.size()) ? t[size_t(i)] : 0;
}
int IndexOf(const std::array<int, 5>& t, int v) {
    auto it = std::find(t.begin(), t.end(), v);
    return it == t.end() ? -1 : int(it - t.begin());
}
} // namespace

int RememberedPage(const std::string& Kind) {
    auto it = Pages().find(Kind);
    return it == Pages().end() ? 0 : it->second;
}

void RememberPage(const std::string& Kind, int Index) {
    Pages()[Kind] = Index;
}

void ForgetRememberedPages() {
    Pages().clear();
}

int CharSpacingOfIndex(int Index) {
    return ValueOf(kCharSpacing, Index);
}
int LineSpacingOfIndex(int Index) {
    return ValueOf(kLineSpacing, Index);
}
int IndexOfCharSpacing(int Value) {
    return IndexOf(kCharSpacing, Value);
}
int IndexOfLineSpacing(int Value) {
    return IndexOf(kLineSpacing, Value);
}

bool IsJANCodeValid(const std::string& Code) {
    if (Code.empty() || !std::all_of(Code.begin(), Code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Seven or twelve digits come without a check digit, so there is nothing to verify.
    if (Code.size() == 7 || Code.size() == 12) return true;
    return (Code.size() == 8 || Code.size() == 13) && JanIsValid(Code);
}

std::vector<int> PictureFontNumbers(const std::vector<std::string>& Names) {
    std::vector<int> out;
    for (const std::string& n : Names) {
        // At most nine digits keep the number at 999999999 or less, which fits a 32-bit int, so
        // std::stoi cannot throw on a long name.
        if (n.empty() || n.size() > 9 ||
            !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int v = std::stoi(n);
        // "1" and "001" are the same number and are kept once.
        if (v != 0 && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int CheckDecoString(const std::string& Text) {
    if (Text.empty()) return 1;
    for (char c : Text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '?' || c == '!' || c == ' ';
        // Bytes outside ASCII match none of the ranges, so Japanese text gives 2.
        if (!ok) return 2;
    }
    return 0;
}

} // namespace pemtrix
