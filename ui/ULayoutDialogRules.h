// The rules of the page dialogs (position, name, date) and of the layout tool dialogs
// (position and size, grid, align and location modes), without widgets.
#pragma once
#include <string>
#include <vector>

namespace pemtrix {

// Where a copied or moved sheet goes: the rows are the sheet names (and, when adding, the new
// page's row at the end); the selected row moves up and down by exchanging places.
class TSheetPosRules {
public:
    static constexpr const char* AddedRow = "追加したページ";
    void SetRows(const std::vector<std::string>& Names, int Current, bool Adding);
    const std::vector<std::string>& Rows() const { return FRows; }
    int Selected() const { return FSelected; }
    bool CanMoveUp() const { return FSelected > 0; }
    bool CanMoveDown() const { return FSelected >= 0 && FSelected + 1 < static_cast<int>(FRows.size()); }
    void MoveUp();
    void MoveDown();
    const std::string& Guidance() const { return FGuidance; }

private:
    std::vector<std::string> FRows;
    int FSelected = -1;
    std::string FGuidance;
};

// A sheet's new name: OK needs text, and a name that no sheet has, without regard to case.
struct TSheetNameRules {
    static constexpr int MaxLength = 50;
    static constexpr const char* Exists = "指定されたシート名はすでに存在します";
    static bool CanConfirm(const std::string& Text) { return !Text.empty(); }
    // The message that refuses Text, or "" when it is taken.
    static std::string Check(const std::string& Text, const std::vector<std::string>& Names);
};

// The year and month of a sheet's calendars.
struct TSheetDateRules {
    static constexpr int MinYear = 1990, MaxYear = 2150;
    // One step of the month (+1 or -1), wrapping into the next or previous year while the year
    // stays in range; at the ends the month stops at 12 or 1.
    static void StepMonth(int& Year, int& Month, int Step);
    // The message that refuses the pair, or "" when it is taken.
    static std::string Check(int Year, int Month);
};

// A field of the position dialog: its value when valid, else the object's old value.
inline int FieldOrOld(bool Valid, int Value, int Old) {
    return Valid ? Value : Old;
}

// The location mode a dialog shows checked: modes outside 1..5 show mode 0.
inline int ShownLocationMode(int Mode) {
    return Mode >= 1 && Mode <= 5 ? Mode : 0;
}

// The align and location modes last chosen in this run (both start at 0).
int& RememberedAlignMode();
int& RememberedLocationMode();

} // namespace pemtrix
