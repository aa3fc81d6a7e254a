// The paper selection dialog "用紙の選択": the papers of the library sorted into genres and
// filtered by maker, group and a search text, a preview of the chosen paper with its decoration,
// its orientation, and on OK the question when the open document's labels will not fit.
#pragma once
#include "papers/UPaperSelectUtil.h"
#include "papers/UPrinterForm.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace pemtrix {

class TComponent;
class TframePaperSelectExFunc;
class TExPaperInfo;
class THistoryManager;
class TImagePaperInfo;
class TLabelData;
class TPaperInfo;
class TPaperSite;
class TPapersV2;

class TfrmPaperSelect : public QDialog {
public:
    // Over the library (the program's when none is given).
    explicit TfrmPaperSelect(QWidget* Parent = nullptr, TPapersV2* Library = nullptr);
    ~TfrmPaperSelect() override;

    // Selects the paper given (a copy is looked up or stored in the library).
    void SetPaper(TPaperInfo* Paper);
    // Remembers the document and selects its current sheet's paper.
    void SetLabelData(TLabelData* Document);
    bool CheckFit = false;
    bool SeparatelyDesign = false;

    // After OK: the selected library paper (owned by the library) with its orientation, and new
    // copies of its extra information (or none).
    TPaperInfo* GetSelectedPaper() const;
    std::unique_ptr<TExPaperInfo> GetSelectedExPaperInfo() const;
    std::unique_ptr<TImagePaperInfo> GetSelectedImagePaperInfo() const;

    // The genre list, the boxes and the list, for the commands and the tests.
    void SelectGenre(int Genre, bool Refill);
    void Search(const std::string& Text);
    void SortByColumn(int Column);
    void DeleteSelectedPaper();
    // "用紙編集" (IsNew false) and "新規登録": the paper editor over the selected paper; its result
    // is stored in the library and selected.
    void EditPaper(bool IsNew);
    TframePaperSelectExFunc* ExFunc() const { return FExFunc; }
    // Waits until the dialog is done, also while it steps aside for the paper editor.
    int exec() override;
    QTreeWidget* List() const { return FList; }
    QComboBox* Makers() const { return FMakers; }
    QComboBox* Groups() const { return FGroups; }
    TPaperSite* Preview() const { return FPreview; }
    QPushButton* Button(const char* Name) const;
    void accept() override;

private:
    void UpdateFilters(bool Refill);
    void RefreshPaperList();
    void SelectionChanged();
    void UpdateButtons();
    int SelectedIndex() const;
    void ShowGenreOfPaper(const TPaperInfo* Paper);
    int FindRow(const std::string& Name) const;
    int MapToLibraryPaper(TPaperInfo* Paper);
    std::vector<std::string> Global(const char* Name) const;

    TPapersV2* FLibrary;
    std::unique_ptr<TPapersUI> FModel;
    TPrinterForm FForms;
    TLabelData* FDocument = nullptr;
    std::unique_ptr<TComponent> FComponents;
    THistoryManager* FUsedPapers = nullptr;
    THistoryManager* FSearchHistory = nullptr;
    std::vector<std::string> FSearchKeys, FV1ToV2, FV2ToV3, FGroupMap;
    std::string FSearch;
    int FSortedColumn = -1;
    QListWidget* FGenres = nullptr;
    QComboBox *FMakers = nullptr, *FGroups = nullptr, *FSearchBox = nullptr;
    QGroupBox* FSearchFrame = nullptr;
    QTreeWidget* FList = nullptr;
    QWidget* FPreviewPanel = nullptr;
    TPaperSite* FPreview = nullptr;
    QRadioButton *FPortrait = nullptr, *FLandscape = nullptr;
    QCheckBox* FDefault = nullptr;
    TframePaperSelectExFunc* FExFunc = nullptr;
};

} // namespace pemtrix
