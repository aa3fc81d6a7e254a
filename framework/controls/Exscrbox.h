// The scrollable surface of the layout editor: keeps one base control centred while it fits and a
// margin round it while it does not, and zooms it about the view's centre.
#pragma once
#include "platform/controls/StdCtrls.h"

#include <QPointer>

namespace pemtrix {

class TExScrollBox : public TScrollBox {
    PEMTRIX_CLASS(TExScrollBox, TScrollBox)
public:
    explicit TExScrollBox(TComponent* AOwner = nullptr);
    int Edge() const { return FEdge; }
    void SetEdge(int v);
    TControl* BaseControl() const { return FBase.data(); }
    void SetBaseControl(TControl* v);
    int Scale() const { return FScale; }
    void SetScale(int v);
    void AdjustBaseControl();
    // The invisible control that carries the range Edge pixels past the base control.
    QWidget* EdgeMarker() const { return FMarker; }
    void Resize() override;
    TNotifyEvent OnAdjustBaseControl;

private:
    static void DeclareProperties(TPropertyBuilder<TExScrollBox>& p);
    int FEdge = 10, FScale = 100;
    bool FAdjusting = false;
    QPointer<TControl> FBase;
    QWidget* FMarker;
};

} // namespace pemtrix
