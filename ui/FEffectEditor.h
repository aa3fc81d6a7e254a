// The picture effect page ("画質調整"): focus (blur or sharpening), brightness, contrast and a
// monotone tint of an image data, with a preview panel; it edits the image data it is given and
// follows its changes.
#pragma once
#include "ui/UEffectPreview.h"
#include "ui/UEffectRules.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QRadioButton;
class QSlider;
class QToolButton;

namespace pemtrix {

class TBroadcastCatcher;
class TExSpinEdit;
class TImageData;

class TfrmEffectEditor : public QWidget {
public:
    explicit TfrmEffectEditor(QWidget* Parent = nullptr);
    ~TfrmEffectEditor() override;
    void SetImageData(TImageData* Data);
    TImageData* ImageData() const { return FData; }
    // The blur filter can process the picture.
    bool CanApply() const;
    // Reads the filters back into the controls and refreshes the preview.
    void ReadBack();
    void UpdatePreview();
    // A colour chosen for the own monotone colour.
    void CustomColorChosen(TColor Color);

    QRadioButton* FocusButton(int i) const { return FFocus[size_t(i)]; }
    QSlider* BrightnessBar() const { return FBars[0]; }
    QSlider* ContrastBar() const { return FBars[1]; }
    TExSpinEdit* BrightnessEdit() const { return FEdits[0]; }
    TExSpinEdit* ContrastEdit() const { return FEdits[1]; }
    QRadioButton* MonotoneButton(int i) const { return FMonotone[size_t(i)]; }
    QToolButton* btnColor() const { return FColorButton; }
    QLabel* ipEffect() const { return FPanel; }
    TColor CustomColor() const { return FCustom; }
    const TEffectPreview& Preview() const { return FPreview; }

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void LightChanged(int Which);
    void MonotoneClicked(int Choice);
    void ShowCustomSwatch();
    TImageData* FData = nullptr;
    std::unique_ptr<TBroadcastCatcher> FCatcher;
    TEffectPreview FPreview;
    std::array<QRadioButton*, kFocusChoices> FFocus{};
    std::array<QSlider*, 2> FBars{};
    std::array<TExSpinEdit*, 2> FEdits{};
    std::array<QRadioButton*, 4> FMonotone{};
    QToolButton* FColorButton;
    QLabel* FPanel;
    TColor FCustom = 0xC0C0C0;
    bool FDirty = true;
    bool FReading = false;
};

} // namespace pemtrix
