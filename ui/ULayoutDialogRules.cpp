/*
 * Keeps the state and checks behind the page dialogs: the row order with its selection, the sheet
 * name, the year and month, and the modes remembered between dialogs. Both Check methods return a
 * message to show, or an empty string when the input is accepted.
 */
#include "ui/ULayoutDialogRules.h"

#include <QString>

#include <algorithm>

namespace pemtrix {

void TSheetPosRules::SetRows(const std::vector<std::string>& Names, int Current, bool Adding) {
    FRows = Names;
    if (Adding) {
        FRows.push_back(AddedRow);
        FSelected = static_cast<int>(FRows.size()) - 1;
        FGuidance = "ページの追加先を選択してください";
    } else {
        // An empty list is handled apart because std::clamp needs an upper bound not below 0.
        FSelected = FRows.empty() ? -1 : std::clamp(Current, 0, static_cast<int>(FRows.size()) - 1);
        FGuidance = "ページの移動先を選択してください";
    }
}

void TSheetPosRules::MoveUp() {
    if (!CanMoveUp()) return;
    // The selection follows the swapped row, so the same sheet stays selected.
    std::swap(FRows[FSelected], FRows[FSelected - 1]);
    --FSelected;
}

void TSheetPosRules::MoveDown() {
    if (!CanMoveDown()) return;
    std::swap(FRows[FSelected], FRows[FSelected + 1]);
    ++FSelected;
}

std::string TSheetNameRules::Check(const std::string& Text, const std::vector<std::string>& Names) {
    const QString t = QString::fromStdString(Text);
    for (const std::string& n : Names)
        if (t.compare(QString::fromStdString(n), Qt::CaseInsensitive) == 0) return Exists;
    return {};
}

void TSheetDateRules::StepMonth(int& Year, int& Month, int Step) {
    // Any positive Step counts as +1, everything else as -1. December 2000 plus one gives January
    // 2001; at December 2150 the method returns before writing either value.
    int m = Month + (Step > 0 ? 1 : -1);
    if (m > 12) {
        if (Year + 1 > MaxYear) return;
        ++Year;
        m = 1;
    } else if (m < 1) {
        if (Year - 1 < MinYear) return;
        --Year;
        m = 12;
    }
    Month = m;
}

std::string TSheetDateRules::Check(int Year, int Month) {
    if (Year >= MinYear && Year <= MaxYear && Month >= 1 && Month <= 12) return {};
    return std::to_string(MinYear) + "年1月～" + std::to_string(MaxYear) +
           "年12月までの年月を指定してください";
}

int& RememberedAlignMode() {
    // Returned by reference, so a caller's assignment lasts until the program ends.
    static int mode = 0;
    return mode;
}

int& RememberedLocationMode() {
    static int mode = 0;
    return mode;
}

} // namespace pemtrix
