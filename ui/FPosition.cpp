/*
 * Shows a position record in spin fields and check boxes and builds an edited record from them.
 * SetInfo fills the widgets and keeps the record in FInfo; GetInfo reads the widgets and merges
 * them with that kept record, so SetInfo comes first. Width and height changes are reported
 * through OnPositionChange, except while SetInfo is loading.
 */
#include "ui/FPosition.h"

#include "framework/controls/Exspined.h"
#include "ui/FPropertyFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace pemtrix {

TfrmPosition::TfrmPosition(QWidget* Parent) : QWidget(Parent) {
    using R = TPositionRanges;
    setObjectName("frmPosition");
    auto* g = new QGridLayout(this);
    FRotate = NewSpinEdit(this, "esRotate", R::AngleMin, R::AngleMax, 1, 1);
    FBlend = NewSpinEdit(this, "seBlend", R::BlendMin, R::BlendMax, 1, 1, 100);
    FLeft = NewSpinEdit(this, "esLeft", R::PosMin, R::PosMax, 10, 10);
    FTop = NewSpinEdit(this, "esTop", R::PosMin, R::PosMax, 10, 10);
    FWidth = NewSpinEdit(this, "esWidth", R::SizeMin, R::SizeMax, 10, 10, R::SizeMin);
    FHeight = NewSpinEdit(this, "esHeight", R::SizeMin, R::SizeMax, 10, 10, R::SizeMin);
    FLock = new QCheckBox("ロックする(&K)", this);
    FLock->setObjectName("cbLock");
    FDontPrint = new QCheckBox("印刷しない(&P)", this);
    FDontPrint->setObjectName("cbDontPrint");
    FAutoSize = new QCheckBox("自動サイズ調整(&A)", this);
    FAutoSize->setObjectName("cbAutoSize");
    // These labels are kept as members because they are later hidden or disabled together with
    // their fields; the others are only placed in the grid.
    FBlendLabel = NewLabel(this, "lblBlend", "透過率(&E)", FBlend);
    FBlendUnit = NewLabel(this, "lblBlendUnit", "%");
    FWidthLabel = NewLabel(this, "lblWidth", "幅(&W)", FWidth);
    FHeightLabel = NewLabel(this, "lblHeight", "高さ(&H)", FHeight);
    g->addWidget(NewLabel(this, "lblRotate", "回転(&R)", FRotate), 0, 0);
    g->addWidget(FRotate, 0, 1);
    g->addWidget(NewLabel(this, "lblRotateUnit", "度"), 0, 2);
    g->addWidget(FBlendLabel, 0, 3);
    g->addWidget(FBlend, 0, 4);
    g->addWidget(FBlendUnit, 0, 5);
    g->addWidget(NewLabel(this, "lblLeft", "左(&L)", FLeft), 1, 0);
    g->addWidget(FLeft, 1, 1);
    g->addWidget(NewLabel(this, "lblLeftUnit", "mm"), 1, 2);
    g->addWidget(NewLabel(this, "lblTop", "上(&T)", FTop), 1, 3);
    g->addWidget(FTop, 1, 4);
    g->addWidget(NewLabel(this, "lblTopUnit", "mm"), 1, 5);
    g->addWidget(FWidthLabel, 2, 0);
    g->addWidget(FWidth, 2, 1);
    g->addWidget(NewLabel(this, "lblWidthUnit", "mm"), 2, 2);
    g->addWidget(FHeightLabel, 2, 3);
    g->addWidget(FHeight, 2, 4);
    g->addWidget(NewLabel(this, "lblHeightUnit", "mm"), 2, 5);
    g->addWidget(FLock, 3, 0, 1, 2);
    g->addWidget(FDontPrint, 3, 2, 1, 2);
    g->addWidget(FAutoSize, 3, 4, 1, 2);
    g->setRowStretch(4, 1);
    FWidth->OnChange = [this](TObject*) { SizeChanged(FWidth); };
    FHeight->OnChange = [this](TObject*) { SizeChanged(FHeight); };
    // toggled fires only on a change. The box starts unchecked with the size fields enabled, so
    // the two agree from the beginning.
    QObject::connect(FAutoSize, &QCheckBox::toggled, this, [this](bool on) { EnableSize(!on); });
}

void TfrmPosition::SizeChanged(TExSpinEdit* Field) {
    // While loading, a report after the width is set would let the receiver read the new width
    // with the old height. Half-typed or invalid input is not reported either.
    if (FLoading || Field->IsInvalidValue()) return;
    if (OnPositionChange) OnPositionChange(this);
}

void TfrmPosition::SetInfo(const TPositionInfo& Info) {
    FLoading = true;
    FRotate->SetValue(Info.Angle);
    FLock->setChecked(Info.Locked);
    FDontPrint->setChecked(Info.DontPrint);
    // A record without automatic size unchecks the hidden box, which also enables the size fields
    // again after a record that had it on.
    FAutoSize->setChecked(Info.HasAutoSize && Info.AutoSize);
    FAutoSize->setVisible(Info.HasAutoSize);
    FLeft->SetValue(Info.Left);
    FTop->SetValue(Info.Top);
    FWidth->SetValue(Info.Width);
    FHeight->SetValue(Info.Height);
    if (Info.HasBlend) FBlend->SetValue(Info.BlendRatio);
    // The casts give the list a single element type, as a spin field and labels have different
    // pointer types.
    for (QWidget* w : {static_cast<QWidget*>(FBlend), static_cast<QWidget*>(FBlendLabel),
                       static_cast<QWidget*>(FBlendUnit)})
        w->setVisible(Info.HasBlend);
    FInfo = Info;
    FLoading = false;
}

TPositionInfo TfrmPosition::GetInfo() const {
    // Starts from the kept record, so automatic size and blend keep their stored values when the
    // record does not have them and their widgets are hidden.
    TPositionInfo fields = FInfo;
    fields.Angle = FieldValue(FRotate);
    fields.Locked = FLock->isChecked();
    fields.DontPrint = FDontPrint->isChecked();
    fields.Left = FieldValue(FLeft);
    fields.Top = FieldValue(FTop);
    fields.Width = FieldValue(FWidth);
    fields.Height = FieldValue(FHeight);
    if (FInfo.HasAutoSize) fields.AutoSize = FAutoSize->isChecked();
    if (FInfo.HasBlend) fields.BlendRatio = FieldValue(FBlend);
    // Both records are passed so that the merge can tell an edit from a value left alone. FInfo is
    // not changed, so repeated calls compare with the last SetInfo.
    return MergePositionEdits(FInfo, fields);
}

void TfrmPosition::EnableSize(bool Enabled) {
    for (QWidget* w : {static_cast<QWidget*>(FWidth), static_cast<QWidget*>(FHeight),
                       static_cast<QWidget*>(FWidthLabel), static_cast<QWidget*>(FHeightLabel)})
        w->setEnabled(Enabled);
}

} // namespace pemtrix
