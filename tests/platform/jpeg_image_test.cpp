// JPEG images against libjpeg-turbo's own tools: decoding at every scale, fast and smooth, grey
// output, encoding, and refusal of broken or oversized files.
#include "platform/base/SysUtils.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"
#include "tests/platform/picture_support.h"
#include "tests/testsupport.h"

#include <chrono>

namespace pemtrix {
namespace {

using namespace pemtrix::test;

class JpegFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir();
        // An odd size, so the scaled sizes round up.
        WriteFileBytes(dir + "/in.ppm", MakePPM(GradientPicture(203, 97)));
        RunTool("cjpeg -quality 85 -outfile " + dir + "/in.jpg " + dir + "/in.ppm");
        RunTool("cjpeg -quality 85 -grayscale -outfile " + dir + "/grey.jpg " + dir + "/in.ppm");
        RunTool("cjpeg -quality 85 -progressive -outfile " + dir + "/prog.jpg " + dir + "/in.ppm");
    }
    std::string dir;
};

struct ScaleCase {
    TJPEGScale scale;
    const char* djpegScale;
};

TEST_F(JpegFixture, EveryScaleFastAndSmoothMatchesDjpeg) {
    const ScaleCase scales[] = {{jsFullSize, "1/1"}, {jsHalf, "1/2"}, {jsQuarter, "1/4"}, {jsEighth, "1/8"}};
    for (const char* file : {"in.jpg", "prog.jpg"})
        for (const ScaleCase& sc : scales)
            for (bool smooth : {true, false}) {
                TPlatformJPEGImage jpeg;
                jpeg.LoadFromFile(dir + "/" + file);
                jpeg.SetScale(sc.scale);
                jpeg.SetSmoothing(smooth);
                RawPicture expected =
                    ParsePNM(RunTool(std::string("djpeg -ppm -scale ") + sc.djpegScale +
                                     (smooth ? "" : " -dct fast -nosmooth") + " " + dir + "/" + file));
                // The size is known from the header before anything is decoded.
                EXPECT_EQ(jpeg.Width(), expected.Width);
                EXPECT_EQ(jpeg.Height(), expected.Height);
                TBitmap* bitmap = jpeg.Bitmap();
                EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
                EXPECT_TRUE(SamePixels(*bitmap, expected))
                    << file << " " << sc.djpegScale << " smooth " << smooth;
            }
}

TEST_F(JpegFixture, GreyOutput) {
    RawPicture expected = ParsePNM(RunTool("djpeg -pnm " + dir + "/grey.jpg"));
    ASSERT_EQ(expected.Channels, 1);
    TPlatformJPEGImage grey;
    grey.LoadFromFile(dir + "/grey.jpg");
    EXPECT_TRUE(grey.GrayFile());
    EXPECT_EQ(grey.Bitmap()->PixelFormat(), pf8bit);
    EXPECT_TRUE(SamePixels(*grey.Bitmap(), expected));

    // A colour file asked for grey output.
    TPlatformJPEGImage colour;
    colour.LoadFromFile(dir + "/in.jpg");
    colour.SetGrayscale(true);
    EXPECT_EQ(colour.Bitmap()->PixelFormat(), pf8bit);
    EXPECT_TRUE(SamePixels(*colour.Bitmap(), ParsePNM(RunTool("djpeg -grayscale -pnm " + dir + "/in.jpg"))));
}

TEST_F(JpegFixture, EncodesLikeCjpeg) {
    TBitmap bitmap;
    FillBitmap(bitmap, GradientPicture(203, 97));
    for (int quality : {30, 75, 95}) {
        TPlatformJPEGImage jpeg;
        jpeg.SetCompressionQuality(quality);
        jpeg.Assign(&bitmap);
        Bytes ours = SaveBytes(jpeg);
        Bytes theirs = RunTool("cjpeg -quality " + std::to_string(quality) + " " + dir + "/in.ppm");
        EXPECT_EQ(ours, theirs) << quality; // the same library with the same defaults
    }
    // Other pixel formats are converted to 24 bits first.
    TBitmap palette;
    palette.Assign(&bitmap);
    palette.SetPixelFormat(pf8bit);
    TBitmap flat;
    flat.Assign(&palette);
    flat.SetPixelFormat(pf24bit);
    EXPECT_EQ(EncodeJPEG(palette, 80, false, false), EncodeJPEG(flat, 80, false, false));
    // Progressive output is a progressive file that djpeg reads as we do.
    TPlatformJPEGImage jpeg;
    jpeg.SetProgressiveEncoding(true);
    jpeg.Assign(&flat);
    Bytes file = SaveBytes(jpeg);
    bool progressive = false;
    for (size_t i = 0; i + 1 < file.size(); ++i) progressive |= file[i] == 0xFF && file[i + 1] == 0xC2;
    EXPECT_TRUE(progressive);
    WriteFileBytes(dir + "/out.jpg", file);
    TPlatformJPEGImage back;
    back.LoadFromFile(dir + "/out.jpg");
    EXPECT_TRUE(SamePixels(*back.Bitmap(), ParsePNM(RunTool("djpeg -ppm " + dir + "/out.jpg"))));
}

TEST_F(JpegFixture, SettingsDropTheDecodedBitmapAndSignal) {
    TPlatformJPEGImage jpeg;
    jpeg.LoadFromFile(dir + "/in.jpg");
    int changes = 0;
    jpeg.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(jpeg.Bitmap()->Width(), 203);
    jpeg.SetScale(jsEighth);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(jpeg.Bitmap()->Width(), 26);
    jpeg.SetScale(jsEighth);
    EXPECT_EQ(changes, 1);
    // Data written back is the file as read.
    EXPECT_EQ(SaveBytes(jpeg), ReadFileBytes(dir + "/in.jpg"));
}

TEST_F(JpegFixture, BrokenFilesAreRefused) {
    Bytes good = ReadFileBytes(dir + "/in.jpg");
    TPlatformJPEGImage jpeg;
    EXPECT_THROW(LoadBytes(jpeg, Bytes{'n', 'o', 't'}), EInvalidGraphic);
    EXPECT_THROW(LoadBytes(jpeg, Bytes(good.begin(), good.begin() + 20)), EInvalidGraphic);

    // Cut inside the pixel data: decodes what is there (libjpeg fills the rest) without a crash.
    Bytes cut(good.begin(), good.begin() + long(good.size() / 2));
    LoadBytes(jpeg, cut);
    EXPECT_EQ(jpeg.Bitmap()->Width(), 203);

    // A header claiming 60000 x 60000 is refused before its pixels are allocated.
    Bytes huge = good;
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // baseline frame header: height, width
            huge[i + 5] = 0xEA;
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    TPlatformJPEGImage big;
    LoadBytes(big, huge);
    EXPECT_EQ(big.FullWidth(), 60000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(big.Bitmap(), EInvalidGraphic);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

} // namespace
} // namespace pemtrix
