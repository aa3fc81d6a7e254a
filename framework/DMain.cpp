/*
 * Starts the application's shared data and services, keeps them while it runs and frees them at
 * shutdown. Construction only wires up the frame and the idle notification; DataModule1Create then
 * checks the execute conditions, loads plug-ins and data and makes the main window, still
 * disabled. The idle handler finishes the start by opening a document and enabling that window.
 * The work itself is done through the optional functions of DataModuleServices, which have to be
 * set before these steps call them. A flag for each started part tells dataMainDestroy what to
 * free, so it also copes with a start that stopped halfway.
 */
#include "framework/DMain.h"

#include "framework/UAppNames.h"
#include "framework/UDataLocator.h"
#include "framework/UNotify.h"
#include "framework/UPluginHost.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pemtrix {

const char* const kMsgRequiredFileMissing = "アプリケーションに必要なファイル「%s」が開けませんでした";
const char* const kMsgRequiredFileReadOnly = "実行に必要なファイル「%s」が読み取り専用になっています";

namespace {

// Set at the end of the constructor and cleared by the destructor, so dataMain() returns null
// before and after the module's life.
TdataMain* gDataMain = nullptr;

std::string FileNamePart(const std::string& Path) {
    const std::string Native = DataPathToNative(Path);
    const size_t Slash = Native.find_last_of('/');
    return Slash == std::string::npos ? Native : Native.substr(Slash + 1);
}

// Replaces only the first %s, by plain text search and not by printf, so percent signs in a file
// name do no harm. Only the last part of the path is shown.
std::string FillFileName(const char* Pattern, const std::string& Path) {
    std::string Text = Pattern;
    const size_t At = Text.find("%s");
    if (At != std::string::npos) Text.replace(At, 2, FileNamePart(Path));
    return Text;
}

// A service that is not set is skipped silently, and a result is dropped. Code that needs the
// result, or must react to a missing service, tests the function itself.
template <class F, class... A> void Call(const F& Service, A&&... Args) {
    if (Service) Service(std::forward<A>(Args)...);
}

} // namespace

TDataModuleServices& DataModuleServices() {
    static TDataModuleServices Services;
    return Services;
}

TdataMain* dataMain() {
    return gDataMain;
}

const std::vector<std::string>& SystemTableNames() {
    static const std::vector<std::string> Names = {"MoonAge.tbl", "W6Z24.tbl", "Holiday.tbl"};
    return Names;
}

void InstallSystemTables(const std::string& SourceFolder, const std::string& TargetFolder) {
    namespace fs = std::filesystem;
    const fs::path Source(DataPathToNative(SourceFolder)), Target(DataPathToNative(TargetFolder));
    std::error_code Ec;
    // When both names lead to the same folder there is nothing to copy. If the target does not
    // exist yet, the call yields false and the installation goes on.
    if (fs::equivalent(Source, Target, Ec)) return;
    for (const std::string& Name : SystemTableNames()) {
        const fs::path From = Source / Name, To = Target / Name;
        const auto FromTime = fs::last_write_time(From, Ec);
        if (Ec || !fs::is_regular_file(From, Ec)) continue; // nothing to install: the check below reports it
        const auto ToTime = fs::last_write_time(To, Ec);
        // Equal times count as up to date. This works because the copy is given the source's time
        // below; a target changed later than the source is kept as well.
        if (!Ec && fs::is_regular_file(To, Ec) && ToTime >= FromTime) continue;
        fs::create_directories(Target, Ec);
        // The copy is made under a temporary name in the target folder and then renamed over the
        // table, so a reader finds either the old or the new table, not half of one. The process
        // id keeps two running instances from writing the same temporary file.
        const fs::path Temp = Target / (Name + ".new" + std::to_string(::getpid()));
        fs::copy_file(From, Temp, fs::copy_options::overwrite_existing, Ec);
        if (!Ec) fs::last_write_time(Temp, FromTime, Ec);
        if (!Ec) fs::rename(Temp, To, Ec);
        // Each step after the copy runs only if the one before it succeeded, so Ec still holds the
        // first failure here. An error from create_directories is not tested itself; without the
        // folder the copy fails.
        if (Ec) {
            fs::remove(Temp, Ec);
            throw EFileError(FillFileName(kMsgRequiredFileMissing, To.string()));
        }
    }
}

TdataMain::TdataMain(TComponent* AOwner) : TComponent(AOwner) {
    SetName("dataMain");
    FAppFrame = new TAppFrame(this);
    FAppFrame->SetName("AppFrame1");
    FAppFrame->AssignStoredValues();
    FAppFrame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>& B, int D, int C) {
        return AppFrame1MessageBox(M, B, D, C);
    };
    FAppFrame->OnCDNotFound = [this](const std::string& N, bool& R) { AppFrame1CDNotFound(N, R); };
    FAppFrame->Loaded();
    FGlobalNotify = new TGlobalNotify(this);
    FGlobalNotify->SetName("GlobalNotify1");
    FGlobalNotify->OnIdle = [this](TObject* Sender) { GlobalNotify1Idle(Sender); };
    gDataMain = this;
}

TdataMain::~TdataMain() {
    dataMainDestroy();
    if (gDataMain == this) gDataMain = nullptr;
}

std::string TdataMain::Expand(const std::string& Text) {
    return DataPathToNative(FAppFrame->ExpandMacroText(Text));
}

// On false the parts made so far stay in place, and dataMainDestroy frees them by their flags.
bool TdataMain::DataModule1Create() {
    TDataModuleServices& S = DataModuleServices();
    // The execute conditions are checked before any plug-in runs, so a second instance or a
    // machine that cannot run the program loads none of them.
    if (!FAppFrame->CheckExecuteCondition()) return false;
    FPluginHost = TInterfacePtr<IOCClientV1>(new TOCAppFrameClient);
    const std::string Plugins = DataPathToNative(FAppFrame->ExpandMacroText("$(exeDir)Plugins"));
    FImageServerList = std::make_unique<TPluginList>(CATID_ImageServer);
    FImageServerList->ScanFolder(Plugins, FPluginHost.Get());
    FSecondServerList = std::make_unique<TPluginList>(CATID_SecondServer);
    FSecondServerList->ScanFolder(Plugins, FPluginHost.Get());
    Call(S.Papers.InstallPurposeValidator);
    FValidatorInstalled = true;
    if (!LoadApplicationData()) return false;
    InstallDataCallbacks();
    Call(S.Editor.CreateMainWindow);
    FMainWindowMade = true;
    Call(S.Editor.CreateColorPopup);
    // Opens the idle handler, which does nothing until the data is loaded and the main window
    // made. The window is disabled here, and GlobalNotify1Idle enables it once the start is
    // complete.
    FReady = true;
    Call(S.Editor.EnableMainWindow, false);
    return true;
}

void TdataMain::CheckRequiredFile(const std::string& Path, bool CheckReadOnly) {
    const std::string Native = DataPathToNative(Path);
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(Native, Ec))
        throw EFileError(FillFileName(kMsgRequiredFileMissing, Native));
    // The mask 0222 covers the write bits of owner, group and others, so a file of mode 0444 is
    // refused even for the superuser, for whom access() would succeed.
    struct stat St {};
    // Read-only: this user cannot write it, or it carries no write permission at all (which a
    // process of the superuser would otherwise not notice).
    if (CheckReadOnly && (::access(Native.c_str(), W_OK) != 0 ||
                          (::stat(Native.c_str(), &St) == 0 && (St.st_mode & 0222) == 0)))
        throw EFileError(FillFileName(kMsgRequiredFileReadOnly, Native));
}

// FLastPath is set ahead of each step that works on a file, so the general handler at the end can
// name the file concerned. An EFileError brings its own message. Either way the user is told and
// the result is false.
bool TdataMain::LoadApplicationData() {
    TDataModuleServices& S = DataModuleServices();
    try {
        FLastPath = Expand("$(ImageCacheFile)");
        // Each part counts as made once its step began, so the shutdown frees what a failing step left.
        FCacheOpen = true;
        Call(S.Imaging.OpenImageCache, FLastPath);
        ApplyCacheLimit();
        FLastPath = S.Papers.LibraryFile;
        FPapersMade = true;
        Call(S.Papers.CreatePapers);
        Call(S.Papers.LoadDefaultPaper);
        FLastPath = Expand("$(ProductDB)");
        FProductDBOpen = true;
        Call(S.Imaging.OpenProductDB);

        // The tables are kept in the per-user system folder; the installed ones are copied there
        // when they are missing or newer.
        const std::string System = Expand("$(SystemPreferenceFolder)");
        FLastPath = System;
        FTablesMade = true;
        InstallSystemTables(Expand("$(ExeDir)"), System);
        // The table holds pointers to the service functions, so an unset one is still skipped by
        // Call. The file check runs regardless: a missing or read-only table stops the start even
        // when no loader is set.
        const std::pair<const char*, const std::function<void(const std::string&)>*> Tables[] = {
            {"$(MoonAgeTable)", &S.Calendar.LoadMoonAgeTable},
            {"$(W6Z24Table)", &S.Calendar.LoadAlmanacTable},
            {"$(HolidayTable)", &S.Calendar.LoadHolidayTable}};
        for (const auto& [Macro, Load] : Tables) {
            FLastPath = Expand(Macro);
            CheckRequiredFile(FLastPath, true);
            Call(*Load, FLastPath);
        }

        Call(S.Calendar.FreeStampIndex);
        Call(S.Calendar.FreeScheduleStyleList);
        Call(S.Calendar.FreePictureFontList);
        FListsMade = true;
        const std::pair<std::string, const std::function<void(const std::string&)>*> Lists[] = {
            {std::string(kDataStamps) + kDataStampList, &S.Calendar.LoadStampIndex},
            {std::string(kDataScheduleStyles) + kDataScheduleStyleList, &S.Calendar.LoadScheduleStyleList},
            {std::string(kDataYearMonth) + kDataYearMonthList, &S.Calendar.LoadPictureFontList}};
        for (const auto& [Path, Load] : Lists) {
            FLastPath = Path;
            Call(*Load, Path);
        }

        FLastPath = Expand("$(ScheduleFilePath)") +
                    ReadSettingString(kSettingScheduleFileName, kDefaultScheduleFileName);
        // Without this service FSchedule stays null and the load still succeeds; later uses have
        // to allow for null.
        if (S.Calendar.CreateSchedule) FSchedule = S.Calendar.CreateSchedule(this);
        if (FSchedule) {
            Call(S.Calendar.LoadCurrentSchedule, FSchedule.get());
            // Unlike the flags above, this one is set after its step. If loading throws, it stays
            // false, and the shutdown does not save a schedule that was only partly read.
            FScheduleLoaded = true;
        }
        return true;
    } catch (const EFileError& E) {
        AppInform(E.what());
    } catch (const std::exception&) {
        AppInform(FillFileName(kMsgRequiredFileMissing, FLastPath));
    }
    return false;
}

void TdataMain::InstallDataCallbacks() {
    Call(DataModuleServices().Calendar.InstallDataCallbacks, FSchedule.get());
    FCallbacksInstalled = true;
}

// Runs once; the destructor calls it again without effect if it ran earlier. Callbacks are removed
// and the schedule saved before the schedule is freed, and the plug-in host is released last
// because both plug-in lists were given it.
void TdataMain::dataMainDestroy() {
    if (FDestroyed) return;
    FDestroyed = true;
    TDataModuleServices& S = DataModuleServices();
    // The windows go first: nothing may reach the data while it is freed.
    if (FMainWindowMade) Call(S.Editor.FreeMainWindow);
    if (FCallbacksInstalled) Call(S.Calendar.RemoveDataCallbacks);
    if (FSchedule) {
        if (FScheduleLoaded) {
            // A failed save is shown and the shutdown continues. Let through, the exception would
            // skip the remaining releases, and leaving the destructor with it would end the
            // process.
            try {
                Call(S.Calendar.SaveCurrentSchedule, FSchedule.get());
            } catch (const std::exception& E) {
                FAppFrame->ShowExceptionMessage(E);
            }
        }
        FSchedule.reset();
    }
    if (FListsMade) {
        Call(S.Calendar.FreeStampIndex);
        Call(S.Calendar.FreeScheduleStyleList);
        Call(S.Calendar.FreePictureFontList);
    }
    if (FValidatorInstalled) Call(S.Papers.RemovePurposeValidator);
    FImageServerList.reset();
    FSecondServerList.reset();
    if (FProductDBOpen) Call(S.Imaging.CloseProductDB);
    if (FCacheOpen) Call(S.Imaging.FreeImageCache);
    if (FPapersMade) Call(S.Papers.FreePapers);
    if (FTablesMade) Call(S.Calendar.FreeTables);
    FPluginHost.Reset();
}

// The start ends in two stages. The first idle makes a new document and tries the command line
// file; if that opens, the window is enabled and the start is done. Otherwise later idles wait
// until SplashClosed reports true, then run the start-up selection and enable the window.
void TdataMain::GlobalNotify1Idle(TObject*) {
    if (!FReady) return;
    TEditorServices& E = DataModuleServices().Editor;
    if (!FFirstIdleDone) {
        // Set before the calls below, so that an idle event arriving while they run does not make
        // a second document.
        FFirstIdleDone = true;
        Call(E.NewDocument);
        std::error_code Ec;
        if (!FCommandLineFile.empty() && std::filesystem::exists(FCommandLineFile, Ec) && E.OpenDocument &&
            E.OpenDocument(FCommandLineFile)) {
            FStartupDone = true;
            Call(E.EnableMainWindow, true);
        }
        // Set only after the file was tried, so an idle event during OpenDocument cannot reach the
        // start-up selection below.
        FCommandLineDone = true;
        return;
    }
    if (FCommandLineDone && !FStartupDone && E.SplashClosed && E.SplashClosed()) {
        // Set first, so that idle events during the selection do not start it again.
        FStartupDone = true;
        Call(E.RunStartUpSelect);
        Call(E.EnableMainWindow, true);
    }
}

TModalResult TdataMain::ShowForm(const std::string& Message, const std::vector<TBitBtnKind>& Buttons,
                                 const std::vector<std::string>& Captions, int DefaultIndex,
                                 int CancelIndex) {
    const auto& Form = DataModuleServices().Editor.MessageForm;
    if (Form) return Form(Message, Buttons, Captions, DefaultIndex, CancelIndex);
    // The fallback gets neither the captions nor the default and cancel indexes.
    return DefaultMessageBox(Message, Buttons);
}

TModalResult TdataMain::AppFrame1MessageBox(const std::string& inMessage,
                                            const std::vector<TBitBtnKind>& inButtons, int inDefault,
                                            int inCancel) {
    return ShowForm(inMessage, inButtons, {}, inDefault, inCancel);
}

void TdataMain::AppFrame1CDNotFound(const std::string& inDisplayName, bool& outRetry) {
    std::string Text = FAppFrame->ExpandMacroText("$(SysMsgCDNotFound)");
    const size_t At = Text.find("%s");
    if (At != std::string::npos) Text.replace(At, 2, inDisplayName);
    // Repeats until there is a decision. The third button yields mrCancel but opens the
    // environment settings: accepting them counts as a retry, and leaving them otherwise shows the
    // message again.
    for (;;) {
        const TModalResult R =
            ShowForm(Text, {bkYes, bkNo, bkCancel}, {"再試行", "キャンセル", "環境設定..."}, 0, 1);
        if (R == mrYes) {
            outRetry = true;
            return;
        }
        if (R == mrNo) {
            outRetry = false;
            return;
        }
        if (R == mrCancel && ShowEnvironmentDialog(false)) {
            outRetry = true;
            return;
        }
    }
}

void TdataMain::LoadCachedThumbnail(const std::string& FileName, TPicture* Picture) {
    const auto& Load = DataModuleServices().Imaging.LoadCachedThumbnail;
    // A missing service is an error here and not skipped, since the caller would otherwise be left
    // with an unfilled Picture and no sign of it.
    if (!Load) throw Exception("no thumbnail service");
    Load(FileName, Picture);
}

void TdataMain::ResetImageCache() {
    // The reset cache gets the limit of the settings at once (the service applies it).
    Call(DataModuleServices().Imaging.ResetImageCache);
}

bool TdataMain::ShowEnvironmentDialog(bool ProxyPage) {
    const auto& Show = DataModuleServices().Editor.ShowEnvironmentDialog;
    // False stands both for a missing dialog service and for a dialog that was not accepted. Only
    // an accepted one can have changed the cache limit, which is then applied at once.
    if (!Show || !Show(ProxyPage)) return false;
    ApplyCacheLimit();
    return true;
}

bool TdataMain::GetUseColorSpecHistory() {
    return ReadSettingBool("UseColorSpecHistory", true);
}

void TdataMain::SetUseColorSpecHistory(bool Value) {
    WriteSettingBool("UseColorSpecHistory", Value);
}

void TdataMain::ApplyCacheLimit() {
    Call(DataModuleServices().Imaging.ApplyCacheLimit);
}

} // namespace pemtrix
