/*
 * Edits a masked figure through copies held by the dialog. LoadFromObject fills the controls and
 * the private mask from the object, and StoreToObject writes them back, so the object stays
 * untouched until then. Execute depends on a preceding load, because it looks at the private mask
 * to decide whether a figure must be chosen first. The slider and the number field mirror each
 * other, with one flag stopping the echo.
 */
#include "ui/FAlphaMaskProperty.h"

#include "document/objects/ULOAlphaMask.h"
#include "framework/controls/Exspined.h"
#include "imaging/UPictureEX.h"
#include "ui/FColorSpec.h"
#include "ui/FPosition.h"
#include "ui/UAlphaMaskRules.h"
#include "ui/UPropertyRules.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace pemtrix {

namespace {
// The key under which the page is remembered, used by both the destructor and LoadFromObject.
const char* const kMemory = "AlphaMaskProperty";
// A mask whose pixels stay in the document's picture store is there, even unloaded.
bool MaskEmpty(const TPictureEx* P) {
    const TGraphic* g = P->Graphic();
    return (!g || g->Empty()) && !P->KeepIdentity();
}
} // namespace

// The local static is created on first use, so the hook can be installed at any time. Until then
// it is empty and SelectFigure returns false.
TShadeSelectHook& ShadeSelectHook() {
    static TShadeSelectHook hook;
    return hook;
}

TfrmAlphaMaskProperty::TfrmAlphaMaskProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmAlphaMaskProperty", "シェード図形の設定") {
    using R = TAlphaMaskRules;
    HelpContext = 5035;
    FMask = std::make_unique<TPictureEx>();
    QWidget* fill = AddPage("塗り色", "tsFill");
    auto* g = new QGridLayout(fill);
    FSelect = new QPushButton("図形選択...", fill);
    FSelect->setObjectName("btnSelectFigure");
    FSelect->setToolTip("シェード図形の選択ダイアログを開きます");
    QObject::connect(FSelect, &QPushButton::clicked, this, [this] { SelectFigure(); });
    g->addWidget(FSelect, 0, 0, 1, 2);
    auto* holder = new QWidget(fill);
    holder->setObjectName("pnlFillColor");
    g->addWidget(holder, 1, 0, 1, 5);
    FFill = new TfrmColorSpec(this);
    DockPage(holder, FFill);
    FBlend = NewSpinEdit(fill, "seBlend", R::BlendMin, R::BlendMax, R::BlendStep, 1, R::BlendDefault);
    g->addWidget(NewLabel(fill, "lblBlend", "透過率(&E)", FBlend), 2, 0);
    g->addWidget(FBlend, 2, 1);
    g->addWidget(NewLabel(fill, "lblBlendUnit", "%"), 2, 2);
    FSlider = new QSlider(Qt::Horizontal, fill);
    FSlider->setObjectName("TrackBar1");
    FSlider->setRange(R::BlendMin, R::BlendMax);
    FSlider->setPageStep(R::SliderPage);
    FSlider->setTickInterval(R::SliderTicks);
    FSlider->setTickPosition(QSlider::TicksBelow);
    FSlider->setValue(R::BlendDefault);
    g->addWidget(FSlider, 2, 3);
    g->setColumnStretch(4, 1);
    QObject::connect(FSlider, &QSlider::valueChanged, this, [this](int v) {
        if (FSyncing) return;
        FSyncing = true;
        FBlend->SetValue(v);
        FSyncing = false;
    });
    FBlend->OnChange = [this](TObject*) {
        int v = 0;
        // Text that is not a valid ratio, for instance while typing, leaves the slider where it
        // is.
        if (FSyncing || !TAlphaMaskRules::IsValidBlendText(FBlend->Text(), v)) return;
        FSyncing = true;
        FSlider->setValue(v);
        FSyncing = false;
    };
    QWidget* pos = AddPage("位置", "tsPosition");
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    // The page is hidden but still filled and read, so the position passes through the dialog.
    HideTab(1);
    FinishSetup();
}

TfrmAlphaMaskProperty::~TfrmAlphaMaskProperty() {
    RememberPage(kMemory, PageIndex());
}

void TfrmAlphaMaskProperty::LoadFromObject(TLabelObject* Obj) {
    auto* mask = dynamic_cast<TLOAlphaMask*>(Obj);
    if (!mask) return;
    FFill->SetSpec(mask->FillColor());
    FMask->Assign(mask->Picture());
    FPosition->SetInfo(ReadPositionInfo(mask));
    // A figure without a parent is not yet in a document: it opens on the first page and takes its
    // size from the picture when stored.
    FNew = !mask->Parent();
    SetPageIndex(FNew ? 0 : RememberedPage(kMemory));
    if (FNew) FPosition->EnableSize(false);
    FGivenBlend = mask->BlendRatio();
    // With the flag set, the field and slider can take different values here; otherwise the
    // slider's position would overwrite the loaded ratio.
    FSyncing = true;
    FBlend->SetValue(FGivenBlend);
    FSlider->setValue(TAlphaMaskRules::SliderPosition(FGivenBlend));
    FSyncing = false;
}

bool TfrmAlphaMaskProperty::SelectFigure() {
    if (!ShadeSelectHook()) return false;
    // The selector works on a copy, so cancelling leaves the current mask as it was.
    TPictureEx chosen;
    chosen.Assign(FMask.get());
    if (!ShadeSelectHook()(this, &chosen)) return false;
    FMask->Assign(&chosen);
    return true;
}

bool TfrmAlphaMaskProperty::Execute() {
    if (MaskEmpty(FMask.get())) SelectFigure();
    // Checked again because the selector may have been cancelled or may not be installed.
    if (MaskEmpty(FMask.get())) return false;
    return TPropertyForm::Execute();
}

void TfrmAlphaMaskProperty::StoreToObject(TLabelObject* Obj) {
    auto* mask = dynamic_cast<TLOAlphaMask*>(Obj);
    if (!mask) return;
    WritePositionInfo(mask, FPosition->GetInfo());
    mask->SetPicture(FMask.get());
    mask->SetFillColor(FFill->GetSpec());
    mask->SetBlendRatio(TAlphaMaskRules::StoredBlendRatio(FGivenBlend, FBlend->Text()));
    // Must follow both WritePositionInfo and SetPicture: the size comes from the new picture and
    // replaces the one from the position page.
    if (FNew) mask->SizeToPicture();
}

bool TDOAlphaMaskEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLOAlphaMask, TfrmAlphaMaskProperty>(Obj, Cancelled, PropertyDialogOwner);
}

} // namespace pemtrix
