// The start-up data module: the creation sequence (plug-ins, the purpose validator, the execute
// conditions, every data table the program needs, then the main window), the idle passes that put
// a first document in place, the message boxes and the missing-disc question of the frame, the
// thumbnail and settings services of the windows, and the shutdown order.
//
// The data it loads belongs to the libraries above the framework. Each of them fills its table of
// services (TDataModuleServices) in its registration function before the module is created; a
// service left empty is skipped.
#pragma once
#include "framework/UAppFrame.h"
#include "framework/UPluginHost.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pemtrix {

class TGlobalNotify;
class TPicture;

// A data file the program needs is missing or cannot be written; its message is shown as it is.
PEMTRIX_EXCEPTION(EFileError, Exception)

extern const char* const
    kMsgRequiredFileMissing; // "アプリケーションに必要なファイル「%s」が開けませんでした"
extern const char* const kMsgRequiredFileReadOnly; // "実行に必要なファイル「%s」が読み取り専用になっています"

// The services of the calendar library (tables, holidays, index lists, the user's schedule).
struct TCalendarServices {
    // Each loads its table from the path (expanded), replacing the process-wide one; raises when
    // the file cannot be read.
    std::function<void(const std::string&Path)> LoadMoonAgeTable, LoadAlmanacTable, LoadHolidayTable;
    std::function<void()> FreeTables;
    // Each locates the relative data path and loads the list; raises when it is not found.
    std::function<void(const std::string&DataPath)> LoadStampIndex, LoadScheduleStyleList,
        LoadPictureFontList;
    std::function<void()> FreeStampIndex, FreeScheduleStyleList, FreePictureFontList;
    // The user's schedule, owned by the module; filled from and written to the current schedule file.
    std::function<std::unique_ptr<TComponent>(TComponent* Owner)> CreateSchedule;
    std::function<void(TComponent*Schedule)> LoadCurrentSchedule, SaveCurrentSchedule;
    // The five providers of the calendar objects: set after the data has loaded, cleared before it goes.
    std::function<void(TComponent* Schedule)> InstallDataCallbacks;
    std::function<void()> RemoveDataCallbacks;
};

// The services of the papers library.
struct TPapersServices {
    std::function<void()> InstallPurposeValidator, RemovePurposeValidator;
    // The in-memory paper library with its two extra-information stores.
    std::function<void()> CreatePapers;
    // Stores the built-in default paper in the library.
    std::function<void()> LoadDefaultPaper;
    std::function<void()> FreePapers;
    // The file a failure of the two steps above names.
    std::string LibraryFile;
};

// The services of the imaging and document libraries the module uses.
struct TImagingServices {
    std::function<void(const std::string& FileName)> OpenImageCache;
    std::function<void()> ApplyCacheLimit, ResetImageCache, FreeImageCache;
    std::function<void(const std::string& FileName, TPicture* Picture)> LoadCachedThumbnail;
    std::function<void()> OpenProductDB, CloseProductDB;
};

// The services of the editor user interface: the main window and the dialogs the module shows.
struct TEditorServices {
    // Creates the main window (disabled by the module right after) and the colour popup.
    std::function<void()> CreateMainWindow, CreateColorPopup;
    std::function<void()> FreeMainWindow;
    std::function<void(bool Enabled)> EnableMainWindow;
    std::function<bool()> SplashClosed;
    std::function<void()> NewDocument;
    std::function<bool(const std::string& FileName)> OpenDocument;
    std::function<void()> RunStartUpSelect;
    // The settings dialog on its first (False) or proxy (True) page; True on OK.
    std::function<bool(bool ProxyPage)> ShowEnvironmentDialog;
    // The message form: the text, the button kinds with their captions (empty: the kind's own), the
    // default and cancel indexes; its modal result.
    std::function<TModalResult(const std::string& Message, const std::vector<TBitBtnKind>& Buttons,
                               const std::vector<std::string>& Captions, int DefaultIndex, int CancelIndex)>
        MessageForm;
};

struct TDataModuleServices {
    TCalendarServices Calendar;
    TPapersServices Papers;
    TImagingServices Imaging;
    TEditorServices Editor;
};
TDataModuleServices& DataModuleServices();

// The tables the module copies from the program folder into the per-user system folder.
const std::vector<std::string>& SystemTableNames();
// Copies each table from SourceFolder into TargetFolder when it is missing there or older than the
// source; the copy is written beside the target and renamed over it, so a reader never sees half a
// table. A newer target (a downloaded holiday table) stays.
void InstallSystemTables(const std::string& SourceFolder, const std::string& TargetFolder);

class TdataMain : public TComponent {
    PEMTRIX_CLASS(TdataMain, TComponent)
public:
    explicit TdataMain(TComponent* AOwner = nullptr);
    ~TdataMain() override;

    // The creation handler; false when start-up stopped (no main window was made).
    bool DataModule1Create();
    // The destruction handler (also run by the destructor when not run before).
    void dataMainDestroy();
    void GlobalNotify1Idle(TObject* Sender);

    TModalResult AppFrame1MessageBox(const std::string& inMessage, const std::vector<TBitBtnKind>& inButtons,
                                     int inDefault, int inCancel);
    void AppFrame1CDNotFound(const std::string& inDisplayName, bool& outRetry);

    void LoadCachedThumbnail(const std::string& FileName, TPicture* Picture);
    void ResetImageCache();
    bool ShowEnvironmentDialog(bool ProxyPage);
    bool GetUseColorSpecHistory();
    void SetUseColorSpecHistory(bool Value);
    void ApplyCacheLimit();

    // The steps of the creation and of the data loading, in their order.
    bool LoadApplicationData();
    static void CheckRequiredFile(const std::string& Path, bool CheckReadOnly);

    TAppFrame* AppFrame1() const { return FAppFrame; }
    TGlobalNotify* GlobalNotify1() const { return FGlobalNotify; }
    TComponent* Schedule() const { return FSchedule.get(); }
    TPluginList* ImageServerList() const { return FImageServerList.get(); }
    TPluginList* SecondServerList() const { return FSecondServerList.get(); }
    bool Ready() const { return FReady; }
    bool CommandLineDone() const { return FCommandLineDone; }
    bool StartupDone() const { return FStartupDone; }
    const std::string& LastPath() const { return FLastPath; }
    // The first command-line argument (the idle pass opens it when it names a file).
    void SetCommandLineFile(const std::string& Name) { FCommandLineFile = Name; }

private:
    std::string Expand(const std::string& Text);
    void InstallDataCallbacks();
    TModalResult ShowForm(const std::string& Message, const std::vector<TBitBtnKind>& Buttons,
                          const std::vector<std::string>& Captions, int DefaultIndex, int CancelIndex);

    TAppFrame* FAppFrame = nullptr;
    TGlobalNotify* FGlobalNotify = nullptr;
    bool FFirstIdleDone = false;
    bool FReady = false;
    bool FValidatorInstalled = false;
    std::unique_ptr<TPluginList> FImageServerList;
    std::unique_ptr<TPluginList> FSecondServerList;
    TInterfacePtr<IOCClientV1> FPluginHost;
    bool FCacheOpen = false, FPapersMade = false, FProductDBOpen = false, FTablesMade = false;
    bool FListsMade = false, FCallbacksInstalled = false, FMainWindowMade = false;
    std::unique_ptr<TComponent> FSchedule;
    // Set only when the schedule was read in full: a schedule whose load failed is never written
    // over the user's file.
    bool FScheduleLoaded = false;
    bool FCommandLineDone = false;
    bool FStartupDone = false;
    bool FDestroyed = false;
    std::string FLastPath;
    std::string FCommandLineFile;
};

// The module of the process while it lives.
TdataMain* dataMain();

} // namespace pemtrix
