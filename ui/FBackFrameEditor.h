// The frame page of the picture adjustment dialog ("フレーム"): a frame of "Data\BackGrnd\BackFram.dat"
// (always its first genre), turned by quarter turns, blended in a colour over the background fill at
// a ratio, previewed on the paper face. The host presets and reads back the frame picture, the colour
// and the ratio.
#pragma once
#include "ui/UBackFramePreview.h"
#include "ui/UFrameGallery.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace pemtrix {

class TBroadcastCatcher;
class TCustomImagePack;
class TExSpinEdit;
class TFaceInfo;
class TFileImagePack;
class TImageData;
class TPicture;
class TPictureEx;
class TfrmImageBrowser;

class TfrmBackFrameEditor : public QWidget {
public:
    explicit TfrmBackFrameEditor(QWidget* Parent = nullptr);
    ~TfrmBackFrameEditor() override;

    void SetFace(const TFaceInfo* Face);
    // Follows the image data (its changes reach the preview's fill).
    void SetImageData(TImageData* Data);
    void SetTile(bool Tile);
    void SetFramePicture(TPicture* Picture);
    TPictureEx* GetFramePicture() const { return FFrame.get(); }
    // Sets the colour and its swatch; the preview stays as it is.
    void SetFrameColor(TColor Color);
    TColor GetFrameColor() const { return FRules.FrameColor(); }
    void SetBlendRatio(int Percent);
    int GetBlendRatio() const { return FRules.BlendRatio(); }
    bool CanApply() const { return FRules.CanApply(); }
    int Rotation() const { return FRules.Rotation(); }

    // The browser's selection (or none) becomes the frame picture.
    void Choose();
    // "選択解除", "90ﾟ 回転", and a colour chosen in the popup.
    void ClearSelection();
    void Rotate();
    void ColorChosen(TColor Color);
    void UpdatePreview();

    const TShadeList* Catalogue() const { return FCatalogue.get(); }
    const std::vector<std::string>& Files() const { return FFiles; }
    bool WarningShown() const;
    TfrmImageBrowser* Browser() const { return FBrowser; }
    QCheckBox* cbShade() const { return FShade; }
    QPushButton* btnBlendCancel() const { return FClear; }
    QPushButton* btnRotato() const { return FRotate; }
    QToolButton* btnChangeColor() const { return FColorButton; }
    QSlider* tbBlend() const { return FBar; }
    TExSpinEdit* seBlend() const { return FEdit; }
    QLabel* ipEffect() const { return FPanel; }
    TBackFramePreview& Preview() { return FPreview; }
    // What the browser shows: the genre's frames, turned as the frame is.
    TCustomImagePack* MainPack() const { return FMainPack.get(); }

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void UpdateButtons();
    void ShowColorSwatch();
    void Refill();
    TBackFrameRules FRules;
    TBackFramePreview FPreview;
    std::unique_ptr<TShadeList> FCatalogue;
    std::unique_ptr<TFileImagePack> FFramePack;
    std::unique_ptr<TCustomImagePack> FMainPack;
    std::unique_ptr<TPictureEx> FFrame;
    std::unique_ptr<TBroadcastCatcher> FCatcher;
    // The rotation the browser's worker turns thumbnails by.
    std::atomic<int> FPackRotation{0};
    std::vector<std::string> FFiles;
    std::string FFolder;
    TImageData* FData = nullptr;
    bool FTile = false;
    bool FDirty = true, FShownOnce = false, FSettingRatio = false;
    TfrmImageBrowser* FBrowser = nullptr;
    QAction* FClick = nullptr;
    QWidget* FBrowserPanel = nullptr;
    QLabel* FWarning = nullptr;
    QLabel* FPanel = nullptr;
    QCheckBox* FShade = nullptr;
    QPushButton *FClear = nullptr, *FRotate = nullptr;
    QToolButton* FColorButton = nullptr;
    QSlider* FBar = nullptr;
    TExSpinEdit* FEdit = nullptr;
};

} // namespace pemtrix
