// The calendar document on a file of twelve sheets with a 4 MB photo on each (about 50 MB):
//   OpenToSheet0VsReadSheet0: opening the file and loading sheet 0's objects with their pictures,
//     against reading the bytes of sheet 0's label and photo from a plain file (target: under 5 x);
//     bytes_read counts what the open read, which must be sheet 0's only; photo_decode_ms is the
//     decoding alone of sheet 0's photo, which an image does as soon as its picture is read.
//   SaveAfterOneChangeVsCopyFile: saving after one object of sheet 0 moved, against copying the
//     file and syncing the copy (target: under 2 x).
#include "SideBySide.h"

#include "document/RegisterDocument.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOImage.h"
#include "framework/UDocFile.h"
#include "imaging/RegisterImaging.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <QApplication>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// Bytes the process has read through read calls so far.
uint64_t BytesRead() {
    // Linux counts in rchar what read calls return, page cache hits included, so a warm cache does
    // not hide a read from this figure.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    // A line such as "rchar: 5000" splits at the blank, which leaves the colon on the key.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// Random pixels hardly compress, which is what brings a 1920 x 1920 picture to megabytes. The seed
// fixes the pixels: a given sheet gets the same photo on every run, while the sheets differ from
// one another.
std::vector<uint8_t> NoiseJpeg(int Pixels, int Seed) {
    std::mt19937 rng{uint32_t(Seed)};
    QImage image(Pixels, Pixels, QImage::Format_RGB32);
    for (int y = 0; y < Pixels; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < Pixels; ++x) row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
    TBitmap bitmap;
    bitmap.AssignImage(image);
    bitmap.SetPixelFormat(pf24bit);
    return EncodeJPEG(bitmap, 95, false, false);
}

struct Fixture {
    std::string Dir, Doc, Sheet0, Copy, Saved;
    uint64_t Sheet0Bytes = 0, FileBytes = 0;

    Fixture() {
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // constructor.
        static int argc = 1;
        static char name[] = "labeldata_bench";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            new QApplication(argc, argv); // lives until the process ends
        }
        RegisterImaging();
        RegisterDocument();
        // The process id keeps the files of two simultaneous runs apart, and lets the destructor
        // remove the whole directory.
        Dir = (fs::temp_directory_path() / ("labeldatabench" + std::to_string(getpid()))).string();
        fs::create_directories(Dir);
        Doc = Dir + "/doc.qvd", Sheet0 = Dir + "/sheet0.bin", Copy = Dir + "/copy.qvd",
        Saved = Dir + "/saved.qvd";
        TLabelData doc(nullptr);
        auto paper = PaperHooks().CreateDefaultPaper();
        doc.SetPaperInfo(paper.get());
        for (int i = 0; i < 12; ++i) {
            // The document starts with its first sheet, so twelve passes add only eleven.
            if (i) doc.AddNewSheet();
            // The photo is a local object and the list merely points to it, so there is no FreeAll
            // here, unlike for the lists filled by LoadLabelObjects.
            TLOImage photo(nullptr);
            photo.SetLeft(100), photo.SetTop(100), photo.SetWidth(1900), photo.SetHeight(1900);
            const std::vector<uint8_t> jpeg = NoiseJpeg(1920, i);
            TJPEGImage image;
            TMemoryStream s;
            s.WriteBuffer(jpeg.data(), int64_t(jpeg.size()));
            // Writing left the position at the end; loading has to start from the first byte.
            s.SetPosition(0);
            image.LoadFromStream(&s);
            photo.ImageData()->Picture()->Assign(&image);
            TDOList list;
            list.Add(&photo);
            doc.SaveLabelObjects(0, list);
        }
        doc.SaveToFile(Doc);
        FileBytes = fs::file_size(Doc);
        // Sheet 0's bytes as a plain file: its label stream and its photo.
        auto root = CfStorage::OpenFile(Doc, CfAccess::Read);
        std::ofstream out(Sheet0, std::ios::binary);
        for (auto path : {std::vector<std::string>{"Sheets", "NameList0", "NameList0"},
                          std::vector<std::string>{"Pictures", "0", "Original"}}) {
            // All names but the last are storages and the last is the stream: for the photo,
            // "Pictures" and "0" are opened in turn, then the stream "Original" is read.
            std::shared_ptr<CfStorage> s = root;
            for (size_t k = 0; k + 1 < path.size(); ++k) s = s->OpenStorage(path[k]);
            auto stream = s->OpenStream(path.back(), CfAccess::Read);
            std::vector<char> bytes(stream->Size());
            stream->Read(bytes.data(), int64_t(bytes.size()));
            out.write(bytes.data(), std::streamsize(bytes.size()));
            Sheet0Bytes += bytes.size();
        }
    }
    ~Fixture() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
};

// Built on the first call. The measured functions call this before they start their clocks, so the
// cost of making the file stays out of the times.
Fixture& Fix() {
    static Fixture f;
    return f;
}

// Holds the latest open only, whereas PhotoDecodes gathers a value from each successful open.
uint64_t LastOpenRead = 0;
std::vector<double> PhotoDecodes;

double OpenToSheet0() {
    auto& f = Fix();
    TLabelData doc(nullptr);
    TDOList list;
    const uint64_t before = BytesRead();
    const double t = bench::Seconds([&] {
        doc.LoadFromFile(f.Doc);
        doc.SetCurrentSheet(0);
        doc.LoadLabelObjects(0, list, true);
    });
    LastOpenRead = BytesRead() - before;
    // The fixture stored exactly one object on sheet 0. Any other count yields -1 in place of a
    // time.
    const bool ok = list.Count() == 1;
    if (ok)
        if (auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(
                static_cast<TLOImage*>(list.Items(0))->ImageData()->Picture()->Graphic())) {
            // The compressed data belongs to the image in the list, so this extra decode, outside
            // the timed open, has to come before FreeAll.
            const std::vector<uint8_t>& data = jpeg->Data();
            PhotoDecodes.push_back(bench::Seconds([&] {
                TBitmap bitmap;
                DecodeJPEG(data.data(), data.size(), TJPEGDecodeOptions{}, bitmap);
            }));
        }
    list.FreeAll();
    return ok ? t : -1;
}

double ReadSheet0() {
    auto& f = Fix();
    // Static, so allocating and zeroing the 64 MiB happens once and before the clock starts. The
    // buffer is far larger than the file: normally one read takes everything and a second returns
    // 0 to end the loop.
    static std::vector<uint8_t> buf(64 << 20);
    uint64_t n = 0;
    const double t = bench::Seconds([&] {
        const int fd = ::open(f.Sheet0.c_str(), O_RDONLY);
        for (ssize_t k; (k = ::read(fd, buf.data(), buf.size())) > 0;) n += uint64_t(k);
        ::close(fd);
    });
    // A short or failed read gives a different total from the one the fixture counted, and so -1.
    return n == f.Sheet0Bytes ? t : -1;
}

// Only the final SaveToFile is timed; loading, moving the photo and storing the sheet's objects
// are preparation. Each call loads the same source and saves under another name, so every run
// starts from the same document.
double SaveAfterOneChange() {
    auto& f = Fix();
    TLabelData doc(nullptr);
    doc.LoadFromFile(f.Doc);
    doc.SetCurrentSheet(0);
    TDOList list;
    doc.LoadLabelObjects(0, list, true);
    static_cast<TLOImage*>(list.Items(0))->MoveBy(1, 1);
    doc.SaveLabelObjects(0, list);
    list.FreeAll();
    return bench::Seconds([&] { doc.SaveToFile(f.Saved); });
}

double CopyFile() {
    auto& f = Fix();
    static std::vector<uint8_t> buf(1 << 20);
    return bench::Seconds([&] {
        const int in = ::open(f.Doc.c_str(), O_RDONLY);
        // The copy is written under a side name, synced, and then renamed into place, so the time
        // includes getting the data to disk and not just into the page cache.
        const std::string tmp = f.Copy + ".tmp";
        const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (ssize_t k; (k = ::read(in, buf.data(), buf.size())) > 0;)
            (void)!::write(out, buf.data(), size_t(k));
        ::fsync(out);
        ::close(out);
        ::close(in);
        ::rename(tmp.c_str(), f.Copy.c_str());
    });
}

void OpenToSheet0VsReadSheet0(benchmark::State& State) {
    bench::SideBySide(State, OpenToSheet0, ReadSheet0);
    // The counters are read after SideBySide because its runs of OpenToSheet0 fill them.
    State.counters["bytes_read_MB"] = double(LastOpenRead) / 1e6;
    State.counters["sheet0_MB"] = double(Fix().Sheet0Bytes) / 1e6;
    State.counters["file_MB"] = double(Fix().FileBytes) / 1e6;
    State.counters["photo_decode_ms"] = bench::Median(PhotoDecodes) * 1e3;
}
void SaveAfterOneChangeVsCopyFile(benchmark::State& State) {
    bench::SideBySide(State, SaveAfterOneChange, CopyFile);
}

} // namespace

SIDE_BY_SIDE(OpenToSheet0VsReadSheet0, 20);
SIDE_BY_SIDE(SaveAfterOneChangeVsCopyFile, 10);
