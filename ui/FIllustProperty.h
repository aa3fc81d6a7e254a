// The picture dialog ("イラストの設定", "写真の設定" for a calendar photo): the picture with its
// transparent colour, its clip with the photo frame, and its effects on a private image data, and
// the position; and its designer.
// An illustration goes straight to its picker; a calendar photo without a picture too.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"
#include "ui/FTransparentEditor.h"

#include <memory>

class QPushButton;

namespace pemtrix {

class TBroadcastCatcher;
class TImageData;
class TLOImage;
class TfrmClipEditor;
class TfrmEffectEditor;
class TfrmPosition;
class TfrmTransparentEditor;

class TfrmIllustProperty : public TPropertyForm {
public:
    explicit TfrmIllustProperty(QWidget* Parent = nullptr);
    ~TfrmIllustProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    // The guarded run: the picker first where the object asks for it.
    bool Execute() override;
    static bool IsCalendarPhoto(TLabelObject* Obj);
    void UpdateTabs();
    void FitSizeToImage();
    // "再選択...": the picker by kind; a picker ending with OK ends the dialog with OK.
    TImagePickOutcome SelectClick();

    TImageData* ImageData() const { return FData.get(); }
    TfrmTransparentEditor* TransparentPage() const { return FTransparent; }
    TfrmClipEditor* ClipPage() const { return FClip; }
    TfrmEffectEditor* EffectPage() const { return FEffect; }
    TfrmPosition* PositionPage() const { return FPosition; }
    QPushButton* btnSelect() const { return FSelect; }

private:
    std::unique_ptr<TImageData> FData;
    std::unique_ptr<TBroadcastCatcher> FCatcher;
    TfrmTransparentEditor* FTransparent;
    TfrmClipEditor* FClip;
    TfrmEffectEditor* FEffect;
    TfrmPosition* FPosition;
    QPushButton* FSelect;
    TLOImage* FObject = nullptr;
    bool FPhoto = false;
    bool FChanged = false;
    bool FLoading = false;
};

class TDOImageEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
