// The fill page ("色の選択"): a solid colour from the palette, a picture (optionally tiled) or a
// gradient of up to seven colours, edited on a working fill of its own that the host reads back.
// It is docked into the dialogs; disabling it shows a cover over the whole page.
#pragma once
#include "imaging/UColorSpec.h"
#include "ui/UColorSpecRules.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace pemtrix {

class TColGrid;
class TColorSpecHistory;
class TExSpinEdit;
class TfrmColorGrid;

// What the image page runs; empty entries leave their buttons disabled.
struct TColorSpecImageHooks {
    // Chooses a picture into the image data; true when one was chosen.
    std::function<bool(QWidget* Owner, TImageData* Data)> SelectImage;
    // Edits the image data (adjustments, clip) with the tile state; true on OK.
    std::function<bool(QWidget* Owner, TImageData* Data, bool Tile)> EditImage;
    // Picks a gradient preset for the fill: the chosen colours, empty when cancelled.
    std::function<std::vector<TColor>(QWidget* Owner, const TColorSpec& Spec)> ChoosePreset;
};
TColorSpecImageHooks& ColorSpecImageHooks();

// The one colour popup the pages and the text format page share.
TfrmColorGrid* SharedColorPopup();

class TfrmColorSpec : public QWidget {
public:
    explicit TfrmColorSpec(QWidget* Parent = nullptr);
    ~TfrmColorSpec() override;

    void SetSpec(TColorSpec* Spec);
    // The working fill (the host copies it); without image data unless it is an image fill of an
    // enabled page. Adds it to the fill history when the history is in use.
    TColorSpec* GetSpec();
    // Colour-only use: the kind choice is hidden.
    void SetSolidColor(TColor C);
    TColor GetSolidColor() const;
    TColorSpec* WorkingSpec() const { return FSpec.get(); }
    int HelpContext() const { return FHelp; }
    // The gradient kind framed among the samples (-1 for a kind without a sample).
    int CurrentKind() const { return FCurrentKind; }
    const TWorkingColors& WorkingColors() const { return FWorking; }

    std::function<void(TColorSpec* Spec)> OnSpecChange;

    QRadioButton* rbColor() const { return FKinds[0]; }
    QRadioButton* rbBitmap() const { return FKinds[1]; }
    QRadioButton* rbGradation() const { return FKinds[2]; }
    TColGrid* ColGrid1() const { return FGrid; }
    QToolButton* btnCol(int i) const { return FColorButtons[size_t(i)]; }
    TExSpinEdit* spnColorCount() const { return FColorCount; }
    TExSpinEdit* spnRepeatCount() const { return FRepeat; }
    QSlider* TrackBar1() const { return FAngleSlider; }
    QWidget* pnlDisabled() const { return FCover; }
    // Picks the gradient kind of a sample (its tag).
    void ChooseKind(int Kind);
    // A colour chosen for gradient button Index.
    void ChooseGradColor(int Index, TColor C);
    void ReverseColors();
    void ApplyPreset(const std::vector<TColor>& Colors);
    void RebuildHistoryMenu();

protected:
    void changeEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void KindClicked(int Tag);
    void ShowColor(TColor C);
    void RebuildButtons();
    void RepaintSamples();
    void UpdateImageSample();
    void OpenColorPopup(int Index);
    void ReleaseButtons();
    void FrameKind();
    std::unique_ptr<TColorSpec> FSpec;
    std::unique_ptr<TColorSpecHistory> FHistory;
    TWorkingColors FWorking{};
    int FCurrentKind = 0;
    int FHelp = 5013;
    int FDownButton = -1;
    bool FLoading = false;
    QWidget* FKindPanel;
    QRadioButton* FKinds[3];
    QStackedWidget* FNotebook;
    TColGrid* FGrid;
    QLabel* FPreview;
    QPushButton *FFromFile, *FEffect;
    QLabel* FBmpView;
    QCheckBox *FTile, *FEveryLine;
    std::array<QToolButton*, kPageGradColors> FColorButtons{};
    TExSpinEdit *FColorCount, *FRepeat, *FAngle;
    QSlider* FAngleSlider;
    QWidget* FSamples[4];
    QWidget* FFocus;
    QToolButton* FHistoryButton;
    QMenu* FHistoryMenu;
    QWidget* FCover;
};

} // namespace pemtrix
