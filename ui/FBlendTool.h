// The blend frame docked in the layout editor's tool column: the transparency of the selected
// objects, changed live and not recorded for undo.
#pragma once
#include <QWidget>

#include <memory>

class QCheckBox;
class QSlider;
class QSpinBox;

namespace pemtrix {

class TComponent;
class TDSNotifyCatcher;

class TframeBlendTool : public QWidget {
public:
    explicit TframeBlendTool(QWidget* Parent = nullptr);
    ~TframeBlendTool() override;
    TDSNotifyCatcher* Catcher() const { return FCatcher; }
    QSlider* TrackBar1() const { return FTrack; }
    QSpinBox* seBlend() const { return FField; }
    QCheckBox* chkShade() const { return FShade; }
    // What the catcher's events run.
    void SelectionChanged();

private:
    void FieldChanged(int Value);
    std::unique_ptr<TComponent> FOwner;
    TDSNotifyCatcher* FCatcher;
    QSlider* FTrack;
    QSpinBox* FField;
    QCheckBox* FShade;
    bool FLoading = false;
};

} // namespace pemtrix
