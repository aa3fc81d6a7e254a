// The shade-figure dialog ("シェード図形の設定"): the fill colour shown through the figure's mask,
// its transparency as a field and a slider, the button that chooses another figure, and the
// hidden position page; and its designer. A figure without a mask opens the figure selector first.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"
#include "ui/UShadeSelect.h"

#include <memory>

class QPushButton;
class QSlider;

namespace pemtrix {

class TExSpinEdit;
class TPicture;
class TPictureEx;
class TfrmColorSpec;
class TfrmPosition;

class TfrmAlphaMaskProperty : public TPropertyForm {
public:
    explicit TfrmAlphaMaskProperty(QWidget* Parent = nullptr);
    ~TfrmAlphaMaskProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    // The guarded run: a figure without a mask chooses one first; Cancel when none was chosen.
    bool Execute() override;
    // "図形選択...": the selector on the private mask; true when a figure was chosen.
    bool SelectFigure();

    TPictureEx* Mask() const { return FMask.get(); }
    TfrmColorSpec* FillPage() const { return FFill; }
    TfrmPosition* PositionPage() const { return FPosition; }
    TExSpinEdit* seBlend() const { return FBlend; }
    QSlider* TrackBar1() const { return FSlider; }
    QPushButton* btnSelectFigure() const { return FSelect; }

private:
    std::unique_ptr<TPictureEx> FMask;
    TfrmColorSpec* FFill;
    TfrmPosition* FPosition;
    TExSpinEdit* FBlend;
    QSlider* FSlider;
    QPushButton* FSelect;
    int FGivenBlend = 100;
    bool FNew = false;
    bool FSyncing = false;
};

class TDOAlphaMaskEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
