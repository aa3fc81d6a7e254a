// Decoding a 12-megapixel JPEG file at full size and at 1/8 scale, beside libjpeg-turbo's djpeg on
// the same file with the same settings (islow DCT and fancy upsampling, the defaults of both). Both
// read the file and decode it; djpeg's time is a run on the picture less a run on an 8 x 8 file of
// the same kind, which leaves out starting the program.
#include "SideBySide.h"

#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <QDir>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace pemtrix;

std::string WriteJpeg(const std::string& name, int w, int h) {
    std::string file = QDir::tempPath().toStdString() + "/" + name;
    TBitmap bitmap;
    bitmap.NewImage(pf24bit, w, h);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            int n = int((noise >> 16) & 15);
            row[3 * x] = uint8_t((x * 255 / w + n) & 255);
            row[3 * x + 1] = uint8_t((y * 255 / h + ((x / 40 + y / 40) & 1) * 40 + n) & 255);
            row[3 * x + 2] = uint8_t(((x + y) * 128 / (w + h) + n * 2) & 255);
        }
    }
    std::vector<uint8_t> data = EncodeJPEG(bitmap, 90, false, false);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    return file;
}

// A 4000 x 3000 picture with smooth gradients and fine detail, compressed at quality 90.
const std::string& Picture() {
    static const std::string path = WriteJpeg("pemtrix_bench_12mp.jpg", 4000, 3000);
    return path;
}
const std::string& Tiny() {
    static const std::string path = WriteJpeg("pemtrix_bench_8x8.jpg", 8, 8);
    return path;
}

void Decode(benchmark::State& state, TJPEGScale scale, const char* djpegScale) {
    const std::string& file = Picture();
    auto djpeg = [&](const std::string& f) {
        return std::vector<std::string>{"djpeg", "-scale", djpegScale, "-outfile", "/dev/null", f};
    };
    bench::SideBySide(
        state,
        [&] {
            return bench::Seconds([&] {
                TPlatformJPEGImage jpeg;
                jpeg.LoadFromFile(file);
                jpeg.SetScale(scale);
                benchmark::DoNotOptimize(jpeg.Bitmap()->ScanLine(0));
            });
        },
        [&] { return bench::ProgramWork(djpeg(file), djpeg(Tiny())); }, "djpeg failed (libjpeg-turbo-progs)");
}

void JpegFull(benchmark::State& s) {
    Decode(s, jsFullSize, "1/1");
}
void JpegEighth(benchmark::State& s) {
    Decode(s, jsEighth, "1/8");
}

SIDE_BY_SIDE(JpegFull, 15);
SIDE_BY_SIDE(JpegEighth, 15);

} // namespace
