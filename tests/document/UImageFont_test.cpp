// Picture fonts and decorated strings: the character set, which picture a glyph takes (any font
// number, any number of pictures), glyph sizes and advances, distribution along the rectangle,
// turned strings rendered again when they change, an empty picture-font folder; and the sets the
// data-folder generator writes.
#include "document/UImageFont.h"
#include "document/objects/ULODecoString.h"
#include "imaging/UImagePack.h"
#include "objtest.h"
#include "platform/graphics/Bitmap.h"
#include "streamedit.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"
#include "tests/warningcapture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace pemtrix {
namespace {

namespace fs = std::filesystem;
using test::PaintOnImage;

// Picture i of the fixture is (Width(i) x 2 Width(i)) in its own colour; the left tenth of the
// first picture is the key colour.
int WidthOf(int i) {
    return i == 0 ? 90 : i == 1 ? 60 : 30;
}
QColor ColourOf(int i) {
    return QColor::fromHsv((i * 37) % 360, 255, 200 - (i % 3) * 40);
}

// A folder of Sets sets of 64 pictures, in sub-folders 01, 02, ...
std::string MakeFonts(int sets) {
    const std::string dir = test::ScratchDir() + "/picfont" + std::to_string(sets);
    for (int s = 0; s < sets; ++s)
        for (int i = 0; i < 64; ++i) {
            const int w = WidthOf(i) + s; // the second set slightly wider
            QImage img(w, 2 * WidthOf(i), QImage::Format_RGB32);
            img.fill(ColourOf(i));
            if (i == 0)
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < w / 10; ++x) img.setPixelColor(x, y, QColor(0xF0, 0xF0, 0xF0));
            TBitmap b;
            b.AssignImage(img);
            b.SetPixelFormat(pf24bit);
            const std::string sub = dir + "/0" + std::to_string(s + 1);
            fs::create_directories(sub);
            b.SaveToFile(sub + "/" + (i < 10 ? "0" : "") + std::to_string(i) + ".bmp");
        }
    return dir;
}

struct FontFolder {
    explicit FontFolder(const std::string& dir) {
        ImageFontFolderLookup = [dir] { return dir; };
        ResetImageFontPack();
    }
    ~FontFolder() {
        ImageFontFolderLookup = [] { return std::string(); };
        ResetImageFontPack();
    }
};

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

TEST(ImageFont, CharactersPicturesAndSizes) {
    const std::pair<const char*, int> chars[] = {{"A", 0},  {"a", 26}, {"0", 52},  {"!", 62}, {"?", 63},
                                                 {"Z", 25}, {" ", -1}, {"あ", -1}, {"", -1},  {"AB", -1}};
    for (auto [c, i] : chars) EXPECT_EQ(TImageFont::CharIndex(c), i) << c;

    FontFolder folder(MakeFonts(2));
    ASSERT_EQ(ImageFontPack()->GetCount(), 128);
    EXPECT_EQ(
        ImageFontPack()->FileList()->Strings(64).substr(ImageFontPack()->FileList()->Strings(64).size() - 10),
        "/02/00.bmp");
    TImageFont f;
    const std::pair<int, int> fonts[] = {{1, 0},
                                         {2, 64},
                                         {3, 0},
                                         {0, 64},
                                         {-1, 0},
                                         {INT_MAX, (int)(((int64_t(INT_MAX) - 1) * 64) % 128)},
                                         {INT_MIN, (int)((((int64_t(INT_MIN) - 1) * 64) % 128 + 128) % 128)}};
    for (auto [no, first] : fonts) {
        f.SetFontNo(no);
        EXPECT_EQ(f.GetImageIndex(0), first) << no;
        EXPECT_GE(f.GetImageIndex(63), 0);
        EXPECT_LT(f.GetImageIndex(63), 128);
    }
    // A picture 90 wide and 180 high at height 100 is 50 wide; outside the set a third of it.
    f.SetFontNo(1);
    f.SetHeight(100);
    EXPECT_EQ(f.GetGlyphSize("A").cx, 50);
    EXPECT_EQ(f.GetGlyphSize("B").cx, 50);
    EXPECT_EQ(f.GetGlyphSize(" ").cx, 33);
    EXPECT_EQ(f.TextExtent("AB C"), (TSize{50 + 50 + 33 + 50, 100}));
    EXPECT_EQ(f.TextExtent(""), (TSize{0, 0}));
    f.SetFontNo(2); // the second set: 91 x 180
    EXPECT_EQ(f.GetGlyphSize("A").cx, 51);

    // Drawing advances as the extent says; the key colour stays transparent.
    f.SetFontNo(1);
    QImage img(400, 120, QImage::Format_RGB32);
    img.fill(Qt::black);
    TCanvas c(&img);
    f.DrawText(&c, 10, 10, "A B");
    c.ReleaseHandle();
    EXPECT_EQ(img.pixelColor(11, 50), QColor(Qt::black)); // the key-coloured tenth of "A"
    EXPECT_TRUE(Near(img.pixelColor(40, 50), ColourOf(0)));
    EXPECT_EQ(img.pixelColor(10 + 50 + 16, 50), QColor(Qt::black)); // the space shows nothing
    EXPECT_TRUE(Near(img.pixelColor(10 + 50 + 33 + 25, 50), ColourOf(1)));
    EXPECT_EQ(img.pixelColor(10 + 50 + 33 + 50 + 2, 50), QColor(Qt::black));

    // Changes are broadcast.
    int heard = 0;
    TListener l([&](TObject*, const TGUID& id) { heard += id == NID_Changed; });
    l.Connect(&f);
    f.SetHeight(100);
    f.SetHeight(80);
    f.SetFontNo(5);
    EXPECT_EQ(heard, 2);
    l.Disconnect(&f);
}

TEST(ImageFont, AFolderWithoutPicturesDrawsNothing) {
    FontFolder folder(test::ScratchDir() + "/none");
    TImageFont f;
    f.SetHeight(90);
    EXPECT_EQ(ImageFontPack()->GetCount(), 0);
    EXPECT_EQ(f.GetImageIndex(0), -1);
    EXPECT_EQ(f.GetGlyphSize("A"), (TSize{30, 90}));
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    EXPECT_EQ(f.DrawChar(&c, 0, 0, "A"), 30);
    f.LoadPack();
    c.ReleaseHandle();
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
}

TEST(DecoString, GlyphsFillTheRectangleAndTurnedStringsRenderAgain) {
    FontFolder folder(MakeFonts(1));
    test::RegisterObjectsOnce();
    auto d = std::make_unique<TLODecoString>(nullptr);
    EXPECT_EQ(d->FontNo(), 1);
    d->SetText("AB");
    d->ResetSize(); // glyphs 100 high
    EXPECT_EQ(d->LogRect(), (TRect{0, 0, 100, 100}));
    d->SetLogBounds({20, 20, 1020, 120});
    d->SetAlign(3); // the last glyph ends at the right edge
    QImage img = PaintOnImage(d.get(), 1100, 150);
    EXPECT_TRUE(Near(img.pixelColor(45, 70), ColourOf(0)));
    EXPECT_TRUE(Near(img.pixelColor(1018, 70), ColourOf(1)));
    EXPECT_TRUE(Near(img.pixelColor(1020 - 49, 70), ColourOf(1)));
    EXPECT_EQ(img.pixelColor(500, 70), QColor(Qt::white));

    // Turned: the rendered picture is kept until the string changes, and a taller rectangle makes
    // taller glyphs.
    d->SetAlign(0);
    d->SetLogBounds({100, 100, 300, 200});
    d->SetAngle(-270); // kept as 90
    EXPECT_EQ(d->Angle(), 90);
    img = PaintOnImage(d.get(), 400, 400);
    ASSERT_TRUE(d->Rendered()->Graphic());
    const int renderedHeight = d->Rendered()->Height();
    EXPECT_EQ(renderedHeight, 200); // the 200 x 100 rectangle on its side
    TRect b;
    d->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{150, 50, 250, 250}));
    EXPECT_TRUE(Near(img.pixelColor(200, 60), ColourOf(0))); // "A" turned to the top
    EXPECT_TRUE(d->HitTest({200, 240}));
    EXPECT_FALSE(d->HitTest({120, 150}));
    d->SetHeight(200);
    EXPECT_FALSE(d->Rendered()->Graphic() && !d->Rendered()->Graphic()->Empty());
    EXPECT_EQ(d->ImageFont()->Height(), 200);
    PaintOnImage(d.get(), 400, 500);
    EXPECT_EQ(d->Rendered()->Width(), 200);

    // Stream: the font number always, Align only when not 0.
    std::string bytes;
    auto back = test::RoundTrip(d.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Text(), "AB");
    EXPECT_EQ(back->Angle(), 90);
    EXPECT_NE(bytes.find("FontNo"), std::string::npos);
    EXPECT_EQ(bytes.find("Align"), std::string::npos);
    // Any font number and angle from a document.
    auto hostile = test::ReadBytes<TLODecoString>(
        test::WithIntProperty(test::WithIntProperty(bytes, "FontNo", INT_MIN), "Angle", INT_MIN));
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->Angle(), 232);
    PaintOnImage(hostile.get(), 300, 300);
    auto huge = test::ReadBytes<TLODecoString>(test::WithIntProperty(bytes, "Width", 1 << 29));
    ASSERT_TRUE(huge);
    PaintOnImage(huge.get(), 300, 300);
    huge->Render();
    ASSERT_TRUE(huge->Rendered()->Graphic());
    EXPECT_LE(int64_t(huge->Rendered()->Width()) * huge->Rendered()->Height(), int64_t(1) << 23);
}

TEST(DecoString, TheDataFolderHoldsPictureFonts) {
    const std::string dir = test::BinaryDir() + "/app/Data/PicFont";
    FontFolder folder(dir);
    const int count = ImageFontPack()->GetCount();
    ASSERT_GE(count, 128) << dir;
    EXPECT_EQ(count % 64, 0);
    // The sorted paths give the fonts in the order of their folders, each glyph in its place.
    for (int set = 0; set < count / 64; ++set)
        for (int i = 0; i < 64; ++i) {
            const std::string path = ImageFontPack()->FileList()->Strings(set * 64 + i);
            const std::string tail = std::string(set < 9 ? "/0" : "/") + std::to_string(set + 1) + "/" +
                                     (i < 10 ? "0" : "") + std::to_string(i) + ".bmp";
            ASSERT_EQ(path.substr(path.size() - tail.size()), tail);
        }
    // Every picture shows its glyph on the key colour, which is transparent once loaded.
    for (int k : {0, 26, 63, 64, 127}) {
        TPicture p;
        ASSERT_TRUE(ImageFontPack()->GetImage(&p, k));
        auto* bmp = dynamic_cast<TBitmap*>(p.Graphic());
        ASSERT_NE(bmp, nullptr) << k;
        EXPECT_TRUE(bmp->Transparent());
        const QImage img = bmp->ToImage().convertToFormat(QImage::Format_ARGB32);
        int key = 0, ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) (qAlpha(img.pixel(x, y)) == 0 ? key : ink)++;
        EXPECT_GT(key, img.width() * img.height() / 10) << k;
        EXPECT_GT(ink, img.width() * img.height() / 10) << k;
    }
}

// A listener connects to the font itself, as a decorated string does; freeing either side first
// leaves nothing stale on the other (AddressSanitizer reports a stale entry as a use after free).
TEST(ImageFont, ListenersLeaveWithTheFontInEitherOrder) {
    test::TWarningCapture capture;
    {
        auto font = std::make_unique<TImageFont>();
        TObject* const sender = font.get();
        int gone = 0;
        TListener l([&](TObject* s, const TGUID& id) { gone += id == NID_GoingAway && s == sender; });
        l.Connect(font.get());
        ASSERT_EQ(l.BroadcasterCount(), 1); // the font, not its notifier beside it
        font.reset();
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(l.BroadcasterCount(), 0);
    }
    {
        TImageFont font;
        int heard = 0;
        TListener stays([&](TObject*, const TGUID& id) { heard += id == NID_Changed; });
        auto leaves = std::make_unique<TListener>();
        leaves->Connect(&font);
        stays.Connect(&font);
        leaves.reset();
        font.Changed(); // reaches only the listener that is left
        EXPECT_EQ(heard, 1);
    }
    EXPECT_TRUE(test::TWarningCapture::Messages().empty()) << test::TWarningCapture::Text();
}

} // namespace
} // namespace pemtrix
