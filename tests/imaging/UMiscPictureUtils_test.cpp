// Loading picture files for the windows (budget, size limit, failures, the Photo CD path) and the
// colour glyphs of colour menus.
#include "ImagingFixtures.h"
#include "framework/UMiscUtils.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

struct Registered {
    Registered() { RegisterImaging(); }
};
const Registered registered;

// A JPEG of 16 x 16 whose frame header claims Width x Height.
Bytes JpegClaiming(int Width, int Height) {
    TSafetyBitmap b;
    TMemoryStream s;
    Put(s, Bmp24(Pattern(16, 16)));
    b.LoadFromStream(&s);
    Bytes jpeg = EncodeJPEG(b, 90, false, false);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(Height >> 8);
            jpeg[i + 6] = uint8_t(Height);
            jpeg[i + 7] = uint8_t(Width >> 8);
            jpeg[i + 8] = uint8_t(Width);
            break;
        }
    return jpeg;
}

// An 8-bit run-length BMP of Width x Height whose pixels take a few bytes.
Bytes RleBmp(int Width, int Height) {
    return MakeBmp(Width, Height, 8, GrayColorTable(), Bytes{0, 1}, BI_RLE8);
}

class TLimit {
public:
    explicit TLimit(int v) : FOld(ImageLimitSize()) { SetImageLimitSize(v); }
    ~TLimit() { SetImageLimitSize(FOld); }

private:
    int FOld;
};

} // namespace

TEST(LoadPictureFile, LoadsShrinksAndRefuses) {
    const std::string dir = ScratchDir();
    struct TCase {
        const char* Name;
        Bytes Data;
        bool Loads;
        int Width, Height; // after loading
    } cases[] = {
        {"photo.bmp", Bmp24(Pattern(40, 20)), true, 40, 20},
        {"small.jpg", JpegClaiming(16, 16), true, 16, 16},
        {"broken.bmp", Bytes{'B', 'M', 1, 2, 3}, false, 0, 0},
        {"unknown.xyz", Bmp24(Pattern(4, 4)), false, 0, 0},
        {"missing.bmp", {}, false, 0, 0},
        // Pictures beyond the budget, refused from their headers before any pixel is decoded.
        {"huge.jpg", JpegClaiming(9000, 9000), false, 0, 0},
        {"huge.bmp", RleBmp(8200, 8200), false, 0, 0},
    };
    for (const TCase& c : cases) {
        const std::string file = dir + "/" + c.Name;
        if (!c.Data.empty()) WriteFile(file, c.Data);
        TPictureEx picture;
        TSafetyBitmap previous;
        previous.NewImage(pf24bit, 3, 3);
        picture.Assign(&previous);
        picture.SetImageID("before");
        try {
            EXPECT_TRUE(LoadPictureFile(nullptr, &picture, file));
            EXPECT_TRUE(c.Loads) << c.Name;
            EXPECT_EQ(picture.ImageID(), file);
            EXPECT_EQ(picture.Width(), c.Width) << c.Name;
            EXPECT_EQ(picture.Height(), c.Height) << c.Name;
        } catch (const Exception& e) {
            EXPECT_FALSE(c.Loads) << c.Name;
            EXPECT_STREQ(e.what(), "イメージの読み込みに失敗しました");
            // A failure leaves the picture as it was.
            EXPECT_EQ(picture.ImageID(), "before");
            EXPECT_EQ(picture.Width(), 3);
        }
    }
    // The huge JPEG itself is readable: only its size is refused.
    TPicture plain;
    plain.LoadFromFile(dir + "/huge.jpg");
    EXPECT_EQ(plain.Width(), 9000);
}

TEST(LoadPictureFile, ShrinksToTheLimitKeepingTheAspect) {
    const std::string file = ScratchDir() + "/wide.bmp";
    WriteFile(file, Bmp24(Pattern(40, 20)));
    TLimit limit(10);
    TPictureEx picture;
    ASSERT_TRUE(LoadPictureFile(nullptr, &picture, file));
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 10);
    EXPECT_EQ(picture.Height(), 5);
    EXPECT_EQ(static_cast<TBitmap*>(picture.Graphic())->PixelFormat(), pf24bit);
    EXPECT_EQ(picture.ImageID(), file);
}

TEST(LoadPictureFile, PhotoCDFilesGoThroughTheirDialog) {
    const std::string file = ScratchDir() + "/img0001.PCD";
    WriteFile(file, Bytes(16, 0));
    std::vector<std::string> asked;
    bool accept = false;
    PhotoCDLoad() = {"pcd", [&](QWidget*, const std::string& f, TPictureEx* into) {
                         asked.push_back(f);
                         if (!accept) return false;
                         TSafetyBitmap b;
                         b.NewImage(pf24bit, 6, 4);
                         into->Assign(&b);
                         return true;
                     }};
    TPictureEx picture;
    TSafetyBitmap previous;
    previous.NewImage(pf24bit, 3, 3);
    picture.Assign(&previous);
    // Cancelled: False, and the picture is emptied.
    EXPECT_FALSE(LoadPictureFile(nullptr, &picture, file));
    EXPECT_TRUE(picture.Graphic() == nullptr || picture.Graphic()->Empty());
    accept = true;
    EXPECT_TRUE(LoadPictureFile(nullptr, &picture, file));
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(asked, (std::vector<std::string>{file, file}));
    PhotoCDLoad() = {};
}

TEST(ColorGlyph, FillFrameAndBackground) {
    struct TCase {
        TColor Color, Background, Frame;
    } cases[] = {
        {0x0000FF, clWhite, 0x808080},
        {clWhite, clBlack, 0x808080},
        {0x808080, clWhite, 0xC0C0C0},
    };
    for (const TCase& c : cases) {
        auto g = MakeColorGlyph(c.Color, 6, 4);
        ASSERT_EQ(g->Width(), 6);
        ASSERT_EQ(g->Height(), 4);
        EXPECT_EQ(g->PixelFormat(), pf24bit);
        // Column 0 is background; the frame runs along x = 1 and x = 5, y = 0 and y = 3 (the
        // rectangle's right and bottom edges are outside it); the inside is the colour.
        for (int y = 0; y < 4; ++y) EXPECT_EQ(g->Pixel(0, y), c.Background) << y;
        for (int x = 1; x < 6; ++x) {
            EXPECT_EQ(g->Pixel(x, 0), c.Frame) << x;
            EXPECT_EQ(g->Pixel(x, 3), c.Frame) << x;
        }
        EXPECT_EQ(g->Pixel(1, 2), c.Frame);
        EXPECT_EQ(g->Pixel(5, 1), c.Frame);
        for (int x = 2; x < 5; ++x)
            for (int y = 1; y < 3; ++y) EXPECT_EQ(g->Pixel(x, y), c.Color) << x << "," << y;
    }
}
