// The picture adjustment dialog of image fills ("イメージの画質調整"): the picture, clip and effect
// pages over a working copy of the image data, read by the caller after OK.
#pragma once
#include "ui/FPropertyFrame.h"

#include <memory>

namespace pemtrix {

class TBroadcastCatcher;
class TFaceInfo;
class TImageData;
class TfrmClipEditor;
class TPicture;
class TPictureEx;
class TfrmBackFrameEditor;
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
    // With the paper face the picture fills: the frame page previews on it.
    void Configure(const TFaceInfo* Face, bool Tile, bool FromPicker);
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
    TfrmBackFrameEditor* FramePage() const { return FFrame; }

    // The frame page's values, preset before the run and read after OK.
    TPictureEx* GetFramePicture() const;
    TColor GetFrameColor() const;
    int GetBlendRatio() const;
    void SetFramePicture(TPicture* Picture);
    void SetFrameColor(TColor Color);
    void SetBlendRatio(int Percent);

private:
    void UpdateTabs();
    std::unique_ptr<TImageData> FData;
    std::unique_ptr<TBroadcastCatcher> FCatcher;
    TfrmTransparentEditor* FTransparent;
    TfrmClipEditor* FClip;
    TfrmEffectEditor* FEffect;
    TfrmBackFrameEditor* FFrame;
    bool FTile = false, FFromPicker = false, FTabsSet = false, FHasFace = false;
};

// Opens the dialog on a copy of Data; on OK Data takes the copy. True on OK.
bool EditImageData(QWidget* Owner, TImageData* Data, bool Tile);

} // namespace pemtrix
