// The picture page ("イメージ"): the picture of an image data with its transparent colour, picked
// from the picture with the dropper, and the button that chooses the picture again.
#pragma once
#include "platform/graphics/Color.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace pemtrix {

class TBroadcastCatcher;
class TImageData;

// What a picker run gave: whether a picture was chosen into the image data, the source it came
// from, and whether the picker itself ended with OK.
struct TImagePickOutcome {
    bool Chosen = false;
    int SourceKind = 0;
    bool PickerOK = false;
};
// The picker of a picture by kind (2 illustration, 4 photo, ...), with the picture-adjustment
// choice when WithEffect; filled by the pickers' module.
using TImagePickHook =
    std::function<TImagePickOutcome(TImageData* Data, int PickerKind, int SourceKind, bool WithEffect)>;
TImagePickHook& ImagePickHook();

// The dropper cursor of the picture panel (drawn by the program, hot spot at the tip).
QCursor SpuitCursor();

// The picture panel: the picture fitted and centred; a press, and moves while pressed, report the
// picture pixel under the mouse.
class TPicturePanel : public QWidget {
public:
    explicit TPicturePanel(QWidget* Parent = nullptr);
    void SetImage(const QImage& Image);
    const QImage& Image() const { return FImage; }
    // Where the picture is drawn, in panel coordinates.
    QRect DrawnRect() const;
    // The picture pixel under panel point P; false outside the drawn picture.
    bool PixelAt(QPoint P, QPoint& Pixel) const;
    std::function<void(QPoint Pixel)> OnPick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    QImage FImage;
};

class TfrmTransparentEditor : public QWidget {
public:
    explicit TfrmTransparentEditor(QWidget* Parent = nullptr);
    ~TfrmTransparentEditor() override;
    void SetImageData(TImageData* Data);
    // Kind 3 hides "再選択...".
    void SetPickerKind(int Kind);
    int PickerKind() const { return FPickerKind; }
    int SourceKind() const { return FSourceKind; }
    void SetSourceKind(int Kind) { FSourceKind = Kind; }
    void SetTransparencyVisible(bool Visible);
    bool GetTransparencyVisible() const;
    // Chooses the picture again through the picker hook (without one: nothing chosen).
    TImagePickOutcome Reselect(bool WithEffect = false);
    // "再選択..." shows: a picker is there and the kind is not 3.
    bool SelectShown() const;

    TPicturePanel* ipImage() const { return FPanel; }
    QCheckBox* chkTransparent() const { return FCheck; }
    QLabel* shpColor() const { return FSwatch; }
    QPushButton* btnSelect() const { return FSelect; }
    TColor SwatchColor() const { return FSwatchColor; }

private:
    void PictureReplaced();
    void Changed();
    void ShowSwatch(TColor C);
    void UpdateSelectButton();
    TImageData* FData = nullptr;
    std::unique_ptr<TBroadcastCatcher> FReplaced, FChanged;
    TPicturePanel* FPanel;
    QCheckBox* FCheck;
    QLabel* FSwatch;
    QPushButton* FSelect;
    TColor FSwatchColor = 0xFFFFFF;
    int FPickerKind = 0, FSourceKind = 0;
    bool FTransparencyVisible = true;
    bool FUpdating = false;
};

} // namespace pemtrix
