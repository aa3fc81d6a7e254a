// Bitmaps: pixel formats and their conversions, the DIB row layout, sharing on Assign, the canvas on
// every format, transparency and the pixel limit.
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/platform/picture_support.h"

#include <QPainter>
#include <cstring>
#include <functional>

namespace pemtrix {
namespace {

using namespace pemtrix::test;

TEST(Bitmap, RowsAreDibRowsInBgrOrder) {
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
    for (TPixelFormat f : formats) {
        TBitmap b;
        b.SetPixelFormat(f);
        b.SetSize(13, 3);
        const int bits = PixelFormatBits(f);
        EXPECT_EQ(b.BytesPerLine(), ((13 * bits + 31) / 32) * 4) << bits;
        EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), b.BytesPerLine()) << bits;
    }
    TBitmap b;
    b.NewImage(pf24bit, 2, 1);
    uint8_t* row = b.ScanLine(0);
    row[3] = 0x11;                              // blue
    row[4] = 0x22;                              // green
    row[5] = 0x33;                              // red
    EXPECT_EQ(b.Pixel(1, 0), TColor(0x112233)); // TColor is 0x00BBGGRR
    EXPECT_EQ(b.Pixel(2, 0), clNone);
}

TEST(Bitmap, SetSizeKeepsWhatFits) {
    TBitmap b;
    RawPicture p = GradientPicture(9, 7);
    FillBitmap(b, p);
    b.SetSize(5, 9);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 9);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* s = p.At(x, y);
            EXPECT_EQ(b.Pixel(x, y), TColor(s[0] | (s[1] << 8) | (s[2] << 16)));
        }
    EXPECT_EQ(b.Pixel(0, 8), TColor(0)); // new rows are black
}

TEST(Bitmap, FormatConversions) {
    TBitmap b;
    b.NewImage(pf24bit, 3, 1);
    uint8_t* row = b.ScanLine(0);
    const uint8_t px[9] = {0xF0, 0xF0, 0xF0, 0x07, 0x08, 0x09, 0xFF, 0x00, 0x80};
    std::memcpy(row, px, 9);

    // 16 bits: channels are cut to 5 (6) bits and widened again by a shift, as GDI does.
    b.SetPixelFormat(pf16bit);
    EXPECT_EQ(b.Pixel(0, 0), TColor(0xF0F0F0));
    EXPECT_EQ(b.Pixel(1, 0), TColor(0x000808)); // red 9 and green 8 keep 8, blue 7 becomes 0
    // 32 bits: the fourth byte is zero.
    b.SetPixelFormat(pf24bit);
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(b.ScanLine(0)[3], 0);
    EXPECT_EQ(b.Pixel(0, 0), TColor(0xF0F0F0));

    // 8 bits with a given table: the nearest entry, the first on ties.
    TBitmap p;
    p.SetPixelFormat(pf8bit);
    p.SetColorTable({{0, 0, 0, 0}, {0xF0, 0xF0, 0xF0, 0}, {0xF0, 0xF0, 0xF0, 0}, {0x80, 0, 0xFF, 0}});
    p.SetSize(3, 1);
    std::memcpy(p.ScanLine(0), std::vector<uint8_t>{1, 2, 3}.data(), 3);
    TBitmap c;
    c.Assign(&p);
    c.SetPixelFormat(pf24bit);
    EXPECT_EQ(c.Pixel(2, 0), TColor(0x8000FF));
    c.SetPixelFormat(pf8bit); // keeps the table it had
    EXPECT_EQ(c.ScanLine(0)[0], 1);
    EXPECT_EQ(c.ScanLine(0)[1], 1);
    EXPECT_EQ(c.ScanLine(0)[2], 3);
}

TEST(Bitmap, AssignSharesUntilWritten) {
    TBitmap a;
    FillBitmap(a, GradientPicture(4, 4));
    a.SetTransparentColor(0x123456);
    TBitmap b;
    b.Assign(&a);
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_EQ(b.TransparentMode(), tmFixed);
    EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, 0x123456);
    b.ScanLine(0)[0] = 0xEE;
    EXPECT_FALSE(a.Equals(&b));
    EXPECT_NE(a.ScanLine(0)[0], 0xEE);
}

// Small pictures come from the heap, large ones (from 4 MB) are mapped on their own: both start
// zeroed even where the memory held pixels before, share on Assign, keep what fits on SetSize and
// take painting; pictures made for a decoder to overwrite start with zeroed row padding.
TEST(Bitmap, SmallAndLargeStorageBehaveAlike) {
    struct Case {
        TPixelFormat format;
        int width, height;
    } cases[] = {{pf24bit, 13, 3},     {pf8bit, 5, 7},       {pf24bit, 1999, 1001},
                 {pf8bit, 4001, 1100}, {pf1bit, 40001, 900}, {pf32bit, 1100, 1000}};
    auto allZero = [](TBitmap& b) {
        const size_t used = size_t(DIBRowBytes(b.Width(), PixelFormatBits(b.PixelFormat())));
        for (int y = 0; y < b.Height(); ++y) {
            const uint8_t* row = b.ScanLine(y);
            for (size_t i = 0; i < used; ++i)
                if (row[i] != 0) return false;
        }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << PixelFormatBits(c.format) << " bits " << c.width << " x " << c.height);
        const int rowBytes = int(DIBRowBytes(c.width, PixelFormatBits(c.format)));
        for (int round = 0; round < 2; ++round) {
            TBitmap b;
            b.NewImage(c.format, c.width, c.height);
            ASSERT_EQ(b.BytesPerLine(), rowBytes);
            ASSERT_EQ(b.ScanLine(1) - b.ScanLine(0), rowBytes);
            EXPECT_TRUE(allZero(b));
            for (int y = 0; y < c.height; ++y) std::memset(b.ScanLine(y), 0xA5, size_t(rowBytes));
        }
        TBitmap b;
        b.NewImageForOverwrite(c.format, c.width, c.height);
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.PixelFormat(), c.format);
        const size_t used = (size_t(c.width) * PixelFormatBits(c.format) + 7) / 8;
        for (int y = 0; y < c.height; y += 7) {
            const uint8_t* row = b.ScanLine(y);
            for (size_t i = used; i < size_t(rowBytes); ++i) ASSERT_EQ(row[i], 0) << "padding of row " << y;
        }
        for (int y = 0; y < c.height; ++y) std::memset(b.ScanLine(y), int(y & 0x7F), used);

        TBitmap shared;
        shared.Assign(&b);
        EXPECT_TRUE(shared.Equals(&b));
        shared.ScanLine(c.height - 1)[0] = 0xEE;
        EXPECT_EQ(b.ScanLine(c.height - 1)[0], (c.height - 1) & 0x7F);

        b.SetSize(c.width + 3, c.height + 2);
        EXPECT_EQ(b.ScanLine(c.height - 1)[1], (c.height - 1) & 0x7F);
        EXPECT_EQ(b.ScanLine(c.height + 1)[0], 0);

        const TColor outside = b.Pixel(2, 2);
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(TRect{0, 0, 2, 2});
        EXPECT_EQ(b.Pixel(1, 1), clWhite);
        EXPECT_EQ(b.Pixel(2, 2), outside);
    }
}

TEST(Bitmap, TransparentColourAndImage) {
    TBitmap b;
    b.NewImage(pf24bit, 2, 2);
    uint8_t* bottom = b.ScanLine(1);
    bottom[0] = 0x90; // bottom-left pixel: red 0x60, green 0x70, blue 0x90
    bottom[1] = 0x70;
    bottom[2] = 0x60;
    EXPECT_EQ(b.TransparentMode(), tmAuto);
    EXPECT_EQ(b.TransparentColor(), TColor(0x02907060));
    b.SetTransparent(true);
    QImage image = b.ToImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255); // black, not the key
    b.SetTransparentMode(tmFixed);             // keeps the current colour
    EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, 0x907060);
    b.SetTransparentColor(clDefault);
    EXPECT_EQ(b.TransparentMode(), tmAuto);
}

// The canvas paints on every format; palette formats take the nearest colour of their table.
TEST(Bitmap, CanvasPaintsEveryFormat) {
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
    for (TPixelFormat f : formats) {
        TBitmap b;
        b.SetPixelFormat(f);
        b.SetSize(10, 6);
        int changes = 0;
        b.OnChange = [&](TObject*) { ++changes; };
        TCanvas* canvas = b.Canvas();
        canvas->Brush()->SetColor(0xFFFFFF);
        canvas->FillRect(Rect(2, 1, 5, 4));
        // White as the format holds it: 5- and 6-bit channels widened by a shift.
        const TColor white = f == pf15bit ? 0xF8F8F8 : (f == pf16bit ? 0xF8FCF8 : 0xFFFFFF);
        EXPECT_GT(changes, 0) << PixelFormatBits(f);
        EXPECT_EQ(b.Pixel(2, 1), white) << PixelFormatBits(f);
        EXPECT_EQ(b.Pixel(4, 3), white) << PixelFormatBits(f);
        EXPECT_EQ(b.Pixel(5, 3), TColor(0)) << PixelFormatBits(f);
        // Writing rows and painting again both count.
        b.ScanLine(0)[0] = 0xFF;
        canvas->FillRect(Rect(8, 4, 9, 5));
        EXPECT_NE(b.Pixel(0, 0), TColor(0)) << PixelFormatBits(f);
        EXPECT_EQ(b.Pixel(8, 4), white) << PixelFormatBits(f);
        // A new size empties the picture and the canvas paints on the new pixels.
        b.SetSize(3, 3);
        canvas->FillRect(Rect(0, 0, 1, 1));
        EXPECT_EQ(b.Pixel(0, 0), white) << PixelFormatBits(f);
    }
}

TEST(Bitmap, DrawOntoCanvasStretchesNearest) {
    TBitmap source;
    source.NewImage(pf24bit, 2, 1);
    source.ScanLine(0)[2] = 0xFF; // left pixel red
    TBitmap target;
    target.NewImage(pf32bit, 8, 2);
    target.Canvas()->StretchDraw(Rect(0, 0, 8, 2), &source);
    EXPECT_EQ(target.Pixel(3, 1), TColor(0x0000FF));
    EXPECT_EQ(target.Pixel(4, 0), TColor(0));
    // Transparent parts leave the target alone.
    target.Canvas()->Brush()->SetColor(0x00FF00);
    target.Canvas()->FillRect(Rect(0, 0, 8, 2));
    source.SetTransparentColor(0x000000);
    source.SetTransparent(true);
    target.Canvas()->Draw(4, 0, &source);
    EXPECT_EQ(target.Pixel(4, 0), TColor(0x0000FF));
    EXPECT_EQ(target.Pixel(5, 0), TColor(0x00FF00));
}

TEST(Bitmap, WhiteSurvivesEveryBlockTransfer) {
    // Pure white is 0xFFFFFFFF as a 32-bit pixel: a transfer must not take it for "no colour yet",
    // neither as the first source pixel nor as the brush of a pattern transfer.
    struct Path {
        const char* Name;
        std::function<void(TBitmap& src, TBitmap& dst)> Draw;
    } paths[] = {
        {"StretchDraw", [](TBitmap& s, TBitmap& d) { d.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &s); }},
        {"Draw", [](TBitmap& s, TBitmap& d) { d.Canvas()->Draw(0, 0, &s); }},
        {"CopyRect",
         [](TBitmap& s, TBitmap& d) {
             d.Canvas()->CopyRect(Rect(0, 0, 4, 4), s.Canvas(), Rect(0, 0, 4, 4));
         }},
        {"BitBlt canvas",
         [](TBitmap& s, TBitmap& d) { d.Canvas()->BitBlt(0, 0, 4, 4, s.Canvas(), 0, 0, SRCCOPY); }},
        {"BitBlt image",
         [](TBitmap& s, TBitmap& d) { d.Canvas()->BitBlt(0, 0, 4, 4, s.StorageImage(), 0, 0, SRCCOPY); }},
    };
    for (TPixelFormat sf : {pf24bit, pf32bit})
        for (TPixelFormat df : {pf1bit, pf24bit, pf32bit})
            for (const Path& path : paths) {
                TBitmap src;
                src.NewImage(sf, 4, 4);
                src.Canvas()->Brush()->SetColor(clWhite);
                for (int y = 0; y < 4; ++y)
                    for (int x = (y % 2); x < 4; x += 2) src.Canvas()->FillRect(Rect(x, y, x + 1, y + 1));
                ASSERT_EQ(src.Pixel(0, 0), clWhite);
                TBitmap dst;
                dst.NewImage(df, 4, 4);
                path.Draw(src, dst);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y))
                            << path.Name << " " << PixelFormatBits(sf) << "->" << PixelFormatBits(df)
                            << " at " << x << "," << y;
            }
    for (TPixelFormat df : {pf1bit, pf24bit, pf32bit}) {
        TBitmap dst;
        dst.NewImage(df, 4, 4);
        dst.Canvas()->Brush()->SetColor(clWhite);
        dst.Canvas()->PatBlt(0, 0, 4, 4, PATCOPY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) ASSERT_EQ(dst.Pixel(x, y), clWhite) << PixelFormatBits(df);
    }
}

TEST(Bitmap, PixelLimitRefusesBeforeAllocating) {
    TBitmap b;
    SetImagePixelLimit(10000);
    EXPECT_THROW(b.NewImage(pf24bit, 101, 100), EInvalidGraphic);
    EXPECT_NO_THROW(b.NewImage(pf24bit, 100, 100));
    EXPECT_THROW(b.SetSize(200, 100), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 100);
    SetImagePixelLimit(0);
    EXPECT_EQ(ImagePixelLimit(), kImagePixelCap);
    EXPECT_THROW(b.SetSize(kImageSideCap + 1, 1), EInvalidGraphic);
}

TEST(Bitmap, ImagesInAndOut) {
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(0x80);
    TBitmap b;
    b.AssignImage(grey);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(b.Pixel(2, 1), TColor(0x808080));
    QImage colour(2, 2, QImage::Format_ARGB32);
    colour.fill(qRgba(10, 20, 30, 0));
    b.AssignImage(colour);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(b.Pixel(1, 1), TColor(0x1E140A));
    EXPECT_EQ(b.ScanLine(0)[3], 0);
    QImage out = b.ToImage();
    EXPECT_EQ(out.pixel(0, 0), qRgb(10, 20, 30));
}

} // namespace
} // namespace pemtrix
