// DIBs read from BMP data of every kind ImageMagick and netpbm write, plain and compressed, through
// memory, file and other streams; bad BMP data; the size rules; drawing a part of a DIB.
#include "ImagingFixtures.h"
#include "imaging/UDIB.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UZLIB.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

Pixels LoadDIB(TStream* s) {
    TDIB dib;
    dib.LoadFromStream(s);
    TBitmap bmp;
    dib.AssignTo(&bmp);
    return PixelsOf(bmp);
}

Bytes Compressed(const Bytes& b, TCompressionLevel level = TCompressionLevel::clFastest) {
    TMemoryStream in, out;
    Put(in, b);
    ZLIBCompressStream(&in, &out, level);
    const auto* p = static_cast<const uint8_t*>(out.Memory());
    return Bytes(p, p + out.Size());
}

// A stream that is neither a memory stream nor a file.
class OtherStream : public TStream {
public:
    explicit OtherStream(Bytes b) { Put(fInner, b); }
    int64_t Read(void* buf, int64_t count) override { return fInner.Read(buf, count); }
    int64_t Write(const void* buf, int64_t count) override { return fInner.Write(buf, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return fInner.Seek(offset, origin); }

private:
    TMemoryStream fInner;
};

} // namespace

// Every variant that the outside tools write reads back as the picture they were given.
TEST(DIBLoad, ReadsTheBMPVariantsOfOutsideTools) {
    const std::string dir = ScratchDir();
    const Pixels src = Pattern(13, 7); // odd width: rows need padding
    WritePpm(dir + "/src.ppm", src);
    // A picture of few colours for the palette formats.
    Pixels few = src;
    for (auto& c : few.Rgb) c &= 0xC0C0C0;
    WritePpm(dir + "/few.ppm", few);
    struct Case {
        const char* name;
        std::string cmd;
        const Pixels& want;
    } cases[] = {
        {"info 24-bit", "convert src.ppm BMP3:out.bmp", src},
        {"core header", "convert src.ppm BMP2:out.bmp", src},
        {"V5 32-bit bit fields", "convert src.ppm -alpha on BMP:out.bmp", src},
        {"8-bit palette", "convert few.ppm -type Palette BMP3:out.bmp", few},
        {"RLE8", "convert few.ppm -type Palette -compress RLE BMP3:out.bmp", few},
        {"OS/2 4-bit", "ppmtobmp -os2 few.ppm > out.bmp 2>/dev/null", few},
        {"16-bit 5-6-5", "convert src.ppm -define bmp:subtype=RGB565 BMP:out.bmp", src},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Shell("cd '" + dir + "' && " + c.cmd), 0) << c.name;
        const Bytes file = ReadFile(dir + "/out.bmp");
        TMemoryStream s;
        Put(s, file);
        Pixels got;
        try {
            got = LoadDIB(&s);
        } catch (const Exception& e) {
            ADD_FAILURE() << c.name << ": " << e.Message();
            continue;
        }
        Pixels want = c.want;
        if (std::string(c.name) == "16-bit 5-6-5") {
            // ImageMagick dithers to 5-6-5: compare with its own reading of the file.
            ASSERT_EQ(Shell("cd '" + dir + "' && convert out.bmp -depth 8 ppm:dec.ppm"), 0);
            want = ReadPpm(dir + "/dec.ppm");
            for (auto* p : {&got, &want})
                for (auto& v : p->Rgb) v &= 0xF8FCF8;
        }
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST(DIBLoad, MemoryFileOtherAndCompressedStreamsGiveTheSamePixels) {
    const std::string dir = ScratchDir();
    const Pixels src = Pattern(31, 9);
    Bytes bmp = Bmp24(src);
    // The offset field is never used: the bits follow the header.
    Put32(bmp, 2, 0);
    Put32(bmp, 10, 0);
    Bytes withTail = bmp;
    withTail.push_back('X');

    TMemoryStream mem;
    Put(mem, withTail);
    EXPECT_EQ(LoadDIB(&mem), src);
    EXPECT_EQ(mem.Position(), int64_t(bmp.size())); // moved past the BMP, not to the end

    WriteFile(dir + "/a.bmp", withTail);
    TFileStream file(dir + "/a.bmp", fmOpenRead);
    EXPECT_EQ(LoadDIB(&file), src);
    EXPECT_EQ(file.Position(), int64_t(bmp.size()));

    OtherStream other(bmp);
    EXPECT_EQ(LoadDIB(&other), src);

    TMemoryStream packed;
    Put(packed, Compressed(bmp));
    EXPECT_EQ(LoadDIB(&packed), src);
}

TEST(DIBLoad, RefusesBadBitmapData) {
    const Pixels src = Pattern(4, 4);
    const Bytes good = Bmp24(src);
    auto with32 = [&](size_t at, uint32_t v) {
        Bytes b = good;
        Put32(b, at, v);
        return b;
    };
    auto with16 = [&](size_t at, uint16_t v) {
        Bytes b = good;
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
        return b;
    };
    Bytes cut = good;
    cut.resize(good.size() - 1);
    Bytes palette8 = MakeBmp(2, 2, 8, std::vector<TRGBQuad>(2), Bytes(8, 1));
    Put32(palette8, 46, 300); // biClrUsed beyond 256
    // A container that claims a huge payload and one whose payload is not a BMP.
    Bytes huge(ZLIBCompressMagic, ZLIBCompressMagic + 13);
    Le32(huge, 0xFFFFFFF0u);
    huge.insert(huge.end(), {0x78, 0x9C, 0x03, 0x00});
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"no BM", with16(0, 0x4D43)},
        {"bits cut short", cut},
        {"header cut short", Bytes(good.begin(), good.begin() + 30)},
        {"header size 8", with32(14, 8)},
        {"header size 200", with32(14, 200)},
        {"width beyond the pixel cap", with32(18, 0x7FFFFFFF)},
        {"height beyond the pixel cap", with32(22, 0x80000001)},
        {"both sides large", with32(22, 1 << 20)},
        {"planes 2", with16(26, 2)},
        {"36 bits", with16(28, 36)},
        {"over 256 colours", palette8},
        {"huge container", huge},
        {"container of text", Compressed(Bytes(100, 'a'))},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        Put(s, c.data);
        TDIB dib;
        try {
            dib.LoadFromStream(&s);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message().rfind("ビットマップイメージが不正です", 0), 0u)
                << c.what << ": " << e.Message();
        } catch (const Exception& e) {
            ADD_FAILURE() << c.what << ": " << e.Message();
        }
    }
}

TEST(DIBSizes, FollowTheBMPRules) {
    const Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    Bytes alphaMasks = masks;
    alphaMasks.insert(alphaMasks.end(), {0, 0, 0, 0xFF});
    // Bit fields behind a 40-byte header, then an optional table of seven entries.
    Bytes bf = MakeBmp(3, 2, 32, {}, Bytes(24, 0), BI_BITFIELDS, masks);
    Put32(bf, 46, 7);
    bf.insert(bf.begin() + 14 + 52, 28, 0);
    Bytes alpha = MakeBmp(3, 2, 32, {}, Bytes(24, 0), 6, alphaMasks);
    // A 124-byte header holds its masks itself.
    Bytes v5(124, 0);
    Put32(v5, 0, 124);
    Put32(v5, 4, 3);
    Put32(v5, 8, 2);
    v5[12] = 1;
    v5[14] = 32;
    Put32(v5, 16, BI_BITFIELDS);
    std::copy(masks.begin(), masks.end(), v5.begin() + 40);
    // Core header: 3-byte colour entries.
    Bytes core;
    Le32(core, 12);
    Le16(core, 5);
    Le16(core, 3);
    Le16(core, 1);
    Le16(core, 4);
    Bytes rle = MakeBmp(3, 2, 8, std::vector<TRGBQuad>(4), Bytes(10, 0), BI_RLE8);
    Bytes rleNoSize = rle;
    Put32(rleNoSize, 34, 0);
    const struct {
        const char* what;
        Bytes data;
        size_t at; // where the DIB header starts
        int colours;
        int64_t header, image;
    } cases[] = {
        {"8-bit, five colours", MakeBmp(3, 2, 8, std::vector<TRGBQuad>(5), Bytes(8, 0)), 14, 5, 40 + 20, 8},
        {"bit fields with a table", bf, 14, 7, 40 + 12 + 28, 24},
        {"alpha bit fields", alpha, 14, 0, 40 + 16, 24},
        {"V5 bit fields", v5, 0, 0, 124, 24},
        {"core 4-bit", core, 0, 16, 12 + 48, 4 * 3},
        {"RLE8 with its size", rle, 14, 4, 40 + 16, 10},
        {"RLE8 without its size", rleNoSize, 14, 4, 40 + 16, 8},
    };
    for (const auto& c : cases) {
        const uint8_t* h = c.data.data() + c.at;
        const size_t n = c.data.size() - c.at;
        EXPECT_EQ(DIBColorCount(h, n), c.colours) << c.what;
        EXPECT_EQ(DIBHeaderSize(h, n), c.header) << c.what;
        EXPECT_EQ(DIBImageSize(h, n), c.image) << c.what;
    }
    EXPECT_THROW(CheckBitmapFileHeader(reinterpret_cast<const uint8_t*>("MB"), 2), EInvalidGraphic);
}

// The main-thread reader (through TDIB) and the bitmap class's own reader (used off the main
// thread) follow one layout: bit fields with a colour table, alpha bit fields in a 40-byte header,
// a colour table shorter than its room before the bits, and a gap before the bits all give the
// picture ImageMagick reads, in both readers.
TEST(DIBLoad, BothReadersAgreeOnHeaderLayouts) {
    const std::string dir = ScratchDir();
    const Pixels src = Pattern(5, 3);
    auto rows32 = [&] {
        Bytes rows;
        for (int y = src.Height - 1; y >= 0; --y)
            for (int x = 0; x < src.Width; ++x) Le32(rows, src.Rgb[size_t(y * src.Width + x)]);
        return rows;
    };
    const Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    // 32-bit bit fields behind a 40-byte header, then an optional table of three entries.
    Bytes fieldsTable = MakeBmp(5, 3, 32, {}, rows32(), BI_BITFIELDS, masks);
    fieldsTable.insert(fieldsTable.begin() + 14 + 52, 12, 0x77);
    Put32(fieldsTable, 46, 3);
    Put32(fieldsTable, 10, 14 + 52 + 12);
    Put32(fieldsTable, 2, uint32_t(fieldsTable.size()));
    // The same with an alpha mask among the masks of a 40-byte header.
    Bytes alphaMasks = masks;
    alphaMasks.insert(alphaMasks.end(), {0, 0, 0, 0});
    Bytes alpha = MakeBmp(5, 3, 32, {}, rows32(), 6, alphaMasks);
    // An 8-bit file whose header names 16 colours but whose room before the bits holds 256.
    Pixels few = src;
    std::vector<TRGBQuad> table(256);
    for (int i = 0; i < 16; ++i)
        table[size_t(i)] = TRGBQuad{uint8_t(i * 15), uint8_t(200 - i * 9), uint8_t(i * 7), 0};
    Bytes rows8;
    const int stride8 = 8;
    for (int y = src.Height - 1; y >= 0; --y) {
        for (int x = 0; x < src.Width; ++x) {
            const int i = (x * 3 + y * 5) % 16;
            rows8.push_back(uint8_t(i));
            const TRGBQuad& q = table[size_t(i)];
            few.Rgb[size_t(y * src.Width + x)] =
                uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
        }
        rows8.resize(rows8.size() + stride8 - src.Width, 0);
    }
    Bytes shortTable = MakeBmp(5, 3, 8, table, rows8);
    Put32(shortTable, 46, 16);
    // A 24-bit file with 37 bytes between the header and the bits.
    Bytes gap = Bmp24(src);
    gap.insert(gap.begin() + 54, 37, 0xAB);
    Put32(gap, 10, 54 + 37);
    Put32(gap, 2, uint32_t(gap.size()));

    const struct {
        const char* what;
        const Bytes& file;
        const Pixels& want;
        bool outside; // ImageMagick reads this variant
    } cases[] = {
        {"bit fields with a colour table", fieldsTable, src, true},
        {"alpha bit fields in a 40-byte header", alpha, src, false},
        {"colour table shorter than its room", shortTable, few, true},
        {"gap before the bits", gap, src, true},
    };
    for (const auto& c : cases) {
        TMemoryStream main;
        Put(main, c.file);
        Pixels viaDIB;
        try {
            viaDIB = LoadDIB(&main);
        } catch (const Exception& e) {
            ADD_FAILURE() << c.what << ": " << e.Message();
        }
        EXPECT_EQ(viaDIB, c.want) << c.what;
        EXPECT_EQ(main.Position(), int64_t(c.file.size())) << c.what;
        TMemoryStream worker;
        Put(worker, c.file);
        TBitmap own;
        own.LoadFromStream(&worker);
        EXPECT_EQ(PixelsOf(own), c.want) << c.what;
        if (c.outside) {
            WriteFile(dir + "/in.bmp", c.file);
            ASSERT_EQ(Shell("cd '" + dir + "' && convert in.bmp -depth 8 ppm:out.ppm"), 0) << c.what;
            EXPECT_EQ(ReadPpm(dir + "/out.ppm"), c.want) << c.what;
        }
    }

    // A clipboard DIB (no file header) with bit fields and a table: the bits follow the table.
    TSafetyBitmap clip;
    clip.LoadFromClipboardFormat(CF_DIB, QByteArray(reinterpret_cast<const char*>(fieldsTable.data()) + 14,
                                                    int(fieldsTable.size() - 14)));
    EXPECT_EQ(PixelsOf(clip), src);
}

TEST(DIBCopy, AssignSharesTheBitsAndBitmapsRoundTrip) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf8bit);
    bmp.SetColorTable({{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}});
    bmp.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) bmp.ScanLine(y)[x] = uint8_t((x + y) % 3);
    TDIB dib;
    dib.AssignBitmap(&bmp);
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.Height(), 3);
    EXPECT_EQ(dib.Info().Header().biBitCount, 8);
    // The bits are the bitmap's own rows, not a copy of them.
    EXPECT_EQ(dib.Bits(), bmp.StorageImage().constBits());
    TDIB copy;
    copy.Assign(dib);
    EXPECT_EQ(copy.Bits(), dib.Bits());
    const Pixels before = PixelsOf(bmp);
    // Painting the bitmap afterwards leaves the DIB's picture as it was.
    bmp.ScanLine(1)[2] = 1;
    bmp.Changed();
    auto back = copy.CreateHandle();
    EXPECT_EQ(back->PixelFormat(), pf8bit);
    EXPECT_EQ(PixelsOf(*back), before);
    EXPECT_NE(PixelsOf(bmp), before);
    EXPECT_EQ(std::vector<uint8_t>(copy.Bits(), copy.Bits() + 5), std::vector<uint8_t>({0, 1, 2, 0, 1}));
}

// A bottom-up DIB drawn with a source rectangle at the top of the picture shows the top rows.
TEST(DIBDraw, SourceRectangleOfABottomUpDIB) {
    Pixels src = Pattern(4, 6);
    TMemoryStream s;
    Put(s, Bmp24(src));
    TDIB dib;
    dib.LoadFromStream(&s);
    ASSERT_GT(dib.Info().Header().biHeight, 0);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(4, 2);
    dib.Draw(target.Canvas(), TRect{0, 0, 4, 2}, TRect{0, 0, 4, 2});
    Pixels top{4, 2, std::vector<uint32_t>(src.Rgb.begin(), src.Rgb.begin() + 8)};
    EXPECT_EQ(PixelsOf(target), top);
    // Stretched: source rows 2..3 doubled into 4 rows.
    TBitmap big;
    big.SetPixelFormat(pf24bit);
    big.SetSize(4, 4);
    dib.Draw(big.Canvas(), TRect{0, 0, 4, 4}, TRect{0, 2, 4, 4});
    const Pixels got = PixelsOf(big);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(got.Rgb[size_t(x)], src.Rgb[size_t(2 * 4 + x)]);
        EXPECT_EQ(got.Rgb[size_t(3 * 4 + x)], src.Rgb[size_t(3 * 4 + x)]);
    }
}
