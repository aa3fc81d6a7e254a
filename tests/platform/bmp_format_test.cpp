// BMP reading and writing against ImageMagick's writer and reader, and refusal of broken files.
#include "platform/base/SysUtils.h"
#include "platform/formats/BmpFormat.h"
#include "tests/platform/picture_support.h"
#include "tests/testsupport.h"

#include <chrono>
#include <cstring>

namespace pemtrix {
namespace {

using namespace pemtrix::test;

uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void ReadBmpBytes(const Bytes& data, TBitmap& bitmap) {
    TCustomMemoryStream stream(data.data(), int64_t(data.size()));
    ReadBMP(&stream, bitmap);
}

struct Variant {
    const char* name;
    int colours;         // 0: the gradient picture
    const char* options; // convert options and output coder
    uint32_t headerSize; // what the file must hold, so the table really covers the variant
    int bitCount;
    uint32_t compression;
    TPixelFormat format;
    int tolerance; // 5- and 6-bit channels: the reference widens them by repeating the high
                   // bits, GDI (and we) by a shift, so only the low three bits may differ
};

const Variant kVariants[] = {
    {"info24", 0, "BMP3:", 40, 24, BI_RGB, pf24bit, 0},
    {"core24", 0, "BMP2:", 12, 24, BI_RGB, pf24bit, 0},
    {"v5_24", 0, "BMP:", 124, 24, BI_RGB, pf24bit, 0},
    {"v5_32_alpha_bitfields", 0, "-alpha on -channel A -fx i/w BMP:", 124, 32, BI_BITFIELDS, pf32bit, 0},
    {"v5_565", 0, "-define bmp:subtype=RGB565 BMP:", 124, 16, BI_BITFIELDS, pf16bit, 7},
    {"v5_555", 0, "-define bmp:subtype=RGB555 BMP:", 124, 16, BI_BITFIELDS, pf15bit, 7},
    {"info8", 40, "-type Palette -compress None BMP3:", 40, 8, BI_RGB, pf8bit, 0},
    {"info8_rle", 40, "-type Palette -compress RLE BMP3:", 40, 8, BI_RLE8, pf8bit, 0},
    {"info4", 6, "-type Palette BMP3:", 40, 4, BI_RGB, pf4bit, 0},
    {"core4", 6, "-type Palette BMP2:", 12, 4, BI_RGB, pf4bit, 0},
    {"info1", 2, "-type Bilevel BMP3:", 40, 1, BI_RGB, pf1bit, 0},
};

class BmpVariants : public ::testing::TestWithParam<Variant> {};

TEST_P(BmpVariants, DecodesLikeImageMagick) {
    const Variant& v = GetParam();
    std::string dir = ScratchDir();
    RawPicture source = v.colours == 0 ? GradientPicture() : FewColourPicture(v.colours);
    if (v.colours == 2) { // black and white
        for (size_t i = 0; i < source.Pixels.size(); i += 3) {
            uint8_t g = source.Pixels[i] > 100 ? 255 : 0;
            source.Pixels[i] = source.Pixels[i + 1] = source.Pixels[i + 2] = g;
        }
    }
    WriteFileBytes(dir + "/in.ppm", MakePPM(source));
    std::string file = dir + "/out.bmp";
    RunTool("convert " + dir + "/in.ppm " + v.options + file);
    Bytes data = ReadFileBytes(file);
    ASSERT_GT(data.size(), 30u);
    const bool core = Le32(data, 14) == 12;
    ASSERT_EQ(Le32(data, 14), v.headerSize);
    ASSERT_EQ(core ? (data[24] | data[25] << 8) : (data[28] | data[29] << 8), v.bitCount);
    if (!core) {
        ASSERT_EQ(Le32(data, 30), v.compression);
    }

    TBitmap bitmap;
    ReadBmpBytes(data, bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), v.format);
    // ImageMagick's own reading of the same file is the reference.
    RawPicture expected = ParsePNM(RunTool("convert " + file + " -alpha off -depth 8 ppm:-"));
    EXPECT_TRUE(SamePixels(bitmap, expected, v.tolerance));
    if (v.tolerance == 0) {
        EXPECT_TRUE(SamePixels(bitmap, source));
    }

    if (v.format == pf32bit) { // the alpha mask lands in the fourth byte
        RawPicture alpha = ParsePNM(RunTool("convert " + file + " -alpha extract -depth 8 pgm:-"));
        for (int x = 0; x < bitmap.Width(); x += 5)
            EXPECT_EQ(bitmap.ScanLine(3)[4 * x + 3], alpha.At(x, 3)[0]);
    }

    // Written back in the same format, ImageMagick reads the same pixels.
    std::string again = dir + "/again.bmp";
    bitmap.SaveToFile(again);
    EXPECT_TRUE(SamePixels(bitmap, ParsePNM(RunTool("convert " + again + " -alpha off -depth 8 ppm:-")),
                           v.tolerance));
    TBitmap reread;
    reread.LoadFromFile(again);
    EXPECT_EQ(reread.PixelFormat(), v.format == pf15bit ? pf15bit : v.format);
    EXPECT_TRUE(SamePixels(reread, expected, v.tolerance));
}

INSTANTIATE_TEST_SUITE_P(All, BmpVariants, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// A 24-bit file turned top-down by hand: negative height, rows in the other order.
TEST(BmpFormat, TopDownRows) {
    std::string dir = ScratchDir();
    RawPicture source = GradientPicture();
    WriteFileBytes(dir + "/in.ppm", MakePPM(source));
    Bytes data = RunTool("convert " + dir + "/in.ppm BMP3:-");
    const size_t off = Le32(data, 10), row = size_t(DIBRowBytes(source.Width, 24));
    Bytes flipped = data;
    Put32(flipped, 22, uint32_t(-source.Height));
    for (int y = 0; y < source.Height; ++y)
        std::memcpy(&flipped[off + y * row], &data[off + (source.Height - 1 - y) * row], row);
    TBitmap bitmap;
    ReadBmpBytes(flipped, bitmap);
    EXPECT_TRUE(SamePixels(bitmap, source));
}

// A file header that is zero apart from "BM": the bits follow the colour table.
TEST(BmpFormat, ZeroOffsetTakesBitsAfterTable) {
    std::string dir = ScratchDir();
    RawPicture source = FewColourPicture(6);
    WriteFileBytes(dir + "/in.ppm", MakePPM(source));
    Bytes data = RunTool("convert " + dir + "/in.ppm -type Palette BMP3:-");
    std::memset(&data[2], 0, 12);
    TBitmap bitmap;
    ReadBmpBytes(data, bitmap);
    EXPECT_TRUE(SamePixels(bitmap, source));
}

// A 32-bit BI_RGB file and a hand-made RLE4 file with every kind of run.
Bytes InfoFile(int width, int height, int bits, uint32_t compression, const Bytes& table,
               const Bytes& pixels) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(54 + table.size() + pixels.size()));
    Put32(b, 10, uint32_t(54 + table.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint16_t(bits));
    Put32(b, 30, compression);
    Put32(b, 34, compression == BI_RGB ? 0 : uint32_t(pixels.size()));
    Put32(b, 46, bits <= 8 ? uint32_t(table.size() / 4) : 0);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST(BmpFormat, Plain32BitKeepsFourthByte) {
    Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    TBitmap bitmap;
    ReadBmpBytes(InfoFile(2, 1, 32, BI_RGB, {}, pixels), bitmap);
    ASSERT_EQ(bitmap.PixelFormat(), pf32bit);
    EXPECT_EQ(0, std::memcmp(bitmap.ScanLine(0), pixels.data(), 8));
    EXPECT_EQ(bitmap.Pixel(1, 0), TColor(0x050607));
}

TEST(BmpFormat, Rle4AllRunKinds) {
    Bytes table;
    for (int i = 0; i < 16; ++i)
        table.insert(table.end(), {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i * 16), 0});
    // 7 x 3 picture, bottom row first:
    //  row 0 (bottom): run of 5 alternating 1,2 then absolute 3,4 -> 1 2 1 2 1 3 4
    //  row 1: delta (2,0), run of 3 of 5 -> 0 0 5 5 5 0 0, end of line
    //  row 2 (top): delta down is not used; absolute 7 pixels 6..12 padded
    Bytes rle = {5, 0x12, 2,    0x34, 0,    0,           // row 0
                 0, 2,    2,    0,    3,    0x55, 0, 0,  // row 1
                 0, 7,    0x67, 0x89, 0xAB, 0xC0, 0, 1}; // row 2, end
    TBitmap bitmap;
    ReadBmpBytes(InfoFile(7, 3, 4, BI_RLE4, table, rle), bitmap);
    ASSERT_EQ(bitmap.PixelFormat(), pf4bit);
    const int expected[3][7] = {{6, 7, 8, 9, 10, 11, 12}, {0, 0, 5, 5, 5, 0, 0}, {1, 2, 1, 2, 1, 3, 4}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            int i = expected[y][x];
            EXPECT_EQ(bitmap.Pixel(x, y), TColor((255 - i * 16) | (i << 8) | ((i * 16) << 16)))
                << x << "," << y;
        }
}

// Broken files: each is refused with EInvalidGraphic, quickly and without allocating its pixels.
struct Broken {
    const char* name;
    void (*spoil)(Bytes&);
};

const Broken kBroken[] = {
    {"not_bm", [](Bytes& b) { b[0] = 'X'; }},
    {"truncated_header", [](Bytes& b) { b.erase(b.begin() + 30, b.end()); }},
    {"header_size_7", [](Bytes& b) { Put32(b, 14, 7); }},
    {"header_size_huge", [](Bytes& b) { Put32(b, 14, 5000); }},
    {"two_planes", [](Bytes& b) { Put16(b, 26, 2); }},
    {"bit_count_7", [](Bytes& b) { Put16(b, 28, 7); }},
    {"negative_width", [](Bytes& b) { Put32(b, 18, uint32_t(-5)); }},
    {"min_height", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
    {"huge_claims_few_bytes",
     [](Bytes& b) {
         Put32(b, 18, 60000);
         Put32(b, 22, 60000);
     }},
    {"beyond_pixel_limit",
     [](Bytes& b) {
         Put32(b, 18, 200000);
         Put32(b, 22, 200000);
     }},
    {"too_many_colours", [](Bytes& b) { Put32(b, 46, 300); }},
    {"pixels_cut_short", [](Bytes& b) { b.erase(b.end() - 10, b.end()); }},
    {"offset_beyond_file", [](Bytes& b) { Put32(b, 10, 1u << 30); }},
    {"offset_inside_header", [](Bytes& b) { Put32(b, 10, 20); }},
    {"unknown_compression", [](Bytes& b) { Put32(b, 30, 9); }},
    {"rle8_on_24_bits", [](Bytes& b) { Put32(b, 30, BI_RLE8); }},
};

class BmpBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(BmpBroken, Refused) {
    Bytes data = InfoFile(7, 5, 24, BI_RGB, {}, Bytes(size_t(DIBRowBytes(7, 24)) * 5, 0x40));
    GetParam().spoil(data);
    TBitmap bitmap;
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ReadBmpBytes(data, bitmap), EInvalidGraphic);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(bitmap.Empty());
}

INSTANTIATE_TEST_SUITE_P(All, BmpBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpFormat, BrokenRleRuns) {
    Bytes table(16 * 4, 0);
    const Bytes cases[] = {
        {9, 0x11, 0, 1},                         // a run longer than the padded row (8 pixels)
        {0, 9, 1, 2, 3, 4, 5, 0},                // an absolute run longer than the padded row
        {0, 2, 9, 0, 0, 1},                      // a delta out of the picture
        {0, 0, 0, 0, 0, 0, 0, 0, 2, 0x11, 0, 1}, // a run below the last row
        {0, 6, 0x12},                            // an absolute run cut short
    };
    for (const Bytes& rle : cases) {
        TBitmap bitmap;
        EXPECT_THROW(ReadBmpBytes(InfoFile(7, 3, 4, BI_RLE4, table, rle), bitmap), EInvalidGraphic);
    }
    Bytes noMask = InfoFile(2, 1, 16, BI_BITFIELDS, {}, Bytes(12 + 4, 0));
    Put32(noMask, 54, 0x0F0F); // red mask with a hole
    TBitmap bitmap;
    EXPECT_THROW(ReadBmpBytes(noMask, bitmap), EInvalidGraphic);
}

TEST(BmpFormat, RejectsNonBmpWithTheBitmapMessage) {
    Bytes junk = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TBitmap bitmap;
    try {
        ReadBmpBytes(junk, bitmap);
        FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "ビットマップイメージが不正です");
    }
}

TEST(BmpFormat, PackedDibAndStreamPosition) {
    RawPicture source = GradientPicture(5, 4);
    TBitmap bitmap;
    FillBitmap(bitmap, source);
    TMemoryStream stream;
    stream.WriteBuffer("xyz", 3);
    WriteBMP(&stream, bitmap);
    const int64_t end = stream.Position();
    stream.WriteBuffer("tail", 4);
    stream.SetPosition(3);
    TBitmap read;
    ReadBMP(&stream, read);
    EXPECT_EQ(stream.Position(), end);
    EXPECT_TRUE(SamePixels(read, source));

    const uint8_t* p = static_cast<const uint8_t*>(stream.Memory()) + 3 + 14;
    TBitmap packed;
    DecodePackedDIB(p, size_t(end - 3 - 14), packed);
    EXPECT_TRUE(SamePixels(packed, source));
}

} // namespace
} // namespace pemtrix
