// The dialog of a Photo CD image placed into a document: colour depth, size, turn and mirrors with a
// live preview; OK takes the previewed picture.
#pragma once
#include "imaging/UPhotoCD.h"
#include "platform/controls/Controls.h"

#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace pemtrix {

class TImagePanel;
class TPicture;

class TfrmPhotoCD : public TForm {
    PEMTRIX_CLASS(TfrmPhotoCD, TForm)
public:
    explicit TfrmPhotoCD(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TfrmPhotoCD() override;
    void SetFileName(const std::string& fileName) { FFileName = fileName; }
    // The picture taken by OK; empty before.
    TPicture* Picture() const { return FPicture.get(); }
    TPCDAccess& Access() { return FAccess; }
    // How often the preview has been loaded from the image.
    int LoadCount() const { return FLoadCount; }

    // The choices as the library takes them.
    int ChosenFormat() const;
    int ChosenResolution() const;
    int ChosenTransform() const;
    // Opens the file when none is open (its own orientation shown) and updates the preview.
    void FormActivate();
    // Reloads the preview when a choice differs from the image's current one.
    void UpdatePreview();
    void btnOKClick();

    QGroupBox *rgColor, *rgSize, *gbOption, *gbSample;
    QButtonGroup *FColorButtons, *FSizeButtons;
    QComboBox* cmbRotate;
    QCheckBox *cbVert, *cbHorz;
    TImagePanel* ipnlView;
    QPushButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPCDAccess FAccess;
    std::unique_ptr<TPicture> FPicture;
    std::string FFileName;
    int FLoadCount = 0;
    bool FActivated = false;
};

// The dialog over the file: true with the picture in Into on OK.
bool RunPhotoCDDialog(QWidget* owner, const std::string& fileName, TPicture* into);

} // namespace pemtrix
