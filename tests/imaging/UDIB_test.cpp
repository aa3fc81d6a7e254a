// DIBs read from BMP data of every kind ImageMagick and netpbm write, plain and compressed, through
// memory, file and other streams; bad BMP data; the size rules; drawing a part of a DIB.
#include "ImagingFixtures.h"
#include "imaging/UDIB.h"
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
        {"header size 20", with32(14, 20)},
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
    const Bytes b8 = MakeBmp(3, 2, 8, std::vector<TRGBQuad>(5), Bytes(8, 0));
    EXPECT_EQ(DIBColorCount(b8.data() + 14, b8.size() - 14), 5);
    EXPECT_EQ(DIBHeaderSize(b8.data() + 14, b8.size() - 14), 40 + 20);
    EXPECT_EQ(DIBImageSize(b8.data() + 14, b8.size() - 14), 8);
    // Bit fields behind a 40-byte header: 12 mask bytes, whatever the colour count says.
    Bytes bf = MakeBmp(3, 2, 32, {}, Bytes(24, 0), BI_BITFIELDS, Bytes(12, 0));
    Put32(bf, 46, 7);
    EXPECT_EQ(DIBHeaderSize(bf.data() + 14, bf.size() - 14), 52);
    // A 124-byte header holds its masks itself.
    Bytes v5(124, 0);
    Put32(v5, 0, 124);
    Put32(v5, 4, 3);
    Put32(v5, 8, 2);
    v5[12] = 1;
    v5[14] = 32;
    Put32(v5, 16, BI_BITFIELDS);
    EXPECT_EQ(DIBHeaderSize(v5.data(), v5.size()), 124);
    EXPECT_EQ(DIBImageSize(v5.data(), v5.size()), 24);
    // Core header: 3-byte colour entries.
    Bytes core;
    Le32(core, 12);
    Le16(core, 5);
    Le16(core, 3);
    Le16(core, 1);
    Le16(core, 4);
    EXPECT_EQ(DIBColorCount(core.data(), core.size()), 16);
    EXPECT_EQ(DIBHeaderSize(core.data(), core.size()), 12 + 48);
    EXPECT_EQ(DIBImageSize(core.data(), core.size()), 4 * 3);
    EXPECT_THROW(CheckBitmapFileHeader(reinterpret_cast<const uint8_t*>("MB"), 2), EInvalidGraphic);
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
    TDIB copy;
    copy.Assign(dib);
    EXPECT_EQ(copy.Bits(), dib.Bits());
    auto back = copy.CreateHandle();
    EXPECT_EQ(back->PixelFormat(), pf8bit);
    EXPECT_EQ(PixelsOf(*back), PixelsOf(bmp));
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
