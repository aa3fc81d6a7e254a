// The last page of the paper editor: the faces of a grid paper (equal faces in rows and
// columns) or of a free paper (faces placed one by one with the mouse or by numbers), with a live
// preview, the check of the faces before the page finishes, and in the advanced mode the paper's
// pattern (the decoration objects of an image paper, taken from a document).
#pragma once
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pemtrix {

class TDrawSite;
class TExSpinEdit;
class TLOFace;
class TPapersV2;

// What both face pages share: the copies they edit, the captions, the pattern buttons, the
// preview panel and the page buttons.
class TFacePage : public QDialog {
public:
    explicit TFacePage(QWidget* Parent);
    ~TFacePage() override;

    // Shows the pattern buttons and the purpose caption only when set.
    void SetAdvanced(bool Advanced);
    // A copy of the image-paper information; its objects are shown in the advanced mode.
    void SetImagePaper(const TImagePaperInfo* Info);
    void SetCaptions(const std::string& PaperName, const std::string& SheetName, const std::string& Purpose);
    TImagePaperInfo* GetImagePaper() const { return FImage.get(); }
    virtual TPaperInfo* GetPaperInfo() const = 0;

    QPushButton* Button(const char* Name) const;
    QComboBox* Purposes() const { return FPurposes; }
    QComboBox* Shapes() const { return FShapes; }
    TDrawSite* Site() const { return FSite; }
    QLineEdit* Field(const char* Name) const;
    // The pattern from a document file chosen by the user, or none.
    void AddPattern();
    void DeletePattern();
    // Checks the faces and ends with Finish when they may be kept.
    void Finish();
    // Escape and the window's close button cancel the page.
    void reject() override;

protected:
    void BuildPage(const char* Title);
    // The purpose box from the library, the shape box for a purpose and a shape to keep.
    void FillPurposes(const std::string& PurposeID);
    void FillShapes(const std::string& PurposeID, TFaceShape Keep);
    TFaceShape ChosenShape() const;
    std::string ChosenPurposeID() const;
    void ShowShapeFields(TFaceShape Shape);
    // The site fitted into the preview panel, shrunk by 2 pixels on each side, and centred.
    void LayoutPreview();
    void ShowPatternObjects();
    virtual void PrepareFinish() {}
    virtual void SelectFace(int) {}
    virtual void PatternChanged() {}
    TExSpinEdit* AddField(const char* Name, const char* Caption, int Min, int Max, int Ratio = 10);
    TExSpinEdit* Spin(const char* Name) const;

    TPapersV2* FLibrary = nullptr;
    std::unique_ptr<TImagePaperInfo> FImage;
    bool FAdvanced = false;
    bool FUpdating = false;
    QWidget* FFields = nullptr;
    QComboBox *FPurposes = nullptr, *FShapes = nullptr;
    QWidget* FPanel = nullptr;
    TDrawSite* FSite = nullptr;
    QLabel *FPaperCaption = nullptr, *FSheetCaption = nullptr, *FPurposeCaption = nullptr;
    std::vector<std::pair<QLabel*, TExSpinEdit*>> FFieldRows;
    std::vector<std::string> FFieldNames;
};

// The faces of a grid paper.
class TfrmEditPaper30 : public TFacePage {
public:
    explicit TfrmEditPaper30(QWidget* Parent = nullptr);
    // A copy of the paper, upright; a paper without faces gets the default grid.
    void Setup(const TMatrixPaperInfo* Paper, TPapersV2* Library);
    TMatrixPaperInfo* GetPaper() const { return FPaper.get(); }
    TPaperInfo* GetPaperInfo() const override { return FPaper.get(); }

private:
    void ShowValues();
    void FieldChanged(TExSpinEdit* Field, const std::string& Name);
    void PaintFaces();
    std::unique_ptr<TMatrixPaperInfo> FPaper;
};

// The faces of a free paper, each a face object on the site.
class TfrmEditPaper40 : public TFacePage {
public:
    explicit TfrmEditPaper40(QWidget* Parent = nullptr);
    ~TfrmEditPaper40() override;
    // A copy of the paper, upright; a paper without faces gets one default face.
    void Setup(const TFreePaperInfo* Paper, TPapersV2* Library);
    TFreePaperInfo* GetPaper() const { return FPaper.get(); }
    TPaperInfo* GetPaperInfo() const override { return FPaper.get(); }
    int CurrentFace() const { return FCurrent; }
    int FaceCount() const;
    TLOFace* Face(int Index) const;
    void AddFace();
    void DeleteFace();
    QCheckBox* NoMouseMove() const { return FNoMove; }

protected:
    void done(int Result) override;

private:
    void PrepareFinish() override;
    void SelectFace(int Index) override;
    void PatternChanged() override;
    void ShowFace();
    void FieldChanged();
    void DragEnded();
    TLOFace* NewFace(const TRect& Rect);
    std::unique_ptr<TFreePaperInfo> FPaper;
    int FCurrent = 0;
    bool FWasRecording = true;
    QCheckBox* FNoMove = nullptr;
};

} // namespace pemtrix
