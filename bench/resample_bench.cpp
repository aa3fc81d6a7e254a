// Resizing, blurring and blending a 4000 x 3000 24-bit photo, side by side with ImageMagick's
// convert limited to one thread on the same image. Each convert run is timed twice: with the
// operation and with a cheap one that makes an output of the same size (so reading and writing
// cost the same); the difference is the operation's time.
#include "imaging/UGRBlender.h"
#include "imaging/UGRResample.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace pemtrix;

namespace {

constexpr int W = 4000, H = 3000;

// A photo-like picture: smooth gradients with texture, reproducible.
std::unique_ptr<TBitmap> Photo(int seed) {
    auto b = std::make_unique<TBitmap>();
    b->NewImage(pf24bit, W, H);
    uint32_t r = 2166136261u + seed;
    for (int y = 0; y < H; ++y) {
        uint8_t* p = b->ScanLine(y);
        for (int x = 0; x < W; ++x) {
            r = r * 1664525u + 1013904223u;
            int n = int(r >> 28);
            p[3 * x] = uint8_t((x * 255 / W + n) & 255);
            p[3 * x + 1] = uint8_t((y * 255 / H + (x ^ y) % 31) & 255);
            p[3 * x + 2] = uint8_t(128 + 100 * std::sin((x + seed) * 0.01) * std::cos(y * 0.013));
        }
    }
    return b;
}

TBitmap& Source() {
    static auto p = Photo(1);
    return *p;
}

std::string Folder() {
    static std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "pemtrix-resample-bench";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// The photo as a PPM file, converted once into ImageMagick's own format so that its reading
// costs little.
std::string ImageFile() {
    static std::string mpc = [] {
        std::string ppm = Folder() + "/photo.ppm", out = Folder() + "/photo.mpc";
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << W << " " << H << "\n255\n";
        std::vector<char> row(size_t(W) * 3);
        for (int y = 0; y < H; ++y) {
            const uint8_t* p = Source().ScanLine(y);
            for (int x = 0; x < W; ++x)
                row[3 * x] = char(p[3 * x + 2]), row[3 * x + 1] = char(p[3 * x + 1]),
                        row[3 * x + 2] = char(p[3 * x]);
            f.write(row.data(), std::streamsize(row.size()));
        }
        f.close();
        std::system(("convert " + ppm + " " + out).c_str());
        return out;
    }();
    return mpc;
}

double RunConvert(const std::string& op) {
    std::string cmd = "MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 convert " + ImageFile() + " " + op + " " +
                      Folder() + "/out.mpc";
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

// ImageMagick's time for the operation alone: the run with it less the run with the baseline.
void Convert(benchmark::State& state, const std::string& op, const std::string& baseline) {
    for (auto _ : state) {
        double with = RunConvert(op), without = RunConvert(baseline);
        if (with < 0 || without < 0) {
            state.SkipWithError("convert failed (is imagemagick installed?)");
            break;
        }
        state.SetIterationTime(std::max(1e-6, with - without));
    }
}

void OurReduce(benchmark::State& state) {
    Source(); // made before the clock runs
    TBitmap dst;
    dst.NewImage(pf24bit, 1000, 750);
    for (auto _ : state) ResizeToBitmap(&dst, &Source(), rfLinear);
}
void OurEnlargeCubic(benchmark::State& state) {
    TBitmap dst;
    dst.NewImage(pf24bit, 2 * W, 2 * H);
    for (auto _ : state) ResizeToBitmap(&dst, &Source(), rfCubic);
}
void OurBlur(benchmark::State& state) {
    TBitmap work;
    for (auto _ : state) {
        state.PauseTiming();
        work.Assign(&Source());
        state.ResumeTiming();
        GaussianBlurBitmap(&work, 10);
    }
}

struct BlendScene {
    std::unique_ptr<TBitmap> a = Photo(2), dst = Photo(3);
    TBitmap map;
    BlendScene() {
        map.NewImage(pf8bit, W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) map.ScanLine(y)[x] = uint8_t((x + y) & 255);
    }
};
BlendScene& Blend() {
    static BlendScene s;
    return s;
}
void OurBlend(benchmark::State& state) {
    TGRBlendAlphaMapRatio b;
    b.Source = Blend().a.get();
    b.Dest = Blend().dst.get();
    b.AlphaMap = &Blend().map;
    b.SourceRect = b.DestRect = b.AlphaMapRect = TRect{0, 0, W, H};
    b.Ratio = 70;
    for (auto _ : state) b.Blend();
}
void PlainCopy(benchmark::State& state) {
    TBitmap& s = *Blend().a;
    TBitmap& d = *Blend().dst;
    for (auto _ : state)
        for (int y = 0; y < H; ++y) std::memcpy(d.ScanLine(y), s.ScanLine(y), size_t(W) * 3);
}

} // namespace

BENCHMARK(OurReduce)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, reduce_box, std::string("-filter Box -resize 1000x750!"),
                  std::string("-crop 1000x750+0+0 +repage"))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OurEnlargeCubic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, enlarge_catrom, std::string("-filter Catrom -resize 8000x6000!"),
                  std::string("-background black -extent 8000x6000"))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OurBlur)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, blur_0x10, std::string("-blur 0x10"), std::string(""))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OurBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);
