// Reading a 24-bit 4000 x 3000 BMP file into a bitmap, beside a plain read of the file's bytes into
// memory.
#include "platform/formats/BmpFormat.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace pemtrix;

const std::string& Fixture() {
    static const std::string path = [] {
        std::string file = QDir::tempPath().toStdString() + "/pemtrix_bench_4000x3000.bmp";
        TBitmap bitmap;
        bitmap.NewImage(pf24bit, 4000, 3000);
        for (int y = 0; y < 3000; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < 12000; ++x) row[x] = uint8_t(x * 7 + y);
        }
        bitmap.SaveToFile(file);
        return file;
    }();
    return path;
}

void BM_Bmp24_Ours(benchmark::State& state) {
    const std::string& file = Fixture();
    for (auto _ : state) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}

void BM_Bmp24_PlainRead(benchmark::State& state) {
    const std::string& file = Fixture();
    for (auto _ : state) {
        int fd = open(file.c_str(), O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = read(fd, data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        close(fd);
        benchmark::DoNotOptimize(data.data());
    }
}

BENCHMARK(BM_Bmp24_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bmp24_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
