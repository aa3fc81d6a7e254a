// Decoding a 12-megapixel JPEG at full size and at 1/8 scale, beside libjpeg-turbo's own djpeg on
// the same file with the same settings (islow DCT and fancy upsampling, the defaults of both).
// djpeg runs as a process writing to /dev/null, so its times include starting it.
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace pemtrix;

// A 4000 x 3000 picture with smooth gradients and fine detail, compressed at quality 90.
const std::string& Fixture() {
    static const std::string path = [] {
        std::string file = QDir::tempPath().toStdString() + "/pemtrix_bench_12mp.jpg";
        TBitmap bitmap;
        bitmap.NewImage(pf24bit, 4000, 3000);
        uint32_t noise = 12345;
        for (int y = 0; y < 3000; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < 4000; ++x) {
                noise = noise * 1103515245u + 12345u;
                int n = int((noise >> 16) & 15);
                row[3 * x] = uint8_t((x * 255 / 4000 + n) & 255);
                row[3 * x + 1] = uint8_t((y * 255 / 3000 + ((x / 40 + y / 40) & 1) * 40 + n) & 255);
                row[3 * x + 2] = uint8_t(((x + y) * 128 / 7000 + n * 2) & 255);
            }
        }
        std::vector<uint8_t> data = EncodeJPEG(bitmap, 90, false, false);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
        return file;
    }();
    return path;
}

void Ours(benchmark::State& state, TJPEGScale scale) {
    const std::string& file = Fixture();
    for (auto _ : state) {
        TPlatformJPEGImage jpeg;
        jpeg.LoadFromFile(file);
        jpeg.SetScale(scale);
        benchmark::DoNotOptimize(jpeg.Bitmap()->ScanLine(0));
    }
}

void Djpeg(benchmark::State& state, const char* scale) {
    const std::string& file = Fixture();
    std::vector<std::string> args = {"djpeg", "-scale", scale, "-outfile", "/dev/null", file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("djpeg not found (libjpeg-turbo-progs)");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("djpeg failed");
    }
}

void BM_JpegFull_Ours(benchmark::State& s) {
    Ours(s, jsFullSize);
}
void BM_JpegFull_Djpeg(benchmark::State& s) {
    Djpeg(s, "1/1");
}
void BM_JpegEighth_Ours(benchmark::State& s) {
    Ours(s, jsEighth);
}
void BM_JpegEighth_Djpeg(benchmark::State& s) {
    Djpeg(s, "1/8");
}

BENCHMARK(BM_JpegFull_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegFull_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegEighth_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegEighth_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
