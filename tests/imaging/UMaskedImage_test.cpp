// The safety bitmap: masks for every pixel format, the masked draw, mask travel on Assign, loading
// on the main thread and on a worker thread, stored data and clipboard DIBs.
#include "ImagingFixtures.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UZLIB.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

constexpr TColor kKey = 0xF0F0F0;

// The mask as rows of '1' and '0'.
std::vector<std::string> MaskRows(TBitmap& mask) {
    std::vector<std::string> rows;
    for (int y = 0; y < mask.Height(); ++y) {
        std::string r;
        for (int x = 0; x < mask.Width(); ++x)
            r += (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1 ? '1' : '0';
        rows.push_back(r);
    }
    return rows;
}

// A 9 x 2 bitmap of the format whose pixels at x = 0, 4 and 8 of row 0 and x = 3 of row 1 have
// the key colour (written through the format's own pixel layout).
void KeyPattern(TBitmap& b, TPixelFormat pf) {
    b.SetPixelFormat(pf);
    b.SetSize(9, 2);
    auto isKey = [](int x, int y) { return (y == 0 && x % 4 == 0) || (y == 1 && x == 3); };
    for (int y = 0; y < 2; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < 9; ++x) {
            const bool k = isKey(x, y);
            switch (pf) {
            case pf24bit:
                row[3 * x] = k ? 0xF0 : 0xF1;
                row[3 * x + 1] = 0xF0;
                row[3 * x + 2] = 0xF0;
                break;
            case pf32bit:
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = k ? 0xF0 : 0x10;
                row[4 * x + 3] = 0xAB; // the fourth byte is not compared
                break;
            case pf16bit: { // 5-6-5: 0xF0 is 11110 / 111100 / 11110
                const uint16_t v = k ? uint16_t(0x1E << 11 | 0x3C << 5 | 0x1E) : uint16_t(0x1F << 11);
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
                break;
            }
            default:
                break;
            }
        }
    }
    b.Changed();
}

} // namespace

TEST(Mask, MarksTheKeyColourInEveryPixelFormat) {
    const std::vector<std::string> want = {"100010001", "000100000"};
    for (TPixelFormat pf : {pf24bit, pf32bit, pf16bit}) {
        TBitmap b, mask;
        KeyPattern(b, pf);
        BuildMaskBitmap(&b, &mask, kKey);
        EXPECT_EQ(mask.PixelFormat(), pf1bit);
        EXPECT_EQ(MaskRows(mask), want) << "format " << int(pf);
    }
}

TEST(Mask, EightBitTakesTheOneNearestIndexOnlyOnAnExactMatch) {
    TBitmap b, mask;
    b.SetPixelFormat(pf8bit);
    // The key at indices 1 and 3: only the first one found nearest counts.
    b.SetColorTable({{0, 0, 0, 0}, {0xF0, 0xF0, 0xF0, 0}, {0, 0, 255, 0}, {0xF0, 0xF0, 0xF0, 0}});
    b.SetSize(4, 1);
    for (int x = 0; x < 4; ++x) b.ScanLine(0)[x] = uint8_t(x);
    b.Changed();
    BuildMaskBitmap(&b, &mask, kKey);
    EXPECT_EQ(MaskRows(mask), std::vector<std::string>{"0100"});

    // A palette without the key exactly: nothing is transparent, even near colours.
    b.SetColorTable({{0, 0, 0, 0}, {0xF1, 0xF0, 0xF0, 0}, {0, 0, 255, 0}, {0xF0, 0xF0, 0xF2, 0}});
    BuildMaskBitmap(&b, &mask, kKey);
    EXPECT_EQ(MaskRows(mask), std::vector<std::string>{"0000"});
}

TEST(SafetyBitmap, TransparentDrawKeepsTheBackgroundWhereTheKeyIs) {
    TSafetyBitmap b;
    KeyPattern(b, pf24bit);
    b.SetTransparentColor(kKey);
    b.SetTransparent(true);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(9, 2);
    target.Canvas()->Brush()->SetColor(0x0000FF); // red background
    target.Canvas()->FillRect(TRect{0, 0, 9, 2});
    target.Canvas()->Draw(0, 0, &b);
    EXPECT_EQ(uint32_t(target.Pixel(0, 0)) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(uint32_t(target.Pixel(3, 1)) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(uint32_t(target.Pixel(1, 0)) & 0xFFFFFF, 0xF1F0F0u); // blue 0xF1: not the key
    EXPECT_FALSE(static_cast<TMaskedImageNT*>(b.MaskedImage())->MaskDirty());
    // The masked image is white where the key is, the picture elsewhere.
    TBitmap masked;
    static_cast<TMaskedImageNT*>(b.MaskedImage())->GetMaskedImage(&masked);
    ASSERT_EQ(masked.Width(), b.Width());
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const TColor c = b.Pixel(x, y);
            EXPECT_EQ(masked.Pixel(x, y), c == kKey ? TColor(0xFFFFFF) : c) << x << "," << y;
        }
}

TEST(SafetyBitmap, AssignCarriesThePreparedMaskAndAChangeDropsIt) {
    TSafetyBitmap a;
    KeyPattern(a, pf24bit);
    a.SetTransparentColor(kKey);
    a.SetTransparent(true);
    PrepareMaskedImage(&a);
    ASSERT_FALSE(a.MaskedImage()->MaskDirty());
    ASSERT_FALSE(a.MaskedImage()->ImageDirty());
    TSafetyBitmap copy;
    copy.Assign(&a);
    EXPECT_FALSE(copy.MaskedImage()->MaskDirty());
    EXPECT_FALSE(copy.MaskedImage()->ImageDirty());
    TBitmap m;
    copy.MaskedImage()->GetMask(&m);
    EXPECT_EQ(MaskRows(m), (std::vector<std::string>{"100010001", "000100000"}));
    copy.SetSize(5, 5);
    EXPECT_TRUE(copy.MaskedImage()->MaskDirty());
    EXPECT_FALSE(a.MaskedImage()->MaskDirty());

    // A mask set from outside stays until the next change.
    TBitmap own;
    own.SetPixelFormat(pf1bit);
    own.SetSize(9, 2);
    AssignMaskBitmap(&a, &own);
    EXPECT_FALSE(a.MaskedImage()->MaskDirty());
    EXPECT_TRUE(a.MaskedImage()->ImageDirty());
    TBitmap out;
    ExtractMaskBitmap(&a, &out);
    EXPECT_EQ(MaskRows(out), (std::vector<std::string>{"000000000", "000000000"}));
}

TEST(SafetyBitmap, CompressedBitmapGivesTheSamePixelsOnBothThreads) {
    const Pixels src = Pattern(17, 5);
    TMemoryStream plain, packed;
    Put(plain, Bmp24(src));
    ZLIBCompressStream(&plain, &packed, TCompressionLevel::clFastest);

    packed.SetPosition(0);
    TSafetyBitmap main;
    main.SetTransparent(true);
    main.LoadFromStream(&packed);
    EXPECT_TRUE(main.Transparent()); // loading keeps the transparency settings
    EXPECT_EQ(PixelsOf(main), src);

    Pixels worker;
    std::string error;
    std::thread t([&] {
        try {
            packed.SetPosition(0);
            TSafetyBitmap b;
            b.LoadFromStream(&packed);
            worker = PixelsOf(b);
        } catch (const Exception& e) {
            error = e.Message();
        }
    });
    t.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(worker, src);
}

TEST(SafetyBitmap, StoredDataIsReadWithinItsCount) {
    const Pixels src = Pattern(3, 3);
    const Bytes bmp = Bmp24(src);
    TMemoryStream s;
    Bytes data;
    Le32(data, uint32_t(bmp.size()));
    data.insert(data.end(), bmp.begin(), bmp.end());
    data.push_back(0x77);
    Put(s, data);
    TSafetyBitmap b;
    b.ReadData(&s);
    EXPECT_EQ(PixelsOf(b), src);
    EXPECT_EQ(s.Position(), int64_t(data.size()) - 1);

    // A count shorter than the BMP: the reader does not run past its block.
    Put32(data, 0, uint32_t(bmp.size() - 5));
    Put(s, data);
    EXPECT_THROW(b.ReadData(&s), EInvalidGraphic);
}

TEST(SafetyBitmap, ClipboardDIBsWithAndWithoutBitFields) {
    const Pixels src = Pattern(6, 4);
    const Bytes bmp = Bmp24(src);
    TSafetyBitmap b;
    b.LoadFromClipboardFormat(
        CF_DIB, QByteArray(reinterpret_cast<const char*>(bmp.data()) + 14, int(bmp.size() - 14)));
    EXPECT_EQ(PixelsOf(b), src);

    // 32-bit bit fields behind a 40-byte header; a surplus after the DIB is left unread.
    Bytes rows;
    for (int y = 3; y >= 0; --y)
        for (int x = 0; x < 6; ++x) Le32(rows, src.Rgb[size_t(y * 6 + x)]);
    Bytes masks;
    Le32(masks, 0xFF0000);
    Le32(masks, 0x00FF00);
    Le32(masks, 0x0000FF);
    Bytes bf = MakeBmp(6, 4, 32, {}, rows, BI_BITFIELDS, masks);
    bf.insert(bf.end(), 16, 0xEE);
    b.LoadFromClipboardFormat(CF_DIB,
                              QByteArray(reinterpret_cast<const char*>(bf.data()) + 14, int(bf.size() - 14)));
    EXPECT_EQ(PixelsOf(b), src);
    EXPECT_THROW(b.LoadFromClipboardFormat(CF_DIB, QByteArray("\x28\0\0\0", 4)), EInvalidGraphic);
}
