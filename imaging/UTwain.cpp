/*
 * Offers SANE devices through TWAIN-like calls: one manager per process loads the library, opens a
 * device, shows its dialog and scans on a worker thread, and the component hands each image to its
 * event as a BMP stream. Acquire returns once the dialog is up; the transfer begins when a posted
 * message reaches the component being served. Library, source and dialog open in that order and
 * close in reverse. While an image is scanned a nested event loop keeps handling events, so code
 * after it must check that the source is still open.
 */
#include "imaging/UTwain.h"

#include "framework/UAppFrame.h"
#include "imaging/FScanSource.h"
#include "platform/base/Codec.h"
#include "platform/formats/BmpFormat.h"
#include "platform/streaming/Classes.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace pemtrix {

namespace {

// Clearing the whole field and copying at most kTwStr32 - 1 bytes leaves a terminating zero and no
// remains of a longer earlier value.
void CopyField(char (&field)[kTwStr32], const std::string& utf8) {
    const std::string bytes = TruncateCp932(utf8, kTwStr32 - 1);
    std::memset(field, 0, kTwStr32);
    std::memcpy(field, bytes.data(), bytes.size());
}

uint32_t Get32(const uint8_t* p) {
    // The top byte is made unsigned before the shift, since 0x80 << 24 does not fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

QWidget* ActiveForm() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

} // namespace

// Cuts between characters: with maxBytes 3, two double-byte characters give 2 bytes, not 3 with
// half of the second.
std::string TruncateCp932(const std::string& utf8, size_t maxBytes) {
    const std::string bytes = Utf8ToCp932Lossy(utf8);
    size_t n = 0;
    while (n < bytes.size()) {
        const size_t len = IsCp932LeadByte(uint8_t(bytes[n])) ? 2 : 1;
        if (n + len > maxBytes) break;
        n += len;
    }
    return bytes.substr(0, n);
}

// Finds where the pixels start from the header, masks and colour table. A 40-byte header with 8
// bits and no colour count gives 256 colours, so 1024 table bytes and the offset 14 + 40 + 1024 =
// 1078.
std::array<uint8_t, 14> BMPFileHeaderForDIB(const uint8_t* dib, size_t size) {
    if (size < 12) throw ETwain(kInvalidBitmapMessage);
    const uint32_t headerSize = Get32(dib);
    uint64_t tableBytes = 0;
    if (headerSize == 12) {
        const int bits = Get16(dib + 10);
        tableBytes = 3 * uint64_t(bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0);
    } else if (headerSize >= 40 && size >= 40) {
        const int bits = Get16(dib + 14);
        const uint32_t compression = Get32(dib + 16);
        const uint32_t used = Get32(dib + 32);
        const uint64_t colours = used ? used : bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
        // An info header keeps its bit-field masks behind it; the later headers hold them.
        const uint64_t masks = headerSize > 40 ? 0 : compression == 3 ? 12 : compression == 6 ? 16 : 0;
        tableBytes = masks + 4 * colours;
    } else {
        throw ETwain(kInvalidBitmapMessage);
    }
    const uint64_t offset = 14 + uint64_t(headerSize) + tableBytes;
    // The sums are 64-bit, so a huge colour count cannot wrap past this test; the file size must
    // also fit its 32-bit field.
    if (offset > 14 + uint64_t(size) || 14 + uint64_t(size) > 0xFFFFFFFFu)
        throw ETwain(kInvalidBitmapMessage);
    std::array<uint8_t, 14> h{};
    auto put32 = [&h](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k) h[size_t(at + k)] = uint8_t(v >> (8 * k));
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, uint32_t(size + 14));
    put32(10, uint32_t(offset));
    return h;
}

// ---- the manager --------------------------------------------------------------------------------

TTwainManager& TTwainManager::Instance() {
    static TTwainManager manager;
    return manager;
}

TTwainManager& TwainManager() {
    return TTwainManager::Instance();
}

TTwainManager::TTwainManager() {
    // The library outlives the manager, which closes it at the end.
    TScanLibrary::Instance();
    fAppIdentity.Version.MajorNum = 1;
    fAppIdentity.Version.MinorNum = 0;
    fAppIdentity.Version.Language = 2;
    fAppIdentity.Version.Country = 81;
    fAppIdentity.ProtocolMajor = 1;
    fAppIdentity.ProtocolMinor = 6;
    fAppIdentity.SupportedGroups = 3;
    CopyField(fAppIdentity.Manufacturer, "Ostrovan");
}

TTwainManager::~TTwainManager() {
    // After the application object no window may be touched; the dialog went with its parent.
    if (!QCoreApplication::instance()) fDialog = nullptr;
    // Closing the source can run an event handler, and an exception leaving a destructor would end
    // the program.
    try {
        UnloadDSM();
    } catch (...) {
    }
}

void TTwainManager::Trace(const char* name) {
    if (OnTrace) OnTrace(name);
}

// Keeps a failing status in fConditionCode for CheckResult to report: ssJammed (6) becomes
// TWRC_FAILURE and then "TWAIN ERROR : 6".
int TTwainManager::Result(int status) {
    switch (status) {
    case ssGood:
        return TWRC_SUCCESS;
    case ssCancelled:
        return TWRC_CANCEL;
    default:
        fConditionCode = status;
        return TWRC_FAILURE;
    }
}

void TTwainManager::CheckResult(int code) {
    if (code != TWRC_FAILURE && code != TWRC_CHECKSTATUS) return;
    // Copied first, because closing the source can run a handler that causes another failure.
    const int condition = fConditionCode;
    CloseSource();
    throw ETwain("TWAIN ERROR : " + std::to_string(uint16_t(condition)));
}

// Works once. LoadDSM falls back to the application title, so another name must be set before the
// first load.
void TTwainManager::SetProductName(const std::string& name) {
    if (fProductNameSet) throw ETwain("Product Name is already setting.");
    CopyField(fAppIdentity.Version.Info, name);
    CopyField(fAppIdentity.ProductFamily, name);
    CopyField(fAppIdentity.ProductName, name);
    fProductNameSet = true;
}

void TTwainManager::LoadDSM() {
    if (fManagerOpen) return;
    if (!fProductNameSet) SetProductName(ApplicationTitle());
    TScanLibrary& library = TScanLibrary::Instance();
    if (!library.Load()) throw ETwain("TWAINドライバが見つかりません");
    Trace("OpenDSM");
    CheckResult(Result(library.Init()));
    fManagerOpen = true;
}

void TTwainManager::UnloadDSM() {
    CloseSource();
    if (fManagerOpen) {
        Trace("CloseDSM");
        fManagerOpen = false;
    }
    // Runs even when the manager never opened, since the file may be loaded although Init failed.
    TScanLibrary::Instance().Unload();
}

int TTwainManager::SelectSource(QWidget* owner) {
    LoadDSM();
    Trace("SelectSource");
    std::vector<TScanDeviceInfo> devices;
    CheckResult(Result(TScanLibrary::Instance().GetDevices(devices)));
    TfrmScanSelect box(devices, fSourceName, owner ? owner->window() : ActiveForm());
    // A dismissed box gives -1, which leaves the previously chosen source as it was.
    const int chosen = box.exec() == QDialog::Accepted ? box.ItemIndex() : -1;
    if (chosen < 0) return TWRC_CANCEL;
    const TScanDeviceInfo& d = devices[size_t(chosen)];
    fSourceIdentity = TTwIdentity();
    CopyField(fSourceIdentity.Manufacturer, d.Vendor);
    CopyField(fSourceIdentity.ProductFamily, d.Type);
    CopyField(fSourceIdentity.ProductName, d.Model);
    fSourceName = d.Name;
    return TWRC_SUCCESS;
}

void TTwainManager::OpenSource() {
    if (fSourceOpen) return;
    LoadDSM();
    Trace("OpenSource");
    int status = ssInval;
    fDevice = TScanDevice::Open(fSourceName, &status);
    CheckResult(Result(status));
    // Set after the check, so that when opening fails the CloseSource inside CheckResult has
    // nothing to undo.
    fSourceOpen = true;
}

void TTwainManager::CloseSource() {
    if (!fSourceOpen) return;
    DisableSource();
    if (fWorker) {
        // A scan still running ends first; the transfer that waits for it then finds the source closed.
        CancelTransfer();
        FinishWorker();
    }
    Trace("CloseSource");
    fSourceOpen = false;
    // The worker reads through this device, so it must have ended before the device is destroyed.
    fDevice.reset();
}

void TTwainManager::EnableSource() {
    if (fSourceEnabled) return;
    OpenSource();
    Trace("EnableSource");
    fDialog = new TfrmScanSource(fDevice.get(), ActiveForm());
    fDialog->show();
    fSourceEnabled = true;
}

void TTwainManager::DisableSource() {
    if (!fSourceEnabled) return;
    Trace("DisableSource");
    // Cleared before the handler below runs, so a handler that closes the source does not enter
    // here again.
    fSourceEnabled = false;
    if (fDialog) {
        fDialog->hide();
        fDialog->deleteLater();
    }
    fDialog = nullptr;
    if (fServed && fServed->OnDisableSource) fServed->OnDisableSource(this);
}

// The zero timer lets the caller return before the message is handled. The component is looked up
// on delivery, as the one served may be gone by then.
void TTwainManager::PostSourceMessage(int message) {
    QTimer::singleShot(0, qApp, [message] {
        if (TTwain* twain = TwainManager().Served()) twain->ProcessMessage(message);
    });
}

// Scans one image and returns when it is finished, cancelled or refused; other failures close the
// source and throw. A second call while a worker exists is refused, because the event loop below
// could otherwise start one.
int TTwainManager::NativeTransfer(std::vector<uint8_t>& dib, bool* feederEmpty) {
    dib.clear();
    if (!fSourceOpen || fWorker) return TWRC_CANCEL;
    Trace("NativeTransfer");
    fProgress.Received = 0;
    fProgress.Expected = 0;
    fWorkerDib.clear();
    TScanDevice* device = fDevice.get();
    device->ClearCancel();
    fWorkerDone.store(false);
    fWorker = QThread::create([this, device] {
        fWorkerStatus = device->ReadImage(fWorkerDib, &fProgress);
        fWorkerDone.store(true, std::memory_order_release);
    });
    QEventLoop loop;
    // The signal comes from the worker thread and is queued to the loop, so a scan that ends
    // before exec still stops it.
    QObject::connect(fWorker, &QThread::finished, &loop, &QEventLoop::quit);
    fWorker->start();
    loop.exec();
    FinishWorker();
    delete fWorker;
    fWorker = nullptr;
    const int status = fWorkerStatus;
    if (!fSourceOpen) return TWRC_CANCEL;
    if (status == ssGood) {
        dib.swap(fWorkerDib);
        return TWRC_XFERDONE;
    }
    fWorkerDib.clear();
    // An empty feeder is a normal end when the caller passes a flag; without one it is reported as
    // a failure.
    if (status == ssNoDocs && feederEmpty) {
        *feederEmpty = true;
        return TWRC_SUCCESS;
    }
    const int code = Result(status);
    CheckResult(code);
    return code;
}

// Answers -1 for a feeder, where the number of images left is unknown, and otherwise ends the scan
// and answers 0.
int TTwainManager::PendingTransfer() {
    Trace("PendingTransfer");
    if (!fDevice) return 0;
    if (fDevice->FeederSelected()) return -1;
    fDevice->EndScan();
    return 0;
}

void TTwainManager::ResetTransfers() {
    if (fDevice) fDevice->EndScan();
}

// Waits but does not delete: CloseSource may call this from inside NativeTransfer's event loop,
// and NativeTransfer then waits again, which returns at once, and deletes the thread.
void TTwainManager::FinishWorker() {
    fWorker->wait();
    [[maybe_unused]] const bool done = fWorkerDone.load(std::memory_order_acquire);
}

void TTwainManager::CancelTransfer() {
    if (fWorker && fDevice) fDevice->Cancel();
}

// ---- the selection box --------------------------------------------------------------------------

bool TTWainSelectDialog::Execute() {
    TTwainManager& manager = TwainManager();
    // OpenSource returns early while a source is open, so the old one must be closed for a new
    // choice to take effect.
    manager.CloseSource();
    const int code = manager.SelectSource(fOwner);
    if (fOwner) {
        fOwner->window()->raise();
        fOwner->window()->activateWindow();
    }
    return code == TWRC_SUCCESS;
}

// ---- the component ------------------------------------------------------------------------------

TTwain::TTwain(TComponent* owner) : TComponent(owner) {}

TTwain::~TTwain() {
    // A message still queued would otherwise be delivered to a destroyed component.
    if (TwainManager().Served() == this) TwainManager().Serve(nullptr);
}

void TTwain::Acquire() {
    TTwainManager& manager = TwainManager();
    manager.Serve(this);
    manager.EnableSource();
}

void TTwain::ProcessMessage(int message) {
    TTwainManager& manager = TwainManager();
    if (!manager.SourceOpen()) return;
    try {
        if (message == MSG_XFERREADY) {
            TransferReady();
            if (fAutoClose) manager.CloseSource();
        } else if (message == MSG_CLOSEDSREQ) {
            manager.CloseSource();
        }
    } catch (const std::exception& e) {
        ApplicationHandleException(this, e);
    }
}

void TTwain::TransferReady() {
    TTwainManager& manager = TwainManager();
    for (bool first = true;; first = false) {
        std::vector<uint8_t> dib;
        bool feederEmpty = false;
        // The first image passes no flag, so an empty feeder is an error there; for later ones it
        // ends the batch.
        const int code = manager.NativeTransfer(dib, first ? nullptr : &feederEmpty);
        if (feederEmpty) break;
        if (code == TWRC_CANCEL) {
            if (OnTransferFromStream) OnTransferFromStream(this, nullptr, true);
            break;
        }
        if (code != TWRC_XFERDONE) break;
        // Asked before the handler runs, since the handler may close the source and with it the
        // device.
        const int pending = manager.PendingTransfer();
        {
            TMemoryStream stream;
            const auto head = BMPFileHeaderForDIB(dib.data(), dib.size());
            stream.WriteBuffer(head.data(), int64_t(head.size()));
            stream.WriteBuffer(dib.data(), int64_t(dib.size()));
            // Swapping with an empty vector frees the image, now copied into the stream, before
            // the handler runs; clear() would keep the memory.
            std::vector<uint8_t>().swap(dib);
            stream.SetPosition(0);
            if (OnTransferFromStream) OnTransferFromStream(this, &stream, false);
        }
        if (!fMultipleTransfer || pending == 0 || !manager.SourceOpen()) {
            // A feeder left with pages, as when multiple transfer is off, still has its batch to
            // end; PendingTransfer already did this for other sources.
            if (pending != 0) manager.ResetTransfers();
            break;
        }
    }
}

} // namespace pemtrix
