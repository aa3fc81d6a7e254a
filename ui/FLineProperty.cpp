/*
 * Shows a line's or an arc's properties in a two-page dialog and writes them back. LoadFromObject
 * fills the controls and keeps the loaded numbers in FGiven; StoreToObject compares the fields
 * with those numbers, so it needs a load from the same object first. The page last open is
 * remembered separately for lines and arcs.
 */
#include "ui/FLineProperty.h"

#include "document/objects/ULOLine.h"
#include "framework/controls/Exspined.h"
#include "ui/FColorSpec.h"
#include "ui/UPropertyRules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include <typeinfo>

namespace pemtrix {

namespace {
// The same limits bound the fields and the stored values, so a change here reaches both.
constexpr int kWidthMax = 200, kPointMax = 10000;
}

TfrmLineProperty::TfrmLineProperty(QWidget* Parent) : TPropertyForm(Parent, "frmLineProperty", "直線の設定") {
    HelpContext = 5017;
    KeyPreview = true;
    QWidget* color = AddPage("線色", "tsLineColor");
    auto* cl = new QGridLayout(color);
    FLineWidth = NewSpinEdit(color, "seLineWidth", 0, kWidthMax, 10, 10);
    cl->addWidget(NewLabel(color, "lblLineWidth", "線の太さ(&F)", FLineWidth), 0, 0);
    cl->addWidget(FLineWidth, 0, 1);
    cl->addWidget(NewLabel(color, "lblLineWidthUnit", "mm"), 0, 2);
    auto* holder = new QWidget(color);
    holder->setObjectName("pnlLineColor");
    cl->addWidget(holder, 1, 0, 1, 4);
    cl->setColumnStretch(3, 1);
    FColor = new TfrmColorSpec(this);
    DockPage(holder, FColor);

    QWidget* pos = AddPage("位置", "tsPosition");
    auto* pl = new QGridLayout(pos);
    const char* names[4] = {"esStartX", "esStartY", "esEndX", "esEndY"};
    const char* captions[4] = {"始点Ｘ(&A)", "始点Ｙ(&B)", "終点Ｘ(&C)", "終点Ｙ(&D)"};
    // Two points to a row, each a label and a field: i = 3 (esEndY) gives row 1, label in column
    // 2, field in column 3.
    for (int i = 0; i < 4; ++i) {
        FPoints[i] = NewSpinEdit(pos, names[i], 0, kPointMax, 10, 10);
        pl->addWidget(NewLabel(pos, std::string("lbl") + names[i], captions[i], FPoints[i]), i / 2,
                      (i % 2) * 2);
        pl->addWidget(FPoints[i], i / 2, (i % 2) * 2 + 1);
    }
    FLock = new QCheckBox("ロックする(&K)", pos);
    FLock->setObjectName("cbLock");
    FDontPrint = new QCheckBox("印刷しない(&P)", pos);
    FDontPrint->setObjectName("cbDontPrint");
    FBlend = NewSpinEdit(pos, "seBlend", 0, 100, 1, 1, 100);
    pl->addWidget(FLock, 2, 0, 1, 2);
    pl->addWidget(FDontPrint, 2, 2, 1, 2);
    pl->addWidget(NewLabel(pos, "lblBlend", "透過率(&E)", FBlend), 3, 0);
    pl->addWidget(FBlend, 3, 1);
    // Page 1 is the position page just built. Its controls exist although the tab is hidden, so
    // loading and storing still go through them.
    HideTab(1);
    FinishSetup();
}

// FMemory stays empty until a line is loaded, so a dialog that never showed one leaves the
// remembered page alone.
TfrmLineProperty::~TfrmLineProperty() {
    if (!FMemory.empty()) RememberPage(FMemory, PageIndex());
}

void TfrmLineProperty::LoadFromObject(TLabelObject* Obj) {
    auto* line = dynamic_cast<TLOLine*>(Obj);
    if (!line) return;
    FColor->SetSpec(line->LineColor());
    FGiven[0] = line->LineWidth();
    FGiven[1] = line->StartX();
    FGiven[2] = line->StartY();
    FGiven[3] = line->EndX();
    FGiven[4] = line->EndY();
    FGiven[5] = line->BlendRatio();
    FLineWidth->SetValue(FGiven[0]);
    for (int i = 0; i < 4; ++i) FPoints[i]->SetValue(FGiven[i + 1]);
    FLock->setChecked(!line->Movable());
    FDontPrint->setChecked(line->DontPrint());
    FBlend->SetValue(FGiven[5]);
    // The exact type is compared: the cast above also accepts classes derived from TLOLine, and
    // those get the arc caption and the arc's remembered page.
    const bool plain = typeid(*line) == typeid(TLOLine);
    setWindowTitle(plain ? "直線の設定" : "円弧の設定");
    FMemory = plain ? "LineProperty.Line" : "LineProperty.Arc";
    SetPageIndex(RememberedPage(FMemory));
}

void TfrmLineProperty::StoreToObject(TLabelObject* Obj) {
    auto* line = dynamic_cast<TLOLine*>(Obj);
    if (!line) return;
    line->SetLineColor(FColor->GetSpec());
    // Passes the loaded number along with the field's value, so that a number the user did not
    // edit can go back as it was. The indexes of FGiven must match those set in LoadFromObject.
    line->SetLineWidth(KeepUnlessEdited(FGiven[0], FieldValue(FLineWidth), 0, kWidthMax));
    line->SetStartX(KeepUnlessEdited(FGiven[1], FieldValue(FPoints[0]), 0, kPointMax));
    line->SetStartY(KeepUnlessEdited(FGiven[2], FieldValue(FPoints[1]), 0, kPointMax));
    line->SetEndX(KeepUnlessEdited(FGiven[3], FieldValue(FPoints[2]), 0, kPointMax));
    line->SetEndY(KeepUnlessEdited(FGiven[4], FieldValue(FPoints[3]), 0, kPointMax));
    line->SetBlendRatio(KeepUnlessEdited(FGiven[5], FieldValue(FBlend), 0, 100));
    // The box says locked and the object says movable, so the value is inverted here as it is on
    // loading.
    line->SetMovable(!FLock->isChecked());
    line->SetDontPrint(FDontPrint->isChecked());
}

bool TDOLineEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLOLine, TfrmLineProperty>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
