/*
 * Edits a background object's fill picture through the picker dialog. Edit turns down any object
 * that is not a TLOBackImage, then gives RunPropertyEdit a factory for an adapter that fills the
 * dialog from the object, runs it and writes the result back. The adapter's static_casts rely on
 * that check.
 */
#include "ui/FBackGround2.h"

#include "document/objects/ULOBackImage.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "ui/FImagePickers.h"
#include "ui/FMain.h"
#include "ui/UPropertyEdit.h"

namespace pemtrix {

namespace {

// The background picker as a property dialog of the fill's picture.
class TBackgroundEdit final : public IPropertyDialog {
public:
    TBackgroundEdit() : FDialog(MainWindow) {}
    void LoadFromObject(TLabelObject* Obj) override {
        FDialog.SetPicture(static_cast<TLOBackImage*>(Obj)->FillColor()->ImageData()->Picture());
    }
    bool Execute() override {
        // A function set in PickerRunner() takes the place of the modal exec; either way only
        // QDialog::Accepted counts as success.
        return (PickerRunner() ? PickerRunner()(FDialog) : FDialog.exec()) == QDialog::Accepted;
    }
    void StoreToObject(TLabelObject* Obj) override {
        auto* Back = static_cast<TLOBackImage*>(Obj);
        // The result is built in a local fill and handed over by one SetFillColor. After clearing,
        // the tile flag stays as assigned from the object.
        TColorSpec Fill;
        Fill.Assign(Back->FillColor());
        TPictureEx* Picture = Fill.ImageData()->Picture();
        if (FDialog.Cleared()) {
            Picture->SetGraphic(nullptr);
            Picture->SetImageID("");
        } else {
            Picture->Assign(FDialog.Picture());
            Picture->SetImageID(FDialog.Picture()->ImageID());
            Fill.SetTile(FDialog.GetTile());
        }
        Fill.SetKind(cskBitmap);
        Back->SetFillColor(&Fill);
    }

private:
    TfrmBackground2 FDialog;
};

} // namespace

namespace FBackGround2 {

bool TDOImageEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    if (!dynamic_cast<TLOBackImage*>(Obj)) return false;
    RunPropertyEdit(Obj, Cancelled, [] { return std::make_unique<TBackgroundEdit>(); });
    return true;
}

} // namespace FBackGround2

void RegisterBackgroundDesigner() {
    DesignerList().Add(std::make_unique<FBackGround2::TDOImageEditor>());
}

} // namespace pemtrix
