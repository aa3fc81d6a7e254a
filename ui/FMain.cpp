/*
 * Runs the editor's main window, which owns the open document and shows it through one view at a
 * time, the label layout or the sheet. Menu actions, dropped files and the start-up chooser lead
 * to the same few commands. A new or opened document first passes ConfirmSave, then Adopt swaps it
 * in and AfterDocumentReplaced builds a fresh layout view. Edits can sit in the layout view before
 * they reach the document, so saving, exporting, printing and switching views store them first.
 * The rest of the program reaches the window through the services registered at the end.
 */
#include "ui/FMain.h"

#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "document/ULabelData.h"
#include "document/UVer2Converter.h"
#include "framework/DMain.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UCoordUtil.h"
#include "framework/UDropFile.h"
#include "framework/UHistoryManager.h"
#include "framework/UMiscUtils.h"
#include "framework/UScaler.h"
#include "framework/USupportUtil.h"
#include "imaging/UPictureEX.h"
#include "papers/FPrintPaper.h"
#include "papers/FPrinterSetup.h"
#include "papers/FPrinting.h"
#include "papers/FTemplateBrowsers.h"
#include "papers/FWaitPrintJob.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPapers.h"
#include "papers/UPapersServices.h"
#include "papers/UPrintSite.h"
#include "platform/base/DateUtils.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FEnvironment.h"
#include "ui/FLayout.h"
#include "ui/FSheet.h"
#include "ui/FStartUpSelect.h"
#include "ui/FUpdateDataInfo.h"
#include "ui/FWizard.h"
#include "ui/UMainDialogs.h"
#include "ui/UMainRules.h"
#include "ui/UPaperChange.h"
#include "ui/UTemplateCommand.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pemtrix {

// Set by the constructor and cleared by the destructor. Code that may run without a window tests
// it for null.
TfrmMain* MainWindow = nullptr;
// Both scales go back to 0 whenever a document is replaced.
int LayoutViewScale = 0;
int SheetViewScale = 0;
// Static, so the choice belongs to the program run and not to one window; the menu's check mark is
// set from it.
bool TfrmMain::AdvancedPaperMode = false;

namespace {

// The built-in web addresses; the registration page's is the default of "RegistrationURL".
constexpr const char* kHomepageURL = "https://www.example.com/pemtrix/";
constexpr const char* kRegistrationURL = "https://www.example.com/pemtrix/register/";

std::string S(const QString& Text) {
    return Text.toStdString();
}

// The face of the current sheet that a view shows: its geometry, and its objects (bottom-most
// first, with their pictures) handed to the caller.
void CurrentFace(TLabelData* Document, TFaceInfo& Face) {
    // A paper of another class, or one without faces, leaves Face as the caller made it. Otherwise
    // the label number is held within the faces: with 10 faces, label 12 gives face 9 and label -1
    // gives face 0.
    auto* Paper = dynamic_cast<TPaperInfo*>(Document->GetPaperInfo());
    if (Paper && Paper->GetFaceCount() > 0)
        GetFaceInfo(Paper, std::clamp(Document->CurrentLabelNo(), 0, Paper->GetFaceCount() - 1), Face);
}

// Loads the current label's objects through a plain pointer list, then hands each pointer to the
// owned list in the same order, which keeps the bottom-most object first.
TOwnedDOList CurrentFaceObjects(TLabelData* Document) {
    TDOList List;
    Document->LoadLabelObjects(Document->CurrentLabelNo(), List, true);
    TOwnedDOList Objects;
    for (TDrawObject* Object : List.Vector()) Objects.emplace_back(Object);
    return Objects;
}

} // namespace

TfrmMain::TfrmMain(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName("frmMain");
    MainWindow = this;
    setAcceptDrops(true);
    FComponents = std::make_unique<TComponent>(nullptr);
    QApplication::setEffectEnabled(Qt::UI_General, ReadSettingBool(kSettingShowHint, kDefaultShowHint));
    TEnvironmentRules::ApplyShowHint(ReadSettingBool(kSettingShowHint, kDefaultShowHint));
    setWindowTitle(QString::fromStdString(ApplicationTitle()));
    // The splash stays up while start-up goes on; the chooser waits for it to close.
    FSplashClosed = false;
    // The window may be destroyed before the splash closes, so the callback holds a QPointer,
    // which turns null by then. The flag is cleared before this call, so a callback that came at
    // once would not be overwritten.
    ShowSplashWindow(this, [Self = QPointer<TfrmMain>(this)] {
        if (Self) Self->SetSplashClosed(true);
    });

    FFormPanel = new QWidget(this);
    FFormPanel->setObjectName("FormPanel1");
    auto* PanelLayout = new QVBoxLayout(FFormPanel);
    PanelLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(FFormPanel);
    auto* Bar = new QStatusBar(this);
    Bar->setObjectName("StatusBar");
    setStatusBar(Bar);

    // The order matters: CreateMenus finds the actions by name, and the history below needs the
    // recent files menu that CreateMenus makes.
    CreateActions();
    CreateMenus();

    FOpenHistory = new THistoryManager(FComponents.get());
    FOpenHistory->SetName("hmOpenFile");
    FOpenHistory->SetRegistryKey("$(OpenFileHistory)");
    FOpenHistory->SetUseAccelerator(true);
    FOpenHistory->SetClearHistoryCaption("履歴の消去");
    auto* History1 = FMenuRecent->addAction("History1");
    History1->setObjectName("History1");
    FOpenHistory->SetMenuItem(History1);
    FOpenHistory->OnMenuClick = [this](TObject*, const std::string& Entry) { OpenDocument(Entry); };
    FFolderHistory = new THistoryManager(FComponents.get());
    FFolderHistory->SetName("hmFileFolder");
    FFolderHistory->SetRegistryKey("$(LabelDataHistory)");
    FFolderHistory->SetUseAccelerator(true);
    FFolderHistory->SetClearHistoryCaption("履歴の消去");

    FDropFile = new TDropFile(FComponents.get());
    FDropFile->SetName("DropFile1");
    FDropFile->SetOneFileOnly(true);
    FDropFile->SetTargetWindow(this);
    // One file at a time is taken; an empty list does nothing.
    FDropFile->OnDrop = [this](TObject*) {
        if (FDropFile->Files()->Count() > 0) DroppedFile(FDropFile->Files()->Strings(0));
    };

    // Comes after the actions and history managers are made, because their captions and registry
    // keys still hold macros such as "$(AppName)" and "$(OpenFileHistory)".
    ExpandObjectTreeMacros(this);
    ExpandComponentMacros(FComponents.get());
    RestoreFormPlacement(this, 800, 600);
    FDocumentFilter = TMainRules::DocumentFilter(ExpandMacros("$(OpenDataFilter)"), ApplicationTitle());
    // The print dialog's set-up button runs this window's printer set-up.
    PrinterSetupAction() = [](QWidget*) {
        // Looks the window up when the button is pressed and captures nothing, so the action never
        // holds a pointer to a destroyed window.
        if (MainWindow) MainWindow->actPrinterSetupExecute();
    };
}

TfrmMain::~TfrmMain() {
    // A window that is no longer the main one must not clear the pointer or the set-up action of
    // its successor. The action goes back to a form that needs no main window.
    if (MainWindow == this) {
        MainWindow = nullptr;
        PrinterSetupAction() = [](QWidget* Owner) { RunPrinterSetup(Owner); };
    }
    // The view goes before the document because it works on the document's objects.
    delete FView;
    FDocument.reset();
}

// The object name is the key by which Action() finds the action again, so it must be unique among
// the window's actions. Adding the action to the window makes its shortcut work while no menu is
// open.
QAction* TfrmMain::AddAction(const char* Name, const char* Caption, const QKeySequence& Shortcut) {
    auto* A = new QAction(QString::fromUtf8(Caption), this);
    A->setObjectName(Name);
    if (!Shortcut.isEmpty()) {
        A->setShortcut(Shortcut);
        A->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(A);
    return A;
}

// Name must be one given to AddAction: any other gives null, and the callers use the result
// without a test.
QAction* TfrmMain::Action(const char* Name) const {
    return findChild<QAction*>(Name, Qt::FindDirectChildrenOnly);
}

QStatusBar* TfrmMain::StatusBar() const {
    return QMainWindow::statusBar();
}

void TfrmMain::CreateActions() {
    // Goes through the wizard's action and not straight to NewByWizard, so the wizard's action
    // must exist under that name when this one is triggered.
    connect(AddAction("actNew", "新規作成(&N)...", QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered,
            this, [this] { Action("actNewWizard")->trigger(); });
    connect(AddAction("actNewWizard", "actNewWizard"), &QAction::triggered, this, [this] { NewByWizard(); });
    connect(AddAction("actOpen", "開く(&O)...", QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            this, [this] { OpenDocument(""); });
    connect(AddAction("actSave", "保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered, this,
            [this] { actSaveExecute(); });
    connect(AddAction("actSaveAs", "名前を付けて保存(&A)..."), &QAction::triggered, this,
            [this] { actSaveAsExecute(); });
    connect(AddAction("actExport", "他形式保存(&H)..."), &QAction::triggered, this,
            [this] { actExportExecute(); });
    connect(AddAction("actTemplate", "ラベルテンプレートの呼び出し(&T)..."), &QAction::triggered, this,
            [this] { CallTemplate(this); });
    // The data module shows the dialog when there is one; without it the dialog opens directly on
    // this window.
    connect(AddAction("actEnvironment", "環境設定(&E)..."), &QAction::triggered, this, [this] {
        if (TdataMain* M = dataMain())
            M->ShowEnvironmentDialog(false);
        else
            ShowEnvironmentDialog(this, false);
    });
    connect(AddAction("actPrinterSetup", "プリンタ設定(&R)..."), &QAction::triggered, this,
            [this] { actPrinterSetupExecute(); });
    connect(AddAction("actPrint", "印刷(&P)...", QKeySequence(Qt::CTRL | Qt::Key_P)), &QAction::triggered,
            this, [this] { actPrintExecute(); });
    connect(AddAction("actExit", "$(AppName)の終了(&X)"), &QAction::triggered, this,
            [this] { actExitExecute(); });
    connect(AddAction("actSheet", "ラベルシート表示(&S)"), &QAction::triggered, this,
            [this] { actSheetExecute(); });
    connect(AddAction("actLayout", "ラベル表示(&L)"), &QAction::triggered, this,
            [this] { actLayoutExecute(); });
    connect(AddAction("actChangePaper", "用紙の変更(&P)..."), &QAction::triggered, this,
            [this] { ChangeDocumentPaper(this); });
    connect(AddAction("actHelp", "$(AppName)の使い方(&C)"), &QAction::triggered, this,
            [this] { ShowUnavailableHelp(); });
    connect(AddAction("actHomepage", "Tessalineのホームページ(&H)"), &QAction::triggered, this,
            [this] { OpenURL(this, kHomepageURL); });
    connect(AddAction("actUserRegist", "インターネットユーザー登録(&R)"), &QAction::triggered, this,
            [this] { OpenURL(this, ReadSettingString("RegistrationURL", kRegistrationURL)); });
    // The callback repaints a layout view, so that changed holidays show at once. It looks at
    // FView when it runs, since the view may have been switched meanwhile.
    connect(AddAction("actUpdataDataInfo", "休日情報の自動更新(&U)..."), &QAction::triggered, this, [this] {
        ExecuteHolidayUpdate(this, [this] {
            if (FView && FView->IsLayoutView()) FView->update();
        });
    });
    connect(AddAction("actAbout", "バージョン情報(&A)..."), &QAction::triggered, this, [this] {
        // The keys are read at the moment of the command; the box gets true only when Shift and
        // Ctrl are both down.
        const auto Held = QGuiApplication::queryKeyboardModifiers();
        ShowAboutBox(this, (Held & Qt::ShiftModifier) && (Held & Qt::ControlModifier));
    });
    auto* Advanced = AddAction("actAdvancedPaper", "用紙選択機能の拡張");
    Advanced->setCheckable(true);
    connect(Advanced, &QAction::triggered, this, [](bool On) { AdvancedPaperMode = On; });
    connect(AddAction("actAdvancedURL", "休日更新情報のURL変更..."), &QAction::triggered, this,
            [this] { ExecuteUpdaterURLEdit(this); });
}

void TfrmMain::CreateMenus() {
    FPopupFile = new QMenu(this);
    FPopupFile->setObjectName("popupFile");
    FPopupFile->addAction(Action("actNew"));
    FPopupFile->addAction(Action("actOpen"));
    FMenuRecent = FPopupFile->addMenu(QString::fromUtf8("最近使ったファイル(&D)"));
    FMenuRecent->setObjectName("menuRecent");
    FPopupFile->addAction(Action("actSave"));
    FPopupFile->addSeparator();
    FPopupFile->addAction(Action("actSaveAs"));
    FPopupFile->addAction(Action("actExport"));
    FPopupFile->addSeparator();
    FPopupFile->addAction(Action("actEnvironment"));
    FPopupFile->addSeparator();
    FPopupFile->addAction(Action("actPrinterSetup"));
    FPopupFile->addAction(Action("actPrint"));
    FPopupFile->addSeparator();
    FPopupFile->addAction(Action("actExit"));
    FPopupHelp = new QMenu(this);
    FPopupHelp->setObjectName("popupHelp");
    for (const char* Name : {"actHelp", "actHomepage", "actUserRegist"}) FPopupHelp->addAction(Action(Name));
    FPopupHelp->addSeparator();
    // The two advanced entries are always in the menu; UpdateMenus shows or hides them.
    for (const char* Name : {"actUpdataDataInfo", "actAbout", "actAdvancedPaper", "actAdvancedURL"})
        FPopupHelp->addAction(Action(Name));
    // Both menus are brought up to date just before they open, so changes to the history or the
    // settings need not notify them.
    connect(FPopupFile, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    connect(FPopupHelp, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
}

void TfrmMain::UpdateMenus() {
    const TMenuState M = TMainRules::MenuState(
        FOpenHistory->GetItems()->Count(), ReadSettingBool("EnableSpecialMenu", false), AdvancedPaperMode);
    FMenuRecent->setEnabled(M.RecentEnabled);
    Action("actAdvancedPaper")->setVisible(M.AdvancedVisible);
    Action("actAdvancedURL")->setVisible(M.AdvancedVisible);
    Action("actAdvancedPaper")->setChecked(M.AdvancedPaperChecked);
}

void TfrmMain::ShowUnavailableHelp() {
    AppInform(HelpUnavailableMessage());
}

// ---- views ----------------------------------------------------------------------------------------

bool TfrmMain::CanSwitchView() {
    // Without a view there is nothing to lose and the switch is allowed; otherwise the view itself
    // decides.
    return !FView || FView->CanClose();
}

// Brings edits held in the layout view into the document. It does nothing without a view or with
// the sheet view, so callers need not test first.
void TfrmMain::StoreLayoutView() {
    if (FView && FView->IsLayoutView()) FView->StoreToDocument();
}

void TfrmMain::BindLayoutView() {
    if (FView && FView->IsLayoutView()) FView->BindDocument();
}

// Takes a view that is already built but not yet bound. The old view's edits are stored first and
// the new one is bound last, so the new view starts from the current document.
void TfrmMain::SetView(TMainView* View) {
    StoreLayoutView();
    if (FView) {
        FView->hide();
        // Deletion waits for the event loop, so a switch started from the old view's own code can
        // still return into it. It is hidden and taken out of the layout because it lives on until
        // then.
        FView->deleteLater();
        FFormPanel->layout()->removeWidget(FView);
    }
    FView = View;
    FFormPanel->layout()->addWidget(View);
    View->show();
    BindLayoutView();
}

void TfrmMain::actSheetExecute() {
    if (!CanSwitchView()) return;
    auto* Sheet = new TfrmSheet(this, FFormPanel);
    SetView(Sheet);
    // SetView binds layout views only, so the sheet view is given its document here.
    Sheet->ShowDocument(FDocument.get());
}

void TfrmMain::actLayoutExecute() {
    if (!CanSwitchView()) return;
    SetView(new TfrmLayout(this, FFormPanel));
}

// ---- document -------------------------------------------------------------------------------------

bool TfrmMain::IsModified() {
    // Counts edits still held in the layout view as well as the document's own flag; testing the
    // document alone would miss changes not yet stored.
    return (FDocument && FDocument->IsModified()) || (FView && FView->IsLayoutView() && FView->IsModified());
}

// Hands the rule the test, the question and the save as callbacks. False means the caller must
// stop, which keeps the open document in place.
bool TfrmMain::ConfirmSave() {
    return TMainRules::ConfirmSave([this] { return IsModified(); }, [] { return TMainRules::AskSave(); },
                                   [this] { actSaveExecute(); });
}

// Call it after Adopt and after FFileName is set: the title is built from the name, and the new
// layout view from the document.
void TfrmMain::AfterDocumentReplaced() {
    UpdateTitle();
    if (FView && FView->IsLayoutView()) FView->ClearModified();
    LayoutViewScale = SheetViewScale = 0;
    // Sheet documents open in the layout view until the sheet window exists.
    actLayoutExecute();
    // Cleared again because building the view may have set them; both are 0 on return either way.
    LayoutViewScale = SheetViewScale = 0;
}

// Takes ownership of the new document, which must not be null. The caller has already asked about
// unsaved changes: the old view is dropped here without storing its edits.
void TfrmMain::Adopt(std::unique_ptr<TLabelData> Document) {
    // The view lets go of the old document's objects before it goes.
    if (FView) {
        FView->hide();
        FFormPanel->layout()->removeWidget(FView);
        // Deleted at once, unlike in SetView, because the document it points into is destroyed by
        // the assignment below.
        delete FView;
    }
    FDocument = std::move(Document);
    FDocument->SetModified(false);
}

void TfrmMain::NewDocument() {
    if (!ConfirmSave()) return;
    TPapersV2* Papers = ApplicationPapers();
    std::unique_ptr<TPaperInfo> Paper;
    std::unique_ptr<TExtraPaperInfo> Extra, Images;
    if (Papers && Papers->GetCount() > 0) {
        std::vector<std::string> Names;
        for (int i = 0; i < Papers->GetCount(); ++i) Names.push_back(Papers->GetPaper(i)->PaperName());
        // The paper named in the settings is looked up among the names gathered above, whose order
        // matches the paper indexes, so the result can go straight to GetPaper.
        TPaperInfo* Chosen =
            Papers->GetPaper(TMainRules::DefaultPaperIndex(Names, ReadSettingString(kSettingPaperName, "")));
        // Works on a clone, so that setting the orientation below leaves the paper in the shared
        // list unchanged.
        Paper = ClonePaper(Chosen);
        Extra = Papers->GetExtraPaperInfo("ExtraInfos", Chosen->PaperName());
        Images = Papers->GetExtraPaperInfo("PaperImages", Chosen->PaperName());
    } else {
        Paper = MakeDefaultPaper();
    }
    Paper->SetLandscape(ReadSettingBool(kSettingLandscape, kDefaultLandscape));
    // Free paper is always designed label by label; for other papers the setting decides.
    const bool Separately =
        dynamic_cast<TFreePaperInfo*>(Paper.get()) ? true : ReadSettingBool(kSettingDesign, kDefaultDesign);
    auto Document = std::make_unique<TLabelData>(nullptr);
    Document->SetPaperInfo(Paper.get());
    Document->SetSeparatelyDesign(Separately);
    if (Images) Document->SetImagePaperInfo(Images.get());
    if (Extra) Document->SetExPaperInfo(Extra.get());
    // Without a name the first save asks for one. It is cleared before AfterDocumentReplaced,
    // which puts the name in the title.
    FFileName.clear();
    Adopt(std::move(Document));
    AfterDocumentReplaced();
}

// Returns true only when a new document is in place. A refused save question, a cancelled wizard
// or an empty result leaves the open document and its file name as they were.
bool TfrmMain::NewByWizard() {
    if (!ConfirmSave()) return false;
    std::unique_ptr<TLabelData> Made;
    // When the RunWizard hook is set, it supplies the document in place of the dialog.
    if (RunWizard) {
        Made = RunWizard();
    } else {
        TfrmWizBase Wizard(this, WizardToday);
        if (Wizard.exec() != QDialog::Accepted) return false;
        Made = Wizard.TakeDocument();
    }
    if (!Made) return false;
    FFileName.clear();
    Adopt(std::move(Made));
    AfterDocumentReplaced();
    return true;
}

std::string TfrmMain::DefaultOpenChooser() {
    // The documents of a folder by their previews; the chosen file opens at its stored sheet.
    TfrmOpenFile D(this);
    if (D.exec() != QDialog::Accepted) return {};
    const TTemplateInfo* Choice = D.GetTemplateInfo();
    if (!Choice) return {};
    // The sheet number travels beside the returned name: OpenDocument resets it before it calls
    // the chooser and applies it once the file is read.
    FOpenSheet = Choice->SheetNo;
    return Choice->FileName;
}

// FilterIndex counts from 1 and goes both ways: it preselects a filter and returns the one chosen.
// An empty result means the user cancelled.
std::string TfrmMain::DefaultSaveChooser(const std::string& Title, const std::string& Filter,
                                         int& FilterIndex) {
    const QStringList Filters = TMainRules::DialogFilters(Filter);
    const bool Export = Filter == TMainRules::ExportFilter;
    QFileDialog D(this, QString::fromStdString(Title), QString(), Filters.join(";;"));
    D.setObjectName(Export ? "SavePictureDialog1" : "SaveDialog1");
    D.setOption(QFileDialog::DontUseNativeDialog);
    D.setAcceptMode(QFileDialog::AcceptSave);
    D.setFileMode(QFileDialog::AnyFile);
    if (FilterIndex >= 1 && FilterIndex <= Filters.size()) D.selectNameFilter(Filters[FilterIndex - 1]);
    // Only a document that already has a file suggests its name; an export starts without one.
    if (!Export && !FFileName.empty()) D.selectFile(QString::fromStdString(FFileName));
    D.setDefaultSuffix(
        QString::fromUtf8(Export ? TMainRules::ExportExtensionOf(FilterIndex) : kDocumentExtension));
    // An export's extension follows the filter while the dialog is open: the second filter has
    // list index 1, so ExportExtensionOf gets 2. The filters are captured by value, the dialog by
    // reference.
    if (Export)
        connect(&D, &QFileDialog::filterSelected, &D, [&D, Filters](const QString& Name) {
            D.setDefaultSuffix(TMainRules::ExportExtensionOf(int(Filters.indexOf(Name)) + 1));
        });
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty()) return {};
    FilterIndex = int(Filters.indexOf(D.selectedNameFilter())) + 1;
    return S(D.selectedFiles().first());
}

// The entry leaves the recent files too, so a file that cannot be opened is not offered again.
void TfrmMain::NotADocument(const std::string& Name) {
    FOpenHistory->Remove(Name);
    AppInform(FillPattern("指定されたファイルは「%s」のデータではありません", ApplicationTitle()));
}

// An empty name asks the user for one. False means that nothing was opened: a refused save
// question, a cancelled chooser or a file that could not be read.
bool TfrmMain::OpenDocument(const std::string& FileName) {
    if (!ConfirmSave()) return false;
    std::string Name = FileName;
    // Reset before the chooser runs, since the chooser may set it. A name passed in directly keeps
    // -1 and opens at the sheet the document loads with.
    FOpenSheet = -1;
    if (Name.empty()) Name = OpenChooser ? OpenChooser() : DefaultOpenChooser();
    if (Name.empty()) return false;
    // Folders, FIFOs and devices are refused before anything opens them.
    if (!TMainRules::IsOpenableFile(Name)) {
        NotADocument(Name);
        return false;
    }
    try {
        auto Cursor = ShowWatchCursor();
        // Read into a document of its own: the open one stays unless the file reads in full. A
        // file the document does not read may be one of the preceding version.
        auto Document = LoadDocumentOrVer2(Name);
        // With 3 sheets, 1 and 2 are applied; -1, 0 and 3 leave the sheet as loaded.
        if (FOpenSheet > 0 && FOpenSheet < Document->GetSheetCount()) Document->SetCurrentSheet(FOpenSheet);
        FOpenSheet = -1;
        Adopt(std::move(Document));
        FFileName = Name;
        AfterDocumentReplaced();
        // Reached only after a complete read, so failed files do not enter the histories.
        FOpenHistory->Add(Name);
        FFolderHistory->Add(TMainRules::FolderOf(Name));
        return true;
    } catch (const std::exception&) {
        NotADocument(Name);
        return false;
    }
}

void TfrmMain::actSaveExecute() {
    if (FFileName.empty()) {
        // Save As sets the name and calls back here, which then takes the path below; a cancelled
        // chooser ends it there.
        actSaveAsExecute();
        return;
    }
    try {
        auto Cursor = ShowWatchCursor();
        // The view's edits must be in the document before it is written, or the file would lack
        // them.
        StoreLayoutView();
        FDocument->LastSave = Now();
        FDocument->SaveToFile(FFileName);
        // Cleared only after the write returns: an exception skips this line and the document
        // still counts as modified.
        FDocument->SetModified(false);
        UpdateTitle();
        FOpenHistory->Add(FFileName);
        FFolderHistory->Add(TMainRules::FolderOf(FFileName));
    } catch (const std::exception&) {
        AppInform("データの保存に失敗しました");
    }
}

void TfrmMain::actSaveAsExecute() {
    int Index = 1;
    const std::string Name = SaveChooser ? SaveChooser("", FDocumentFilter, Index)
                                         : DefaultSaveChooser("", FDocumentFilter, Index);
    if (Name.empty()) return;
    FFileName = Name;
    actSaveExecute();
}

// Stores the view's edits first, so the picture shows the label as it is on screen and not as last
// stored.
void TfrmMain::RenderCurrentFace(TBitmap* Bitmap) {
    StoreLayoutView();
    TFaceInfo Face;
    CurrentFace(FDocument.get(), Face);
    RenderFaceToBitmap(Face, CurrentFaceObjects(FDocument.get()), Bitmap, 100);
}

// Writes a picture of the current label only. The document's file name and modified flag are left
// alone, so an export does not count as a save.
void TfrmMain::actExportExecute() {
    int Index = 1;
    const std::string Name = SaveChooser ? SaveChooser("他形式保存", TMainRules::ExportFilter, Index)
                                         : DefaultSaveChooser("他形式保存", TMainRules::ExportFilter, Index);
    if (Name.empty()) return;
    TBitmap Bitmap;
    RenderCurrentFace(&Bitmap);
    // Index was updated by the chooser, so the chosen filter decides the format and not the
    // extension typed.
    if (TMainRules::ExportTypeOf(Index) == TExportType::Bmp) {
        Bitmap.SaveToFile(Name);
        return;
    }
    TJPEGImage Jpeg;
    Jpeg.Assign(&Bitmap);
    Jpeg.SaveToFile(Name);
}

void TfrmMain::actPrintExecute() {
    // A second print of the same document is ignored while the first is running.
    if (Printing()) return;
    StoreLayoutView();
    {
        // The inner block destroys the dialog before printing starts.
        TfrmPrintPaper Dialog(FDocument.get(), this);
        if (Dialog.exec() != mrOk) return;
    }
    FDocument->LastPrint = Now();
    PrintWithBusyPopup(FDocument.get(), this, FormatDocumentTitle("$(PrintTitleFormat)"),
                       [](TObject*, int JobID, uint8_t& Answer) { Answer = WaitPrintJob(nullptr, JobID); });
}

void TfrmMain::actPrinterSetupExecute() {
    if (!RunPrinterSetup(this)) return;
    // Reached only when the set-up was accepted; a cancelled one changes nothing for the view.
    if (FView && FView->IsLayoutView()) FView->PrinterChanged();
}

// True only when the document being printed is this window's own; a print of another document does
// not block it.
bool TfrmMain::Printing() const {
    return FDocument && TPrintSite::PrintingDocument() == FDocument.get();
}

// Closing goes through closeEvent, so a running print or a refused save question can still keep
// the window open.
void TfrmMain::actExitExecute() {
    close();
}

void TfrmMain::RunStartUpSelect() {
    // The StartUpChooser hook, when set, answers in place of the dialog. The rule receives this as
    // a callback, so it can show the choice again.
    const auto Show = [this] {
        if (StartUpChooser) return StartUpChooser();
        TfrmStartUpSelect Chooser(this);
        Chooser.exec();
        return Chooser.Choice();
    };
    const int Last = TMainRules::RunStartUpChooser(
        Show, [this] { return NewByWizard(); }, [this] { return OpenDocument(""); },
        [this] {
            NewDocument();
            return true;
        });
    // Exit is carried out only after the chooser loop has ended, through the same action as the
    // menu entry.
    if (Last == scExit) Action("actExit")->trigger();
}

void TfrmMain::UpdateTitle() {
    setWindowTitle(QString::fromStdString(FormatDocumentTitle("$(TitleBarFormat)")));
}

// Serves the title bar and the print job's title. Macros are expanded before the file name is put
// in, so a name that looks like a macro stays as it is.
std::string TfrmMain::FormatDocumentTitle(const std::string& Format) {
    return TMainRules::FormatDocumentTitle(ExpandMacros(Format), FFileName);
}

void TfrmMain::DroppedFile(const std::string& Name) {
    // The document being printed stays as it is until the print is over.
    if (Printing()) return;
    // The layout view gets the file first and may take it into the label; only a file it declines
    // is opened as a document.
    if (FView && FView->IsLayoutView() && FView->DropFile(Name)) return;
    OpenDocument(Name);
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
    // The order spares the user the save question during a print, when the window stays open
    // whatever the answer.
    if (Printing() || !ConfirmSave()) {
        Event->ignore();
        return;
    }
    // The placement is saved only for a close that goes through.
    SaveFormPlacement(this);
    Event->accept();
}

void TfrmMain::changeEvent(QEvent* Event) {
    QMainWindow::changeEvent(Event);
}

// ---- services ---------------------------------------------------------------------------------------

void RegisterEditorServices() {
    RegisterPageDialogs();
    // The callbacks look up MainWindow when they are called, so they can be registered before the
    // window exists and stay valid after it is gone.
    TEditorServices& S = DataModuleServices().Editor;
    S.CreateMainWindow = [] {
        // The result needs no storing: the constructor sets MainWindow itself.
        auto* Main = new TfrmMain;
        Main->show();
    };
    // Harmless without a window, since deleting null does nothing; the destructor resets the
    // pointer.
    S.FreeMainWindow = [] { delete MainWindow; };
    S.EnableMainWindow = [](bool On) {
        if (MainWindow) MainWindow->setEnabled(On);
    };
    // Without a window the answer is false, the same as while the splash is still up.
    S.SplashClosed = [] { return MainWindow && MainWindow->SplashClosed(); };
    S.NewDocument = [] {
        if (MainWindow) MainWindow->NewDocument();
    };
    S.OpenDocument = [](const std::string& Name) { return MainWindow && MainWindow->OpenDocument(Name); };
    S.RunStartUpSelect = [] {
        if (MainWindow) MainWindow->RunStartUpSelect();
    };
    S.MessageForm = ShowMessageForm;
    // Without a main window the dialog is given a null parent.
    S.ShowEnvironmentDialog = [](bool ProxyPage) { return ShowEnvironmentDialog(MainWindow, ProxyPage); };
}

} // namespace pemtrix
