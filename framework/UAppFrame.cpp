/*
 * Implements the process's application frame, a component whose macro table supplies message
 * texts, file names and the settings key, together with the free helpers that reach it through one
 * current-frame pointer. Loaded adds the macros that depend on the running program, so it has to
 * run after the stored values are assigned. Settings access, message boxes and the data-file
 * search then expand their texts from that table at the moment of use. Without a frame the helpers
 * fall back to defaults, unexpanded text or no action. Questions to the system go through a
 * replaceable hook table, which the start-up checks and the search share.
 */
#include "framework/UAppFrame.h"

#include "framework/Filever.h"
#include "framework/UAppNames.h"
#include "framework/UDataLocator.h"
#include "framework/UExecuteCheck.h"
#include "framework/USupportUtil.h"
#include "platform/secrets/SecretStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <unistd.h>

namespace pemtrix {

// Text scrambled with this key can only be read back with the same key, so a change here makes
// passwords already stored under it unreadable.
const char* const kDefaultScrambleKey = "Quintessavrole";

namespace {

// Does not own the frame. The constructor sets it and the destructor clears it, so helpers have to
// test it for null on each call.
TAppFrame* gCurrentFrame = nullptr;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// Gives the dynamic class name without its namespaces, so "a::b::ETwain" becomes "ETwain". If
// demangling fails, the raw typeid name is used instead. The buffer of __cxa_demangle comes from
// malloc, which is why it is copied into a string and then released with free rather than delete.
std::string DemangledClassName(const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && name) ? name : typeid(e).name();
    std::free(name);
    auto p = full.rfind("::");
    return p == std::string::npos ? full : full.substr(p + 2);
}

// Loaded and Search both take the program's path from here, so setting the hook moves the derived
// macros and the first search folder together.
std::string ExecutableFile() {
    auto& hooks = FrameSystemHooks();
    if (hooks.ExecutableFile) return hooks.ExecutableFile();
    return S(QCoreApplication::applicationFilePath());
}

} // namespace

// ---- system hooks --------------------------------------------------------------------------------

namespace {
// ExecutableFile stays unset on purpose of the fallback in the function of that name. The other
// hooks must hold a callable, because their callers invoke them without a test and an empty
// std::function throws.
TFrameSystemHooks DefaultHooks() {
    TFrameSystemHooks h;
    h.ScreenDepth = [] {
        QScreen* s = QGuiApplication::primaryScreen();
        // Without a screen the answer is 32, which passes the colour check in
        // CheckExecuteCondition.
        return s ? s->depth() : 32;
    };
    h.PrinterExists = [] { return true; };
    h.HasPowerUserRights = [] { return true; };
    h.IsAlreadyRunning = [](const std::string& name) { return pemtrix::IsAlreadyRunning(name); };
    h.MediaRoots = UserMediaRoots;
    return h;
}
} // namespace

// The table is built at the first call and returned by reference, so an assignment to one of its
// members takes effect for the whole process until ResetFrameSystemHooks.
TFrameSystemHooks& FrameSystemHooks() {
    static TFrameSystemHooks hooks = DefaultHooks();
    return hooks;
}

void ResetFrameSystemHooks() {
    FrameSystemHooks() = DefaultHooks();
}

// ---- TAppFrame ---------------------------------------------------------------------------------------

TAppFrame::TAppFrame(TComponent* AOwner) : TComponent(AOwner) {
    // Gives "$(AppName)" a value until the stored table arrives; SetMacro clears this line along
    // with the rest.
    FMacro.Add("AppName=Project");
    gCurrentFrame = this;
}

TAppFrame::~TAppFrame() {
    // When a newer frame has taken over, destroying this older one must not clear the pointer to
    // the newer.
    if (gCurrentFrame == this) gCurrentFrame = nullptr;
    // The subscribed callbacks capture this frame's address, so they have to be withdrawn before
    // the frame is gone.
    if (FSubscribed) {
        SendMessageHooks().Unsubscribe(this);
        PostMessageHooks().Unsubscribe(this);
    }
}

TAppFrame* CurrentAppFrame() {
    return gCurrentFrame;
}

// The entries lean on names that are not defined here, such as CRLF, ExeDir, ExeNameNoExt,
// ShortVer and AppDataDir, which Loaded adds. Loaded also compares the values of
// SystemPreferenceFolder and ProductDB with the exact text written here; if either is reworded in
// one place only, its move to the per-user folder no longer happens. A "%s" is left for a later
// fill with a name or message.
const std::vector<std::string>& TAppFrame::StoredMacroTable() {
    static const std::vector<std::string> table = {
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
    return table;
}

// Replaces the whole table, including the macros Loaded computed, so Loaded has to run again after
// a call on a frame already set up.
void TAppFrame::SetMacro(const std::vector<std::string>& lines) {
    FMacro.BeginUpdate();
    FMacro.Clear();
    for (const auto& l : lines) FMacro.Add(l);
    FMacro.EndUpdate();
}

void TAppFrame::AssignStoredValues() {
    SetMacro(StoredMacroTable());
    FExecuteCondition = StoredExecuteCondition;
}

namespace {
// Replaces the first line whose name matches regardless of case, deleting and inserting at the
// same index so that the table keeps its order. Lines without "=" are passed over. A name that is
// not found is appended, which makes repeated calls with the same name leave one entry.
void SetMacroValue(TMacroString& m, const std::string& name, const std::string& value) {
    for (int i = 0; i < m.Count(); ++i) {
        const std::string& line = m.Strings(i);
        auto eq = line.find('=');
        if (eq != std::string::npos && Q(line.substr(0, eq)).compare(Q(name), Qt::CaseInsensitive) == 0) {
            m.Delete(i);
            m.Insert(i, name + "=" + value);
            return;
        }
    }
    m.Add(name + "=" + value);
}
} // namespace

// The names stand in the order of TExecuteConditionItem, because an item's position is also its
// bit: ecExclusive is third, position 2, so its mask value is 1 << 2 = 4. A new condition has to
// be added at the same place in both lists.
const TTypeInfo* ExecuteConditionTypeInfo() {
    static const TTypeInfo* set =
        SetTypeInfo("TExecuteCondition",
                    EnumTypeInfo("TExecuteConditionItem",
                                 {"ecNeedHighColor", "ecNeedPrinter", "ecExclusive", "ecPowerUsers"}));
    return set;
}

void TAppFrame::DeclareProperties(TPropertyBuilder<TAppFrame>& p) {
    p.Event("OnException", &TAppFrame::OnException, "TExceptionEvent");
    p.Event("OnSendMessage", &TAppFrame::OnSendMessage, "THookEvent");
    p.Event("OnPostMessage", &TAppFrame::OnPostMessage, "THookEvent");
    p.Event("OnMessageBox", &TAppFrame::OnMessageBox, "TOnMessageBox");
    p.Event("OnCDNotFound", &TAppFrame::OnCDNotFound, "TOnCDNotFound");
    // The const_cast is needed because the getter receives a const frame while Macro() is a
    // non-const method that hands out a modifiable table.
    p.Object(
        "Macro", [](const TAppFrame* f) { return const_cast<TAppFrame*>(f)->Macro(); },
        [](TAppFrame* f, TMacroString* v) { f->SetMacro(v); });
    // The default matches the initial value of FExecuteCondition.
    p.Set("ExecuteCondition", ExecuteConditionTypeInfo(), &TAppFrame::ExecuteCondition,
          &TAppFrame::SetExecuteCondition)
        .Default(0u);
}

namespace {
// Held outside the frame, so the title can still be read after the frame is destroyed.
std::string& ApplicationTitleText() {
    static std::string Title;
    return Title;
}
} // namespace

std::string ApplicationTitle() {
    return ApplicationTitleText();
}

// May run more than once: computed macros overwrite their earlier lines, and the message hooks are
// subscribed a single time. The macros come before the title and help file, whose expansion may
// need them.
void TAppFrame::Loaded() {
    TComponent::Loaded();
    if (ComponentState() & csDesigning) return;
    const QFileInfo exe(Q(ExecutableFile()));
    const std::string exeName = S(exe.fileName());
    if (FMacro.MacroValue("SysKeyFile").empty()) SetMacroValue(FMacro, "SysKeyFile", exeName);
    // Both values are empty in the stored table and are filled from the executable's name, while a
    // value already given is kept. Only the last suffix is cut for the folder: "Album.3.exe" gives
    // SysKeyFile "Album.3.exe" and SysApplicationFolder "Album.3".
    if (FMacro.MacroValue("SysApplicationFolder").empty())
        SetMacroValue(FMacro, "SysApplicationFolder", S(QFileInfo(Q(exeName)).completeBaseName()));
    SetMacroValue(FMacro, "CRLF", "\r\n");
    SetMacroValue(FMacro, "Quote", "\"");
    SetMacroValue(FMacro, "ExeDir", WithTrailingSlash(S(exe.absolutePath())));
    {
        // Cuts the last suffix and its dot but keeps the folder: "/opt/x/prog.bin" becomes
        // "/opt/x/prog". A name without a suffix stays whole, as chopping one character regardless
        // would eat its last letter.
        QString full = exe.absoluteFilePath();
        const QString suffix = exe.suffix();
        if (!suffix.isEmpty()) full.chop(suffix.size() + 1);
        SetMacroValue(FMacro, "ExeNameNoExt", S(full));
    }
    SetMacroValue(FMacro, "AppDataDir", GetAppDataFolder());
    // The running program's version, the one TFileVer answers for its executable.
    SetMacroValue(FMacro, "ShortVer", ProgramShortVersion());
    SetMacroValue(FMacro, "LongVer", ProgramLongVersion());
    // The installed program folder cannot be written; the files kept there and written at run
    // time live in a per-user system folder.
    if (FMacro.MacroValue("SystemPreferenceFolder") == "$(ExeDir)")
        SetMacroValue(FMacro, "SystemPreferenceFolder", "$(AppDataDir)$(AppName)\\$(ShortVer)\\System\\");
    // The product database is written at run time too: it keeps its name in that folder.
    if (FMacro.MacroValue("ProductDB") == "$(ExeNameNoExt).qdb")
        SetMacroValue(FMacro, "ProductDB", "$(SystemPreferenceFolder)" + S(exe.completeBaseName()) + ".qdb");

    try {
        // The title goes into captions as it is: an empty display name keeps the platform from
        // appending one to every window title.
        ApplicationTitleText() = ExpandMacroText("$(AppName)");
        if (QCoreApplication::instance()) QGuiApplication::setApplicationDisplayName(QString(""));
        // The title is already assigned by now, so an undefined name in this expansion keeps only
        // the old help file.
        FHelpFile = ExpandMacroText("$(SysHelpFile:inessential)");
    } catch (const EMacroString&) {
        // an undefined name leaves the title and help file as they were
    }

    // The flag prevents a second subscription when Loaded runs again, and tells the destructor
    // that there is something to withdraw.
    if (!FSubscribed) {
        FSubscribed = true;
        SendMessageHooks().Subscribe(this, [this](TMessage& m) { DoSendMessage(m); });
        PostMessageHooks().Subscribe(this, [this](TMessage& m) { DoPostMessage(m); });
    }
}

std::string TAppFrame::ExpandMacroText(const std::string& text) {
    return FMacro.Expand(text);
}

std::string ExpandMacros(const std::string& text) {
    TAppFrame* f = CurrentAppFrame();
    return f ? f->ExpandMacroText(text) : text;
}

// Returns false when the program should not start, after telling the user why. Colour depth is the
// one condition the user may override; rights, printer and a running instance are final. The
// instance check stands last, so a start refused for another reason never reaches that hook.
bool TAppFrame::CheckExecuteCondition() {
    auto& hooks = FrameSystemHooks();
    auto has = [this](TExecuteConditionItem i) { return (FExecuteCondition & ExecuteConditionBit(i)) != 0; };
    // Only an explicit No stops the start; any other result, such as the one from a box closed
    // without a button, goes on to the next check.
    if (has(ecNeedHighColor) && hooks.ScreenDepth() <= 8) {
        if (DoMessageBox("$(SysMsgNotEnoughColor)", {bkYes, bkNo}, 0, 0) == mrNo) return false;
    }
    if (has(ecPowerUsers) && !hooks.HasPowerUserRights()) {
        DoMessageBox("$(SysMsgNotPowerUsers)", {bkOK}, 0, 0);
        return false;
    }
    if (has(ecNeedPrinter) && !hooks.PrinterExists()) {
        DoMessageBox("$(SysMsgNotDefaultPrinter)", {bkOK}, 0, 0);
        return false;
    }
    if (has(ecExclusive)) {
        // With the stored table the name contains AppName and ShortVer, so programs of different
        // short versions ask under different names. Unlike the message texts, this expansion is
        // not guarded: an undefined macro raises EMacroString to the caller.
        if (hooks.IsAlreadyRunning(ExpandMacroText("$(SysMutexID)"))) {
            DoMessageBox("$(SysMsgAlreadyRun)", {bkOK}, 0, 0);
            return false;
        }
    }
    return true;
}

// ---- settings ----------------------------------------------------------------------------------

std::unique_ptr<TRegistryIniFile> TAppFrame::OpenSettings(bool ForWrite) {
    // The raw entry is tested before any expansion. An empty entry and one with an undefined macro
    // both give null, so callers must test the result before using it.
    if (FMacro.MacroValue("SysRegistryKey").empty()) return nullptr;
    std::string key;
    try {
        key = ExpandMacroText("$(SysRegistryKey)");
    } catch (const EMacroString&) {
        return nullptr;
    }
    return OpenRegistryKey(key, ForWrite);
}

bool TAppFrame::SettingsKeyExists() {
    // Opens for reading and drops the store at once; a null result is what counts as a missing
    // key.
    return OpenSettings(false) != nullptr;
}

std::string TAppFrame::GetCDPath() {
    // Reads through the current frame's settings, which belong to another frame if a newer one has
    // been created since.
    return ReadSettingString(kSettingCDPath, "");
}
void TAppFrame::SetCDPath(const std::string& path) {
    WriteSettingString(kSettingCDPath, path);
}

// No frame and no store both give def, so a caller cannot tell them from a missing entry. The
// store is opened for this one read and released on return. The integer and string readers below
// work alike.
bool ReadSettingBool(const std::string& name, bool def) {
    TAppFrame* f = CurrentAppFrame();
    auto ini = f ? f->OpenSettings(false) : nullptr;
    return ini ? ini->ReadBool("", name, def) : def;
}

int ReadSettingInt(const std::string& name, int def) {
    TAppFrame* f = CurrentAppFrame();
    auto ini = f ? f->OpenSettings(false) : nullptr;
    return ini ? ini->ReadInteger("", name, def) : def;
}

std::string ReadSettingString(const std::string& name, const std::string& def) {
    TAppFrame* f = CurrentAppFrame();
    auto ini = f ? f->OpenSettings(false) : nullptr;
    return ini ? ini->ReadString("", name, def) : def;
}

// Without a frame or a store the value is dropped silently and the caller is not told. The two
// writers below do the same.
void WriteSettingBool(const std::string& name, bool value) {
    TAppFrame* f = CurrentAppFrame();
    if (auto ini = f ? f->OpenSettings(true) : nullptr) ini->WriteBool("", name, value);
}

void WriteSettingInt(const std::string& name, int value) {
    TAppFrame* f = CurrentAppFrame();
    if (auto ini = f ? f->OpenSettings(true) : nullptr) ini->WriteInteger("", name, value);
}

void WriteSettingString(const std::string& name, const std::string& value) {
    TAppFrame* f = CurrentAppFrame();
    if (auto ini = f ? f->OpenSettings(true) : nullptr) ini->WriteString("", name, value);
}

// ---- message boxes -----------------------------------------------------------------------------

TModalResult TAppFrame::DoMessageBox(const std::string& message, const std::vector<TBitBtnKind>& buttons,
                                     int defaultIndex, int cancelIndex) {
    std::string text = message;
    try {
        text = ExpandMacroText(message);
    } catch (const EMacroString&) {
        // A message that carries "$(" from elsewhere (a file name, say) is shown as it is
        // rather than lost.
    }
    return ShowMessageBox(text, buttons, defaultIndex, cancelIndex);
}

TModalResult TAppFrame::ShowMessageBox(const std::string& text, const std::vector<TBitBtnKind>& buttons,
                                       int defaultIndex, int cancelIndex) {
    // A handler replaces the dialog completely. It receives both button indexes, and its result is
    // passed on unchecked.
    if (OnMessageBox) return OnMessageBox(text, buttons, defaultIndex, cancelIndex);
    return DefaultMessageBox(text, buttons);
}

// Shows the kinds in the order given, skipping values outside the table, and translates the
// clicked button back into a modal result.
TModalResult DefaultMessageBox(const std::string& message, const std::vector<TBitBtnKind>& buttons) {
    struct TButtonMap {
        const char* Caption;
        QMessageBox::ButtonRole Role;
        TModalResult Result;
    };
    // Indexed directly by the value of TBitBtnKind, so the rows must keep the order of that
    // enumeration and a new kind needs a row at its own position. In this dialog bkCustom serves
    // as yes to all and bkClose as no to all.
    static const TButtonMap kMap[] = {
        {"すべてはい", QMessageBox::YesRole, mrYesToAll},  // bkCustom
        {"OK", QMessageBox::AcceptRole, mrOk},             // bkOK
        {"キャンセル", QMessageBox::RejectRole, mrCancel}, // bkCancel
        {"ヘルプ", QMessageBox::HelpRole, mrNone},         // bkHelp
        {"はい", QMessageBox::YesRole, mrYes},             // bkYes
        {"いいえ", QMessageBox::NoRole, mrNo},             // bkNo
        {"すべていいえ", QMessageBox::NoRole, mrNoToAll},  // bkClose
        {"中止", QMessageBox::RejectRole, mrAbort},        // bkAbort
        {"再試行", QMessageBox::AcceptRole, mrRetry},      // bkRetry
        {"無視", QMessageBox::AcceptRole, mrIgnore},       // bkIgnore
        {"すべて", QMessageBox::YesRole, mrAll},           // bkAll
    };
    // A widget dialog needs a QApplication; with a plain core or GUI application object, or none,
    // the answer is mrNone and nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return mrNone;
    QMessageBox box(QMessageBox::Information, Q(ApplicationTitle()), Q(message));
    box.setObjectName("DefaultMessageBox");
    // Results are tied to the button objects because roles are not unique: bkNo and bkClose share
    // NoRole but return mrNo and mrNoToAll.
    std::vector<std::pair<QAbstractButton*, TModalResult>> results;
    for (TBitBtnKind k : buttons) {
        if (k < bkCustom || k > bkAll) continue;
        const TButtonMap& m = kMap[k];
        results.emplace_back(box.addButton(QString::fromUtf8(m.Caption), m.Role), m.Result);
    }
    // An empty list, or one with only unknown kinds, still gets an OK button so that the user has
    // something to press.
    if (results.empty()) results.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    box.exec();
    for (const auto& [button, result] : results)
        if (box.clickedButton() == button) return result;
    return mrCancel; // closed without a button
}

TModalResult AppMessageBox(const std::string& message, const std::vector<TBitBtnKind>& buttons,
                           int defaultIndex, int cancelIndex) {
    // The box is created without a parent. When none of the program's windows is active, the first
    // visible top-level window found is brought forward before the box opens; the break keeps the
    // others where they are.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !QApplication::activeWindow()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow()) {
                w->raise();
                w->activateWindow();
                break;
            }
    }
    if (TAppFrame* f = CurrentAppFrame()) return f->DoMessageBox(message, buttons, defaultIndex, cancelIndex);
    return DefaultMessageBox(message, buttons);
}

bool AppConfirm(const std::string& message) {
    // Everything but OK counts as refusal, including a closed box and the mrNone given when no
    // dialog can be shown.
    return AppMessageBox(message, {bkOK, bkCancel}, 0, 1) == mrOk;
}

void AppInform(const std::string& message) {
    AppMessageBox(message, {bkOK}, 0, 0);
}

void TAppFrame::DoCDNotFound(const std::string& displayName, bool& retry) {
    // A handler takes over the whole question and decides through retry, which LocateDataFile has
    // set to true beforehand.
    if (OnCDNotFound) {
        OnCDNotFound(displayName, retry);
        return;
    }
    // The macros are expanded first and the name is filled in afterwards. If the pattern cannot be
    // expanded, the bare name is shown. Cancelling or closing the standard box ends the search;
    // Yes asks for another round.
    std::string text;
    try {
        text = FillPattern(ExpandMacroText("$(SysMsgCDNotFound)"), displayName);
    } catch (const EMacroString&) {
        text = displayName;
    }
    // The name is shown as it is: a "$(" in it is not a macro.
    retry = ShowMessageBox(text, {bkYes, bkCancel}, 0, 1) != mrCancel;
}

// ---- exceptions ----------------------------------------------------------------------------------

void TAppFrame::DoException(TObject* Sender, const std::exception& E) {
    // An assigned handler replaces the standard report; it can still call ShowExceptionMessage
    // itself to show it.
    if (OnException)
        OnException(Sender, E);
    else
        ShowExceptionMessage(E);
}

void TAppFrame::ShowExceptionMessage(const std::exception& E) {
    // The class is recognised by name, so its declaration is not needed here. The match is exact:
    // a class derived from ETwain gets the general message.
    const char* pattern = DemangledClassName(E) == "ETwain" ? "$(SysMsgTwainErr)" : "$(SysMsgUnexpected)";
    std::string text;
    try {
        text = ExpandMacroText(pattern);
    } catch (const EMacroString&) {
        // With this pattern the box shows the exception's own text and nothing else.
        text = "%s";
    }
    // The exception text goes in after expansion, and the box is opened through ShowMessageBox
    // rather than DoMessageBox, so a "$(" inside the text is not taken for a macro.
    ShowMessageBox(FillPattern(text, E.what()), {bkOK}, 0, 0);
}

// Classes derived from EAbort are silent too, since the cast accepts them. Without a frame the
// text goes to Qt's warning log and no box appears.
void ApplicationHandleException(TObject* Sender, const std::exception& E) {
    if (dynamic_cast<const EAbort*>(&E)) return;
    if (TAppFrame* f = CurrentAppFrame()) {
        f->DoException(Sender, E);
        return;
    }
    qWarning("%s", E.what());
}

// Reached through the callback subscribed in Loaded. The event is tested for each message, so a
// handler may be assigned or removed at any time after set-up; DoPostMessage works the same way.
void TAppFrame::DoSendMessage(TMessage& message) {
    if (OnSendMessage) OnSendMessage(message);
}

void TAppFrame::DoPostMessage(TMessage& message) {
    if (OnPostMessage) OnPostMessage(message);
}

// ---- data-file locator ---------------------------------------------------------------------------

std::string TAppFrame::KeyFile() {
    // An undefined macro gives an empty name instead of an exception, so the search can go on.
    try {
        return ExpandMacroText("$(SysKeyFile)");
    } catch (const EMacroString&) {
        return {};
    }
}

std::string TAppFrame::InstallSource() {
    std::string key;
    try {
        // The expanded value is used as a section name in this frame's settings, where "srcDir" is
        // read. An empty or undefined value gives an empty source, as does a missing store.
        key = ExpandMacroText("$(SysInstallKey:inessential)");
    } catch (const EMacroString&) {
        return {};
    }
    if (key.empty()) return {};
    auto ini = OpenSettings(false);
    return ini ? ini->ReadString(key, "srcDir", "") : std::string();
}

// Tries the places in a fixed order and stops at the first hit: the program's folder, the saved CD
// path, the folder of the last scan, the install source, and finally a scan of the media roots.
// Only the program's folder is tried without the key file.
std::string TAppFrame::Search(const std::string& fileName) {
    const std::string key = KeyFile();
    std::string found = TryFolder(S(QFileInfo(Q(ExecutableFile())).absolutePath()), fileName);
    if (found.empty()) found = TryDataRoot(GetCDPath(), fileName, key);
    if (found.empty()) found = TryDataRoot(FLastDataFolder, fileName, key);
    if (found.empty()) {
        const std::string source = InstallSource();
        found = TryDataRoot(source, fileName, key);
        if (found.empty()) {
            // Stays empty if the macro is undefined; the scan then runs without an application
            // folder.
            std::string app;
            try {
                app = ExpandMacroText("$(SysApplicationFolder:inessential)");
            } catch (const EMacroString&) {
            }
            // Each scan overwrites the remembered folder. A later search for another file tries
            // that folder as its third step, before it would have to scan again.
            FLastDataFolder = DriveScan(FrameSystemHooks().MediaRoots(), source, app, fileName, key);
            found = TryFolder(FLastDataFolder, fileName);
        }
    }
    return found;
}

// With an empty displayName the file is searched for once and a miss returns an empty string
// without a question. "@" asks under a general wording, and any other text is shown as given. So
// ("Holiday.tbl", "") fails quietly, while ("Holiday.tbl", "@") asks until the file is found or
// the user gives up.
std::string TAppFrame::LocateDataFile(const std::string& fileName, const std::string& displayName) {
    const std::string shown = displayName == "@"    ? "必要なファイル"
                              : displayName.empty() ? fileName
                                                    : displayName;
    std::string result = Search(fileName);
    while (result.empty() && !displayName.empty()) {
        bool retry = true;
        DoCDNotFound(shown, retry);
        if (!retry) break;
        // The CD path is read afresh in each search, so a handler of OnCDNotFound can call
        // SetCDPath and leave retry true to have the new path tried.
        result = Search(fileName);
    }
    return result;
}

// ---- placement ---------------------------------------------------------------------------------

namespace {

constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// The normal position of a window that is maximised, full-screen or minimised. Qt has no setter
// for such a window's normal geometry, so it is kept here and applied when the window returns to
// its normal state; until then the window keeps its show state.
class TKeptNormalGeometry : public QObject {
public:
    // The form is the parent and so owns this object, which therefore needs no delete when the
    // form goes first.
    TKeptNormalGeometry(QWidget* form, const QRect& rect) : QObject(form), FRect(rect) {
        form->installEventFilter(this);
    }
    const QRect& Rect() const { return FRect; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && watched == parent()) {
            auto* form = static_cast<QWidget*>(watched);
            // A change between two special states, such as minimised to maximised, keeps the
            // rectangle waiting; it is applied once none of the three flags is left.
            if (!(form->windowState() & kNotNormal)) {
                form->setGeometry(FRect);
                // Deletion is deferred because this object's own event filter is still running.
                deleteLater();
            }
        }
        // The event is only observed; returning true would keep it from the form.
        return false;
    }

private:
    QRect FRect;
};

TKeptNormalGeometry* KeptNormalGeometry(QWidget* form) {
    // findChild matches by meta-object, which this class (without Q_OBJECT) shares with every
    // QObject: the children are told apart by their C++ type.
    for (QObject* child : form->children())
        if (auto* kept = dynamic_cast<TKeptNormalGeometry*>(child)) return kept;
    return nullptr;
}

} // namespace

// The object name is the prefix of the four settings, so "MainForm" writes "MainFormLeft" and so
// on, and two forms with the same name overwrite each other's position.
void SaveFormPlacement(QWidget* form) {
    if (!form) return;
    const std::string name = S(form->objectName());
    QRect r = form->geometry();
    if (form->windowState() & kNotNormal) {
        TKeptNormalGeometry* kept = KeptNormalGeometry(form);
        // The geometry of a maximised or minimised window is not the one to restore. A kept
        // rectangle comes before Qt's normalGeometry, because Qt has not been told of it yet.
        r = kept ? kept->Rect() : form->normalGeometry();
    }
    WriteSettingInt(name + "Left", r.x());
    WriteSettingInt(name + "Top", r.y());
    WriteSettingInt(name + "Width", r.width());
    WriteSettingInt(name + "Height", r.height());
}

void RestoreFormPlacement(QWidget* form, int defaultWidth, int defaultHeight) {
    if (!form) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the default size stands in for it, which puts the default position at 0, 0.
    const QSize sz = screen ? screen->geometry().size() : QSize(defaultWidth, defaultHeight);
    // The default size is limited to the screen and then centred. On a 1920 x 1080 screen, 800 x
    // 600 gives left (1920 - 800) / 2 = 560 and top (1080 - 600) / 2 = 240; a default width of
    // 2560 becomes 1920 with left 0. Values read from the settings are used as they are, without
    // this limit.
    const int w = std::min(sz.width(), defaultWidth);
    const int h = std::min(sz.height(), defaultHeight);
    const std::string name = S(form->objectName());
    const int height = ReadSettingInt(name + "Height", h);
    const int width = ReadSettingInt(name + "Width", w);
    const int top = ReadSettingInt(name + "Top", (sz.height() - h) / 2);
    const int left = ReadSettingInt(name + "Left", (sz.width() - w) / 2);
    const QRect r(left, top, width, height);
    // A rectangle left from an earlier restore has to go first, or it would be found by
    // SaveFormPlacement and could later overwrite the new position. Deleting null does nothing.
    delete KeptNormalGeometry(form);
    if (form->windowState() & kNotNormal)
        new TKeptNormalGeometry(form, r);
    else
        form->setGeometry(r);
}

// ---- macro expansion over objects ---------------------------------------------------------------

void ExpandObjectMacros(QObject* object) {
    // Walks the declared properties, inherited ones included; dynamic properties are not part of
    // the meta-object and stay untouched.
    if (!object) return;
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        QMetaProperty p = meta->property(i);
        if (!p.isReadable() || !p.isWritable() || !p.isStored()) continue;
        const int type = p.metaType().id();
        if (type == QMetaType::QString) {
            const QString value = p.read(object).toString();
            // Properties without a macro are not written back, so their setters do not run for
            // nothing.
            if (!value.contains("$(")) continue;
            try {
                p.write(object, Q(ExpandMacros(S(value))));
            } catch (const EMacroString&) {
            }
        } else if (type == QMetaType::QStringList) {
            const QStringList value = p.read(object).toStringList();
            // The list is expanded as one text and split again, so a macro that yields a line
            // break adds items: the single item "a$(CRLF)b" becomes "a" and "b".
            const QString text = value.join("\r\n");
            if (!text.contains("$(")) continue;
            try {
                p.write(object, Q(ExpandMacros(S(text))).split("\r\n"));
            } catch (const EMacroString&) {
            }
        }
    }
}

void ExpandPersistentMacros(TObject* object) {
    if (!object) return;
    for (const TPropInfo* prop : GetPropList(object)) {
        if (!IsStoredProp(object, prop)) continue;
        const TTypeKinds kind = KindBit(prop->Kind());
        // tkStrings is already a mask covering the string kinds, whereas tkClass is a single kind
        // and needs KindBit before it can be compared.
        if (kind & tkStrings) {
            // A string property without a setter cannot take the result, so it is skipped before
            // being read.
            if (!prop->SetStr) continue;
            const std::string value = GetStrProp(object, prop);
            if (value.find("$(") == std::string::npos) continue;
            try {
                SetStrProp(object, prop, ExpandMacros(value));
            } catch (const EMacroString&) {
            }
        } else if (kind & KindBit(tkClass)) {
            TObject* sub = GetObjectProp(object, prop);
            // Components are references to other objects, expanded as owned components.
            if (!sub || dynamic_cast<TComponent*>(sub)) continue;
            // The sub-object's own properties come first; if it is a string list, its lines are
            // expanded afterwards as one text.
            ExpandPersistentMacros(sub);
            if (auto* strings = dynamic_cast<TStrings*>(sub)) {
                const std::string text = strings->Text();
                if (text.find("$(") == std::string::npos) continue;
                try {
                    strings->SetText(ExpandMacros(text));
                } catch (const EMacroString&) {
                }
            }
        }
    }
}

void ExpandComponentMacros(TComponent* component) {
    // Without a frame ExpandMacros would return each text unchanged, so the walk is spared. The
    // component itself is expanded before the ones it owns.
    if (!component || !CurrentAppFrame()) return;
    ExpandPersistentMacros(component);
    for (int i = 0; i < component->ComponentCount(); ++i) ExpandComponentMacros(component->Components(i));
}

void ExpandObjectTreeMacros(QObject* object) {
    // Parents are expanded before their children, and as in ExpandComponentMacros nothing is
    // visited without a frame.
    if (!object || !CurrentAppFrame()) return;
    ExpandObjectMacros(object);
    for (QObject* child : object->children()) ExpandObjectTreeMacros(child);
}

// ---- folders and the scrambler -------------------------------------------------------------------

std::string GetAppDataFolder() {
    std::string dir = SpecialFolderPath(CSIDL_APPDATA, false);
    // When the system lookup gives nothing, Documents in the home folder is used, so the
    // AppDataDir macro still names a folder.
    if (dir.empty()) dir = S(QDir::home().filePath("Documents"));
    return WithTrailingSlash(dir);
}

std::string ScrambleText(const std::string& text, const std::string& key) {
    // An empty key returns the text as it is, which also keeps the modulo below from dividing by
    // zero.
    if (key.empty()) return text;
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const char k = key[i % key.size()];
        const char x = static_cast<char>(text[i] ^ k);
        // XOR gives zero where the text byte equals the key byte, and the key byte is stored
        // instead. With key "AB", "AC" becomes 'A' (from 0) and 0x01; the second pass turns 'A'
        // into 0 and so back into 'A', and 0x01 ^ 0x42 into 'C'. A zero byte in the text would
        // also be stored as the key byte and come back as that byte, which is why such texts do
        // not survive.
        out[i] = x == 0 ? k : x;
    }
    return out;
}

std::string ScrambleText(const std::string& text) {
    // The key is a setting, not a constant in the code; without one, the program's own default.
    std::string key = ReadSettingString(kSettingScrambleKey, kDefaultScrambleKey);
    // A setting that exists but is empty would otherwise reach the two-argument form as an empty
    // key and leave the text unscrambled.
    if (key.empty()) key = kDefaultScrambleKey;
    return ScrambleText(text, key);
}

namespace {

// The settings key a stored secret belongs to; empty without a frame or key.
std::string SecretKey() {
    TAppFrame* f = CurrentAppFrame();
    if (!f) return {};
    try {
        // The same expansion that OpenSettings uses, so a secret and the settings it belongs to go
        // by one key.
        return f->ExpandMacroText("$(SysRegistryKey)");
    } catch (const EMacroString&) {
        return {};
    }
}

std::string ScrambledProxyPassword() {
    const QByteArray hex = QByteArray::fromStdString(ReadSettingString(kSettingProxyPassword, ""));
    // QByteArray::fromHex skips characters that are not hex digits, so a damaged value would
    // decode into a wrong password. An odd length or a foreign character therefore gives an empty
    // password. The cast matters because isxdigit is undefined for negative char values.
    if (hex.size() % 2 != 0) return {};
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    return ScrambleText(QByteArray::fromHex(hex).toStdString());
}

void DeleteSetting(const std::string& name) {
    TAppFrame* f = CurrentAppFrame();
    // The entry is deleted only if it exists; without a frame or a store nothing happens.
    if (auto ini = f ? f->OpenSettings(true) : nullptr)
        if (ini->ValueExists("", name)) ini->DeleteKey("", name);
}

} // namespace

std::string ReadProxyPassword() {
    const std::string key = SecretKey();
    std::string secret;
    // Any result other than srOk falls through to the settings, so a password that has not yet
    // moved to the keyring is still found.
    if (!key.empty() && TSecretStore::Lookup(key, kSettingProxyPassword, secret) == TSecretResult::srOk)
        return secret;
    return ScrambledProxyPassword();
}

void WriteProxyPassword(const std::string& password) {
    const std::string key = SecretKey();
    if (password.empty()) {
        // Both places are cleared, because reading falls back from the keyring to the settings and
        // a value left there would come back.
        if (!key.empty()) TSecretStore::Remove(key, kSettingProxyPassword);
        DeleteSetting(kSettingProxyPassword);
        return;
    }
    if (!key.empty() &&
        TSecretStore::Store(key, kSettingProxyPassword, ApplicationTitle() + " proxy password", password) ==
            TSecretResult::srOk) {
        // The settings copy is deleted only after the keyring has reported success, so a failed
        // store does not lose the password.
        DeleteSetting(kSettingProxyPassword);
        return;
    }
    // No keyring answered: the scrambled form, which only hides the password from a glance.
    WriteSettingString(kSettingProxyPassword,
                       QByteArray::fromStdString(ScrambleText(password)).toHex().toStdString());
}

} // namespace pemtrix
