// PNG and GIF pictures against ImageMagick: decoding with transparency, palette and grey files,
// writing that ImageMagick reads back, animation frames, and broken files.
#include "platform/base/SysUtils.h"
#include "platform/formats/GifImage.h"
#include "platform/formats/IconImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "tests/platform/picture_support.h"
#include "tests/testsupport.h"

namespace pemtrix {
namespace {

using namespace pemtrix::test;

// Raw RGBA of a picture as ImageMagick reads it.
RawPicture MagickRgba(const std::string& file) {
    RawPicture p;
    Bytes size = RunTool("convert " + file + " -format '%w %h' info:");
    std::string s(size.begin(), size.end());
    p.Width = std::stoi(s);
    p.Height = std::stoi(s.substr(s.find(' ') + 1));
    p.Channels = 4;
    p.Pixels = RunTool("convert " + file + " -depth 8 rgba:-");
    return p;
}

::testing::AssertionResult SameRgba(const QImage& image, const RawPicture& expected, int tolerance = 0) {
    if (image.width() != expected.Width || image.height() != expected.Height)
        return ::testing::AssertionFailure() << "size " << image.width() << "x" << image.height();
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x) {
            QRgb c = image.pixel(x, y);
            const uint8_t* e = expected.At(x, y);
            int alpha = image.hasAlphaChannel() ? qAlpha(c) : 255;
            if (alpha != e[3]) return ::testing::AssertionFailure() << "alpha at " << x << "," << y;
            if (e[3] != 0 &&
                (std::abs(qRed(c) - e[0]) > tolerance || std::abs(qGreen(c) - e[1]) > tolerance ||
                 std::abs(qBlue(c) - e[2]) > tolerance))
                return ::testing::AssertionFailure()
                       << "colour at " << x << "," << y << ": " << std::hex << c;
        }
    return ::testing::AssertionSuccess();
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir();
        WriteFileBytes(dir + "/ref.ppm", MakePPM(GradientPicture()));
        WriteFileBytes(dir + "/few.ppm", MakePPM(FewColourPicture(6)));
    }
    std::string dir;
};

TEST_F(PictureFiles, PngVariantsDecodeLikeImageMagick) {
    // 16-bit samples are rounded to 8 bits; the reference rounds some of them the other way.
    const struct {
        const char* command;
        int tolerance;
    } variants[] = {
        {"ref.ppm png24:%s", 0},                                                      // RGB
        {"ref.ppm -alpha on -channel A -fx i/w png32:%s", 0},                         // RGBA
        {"few.ppm -type Palette png8:%s", 0},                                         // palette
        {"few.ppm -colorspace Gray -depth 16 png:%s", 1},                             // 16-bit grey
        {"few.ppm -transparent-color white -transparent 'rgb(10,0,255)' png8:%s", 0}, // palette, tRNS
        {"ref.ppm -interlace PNG png24:%s", 0},                                       // interlaced
    };
    for (const auto& [v, tolerance] : variants) {
        std::string out = dir + "/v.png";
        char command[512];
        std::snprintf(command, sizeof command, v, out.c_str());
        RunTool("cd " + dir + " && convert " + command);
        TPNGImage png;
        png.LoadFromFile(out);
        EXPECT_TRUE(SameRgba(png.Image(), MagickRgba(out), tolerance)) << v;
        EXPECT_EQ(png.Transparent(), png.HasAlpha()) << v;
    }
}

TEST_F(PictureFiles, PngWritesWhatImageMagickReads) {
    TBitmap bitmap;
    FillBitmap(bitmap, GradientPicture());
    bitmap.SetTransparentColor(TColor(0x000000)); // pixel (0,0) of the gradient is black
    bitmap.SetTransparent(true);
    TPNGImage png;
    png.Assign(&bitmap);
    EXPECT_TRUE(png.HasAlpha());
    Bytes first = SaveBytes(png);
    WriteFileBytes(dir + "/out.png", first);
    EXPECT_TRUE(SameRgba(png.Image(), MagickRgba(dir + "/out.png")));
    // Fixed settings: the same pixels give the same bytes.
    TPNGImage again;
    again.SetImage(png.Image());
    EXPECT_EQ(SaveBytes(again), first);
}

TEST_F(PictureFiles, GifFramesAndFirstFrame) {
    RunTool("cd " + dir + " && convert -delay 10 ref.ppm few.ppm -delay 25 few.ppm -loop 0 anim.gif");
    TGIFImage gif;
    gif.LoadFromFile(dir + "/anim.gif");
    ASSERT_EQ(gif.Frames().size(), 3u);
    EXPECT_EQ(gif.Frames()[0].Delay, 10);
    EXPECT_EQ(gif.Frames()[2].Delay, 25);
    EXPECT_EQ(gif.LoopCount(), 0);
    EXPECT_EQ(gif.Width(), 37);
    EXPECT_TRUE(SameRgba(gif.ToImage(), MagickRgba(dir + "/anim.gif[0]")));

    // A copy keeps every frame and writes the file back as it was read.
    TGIFImage copy;
    copy.Assign(&gif);
    EXPECT_EQ(copy.Frames().size(), 3u);
    EXPECT_EQ(SaveBytes(copy), ReadFileBytes(dir + "/anim.gif"));
}

TEST_F(PictureFiles, GifInterlacedAndTransparent) {
    RunTool("cd " + dir + " && convert few.ppm -interlace GIF -transparent 'rgb(10,0,255)' inter.gif");
    TGIFImage gif;
    gif.LoadFromFile(dir + "/inter.gif");
    EXPECT_TRUE(gif.Transparent());
    EXPECT_TRUE(SameRgba(gif.ToImage(), MagickRgba(dir + "/inter.gif")));
}

TEST_F(PictureFiles, GifFromBitmapsImageMagickReads) {
    for (bool transparent : {false, true}) {
        TBitmap bitmap;
        FillBitmap(bitmap, FewColourPicture(6));
        if (transparent) {
            bitmap.SetTransparentColor(TColor(0xFF000A)); // red 10, green 0, blue 255
            bitmap.SetTransparent(true);
        }
        TGIFImage gif;
        gif.Assign(&bitmap);
        std::string out = dir + "/fromBitmap.gif";
        gif.SaveToFile(out);
        QImage expected = bitmap.ToImage();
        EXPECT_TRUE(SameRgba(expected, MagickRgba(out))) << transparent;
    }
}

TEST_F(PictureFiles, BrokenPngAndGif) {
    RunTool("cd " + dir + " && convert ref.ppm png24:a.png && convert ref.ppm a.gif");
    Bytes png = ReadFileBytes(dir + "/a.png"), gif = ReadFileBytes(dir + "/a.gif");
    TPNGImage p;
    EXPECT_THROW(LoadBytes(p, Bytes(png.begin(), png.begin() + 40)), EInvalidGraphic);
    Bytes badCrc = png;
    badCrc[30] ^= 0xFF; // inside the header chunk
    EXPECT_THROW(LoadBytes(p, badCrc), EInvalidGraphic);
    Bytes hugePng = png; // IHDR width and height 0x7FFF0000: refused before decoding
    hugePng[16] = 0x00, hugePng[17] = 0x01, hugePng[18] = 0x00, hugePng[19] = 0x00;
    hugePng[20] = 0x00, hugePng[21] = 0x01, hugePng[22] = 0x00, hugePng[23] = 0x00;
    EXPECT_THROW(LoadBytes(p, hugePng), EInvalidGraphic);

    TGIFImage g;
    EXPECT_THROW(LoadBytes(g, Bytes(gif.begin(), gif.begin() + 30)), EInvalidGraphic);
    EXPECT_THROW(LoadBytes(g, Bytes{'G', 'I', 'F'}), EInvalidGraphic);
    // A frame claiming 65535 x 65535.
    Bytes hugeGif = gif;
    size_t at = 13 + ((gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0);
    while (at < gif.size() && gif[at] == 0x21) { // skip extensions: label, then sub-blocks
        at += 2;
        while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
        ++at;
    }
    ASSERT_LT(at + 9, gif.size());
    ASSERT_EQ(gif[at], 0x2C);
    hugeGif[at + 5] = hugeGif[at + 6] = hugeGif[at + 7] = hugeGif[at + 8] = 0xFF;
    EXPECT_THROW(LoadBytes(g, hugeGif), EInvalidGraphic);
    EXPECT_TRUE(g.Empty());
}

// Icons: files of several images (32-bit with alpha, and 8-bit with an AND mask), bare images as
// icon resources hold them, picture data.
TEST_F(PictureFiles, IconFilesAndBareImages) {
    RunTool("cd " + dir +
            " && convert few.ppm -transparent 'rgb(10,0,255)' -define icon:auto-resize=16,48 a.ico");
    TIcon icon;
    icon.LoadFromFile(dir + "/a.ico");
    EXPECT_EQ(icon.ImageCount(), 2);
    EXPECT_EQ(icon.Width(), 48); // the largest image
    EXPECT_TRUE(SameRgba(icon.ToImage(), MagickRgba(dir + "/a.ico[1]")));
    EXPECT_EQ(SaveBytes(icon), ReadFileBytes(dir + "/a.ico"));

    // The second image alone, without the file's directory, as an icon resource holds it.
    Bytes file = ReadFileBytes(dir + "/a.ico");
    const uint32_t bytes = file[6 + 16 + 8] | file[6 + 16 + 9] << 8 | file[6 + 16 + 10] << 16;
    const uint32_t offset = file[6 + 16 + 12] | file[6 + 16 + 13] << 8 | file[6 + 16 + 14] << 16;
    Bytes bare(file.begin() + offset, file.begin() + offset + bytes);
    TIcon resource;
    LoadBytes(resource, bare);
    EXPECT_EQ(resource.ToImage(), icon.ToImage());
    WriteFileBytes(dir + "/bare.ico", SaveBytes(resource)); // written as an icon file
    EXPECT_TRUE(SameRgba(resource.ToImage(), MagickRgba(dir + "/bare.ico")));

    // An 8-bit image: transparency comes from the AND mask (rows bottom-up like the colours).
    Bytes dib(40, 0);
    dib[0] = 40;
    dib[4] = 4;                                          // width
    dib[8] = 4;                                          // twice the height
    dib[12] = 1;                                         // planes
    dib[14] = 8;                                         // bits
    dib[32] = 2;                                         // colours
    const Bytes rest = {0,    0, 0, 0, 0,    0, 255, 0,  // black, red
                        1,    0, 0, 1, 0,    1, 1,   0,  // bottom row, top row
                        0x00, 0, 0, 0, 0x90, 0, 0,   0}; // mask: top row pixels 0 and 3
    dib.insert(dib.end(), rest.begin(), rest.end());
    TIcon masked;
    LoadBytes(masked, dib);
    QImage m = masked.ToImage();
    ASSERT_EQ(m.size(), QSize(4, 2));
    EXPECT_EQ(qAlpha(m.pixel(0, 0)), 0);
    EXPECT_EQ(m.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(m.pixel(3, 0)), 0);
    EXPECT_EQ(m.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(m.pixel(1, 1), qRgb(0, 0, 0));

    // Picture data with and without a count; broken directories are refused.
    TPicture picture;
    picture.SetGraphic(&icon);
    TMemoryStream stream;
    picture.WriteData(&stream);
    stream.SetPosition(0);
    TPicture back;
    back.ReadData(&stream);
    ASSERT_NE(dynamic_cast<TIcon*>(back.Graphic()), nullptr);
    EXPECT_EQ(back.Graphic()->Width(), 48);
    Bytes broken = file;
    broken[6 + 12] = 0xFF, broken[6 + 13] = 0xFF, broken[6 + 14] = 0xFF; // offset beyond the file
    EXPECT_THROW(LoadBytes(icon, broken), EInvalidGraphic);
}

} // namespace
} // namespace pemtrix
