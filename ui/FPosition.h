// The position page: rotation, lock, print flag, automatic size, position, size and transparency of
// an object, exchanged as a position record. Values the user leaves alone travel unchanged, even
// where they lie outside the fields' ranges.
#pragma once
#include "ui/UPropertyRules.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace pemtrix {

class TExSpinEdit;

class TfrmPosition : public QWidget {
public:
    explicit TfrmPosition(QWidget* Parent = nullptr);

    void SetInfo(const TPositionInfo& Info);
    TPositionInfo GetInfo() const;
    // Enables or disables the width and height fields with their labels.
    void EnableSize(bool Enabled);

    // Called when the width or height field holds a valid value within its range.
    std::function<void(TfrmPosition* Sender)> OnPositionChange;

    TExSpinEdit* esRotate() const { return FRotate; }
    TExSpinEdit* seBlend() const { return FBlend; }
    TExSpinEdit* esLeft() const { return FLeft; }
    TExSpinEdit* esTop() const { return FTop; }
    TExSpinEdit* esWidth() const { return FWidth; }
    TExSpinEdit* esHeight() const { return FHeight; }
    QCheckBox* cbLock() const { return FLock; }
    QCheckBox* cbDontPrint() const { return FDontPrint; }
    QCheckBox* cbAutoSize() const { return FAutoSize; }

private:
    void SizeChanged(TExSpinEdit* Field);
    TExSpinEdit *FRotate, *FBlend, *FLeft, *FTop, *FWidth, *FHeight;
    QLabel *FBlendLabel, *FBlendUnit, *FWidthLabel, *FHeightLabel;
    QCheckBox *FLock, *FDontPrint, *FAutoSize;
    TPositionInfo FInfo;
    bool FLoading = false;
};

} // namespace pemtrix
