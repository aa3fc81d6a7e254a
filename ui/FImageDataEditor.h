// The picture adjustment dialog of image fills ("イメージの画質調整"): the picture, clip and effect
// pages over a working copy of the image data, read by the caller after OK.
#pragma once
#include "ui/FPropertyFrame.h"

#include <memory>

namespace pemtrix {

class TBroadcastCatcher;
class TImageData;
class TfrmClipEditor;
class TfrmEffectEditor;
class TfrmTransparentEditor;

// The tab the dialog showed last, for the run.
int RememberedImageDataTab();

class TfrmImageDataEditor : public TPropertyForm {
public:
    explicit TfrmImageDataEditor(QWidget* Parent = nullptr);
    ~TfrmImageDataEditor() override;
    // The tile flag of the fill and whether the dialog was opened from a picker.
    void Configure(bool Tile, bool FromPicker);
    void SetImageData(TImageData* Data);
    TImageData* ImageData() const { return FData.get(); }
    // Chooses a picture first when the copy is empty; Cancel without showing when it stays empty.
    int Run();

    // Not an object dialog: the fill page reads the working copy.
    void LoadFromObject(TLabelObject*) override {}
    void StoreToObject(TLabelObject*) override {}

    TfrmTransparentEditor* TransparentPage() const { return FTransparent; }
    TfrmClipEditor* ClipPage() const { return FClip; }
    TfrmEffectEditor* EffectPage() const { return FEffect; }

private:
    void UpdateTabs();
    std::unique_ptr<TImageData> FData;
    std::unique_ptr<TBroadcastCatcher> FCatcher;
    TfrmTransparentEditor* FTransparent;
    TfrmClipEditor* FClip;
    TfrmEffectEditor* FEffect;
    bool FTile = false, FFromPicker = false, FTabsSet = false;
};

// Opens the dialog on a copy of Data; on OK Data takes the copy. True on OK.
bool EditImageData(QWidget* Owner, TImageData* Data, bool Tile);

} // namespace pemtrix
