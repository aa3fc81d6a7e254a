// The application frame: macro table, settings, message boxes, execute conditions, the locator,
// window placement and the proxy-password scrambler.
#include "framework/Filever.h"
#include "framework/UAppFrame.h"
#include "framework/UExecuteCheck.h"
#include "framework/USupportUtil.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace pemtrix {
// Matched by class name in the exception report.
class ETwain : public Exception {
public:
    using Exception::Exception;
};
} // namespace pemtrix

using namespace pemtrix;

namespace {

// The version the build was configured with; the settings key, the lock name and the user folder
// contain its first two numbers.
const std::string kProjectVersion = PEMTRIX_PROJECT_VERSION;
const std::string Ver = kProjectVersion.substr(0, kProjectVersion.find('.', kProjectVersion.find('.') + 1));

// Missing parent folders are created first. A failed ASSERT leaves only this helper, so the
// calling test records the failure and goes on. The default text serves tests that need a file to
// exist but not what it holds.
void WriteFile(const std::string& path, const std::string& text = "x") {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// One recorded request for a message box. Default and Cancel are indexes into Buttons, so with
// {bkOK, bkCancel} a Cancel of 1 means that Esc acts as the Cancel button.
struct TBoxCall {
    std::string Message;
    std::vector<TBitBtnKind> Buttons;
    int Default = -1, Cancel = -1;
};

// A frame on private config, data and runtime folders, with the executable placed in a scratch
// folder; message boxes are answered by a script.
class FrameTest : public ::testing::Test {
protected:
    // The environment and the hooks are in place before the frame is built, so nothing it looks up
    // can come from the real user's folders. The variables are set again for each test and stay
    // set afterwards.
    void SetUp() override {
        Root = test::ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Root + "/data"));
        // The runtime folder has to be closed to others (mode 0700), because the instance lock
        // passes over a folder that others may write and would then land in the cache folder.
        QDir().mkpath(QString::fromStdString(Root + "/run"));
        ::chmod((Root + "/run").c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Root + "/run"));
        ResetFrameSystemHooks();
        ExeDir = Root + "/bin";
        QDir().mkpath(QString::fromStdString(ExeDir));
        // Both hooks capture the fixture and read its fields when called, so a test can change
        // Media after the frame exists and the next search sees the new list.
        FrameSystemHooks().ExecutableFile = [this] { return ExeDir + "/pemtrix"; };
        FrameSystemHooks().MediaRoots = [this] { return Media; };
        Frame = std::make_unique<TAppFrame>();
        // The order matters: the stored table must be there before Loaded, which fills its empty
        // entries, redirects the system folder and adds the built-in macros.
        Frame->AssignStoredValues();
        Frame->Loaded();
        // Each box is recorded first and then takes the next scripted answer. When the script runs
        // out it returns mrNone, so a box that a test did not expect shows up in Boxes instead of
        // waiting for a user.
        Frame->OnMessageBox = [this](const std::string& m, const std::vector<TBitBtnKind>& b, int d, int c) {
            Boxes.push_back({m, b, d, c});
            if (Answers.empty()) return mrNone;
            TModalResult r = Answers.front();
            Answers.erase(Answers.begin());
            return r;
        };
    }
    void TearDown() override {
        // The frame goes while its hooks still work. The reset then drops the lambdas that point
        // into this fixture before the fixture itself is destroyed.
        Frame.reset();
        ResetFrameSystemHooks();
    }

    std::string Root, ExeDir;
    std::vector<std::string> Media;
    std::unique_ptr<TAppFrame> Frame;
    std::vector<TBoxCall> Boxes;
    std::vector<TModalResult> Answers;
};

} // namespace

TEST_F(FrameTest, StoredTableAndBuiltInMacros) {
    // The stored table, value for value.
    const std::vector<std::string> stored = {
        "AppName=PemtrixVer.3",
        "SysHelpFile=$(ExeNameNoExt).hlp",
        "SysMsgUnexpected=予期しないエラーが発生しました$(CRLF)%s",
        "SysMsgTwainErr=TWAINでエラーが発生しました。$(CRLF)TWAINドライバあるいはTWAIN機器に問題があると$("
        "CRLF)"
        "思われます$(CRLF)「%s」",
        "SysMsgNotDefaultPrinter=通常使うプリンタがセットされていません$(CRLF)"
        "コントロールパネルのプリンタを開いて設定してください",
        "SysMsgNotEnoughColor=「$(AppName)」は、32,000色以上の$(CRLF)表示環境でご使用ください。$(CRLF)"
        "正しく表示できないことがありますが起動しますか？",
        "SysMsgAlreadyRun=$(AppName)は、すでに実行中です",
        "SysMutexID=$(AppName).$(ShortVer).Ostrovan.Japan",
        "SysMsgCDNotFound=%sが見つかりません$(CRLF)$(AppName)のＣＤを正しくセットしてください。",
        "SysRegistryKey=Software\\Tessaline\\Pemtrix\\$(ShortVer)\\Settings",
        "SysKeyFile=",
        "SysApplicationFolder=",
        "SysInstallKey=Pemtrix3.Application",
        "ProductDB=$(ExeNameNoExt).qdb",
        "SystemPaperInfo=$(ExeNameNoExt).ppr",
        "CoonsDistortionData=$(ExeNameNoExt).cdd",
        "UserImageHistory=$(SysRegistryKey)\\UserImageHistory",
        "OpenFileHistory=$(SysRegistryKey)\\OpenFileHistory",
        "CDPathHistory=$(SysRegistryKey)\\CDPathHistory",
        "WindowColors=$(SysRegistryKey)\\WindowColors",
        "LabelDataHistory=$(SysRegistryKey)\\LabelDataHistory",
        "TitleBarFormat=$(AppName) - %s",
        "PrintTitleFormat=%s - $(AppName)",
        "FindPaperHistory=$(SysRegistryKey)\\FindPaperHistory",
        "UsedPaperHistory=$(SysRegistryKey)\\UsedPaperHistory",
        "OpenDataFilter=%sデータ(*.%s)|*.%s|すべてのファイル(*.*)|*.*",
        "UserPreferenceFolder=$(AppDataDir)$(AppName)\\$(ShortVer)\\",
        "SystemPreferenceFolder=$(ExeDir)",
        "ColorSpecHistory=$(UserPreferenceFolder)ColorSpec.hst",
        "FindAlbumHistory=$(SysRegistryKey)\\FindAlbumHistory",
        "ImageCacheFile=$(SystemPreferenceFolder)ImageCache.ic",
        "ImageFileExtentions=.bmp;.jpg;.jpeg;.pcd;.wmf;.emf;.cbm;.gif;.png",
        "UserPaperInfo=$(UserPreferenceFolder)UserPaper.ppr",
        "MoonAgeTable=$(SystemPreferenceFolder)MoonAge.tbl",
        "W6Z24Table=$(SystemPreferenceFolder)W6Z24.tbl",
        "HolidayTable=$(SystemPreferenceFolder)Holiday.tbl",
        "ScheduleFilePath=$(UserPreferenceFolder)",
        "PrintTitleFormatEachSheet=「%s」 %s",
        "SysMsgNotPowerUsers=「$(AppName)」の実行には$(CRLF)標準ユーザー（PowerUsers）以上の権限が必要です",
        "ImageFontFolder=Data\\PicFont",
    };
    // The comparison covers the order as well as the text, and the order counts:
    // StoredValuesSurviveAComponentStream compares the entries by index.
    EXPECT_EQ(TAppFrame::StoredMacroTable(), stored);
    // Expansion is nested. $(ProductDB) becomes $(SystemPreferenceFolder)pemtrix.qdb, then
    // $(AppDataDir)$(AppName)\$(ShortVer)\System\pemtrix.qdb, and last the full path. The expected
    // paths mix separators because the data folder comes with "/" while the table's own text keeps
    // its backslashes. SysKeyFile and SysApplicationFolder are empty in the table and take the
    // executable's name in Loaded.
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"$(SysRegistryKey)", "Software\\Tessaline\\Pemtrix\\" + Ver + "\\Settings"},
        {"$(SysMutexID)", "PemtrixVer.3." + Ver + ".Ostrovan.Japan"},
        {"$(TitleBarFormat)", "PemtrixVer.3 - %s"},
        {"$(SysKeyFile)|$(SysApplicationFolder)", "pemtrix|pemtrix"},
        {"$(ExeDir)Plugins", ExeDir + "/Plugins"},
        {"$(ProductDB)", Root + "/data/PemtrixVer.3\\" + Ver + "\\System\\pemtrix.qdb"},
        {"$(LongVer)$(Quote)", kProjectVersion + "\""},
        {"$(UserPreferenceFolder)", Root + "/data/PemtrixVer.3\\" + Ver + "\\"},
        {"$(HolidayTable)", Root + "/data/PemtrixVer.3\\" + Ver + "\\System\\Holiday.tbl"},
        {"$(OpenDataFilter)", "%sデータ(*.%s)|*.%s|すべてのファイル(*.*)|*.*"},
        {"a$(CRLF)b", "a\r\nb"},
        {"$(SysHelpFile:inessential)", ExeDir + "/pemtrix.hlp"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandMacros(c.in), c.out) << c.in;
    // The application-data folder is special folder 26, wherever it is asked for.
    EXPECT_EQ(ExpandMacros("$(AppDataDir)"), Root + "/data/");
    // The function gives the folder without a trailing separator; the macro adds one, so that
    // table entries can append a name directly.
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA, false), Root + "/data");
    // The stored mask switches on all three start-up checks that ExecuteConditionsInOrder goes
    // through.
    EXPECT_EQ(Frame->ExecuteCondition(), 1u | 2u | 4u);
}

TEST_F(FrameTest, VersionMacrosAndTheExecutablesVersionAreTheProjectVersion) {
    // The configured version has four numbers; ShortVer is the first two, LongVer all four.
    ASSERT_EQ(std::count(kProjectVersion.begin(), kProjectVersion.end(), '.'), 3) << kProjectVersion;
    EXPECT_EQ(ExpandMacros("$(ShortVer)"), Ver);
    EXPECT_EQ(ExpandMacros("$(LongVer)"), kProjectVersion);
    int major = -1, minor = -1, release = -1, build = -1;
    // This reads the version built into the running test program, not the pretended executable of
    // the hook. The numbers start at -1, so one left unfilled could not match the project version.
    TFileVer version("/proc/self/exe");
    ASSERT_TRUE(version.GetVersion(major, minor, release, build));
    EXPECT_EQ(Format("%d.%d.%d.%d", {major, minor, release, build}), kProjectVersion);
    // A file that carries no version gives false instead of a version of zeros.
    version.SetFileName("/etc/hostname");
    EXPECT_FALSE(version.GetVersion(major, minor, release, build));
}

TEST_F(FrameTest, WithoutAFrameHelpersFallBack) {
    // Stored while the frame exists, so that the end of the test can tell this value from the 4
    // that is written without one.
    WriteSettingInt("Banding", 3);
    Frame.reset();
    EXPECT_EQ(CurrentAppFrame(), nullptr);
    // Without a frame there is no macro table and no settings key: text comes back unexpanded, and
    // reads return the caller's default even for a name that has a stored value.
    EXPECT_EQ(ExpandMacros("$(AppName)"), "$(AppName)");
    EXPECT_EQ(ReadSettingInt("Banding", 7), 7);
    EXPECT_EQ(ReadSettingString("ScheduleFileName", "マイスケジュール.sch"), "マイスケジュール.sch");
    EXPECT_TRUE(ReadSettingBool("CacheEnabl", true));
    WriteSettingBool("CacheEnabl", false); // nothing to write to
    WriteSettingInt("Banding", 4);
    // A new frame on the same settings sees only what was written while a frame existed.
    TAppFrame again;
    again.AssignStoredValues();
    again.Loaded();
    EXPECT_EQ(ReadSettingInt("Banding", 7), 3);
    EXPECT_TRUE(ReadSettingBool("CacheEnabl", true));
}

TEST_F(FrameTest, SettingsRoundTripThroughAnIniFileThatConfigparserReads) {
    // The backslashes of SysRegistryKey become folders below the config folder, and its last
    // element names the file.
    const std::string file = Root + "/config/Software/Tessaline/Pemtrix/" + Ver + "/Settings.ini";
    // Building and loading a frame creates no settings; the first write does.
    EXPECT_FALSE(Frame->SettingsKeyExists());
    WriteSettingString("DefaultPaperName", "A4 用紙");
    WriteSettingInt("CacheLimit", -25);
    WriteSettingBool("CacheEnabl", false);
    {
        // The scope destroys the settings object before the file is looked at below, so nothing is
        // left waiting in memory.
        auto ini = Frame->OpenSettings(true);
        ASSERT_TRUE(ini);
        ini->WriteString("UserImageHistory", "File0", "/home/u/p.jpg");
        ini->WriteString("UserImageHistory", "File1", "/home/u/q.jpg");
    }
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    EXPECT_TRUE(Frame->SettingsKeyExists());
    // Others must not be able to read the file, because it can hold the proxy password, and the
    // scrambled form can be turned back by whoever has the key.
    EXPECT_EQ(QFileInfo(QString::fromStdString(file)).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              0);

    EXPECT_EQ(ReadSettingString("DefaultPaperName", ""), "A4 用紙");
    EXPECT_EQ(ReadSettingInt("CacheLimit", 0), -25);
    EXPECT_FALSE(ReadSettingBool("CacheEnabl", true));
    EXPECT_EQ(ReadSettingInt("Missing", 42), 42);
    {
        auto ini = Frame->OpenSettings(false);
        ASSERT_TRUE(ini);
        // ReadSection lists the names in a section, not their values.
        EXPECT_EQ(ini->ReadSection("UserImageHistory"), (std::vector<std::string>{"File0", "File1"}));
        // An empty section name means the place where the WriteSetting functions put their values,
        // which is [General] in the file.
        EXPECT_TRUE(ini->ValueExists("", "CacheLimit"));
    }

    // Python's configparser reads the same values, the history as its own section.
    QProcess py;
    // By default configparser turns option names into lower case and treats "%" as a reference.
    // The two settings switch that off, so names and values are compared as they stand in the
    // file.
    py.start("python3", {"-c",
                         "import configparser,sys\n"
                         "c=configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1],encoding='utf-8')\n"
                         "print(c['General']['CacheLimit'],c['General']['CacheEnabl'],"
                         "c['UserImageHistory']['File1'],c['General']['DefaultPaperName'])",
                         QString::fromStdString(file)});
    ASSERT_TRUE(py.waitForFinished(20000));
    // The boolean is stored as the number 0, and the Japanese text as plain UTF-8 without escapes.
    EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), "-25 0 /home/u/q.jpg A4 用紙")
        << py.readAllStandardError().toStdString();
}

TEST_F(FrameTest, NumbersAndBooleansAreReadFromText) {
    const std::string file = Root + "/config/Software/Tessaline/Pemtrix/" + Ver + "/Settings.ini";
    WriteFile(file, "[General]\nA=12\nB=twelve\nC=5\nD=0\nE=\nF=99999999999\n");
    // Only a complete number that fits an int counts. F is above 2147483647 and gives the default
    // instead of a cut-off value, as do the word, the empty value and the absent name. As a
    // boolean, every number but 0 is true, so C=5 reads as true.
    struct Case {
        const char* name;
        int asInt;
        bool asBool;
    } cases[] = {{"A", 12, true},  {"B", -1, false}, {"C", 5, true},  {"D", 0, false},
                 {"E", -1, false}, {"F", -1, false}, {"Z", -1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReadSettingInt(c.name, -1), c.asInt) << c.name;
        EXPECT_EQ(ReadSettingBool(c.name, false), c.asBool) << c.name;
    }
    EXPECT_TRUE(ReadSettingBool("B", true)); // not a number: the default
}

TEST_F(FrameTest, DamagedSettingsFileGivesDefaultsAndIsKeptAside) {
    const std::string file = Root + "/config/Software/Tessaline/Pemtrix/" + Ver + "/Settings.ini";
    WriteFile(file, std::string("[General]\nBanding=3\n\xff\xfe\x01[[[\n=====\n", 30));
    // The readable Banding=3 ahead of the damage is not used: a file that cannot be read as a
    // whole counts as having no settings, so the default 1 comes back.
    EXPECT_EQ(ReadSettingInt("Banding", 1), 1);
    // Writing must still work after damage. The new value goes into a fresh file, while the old
    // content stays beside it under the added ending.
    WriteSettingInt("Banding", 2);
    EXPECT_EQ(ReadSettingInt("Banding", 1), 2);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file + ".damaged")));
}

TEST_F(FrameTest, SettingsFileWithAByteOrderMarkIsRead) {
    const std::string file = Root + "/config/Software/Tessaline/Pemtrix/" + Ver + "/Settings.ini";
    // The first three bytes are the UTF-8 byte order mark. Taken as text they would belong to the
    // first line and hide the [General] header, and with it all the values below.
    WriteFile(file, "\xEF\xBB\xBF[General]\r\nBanding=3\r\nDefaultPaperName=はがき\r\n");
    EXPECT_EQ(ReadSettingInt("Banding", 1), 3);
    // A write between the reads checks that saving keeps the entries that were already there, and
    // that the mark is not taken for damage.
    WriteSettingBool("CacheEnabl", false);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file + ".damaged")));
    EXPECT_EQ(ReadSettingInt("Banding", 1), 3);
    EXPECT_EQ(ReadSettingString("DefaultPaperName", ""), "はがき");
    EXPECT_FALSE(ReadSettingBool("CacheEnabl", true));
}

TEST_F(FrameTest, EmptyRegistryKeyWritesNothing) {
    // SetMacro replaces the whole table, so only these two entries remain. An empty key means that
    // there is no place for settings, which is not an error: writes are dropped and not even the
    // config folder appears.
    Frame->SetMacro({"AppName=X", "SysRegistryKey="});
    WriteSettingInt("Banding", 3);
    EXPECT_EQ(ReadSettingInt("Banding", 1), 1);
    EXPECT_FALSE(QDir(QString::fromStdString(Root + "/config")).exists());
    // Even a request for writing returns null here, so callers have to test the pointer before
    // using it.
    EXPECT_EQ(Frame->OpenSettings(true), nullptr);
}

TEST_F(FrameTest, MessageBoxShortcutsAndExpansion) {
    // One answer for each of the three calls below, in order. AppConfirm is true only for the OK
    // answer here, and AppInform ignores what it gets.
    Answers = {mrOk, mrCancel, mrOk};
    EXPECT_TRUE(AppConfirm("$(AppName) を閉じますか"));
    EXPECT_FALSE(AppConfirm("?"));
    AppInform("a$(Nope)b"); // an undefined macro shows the text as it is
    ASSERT_EQ(Boxes.size(), 3u);
    EXPECT_EQ(Boxes[0].Message, "PemtrixVer.3 を閉じますか");
    EXPECT_EQ(Boxes[0].Buttons, (std::vector<TBitBtnKind>{bkOK, bkCancel}));
    EXPECT_EQ(Boxes[0].Default, 0);
    EXPECT_EQ(Boxes[0].Cancel, 1);
    EXPECT_EQ(Boxes[2].Message, "a$(Nope)b");
    EXPECT_EQ(Boxes[2].Buttons, (std::vector<TBitBtnKind>{bkOK}));
    // The only button is also the cancel button, so Esc can close a plain notice.
    EXPECT_EQ(Boxes[2].Cancel, 0);
}

namespace {
// Clicks the button captioned `caption` (or presses Esc when empty) in the next message box.
void ScriptDefaultBox(const QString& caption, QString* seenText = nullptr) {
    // The box blocks its caller in its own event loop, so the click has to be queued beforehand;
    // the zero timer fires once that loop runs. The lambda copies the caption but only the pointer
    // to seenText, so the string behind it must live until the box has closed.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (seenText) *seenText = box->text();
        if (caption.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption) {
                b->click();
                return;
            }
        // Without a matching button the box is rejected, so the test fails on a wrong result
        // instead of hanging.
        box->reject();
    });
}
} // namespace

TEST(DefaultMessageBox, ButtonsGiveTheirModalResults) {
    // The results are written as numbers because callers may compare or store them. The captions
    // of bkCustom and bkClose do not follow their names: here they are "yes to all" with 10 and
    // "no to all" with 9.
    struct Case {
        TBitBtnKind kind;
        const char* caption;
        TModalResult result;
    } cases[] = {{bkCustom, "すべてはい", 10}, {bkOK, "OK", 1},        {bkCancel, "キャンセル", 2},
                 {bkYes, "はい", 6},           {bkNo, "いいえ", 7},    {bkClose, "すべていいえ", 9},
                 {bkAbort, "中止", 3},         {bkRetry, "再試行", 4}, {bkIgnore, "無視", 5},
                 {bkAll, "すべて", 8},         {bkHelp, "ヘルプ", 0}};
    for (const auto& c : cases) {
        ScriptDefaultBox(QString::fromUtf8(c.caption));
        // OK is added to every box, so each kind is tried beside a second button. In the row for
        // OK itself both buttons carry the same caption, and either gives 1.
        EXPECT_EQ(DefaultMessageBox("m", {bkOK, c.kind}), c.result) << c.caption;
    }
    // Without a frame the text is not expanded, and Esc on a confirmation is Cancel.
    QString seen;
    ScriptDefaultBox("", &seen);
    EXPECT_FALSE(AppConfirm("$(AppName)"));
    EXPECT_EQ(seen, "$(AppName)");
}

TEST_F(FrameTest, MissingDiscFallbackRetriesUnlessCancelled) {
    bool retry = false;
    // The flag enters the second call as true, so Cancel has to clear it actively; leaving it
    // alone would make the locator ask for ever.
    Answers = {mrYes, mrCancel};
    Frame->DoCDNotFound("Stamp.lst", retry);
    EXPECT_TRUE(retry);
    Frame->DoCDNotFound("Stamp.lst", retry);
    EXPECT_FALSE(retry);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Message,
              "Stamp.lstが見つかりません\r\nPemtrixVer.3のＣＤを正しくセットしてください。");
    EXPECT_EQ(Boxes[0].Buttons, (std::vector<TBitBtnKind>{bkYes, bkCancel}));
    EXPECT_EQ(Boxes[0].Cancel, 1);
    // What is filled into the pattern is shown as it is, not expanded again.
    Frame->DoCDNotFound("$(AppName).dat", retry);
    // The macros of the pattern are expanded first and the name is filled in afterwards. The other
    // order would rewrite a file name that happens to contain "$(". Searching with rfind from
    // position 0 tests for a prefix.
    EXPECT_EQ(Boxes.back().Message.rfind("$(AppName).datが見つかりません\r\nPemtrixVer.3の", 0), 0u);
}

TEST_F(FrameTest, ExceptionReport) {
    // Three exceptions give two boxes: EAbort ends an operation without a message. ETwain selects
    // the scanner text, and any other class the general one.
    ApplicationHandleException(nullptr, Exception("disk full"));
    ApplicationHandleException(nullptr, ETwain("no source"));
    ApplicationHandleException(nullptr, EAbort("silent"));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Message, "予期しないエラーが発生しました\r\ndisk full");
    EXPECT_EQ(Boxes[1].Message.rfind("TWAINでエラーが発生しました。", 0), 0u);
    EXPECT_NE(Boxes[1].Message.find("「no source」"), std::string::npos);

    ApplicationHandleException(nullptr, Exception("no file /home/u/$(AppName)/a.qvd"));
    EXPECT_EQ(Boxes.back().Message, "予期しないエラーが発生しました\r\nno file /home/u/$(AppName)/a.qvd");
    // Removed so that the count at the end again stands for the first two boxes only.
    Boxes.pop_back();

    std::string seen;
    // A handler set here takes over completely: it receives the exception and no box is shown.
    Frame->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
    ApplicationHandleException(nullptr, Exception("routed"));
    EXPECT_EQ(seen, "routed");
    EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(FrameTest, ExecuteConditionsInOrder) {
    // The checks run as colour depth, printer, running instance, and the first refusal ends them.
    // With depth 16, no printer and a running instance only the printer message appears. In the
    // last row Yes gets past the colour warning, but the missing printer still refuses the start,
    // so two boxes are shown.
    struct Case {
        int depth;
        bool printer, running;
        std::vector<TModalResult> answers;
        bool ok;
        std::vector<std::string> messages; // first characters of each box shown
    } cases[] = {
        {32, true, false, {}, true, {}},
        {8, true, false, {mrNo}, false, {"「PemtrixVer.3」は"}},
        {8, true, false, {mrYes}, true, {"「PemtrixVer.3」は"}},
        {16, false, true, {}, false, {"通常使うプリンタ"}},
        {32, true, true, {}, false, {"PemtrixVer.3は、すでに実行中です"}},
        {8, false, false, {mrYes, mrOk}, false, {"「PemtrixVer.3」は", "通常使うプリンタ"}},
    };
    for (const auto& c : cases) {
        Boxes.clear();
        Answers = c.answers;
        std::string askedName;
        // The hooks refer to variables of this round, so each round installs its own before the
        // check runs.
        FrameSystemHooks().ScreenDepth = [&] { return c.depth; };
        FrameSystemHooks().PrinterExists = [&] { return c.printer; };
        FrameSystemHooks().IsAlreadyRunning = [&](const std::string& n) {
            askedName = n;
            return c.running;
        };
        EXPECT_EQ(Frame->CheckExecuteCondition(), c.ok) << c.depth << c.printer << c.running;
        // This has to stop the test on a mismatch, because the lines below index Boxes by the
        // expected count.
        ASSERT_EQ(Boxes.size(), c.messages.size());
        for (size_t i = 0; i < Boxes.size(); ++i) EXPECT_EQ(Boxes[i].Message.rfind(c.messages[i], 0), 0u);
        if (c.depth <= 8) {
            EXPECT_EQ(Boxes[0].Buttons, (std::vector<TBitBtnKind>{bkYes, bkNo}));
            EXPECT_EQ(Boxes[0].Cancel, 0); // Esc answers Yes and start-up goes on
        }
        // The name is looked at only where the earlier checks let the run reach the instance test.
        // It must arrive expanded, since it identifies this program and version to other
        // instances.
        if (c.running && c.printer) {
            EXPECT_EQ(askedName, "PemtrixVer.3." + Ver + ".Ostrovan.Japan");
        }
    }
}

TEST_F(FrameTest, SecondInstanceIsRefusedThroughTheLockFile) {
    // Only the instance check is left on, so neither the colour warning nor a missing printer can
    // add a box or refuse the start first.
    Frame->SetExecuteCondition(ExecuteConditionBit(ecExclusive));
    // The new table replaces the stored one, so the message has to be given again or the refusal
    // would have no text.
    Frame->SetMacro({"AppName=LockTest", "SysMutexID=$(AppName)/Instance",
                     "SysMsgAlreadyRun=$(AppName)は、すでに実行中です"});
    const std::string lock = InstanceLockPath("LockTest/Instance");
    // A "/" in the name becomes "_". Otherwise the name would point into a subfolder that does not
    // exist.
    EXPECT_EQ(lock, Root + "/run/LockTest_Instance.lock");
    EXPECT_TRUE(Frame->CheckExecuteCondition());
    EXPECT_TRUE(Boxes.empty());
    // This process keeps the lock: another instance (util-linux flock) cannot take it.
    QProcess other;
    // With -n the tool fails at once instead of waiting. If it got the lock it would run "true"
    // and exit with 0.
    other.start("flock", {"-n", QString::fromStdString(lock), "true"});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_NE(other.exitCode(), 0);
    // The lock taken by the first check is still held, and a second attempt is refused even inside
    // the same process.
    EXPECT_FALSE(Frame->CheckExecuteCondition());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Message, "LockTestは、すでに実行中です");
}

TEST_F(FrameTest, LockFileStaysInAFolderOfTheUser) {
    // Without a private runtime folder (none, or one that others may write) the lock goes to a
    // private folder in the user's cache folder, never to the shared temporary folder.
    const std::string cache = Root + "/cache";
    // SetUp does not set this variable, so the test has to put the old value back itself.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache));
    const std::string open = Root + "/open";
    QDir().mkpath(QString::fromStdString(open));
    ::chmod(open.c_str(), 0777);
    // Three runtime folders that must not be used: an empty value, a relative path, which would
    // depend on the current folder, and an existing folder with mode 0777.
    for (const char* runtime : {"", "relative/run", open.c_str()}) {
        qputenv("XDG_RUNTIME_DIR", runtime);
        const std::string lock = InstanceLockPath("Test.1.0");
        EXPECT_EQ(lock, cache + "/pemtrix/run/Test.1.0.lock") << runtime;
        struct stat st;
        ASSERT_EQ(::stat((cache + "/pemtrix/run").c_str(), &st), 0);
        // The mask 077 covers all rights of the group and of others, so the folder made for the
        // lock must give them none.
        EXPECT_EQ(st.st_mode & 077, 0u);
        // The lock lives until the end of the round. Its release lets the next round take the same
        // file again.
        auto held = AcquireInstanceLock("Test.1.0");
        EXPECT_TRUE(held) << runtime;
    }
    // A variable that is not set at all is a different case from the empty one in the loop, and
    // ends in the same folder.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLockPath("Test.1.0"), cache + "/pemtrix/run/Test.1.0.lock");
    // A lock folder that others may write is not used either.
    ::chmod((cache + "/pemtrix/run").c_str(), 0777);
    // An empty path means that no usable folder was found, and no lock can be taken then. The null
    // result is the same as for a lock held elsewhere, so a caller cannot tell the two apart.
    EXPECT_EQ(InstanceLockPath("Test.1.0"), "");
    EXPECT_FALSE(AcquireInstanceLock("Test.1.0"));
    if (oldCache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

TEST_F(FrameTest, LockOfAKilledInstanceDoesNotBlock) {
    const std::string lock = InstanceLockPath("Crash.Test");
    QProcess holder;
    // Without forking, the killed process is the one that holds the lock.
    holder.start("flock", {"--no-fork", QString::fromStdString(lock), "sleep", "30"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    // Wait until the holder has the lock.
    bool held = false;
    // Up to 200 tries with 20 ms between them, about four seconds. A try that succeeds too early
    // drops its lock at the end of the statement, and flock, started without -n, waits for it, so
    // the polling cannot keep the holder out.
    for (int i = 0; i < 200 && !held; ++i) {
        held = AcquireInstanceLock("Crash.Test") == nullptr;
        if (!held) QTest::qWait(20);
    }
    ASSERT_TRUE(held);
    // The system releases the lock when the holder's process ends, although the file itself stays.
    // A file left on disk therefore does not mean that an instance is running.
    holder.kill();
    // The lock is gone only after the process has really ended, so the next attempt must wait for
    // that.
    holder.waitForFinished(10000);
    auto mine = AcquireInstanceLock("Crash.Test");
    ASSERT_TRUE(mine);
    EXPECT_EQ(AcquireInstanceLock("Crash.Test"), nullptr); // held now by this process
    // Destroying the object gives the lock back, and the same process can take it again.
    mine.reset();
    EXPECT_TRUE(AcquireInstanceLock("Crash.Test"));
}

TEST_F(FrameTest, LocatorSearchesRootsInOrder) {
    // The executable's folder: found without any key file, element case ignored.
    WriteFile(ExeDir + "/Data/Stamps/Stamp.lst");
    // The result carries the spelling found on disk, not the one asked for, because the path has
    // to open on a case-sensitive file system.
    EXPECT_EQ(Frame->LocateDataFile("data\\STAMPS\\stamp.LST", ""), ExeDir + "/Data/Stamps/Stamp.lst");

    // A data root given by the user counts only with the key file.
    const std::string cd = Root + "/cd";
    WriteFile(cd + "/Data/Photos/Photos.dat");
    Frame->SetCDPath(cd);
    // The file is there, but a folder without the key file does not count as a data root, and the
    // search ends with an empty string.
    EXPECT_EQ(Frame->LocateDataFile("Data\\Photos\\Photos.dat", ""), "");
    WriteFile(cd + "/PEMTRIX"); // the key file, named like the executable
    EXPECT_EQ(Frame->LocateDataFile("Data\\Photos\\Photos.dat", ""), cd + "/Data/Photos/Photos.dat");
    // The two ".." climb from cd/Data to the folder above cd, and the rest leads back to the
    // existing file. It is still refused: a request may not leave its root, even if it returns.
    EXPECT_EQ(Frame->LocateDataFile("Data\\..\\..\\cd\\Data\\Photos\\Photos.dat", ""), "");

    // Wildcards: the first plain, visible file that matches.
    WriteFile(cd + "/Data/Illust/.hidden.dat");
    // Of the four entries, the hidden file and the folder a.dat are passed over although both fit
    // the pattern. That leaves b.DAT, which matches with case ignored and comes before c.dat.
    WriteFile(cd + "/Data/Illust/b.DAT");
    WriteFile(cd + "/Data/Illust/c.dat");
    QDir().mkpath(QString::fromStdString(cd + "/Data/Illust/a.dat"));
    EXPECT_EQ(Frame->LocateDataFile("Data\\Illust\\*.dat", ""), cd + "/Data/Illust/b.DAT");
    EXPECT_TRUE(Boxes.empty()); // nothing asked without a display name
}

TEST_F(FrameTest, LocatorDiskSiblingsInstallSourceAndMedia) {
    // disk1 holds the key file but not the file; its sibling disk3 holds both.
    const std::string set = Root + "/set";
    WriteFile(set + "/Disk1/pemtrix");
    // There is no disk2, so a gap in the numbers does not end the search, and "Disk1" and "disk3"
    // count as one set despite their spelling.
    WriteFile(set + "/disk3/pemtrix");
    WriteFile(set + "/disk3/Data/Wizard/Wizard.dat");
    WriteFile(set + "/disk4/Data/Wizard/Wizard.dat"); // no key file: skipped
    Frame->SetCDPath(set + "/Disk1");
    EXPECT_EQ(Frame->LocateDataFile("Data\\Wizard\\Wizard.dat", ""), set + "/disk3/Data/Wizard/Wizard.dat");
    // This folder has the key file and the same neighbours, but its name is not of the disk kind,
    // so the siblings are not searched and nothing is found.
    WriteFile(set + "/other/pemtrix");
    Frame->SetCDPath(set + "/other");
    EXPECT_EQ(Frame->LocateDataFile("Data\\Wizard\\Wizard.dat", ""), "");

    // The install source is a setting in the group of the install key.
    const std::string src = Root + "/installed";
    WriteFile(src + "/pemtrix");
    WriteFile(src + "/Data/CalBack/CalBack.dat");
    {
        // The scope closes the settings before the locator opens them for its own lookup.
        auto ini = Frame->OpenSettings(true);
        ini->WriteString("Pemtrix3.Application", "srcDir", src);
    }
    EXPECT_EQ(Frame->LocateDataFile("Data\\CalBack\\CalBack.dat", ""), src + "/Data/CalBack/CalBack.dat");

    // Mounted media: the first medium that holds the key file becomes the last data folder.
    const std::string disc = Root + "/media/DISC";
    WriteFile(disc + "/pemtrix");
    WriteFile(disc + "/Data/Shade/Shade.dat");
    // The first root does not even exist; the search goes on to the next medium without an error.
    Media = {Root + "/media/EMPTY", disc};
    EXPECT_EQ(Frame->LocateDataFile("Data\\Shade\\Shade.dat", ""), disc + "/Data/Shade/Shade.dat");
    EXPECT_EQ(Frame->LastDataFolder(), disc);
    // With the media list empty the file is still found, through the remembered folder, so the
    // media need not be searched again.
    Media.clear();
    EXPECT_EQ(Frame->LocateDataFile("Data\\Shade\\Shade.dat", ""), disc + "/Data/Shade/Shade.dat");
}

TEST_F(FrameTest, LocatorAsksUntilFoundOrGivenUp) {
    std::vector<std::string> asked;
    const std::string file = ExeDir + "/Data/Template/Template.dat";
    bool giveUp = false;
    // The search fails, asks, fails again and asks a second time; only then does the handler
    // create the file, and the third search finds it. The handler is the only way out of the loop
    // while the file is missing, through the flag it sets.
    Frame->OnCDNotFound = [&](const std::string& shown, bool& retry) {
        asked.push_back(shown);
        if (asked.size() == 2) WriteFile(file);
        retry = !giveUp;
    };
    EXPECT_EQ(Frame->LocateDataFile("Data\\Template\\Template.dat", "テンプレート"), file);
    EXPECT_EQ(asked, (std::vector<std::string>{"テンプレート", "テンプレート"}));
    asked.clear();
    giveUp = true;
    // The display name "@" stands for a general text. Giving up after the first question returns
    // an empty string.
    EXPECT_EQ(Frame->LocateDataFile("Data\\None.dat", "@"), "");
    EXPECT_EQ(asked, (std::vector<std::string>{"必要なファイル"}));
}

TEST_F(FrameTest, FormPlacement) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QWidget form;
    form.setObjectName("frmTest");
    // Nothing is saved for this name yet, so the default size is centred: on a screen 1280 wide
    // the left edge would be (1280 - 400) / 2 = 440.
    RestoreFormPlacement(&form, 400, 300);
    EXPECT_EQ(form.geometry(), QRect((screen.width() - 400) / 2, (screen.height() - 300) / 2, 400, 300));
    // A size larger than the screen is cut to the screen, so the width fills it and the left edge
    // becomes 0. Height is treated separately and stays 100.
    RestoreFormPlacement(&form, screen.width() + 500, 100);
    EXPECT_EQ(form.geometry(), QRect(0, (screen.height() - 100) / 2, screen.width(), 100));

    form.setGeometry(10, 20, 330, 240);
    SaveFormPlacement(&form);
    EXPECT_EQ(ReadSettingInt("frmTestWidth", 0), 330);
    QWidget again;
    // The settings names begin with the object name, so a second window of that name takes over
    // the saved place. The 400 by 300 is then only a fallback.
    again.setObjectName("frmTest");
    RestoreFormPlacement(&again, 400, 300);
    EXPECT_EQ(again.geometry(), QRect(10, 20, 330, 240));
}

TEST_F(FrameTest, PlacementOfAMaximisedWindowKeepsItMaximised) {
    // The four values are written directly, as if an earlier session had saved them in the normal
    // state.
    WriteSettingInt("frmMaxLeft", 30);
    WriteSettingInt("frmMaxTop", 40);
    WriteSettingInt("frmMaxWidth", 320);
    WriteSettingInt("frmMaxHeight", 200);
    QWidget form;
    form.setObjectName("frmMax");
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect maximised = form.geometry();
    // The saved rectangle is only set as the normal position. Applying it as the geometry would
    // take the window out of its maximised state.
    RestoreFormPlacement(&form, 400, 300);
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(form.geometry(), maximised);
    // Saved while maximised, the normal position is the one restored, not the maximised one.
    WriteSettingInt("frmMaxWidth", 1);
    // The width was overwritten with 1 just before, so finding 320 proves that this call wrote the
    // normal width and did not merely leave the old one.
    SaveFormPlacement(&form);
    EXPECT_EQ(ReadSettingInt("frmMaxWidth", 0), 320);
    // Back in the normal state, the window takes that position.
    form.showNormal();
    // The state change arrives through events, so they have to be handled before the geometry is
    // read.
    QTest::qWait(50);
    EXPECT_FALSE(form.isMaximized());
    EXPECT_EQ(form.geometry(), QRect(30, 40, 320, 200));
}

TEST_F(FrameTest, MacrosExpandOverAFormsProperties) {
    QWidget form;
    form.setWindowTitle("$(AppName) について");
    auto* label = new QLabel("版 $(LongVer)", &form);
    auto* broken = new QPushButton("$(NoSuchMacro)", &form);
    // A child of the label, not of the form, so the walk has to go below the first level. Its text
    // first becomes an x between two quote characters.
    auto* inner = new QLabel("$(Quote)x$(Quote)", label);
    ExpandObjectTreeMacros(&form);
    EXPECT_EQ(form.windowTitle().toStdString(), "PemtrixVer.3 について");
    EXPECT_EQ(label->text().toStdString(), "版 " + kProjectVersion);
    EXPECT_EQ(broken->text().toStdString(), "$(NoSuchMacro)");
    EXPECT_EQ(inner->text().toStdString(), "x"); // the enclosing quotes are stripped
}

TEST_F(FrameTest, ProxyPasswordScrambler) {
    const std::string key = kDefaultScrambleKey;
    // The password built below has 1 + 11 + 3 = 15 bytes, the "ö" counting as two, so it is one
    // byte longer than the key.
    ASSERT_EQ(key.size(), 14u);
    // A byte equal to the key byte at its position stays; all others change and come back.
    const std::string password = std::string(1, key[0]) + "p@ss wörd " + key.substr(1, 3);
    const std::string scrambled = ScrambleText(password);
    EXPECT_EQ(scrambled[0], key[0]);
    EXPECT_NE(scrambled.substr(1), password.substr(1));
    // The same function scrambles and restores, so applying it twice must give the text back. The
    // 40 bytes below do the same for a text that runs past the key more than twice.
    EXPECT_EQ(ScrambleText(scrambled), password);
    const std::string longText(40, 'z');
    EXPECT_EQ(ScrambleText(ScrambleText(longText)), longText);

    WriteProxyPassword(password);
    const std::string stored = ReadSettingString("ProxyPassword", "");
    // The stored form is lower-case hex, as scrambled bytes can have values that a text file of
    // settings cannot hold.
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ReadProxyPassword(), password);

    // The key comes from its setting; an empty one means the default key.
    const std::string other = "Otherkeyletter";
    WriteSettingString("ScrambleKey", other);
    EXPECT_EQ(ScrambleText("secret"), ScrambleText("secret", other));
    EXPECT_NE(ScrambleText("secret"), ScrambleText("secret", key));
    // Written again, because the value stored before was scrambled with the default key and would
    // not come back with the new one.
    WriteProxyPassword(password);
    EXPECT_EQ(ReadProxyPassword(), password);
    // Undoes both steps by hand, hex first and then the scrambling with the key from the setting,
    // to show that the writer used that key.
    EXPECT_EQ(
        ScrambleText(QByteArray::fromHex(QByteArray::fromStdString(ReadSettingString("ProxyPassword", "")))
                         .toStdString(),
                     other),
        password);
    WriteSettingString("ScrambleKey", "");
    EXPECT_EQ(ScrambleText("secret"), ScrambleText("secret", key));
}

namespace {
// A small component with the three kinds of published property the expansion must tell apart: a
// stored string, a string that is not stored, and a string list reached as an object.
class TCaptioned : public TComponent {
    PEMTRIX_CLASS(TCaptioned, TComponent)
public:
    explicit TCaptioned(TComponent* owner) : TComponent(owner) {}
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    std::string Hint() const { return FHint; }
    void SetHint(const std::string& v) { FHint = v; }
    TStringList* Lines() { return &FLines; }
    // The constant false marks Hint as not stored, and the expansion leaves such properties alone.
    bool HintStored() const { return false; }

private:
    static void DeclareProperties(TPropertyBuilder<TCaptioned>& p) {
        p.Str("Caption", &TCaptioned::Caption, &TCaptioned::SetCaption);
        p.Str("Hint", &TCaptioned::Hint, &TCaptioned::SetHint).Stored(&TCaptioned::HintStored);
        // The list has no setter, so its text can only be changed through the object itself. The
        // cast is needed because the getter receives a const component while Lines is not const.
        p.Object(
            "Lines", [](const TCaptioned* c) { return const_cast<TCaptioned*>(c)->Lines(); }, nullptr);
    }
    std::string FCaption, FHint;
    TStringList FLines;
};
} // namespace

TEST_F(FrameTest, MacrosExpandOverPublishedProperties) {
    TCaptioned form(nullptr);
    form.SetCaption("$(AppName)");
    form.SetHint("$(AppName)"); // not stored: left alone
    form.Lines()->Add("版 $(LongVer)");
    form.Lines()->Add("$(Missing)");
    // Each new component belongs to the one passed to it, which also deletes it. The chain form,
    // child, broken makes the expansion go two levels down the owners.
    auto* child = new TCaptioned(&form);
    child->SetCaption("[$(ShortVer)]");
    auto* broken = new TCaptioned(child);
    broken->SetCaption("$(Nope)");
    ExpandComponentMacros(&form);
    EXPECT_EQ(form.Caption(), "PemtrixVer.3");
    EXPECT_EQ(form.Hint(), "$(AppName)");
    // One undefined macro in the list keeps the whole text.
    EXPECT_EQ(form.Lines()->Strings(0), "版 $(LongVer)");
    EXPECT_EQ(child->Caption(), "[" + Ver + "]");
    EXPECT_EQ(broken->Caption(), "$(Nope)");
    // Taking out the line with the undefined macro lets the rest of the list expand. The first
    // line still has its macro at this point, since the earlier call changed nothing in the list.
    form.Lines()->Delete(1);
    ExpandPersistentMacros(&form);
    EXPECT_EQ(form.Lines()->Strings(0), "版 " + kProjectVersion);
}

TEST_F(FrameTest, StoredValuesSurviveAComponentStream) {
    TAppFrame stored(nullptr);
    // Loaded is not called on this frame, so the raw table goes into the stream, without built-in
    // entries or filled values.
    stored.AssignStoredValues();
    TMemoryStream stream;
    WriteComponent(&stream, &stored);
    // Writing leaves the position at the end; reading has to start at the beginning.
    stream.SetPosition(0);
    TAppFrame read(nullptr);
    ReadComponent(&stream, &read); // reading ends with Loaded, which adds the built-in entries
    // The 40 stored entries keep their places and the built-in ones come after them, so the loop
    // can compare by index.
    ASSERT_GE(read.Macro()->Count(), 40);
    // Loaded fills the empty key-file entries and moves the system folder, and the product
    // database into it, in place.
    const std::map<std::string, std::string> filled = {
        {"SysKeyFile", "SysKeyFile=pemtrix"},
        {"SysApplicationFolder", "SysApplicationFolder=pemtrix"},
        {"SystemPreferenceFolder", "SystemPreferenceFolder=$(AppDataDir)$(AppName)\\$(ShortVer)\\System\\"},
        {"ProductDB", "ProductDB=$(SystemPreferenceFolder)pemtrix.qdb"}};
    for (int i = 0; i < 40; ++i) {
        const std::string& line = TAppFrame::StoredMacroTable()[i];
        // The text before "=" selects the entry. The four names in the map must have their new
        // value, and every other line must come back unchanged.
        auto it = filled.find(line.substr(0, line.find('=')));
        EXPECT_EQ(read.Macro()->Strings(i), it == filled.end() ? line : it->second);
    }
    EXPECT_EQ(read.ExecuteCondition(), TAppFrame::StoredExecuteCondition);
    // Asked of this frame directly, because the fixture has a frame of its own and the result must
    // come from the table that was read.
    EXPECT_EQ(read.ExpandMacroText("$(SysMutexID)"), "PemtrixVer.3." + Ver + ".Ostrovan.Japan");
}
