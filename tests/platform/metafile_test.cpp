// Metafiles: recording through the metafile canvas, playback of enhanced and placeable metafiles
// written here record by record, the stored forms, and damaged files.
#include "platform/formats/Metafile.h"

#include "platform/streaming/Classes.h"

#include <gtest/gtest.h>

#include <random>

namespace pemtrix {
namespace {

// Collects bytes with the lowest byte first whatever the host's byte order, as both metafile
// formats store their numbers.
struct Writer {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void U16(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    // The size field is in bytes and includes the 8 bytes of type and size: one parameter gives
    // 12.
    void Record(uint32_t type, std::initializer_list<uint32_t> words) {
        U32(type);
        U32(uint32_t(8 + 4 * words.size()));
        for (uint32_t w : words) U32(w);
    }
};

// An enhanced metafile of 100 x 50 reference pixels (96 dpi reference: 1 pixel = 0.2646 mm).
std::vector<uint8_t> SampleEMF() {
    Writer w;
    // The reference device below has 1000 pixels over 264 mm, so 100 pixels are 26.4 mm, or 2640
    // hundredths.
    const uint32_t mm = 2640; // 100 px in 0.01 mm on the reference device below
    w.U32(1);
    // The header's own size: 21 fields of 32 bits and two of 16 make 88 bytes.
    w.U32(88);
    w.U32(0);
    w.U32(0);
    // The last pixel column and row, counted from 0, so 99 and 49 stand for 100 x 50.
    w.U32(99);
    w.U32(49);
    w.U32(0);
    w.U32(0);
    w.U32(mm);
    w.U32(mm / 2);
    w.U32(0x464D4520);
    w.U32(0x10000);
    w.U32(0);
    w.U32(0);
    // Handle slots: the brush takes 1 and the pen 2, while 0 is kept for the metafile itself.
    w.U16(3);
    w.U16(0);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U32(1000);
    w.U32(1000);
    w.U32(264);
    w.U32(264); // 1000 px over 264 mm
    w.Record(39, {1, 0 /*BS_SOLID*/, 0x0000FF /*red*/, 0});
    w.Record(37, {1});
    // The high bit marks a stock object, so the rest is not an index into the handle table.
    w.Record(37, {0x80000008});     // NULL_PEN
    w.Record(43, {10, 10, 41, 31}); // rectangle without pen: 10..39 x 10..29
    w.Record(38, {2, 0 /*PS_SOLID*/, 0, 0, 0xFF0000 /*blue*/});
    w.Record(37, {2});
    // POLYLINE16 from (60, 5) to (60, 45)
    w.Record(87, {0, 0, 0, 0, 2, (5u << 16) | 60u, (45u << 16) | 60u});
    // Comes after the line is drawn, so deleting the pen must not change the picture.
    w.Record(40, {2});
    // The last word repeats the size of this closing record: 8 + 4 * 3 = 20.
    w.Record(14, {0, 16, 20});
    return w.b;
}

// A placeable metafile: 1440 units per inch, a 1440 x 720 box (96 x 48 pixels at 96 dpi).
std::vector<uint8_t> SampleWMF() {
    Writer w;
    w.U32(0x9AC6CDD7);
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U16(1440);
    w.U16(720);
    w.U16(1440);
    w.U32(0);
    w.U16(0);
    w.U16(1);
    // The header length in 16-bit words: the fields from the 1 above to the last 0 before the
    // records take 18 bytes.
    w.U16(9);
    w.U16(0x300);
    w.U32(0);
    w.U16(2);
    w.U32(0);
    w.U16(0);
    // Sizes here count 16-bit words, not bytes, and include 3 words for size and function: four
    // parameters give 7.
    auto rec = [&](uint16_t fn, std::initializer_list<uint16_t> params) {
        w.U32(uint32_t(3 + params.size()));
        w.U16(fn);
        for (uint16_t p : params) w.U16(p);
    };
    // The colour is split into two words, low word first. Objects get no number in the record;
    // they are numbered from 0 in the order they are created.
    rec(0x02FC, {0 /*BS_SOLID*/, 0xFF00, 0x0000 /*green 0x00FF00*/, 0}); // object 0
    rec(0x012D, {0});
    rec(0x02FA, {5 /*PS_NULL*/, 0, 0, 0, 0}); // object 1
    rec(0x012D, {1});
    // Parameters are stored in reverse: bottom, right, top, left.
    rec(0x041B, {360, 720, 0, 0}); // rectangle (0, 0, 720, 360): left half, top half
    rec(0x0000, {});
    return w.b;
}

void Load(TMetafile& m, const std::vector<uint8_t>& bytes) {
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so loading without this would find no data.
    s.SetPosition(0);
    m.LoadFromStream(&s);
}

QImage Render(TMetafile& m, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // Whatever the metafile does not paint stays white, which the tests rely on when they check
    // for untouched pixels.
    img.fill(Qt::white);
    TCanvas c(&img);
    c.StretchDraw(TRect{0, 0, w, h}, &m);
    // The canvas outlives the return expression, so it has to let go of the image before the image
    // is handed out.
    c.ReleaseHandle();
    return img;
}

TEST(Metafile, RecordedDrawingReplaysStretched) {
    // Fixes the screen density, so the pixel sizes expected here do not depend on the machine.
    SetScreenPixelsPerInch(96);
    TMetafile m;
    m.SetWidth(40);
    m.SetHeight(20);
    {
        // The recording reaches the metafile when the canvas is destroyed, so the inner block must
        // close before m is looked at.
        TMetafileCanvas c(&m, nullptr);
        c.Brush()->SetColor(clRed);
        c.FillRect(TRect{0, 0, 20, 20});
        c.Brush()->SetColor(clBlue);
        c.FillRect(TRect{20, 0, 40, 20});
    }
    ASSERT_FALSE(m.Empty());
    EXPECT_EQ(m.Width(), 40);
    const QImage img = Render(m, 80, 40);
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));
    // The drawing is doubled, so the border at 20 moves to 40: column 39 is still red and 41 is
    // blue.
    EXPECT_EQ(img.pixel(39, 39), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(41, 1), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(79, 39), qRgb(0, 0, 255));

    // Saved as an enhanced metafile and read back, it draws the same.
    TMemoryStream s;
    m.SaveToStream(&s);
    s.SetPosition(0);
    TMetafile back;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.Width(), 40);
    EXPECT_EQ(back.Height(), 20);
    EXPECT_TRUE(back.Enhanced());
    const QImage again = Render(back, 40, 20);
    EXPECT_EQ(again.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(again.pixel(30, 15), qRgb(0, 0, 255));
}

TEST(Metafile, RecordedTextKeepsItsSize) {
    // No size is set here; both images below take the size that the metafile reports after
    // recording.
    TMetafile m;
    {
        TMetafileCanvas c(&m, nullptr);
        c.Font()->SetHeight(-20);
        c.Brush()->SetColor(clWhite);
        c.TextOut(0, 0, "エラー");
    }
    ASSERT_FALSE(m.Empty());
    QImage direct(m.Width(), m.Height(), QImage::Format_RGB32);
    direct.fill(Qt::white);
    TCanvas d(&direct);
    d.Font()->SetHeight(-20);
    d.TextOut(0, 0, "エラー");
    d.ReleaseHandle();
    const QImage played = Render(m, m.Width(), m.Height());
    int same = 0, ink = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const bool a = qGray(direct.pixel(x, y)) < 128, b = qGray(played.pixel(x, y)) < 128;
            // Counts the dark pixels of the text drawn directly; "same" counts those that are dark
            // in the replay as well.
            ink += a;
            same += a && b;
        }
    ASSERT_GT(ink, 20);
    // A tenth of the pixels may differ, since replayed glyphs need not land exactly alike: with
    // 100 dark pixels at least 91 must match. The check above keeps a blank image from passing.
    EXPECT_GT(same, ink * 9 / 10);
}

TEST(Metafile, EnhancedMetafileRecordsPlay) {
    const std::vector<uint8_t> emf = SampleEMF();
    TMetafile m;
    Load(m, emf);
    EXPECT_EQ(m.Width(), 100);
    EXPECT_EQ(m.Height(), 50);
    const QImage img = Render(m, 100, 50);
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));
    // The record says 41 and 31, yet without a pen the last painted pixel is (39, 29), and column
    // 40 is white.
    EXPECT_EQ(img.pixel(39, 29), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(40, 29), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(60, 20), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(61, 20), qRgb(255, 255, 255));
    // Written back byte for byte.
    TMemoryStream out;
    m.SaveToStream(&out);
    // Has to stop the test on a mismatch, because the comparison below reads emf.size() bytes from
    // the output.
    ASSERT_EQ(out.Size(), int64_t(emf.size()));
    EXPECT_EQ(std::memcmp(out.Memory(), emf.data(), emf.size()), 0);
}

TEST(Metafile, PlaceableMetafileRecordsPlay) {
    TMetafile m;
    Load(m, SampleWMF());
    EXPECT_FALSE(m.Enhanced());
    EXPECT_EQ(m.Width(), 96);
    EXPECT_EQ(m.Height(), 48);
    const QImage img = Render(m, 96, 48);
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 255, 0));
    // The rectangle ends at 720 and 360 units, which is 48 and 24 pixels at 96 dpi. The probes
    // stay two pixels away from those edges.
    EXPECT_EQ(img.pixel(46, 22), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(50, 5), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(5, 26), qRgb(255, 255, 255));
}

TEST(Metafile, PictureDataWithAndWithoutCount) {
    const std::vector<uint8_t> emf = SampleEMF();
    TMetafile m;
    TMemoryStream counted;
    const uint32_t n = uint32_t(emf.size());
    counted.WriteBuffer(&n, 4);
    counted.WriteBuffer(emf.data(), n);
    counted.SetPosition(0);
    m.ReadData(&counted);
    EXPECT_EQ(m.Width(), 100);
    TMemoryStream plain;
    plain.WriteBuffer(emf.data(), n);
    plain.SetPosition(0);
    TMetafile m2;
    m2.ReadData(&plain);
    // Both forms must lead to the same metafile, whether or not a count stood in front.
    EXPECT_TRUE(m2.Equals(&m));
    TMemoryStream written;
    m.WriteData(&written);
    // Writing puts the 4-byte count in front.
    EXPECT_EQ(written.Size(), int64_t(n) + 4);
}

TEST(Metafile, DamagedFilesAreRefusedOrCutShort) {
    TMetafile m;
    TMemoryStream junk;
    junk.WriteBuffer("not a metafile at all", 21);
    junk.SetPosition(0);
    EXPECT_THROW(m.LoadFromStream(&junk), EInvalidGraphic);
    // Every truncation and random damage of both samples loads or is refused, never crashes.
    std::mt19937 rng(5);
    for (const std::vector<uint8_t>& base : {SampleEMF(), SampleWMF()}) {
        // Starts with an empty file and goes up in steps of 3 bytes, so cuts fall inside headers,
        // between records and inside them.
        for (size_t cut = 0; cut < base.size(); cut += 3) {
            TMetafile t;
            try {
                Load(t, std::vector<uint8_t>(base.begin(), base.begin() + std::ptrdiff_t(cut)));
                // Drawing belongs to the test, since a bad record may only matter when it is
                // played.
                Render(t, 20, 20);
            } catch (const EInvalidGraphic&) {
            } catch (const EReadError&) {
            }
        }
        for (int k = 0; k < 200; ++k) {
            std::vector<uint8_t> bad = base;
            // The generator has a fixed seed, so a failing run meets the same damage again. Up to
            // four bytes change and the length stays the same.
            for (int j = 0; j < 4; ++j) bad[rng() % bad.size()] = uint8_t(rng());
            TMetafile t;
            // Only EInvalidGraphic is accepted here, while a shortened file may also end in
            // EReadError. Any other exception fails the test.
            try {
                Load(t, bad);
                Render(t, 20, 20);
            } catch (const EInvalidGraphic&) {
            }
        }
    }
}

} // namespace
} // namespace pemtrix
