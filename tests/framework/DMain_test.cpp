// The start-up data module against recording fakes of the services above the framework: the
// creation and data orders, a failure at each step, the shutdown frees, the idle passes, the
// missing-disc question and the installation of the tables into the per-user folder.
#include "framework/DMain.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so callers can name a path in a folder that does not exist
// yet. An existing file is truncated, and the temporary stream closes at the end of the statement,
// so the text is on disk before the next line runs.
void WriteFile(const std::string& Path, const std::string& Text) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// A file that cannot be opened reads as an empty string, so a missing table shows up as a failed
// comparison, not as an exception.
std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// Arguments of one MessageForm call. The fake fills it by position, so the order of the fields
// must match the order in its push_back.
struct TBox {
    std::string Message;
    std::vector<TBitBtnKind> Buttons;
    std::vector<std::string> Captions;
    int Default, Cancel;
};

// Fixture that swaps the services for fakes writing to one shared log, Calls. The tests clear the
// log between phases and compare it whole, so an extra, repeated or misplaced call fails as surely
// as a missing one.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Root = test::ScratchDir();
        // Qt's standard paths follow these variables on Linux, so the per-user folder lands in the
        // scratch directory and the real user's data is left alone.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Root + "/data"));
        fs::create_directories(Root + "/run");
        ::chmod((Root + "/run").c_str(), 0700);
        // Qt expects the runtime directory to be private to its owner, which is why it was given
        // mode 0700 just above.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Root + "/run"));
        // The reset comes before the overrides below, since afterwards it would undo them.
        ResetFrameSystemHooks();
        ExeDir = Root + "/bin";
        fs::create_directories(ExeDir);
        // Reads ExeDir when called, so this hook and the tables written below agree on the program
        // folder that creation installs from.
        FrameSystemHooks().ExecutableFile = [this] { return ExeDir + "/pemtrix"; };
        FrameSystemHooks().ScreenDepth = [] { return 24; };
        FrameSystemHooks().PrinterExists = [] { return true; };
        FrameSystemHooks().IsAlreadyRunning = [](const std::string&) { return false; };
        // The text "table " plus the name marks a copy that came from the program folder. Another
        // test writes "user " plus the name into the per-user folder to tell the two apart.
        for (const std::string& Name : SystemTableNames()) WriteFile(ExeDir + "/" + Name, "table " + Name);
        InstallFakes();
    }
    // The module goes first because its destruction calls the services, and those must still be
    // the fakes at that point.
    void TearDown() override {
        Module.reset();
        DataModuleServices() = {};
        ResetFrameSystemHooks();
    }

    // Each service records its name (with its argument) and raises when it is the one to fail.
    std::function<void()> Step(const std::string& Name) {
        return [this, Name] { Record(Name); };
    }
    // Logs the last path component only, keeping scratch folders out of the expected lists. On a
    // POSIX system a backslash is not a separator, so a path ending in "/Data\Stamps\Stamp.lst" is
    // logged as "Data\Stamps\Stamp.lst", not as "Stamp.lst".
    std::function<void(const std::string&)> PathStep(const std::string& Name) {
        return [this, Name](const std::string& Path) {
            Record(Name + " " + fs::path(Path).filename().string());
        };
    }
    // The call is logged before the throw, so a failing step is still the last entry in Calls.
    // FailAt matches as a prefix: "LoadMoonAge" stops "LoadMoonAge MoonAge.tbl" but leaves
    // "LoadAlmanac W6Z24.tbl" alone. The empty check is needed because an empty prefix would match
    // every call.
    void Record(const std::string& What) {
        Calls.push_back(What);
        if (!FailAt.empty() && What.rfind(FailAt, 0) == 0) throw Exception("failed: " + What);
    }

    void InstallFakes() {
        TDataModuleServices& S = DataModuleServices();
        S = {};
        S.Imaging.OpenImageCache = PathStep("OpenImageCache");
        S.Imaging.ApplyCacheLimit = Step("ApplyCacheLimit");
        S.Imaging.FreeImageCache = Step("FreeImageCache");
        S.Imaging.OpenProductDB = Step("OpenProductDB");
        S.Imaging.CloseProductDB = Step("CloseProductDB");
        S.Papers.InstallPurposeValidator = Step("InstallValidator");
        S.Papers.RemovePurposeValidator = Step("RemoveValidator");
        S.Papers.CreatePapers = Step("CreatePapers");
        S.Papers.LoadDefaultPaper = Step("LoadDefaultPaper");
        S.Papers.FreePapers = Step("FreePapers");
        // The library has a path and no open call that takes one. A failure in CreatePapers or
        // LoadDefaultPaper is reported under the last part of this path, "Papers.ppr".
        S.Papers.LibraryFile = "Data\\Papers\\Papers.ppr";
        S.Calendar.LoadMoonAgeTable = PathStep("LoadMoonAge");
        S.Calendar.LoadAlmanacTable = PathStep("LoadAlmanac");
        S.Calendar.LoadHolidayTable = PathStep("LoadHoliday");
        S.Calendar.FreeTables = Step("FreeTables");
        S.Calendar.LoadStampIndex = PathStep("LoadStampIndex");
        S.Calendar.LoadScheduleStyleList = PathStep("LoadScheduleStyles");
        S.Calendar.LoadPictureFontList = PathStep("LoadPictureFonts");
        S.Calendar.FreeStampIndex = Step("FreeStampIndex");
        S.Calendar.FreeScheduleStyleList = Step("FreeScheduleStyles");
        S.Calendar.FreePictureFontList = Step("FreePictureFonts");
        // Record may throw, in which case no component is created and the module is left without a
        // schedule.
        S.Calendar.CreateSchedule = [this](TComponent* Owner) {
            Record("CreateSchedule");
            return std::make_unique<TComponent>(Owner);
        };
        S.Calendar.LoadCurrentSchedule = [this](TComponent*) { Record("LoadCurrentSchedule"); };
        S.Calendar.SaveCurrentSchedule = [this](TComponent*) { Record("SaveSchedule"); };
        // A null schedule is logged under a different name, so installing the callbacks too early
        // breaks the order comparison.
        S.Calendar.InstallDataCallbacks = [this](TComponent* Schedule) {
            Record(Schedule ? "InstallCallbacks" : "InstallCallbacks without schedule");
        };
        S.Calendar.RemoveDataCallbacks = Step("RemoveCallbacks");
        S.Editor.CreateMainWindow = Step("CreateMainWindow");
        S.Editor.CreateColorPopup = Step("CreateColorPopup");
        S.Editor.FreeMainWindow = Step("FreeMainWindow");
        S.Editor.EnableMainWindow = [this](bool On) { Record(On ? "Enable" : "Disable"); };
        // Returns the fixture's flag as it is at the time of the call, which lets a test close the
        // splash between two idle passes.
        S.Editor.SplashClosed = [this] { return SplashClosed; };
        S.Editor.NewDocument = Step("NewDocument");
        S.Editor.OpenDocument = [this](const std::string& Name) {
            Record("OpenDocument " + fs::path(Name).filename().string());
            return OpenSucceeds;
        };
        S.Editor.RunStartUpSelect = Step("RunStartUpSelect");
        // Takes one prepared answer per call from the front of the queue. An empty queue answers
        // false, as if the dialog had been cancelled.
        S.Editor.ShowEnvironmentDialog = [this](bool Proxy) {
            Record(Proxy ? "Environment proxy" : "Environment");
            bool Ok = !EnvironmentAnswers.empty() && EnvironmentAnswers.front();
            if (!EnvironmentAnswers.empty()) EnvironmentAnswers.erase(EnvironmentAnswers.begin());
            return Ok;
        };
        // The box is stored before the answer is chosen, so Boxes counts the questions even when
        // no answer was prepared. An empty queue answers mrOk, which suits the plain error boxes
        // with a single OK button.
        S.Editor.MessageForm = [this](const std::string& M, const std::vector<TBitBtnKind>& B,
                                      const std::vector<std::string>& C, int D, int X) {
            Boxes.push_back({M, B, C, D, X});
            if (BoxAnswers.empty()) return mrOk;
            TModalResult R = BoxAnswers.front();
            BoxAnswers.erase(BoxAnswers.begin());
            return R;
        };
    }

    // Needs a live Module, because the version part of the path comes from its macro expansion.
    // Tests that use the folder after destroying the module must keep the string from before.
    std::string SystemFolder() { return Root + "/data/PemtrixVer.3/" + ShortVersion() + "/System/"; }
    std::string ShortVersion() {
        // The folder the frame names; read back from the expanded macro.
        std::string V = DataPathToNativeForTest(Module->AppFrame1()->ExpandMacroText("$(ShortVer)"));
        return V;
    }
    // Expanded macros use backslashes while the test compares with POSIX paths, so the separators
    // are turned round. It changes nothing else in the text.
    static std::string DataPathToNativeForTest(std::string P) {
        for (char& c : P)
            if (c == '\\') c = '/';
        return P;
    }

    std::string Root, ExeDir;
    // Members are destroyed in reverse order, so Calls would be gone before this pointer released
    // the module, whose shutdown writes to Calls. TearDown resets it while the log still exists.
    std::unique_ptr<TdataMain> Module;
    std::vector<std::string> Calls;
    std::string FailAt;
    std::vector<TBox> Boxes;
    std::vector<TModalResult> BoxAnswers;
    std::vector<bool> EnvironmentAnswers;
    bool SplashClosed = false, OpenSucceeds = true;
};

} // namespace

// The free calls in the middle of the creation list are expected: the stamp index, schedule styles
// and picture fonts are freed before they are loaded. Creation ends with "Disable", so the main
// window stays disabled until the idle passes enable it.
TEST_F(DataModuleTest, CreationLoadsEverythingInOrderAndShutdownFreesInItsOrder) {
    Module = std::make_unique<TdataMain>();
    ASSERT_TRUE(Module->DataModule1Create());
    EXPECT_TRUE(Module->Ready());
    EXPECT_TRUE(Boxes.empty());
    const std::vector<std::string> Created = {"InstallValidator",
                                              "OpenImageCache ImageCache.ic",
                                              "ApplyCacheLimit",
                                              "CreatePapers",
                                              "LoadDefaultPaper",
                                              "OpenProductDB",
                                              "LoadMoonAge MoonAge.tbl",
                                              "LoadAlmanac W6Z24.tbl",
                                              "LoadHoliday Holiday.tbl",
                                              "FreeStampIndex",
                                              "FreeScheduleStyles",
                                              "FreePictureFonts",
                                              "LoadStampIndex Data\\Stamps\\Stamp.lst",
                                              "LoadScheduleStyles Data\\SchStyle\\SchStyle.lst",
                                              "LoadPictureFonts Data\\YrMnth\\YrMnth.lst",
                                              "CreateSchedule",
                                              "LoadCurrentSchedule",
                                              "InstallCallbacks",
                                              "CreateMainWindow",
                                              "CreateColorPopup",
                                              "Disable"};
    EXPECT_EQ(Calls, Created);
    // The tables were installed in the per-user system folder and read from there.
    for (const std::string& Name : SystemTableNames())
        EXPECT_EQ(ReadFile(SystemFolder() + Name), "table " + Name) << Name;
    // Shows that the product database is looked for beside the installed tables in the per-user
    // folder, not in the program folder.
    EXPECT_EQ(DataPathToNativeForTest(Module->AppFrame1()->ExpandMacroText("$(ProductDB)")),
              SystemFolder() + "pemtrix.qdb");

    // Clearing here leaves only shutdown calls in the log. The main window and the callbacks go
    // before the schedule is saved, and the data they could use is freed after that.
    Calls.clear();
    Module.reset();
    const std::vector<std::string> Destroyed = {"FreeMainWindow",  "RemoveCallbacks",    "SaveSchedule",
                                                "FreeStampIndex",  "FreeScheduleStyles", "FreePictureFonts",
                                                "RemoveValidator", "CloseProductDB",     "FreeImageCache",
                                                "FreePapers",      "FreeTables"};
    EXPECT_EQ(Calls, Destroyed);
}

TEST_F(DataModuleTest, AFailureAtEachStepShowsOneMessageNamingItsFileAndRunsNoLaterStep) {
    // Frees grows with the progress of creation and includes the step that failed: when
    // OpenProductDB raises, CloseProductDB is still called. An OpenImageCache failure frees only
    // the validator and the cache, because papers and database had not been reached.
    struct Case {
        std::string FailAt;             // the service that raises (or a table made missing / read-only)
        std::string Message;            // the one message shown
        std::vector<std::string> Frees; // what the shutdown frees afterwards
    } Cases[] = {
        {"OpenImageCache",
         "アプリケーションに必要なファイル「ImageCache.ic」が開けませんでした",
         {"RemoveValidator", "FreeImageCache"}},
        {"CreatePapers",
         "アプリケーションに必要なファイル「Papers.ppr」が開けませんでした",
         {"RemoveValidator", "FreeImageCache", "FreePapers"}},
        {"LoadDefaultPaper",
         "アプリケーションに必要なファイル「Papers.ppr」が開けませんでした",
         {"RemoveValidator", "FreeImageCache", "FreePapers"}},
        {"OpenProductDB",
         "アプリケーションに必要なファイル「pemtrix.qdb」が開けませんでした",
         {"RemoveValidator", "CloseProductDB", "FreeImageCache", "FreePapers"}},
        {"missing W6Z24.tbl",
         "アプリケーションに必要なファイル「W6Z24.tbl」が開けませんでした",
         {"RemoveValidator", "CloseProductDB", "FreeImageCache", "FreePapers", "FreeTables"}},
        {"read-only Holiday.tbl",
         "実行に必要なファイル「Holiday.tbl」が読み取り専用になっています",
         {"RemoveValidator", "CloseProductDB", "FreeImageCache", "FreePapers", "FreeTables"}},
        {"LoadMoonAge",
         "アプリケーションに必要なファイル「MoonAge.tbl」が開けませんでした",
         {"RemoveValidator", "CloseProductDB", "FreeImageCache", "FreePapers", "FreeTables"}},
        {"LoadScheduleStyles",
         "アプリケーションに必要なファイル「SchStyle.lst」が開けませんでした",
         {"FreeStampIndex", "FreeScheduleStyles", "FreePictureFonts", "RemoveValidator", "CloseProductDB",
          "FreeImageCache", "FreePapers", "FreeTables"}},
        // A schedule that did not load is freed unsaved.
        {"LoadCurrentSchedule",
         "アプリケーションに必要なファイル「マイスケジュール.sch」が開けませんでした",
         {"FreeStampIndex", "FreeScheduleStyles", "FreePictureFonts", "RemoveValidator", "CloseProductDB",
          "FreeImageCache", "FreePapers", "FreeTables"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.FailAt);
        Calls.clear();
        Boxes.clear();
        // For the "missing" and "read-only" cases this text matches no service name, so no fake
        // throws and the failure comes from the files alone.
        FailAt = C.FailAt;
        Module = std::make_unique<TdataMain>();
        // Taken while the module is alive, since the string is needed again after the module is
        // destroyed at the end of the pass.
        const std::string System = SystemFolder();
        // Drops tables installed by an earlier case, so each pass starts from an empty per-user
        // folder.
        fs::remove_all(System);
        std::string Table;
        if (C.FailAt.rfind("missing ", 0) == 0 || C.FailAt.rfind("read-only ", 0) == 0) {
            // Cuts the file name out after the first space: in "missing W6Z24.tbl" the space is at
            // index 7, so the name starts at 8. Table stays empty for the cases where a service
            // raises, and the checks below branch on that.
            Table = C.FailAt.substr(C.FailAt.find(' ') + 1);
            for (const std::string& Name : SystemTableNames()) WriteFile(System + Name, "user " + Name);
            if (C.FailAt[0] == 'm') {
                // Both copies have to go. With the one in the program folder still there, creation
                // would install it again and nothing would be missing.
                fs::remove(System + Table);
                fs::remove(ExeDir + "/" + Table);
            } else {
                ::chmod((System + Table).c_str(), 0444);
                // newer than the installed one, so it is not replaced
                fs::last_write_time(System + Table, fs::file_time_type::clock::now() + std::chrono::hours(1));
            }
        }
        EXPECT_FALSE(Module->DataModule1Create());
        EXPECT_FALSE(Module->Ready());
        // Fatal on purpose, since the next lines index Boxes[0].
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Message, C.Message);
        EXPECT_EQ(Boxes[0].Buttons, std::vector<TBitBtnKind>{bkOK});
        // Nothing after the failing step ran.
        const auto Failed = std::find_if(Calls.begin(), Calls.end(),
                                         [&](const std::string& S) { return S.rfind(C.FailAt, 0) == 0; });
        // The table cases fail without a throwing fake, so there is no matching entry to find. In
        // the others the failing call must be the final one in the log.
        if (Table.empty()) {
            ASSERT_NE(Failed, Calls.end());
            EXPECT_EQ(Failed + 1, Calls.end()) << Calls.back();
        }
        for (const char* Later : {"InstallCallbacks", "CreateMainWindow", "Disable"})
            EXPECT_EQ(std::count(Calls.begin(), Calls.end(), Later), 0) << Later;
        // FailAt is still set during shutdown, but none of its values is a prefix of a free call,
        // so the frees run without raising.
        Calls.clear();
        Module.reset();
        EXPECT_EQ(Calls, C.Frees);
        if (!Table.empty()) {
            ::chmod((System + Table).c_str(), 0644);
            // Puts back the program folder's copy that the "missing" case removed, because the
            // following cases install from there. The mode is restored for the read-only case; for
            // a missing file the chmod has no effect.
            WriteFile(ExeDir + "/" + Table, "table " + Table);
        }
    }
}

// The hook is replaced before the module is built. No free call may follow at destruction either,
// as nothing was opened.
TEST_F(DataModuleTest, UnmetExecuteConditionsStopBeforeAnyPluginOrData) {
    FrameSystemHooks().IsAlreadyRunning = [](const std::string&) { return true; };
    Module = std::make_unique<TdataMain>();
    EXPECT_FALSE(Module->DataModule1Create());
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(Module->ImageServerList(), nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    // Searches for a part of the text, leaving the rest of the message open.
    EXPECT_NE(Boxes[0].Message.find("すでに実行中です"), std::string::npos) << Boxes[0].Message;
    Module.reset();
    EXPECT_TRUE(Calls.empty());
}

TEST_F(DataModuleTest, IdlePassesPutTheFirstDocumentInPlace) {
    const std::string Existing = Root + "/existing.qvd";
    WriteFile(Existing, "x");
    // With no argument, or one naming a file that does not exist, OpenDocument is not called at
    // all. RunStartUpSelect runs whenever no document was opened, so it also follows an
    // OpenDocument that returned false.
    struct Case {
        std::string Argument;
        bool Opens;
        std::vector<std::string> Calls; // over four idle passes, the splash closing after the second
    } Cases[] = {
        {"", true, {"NewDocument", "RunStartUpSelect", "Enable"}},
        {Root + "/none.qvd", true, {"NewDocument", "RunStartUpSelect", "Enable"}},
        {Existing, true, {"NewDocument", "OpenDocument existing.qvd", "Enable"}},
        {Existing, false, {"NewDocument", "OpenDocument existing.qvd", "RunStartUpSelect", "Enable"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Argument + (C.Opens ? " opens" : " fails"));
        Module = std::make_unique<TdataMain>();
        // Before creation has finished an idle pass does nothing.
        Module->GlobalNotify1Idle(nullptr);
        ASSERT_TRUE(Module->DataModule1Create());
        Module->SetCommandLineFile(C.Argument);
        OpenSucceeds = C.Opens;
        SplashClosed = false;
        // Discards the creation calls, leaving only what the four passes below do.
        Calls.clear();
        Module->GlobalNotify1Idle(nullptr);
        EXPECT_TRUE(Module->CommandLineDone());
        Module->GlobalNotify1Idle(nullptr);
        SplashClosed = true;
        Module->GlobalNotify1Idle(nullptr);
        // One pass more than needed: a start-up step repeated after completion would add an entry
        // and break the comparison.
        Module->GlobalNotify1Idle(nullptr);
        EXPECT_EQ(Calls, C.Calls);
        EXPECT_TRUE(Module->StartupDone());
        // Without this, make_unique in the next round would build the new module before the
        // assignment destroyed the old one, and two would exist at once.
        Module.reset();
    }
}

TEST_F(DataModuleTest, MissingDiscQuestionRepeatsUntilItDecides) {
    // Constructed without DataModule1Create, so the question is tested independently of loaded
    // data.
    Module = std::make_unique<TdataMain>();
    // Answers feed the boxes and Environment feeds the settings dialog. In the last case mrNone
    // asks again, mrCancel opens the dialog, its false brings the question back, and mrYes ends
    // with a retry: three boxes, one dialog. A dialog closed with true retries without asking
    // again.
    struct Case {
        std::vector<TModalResult> Answers;
        std::vector<bool> Environment;
        bool Retry;
        size_t Boxes;
        size_t Dialogs;
    } Cases[] = {
        {{mrYes}, {}, true, 1, 0},
        // Esc presses the cancel button, index 1: "キャンセル", no retry.
        {{mrNo}, {}, false, 1, 0},
        {{mrCancel}, {true}, true, 1, 1},
        {{mrCancel, mrNo}, {false}, false, 2, 1},
        {{mrNone, mrCancel, mrYes}, {false}, true, 3, 1},
    };
    for (const Case& C : Cases) {
        Boxes.clear();
        Calls.clear();
        BoxAnswers = C.Answers;
        EnvironmentAnswers = C.Environment;
        // Starts as the opposite of the expected value, so a handler that leaves the reference
        // untouched fails.
        bool Retry = !C.Retry;
        Module->AppFrame1CDNotFound("@", Retry);
        EXPECT_EQ(Retry, C.Retry);
        ASSERT_EQ(Boxes.size(), C.Boxes);
        EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Environment"), long(C.Dialogs));
        const TBox& B = Boxes[0];
        EXPECT_EQ(B.Message, "@が見つかりません\r\nPemtrixVer.3のＣＤを正しくセットしてください。");
        EXPECT_EQ(B.Buttons, (std::vector<TBitBtnKind>{bkYes, bkNo, bkCancel}));
        // Captions pair with the buttons by position and do not match their kinds: bkNo reads
        // "キャンセル", while bkCancel opens the settings. An mrCancel answer therefore does not mean
        // giving up.
        EXPECT_EQ(B.Captions, (std::vector<std::string>{"再試行", "キャンセル", "環境設定..."}));
        EXPECT_EQ(B.Default, 0);
        EXPECT_EQ(B.Cancel, 1);
    }
}

TEST_F(DataModuleTest, SettingsDialogAppliesTheCacheLimitOnlyOnOk) {
    Module = std::make_unique<TdataMain>();
    // The first dialog is refused and the second accepted, so the single ApplyCacheLimit at the
    // end of the log belongs to the second. The flag passed in selects the "Environment proxy"
    // entry.
    EnvironmentAnswers = {false, true};
    EXPECT_FALSE(Module->ShowEnvironmentDialog(true));
    EXPECT_TRUE(Module->ShowEnvironmentDialog(false));
    EXPECT_EQ(Calls, (std::vector<std::string>{"Environment proxy", "Environment", "ApplyCacheLimit"}));
}

TEST_F(DataModuleTest, TablesAreInstalledWhenMissingOrOlderAndANewerOneStays) {
    // The trailing slashes matter, as table names are appended directly.
    const std::string From = Root + "/from/", To = Root + "/to/";
    const auto Now = fs::file_time_type::clock::now();
    for (const std::string& Name : SystemTableNames()) {
        WriteFile(From + Name, "new " + Name);
        // The sources get one fixed time, so older and newer below are exact and do not depend on
        // how fast the files were written.
        fs::last_write_time(From + Name, Now);
    }
    WriteFile(To + "MoonAge.tbl", "old");
    fs::last_write_time(To + "MoonAge.tbl", Now - std::chrono::hours(24));
    WriteFile(To + "Holiday.tbl", "downloaded");
    fs::last_write_time(To + "Holiday.tbl", Now + std::chrono::hours(24));
    InstallSystemTables(From, To);
    EXPECT_EQ(ReadFile(To + "MoonAge.tbl"), "new MoonAge.tbl");
    EXPECT_EQ(ReadFile(To + "W6Z24.tbl"), "new W6Z24.tbl");
    EXPECT_EQ(ReadFile(To + "Holiday.tbl"), "downloaded");
    // No temporary copy is left beside them, and a second run changes nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(To), fs::directory_iterator()), 3);
    const auto Installed = fs::last_write_time(To + "W6Z24.tbl");
    InstallSystemTables(From, To);
    EXPECT_EQ(fs::last_write_time(To + "W6Z24.tbl"), Installed);
    // A table that cannot be put in place fails with its name and leaves no copy behind.
    fs::remove(To + "W6Z24.tbl");
    // A directory with something in it cannot be replaced by renaming a file over it, which forces
    // the failure even for a user with full rights.
    fs::create_directories(To + "W6Z24.tbl/occupied");
    try {
        InstallSystemTables(From, To);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& E) {
        EXPECT_STREQ(E.what(), "アプリケーションに必要なファイル「W6Z24.tbl」が開けませんでした");
    }
    // The count does not descend into folders: the three entries are MoonAge.tbl, Holiday.tbl and
    // the blocking directory W6Z24.tbl.
    EXPECT_EQ(std::distance(fs::directory_iterator(To), fs::directory_iterator()), 3);
}
