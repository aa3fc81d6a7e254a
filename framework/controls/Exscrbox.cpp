/*
 * Keeps one base control centred where it fits and otherwise scrolled with a margin of FEdge
 * around it. Changes of edge, control, size and scale all lead to AdjustBaseControl, which places
 * the control and then a marker widget at its lower right corner, holding the far margin open.
 */
#include "framework/controls/Exscrbox.h"

namespace pemtrix {

TExScrollBox::TExScrollBox(TComponent* AOwner) : TScrollBox(AOwner) {
    FMarker = new QWidget(this);
    FMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
    FMarker->setGeometry(0, 0, FEdge, FEdge);
    FMarker->show();
}

void TExScrollBox::DeclareProperties(TPropertyBuilder<TExScrollBox>& p) {
    p.Int("Edge", &TExScrollBox::Edge, &TExScrollBox::SetEdge).Default(10);
    p.Object("BaseControl", &TExScrollBox::BaseControl, &TExScrollBox::SetBaseControl);
    p.Int("Scale", &TExScrollBox::Scale, &TExScrollBox::SetScale).Default(100);
    p.Event("OnAdjustBaseControl", &TExScrollBox::OnAdjustBaseControl);
}

void TExScrollBox::SetEdge(int v) {
    if (v == FEdge) return;
    FEdge = v;
    AdjustBaseControl();
}

void TExScrollBox::SetBaseControl(TControl* v) {
    if (v == FBase) return;
    FBase = v;
    AdjustBaseControl();
    Invalidate();
}

void TExScrollBox::AdjustBaseControl() {
    TControl* b = FBase.data();
    // Moving the control or updating the scroll bars may lead back here; the flag stops that. It
    // is cleared before the event, so a handler may adjust again.
    if (!b || FAdjusting) return;
    FAdjusting = true;
    int l, t;
    if (b->Width() + 2 * FEdge < ClientWidthEx())
        l = (ClientWidthEx() - b->Width()) / 2;
    else
        l = FEdge - HorzPosition();
    if (b->Height() + 2 * FEdge < ClientHeightEx())
        t = (ClientHeightEx() - b->Height()) / 2;
    else
        t = FEdge - VertPosition();
    b->move(l, t);
    FMarker->setGeometry(l + b->Width(), t + b->Height(), FEdge, FEdge);
    UpdateScrollBars();
    FAdjusting = false;
    if (OnAdjustBaseControl) OnAdjustBaseControl(this);
}

void TExScrollBox::Resize() {
    AdjustBaseControl();
    TScrollBox::Resize();
    // Repeated because the inherited Resize may change the client size or scroll position.
    AdjustBaseControl();
}

void TExScrollBox::SetScale(int v) {
    if (v == FScale) return;
    const int old = FScale;
    FScale = v;
    TControl* b = FBase.data();
    if (!b) {
        ScaleBy(v, old);
        return;
    }
    // In content coordinates (the platform's client coordinates of an unscrolled box).
    const int dx = ClientWidthEx() / 2 - b->Left(), dy = ClientHeightEx() / 2 - b->Top();
    ScaleBy(v, old);
    AdjustBaseControl();
    const int left = b->Left() + HorzPosition(), top = b->Top() + VertPosition();
    // Keeps the point at the box's centre in place. Client width 200, edge 10, position 50, scale
    // 100 to 200: dx is 140, doubled 280, so the position becomes 280 + 10 - 100 = 190.
    SetHorzPosition(int(int64_t(dx) * v / old) + left - ClientWidthEx() / 2);
    SetVertPosition(int(int64_t(dy) * v / old) + top - ClientHeightEx() / 2);
    AdjustBaseControl();
}

} // namespace pemtrix
