// Resizing, blurring and blending a 4000 x 3000 24-bit photo, side by side with outside tools doing
// the same to the same picture: ImageMagick's convert and libvips's vips, each on one thread. A tool's
// time is a run with the operation less a run that reads and writes the same files without it (a
// cheap operation that makes an output of the same size where the size changes). Files lie in
// /dev/shm, in the tools' own formats, so that reading and writing cost little either way. Our side
// works on bitmaps in memory; a blur's working copy is made before its clock runs.
#include "SideBySide.h"

#include "imaging/UGRBlender.h"
#include "imaging/UGRResample.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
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

// The folder of the tools' files, in memory where /dev/shm is; removed when the program ends.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("pemtrix-resample-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        path = d.string();
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string Folder() {
    static BenchFolder folder;
    return folder.path;
}

// The photo as a PPM file, converted once into each tool's own format.
std::string PpmFile() {
    static std::string ppm = [] {
        std::string file = Folder() + "/photo.ppm";
        std::ofstream f(file, std::ios::binary);
        f << "P6\n" << W << " " << H << "\n255\n";
        std::vector<char> row(size_t(W) * 3);
        for (int y = 0; y < H; ++y) {
            const uint8_t* p = Source().ScanLine(y);
            for (int x = 0; x < W; ++x)
                row[3 * x] = char(p[3 * x + 2]), row[3 * x + 1] = char(p[3 * x + 1]),
                        row[3 * x + 2] = char(p[3 * x]);
            f.write(row.data(), std::streamsize(row.size()));
        }
        return file;
    }();
    return ppm;
}

const char* const kConvert = "/usr/bin/convert";
const std::vector<std::string> kMagickEnv = {"MAGICK_THREAD_LIMIT=1", "OMP_NUM_THREADS=1"};
const std::vector<std::string> kVipsEnv = {"VIPS_CONCURRENCY=1"};

std::string MagickFile() {
    static std::string mpc = [] {
        std::string out = Folder() + "/photo.mpc";
        bench::RunProgram({kConvert, PpmFile(), out});
        return out;
    }();
    return mpc;
}
std::string VipsFile() {
    static std::string v = [] {
        std::string out = Folder() + "/photo.v";
        bench::RunProgram({"vips", "copy", PpmFile(), out});
        return out;
    }();
    return v;
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// convert photo.mpc OP out.mpc, less convert photo.mpc BASELINE out.mpc.
double Magick(const std::string& op, const std::string& baseline) {
    auto command = [](const std::string& o) {
        std::vector<std::string> args = {kConvert, MagickFile()};
        for (auto& w : Words(o)) args.push_back(w);
        args.push_back(Folder() + "/out.mpc");
        return args;
    };
    return bench::ProgramWork(command(op), command(baseline), kMagickEnv);
}

double OurBlurSeconds() {
    static TBitmap work;
    work.Assign(&Source());
    work.ScanLine(0); // the copy of the shared pixels happens here, before the clock
    return bench::Seconds([] { GaussianBlurBitmap(&work, 10); });
}

void Reduce(benchmark::State& state) {
    TBitmap dst;
    dst.NewImage(pf24bit, 1000, 750);
    bench::SideBySide(
        state, [&] { return bench::Seconds([&] { ResizeToBitmap(&dst, &Source(), rfLinear); }); },
        [] { return Magick("-filter Box -resize 1000x750!", "-crop 1000x750+0+0 +repage"); },
        "convert failed (imagemagick)");
}

void EnlargeCubic(benchmark::State& state) {
    TBitmap dst;
    dst.NewImage(pf24bit, 2 * W, 2 * H);
    bench::SideBySide(
        state, [&] { return bench::Seconds([&] { ResizeToBitmap(&dst, &Source(), rfCubic); }); },
        [] { return Magick("-filter Catrom -resize 8000x6000!", "-background black -extent 8000x6000"); },
        "convert failed (imagemagick)");
}

// Radius 10 against the same sigma in the outside tools.
std::string BlurSigmaText() {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", BlurSigma(10));
    return text;
}

void BlurVsImageMagick(benchmark::State& state) {
    bench::SideBySide(
        state, OurBlurSeconds, [] { return Magick("-blur 0x" + BlurSigmaText(), ""); },
        "convert failed (imagemagick)");
    state.SetLabel("sigma " + BlurSigmaText());
}

void BlurVsVips(benchmark::State& state) {
    const std::string out = Folder() + "/out.v";
    bench::SideBySide(
        state, OurBlurSeconds,
        [&] {
            return bench::ProgramWork({"vips", "gaussblur", VipsFile(), out, BlurSigmaText()},
                                      {"vips", "copy", VipsFile(), out}, kVipsEnv);
        },
        "vips failed (libvips-tools)");
    state.SetLabel("sigma " + BlurSigmaText());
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

// Blending through an alpha map, against copying the picture's bytes into the destination.
void BlendVsCopy(benchmark::State& state) {
    static BlendScene scene;
    TGRBlendAlphaMapRatio b;
    b.Source = scene.a.get();
    b.Dest = scene.dst.get();
    b.AlphaMap = &scene.map;
    b.SourceRect = b.DestRect = b.AlphaMapRect = TRect{0, 0, W, H};
    b.Ratio = 70;
    TBitmap& s = *scene.a;
    TBitmap& d = *scene.dst;
    bench::SideBySide(
        state, [&] { return bench::Seconds([&] { b.Blend(); }); },
        [&] {
            return bench::Seconds([&] {
                for (int y = 0; y < H; ++y) std::memcpy(d.ScanLine(y), s.ScanLine(y), size_t(W) * 3);
            });
        });
}

} // namespace

SIDE_BY_SIDE(Reduce, 5);
SIDE_BY_SIDE(EnlargeCubic, 5);
SIDE_BY_SIDE(BlurVsVips, 7);
SIDE_BY_SIDE(BlurVsImageMagick, 5);
SIDE_BY_SIDE(BlendVsCopy, 51);
