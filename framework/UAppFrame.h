// The application frame: the configuration macro table, execute conditions, the exception report,
// the message-box and missing-data events, and the process-wide helpers around them (macro
// expansion, message boxes, typed settings, window placement, macro expansion over an object's
// properties, the data-file search). The settings store is USettingsStore, the file-system side of
// the search UDataLocator.
#pragma once
#include "framework/Mcrstr.h"
#include "framework/UHookComponent.h"
#include "framework/USettingsStore.h"
#include "platform/controls/ButtonKinds.h"
#include "platform/streaming/Persistent.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace pemtrix {

// Execute conditions; a set is a mask of ExecuteConditionBit values (1, 2, 4, 8).
enum TExecuteConditionItem { ecNeedHighColor, ecNeedPrinter, ecExclusive, ecPowerUsers };
using TExecuteCondition = unsigned;
constexpr TExecuteCondition ExecuteConditionBit(TExecuteConditionItem i) {
    return 1u << i;
}

using TOnMessageBox = std::function<TModalResult(
    const std::string& inMessage, const std::vector<TBitBtnKind>& inButtons, int inDefault, int inCancel)>;
using TOnCDNotFound = std::function<void(const std::string& inDisplayName, bool& outRetry)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TAppFrame : public TComponent {
    PEMTRIX_CLASS(TAppFrame, TComponent)
public:
    explicit TAppFrame(TComponent* AOwner = nullptr);
    ~TAppFrame() override;

    // The values the program's frame carries: the 40 stored macros and the stored conditions.
    static const std::vector<std::string>& StoredMacroTable();
    static constexpr TExecuteCondition StoredExecuteCondition = ExecuteConditionBit(ecNeedHighColor) |
                                                                ExecuteConditionBit(ecNeedPrinter) |
                                                                ExecuteConditionBit(ecExclusive);
    // Assigns the stored macro table and the stored conditions, as reading the frame does.
    void AssignStoredValues();

    // Start-up set-up after the stored values are in: the built-in macros, the application title,
    // the exception report and the two message hooks. Nothing while designing.
    void Loaded() override;

    bool CheckExecuteCondition();
    std::string ExpandMacroText(const std::string& text);
    std::string LocateDataFile(const std::string& fileName, const std::string& displayName);
    std::string GetCDPath();
    void SetCDPath(const std::string& path);
    bool SettingsKeyExists();
    // The store of the key "$(SysRegistryKey)" (see OpenRegistryKey); none when the entry is empty.
    std::unique_ptr<TRegistryIniFile> OpenSettings(bool ForWrite);

    TModalResult DoMessageBox(const std::string& message, const std::vector<TBitBtnKind>& buttons,
                              int defaultIndex, int cancelIndex);
    void DoCDNotFound(const std::string& displayName, bool& retry);
    void DoException(TObject* Sender, const std::exception& E);
    void ShowExceptionMessage(const std::exception& E);
    void DoSendMessage(TMessage& message);
    void DoPostMessage(TMessage& message);

    TMacroString* Macro() { return &FMacro; }
    void SetMacro(TStrings* Value) { FMacro.Assign(Value); }
    void SetMacro(const std::vector<std::string>& lines);
    TExecuteCondition ExecuteCondition() const { return FExecuteCondition; }
    void SetExecuteCondition(TExecuteCondition v) { FExecuteCondition = v; }
    const std::string& LastDataFolder() const { return FLastDataFolder; }
    const std::string& HelpFile() const { return FHelpFile; }

    TExceptionEvent OnException;
    THookEvent OnSendMessage;
    THookEvent OnPostMessage;
    TOnMessageBox OnMessageBox;
    TOnCDNotFound OnCDNotFound;

private:
    static void DeclareProperties(TPropertyBuilder<TAppFrame>& p);
    // The box of a text that is already expanded.
    TModalResult ShowMessageBox(const std::string& text, const std::vector<TBitBtnKind>& buttons,
                                int defaultIndex, int cancelIndex);
    std::string Search(const std::string& fileName);
    std::string InstallSource();
    std::string KeyFile();

    TMacroString FMacro;
    TExecuteCondition FExecuteCondition = 0;
    std::string FLastDataFolder;
    std::string FHelpFile;
    bool FSubscribed = false;
};

// The frame of the process: the last one created, until it is destroyed (an older frame that is
// still alive does not take its place); none before and after.
TAppFrame* CurrentAppFrame();

// Type information of TExecuteCondition for property tables.
const TTypeInfo* ExecuteConditionTypeInfo();

// ---- process-wide helpers --------------------------------------------------------------------

// The application title ("$(AppName)" as the last frame that was set up expanded it), which
// captions show; empty before.
std::string ApplicationTitle();

// The frame's expansion; the text unchanged without a frame. Raises EMacroString.
std::string ExpandMacros(const std::string& text);

TModalResult AppMessageBox(const std::string& message, const std::vector<TBitBtnKind>& buttons,
                           int defaultIndex, int cancelIndex);
// The standard information dialog with the buttons mapped by kind; indexes are not used.
TModalResult DefaultMessageBox(const std::string& message, const std::vector<TBitBtnKind>& buttons);
// OK and Cancel; True for OK.
bool AppConfirm(const std::string& message);
// OK only.
void AppInform(const std::string& message);

bool ReadSettingBool(const std::string& name, bool def);
int ReadSettingInt(const std::string& name, int def);
std::string ReadSettingString(const std::string& name, const std::string& def);
void WriteSettingBool(const std::string& name, bool value);
void WriteSettingInt(const std::string& name, int value);
void WriteSettingString(const std::string& name, const std::string& value);

// A window's normal position as the settings <objectName>Left, Top, Width, Height.
void SaveFormPlacement(QWidget* form);
void RestoreFormPlacement(QWidget* form, int defaultWidth, int defaultHeight);

// Macro expansion over the string properties of a Qt object (and, for the tree variant, of every
// object it owns, in child order). Undefined macros leave a property as it was.
void ExpandObjectMacros(QObject* object);
void ExpandObjectTreeMacros(QObject* object);

// The same over the published properties of an object: stored string properties holding "$(" are
// expanded, object properties are entered, and a string list's whole text is expanded. An
// undefined macro leaves a property as it was; other errors pass.
void ExpandPersistentMacros(TObject* object);
// ExpandPersistentMacros on the component and then on each component it owns, recursively;
// nothing without a frame.
void ExpandComponentMacros(TComponent* component);

// The user's application-data folder, with a trailing separator.
std::string GetAppDataFolder();

// The password scrambler: XOR with a key of 14 letters repeated; a zero result byte keeps the key
// byte. Its own inverse for texts without zero bytes. The one-argument form takes its key from the
// setting "ScrambleKey", whose default (also used when it is empty) is kDefaultScrambleKey.
std::string ScrambleText(const std::string& text);
std::string ScrambleText(const std::string& text, const std::string& key);
extern const char* const kDefaultScrambleKey;
// The proxy password: in the desktop's keyring (TSecretStore, under the settings key and the name
// "ProxyPassword") when one answers; otherwise in "ProxyPassword" of the settings, scrambled and
// hex-encoded so that any byte survives the INI text. Reading asks the keyring first. Writing into
// the keyring removes "ProxyPassword" from the settings, so a scrambled value left there moves to
// the keyring at the next write; an empty password clears both.
std::string ReadProxyPassword();
void WriteProxyPassword(const std::string& password);

// The application's exception handler: the current frame's DoException; EAbort stays silent.
void ApplicationHandleException(TObject* Sender, const std::exception& E);

// Replaceable system queries behind the execute conditions and the locator. The defaults: the
// primary screen's depth; "a printer exists" (the printer layer replaces it); rights always
// sufficient; the single-instance lock; the mounted removable media of the user.
struct TFrameSystemHooks {
    std::function<int()> ScreenDepth;
    std::function<bool()> PrinterExists;
    std::function<bool()> HasPowerUserRights;
    std::function<bool(const std::string& name)> IsAlreadyRunning;
    std::function<std::vector<std::string>()> MediaRoots;
    // The executable's full path; the running program's when not set.
    std::function<std::string()> ExecutableFile;
};
TFrameSystemHooks& FrameSystemHooks();
// Puts every hook back to its default.
void ResetFrameSystemHooks();

} // namespace pemtrix
