/*
 * Edits an image or a calendar photo on pages for the picture, clipping, effects and position.
 * LoadFromObject fills FData, a working set that the first three pages share, and StoreToObject
 * hands it to the object. A change of FData comes back through FCatcher, which refreshes the tabs
 * and refits the size. Execute decides whether the pages are shown at all or only the picture
 * picker.
 */
#include "ui/FIllustProperty.h"

#include "document/objects/ULOCalObj.h"
#include "document/objects/ULOImage.h"
#include "imaging/UImageData.h"
#include "ui/FClipEditor.h"
#include "ui/FEffectEditor.h"
#include "ui/FPosition.h"
#include "ui/UBroadcastCatcher.h"
#include "ui/UPropertyRules.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>

namespace pemtrix {

namespace {
const char* const kMemory = "IllustProperty";
constexpr int kIllustPicker = 2, kPhotoPicker = 4;
} // namespace

TfrmIllustProperty::TfrmIllustProperty(QWidget* Parent)
    : TPropertyForm(Parent, "frmIllustProperty", "イラストの設定") {
    HelpContext = 5020;
    setSizeGripEnabled(true);
    setMinimumSize(630, 460);
    FData = std::make_unique<TImageData>();
    QWidget* picture = AddPage("イラスト", "tsIllust");
    FTransparent = new TfrmTransparentEditor(this);
    FTransparent->SetPickerKind(kIllustPicker);
    DockPage(picture, FTransparent);
    QWidget* clip = AddPage("切り抜き", "tsClip");
    FClip = new TfrmClipEditor(this);
    DockPage(clip, FClip);
    QWidget* effect = AddPage("画質調整", "tsEffect");
    FEffect = new TfrmEffectEditor(this);
    DockPage(effect, FEffect);
    QWidget* pos = AddPage("位置", "tsPosition");
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    FSelect = new QPushButton("再選択...", this);
    FSelect->setObjectName("btnSelect");
    ButtonRow()->insertWidget(0, FSelect);
    QObject::connect(FSelect, &QPushButton::clicked, this, [this] { SelectClick(); });
    FTransparent->btnSelect()->hide();
    FTransparent->SetImageData(FData.get());
    FClip->SetImageData(FData.get());
    FEffect->SetImageData(FData.get());
    FCatcher = std::make_unique<TBroadcastCatcher>();
    FCatcher->SetGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
    FCatcher->OnCatch = [this](TObject*) {
        // Taking the object's own picture is no change of it.
        if (FLoading) return;
        FChanged = true;
        UpdateTabs();
        FitSizeToImage();
    };
    FCatcher->Listen(FData.get());
    FinishSetup();
}

TfrmIllustProperty::~TfrmIllustProperty() = default;

bool TfrmIllustProperty::IsCalendarPhoto(TLabelObject* Obj) {
    return GetDOInterface<IDOCalendarPhoto>(Obj) != nullptr;
}

void TfrmIllustProperty::LoadFromObject(TLabelObject* Obj) {
    auto* image = dynamic_cast<TLOImage*>(Obj);
    if (!image) return;
    FObject = image;
    FPosition->SetInfo(ReadPositionInfo(image));
    FTransparent->SetSourceKind(int(image->ImageSource()));
    FPhoto = IsCalendarPhoto(image);
    if (FPhoto) {
        setWindowTitle("写真の設定");
        TabBar()->setTabText(0, "写真");
        FTransparent->SetTransparencyVisible(false);
        FTransparent->SetPickerKind(kPhotoPicker);
        HelpContext = 5048;
    }
    // Assign reaches the catcher as well; without the flag, opening the dialog would count as a
    // change and replace the object's size with the fitted one.
    FLoading = true;
    FData->Assign(image->ImageData());
    FLoading = false;
    FClip->SetFramePicture(image->FramePicture());
    FClip->SetAlphaFrame(image->AlphaFrame());
    UpdateTabs();
}

void TfrmIllustProperty::UpdateTabs() {
    // The position page never shows.
    TabBar()->setTabVisible(1, FClip->CanApply());
    TabBar()->setTabVisible(2, FEffect->CanApply());
    TabBar()->setTabVisible(3, false);
    const bool first = FTransparent->GetTransparencyVisible() || FTransparent->SelectShown();
    // Worked out after tabs 1 and 2 are set, because the first page stands in when neither of them
    // shows: with no transparency, no selection, no clipping and no effects to offer, tab 0 is
    // still visible.
    TabBar()->setTabVisible(0, first || !(TabShown(1) || TabShown(2)));
    // If page 2 was remembered but does not apply to this picture, page 0 is asked for, and the
    // page that results is the one remembered next.
    const int remembered = RememberedPage(kMemory);
    SetPageIndex(TabShown(remembered) ? remembered : 0);
    RememberPage(kMemory, PageIndex());
}

void TfrmIllustProperty::FitSizeToImage() {
    if (!FObject || FData->IsEmpty()) return;
    TPictureEx* filtered = FData->GetFilteredPicture();
    const TSize size = FObject->GetFittedPictureSize(filtered);
    // Only the width and height are replaced, so the rest of the position stays as the page has
    // it.
    TPositionInfo info = FPosition->GetInfo();
    info.Width = size.cx;
    info.Height = size.cy;
    FPosition->SetInfo(info);
}

TImagePickOutcome TfrmIllustProperty::SelectClick() {
    const TImagePickOutcome out = FTransparent->Reselect(FPhoto);
    if (out.PickerOK) SetModalResult(mrOk);
    return out;
}

// Needs LoadFromObject first, for FPhoto and FData. Anything but a photo gets the picker alone. A
// photo without a picture gets the picker first: if it is still empty the result is false, and a
// picker OK gives true without opening the pages. A photo that already has a picture goes straight
// to the pages.
bool TfrmIllustProperty::Execute() {
    if (!FPhoto) return SelectClick().PickerOK;
    bool pickerOK = false;
    if (FData->IsEmpty()) pickerOK = SelectClick().PickerOK;
    if (FData->IsEmpty()) return false;
    if (pickerOK) return true;
    return TPropertyForm::Execute();
}

void TfrmIllustProperty::StoreToObject(TLabelObject* Obj) {
    auto* image = dynamic_cast<TLOImage*>(Obj);
    if (!image) return;
    WritePositionInfo(image, FPosition->GetInfo());
    image->SetImageData(FData.get());
    image->SetFramePicture(FClip->GetFramePicture());
    image->SetAlphaFrame(FClip->AlphaFrame());
    image->SetImageSource(TImageSource(FTransparent->SourceKind()));
}

// TLOImage is the type that LoadFromObject and StoreToObject accept; with another they return
// without doing anything, so the two template arguments belong together.
bool TDOImageEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    return EditInDialog<TLOImage, TfrmIllustProperty>(Obj, Cancelled, PropertyDialogOwner,
                                                      TRecordTime::BeforeDialog);
}

} // namespace pemtrix
