// The line dialog ("直線の設定", "円弧の設定" for an arc): the line width and colour, and the hidden
// page of end points, lock, print flag and transparency; and its designer.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

class QCheckBox;

namespace pemtrix {

class TExSpinEdit;
class TfrmColorSpec;

class TfrmLineProperty : public TPropertyForm {
public:
    explicit TfrmLineProperty(QWidget* Parent = nullptr);
    ~TfrmLineProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;

    TExSpinEdit* seLineWidth() const { return FLineWidth; }
    TfrmColorSpec* LineColorPage() const { return FColor; }
    TExSpinEdit* esStartX() const { return FPoints[0]; }

private:
    TExSpinEdit* FLineWidth;
    TfrmColorSpec* FColor;
    TExSpinEdit* FPoints[4];
    TExSpinEdit* FBlend;
    QCheckBox *FLock, *FDontPrint;
    int FGiven[6] = {}; // width, the four end points, blend ratio as loaded
    std::string FMemory;
};

class TDOLineEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
