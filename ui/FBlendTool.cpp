/*
 * Shows one blend ratio in a slider and a spin box and writes changes of it to the selected
 * objects. The catcher's selection and attach events run SelectionChanged, which loads the
 * controls from the objects. In the other direction the slider only feeds the field, and
 * FieldChanged alone writes to the objects. FLoading separates the two directions.
 */
#include "ui/FBlendTool.h"

#include "document/UDSNotifyCatcher.h"
#include "document/UDrawSite.h"
#include "document/ULabelObject.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pemtrix {

// ------------------------------------------------------------------------------ TframeBlendTool

TframeBlendTool::TframeBlendTool(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frameBlendTool");
    FOwner = std::make_unique<TComponent>(nullptr);
    FCatcher = new TDSNotifyCatcher(FOwner.get());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    FTrack = new QSlider(Qt::Horizontal, this);
    FTrack->setObjectName("TrackBar1");
    FTrack->setRange(0, 100);
    FTrack->setValue(100);
    FTrack->setSingleStep(5);
    FTrack->setPageStep(10);
    FTrack->setTickInterval(10);
    FTrack->setTickPosition(QSlider::TicksAbove);
    auto* row = new QHBoxLayout;
    FField = new QSpinBox(this);
    FField->setObjectName("seBlend");
    FField->setRange(0, 100);
    FField->setValue(100);
    row->addWidget(FField);
    row->addWidget(new QLabel("%", this));
    FShade = new QCheckBox(this);
    FShade->setObjectName("chkShade");
    FShade->hide();
    l->addWidget(FTrack);
    l->addLayout(row);
    connect(FField, &QSpinBox::valueChanged, this, [this](int v) { FieldChanged(v); });
    // Dragging to 40 sets the field to 40, FieldChanged writes 40 and finds the slider already
    // there, so the mutual updates end.
    connect(FTrack, &QSlider::valueChanged, this, [this](int v) {
        if (FField->value() != v) FField->setValue(v);
    });
    FCatcher->OnSelectChanged = [this](TObject*) { SelectionChanged(); };
    FCatcher->OnDrawSiteAttached = [this](TObject*) { SelectionChanged(); };
    FCatcher->OnDrawSiteDetached = [this](TObject*) {
        FField->setEnabled(false);
        FTrack->setEnabled(false);
        FShade->setEnabled(false);
    };
    SelectionChanged();
}

TframeBlendTool::~TframeBlendTool() {
    // The catcher belongs to FOwner, which is destroyed after this body, so its teardown can no
    // longer reach the frame through these two handlers.
    FCatcher->OnDrawSiteDetached = nullptr;
    FCatcher->OnSelectChanged = nullptr;
}

void TframeBlendTool::SelectionChanged() {
    IDOBlend* blend = nullptr;
    if (TDrawSite* site = FCatcher->DrawSite()) {
        TDOList list;
        site->GetDrawObjects(list, true);
        // The first object that offers IDOBlend stands for the whole selection; with none, the
        // controls are disabled and keep their values.
        for (int i = 0; i < list.Count() && !blend; ++i) blend = GetDOInterface<IDOBlend>(list.Items(i));
    }
    FField->setEnabled(blend != nullptr);
    FTrack->setEnabled(blend != nullptr);
    FShade->setEnabled(blend != nullptr);
    if (!blend) return;
    // With objects at 30 and 70 the field loads 30; without the flag FieldChanged would write that
    // 30 to both.
    FLoading = true;
    FField->setValue(blend->GetBlendRatio());
    FTrack->setValue(blend->GetBlendRatio());
    FShade->setChecked(blend->GetBlendShade());
    FLoading = false;
}

void TframeBlendTool::FieldChanged(int Value) {
    if (!FLoading)
        if (TDrawSite* site = FCatcher->DrawSite()) {
            TDOList list;
            site->GetDrawObjects(list, true);
            for (int i = 0; i < list.Count(); ++i)
                if (auto* b = GetDOInterface<IDOBlend>(list.Items(i))) b->SetBlendRatio(Value);
        }
    // Outside the FLoading test, so the slider follows the field during loading too.
    if (FTrack->value() != Value) FTrack->setValue(Value);
}

} // namespace pemtrix
