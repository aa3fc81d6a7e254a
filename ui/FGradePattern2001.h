// The gradient preset dialog ("グラデーションのカラーパターン"): every preset painted with the
// kind and angle of the fill being edited, in one of four sizes; OK takes the chosen colours.
#pragma once
#include "ui/FPropertyFrame.h"

#include <memory>
#include <vector>

class QListWidget;
class QRadioButton;

namespace pemtrix {

class TColorSpec;

class TfrmGradePattern2001 : public TPropertyForm {
public:
    explicit TfrmGradePattern2001(QWidget* Parent = nullptr);
    ~TfrmGradePattern2001() override;
    TColorSpec* Spec() const { return FSpec.get(); }
    // Paints the presets with the dialog's fill colours (at its first showing, or when the size
    // changes).
    void LoadItems();
    // Thumbnail side for a size item: 50, 100 (the initial one), 150 or 200; any other index 50.
    static int ThumbnailSize(int Item);
    void SetSizeItem(int Item);
    // The chosen colours after OK.
    const std::vector<TColor>& Result() const { return FResult; }

    void LoadFromObject(TLabelObject*) override {}
    void StoreToObject(TLabelObject*) override {}

    QListWidget* Browser() const { return FList; }

protected:
    bool CheckInput() override;
    void showEvent(QShowEvent* Event) override;

private:
    std::unique_ptr<TColorSpec> FSpec;
    QListWidget* FList;
    std::array<QRadioButton*, 4> FSizes{};
    int FSizeItem = 1;
    bool FLoaded = false;
    std::vector<TColor> FResult;
};

// Opens the dialog for Spec; the chosen colours, empty when cancelled.
std::vector<TColor> ChooseGradientPreset(QWidget* Owner, const TColorSpec& Spec);

} // namespace pemtrix
