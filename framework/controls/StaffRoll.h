// The credits roll: a block of text scrolling upward over a fixed background, starting again from
// the bottom when its last line has left the top.
#pragma once
#include "platform/controls/StdCtrls.h"
#include "platform/streaming/Classes.h"

#include <QImage>

namespace pemtrix {

class TStaffRoll : public TPaintBox {
    PEMTRIX_CLASS(TStaffRoll, TPaintBox)
public:
    explicit TStaffRoll(TComponent* AOwner = nullptr);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TStringList* StaffText() const { return const_cast<TStringList*>(&FStaffText); }
    void SetStaffText(TStrings* v) { FStaffText.Assign(v); }
    // Stored; the roll always starts again.
    bool Repeating() const { return FRepeating; }
    void SetRepeating(bool v) { FRepeating = v; }
    int Offset() const { return FOffset; }
    int TextHeight() const { return FTextHeight; }
    // The text of StaffText, each line ended by CR LF.
    const std::string& TextBlock() const { return FTextBlock; }
    // What lies under the roll; taken from the parent at the first paint when not given.
    const QImage& Background() const { return FBackground; }
    void SetBackground(const QImage& v) { FBackground = v; }
    // One step: Offset + 1, paint, and back to 0 (OnRolled) once the text has left the top.
    void Step();
    // The frame as it is painted now.
    QImage Render();
    void Paint(TCanvas& Canvas) override;
    TNotifyEvent OnRolled;

private:
    static void DeclareProperties(TPropertyBuilder<TStaffRoll>& p);
    uint32_t TextFlags() const;
    void Measure();
    TAlignment FAlignment = taLeftJustify;
    TStringList FStaffText;
    bool FRepeating = true;
    int FOffset = 0, FTextHeight = -1;
    std::string FTextBlock;
    QImage FBackground;
};

} // namespace pemtrix
