// Image acquisition from scanners and cameras. One process-wide manager keeps the scanner library,
// the application's identity and the open source through the states "manager open", "source open"
// and "source enabled"; the source's dialog (our own scan dialog) reports "transfer ready" and
// "close requested" to the component it serves, which reads each image (on a worker thread, the
// user interface running meanwhile) and hands it over as a BMP stream.
//
// A picker imports with:
//   if (TTWainSelectDialog(form).Execute()) { TfrmTwain f(nullptr, form); if (f.ShowModal() == mrOk)
//   ...f.Picture() }
#pragma once
#include "imaging/FScanSource.h"
#include "imaging/UScanDevice.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/Persistent.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThread;
class QWidget;

namespace pemtrix {

class TStream;
class TTwain;

// Every acquisition failure; the application frame reports it with its own message.
class ETwain : public Exception {
public:
    using Exception::Exception;
};

// The identity records. Text fields hold CP932 bytes and a terminating zero.
constexpr size_t kTwStr32 = 34;
struct TTwVersion {
    uint16_t MajorNum = 0, MinorNum = 0, Language = 0, Country = 0;
    char Info[kTwStr32] = {};
};
struct TTwIdentity {
    uint32_t Id = 0;
    TTwVersion Version;
    uint16_t ProtocolMajor = 0, ProtocolMinor = 0;
    uint32_t SupportedGroups = 0;
    char Manufacturer[kTwStr32] = {}, ProductFamily[kTwStr32] = {}, ProductName[kTwStr32] = {};
};

// The CP932 form of the text, cut to at most MaxBytes on a character boundary.
std::string TruncateCp932(const std::string& utf8, size_t maxBytes);

// Result codes and source messages.
enum : int { TWRC_SUCCESS = 0, TWRC_FAILURE = 1, TWRC_CHECKSTATUS = 2, TWRC_CANCEL = 3, TWRC_XFERDONE = 6 };
enum : int { MSG_XFERREADY = 0x101, MSG_CLOSEDSREQ = 0x102 };

// The 14-byte file header that makes a packed DIB a BMP file: the bits follow the header, its
// bit-field masks and its colour table. Raises ETwain for a block too short for its header.
std::array<uint8_t, 14> BMPFileHeaderForDIB(const uint8_t* dib, size_t size);

class TTwainManager : public TObject {
    PEMTRIX_CLASS(TTwainManager, TObject)
public:
    static TTwainManager& Instance();
    ~TTwainManager();

    const TTwIdentity& AppIdentity() const { return fAppIdentity; }
    // The chosen source; its device name is SourceName (empty: the first device).
    const TTwIdentity& SourceIdentity() const { return fSourceIdentity; }
    const std::string& SourceName() const { return fSourceName; }
    bool ManagerOpen() const { return fManagerOpen; }
    bool SourceOpen() const { return fSourceOpen; }
    bool SourceEnabled() const { return fSourceEnabled; }
    // The condition code of the last failure.
    int ConditionCode() const { return fConditionCode; }

    // Loads and opens the scanner library once; ETwain "TWAINドライバが見つかりません" without it.
    void LoadDSM();
    // Closes the source and the library (at shutdown; tests start over with it).
    void UnloadDSM();
    // Raises ETwain "Product Name is already setting." once a name is set.
    void SetProductName(const std::string& name);

    // The device list in our selection box (owned by Owner's window): TWRC_SUCCESS with the
    // choice, TWRC_CANCEL when the box is cancelled.
    int SelectSource(QWidget* owner);
    void OpenSource();
    // Disables the source first; a scan still running is cancelled and waited for.
    void CloseSource();
    // Shows the source's dialog over the active window.
    void EnableSource();
    // Closes the dialog and tells the served component.
    void DisableSource();
    // Failure and check-status codes close the source and raise ETwain "TWAIN ERROR : %d".
    void CheckResult(int code);

    TTwain* Served() const { return fServed; }
    void Serve(TTwain* twain) { fServed = twain; }
    // The source's dialog, while the source is enabled.
    TfrmScanSource* SourceDialog() const { return fDialog; }
    // The open source's device.
    TScanDevice* Device() const { return fDevice.get(); }

    // A message of the source, delivered through the event loop to the served component.
    void PostSourceMessage(int message);

    // One image as a packed DIB, read on a worker thread while events are processed: TWRC_XFERDONE,
    // TWRC_CANCEL (also when the source was closed meanwhile), or a checked failure. With
    // FeederEmpty, an empty feeder sets it and answers TWRC_SUCCESS instead of failing.
    int NativeTransfer(std::vector<uint8_t>& dib, bool* feederEmpty = nullptr);
    // Ends the image's transfer: the count still pending, -1 (unknown) while a feeder is selected;
    // with none pending the scan ends.
    int PendingTransfer();
    // Drops the images still pending.
    void ResetTransfers();
    bool Transferring() const { return fWorker != nullptr; }
    void CancelTransfer();
    const TScanProgress& Progress() const { return fProgress; }

    // Each operation's trace name as it runs ("OpenDSM", "OpenSource", ...).
    std::function<void(const std::string& name)> OnTrace;

private:
    TTwainManager();
    void Trace(const char* name);
    // The library's status as a result code; failures keep it as the condition code.
    int Result(int status);
    // Waits for the worker to end. Qt's wait is not seen by ThreadSanitizer, so the worker's last
    // store to fWorkerDone (release), read here (acquire), also orders its writes for it.
    void FinishWorker();

    TTwIdentity fAppIdentity, fSourceIdentity;
    std::string fSourceName;
    bool fProductNameSet = false, fManagerOpen = false, fSourceOpen = false, fSourceEnabled = false;
    int fConditionCode = 0;
    TTwain* fServed = nullptr;
    std::unique_ptr<TScanDevice> fDevice;
    QPointer<TfrmScanSource> fDialog;
    QThread* fWorker = nullptr;
    int fWorkerStatus = 0;
    std::atomic<bool> fWorkerDone{false};
    std::vector<uint8_t> fWorkerDib;
    TScanProgress fProgress;
};

TTwainManager& TwainManager();

// The source selection box.
class TTWainSelectDialog : public TComponent {
    PEMTRIX_CLASS(TTWainSelectDialog, TComponent)
public:
    // Owner: the form the box belongs to (brought to the front again afterwards).
    explicit TTWainSelectDialog(QWidget* owner = nullptr) : TComponent(nullptr), fOwner(owner) {}
    // Closes an open source, runs the selection; true only for a choice.
    bool Execute();

private:
    QWidget* fOwner;
};

// The acquisition component: enables the source and turns each image into a BMP stream.
class TTwain : public TComponent {
    PEMTRIX_CLASS(TTwain, TComponent)
public:
    using TTransferFromStream = std::function<void(TObject* Sender, TStream* Stream, bool Canceled)>;
    explicit TTwain(TComponent* owner = nullptr);
    ~TTwain() override;

    bool MultipleTransfer() const { return fMultipleTransfer; }
    void SetMultipleTransfer(bool v) { fMultipleTransfer = v; }
    bool AutoClose() const { return fAutoClose; }
    void SetAutoClose(bool v) { fAutoClose = v; }
    TTransferFromStream OnTransferFromStream;
    TNotifyEvent OnDisableSource;

    // Serves this component, opens and enables the source.
    void Acquire();
    // A message of the source: transfer ready runs the transfers (then closes the source when
    // AutoClose), close requested closes it. Errors go to the application's exception handler.
    void ProcessMessage(int message);
    void TransferReady();

private:
    bool fMultipleTransfer = false, fAutoClose = true;
};

} // namespace pemtrix
