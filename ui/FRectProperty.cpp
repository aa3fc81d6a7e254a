/*
 * Lets the user edit the frame, fill colour and corners of a TLORect or a class derived from it.
 * The constructor builds three pages and hides the last; LoadFromObject fills the controls and
 * StoreToObject writes them back, the hidden position included. TDORectEditor::Edit passes the
 * object and this dialog class to EditInDialog. FGivenWidth holds the loaded width for storing,
 * and FMemory the key under which the destructor remembers the page.
 */
#include "ui/FRectProperty.h"

#include "document/objects/ULORect.h"
#include "framework/controls/Exspined.h"
#include "ui/FColorSpec.h"
#include "ui/FPosition.h"
#include "ui/UPropertyRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include <typeinfo>

namespace pemtrix {

namespace {
// Limits both the spin field and the range given to KeepUnlessEdited; the two must stay the same.
constexpr int kFrameMax = 200;
}

TfrmRectProperty::TfrmRectProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmRectProperty", "四角図形の設定") {
    HelpContext = 5006;
    // Enter then clicks OK even while a check box or radio button has the focus.
    KeyPreview = true;
    QWidget* frame = AddPage("枠線", "tsFrame");
    auto* fl = new QGridLayout(frame);
    FFrameWidth = NewSpinEdit(frame, "seFrameWidth", 0, kFrameMax, 10, 10);
    fl->addWidget(NewLabel(frame, "lblFrameWidth", "枠線の太さ(&F)", FFrameWidth), 0, 0);
    fl->addWidget(FFrameWidth, 0, 1);
    fl->addWidget(NewLabel(frame, "lblFrameWidthUnit", "mm"), 0, 2);
    FRound = new QCheckBox("角を丸くする(&R)", frame);
    FRound->setObjectName("chkRound");
    fl->addWidget(FRound, 0, 3);
    auto* frameHolder = new QWidget(frame);
    frameHolder->setObjectName("pnlFrameColor");
    fl->addWidget(frameHolder, 1, 0, 1, 5);
    fl->setColumnStretch(4, 1);
    FFrameColor = new TfrmColorSpec(this);
    DockPage(frameHolder, FFrameColor);

    QWidget* fill = AddPage("塗り色", "tsFill");
    auto* il = new QGridLayout(fill);
    FTransparent = new QRadioButton("透明にする(&T)", fill);
    FTransparent->setObjectName("rbTransparent");
    FFill = new QRadioButton("色で塗りつぶす(&F)", fill);
    FFill->setObjectName("rbFill");
    auto* group = new QButtonGroup(fill);
    group->addButton(FTransparent);
    group->addButton(FFill);
    FFill->setChecked(true);
    il->addWidget(FTransparent, 0, 0);
    il->addWidget(FFill, 0, 1);
    auto* fillHolder = new QWidget(fill);
    fillHolder->setObjectName("pnlFillColor");
    il->addWidget(fillHolder, 1, 0, 1, 3);
    il->setColumnStretch(2, 1);
    FFillColor = new TfrmColorSpec(this);
    DockPage(fillHolder, FFillColor);
    // Only user clicks arrive here, so LoadFromObject calls FillModeChanged itself after setting
    // the buttons.
    for (QRadioButton* b : {FTransparent, FFill})
        QObject::connect(b, &QRadioButton::clicked, this, [this] { FillModeChanged(); });

    QWidget* pos = AddPage("位置", "tsPosition");
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    // Index 2 is the position page, the third one added; adding a page before it means changing
    // this number.
    HideTab(2);
    FinishSetup();
}

TfrmRectProperty::~TfrmRectProperty() {
    // The key is empty until an object has been loaded, so a dialog that never got one remembers
    // nothing.
    if (!FMemory.empty()) RememberPage(FMemory, PageIndex());
}

void TfrmRectProperty::FillModeChanged() {
    // Transparent only disables the colour page; its colour is kept and still stored.
    FFillColor->setEnabled(FFill->isChecked());
}

void TfrmRectProperty::LoadFromObject(TLabelObject* Obj) {
    auto* rect = dynamic_cast<TLORect*>(Obj);
    if (!rect) return;
    FFrameColor->SetSpec(rect->FrameColor());
    FFillColor->SetSpec(rect->FillColor());
    FPosition->SetInfo(ReadPositionInfo(rect));
    // Keeps the width as loaded, because the field's own value is held to its range when read.
    FGivenWidth = rect->FrameWidth();
    FFrameWidth->SetValue(FGivenWidth);
    (rect->FillInside() ? FFill : FTransparent)->setChecked(true);
    FillModeChanged();
    FRound->setChecked(rect->RoundRect());
    // The exact type is compared, so any class derived from TLORect counts as a circle: no
    // round-corner box, another title and its own remembered page.
    const bool plain = typeid(*rect) == typeid(TLORect);
    FRound->setVisible(plain);
    setWindowTitle(plain ? "四角図形の設定" : "円図形の設定");
    FMemory = plain ? "RectProperty.Rect" : "RectProperty.Circle";
    // A remembered page that is hidden or out of range turns to the first shown one.
    SetPageIndex(RememberedPage(FMemory));
}

void TfrmRectProperty::StoreToObject(TLabelObject* Obj) {
    auto* rect = dynamic_cast<TLORect*>(Obj);
    if (!rect) return;
    WritePositionInfo(rect, FPosition->GetInfo());
    rect->SetFrameColor(FFrameColor->GetSpec());
    rect->SetFillColor(FFillColor->GetSpec());
    // For a loaded width of 250 FieldValue gives at most 200, so the loaded width is handed over
    // beside it.
    rect->SetFrameWidth(KeepUnlessEdited(FGivenWidth, FieldValue(FFrameWidth), 0, kFrameMax));
    rect->SetFillInside(FFill->isChecked());
    // For a circle the box is hidden but still carries the value loaded from the object, so this
    // writes the same value back.
    rect->SetRoundRect(FRound->isChecked());
}

bool TDORectEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLORect, TfrmRectProperty>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
