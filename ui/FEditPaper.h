// The paper editor: a wizard that registers a new paper (based on an existing one) or edits a
// paper of the library. The first page takes the name, group, maker and sheet size (and in the
// advanced mode the system flag and the purpose); the layout page chooses a grid of equal faces
// or free faces; the face page of that kind edits the faces. The first page owns the working
// copies and gives the results; the caller stores them in the library.
#pragma once
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPrinterForm.h"

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace pemtrix {

class TExSpinEdit;
class TPaperSite;
class TPapersV2;

// The layout page: a grid of equal faces or free faces.
class TfrmEditPaper20 : public QDialog {
public:
    explicit TfrmEditPaper20(QWidget* Parent = nullptr);
    void SetIsMatrix(bool Matrix);
    bool IsMatrix() const;
    QPushButton* Button(const char* Name) const;
    QRadioButton* MatrixRadio() const { return FMatrixRadio; }
    QRadioButton* FreeRadio() const { return FFreeRadio; }
    QToolButton* MatrixButton() const { return FMatrixButton; }
    QToolButton* FreeButton() const { return FFreeButton; }
    void reject() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QRadioButton *FMatrixRadio = nullptr, *FFreeRadio = nullptr;
    QToolButton *FMatrixButton = nullptr, *FFreeButton = nullptr;
};

class TfrmEditPaper10 : public QDialog {
public:
    // The printer's forms unless others are given.
    explicit TfrmEditPaper10(QWidget* Parent = nullptr, const TPrinterForm* Forms = nullptr);
    ~TfrmEditPaper10() override;

    // Loads the source paper and fills the page.
    void Setup(const TPaperInfo* Paper, TPapersV2* Library, bool IsNew);
    // The resulting paper and extra information, owned by the wizard.
    TPaperInfo* GetPaper() const;
    TExPaperInfo* GetExPaperInfo() const { return FEx.get(); }
    TImagePaperInfo* GetImagePaperInfo() const { return FImage.get(); }
    bool AdvancedMode() const { return FAdvanced; }
    bool IsMatrix() const { return FIsMatrix; }

    // "完了(&F)" and "次へ >".
    void Finish();
    void Next();
    QPushButton* Button(const char* Name) const;
    QLineEdit* PaperName() const { return FName; }
    QComboBox* Groups() const { return FGroups; }
    QComboBox* Makers() const { return FMakers; }
    QComboBox* Sheets() const { return FSheets; }
    QComboBox* Purposes() const { return FPurposes; }
    QLineEdit* PaperWidth() const;
    QLineEdit* PaperHeight() const;
    QCheckBox* ReadOnlyBox() const { return FReadOnly; }
    TPaperSite* Preview() const { return FPreview; }
    // Waits until the wizard is done, also while the first page steps aside for the others.
    int exec() override;

private:
    void ApplyPage();
    bool ValidatePage();
    void RunPages();
    void SizeChanged(bool Width);
    void SheetChosen(int Index);
    void SelectSheetOfSize();
    void ShowPreview();
    TPaperInfo* Working() const;

    std::unique_ptr<TMatrixPaperInfo> FMatrix;
    std::unique_ptr<TFreePaperInfo> FFree;
    bool FIsMatrix = true;
    std::unique_ptr<TExPaperInfo> FEx;
    std::unique_ptr<TImagePaperInfo> FImage;
    bool FAdvanced = false;
    bool FIsNew = false;
    TPapersV2* FLibrary = nullptr;
    TPrinterForm FForms;
    bool FUpdating = false;
    QLineEdit* FName = nullptr;
    QComboBox *FGroups = nullptr, *FMakers = nullptr, *FSheets = nullptr, *FPurposes = nullptr;
    TExSpinEdit *FWidth = nullptr, *FHeight = nullptr;
    QCheckBox* FReadOnly = nullptr;
    QLabel *FPurposeLabel = nullptr, *FGuide = nullptr, *FSource = nullptr;
    QWidget* FPreviewPanel = nullptr;
    TPaperSite* FPreview = nullptr;
};

} // namespace pemtrix
