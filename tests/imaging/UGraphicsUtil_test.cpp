// JPEG scale choice, locked draws and off-screen bitmaps over scaled canvases.
#include "ImagingFixtures.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UMaskedImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

TEST(JPEGScale, StrictTestsOnTheFittedSize) {
    struct Case {
        int iw, ih, w, h;
        TJPEGScale want;
    } cases[] = {
        {1600, 1200, 100, 100, jsEighth},  // fitted 100 x 75: 800 < 1600
        {1600, 1200, 200, 200, jsQuarter}, // t = 200: 8t = 1600 is not < 1600
        {1600, 1200, 400, 400, jsHalf},     {1600, 1200, 800, 800, jsFullSize}, // 2t = 1600
        {1200, 1600, 100, 100, jsEighth},                                       // portrait: fitted 75 x 100
        {100, 100, 1000, 1000, jsFullSize}, {0, 0, 10, 10, jsFullSize},
    };
    // In the landscape cases t is the fitted width, and the strongest reduction that still decodes
    // to more than t is chosen: 1600 / 8 = 200 exceeds 100, but does not exceed 200, so that case
    // takes a quarter. An image smaller than its target, or one of 0 x 0, stays at full size.
    for (const auto& c : cases)
        EXPECT_EQ(FitJPEGScale(c.iw, c.ih, c.w, c.h), c.want)
            << c.iw << "x" << c.ih << " in " << c.w << "x" << c.h;
}

TEST(JPEGScale, FastAndSmoothSettings) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(64, 48);
    TPlatformJPEGImage jpeg;
    jpeg.Assign(&src);
    jpeg.JPEGNeeded();
    TMemoryStream s;
    jpeg.SaveToStream(&s);
    s.SetPosition(0);
    TPlatformJPEGImage loaded;
    loaded.LoadFromStream(&s);
    FitJPEGScaleFast(&loaded, 8, 8);
    EXPECT_EQ(loaded.Scale(), jsQuarter); // fitted 8 x 6: 32 < 64, 64 is not < 64
    EXPECT_FALSE(loaded.Smoothing());
    EXPECT_EQ(loaded.Performance(), jpBestSpeed);
    // The fitted size is the full 64 x 48, and 2 x 64 is not < 64. The call also has to undo the
    // quarter scale and the disabled smoothing that the fast call left on the same image.
    FitJPEGScaleSmooth(&loaded, 64, 48);
    EXPECT_EQ(loaded.Scale(), jsFullSize);
    EXPECT_TRUE(loaded.Smoothing());
    // Not a JPEG: the bitmap is left as it is.
    TBitmap before;
    before.Assign(&src);
    // For a JPEG of this size a 1 x 1 target would pick the eighth scale (8 < 64), so it is the
    // type of the graphic, not its size, that leaves the bitmap alone.
    FitJPEGScaleFast(&src, 1, 1);
    FitJPEGScaleSmooth(&src, 1, 1);
    EXPECT_TRUE(src.Equals(&before));
    EXPECT_EQ(src.Width(), 64);
}

namespace {

// A bitmap whose drawing fails, after checking that both canvases are locked.
class TFailingBitmap : public TBitmap {
public:
    int Draws = 0;
    // The locks are checked in here because the counts are back at 0 by the time the caller can
    // look at them.
    void Draw(TCanvas* canvas, const TRect&) override {
        ++Draws;
        EXPECT_GT(canvas->LockCount(), 0);
        EXPECT_GT(Canvas()->LockCount(), 0);
        throw Exception("draw failed");
    }
};

} // namespace

TEST(LockedDraw, DrawsAndUnlocksBothCanvasesAlsoOnErrors) {
    TBitmap target, picture;
    target.SetPixelFormat(pf24bit);
    target.SetSize(4, 4);
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(2, 2);
    picture.Canvas()->Brush()->SetColor(0x00FF00);
    picture.Canvas()->FillRect(TRect{0, 0, 2, 2});
    DrawLocked(target.Canvas(), 1, 1, &picture);
    EXPECT_EQ(uint32_t(target.Pixel(1, 1)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(uint32_t(target.Pixel(0, 0)) & 0xFFFFFF, 0u);
    // The first draw covered (1, 1) to (2, 2), so green at (3, 3) has to come from the stretched
    // one.
    StretchDrawLocked(target.Canvas(), TRect{0, 0, 4, 4}, &picture);
    EXPECT_EQ(uint32_t(target.Pixel(3, 3)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(target.Canvas()->LockCount(), 0);
    EXPECT_EQ(picture.Canvas()->LockCount(), 0);

    // A draw that raises: the error passes on and both canvases are unlocked again.
    TFailingBitmap failing;
    failing.SetPixelFormat(pf24bit);
    failing.SetSize(2, 2);
    EXPECT_THROW(DrawLocked(target.Canvas(), 0, 0, &failing), Exception);
    // The count shows that the exception came from Draw, after its lock checks had run, and not
    // from an earlier step.
    EXPECT_EQ(failing.Draws, 1);
    EXPECT_EQ(target.Canvas()->LockCount(), 0);
    EXPECT_EQ(failing.Canvas()->LockCount(), 0);
    EXPECT_THROW(StretchDrawLocked(target.Canvas(), TRect{0, 0, 4, 4}, &failing), Exception);
    EXPECT_EQ(failing.Draws, 2);
    EXPECT_EQ(target.Canvas()->LockCount(), 0);
    EXPECT_EQ(failing.Canvas()->LockCount(), 0);
}

TEST(OffscreenBitmap, CoversTheRectangleWithTheCanvasMapping) {
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetSize(100, 80);
    TCanvas* c = page.Canvas();
    c->Brush()->SetColor(0x0000FF);
    // No mapping is set yet, so this fills the whole page in device pixels. Under the mapping
    // below, the same rectangle would span 50 x 40 of them.
    c->FillRect(TRect{0, 0, 100, 80});
    // Logical units twice the device pixels, origin moved.
    c->SetMapMode(MM_ANISOTROPIC);
    c->SetWindowExt(2, 2);
    c->SetViewportExt(1, 1);
    c->SetWindowOrg(-20, -10); // logical (-20, -10) is device (0, 0)
    // Device x is (logical x + 20) / 2 and device y is (logical y + 10) / 2, so the rectangle is
    // (10, 5, 30, 20) on the page and the bitmap 20 x 15. The argument true asks for the canvas
    // content to be copied in.
    auto off = CreateOffscreenBitmap(c, TRect{0, 0, 40, 30}, pf24bit, 0, true, nullptr);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->Width(), 20);
    EXPECT_EQ(off->Height(), 15);
    EXPECT_EQ(uint32_t(off->Pixel(5, 5)) & 0xFFFFFF, 0x0000FFu); // copied from the canvas
    // Drawing at logical (0, 0) lands at the bitmap's origin.
    off->Canvas()->Brush()->SetColor(0x00FF00);
    // Four logical units are two device pixels, so (0, 0) and (1, 1) turn green while (2, 2) keeps
    // the copied red.
    off->Canvas()->FillRect(TRect{0, 0, 4, 4});
    EXPECT_EQ(uint32_t(off->Pixel(0, 0)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(uint32_t(off->Pixel(1, 1)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(uint32_t(off->Pixel(2, 2)) & 0xFFFFFF, 0x0000FFu);
    // The canvas's own mapping is as it was.
    EXPECT_EQ(c->WindowOrg().X, -20);
    EXPECT_EQ(c->MapMode(), MM_ANISOTROPIC);

    // The clip box grows by Grow logical units: (10, 10, 30, 30) by 4 is (6, 6, 34, 34), within
    // the rectangle (6, 6, 34, 30), which is device (13, 8, 27, 20).
    c->IntersectClipRect(10, 10, 30, 30);
    auto grown = CreateOffscreenBitmap(c, TRect{0, 0, 40, 30}, pf24bit, 4, false, nullptr);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->Width(), 14);
    EXPECT_EQ(grown->Height(), 12);
    grown->Canvas()->Brush()->SetColor(0x00FF00);
    grown->Canvas()->FillRect(TRect{6, 6, 8, 8}); // logical (6, 6) is the bitmap's origin
    EXPECT_EQ(uint32_t(grown->Pixel(0, 0)) & 0xFFFFFF, 0x00FF00u);
    // The canvas content was not asked for this time, so the test names no colour here; it checks
    // that the fill of one device pixel did not reach this one.
    EXPECT_NE(uint32_t(grown->Pixel(1, 1)) & 0xFFFFFF, 0x00FF00u);
}

namespace {

// A 4 x 4 picture of four uniform 2 x 2 blocks: red, key, green, blue (TColor values).
std::unique_ptr<TSafetyBitmap> Blocks(TColor key) {
    auto b = std::make_unique<TSafetyBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(4, 4);
    const TColor colours[4] = {0x0000FF, key, 0x00FF00, 0xFF0000};
    for (int i = 0; i < 4; ++i) {
        b->Canvas()->Brush()->SetColor(colours[i]);
        b->Canvas()->FillRect(TRect{(i % 2) * 2, (i / 2) * 2, (i % 2) * 2 + 2, (i / 2) * 2 + 2});
    }
    return b;
}

uint32_t At(TBitmap& b, int x, int y) {
    return uint32_t(b.Pixel(x, y)) & 0xFFFFFF;
}

} // namespace

TEST(RenderPicture, BitmapsShrinkByAveragingWithTheKeyOverTheBackground) {
    const TColor key = 0xF0F0F0, background = 0x123456;
    TPicture pic;
    // The bitmap from Blocks is destroyed at the end of this statement, so the renders below
    // depend on the picture holding its own copy.
    pic.Assign(Blocks(key).get());
    TBitmap out;
    out.SetPixelFormat(pf24bit);
    out.SetSize(2, 2);
    // Shrinking 4 x 4 to 2 x 2 makes an output pixel the average of exactly one uniform block, so
    // the colours can be compared exactly.
    RenderPictureToBitmap(&pic, &out, clNone, background, false);
    EXPECT_EQ(At(out, 0, 0), 0x0000FFu);
    EXPECT_EQ(At(out, 1, 0), 0xF0F0F0u); // no transparency: the key colour itself
    EXPECT_EQ(At(out, 1, 1), 0xFF0000u);

    RenderPictureToBitmap(&pic, &out, key, background, false);
    EXPECT_EQ(At(out, 1, 0), 0x123456u); // the key shows the background
    EXPECT_EQ(At(out, 0, 1), 0x00FF00u);
    // Rendering with a key leaves the picture's own graphic set to transparent: the call changes
    // its input as well as the output bitmap.
    EXPECT_TRUE(pic.Graphic()->Transparent());

    TPlatformJPEGImage jpeg;
    RenderPictureToJPEG(&pic, &jpeg, 2, 2, key, background, false);
    EXPECT_EQ(jpeg.Width(), 2);
    EXPECT_FALSE(jpeg.Data().empty());
}

TEST(RenderPicture, TheKeyOfAPngShowsTheBackgroundAsABitmapsDoes) {
    const TColor key = 0xF0F0F0, background = 0x123456;
    TPNGImage png;
    png.Assign(Blocks(key).get());
    TPicture pic;
    pic.Assign(&png);
    // If the picture held a bitmap here, the test would merely repeat the one above, so that is
    // ruled out first.
    ASSERT_FALSE(dynamic_cast<TBitmap*>(pic.Graphic()));
    TBitmap out;
    out.SetPixelFormat(pf24bit);
    out.SetSize(2, 2);
    RenderPictureToBitmap(&pic, &out, clNone, background, false);
    EXPECT_EQ(At(out, 1, 0), 0xF0F0F0u);
    RenderPictureToBitmap(&pic, &out, key, background, false);
    EXPECT_EQ(At(out, 1, 0), 0x123456u);
    EXPECT_EQ(At(out, 0, 0), 0x0000FFu);
    EXPECT_EQ(At(out, 1, 1), 0xFF0000u);
}

TEST(RenderPicture, AFastJpegRenderChangesThePicturesDecodingScale) {
    auto src = Blocks(0xF0F0F0);
    TBitmap big;
    big.SetPixelFormat(pf24bit);
    big.SetSize(64, 64);
    // The blocks become 32 x 32 pixels. An output pixel of the 4 x 4 render covers 16 x 16 of
    // them, so the corners checked below lie well inside one colour.
    big.Canvas()->StretchDraw(TRect{0, 0, 64, 64}, src.get());
    TPlatformJPEGImage jpeg;
    jpeg.Assign(&big);
    jpeg.JPEGNeeded();
    TPicture pic;
    pic.Assign(&jpeg);
    TBitmap out;
    out.SetPixelFormat(pf24bit);
    out.SetSize(4, 4);
    RenderPictureToBitmap(&pic, &out, clNone, clWhite, true);
    // The scale is read from the graphic that the picture holds, not from the local jpeg. At one
    // eighth the image decodes to 8 x 8, still larger than the 4 x 4 output.
    auto* used = dynamic_cast<TPlatformJPEGImage*>(pic.Graphic());
    ASSERT_TRUE(used);
    EXPECT_EQ(used->Scale(), jsEighth); // 8 x 4 < 64
    // Red top-left, blue bottom-right, within JPEG tolerance.
    const uint32_t tl = At(out, 0, 0), br = At(out, 3, 3);
    EXPECT_GT(tl & 0xFF, 0xC0u);
    EXPECT_LT((tl >> 16) & 0xFF, 0x40u);
    EXPECT_GT((br >> 16) & 0xFF, 0xC0u);
}
