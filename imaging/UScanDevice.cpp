/*
 * Drives scanners through the SANE library, which is loaded at run time, and turns a scan into a
 * packed DIB. TScanLibrary holds the table of entry points: Load fills it, Init starts SANE, and
 * after that devices can be listed and opened. A TScanDevice reaches the table through the library
 * object, so the library has to stay loaded while a device is in use. ReadImage collects one
 * frame, or three colour planes, through ReadFrame and then writes the rows out; Cancel stops it
 * through a flag. SANE status numbers and ss codes share the same int results.
 */
#include "imaging/UScanDevice.h"

#include "imaging/UDIB.h"
#include "platform/graphics/Bitmap.h"

#include <sane/sane.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <sstream>

namespace pemtrix {

// decltype takes each signature from SANE's header without calling the function, so the program
// needs no link against the library.
struct TScanLibraryApi {
    decltype(&sane_init) init;
    decltype(&sane_exit) exit;
    decltype(&sane_get_devices) get_devices;
    decltype(&sane_open) open;
    decltype(&sane_close) close;
    decltype(&sane_get_option_descriptor) get_option_descriptor;
    decltype(&sane_control_option) control_option;
    decltype(&sane_get_parameters) get_parameters;
    decltype(&sane_start) start;
    decltype(&sane_read) read;
    decltype(&sane_cancel) cancel;
    decltype(&sane_strstatus) strstatus;
};

namespace {

const TScanLibraryApi* Api() {
    return TScanLibrary::Instance().Api();
}

// The most bytes one call may take; backends deliver at most what is asked.
constexpr int kReadChunk = 64 * 1024;

std::string Text(const char* s) {
    return s ? s : "";
}

} // namespace

TScanLibrary& TScanLibrary::Instance() {
    static TScanLibrary library;
    return library;
}

TScanLibrary::~TScanLibrary() {
    Unload();
}

// Takes effect at the next Load that opens the library; one that is already loaded stays.
void TScanLibrary::SetFileName(const std::string& fileName) {
    fFileName = fileName;
}

bool TScanLibrary::Load() {
    if (fApi) return true;
    // RTLD_NOW resolves the library's undefined functions here, so one with missing dependencies
    // fails at this point and not in the middle of a scan.
    void* handle = ::dlopen(fFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    auto api = std::make_unique<TScanLibraryApi>();
    bool all = true;
    auto find = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(handle, name));
        all = all && entry;
    };
    find(api->init, "sane_init");
    find(api->exit, "sane_exit");
    find(api->get_devices, "sane_get_devices");
    find(api->open, "sane_open");
    find(api->close, "sane_close");
    find(api->get_option_descriptor, "sane_get_option_descriptor");
    find(api->control_option, "sane_control_option");
    find(api->get_parameters, "sane_get_parameters");
    find(api->start, "sane_start");
    find(api->read, "sane_read");
    find(api->cancel, "sane_cancel");
    find(api->strstatus, "sane_strstatus");
    // A library lacking even one entry point is refused, so users of the table need no check per
    // function.
    if (!all) {
        ::dlclose(handle);
        return false;
    }
    fHandle = handle;
    fApi = std::move(api);
    return true;
}

int TScanLibrary::Init() {
    if (!fApi) return ssInval;
    // Further calls succeed without starting SANE again; after a failed start, the next call tries
    // once more.
    if (fInitialised) return ssGood;
    SANE_Int version = 0;
    const int status = fApi->init(&version, nullptr);
    fInitialised = status == SANE_STATUS_GOOD;
    return status;
}

void TScanLibrary::Unload() {
    // sane_exit has to run while its code is still mapped, hence before dlclose. A second Unload
    // finds everything empty and does nothing.
    if (fApi && fInitialised) fApi->exit();
    fInitialised = false;
    fApi.reset();
    if (fHandle) ::dlclose(fHandle);
    fHandle = nullptr;
}

int TScanLibrary::GetDevices(std::vector<TScanDeviceInfo>& devices) {
    devices.clear();
    if (!fInitialised) return ssInval;
    const SANE_Device** list = nullptr;
    // SANE keeps ownership of the list, which ends with a null pointer, so the strings are copied.
    // SANE_FALSE asks for network devices as well as local ones.
    const int status = fApi->get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) return status;
    for (int i = 0; list && list[i]; ++i)
        devices.push_back(
            {Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
    return status;
}

std::string ScanStatusText(int status) {
    const TScanLibraryApi* api = Api();
    return api ? Text(api->strstatus(static_cast<SANE_Status>(status))) : std::to_string(status);
}

// ---- devices ------------------------------------------------------------------------------------

std::unique_ptr<TScanDevice> TScanDevice::Open(const std::string& name, int* status) {
    const TScanLibraryApi* api = Api();
    if (!api) {
        *status = ssInval;
        return nullptr;
    }
    SANE_Handle handle = nullptr;
    *status = api->open(name.c_str(), &handle);
    if (*status != SANE_STATUS_GOOD || !handle) {
        // A good status without a handle becomes ssInval, so a null result never comes with a good
        // status.
        if (*status == SANE_STATUS_GOOD) *status = ssInval;
        return nullptr;
    }
    return std::unique_ptr<TScanDevice>(new TScanDevice(handle));
}

TScanDevice::~TScanDevice() {
    if (const TScanLibraryApi* api = Api()) api->close(fHandle);
}

std::vector<TScanOption> TScanDevice::Options() const {
    std::vector<TScanOption> out;
    const TScanLibraryApi* api = Api();
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the loop below runs from 1 to
    // count - 1.
    if (api->control_option(fHandle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return out;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = api->get_option_descriptor(fHandle, i);
        if (!d || !d->name || !*d->name) continue;
        TScanOption o;
        o.Index = i;
        o.Name = d->name;
        o.Title = Text(d->title);
        o.Description = Text(d->desc);
        o.Size = d->size;
        o.Active = SANE_OPTION_IS_ACTIVE(d->cap);
        o.Settable = SANE_OPTION_IS_SETTABLE(d->cap);
        // Arrays of numbers have a larger size and end up as okOther, which can be neither read
        // nor set as text.
        const bool single = d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
        switch (d->type) {
        case SANE_TYPE_BOOL:
            o.Kind = single ? TScanOption::okBool : TScanOption::okOther;
            break;
        case SANE_TYPE_INT:
            o.Kind = single ? TScanOption::okInt : TScanOption::okOther;
            break;
        case SANE_TYPE_FIXED:
            o.Kind = single ? TScanOption::okFixed : TScanOption::okOther;
            break;
        case SANE_TYPE_STRING:
            o.Kind = d->size > 0 ? TScanOption::okString : TScanOption::okOther;
            break;
        default:
            o.Kind = TScanOption::okOther;
            break;
        }
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // Fixed-point words hold 16 fraction bits: 98304 becomes 1.5.
        auto number = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            o.HasRange = true;
            o.Min = number(d->constraint.range->min);
            o.Max = number(d->constraint.range->max);
            o.Quant = number(d->constraint.range->quant);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            const SANE_Word* w = d->constraint.word_list;
            for (int k = 1; k <= w[0]; ++k) o.Words.push_back(number(w[k]));
        } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) o.Strings.push_back(*s);
        }
        out.push_back(std::move(o));
    }
    return out;
}

bool TScanDevice::FindOption(const std::string& name, TScanOption& option) const {
    for (auto& o : Options())
        if (o.Name == name) {
            option = o;
            return true;
        }
    return false;
}

std::string TScanDevice::OptionText(const TScanOption& option) const {
    const TScanLibraryApi* api = Api();
    if (option.Kind == TScanOption::okString) {
        // The extra byte keeps the text terminated even if the device fills the whole size.
        std::vector<char> value(size_t(option.Size) + 1, '\0');
        if (api->control_option(fHandle, option.Index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
            SANE_STATUS_GOOD)
            return {};
        return std::string(value.data());
    }
    if (option.Kind == TScanOption::okOther) return {};
    SANE_Word w = 0;
    if (api->control_option(fHandle, option.Index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return {};
    if (option.Kind == TScanOption::okBool) return w ? "yes" : "no";
    if (option.Kind == TScanOption::okInt) return std::to_string(w);
    std::ostringstream s;
    s << SANE_UNFIX(w);
    return s.str();
}

int TScanDevice::SetOptionText(const TScanOption& option, const std::string& text, bool* reload) {
    const TScanLibraryApi* api = Api();
    SANE_Int info = 0;
    int status = ssInval;
    if (option.Kind == TScanOption::okString) {
        // One byte is left for the terminating zero: Size 8 takes at most 7 characters.
        if (text.size() >= size_t(option.Size)) return ssInval;
        std::vector<char> value(size_t(option.Size), '\0');
        std::memcpy(value.data(), text.data(), text.size());
        status = api->control_option(fHandle, option.Index, SANE_ACTION_SET_VALUE, value.data(), &info);
    } else if (option.Kind != TScanOption::okOther) {
        SANE_Word w = 0;
        if (option.Kind == TScanOption::okBool) {
            if (text != "yes" && text != "no") return ssInval;
            w = text == "yes";
        } else {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            // Fixed values hold 16 integer bits, integers 32.
            const double limit = option.Kind == TScanOption::okInt ? 2147483647.0 : 32767.0;
            // The negated comparison also refuses NaN, and *end refuses trailing characters such
            // as the mm in 10mm.
            if (text.empty() || *end || !(v >= -limit && v <= limit)) return ssInval;
            // Integers drop any fraction, 12.7 giving 12, while 1.5 as a fixed value becomes
            // 98304.
            w = option.Kind == TScanOption::okInt ? SANE_Word(v) : SANE_FIX(v);
        }
        status = api->control_option(fHandle, option.Index, SANE_ACTION_SET_VALUE, &w, &info);
    }
    // True when the device asks for its options to be read again. Text refused above leaves reload
    // as the caller set it.
    if (reload) *reload = status == SANE_STATUS_GOOD && (info & SANE_INFO_RELOAD_OPTIONS);
    return status;
}

bool TScanDevice::FeederSelected() const {
    TScanOption source;
    if (!FindOption("source", source) || source.Kind != TScanOption::okString || !source.Active) return false;
    std::string value = OptionText(source);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Part of the name is enough: Automatic Document Feeder and ADF Duplex count, Flatbed does
    // not.
    return value.find("adf") != std::string::npos || value.find("feeder") != std::string::npos;
}

void TScanDevice::Cancel() {
    // The flag goes up first, so a read that sane_cancel breaks off already finds it, and
    // ReadImage answers ssCancelled rather than the device's error. While it stays set, ReadImage
    // cannot succeed.
    fCancelled = true;
    Api()->cancel(fHandle);
}

void TScanDevice::EndScan() {
    // Ends the session without raising the flag. ReadImage leaves the session open after a good
    // image, so that a feeder can go on to its next sheet.
    Api()->cancel(fHandle);
}

// ---- reading an image ---------------------------------------------------------------------------

namespace {

struct TFrame {
    SANE_Parameters P{};
    std::vector<uint8_t> Data; // whole rows of P.bytes_per_line
    int Rows = 0;
};

// The sample of a row at pixel X, channel C of Channels, widened to 8 bits.
uint8_t Sample(const uint8_t* row, int depth, int channels, int x, int c) {
    const int64_t i = int64_t(x) * channels + c;
    if (depth == 8) return row[i];
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        // The sample is in the machine's byte order, and its high byte is kept: 0x1234 becomes
        // 0x12.
        return uint8_t(v >> 8);
    }
    return (row[i >> 3] >> (7 - (i & 7))) & 1;
}

// Reads one frame whose parameters are known: every row the device sends, at most MaxRows.
int ReadFrame(const TScanLibraryApi* api, SANE_Handle h, TFrame& f, int64_t maxRows, TScanProgress* progress,
              const std::atomic<bool>& cancelled) {
    const int64_t bpl = f.P.bytes_per_line;
    const int64_t capacity = (f.P.lines > 0 ? f.P.lines : maxRows) * bpl;
    int64_t filled = 0;
    if (f.P.lines > 0) f.Data.resize(size_t(capacity));
    for (;;) {
        if (cancelled) return ssCancelled;
        if (filled == int64_t(f.Data.size())) {
            // Only a further read can tell a frame that ended exactly here from one that goes on;
            // it goes into a spare byte because the image buffer has no room left.
            if (filled == capacity) {
                // A device that sends more than it declared (or than any image may hold).
                uint8_t probe[1];
                SANE_Int len = 0;
                const int st = api->read(h, probe, 1, &len);
                if (st == SANE_STATUS_EOF) break;
                return st == SANE_STATUS_GOOD ? int(ssNoMem) : st;
            }
            f.Data.resize(size_t(std::min(capacity, std::max<int64_t>(filled * 2, bpl * 64))));
        }
        SANE_Int len = 0;
        const int64_t room = std::min<int64_t>(int64_t(f.Data.size()) - filled, kReadChunk);
        const int st = api->read(h, f.Data.data() + filled, SANE_Int(room), &len);
        if (st == SANE_STATUS_EOF) break;
        if (st != SANE_STATUS_GOOD) return st;
        // A count outside the request would break the offset and the room computed from it.
        if (len < 0 || len > room) return ssIoError;
        filled += len;
        if (progress) progress->Received += len;
    }
    // An incomplete last row is dropped: 250 bytes at 100 per line make 2 rows. Fewer rows than
    // declared are accepted, none at all is an error.
    f.Rows = int(filled / bpl);
    if (f.Rows == 0) return ssIoError;
    f.Data.resize(size_t(f.Rows * bpl));
    return ssGood;
}

} // namespace

// dib is emptied first and filled only once all frames are in, so a scan that ends with an error
// status leaves it empty.
int TScanDevice::ReadImage(std::vector<uint8_t>& dib, TScanProgress* progress) {
    const TScanLibraryApi* api = Api();
    dib.clear();
    TFrame planes[3]; // red, green, blue of a three-pass scan
    TFrame whole;     // a grey or interleaved colour scan
    bool separate = false;
    int width = 0, depth = 0;
    // Each frame needs its own sane_start. Grey and interleaved colour take one round, a
    // three-pass scan three, with the planes in any order.
    for (int frame = 0;; ++frame) {
        int st = api->start(fHandle);
        // Tested before the status, since a cancel can itself make sane_start fail.
        if (fCancelled) return ssCancelled;
        if (st != SANE_STATUS_GOOD) return st;
        SANE_Parameters p{};
        st = api->get_parameters(fHandle, &p);
        if (st != SANE_STATUS_GOOD) {
            api->cancel(fHandle);
            return st;
        }
        const bool plane =
            p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
        const bool known = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB || plane;
        const bool depthOk = p.depth == 8 || p.depth == 16 || (p.depth == 1 && p.format == SANE_FRAME_GRAY);
        // The packed row rounded up to whole bytes: 10 one-bit pixels need (10 + 7) / 8 = 2,
        // integer division.
        const int64_t minBpl = (int64_t(p.pixels_per_line) * channels * p.depth + 7) / 8;
        // Rows may carry up to 4096 bytes of padding, and -1 lines means an unknown height. Later
        // frames must be planes of the same width and depth, since they are merged pixel by pixel.
        if (!known || !depthOk || p.pixels_per_line <= 0 || p.bytes_per_line < minBpl ||
            p.bytes_per_line > minBpl + 4096 || (p.lines <= 0 && p.lines != -1) ||
            (frame > 0 && (!plane || !separate || p.pixels_per_line != width || p.depth != depth))) {
            api->cancel(fHandle);
            return ssUnsupported;
        }
        width = p.pixels_per_line;
        depth = p.depth;
        separate = plane;
        // The largest image the bitmaps accept, checked before the rows are allocated.
        const int64_t maxRows = std::min<int64_t>(kImageSideCap, ImagePixelLimit() / width);
        if (maxRows < 1 || p.lines > maxRows) {
            api->cancel(fHandle);
            return ssNoMem;
        }
        if (progress && p.lines > 0)
            progress->Expected = int64_t(p.bytes_per_line) * p.lines * (plane ? 3 : 1);
        // SANE numbers red, green and blue consecutively, so the difference is the plane's index.
        TFrame& f = plane ? planes[p.format - SANE_FRAME_RED] : whole;
        f.P = p;
        st = ReadFrame(api, fHandle, f, maxRows, progress, fCancelled);
        if (st != ssGood || fCancelled) {
            api->cancel(fHandle);
            return fCancelled ? int(ssCancelled) : st;
        }
        if (!plane || p.last_frame) break;
        // A third plane that is not marked as the last announces more than the three that can be
        // merged.
        if (frame >= 2) {
            api->cancel(fHandle);
            return ssUnsupported;
        }
    }
    int height = 0;
    if (separate) {
        height = planes[0].Rows;
        // If a plane never came, or another came twice in its place, its data is empty. The
        // shortest plane then sets the height so that no row is read past its end.
        for (auto& pl : planes)
            if (pl.Data.empty()) return ssUnsupported;
        for (auto& pl : planes) height = std::min(height, pl.Rows);
    } else {
        height = whole.Rows;
    }
    const bool colour = separate || whole.P.format == SANE_FRAME_RGB;
    // 16-bit samples are reduced to 8 bits per channel by Sample.
    const int bits = colour ? 24 : depth == 1 ? 1 : 8;
    // 1-bit scans mark black with a set bit.
    std::vector<TRGBQuad> colours(bits == 1 ? 2 : bits == 8 ? 256 : 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint8_t v = bits == 1 ? uint8_t(i ? 0 : 255) : uint8_t(i);
        colours[i] = TRGBQuad{v, v, v, 0};
    }
    const int64_t rowBytes = DIBRowBytes(width, bits);
    const size_t headBytes = NewPackedDIB(dib, width, height, bits, colours, 0);
    uint8_t* bitsOut = dib.data() + headBytes;
    for (int y = 0; y < height; ++y) {
        // DIB rows run bottom-up here: with 3 rows, y = 0 goes to row 2.
        uint8_t* out = bitsOut + (height - 1 - y) * rowBytes;
        if (bits == 1) {
            std::memcpy(out, whole.Data.data() + y * int64_t(whole.P.bytes_per_line),
                        size_t((width + 7) / 8));
            // Clears the bits past the width: at 10 pixels the mask is 0xC0, keeping two bits of
            // the last byte.
            if (width % 8) out[width / 8] &= uint8_t(0xFF00 >> (width % 8));
        } else if (bits == 8) {
            const uint8_t* row = whole.Data.data() + y * int64_t(whole.P.bytes_per_line);
            for (int x = 0; x < width; ++x) out[x] = Sample(row, depth, 1, x, 0);
        } else if (separate) {
            const uint8_t* rows[3];
            for (int c = 0; c < 3; ++c)
                rows[c] = planes[c].Data.data() + y * int64_t(planes[c].P.bytes_per_line);
            // Pixels are stored blue, green, red, so channel 0, red, goes to offset 2.
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) out[3 * x + 2 - c] = Sample(rows[c], depth, 1, x, 0);
        } else {
            const uint8_t* row = whole.Data.data() + y * int64_t(whole.P.bytes_per_line);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) out[3 * x + 2 - c] = Sample(row, depth, 3, x, c);
        }
    }
    return ssGood;
}

} // namespace pemtrix
