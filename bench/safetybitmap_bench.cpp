// Loading pictures into the system's bitmap class against reading the same bytes:
//   SafetyBitmapFromFile vs PlainRead: a 24-bit 4000 x 3000 BMP file (36 MB) loaded through
//     TSafetyBitmap::LoadFromStream on the main thread (the TDIB path), against reading the file's
//     bytes into memory.
//   SafetyBitmapFromCompressed vs Inflate: the same BMP in the compressed container, against
//     inflating the container alone.
// Without an application object every thread counts as the main one, so loads take the TDIB path.
#include "SideBySide.h"

#include "imaging/UMaskedImage.h"
#include "imaging/UZLIB.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    std::string Dir, Bmp, Cbm;
    int64_t Bytes = 0;
    Fixture() {
        Dir = (fs::temp_directory_path() / ("sbbench" + std::to_string(getpid()))).string();
        fs::create_directories(Dir);
        Bmp = Dir + "/big.bmp";
        Cbm = Dir + "/big.cbm";
        const int w = 4000, h = 3000, row = w * 3;
        std::vector<uint8_t> file(54 + size_t(row) * h);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k) file[at + k] = uint8_t(v >> (8 * k));
        };
        file[0] = 'B', file[1] = 'M';
        put32(2, uint32_t(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, w);
        put32(22, h);
        file[26] = 1, file[28] = 24;
        for (size_t i = 54; i < file.size(); ++i) file[i] = uint8_t((i * 31) ^ (i >> 11));
        std::ofstream(Bmp, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        Bytes = int64_t(file.size());
        TFileStream in(Bmp, fmOpenRead);
        TFileStream out(Cbm, fmCreate);
        ZLIBCompressStream(&in, &out, TCompressionLevel::clFastest);
    }
    ~Fixture() { fs::remove_all(Dir); }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// Reading the file's bytes into a new buffer.
double PlainRead() {
    return bench::Seconds([] {
        TFileStream s(F().Bmp, fmOpenRead);
        std::unique_ptr<uint8_t[]> buf(new uint8_t[size_t(F().Bytes)]);
        s.ReadBuffer(buf.get(), F().Bytes);
        benchmark::DoNotOptimize(buf.get());
    });
}

double Inflate() {
    return bench::Seconds([] {
        TFileStream s(F().Cbm, fmOpenRead);
        TMemoryStream m;
        ReadZLIBCompressed(&s, &m);
        benchmark::DoNotOptimize(m.Memory());
    });
}

double Load(const std::string& file) {
    return bench::Seconds([&] {
        TFileStream s(file, fmOpenRead);
        TSafetyBitmap b;
        b.LoadFromStream(&s);
        benchmark::DoNotOptimize(b.ScanLine(0));
    });
}

void SafetyBitmapFromFileVsPlainRead(benchmark::State& state) {
    bench::SideBySide(
        state, [] { return Load(F().Bmp); }, PlainRead);
}

void SafetyBitmapFromCompressedVsInflate(benchmark::State& state) {
    bench::SideBySide(
        state, [] { return Load(F().Cbm); }, Inflate);
}

} // namespace

SIDE_BY_SIDE(SafetyBitmapFromFileVsPlainRead, 21);
SIDE_BY_SIDE(SafetyBitmapFromCompressedVsInflate, 11);
