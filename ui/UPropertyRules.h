// Rules of the object property dialogs that need no widget: the position record and its exchange
// with an object, the rule that writes back only what the user changed, the remembered pages and
// the spacing lists of the text format page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

class TLabelObject;

// The position page's record (lengths in 0.1 mm, angle in degrees).
struct TPositionInfo {
    int32_t Angle = 0;
    bool Locked = false;
    bool DontPrint = false;
    bool HasAutoSize = false;
    bool AutoSize = false;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool HasBlend = false;
    int32_t BlendRatio = 0;
    bool operator==(const TPositionInfo&) const = default;
};

// Reads the record through the object's capability interfaces.
TPositionInfo ReadPositionInfo(TLabelObject* Obj);
// Writes it in the fixed order: movable, print flag, angle, left, top, width, height, automatic
// size, blend ratio; each only where the object has the interface.
void WritePositionInfo(TLabelObject* Obj, const TPositionInfo& Info);

// A preview copy takes the page's bounds when both sides are positive.
class TLORectBase;
void ApplyPositionBounds(TLORectBase* Copy, const TPositionInfo& Info);

// A field that shows Original clamped to Min..Max and reads Shown: the original value when the
// field still shows what it was given (so values outside the field travel unchanged), else what
// the user entered.
int KeepUnlessEdited(int Original, int Shown, int Min, int Max);

// Ranges of the position page's fields.
struct TPositionRanges {
    static constexpr int AngleMin = -360, AngleMax = 360;
    static constexpr int PosMin = -10000, PosMax = 10000;
    static constexpr int SizeMin = 20, SizeMax = 10000;
    static constexpr int BlendMin = 0, BlendMax = 100;
};
// The record the page hands back: Given with every field the user changed taken from Fields.
TPositionInfo MergePositionEdits(const TPositionInfo& Given, const TPositionInfo& Fields);

// The page a dialog kind opens on, kept for the run of the program only.
int RememberedPage(const std::string& Kind);
void RememberPage(const std::string& Kind, int Index);
void ForgetRememberedPages();

// The spacing lists: item index to value and back (-1 for a value the list does not hold).
int CharSpacingOfIndex(int Index);
int LineSpacingOfIndex(int Index);
int IndexOfCharSpacing(int Value);
int IndexOfLineSpacing(int Value);

// A bar code as typed: digits only, 7 or 12 of them, or 8 or 13 ending in their check digit.
bool IsJANCodeValid(const std::string& Code);

// The picture fonts of a folder's entry names: every name that is a whole number other than 0,
// in numeric order.
std::vector<int> PictureFontNumbers(const std::vector<std::string>& Names);
// The check of a picture-font string: 0 usable, 1 empty, 2 a character without a picture
// (anything but A-Z, a-z, 0-9, "?", "!" and the blank).
int CheckDecoString(const std::string& Text);

} // namespace pemtrix
