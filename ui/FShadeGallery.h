// The shade gallery over "Data\Shade\Shade.dat": the frame gallery's browser with the figures'
// search IDs ("Data\Shade\Shade.ids") as captions and an ID search; and the shade figure selector
// "シェード図形の選択", which loads the chosen figure at OK.
#pragma once
#include "ui/FFrameGallery.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace pemtrix {

class TImageIDList;
class TPicture;
class TPictureEx;

class TfrmShadeGalleryBrowser : public TShadeListBrowser {
public:
    explicit TfrmShadeGalleryBrowser(QWidget* Owner);
    ~TfrmShadeGalleryBrowser() override;
    std::string GetSelectedShadeFile() { return GetSelectedFile(); }
    // "検索": selects the figure of the typed ID, or says that none has it.
    void SearchID();
    static void ResetSharedState();

    QWidget* pnlImageID() const { return FIDPanel; }
    QLineEdit* edtImageID() const { return FID; }
    QPushButton* btnImageID() const { return FIDButton; }

protected:
    void FillItems() override;

private:
    std::unique_ptr<TImageIDList> FIDs;
    QWidget* FIDPanel;
    QLineEdit* FID;
    QPushButton* FIDButton;
};

class TfrmShadeSelecter : public QDialog {
public:
    explicit TfrmShadeSelecter(QWidget* Parent = nullptr);
    ~TfrmShadeSelecter() override;
    // A picture with an image identity selects that file in the gallery.
    void SetPicture(TPicture* Picture);
    // After OK: the chosen figure.
    TPictureEx* Picture() const { return FPicture.get(); }
    // actOK: loads the selected figure and ends with OK; false (the dialog stays) when none is
    // selected or the file cannot be loaded.
    bool Accept();

    TfrmShadeGalleryBrowser* Gallery() const { return FGallery; }
    QPushButton* btnOK() const { return FOK; }

private:
    void UpdateActions();
    TfrmShadeGalleryBrowser* FGallery;
    std::unique_ptr<TPictureEx> FPicture;
    QPushButton *FOK, *FCancel;
};

// The selector run for a shade figure's mask (the shade-figure dialog's hook): on OK Picture takes
// the chosen figure; false when cancelled.
bool SelectShadeFigure(QWidget* Owner, TPicture* Picture);
// Runs the selector modally (replaced in tests).
std::function<int(QDialog&)>& ShadeDialogRunner();

} // namespace pemtrix
