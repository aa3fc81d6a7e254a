// Picture objects: frames laid over the photo (0xF0F0F0 shows it, 0x607090 cuts it out), turned
// pictures against an exact inverse mapping, the cached picture's size and lifetime, alpha frames
// through the blended path, sizes, the clipboard, and streams with the old "Picture" key.
#include "document/objects/ULOImage.h"
#include "imaging/UMaskedImage.h"
#include "objtest.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <zlib.h>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::Rgb;

// A 24-bit bitmap whose pixel (x, y) is Fn(x, y) (a TColor).
template <class F> std::unique_ptr<TSafetyBitmap> MakeBitmap(int W, int H, F Fn) {
    auto b = std::make_unique<TSafetyBitmap>();
    b->NewImage(pf24bit, W, H);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < W; ++x) {
            const TColor c = Fn(x, y);
            row[3 * x] = uint8_t(c >> 16);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c);
        }
    }
    b->Changed();
    return b;
}

std::unique_ptr<TLOImage> Photo(TGraphic* Picture, const TRect& R) {
    auto o = std::make_unique<TLOImage>(nullptr);
    o->ImageData()->Picture()->SetGraphic(Picture);
    o->SetLogBounds(R);
    return o;
}

TColor Gradient(int x, int y) {
    return TColor((x * 4) | ((y * 6) << 8) | (0x40 << 16));
}

TEST(ImageObject, FrameShowsThePhotoThroughItsKeyAndCutsOutTheOther) {
    // Photo: left half red, right half green. Frame: a blue border of 5, 0xF0F0F0 inside with a
    // 10 x 10 patch of 0x607090 in the middle.
    auto photo = MakeBitmap(40, 30, [](int x, int) { return x < 20 ? clRed : clLime; });
    auto frame = MakeBitmap(40, 30, [](int x, int y) {
        if (x < 5 || y < 5 || x >= 35 || y >= 25) return clBlue;
        if (x >= 15 && x < 25 && y >= 10 && y < 20) return FrameCutOutColor;
        return FrameSeeThroughColor;
    });
    auto o = Photo(photo.get(), TRect{10, 10, 50, 40});
    o->FramePicture()->SetGraphic(frame.get());
    const QImage img = PaintOnImage(o.get(), 60, 50);
    struct Px {
        int X, Y;
        Qt::GlobalColor C;
    } px[] = {{12, 12, Qt::blue},  {10, 25, Qt::blue},  {17, 20, Qt::red}, {40, 30, Qt::green},
              {29, 25, Qt::white}, {34, 29, Qt::white}, {24, 24, Qt::red}, {9, 9, Qt::white}};
    for (const Px& p : px) EXPECT_EQ(img.pixelColor(p.X, p.Y), QColor(p.C)) << p.X << "," << p.Y;
    EXPECT_FALSE(o->NeedsBlend());

    // The photo's own transparent colour stays transparent under the frame's see-through key.
    o->ImageData()->SetTransparentColor(clRed);
    const QImage t = PaintOnImage(o.get(), 60, 50);
    EXPECT_EQ(t.pixelColor(17, 20), QColor(Qt::white));
    EXPECT_EQ(t.pixelColor(12, 12), QColor(Qt::blue)); // the frame covers it
}

TEST(ImageObject, TurnedPhotoMatchesTheInverseMapping) {
    auto photo = MakeBitmap(60, 40, Gradient);
    auto o = Photo(photo.get(), TRect{20, 30, 80, 70});
    o->SetAngle(30);
    TRect b;
    o->GetLogBounds(b);
    EXPECT_NEAR(b.Width(), 60 * std::cos(std::numbers::pi / 6) + 40 / 2.0, 2);
    const QImage img = PaintOnImage(o.get(), 120, 120);
    const double a = 30 * std::numbers::pi / 180, cx = 50, cy = 50;
    int inside = 0, wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            // The pixel's centre turned back into the unturned rectangle.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double ux = cx + dx * std::cos(a) + dy * std::sin(a) - 20;
            const double uy = cy - dx * std::sin(a) + dy * std::cos(a) - 30;
            const QColor got = img.pixelColor(x, y);
            if (ux < -1.5 || uy < -1.5 || ux > 61.5 || uy > 41.5) {
                wrong += got != QColor(Qt::white);
                continue;
            }
            if (ux < 1.5 || uy < 1.5 || ux > 58.5 || uy > 38.5) continue; // the edge: either
            ++inside;
            const QColor want = Rgb(Gradient(int(ux), int(uy)));
            // Nearest sampling may land one pixel over on either axis.
            wrong += std::abs(got.red() - want.red()) > 4 || std::abs(got.green() - want.green()) > 6 ||
                     got.blue() != want.blue();
        }
    EXPECT_GT(inside, 1500);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(o->HitTest(TPoint{50, 50}));
    EXPECT_FALSE(o->HitTest(TPoint{b.Left + 1, b.Top + 1})); // a corner of the bounds, off the picture
}

QImage PaintScaled(TDrawObject* Obj, double Scale) {
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(1000, 1000);
    c.SetViewportExt(int(1000 * Scale), int(1000 * Scale));
    Obj->PaintTo(&c);
    c.ReleaseHandle();
    return img;
}

TEST(ImageObject, CacheIsKeptAtTheLargestDeviceSizeAndDroppedOnResize) {
    auto photo = MakeBitmap(400, 300, Gradient);
    auto o = Photo(photo.get(), TRect{0, 0, 400, 300});
    o->SetAngle(10);
    PaintScaled(o.get(), 0.25);
    ASSERT_FALSE(o->PictureCache().isNull());
    const QSize small = o->PictureCache().size();
    EXPECT_LT(small.width(), 130); // about a quarter of the picture's turned size, not all of it
    PaintScaled(o.get(), 0.5);
    const QSize larger = o->PictureCache().size();
    EXPECT_GT(larger.width(), small.width());
    PaintScaled(o.get(), 0.25); // a smaller paint keeps the larger cache
    EXPECT_EQ(o->PictureCache().size(), larger);
    PaintScaled(o.get(), 4); // never beyond the picture's own resolution
    EXPECT_LE(o->PictureCache().width(), 400 * 1.2);

    const qint64 key = o->PictureCache().cacheKey();
    o->MoveBy(30, 40);
    EXPECT_EQ(o->PictureCache().cacheKey(), key);
    o->SetWidth(300);
    EXPECT_TRUE(o->PictureCache().isNull());
    // A change of the picture, of its filters or of the frame drops it too.
    PaintScaled(o.get(), 0.25);
    ASSERT_FALSE(o->PictureCache().isNull());
    o->ImageData()->SetTransparentColor(clBlack);
    EXPECT_TRUE(o->PictureCache().isNull());
}

TEST(ImageObject, AlphaFrameBlendsThroughItsGreyLevels) {
    auto photo = MakeBitmap(40, 40, [](int, int) { return clBlack; });
    // Left half white (the photo shows), right half mid grey (half of it shows).
    auto alpha = MakeBitmap(40, 40, [](int x, int) { return x < 20 ? clWhite : TColor(0x808080); });
    auto o = Photo(photo.get(), TRect{0, 0, 40, 40});
    o->FramePicture()->SetGraphic(alpha.get());
    EXPECT_FALSE(o->NeedsBlend());
    o->SetAlphaFrame(true);
    EXPECT_TRUE(o->NeedsBlend());
    const QImage img = PaintOnImage(o.get(), 40, 40, QImage::Format_BGR888);
    EXPECT_EQ(img.pixelColor(10, 20), QColor(Qt::black));
    EXPECT_NEAR(qGray(img.pixel(30, 20)), 127, 3); // black over white at half strength
    // Never drawn as an overlay.
    EXPECT_NE(img.pixelColor(30, 20), QColor(0x80, 0x80, 0x80));

    // An empty picture paints nothing and never blends.
    TLOImage empty(nullptr);
    empty.SetLogBounds(TRect{0, 0, 40, 40});
    empty.SetBlendRatio(50);
    EXPECT_FALSE(empty.NeedsBlend());
    const QImage e = PaintOnImage(&empty, 40, 40);
    EXPECT_EQ(e.pixelColor(20, 20), QColor(Qt::white));
}

TEST(ImageObject, SizesAndTheClipboard) {
    test::RegisterObjectsOnce();
    auto photo = MakeBitmap(180, 90, Gradient);
    TLOImage o(nullptr);
    EXPECT_TRUE(o.KeepAspect());
    o.ImageData()->Picture()->SetGraphic(photo.get());
    o.SizeToPicture(); // off a site: the picture at 180 dpi
    EXPECT_EQ(o.Width(), 254);
    EXPECT_EQ(o.Height(), 127);
    o.SetAngle(90);
    TRect b;
    o.GetLogBounds(b);
    o.SetEncloseSize(b.Width() * 2, b.Height() * 2);
    EXPECT_EQ(o.Width(), 508);
    EXPECT_EQ(o.Height(), 254);

    // A bitmap on the clipboard; the metafile paste ignores it.
    QImage clip(30, 20, QImage::Format_RGB32);
    clip.fill(Qt::blue);
    QApplication::clipboard()->setImage(clip);
    TLOImage pasted(nullptr);
    EXPECT_FALSE(pasted.AssignGraphicFromClipboard());
    ASSERT_TRUE(pasted.PasteBitmapFromClipboard());
    EXPECT_EQ(pasted.ImageData()->Picture()->Graphic()->Width(), 30);
    // A PNG that claims 50000 x 50000 pixels in a few bytes is refused, not allocated.
    QByteArray png;
    {
        QImage tiny(1, 1, QImage::Format_RGB32);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        tiny.save(&buf, "PNG");
    }
    const char ihdr[] = {0, 0, char(0xC3), 0x50, 0, 0, char(0xC3), 0x50}; // 50000 x 50000
    png.replace(16, 8, QByteArray(ihdr, 8));
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    const char crcBytes[] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.replace(29, 4, QByteArray(crcBytes, 4));
    auto* data = new QMimeData;
    data->setData("image/png", png);
    QApplication::clipboard()->setMimeData(data);
    TLOImage huge(nullptr);
    EXPECT_FALSE(huge.PasteBitmapFromClipboard());
    EXPECT_TRUE(huge.ImageData()->IsEmpty());
}

TEST(ImageObject, StreamsAndTheOldPictureKey) {
    test::RegisterObjectsOnce();
    auto photo = MakeBitmap(16, 8, Gradient);
    auto frame = MakeBitmap(16, 8, [](int, int) { return FrameSeeThroughColor; });
    auto o = Photo(photo.get(), TRect{5, 6, 205, 106});
    o->FramePicture()->SetGraphic(frame.get());
    o->SetAngle(-20);
    o->SetAlphaFrame(true);
    o->SetImageSource(isTwain);
    std::string bytes;
    auto back = test::RoundTrip(o.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAngle(), -20);
    EXPECT_TRUE(back->AlphaFrame());
    EXPECT_EQ(back->ImageSource(), isTwain);
    EXPECT_EQ(back->FramePicture()->Graphic()->Width(), 16);
    EXPECT_EQ(back->ImageData()->Picture()->Graphic()->Height(), 8);
    EXPECT_FALSE(back->PictureStreamed());
    EXPECT_EQ(bytes.find("\x0cPicture.Data"), std::string::npos);

    // An older one-point illustration: the picture under "Picture", its key colour 0xF0F0F0.
    for (TImageSource source : {isOnePoint, isFile}) {
        auto old = test::ReadBytes<TLOImage>(test::HandStream("TLOImage", [&](TWriter& w) {
            w.WritePropName("ImageSource");
            w.WriteIdent(source == isOnePoint ? "isOnePoint" : "isFile");
            test::WritePictureData(w, "Picture.Data", o->ImageData()->Picture());
        }));
        ASSERT_TRUE(old);
        EXPECT_TRUE(old->PictureStreamed());
        EXPECT_EQ(old->ImageData()->Picture()->Graphic()->Width(), 16);
        EXPECT_EQ(old->ImageData()->TransparentColor(), source == isOnePoint ? FrameSeeThroughColor : clNone);
    }
}

} // namespace
} // namespace pemtrix
