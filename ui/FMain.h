// The main window: owner of the current document and of the one view it hosts, of the file and
// help menus the views show, of the status bar, and of the document commands (new, open, save,
// save as, export, print), the help commands and the start-up chooser.
#pragma once
#include "ui/UMainView.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QStatusBar;

namespace pemtrix {

class THistoryManager;
class TDropFile;
class TComponent;
class TLabelData;
class TBitmap;

class TfrmMain : public QMainWindow {
public:
    explicit TfrmMain(QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // ---- document commands ----
    // A new blank document on the default paper in the layout view (after the save question).
    void NewDocument();
    // Opens a document; an empty name asks for one first. True when a document was opened.
    bool OpenDocument(const std::string& FileName);
    void RunStartUpSelect();
    bool NewByWizard();
    bool ConfirmSave();
    bool IsModified();
    void StoreLayoutView();
    void BindLayoutView();
    bool CanSwitchView();
    void SetView(TMainView* View);
    void UpdateTitle();
    std::string FormatDocumentTitle(const std::string& Format);
    // The document's file ("" for a document never saved).
    const std::string& FileName() const { return FFileName; }
    TLabelData* Document() const { return FDocument.get(); }
    // The current face of the current sheet drawn at 100 % into a 24-bit bitmap.
    void RenderCurrentFace(TBitmap* Bitmap);

    // The splash has closed (or none was shown).
    bool SplashClosed() const { return FSplashClosed; }
    void SetSplashClosed(bool Value) { FSplashClosed = Value; }

    // The file chooser of "open" (empty: cancelled) and the start-up chooser (its choice); both
    // can be replaced, the defaults are the non-native file dialog and TfrmStartUpSelect.
    std::function<std::string()> OpenChooser;
    std::function<std::string(const std::string& Title, const std::string& Filter, int& FilterIndex)>
        SaveChooser;
    std::function<int()> StartUpChooser;
    // "Today" of the new-calendar wizard (none: the system's date), and the wizard itself: the
    // document it made, none when cancelled (the default runs TfrmWizBase).
    std::function<QDate()> WizardToday;
    std::function<std::unique_ptr<TLabelData>()> RunWizard;

    QAction* Action(const char* Name) const;
    QMenu* popupFile() const { return FPopupFile; }
    QMenu* popupHelp() const { return FPopupHelp; }
    QStatusBar* StatusBar() const;
    QWidget* FormPanel1() const { return FFormPanel; }
    TMainView* View() const { return FView; }
    THistoryManager* hmOpenFile() const { return FOpenHistory; }
    THistoryManager* hmFileFolder() const { return FFolderHistory; }

    // The process-wide move options' defaults and the advanced paper mode.
    static bool AdvancedPaperMode;

    // Runs the actions' handlers (also bound to the actions).
    void actSaveExecute();
    void actSaveAsExecute();
    void actExportExecute();
    void actSheetExecute();
    void actLayoutExecute();
    void actExitExecute();
    // The print dialog, then the print of the document under the busy popup.
    void actPrintExecute();
    // The printer set-up; a hosted layout view then follows the printer's printable area.
    void actPrinterSetupExecute();
    // Whether the current document is being printed (events that arrive meanwhile leave it alone).
    bool Printing() const;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void CreateActions();
    void CreateMenus();
    QAction* AddAction(const char* Name, const char* Caption, const QKeySequence& Shortcut = {});
    void UpdateMenus();
    void ShowUnavailableHelp();
    void DroppedFile(const std::string& Name);
    std::string DefaultOpenChooser();
    std::string DefaultSaveChooser(const std::string& Title, const std::string& Filter, int& FilterIndex);
    void AfterDocumentReplaced();
    void Adopt(std::unique_ptr<TLabelData> Document);
    void NotADocument(const std::string& Name);

    std::unique_ptr<TComponent> FComponents; // owner of the histories and the drop target
    THistoryManager* FOpenHistory = nullptr;
    THistoryManager* FFolderHistory = nullptr;
    TDropFile* FDropFile = nullptr;
    QWidget* FFormPanel = nullptr;
    QPointer<TMainView> FView;
    QMenu* FPopupFile = nullptr;
    QMenu* FPopupHelp = nullptr;
    QMenu* FMenuRecent = nullptr;
    std::string FFileName;
    std::string FDocumentFilter;
    bool FSplashClosed = true;
    std::unique_ptr<TLabelData> FDocument;
    int FOpenSheet = -1; // the sheet the open dialog chose
};

// The one main window while it exists.
extern TfrmMain* MainWindow;

// The zoom scales of the last closed layout view and sheet window (0: fit the page).
extern int LayoutViewScale;
extern int SheetViewScale;

// Fills the editor services of the start-up data module with the main window and its dialogs.
void RegisterEditorServices();

} // namespace pemtrix
