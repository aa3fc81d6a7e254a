// The rectangle dialog ("四角図形の設定", "円図形の設定" for a circle): the frame width, round
// corners and frame colour, the fill or transparency of the inside, and the hidden position page;
// and its designer.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

class QCheckBox;
class QRadioButton;

namespace pemtrix {

class TExSpinEdit;
class TfrmColorSpec;
class TfrmPosition;

class TfrmRectProperty : public TPropertyForm {
public:
    explicit TfrmRectProperty(QWidget* Parent = nullptr);
    ~TfrmRectProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;

    TExSpinEdit* seFrameWidth() const { return FFrameWidth; }
    QCheckBox* chkRound() const { return FRound; }
    QRadioButton* rbTransparent() const { return FTransparent; }
    QRadioButton* rbFill() const { return FFill; }
    TfrmColorSpec* FrameColorPage() const { return FFrameColor; }
    TfrmColorSpec* FillColorPage() const { return FFillColor; }
    TfrmPosition* PositionPage() const { return FPosition; }

private:
    void FillModeChanged();
    TExSpinEdit* FFrameWidth;
    QCheckBox* FRound;
    QRadioButton *FTransparent, *FFill;
    TfrmColorSpec *FFrameColor, *FFillColor;
    TfrmPosition* FPosition;
    int FGivenWidth = 0;
    std::string FMemory;
};

class TDORectEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
