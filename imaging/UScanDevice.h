// Scanners and cameras through the scanner library (SANE), loaded at run time: the device list, an
// open device with its options, and the scan of one image (all its frames) into a packed DIB, which
// may run on a worker thread while another thread cancels it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

// The library's status codes.
enum TScanStatus : int {
    ssGood = 0,
    ssUnsupported = 1,
    ssCancelled = 2,
    ssDeviceBusy = 3,
    ssInval = 4,
    ssEof = 5,
    ssJammed = 6,
    ssNoDocs = 7,
    ssCoverOpen = 8,
    ssIoError = 9,
    ssNoMem = 10,
    ssAccessDenied = 11,
};

struct TScanDeviceInfo {
    std::string Name, Vendor, Model, Type;
};

// One option of an open device. Only single-valued options of the kinds below are offered.
struct TScanOption {
    enum TKind { okBool, okInt, okFixed, okString, okOther };
    int Index = 0;
    std::string Name, Title, Description;
    TKind Kind = okOther;
    int Size = 0;
    bool Active = false, Settable = false;
    // A range (Min..Max, step Quant; 0 for any), a list of numbers, or a list of strings.
    bool HasRange = false;
    double Min = 0, Max = 0, Quant = 0;
    std::vector<double> Words;
    std::vector<std::string> Strings;
};

struct TScanLibraryApi;

// The library of the process, loaded on first use and unloaded by Unload (or at exit).
class TScanLibrary {
public:
    static TScanLibrary& Instance();
    // The file the library is loaded from; "libsane.so.1" unless set (tests name a missing one).
    void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return fFileName; }
    bool Loaded() const { return fApi != nullptr; }
    // Loads the file and finds its entries; false when either fails.
    bool Load();
    // Initialises the library (reading its configuration); its status.
    int Init();
    // Ends the library's use (sane_exit when it was initialised) and unloads the file.
    void Unload();
    int GetDevices(std::vector<TScanDeviceInfo>& devices);
    const TScanLibraryApi* Api() const { return fApi.get(); }
    ~TScanLibrary();

private:
    TScanLibrary() = default;
    std::string fFileName = "libsane.so.1";
    void* fHandle = nullptr;
    bool fInitialised = false;
    std::unique_ptr<TScanLibraryApi> fApi;
};

// Byte counts of a running scan, read by other threads for a progress display. Expected is 0 while
// the image's height is not known.
struct TScanProgress {
    std::atomic<int64_t> Received{0}, Expected{0};
};

// An open device. Options, values and Start run on one thread at a time; Cancel may come from any.
class TScanDevice {
public:
    // Opens the device of that name (an empty name opens the first one); its status in *Status.
    static std::unique_ptr<TScanDevice> Open(const std::string& name, int* status);
    ~TScanDevice();
    TScanDevice(const TScanDevice&) = delete;
    TScanDevice& operator=(const TScanDevice&) = delete;

    std::vector<TScanOption> Options() const;
    // The option of that name, false when there is none.
    bool FindOption(const std::string& name, TScanOption& option) const;
    // The value as text: "yes"/"no", a number, or the string.
    std::string OptionText(const TScanOption& option) const;
    // Sets the value from text in the same form; *Reload tells that other options changed.
    int SetOptionText(const TScanOption& option, const std::string& text, bool* reload = nullptr);
    // True when the option "source" names a document feeder (more images may follow).
    bool FeederSelected() const;

    // Scans one image (every frame of it) into a packed DIB: a 40-byte header, for 1 and 8 bits the
    // colour table, bottom-up rows. 1-bit scans give black-and-white, grey scans an 8-bit grey table,
    // colour 24 bits; 16-bit samples keep their high byte. The image is bounded by the bitmap size
    // limit before anything is allocated, also when the height is unknown. Answers the status:
    // ssGood with the image, ssCancelled after Cancel, ssNoDocs when a feeder is empty.
    int ReadImage(std::vector<uint8_t>& dib, TScanProgress* progress = nullptr);
    // Cancels the current scan: ReadImage answers ssCancelled, whatever the device still sends.
    // Callable from any thread, also while ReadImage runs; it holds until ClearCancel.
    void Cancel();
    void ClearCancel() { fCancelled = false; }
    // Ends the scan or batch after its last image.
    void EndScan();

private:
    TScanDevice(void* handle) : fHandle(handle) {}
    void* fHandle;
    std::atomic<bool> fCancelled{false};
};

// The library's text for a status.
std::string ScanStatusText(int status);

} // namespace pemtrix
