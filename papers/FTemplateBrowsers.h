// Choosing a document file, or one label of a document or template, by its preview: the browser
// of the documents of a folder, the browser of the template library for a face, the "ファイルを開く"
// dialog and the "テンプレートの選択" dialog. Both browsers dock the embedded thumbnail browser
// through its factory.
#pragma once
#include "document/UFaceInfo.h"
#include "papers/UTemplateList.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace pemtrix {

class TCustomImagePack;
class TDOList;
class THistoryManager;
class TImageBrowserOps;
class TPicture;

// The preview picture of an entry: white 100 x 100 for a blank entry, else the stored preview of
// its sheet and label (not read for version-2 entries when SkipVer2), else "VER1MARK".
void TemplateEntryPicture(const TTemplateInfo& Entry, bool SkipVer2, TPicture* Picture);
// The entry's sheet and label kept within what the file holds (0 when the file cannot say).
void ClampTemplateEntry(TTemplateInfo& Entry);

class TfrmLabelDataBrowser : public QWidget {
public:
    explicit TfrmLabelDataBrowser(QWidget* Owner);
    ~TfrmLabelDataBrowser() override;
    void SetWarningText(const std::vector<std::string>& Lines);
    void SetCompactMode();
    void SetDoubleClickAction(QAction* Action);
    void SetInitialEntry(const TTemplateInfo& Entry);
    bool HasSelection();
    TTemplateInfo* GetSelectedEntry();
    std::string GetItemFileName(int Index);
    void Rescan();
    // The folder chooser (empty: cancelled); the default is the non-native folder dialog.
    std::function<std::string(const std::string& Start)> ChooseFolder;

    QLineEdit* edtPath() const { return FPath; }
    QCheckBox* cbReport() const { return FReport; }
    QPushButton* btnReference() const { return FReference; }
    bool WarningShown() const;
    TImageBrowserOps* Browser() const { return FBrowser; }
    TTemplateList& List() { return FList; }
    THistoryManager* History() const { return FHistory; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Reference();
    TTemplateList FList;
    std::string FLastFolder;
    bool FCompact = false, FPainted = false, FHasInitial = false;
    TTemplateInfo FInitial;
    std::vector<std::string> FWarningLines;
    std::unique_ptr<TCustomImagePack> FPack;
    std::unique_ptr<class TComponent> FComponents;
    THistoryManager* FHistory = nullptr;
    TImageBrowserOps* FBrowser = nullptr;
    QLineEdit* FPath = nullptr;
    QPushButton* FReference = nullptr;
    QToolButton* FHistoryButton = nullptr;
    QMenu* FHistoryMenu = nullptr;
    QCheckBox* FReport = nullptr;
    QWidget* FViewGroup = nullptr;
    QButtonGroup* FSize = nullptr;
    QLabel* FWarning = nullptr;
    QWidget* FPanel = nullptr;
};

class TfrmTemplateBrowser : public QWidget {
public:
    explicit TfrmTemplateBrowser(QWidget* Owner);
    ~TfrmTemplateBrowser() override;
    void SetFace(const TFaceInfo& Face);
    void SetDoubleClickAction(QAction* Action);
    void SetInitialEntry(const TTemplateInfo& Entry);
    bool HasSelection();
    TTemplateInfo* GetSelectedEntry();
    bool SelectTemplate(const TTemplateInfo& Entry);
    void ShowGenre(int Genre);
    void SearchID();

    QComboBox* cmbGenre() const { return FGenre; }
    QLineEdit* edtImageID() const { return FID; }
    QPushButton* btnSearch() const { return FSearch; }
    QWidget* pnlImageID() const { return FIDPanel; }
    bool WarningShown() const;
    QString WarningText() const;
    TImageBrowserOps* Browser() const { return FBrowser; }
    TTemplateList& List() { return FList; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TTemplateGroup FGroup;
    TTemplateList FList;
    TFaceInfo FFace;
    std::unique_ptr<TImageIDList> FIDs;
    bool FPainted = false, FHasInitial = false;
    TTemplateInfo FInitial;
    std::unique_ptr<TCustomImagePack> FPack;
    TImageBrowserOps* FBrowser = nullptr;
    QComboBox* FGenre = nullptr;
    QWidget* FIDPanel = nullptr;
    QLineEdit* FID = nullptr;
    QPushButton* FSearch = nullptr;
    QLabel* FWarning = nullptr;
    QWidget* FPanel = nullptr;
};

// Last choices of the run.
TTemplateInfo& LastOpenChoice();
TTemplateInfo& LastTemplateChoice();
int& LastTemplateTab();
int& LastTemplateGenre();

class TfrmOpenFile : public QDialog {
public:
    explicit TfrmOpenFile(QWidget* Parent = nullptr);
    // The chosen file: its stored sheet in the thumbnail view, sheet 0 in the detailed view.
    const TTemplateInfo* GetTemplateInfo();
    TfrmLabelDataBrowser* Browser() const { return FBrowser; }
    QPushButton* btnOK() const { return FOK; }
    void OkClicked();

private:
    TfrmLabelDataBrowser* FBrowser;
    QPushButton* FOK;
    TTemplateInfo FChoice;
};

class TfrmTemplate2 : public QDialog {
public:
    explicit TfrmTemplate2(QWidget* Parent = nullptr);
    void SetFaceFilter(const TFaceInfo& Face);
    bool Prepared() const { return FPrepared; }
    // The chosen label's objects, front-most first (the caller owns them), and the rectangle of
    // the face they were made on; false without a choice.
    bool GetTemplateObjects(TDOList& Objects, TRect& FaceRect);
    TfrmTemplateBrowser* Templates() const { return FTemplates; }
    TfrmLabelDataBrowser* Files() const { return FFiles; }
    QTabBar* tabs() const { return FTabs; }
    QPushButton* btnOK() const { return FOK; }

private:
    TfrmTemplateBrowser* FTemplates;
    TfrmLabelDataBrowser* FFiles;
    QTabBar* FTabs;
    QStackedWidget* FPages;
    QPushButton* FOK;
    bool FPrepared = false;
};

} // namespace pemtrix
