// Reading a 24-bit 4000 x 3000 BMP file into a bitmap, beside a plain read of the file's bytes into
// memory.
#include "SideBySide.h"

#include "platform/formats/BmpFormat.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <QDir>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pemtrix;

// The static initialiser runs on the first call only, so the file is written once per process and
// later calls just return its path.
const std::string& Fixture() {
    static const std::string path = [] {
        std::string file = QDir::tempPath().toStdString() + "/pemtrix_bench_4000x3000.bmp";
        TBitmap bitmap;
        bitmap.NewImage(pf24bit, 4000, 3000);
        for (int y = 0; y < 3000; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            // 12000 is 4000 pixels of 3 bytes; the sum wraps at 256, so x = 40, y = 0 stores 280 -
            // 256 = 24.
            for (int x = 0; x < 12000; ++x) row[x] = uint8_t(x * 7 + y);
        }
        bitmap.SaveToFile(file);
        return file;
    }();
    return path;
}

double PlainRead(const std::string& file) {
    return bench::Seconds([&] {
        int fd = open(file.c_str(), O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        // Left uninitialised, so that zeroing the buffer adds nothing to the reference time.
        auto data = std::make_unique_for_overwrite<uint8_t[]>(size_t(st.st_size));
        size_t done = 0;
        // read may deliver fewer bytes than asked for, so it repeats until the whole size is in;
        // end of file or an error stops it early.
        while (done < size_t(st.st_size)) {
            ssize_t n = read(fd, data.get() + done, size_t(st.st_size) - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        close(fd);
        benchmark::DoNotOptimize(data.get());
    });
}

void Bmp24VsPlainRead(benchmark::State& state) {
    // Fetched before the loop, which keeps writing the file out of both timings.
    const std::string& file = Fixture();
    bench::SideBySide(
        state,
        [&] {
            return bench::Seconds([&] {
                // Constructed and destroyed inside the timed step, as the plain read's buffer is,
                // so both sides pay for their memory.
                TBitmap bitmap;
                bitmap.LoadFromFile(file);
                benchmark::DoNotOptimize(bitmap.ScanLine(0));
            });
        },
        [&] { return PlainRead(file); });
}

SIDE_BY_SIDE(Bmp24VsPlainRead, 21);

} // namespace
