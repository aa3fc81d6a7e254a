// Backgrounds and the calendar objects: the fill clipped to a round face, the frame band, the
// hole of CD faces, picture fills that keep their aspect, the blend layer, blank sheets, streams
// with the older keys, and the month data of calendar photos and backgrounds.
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOCalObj.h"
#include "objtest.h"

#include <gtest/gtest.h>

#include <functional>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::SetSolid;

// Both halves split at W / 2 in integer division, so an odd W gives the extra column to the right
// half. The bitmap belongs to the caller, which passes its raw pointer on to SetGraphic.
std::unique_ptr<TSafetyBitmap> Halves(int W, int H, TColor Left, TColor Right) {
    auto b = std::make_unique<TSafetyBitmap>();
    b->NewImage(pf24bit, W, H);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(Left);
    c->FillRect(TRect{0, 0, W / 2, H});
    c->Brush()->SetColor(Right);
    c->FillRect(TRect{W / 2, 0, W, H});
    b->ReleaseHandle();
    return b;
}

// The face keeps its origin at (0, 0) and takes only its size from R, while the log bounds carry
// the position. A rectangle away from the origin therefore shows whether painting moves the face
// onto the object. The frame width stays at its default, which paints no band, so blue appears
// only after a test sets a width.
std::unique_ptr<TLOBackImage> Background(TFaceShape Shape, const TRect& R) {
    auto b = std::make_unique<TLOBackImage>(nullptr);
    TFaceInfo face;
    face.FaceShape = Shape;
    face.FaceRect = TRect{0, 0, R.Width(), R.Height()};
    b->SetFaceInfo(&face);
    b->SetLogBounds(R);
    SetSolid(b->FillColor(), clRed);
    SetSolid(b->FrameColor(), clBlue);
    return b;
}

QColor At(const QImage& I, int X, int Y) {
    return I.pixelColor(X, Y);
}

TEST(BackImage, FillsOnlyTheFaceWithItsFrameBand) {
    // An elliptic face moved onto the object's rectangle at (10, 10).
    auto b = Background(fsEllipse, TRect{10, 10, 210, 110});
    // The ellipse has its centre at (110, 60) and half axes of 100 and 50. The points (12, 12) and
    // (208, 108) lie inside the rectangle but outside the curve, so the white paper shows there,
    // while (12, 60) is two pixels inside the left tip.
    const QImage img = PaintOnImage(b.get(), 220, 120);
    EXPECT_EQ(At(img, 110, 60), QColor(Qt::red));
    EXPECT_EQ(At(img, 12, 12), QColor(Qt::white));
    EXPECT_EQ(At(img, 208, 108), QColor(Qt::white));
    EXPECT_EQ(At(img, 12, 60), QColor(Qt::red));

    // At mid-height a band of 10 covers x from 10 to 20, so 14 is blue and 25 is fill again. At x
    // = 110 it covers y from 10 to 20 in the same way.
    b->SetFrameWidth(10);
    const QImage framed = PaintOnImage(b.get(), 220, 120);
    EXPECT_EQ(At(framed, 14, 60), QColor(Qt::blue));
    EXPECT_EQ(At(framed, 25, 60), QColor(Qt::red));
    EXPECT_EQ(At(framed, 110, 14), QColor(Qt::blue));
    EXPECT_EQ(At(framed, 12, 12), QColor(Qt::white)); // the band follows the ellipse
    // Frame widths a document may hold: none left inside, or no band at all.
    b->SetFrameWidth(100000);
    // A band wider than both half axes leaves no inner area, so even the centre takes the frame
    // colour.
    EXPECT_EQ(At(PaintOnImage(b.get(), 220, 120), 110, 60), QColor(Qt::blue));
    b->SetFrameWidth(-7);
    // A negative width paints like zero: the point that was blue at width 10 shows the fill.
    EXPECT_EQ(At(PaintOnImage(b.get(), 220, 120), 14, 60), QColor(Qt::red));
}

TEST(BackImage, CdFacesKeepTheirHoleWhiteAndTheBandOffIt) {
    // The centre is (600, 600) and the hole's radius 205, so the point 215 above the centre is 10
    // outside the hole's edge. With a band of 40 it would be blue if the band also ran along the
    // inner edge. The outer band covers y from 0 to 40, which puts 20 in it and 100 past it.
    auto b = Background(fsDoughnut, TRect{0, 0, 1200, 1200});
    b->SetFrameWidth(40);
    const QImage img = PaintOnImage(b.get(), 1200, 1200);
    EXPECT_EQ(At(img, 600, 600), QColor(Qt::white));     // the hole (410 across)
    EXPECT_EQ(At(img, 600, 600 - 215), QColor(Qt::red)); // just outside it: no band
    EXPECT_EQ(At(img, 600, 20), QColor(Qt::blue));
    EXPECT_EQ(At(img, 600, 100), QColor(Qt::red));
}

TEST(BackImage, PictureFillsKeepTheirAspectAndBlendLayersMix) {
    // A 3:2 picture on a square face: scaled to the height, cut off left and right.
    auto pic = Halves(30, 20, clRed, clLime);
    // The scale is 100 / 20 = 5, which makes the picture 150 x 100 and cuts 25 off each side. The
    // colour change at 75 then lands on x = 50, so 48 and 52 sit on either side of it. A picture
    // squeezed to the square would also change at 50; the points do not tell these two apart.
    auto b = Background(fsRect, TRect{0, 0, 100, 100});
    b->FillColor()->SetKind(cskBitmap);
    b->FillColor()->ImageData()->Picture()->SetGraphic(pic.get());
    const QImage img = PaintOnImage(b.get(), 100, 100);
    EXPECT_EQ(At(img, 1, 50), QColor(Qt::red));
    EXPECT_EQ(At(img, 48, 50), QColor(Qt::red));
    EXPECT_EQ(At(img, 52, 50), QColor(Qt::green));
    EXPECT_EQ(At(img, 98, 98), QColor(Qt::green));

    // A blend picture black on the left, white on the right: the blend colour shows on the right.
    auto c = Background(fsRect, TRect{0, 0, 100, 100});
    // The blend picture acts as a mask over the fill: its brightness decides how much of the blend
    // colour replaces the red. Stretched to the face, its halves meet at x = 50, so 20 and 80 are
    // well clear of the edge.
    SetSolid(c->BlendColor(), clBlue);
    auto grey = Halves(10, 10, clBlack, clWhite);
    c->BlendPicture()->SetGraphic(grey.get());
    EXPECT_FALSE(c->IsBlank());
    const QImage full = PaintOnImage(c.get(), 100, 100, QImage::Format_BGR888);
    EXPECT_EQ(At(full, 20, 50), QColor(Qt::red));
    EXPECT_EQ(At(full, 80, 50), QColor(Qt::blue));
    c->SetBlendRatio(50);
    const QImage half = PaintOnImage(c.get(), 100, 100, QImage::Format_BGR888);
    EXPECT_EQ(At(half, 20, 50), QColor(Qt::red));
    // Half of red (255, 0, 0) and half of blue (0, 0, 255) give about 128 and 127; the tolerance
    // of 2 allows for rounding. The black side stays pure red, because the ratio only scales what
    // the mask lets through.
    EXPECT_NEAR(At(half, 80, 50).red(), 128, 2);
    EXPECT_NEAR(At(half, 80, 50).blue(), 127, 2);
    // The object itself never blends: its inherited ratio stays 100.
    EXPECT_FALSE(c->NeedsBlend());
    EXPECT_EQ(GetDOInterface<IDOBlend>(c.get()), nullptr);
}

TEST(BackImage, ScreenLookIsKeptUntilAChange) {
    auto b = Background(fsEllipse, TRect{0, 0, 100, 60});
    b->SetFrameWidth(6);
    PaintOnImage(b.get(), 100, 60);
    ASSERT_FALSE(b->CachedLook().isNull());
    // QImage gives a new cache key when its contents change, so an equal key after the move shows
    // that the kept image was used again and not composed anew.
    const qint64 key = b->CachedLook().cacheKey();
    b->MoveBy(20, 10);
    EXPECT_EQ(PaintOnImage(b.get(), 130, 80).pixelColor(70, 40), QColor(Qt::red));
    EXPECT_EQ(b->CachedLook().cacheKey(), key);
    struct Case {
        const char* Name;
        std::function<void(TLOBackImage&)> Change;
        TPoint At;
        QColor Shown;
    } cases[] = {
        {"fill", [](TLOBackImage& o) { o.FillColor()->SetColor(clLime); }, {70, 40}, Qt::green},
        {"frame", [](TLOBackImage& o) { o.FrameColor()->SetColor(clYellow); }, {22, 40}, Qt::yellow},
        {"width", [](TLOBackImage& o) { o.SetFrameWidth(0); }, {22, 40}, Qt::green},
        {"face",
         [](TLOBackImage& o) {
             // FaceShape keeps its default here. The corner (21, 11) was outside the ellipse, and
             // turning green shows that the new face covers it.
             TFaceInfo f;
             f.FaceRect = TRect{0, 0, 100, 60};
             o.SetFaceInfo(&f);
         },
         {21, 11},
         Qt::green},
        {"size", [](TLOBackImage& o) { o.SetWidth(50); }, {80, 40}, Qt::white},
    };
    // The changes add up on one object, so the order of the cases matters. The object now spans x
    // 20 to 120 and y 10 to 70. Point (22, 40) lies in the 6 wide band and turns yellow, then
    // green once the width is 0, because the first case made the fill green. The last case ends
    // the object at x = 70, which leaves 80 white.
    for (const Case& c : cases) {
        c.Change(*b);
        EXPECT_EQ(PaintOnImage(b.get(), 130, 80).pixelColor(c.At.X, c.At.Y), c.Shown) << c.Name;
    }
}

// A screen paint from the composed look matches the direct composition a print band makes.
TEST(BackImage, ScreenLookMatchesTheDirectPaint) {
    auto b = Background(fsRoundRect, TRect{0, 0, 1000, 700});
    b->SetFrameWidth(60);
    b->FrameColor()->SetKind(cskGradation);
    b->FrameColor()->GradColors()->SetCount(2);
    b->FrameColor()->GradColors()->SetColor(0, clBlue);
    b->FrameColor()->GradColors()->SetColor(1, clYellow);
    SetSolid(b->BlendColor(), clLime);
    auto grey = Halves(16, 16, clBlack, clWhite);
    b->BlendPicture()->SetGraphic(grey.get());
    auto paint = [&](bool Printer) {
        QImage img(380, 266, QImage::Format_RGB32);
        img.fill(Qt::white);
        TCanvas c(&img);
        // The canvas now reports itself as a raster printer, which selects the direct composition.
        // It must be set before PaintTo.
        if (Printer) c.SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
        c.SetMapMode(MM_ANISOTROPIC);
        // 1000 logical units map to 378 pixels, so the 1000 x 700 object becomes about 378 x 265
        // and fits the 380 x 266 image.
        c.SetWindowExt(1000, 1000);
        c.SetViewportExt(378, 378);
        b->PaintTo(&c);
        c.ReleaseHandle();
        return img;
    };
    const QImage screen = paint(false), print = paint(true);
    // Without a kept look the comparison would prove nothing, since both images could come from
    // the direct path.
    EXPECT_FALSE(b->CachedLook().isNull());
    int differ = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QColor a = screen.pixelColor(x, y), p = print.pixelColor(x, y);
            // The sum is compared with 12 before the addition, so each pixel adds 0 or 1. The
            // limit below is 380 * 266 / 200 = 505 pixels.
            differ += std::abs(a.red() - p.red()) + std::abs(a.green() - p.green()) +
                          std::abs(a.blue() - p.blue()) >
                      12;
        }
    EXPECT_LT(differ, screen.width() * screen.height() / 200); // edge pixels at most
    EXPECT_EQ(screen.pixelColor(300, 130), print.pixelColor(300, 130));
}

TEST(BackImage, BlankHitsAndLayer) {
    TLOBackImage b(nullptr);
    EXPECT_EQ(b.LayerGroup(), LayerGroupBackground);
    EXPECT_FALSE(b.HitTest(TPoint{0, 0}));
    SetSolid(b.FillColor(), 0xFFFFFF);
    EXPECT_TRUE(b.IsBlank());
    struct Case {
        const char* Name;
        void (*Change)(TLOBackImage&);
    } cases[] = {
        {"frame", [](TLOBackImage& o) { o.SetFrameWidth(1); }},
        {"colour", [](TLOBackImage& o) { o.FillColor()->SetColor(0xFFFFFE); }},
        {"gradient", [](TLOBackImage& o) { o.FillColor()->SetKind(cskGradation); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh blank object, so a single change has to be enough to end
        // blankness, even a colour one step from white or a gradient whose colours were not
        // touched.
        TLOBackImage o(nullptr);
        SetSolid(o.FillColor(), 0xFFFFFF);
        c.Change(o);
        EXPECT_FALSE(o.IsBlank()) << c.Name;
    }
}

TEST(BackImage, StreamsOlderKeysAndCopies) {
    test::RegisterObjectsOnce();
    auto b = Background(fsRoundRect, TRect{0, 0, 2100, 2970});
    b->SetFrameWidth(30);
    b->SetBlendRatio(70);
    std::string bytes;
    auto back = test::RoundTrip(b.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FrameWidth(), 30);
    EXPECT_EQ(back->BlendRatio(), 70);
    EXPECT_EQ(back->FillColor()->Color(), clRed);
    // Property names are stored behind a length byte. Searching for that byte plus the name, such
    // as 5 and "Image", avoids a match inside a longer name like "ImageData".
    for (const char* key : {"EllipseClip", "CenterClip", "CenterRadius", "Image"})
        EXPECT_EQ(bytes.find(std::string(1, char(std::strlen(key))) + key), std::string::npos) << key;

    // An older background: its picture under "Image", the clip settings beside it.
    auto pic = Halves(8, 4, clRed, clLime);
    TPicture p;
    p.SetGraphic(pic.get());
    auto old = test::ReadBytes<TLOBackImage>(test::HandStream("TLOBackImage", [&](TWriter& w) {
        w.WritePropName("EllipseClip");
        w.WriteBoolean(true);
        w.WritePropName("CenterRadius");
        w.WriteInteger(50);
        test::WritePictureData(w, "Image.Data", &p);
    }));
    ASSERT_TRUE(old);
    // The old top-level picture has moved into the fill, which also switches to the bitmap kind;
    // the width of 8 identifies the picture.
    EXPECT_EQ(old->FillColor()->Kind(), cskBitmap);
    EXPECT_EQ(old->FillColor()->ImageData()->Picture()->Graphic()->Width(), 8);
    EXPECT_TRUE(old->EllipseClip());
    EXPECT_EQ(old->CenterRadius(), 50);

    // A copy keeps its own face.
    TFaceInfo other;
    other.FaceShape = fsEllipse;
    TLOBackImage copy(nullptr);
    // The face is set before Assign, so an Assign that copied faces would replace the ellipse with
    // the round rectangle.
    copy.SetFaceInfo(&other);
    copy.Assign(b.get());
    EXPECT_EQ(copy.GetFaceInfo()->FaceShape, fsEllipse);
    EXPECT_EQ(copy.FrameWidth(), 30);
}

TEST(CalendarObjects, MonthData) {
    TLOCalendarBackGrnd bg(nullptr);
    auto* cal = GetDOInterface<IDOCalendarBackGrnd>(&bg);
    ASSERT_TRUE(cal);
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(cal->GetColor(n), TColor(0x00FFFF));
        EXPECT_EQ(cal->GetPictureID(n), n);
    }
    EXPECT_EQ(cal->GetBgStyle(), cobgsColor);
    EXPECT_EQ(cal->GetMonth(), 1);
    int changes = 0;
    bg.OnModify = [&](TObject*) { ++changes; };
    // Months run from 1 to 12. Outside that range the getters return clNone and 0, and the setters
    // do nothing, not even report a change.
    for (int n : {0, 13, -1}) {
        EXPECT_EQ(cal->GetColor(n), clNone);
        EXPECT_EQ(cal->GetPictureID(n), 0);
        cal->SetColor(n, clRed);
        cal->SetPictureID(n, 5);
    }
    EXPECT_EQ(changes, 0);
    cal->SetColor(4, clRed);
    cal->SetBgStyle(cobgsPicture);
    cal->SetMonth(7);
    // One notification for each of the three setters.
    EXPECT_EQ(changes, 3);
    // The month data alone does not change what is painted.
    SetSolid(bg.FillColor(), clLime);
    bg.SetLogBounds(TRect{0, 0, 50, 50});
    TFaceInfo f;
    f.FaceRect = TRect{0, 0, 50, 50};
    bg.SetFaceInfo(&f);
    EXPECT_EQ(PaintOnImage(&bg, 50, 50).pixelColor(25, 25), QColor(Qt::green));

    // The callback: another object with the same code is ignored.
    static int a, b;
    // Without captures the lambda converts to a plain function pointer, so both callbacks share
    // their code and differ only in Data. The first one stays, and only it counts as a change.
    auto code = [](void*, int, TPictureEx*) {};
    changes = 0;
    cal->SetFuncGetBGPic(TGetBGPicFunc{code, &a});
    cal->SetFuncGetBGPic(TGetBGPicFunc{code, &b});
    EXPECT_EQ(cal->GetFuncGetBGPic().Data, &a);
    EXPECT_EQ(changes, 1);

    TLOCalendarPhoto photo(nullptr);
    auto* ph = GetDOInterface<IDOCalendarPhoto>(&photo);
    ASSERT_TRUE(ph);
    ph->SetMonthOffset(2);
    EXPECT_EQ(photo.MonthOffset(), 2);
    // The interface is found through a base class pointer too, so the lookup follows the object's
    // real class; a plain image has none.
    EXPECT_EQ(GetDOInterface<IDOCalendarPhoto>(static_cast<TLOImage*>(&photo)), ph);
    TLOImage plain(nullptr);
    EXPECT_EQ(GetDOInterface<IDOCalendarPhoto>(&plain), nullptr);
}

TEST(CalendarObjects, StreamsWithOlderKeysAndTheCallbackSkipped) {
    test::RegisterObjectsOnce();
    TLOCalendarBackGrnd bg(nullptr);
    bg.SetColor(12, clBlue);
    bg.SetPictureID(3, 99);
    bg.SetMonth(5);
    bg.SetTiling(true);
    // A callback is set so that its absence from the stream means it was left out, not that it was
    // empty.
    bg.SetFuncGetBGPic(TGetBGPicFunc{[](void*, int, TPictureEx*) {}, nullptr});
    std::string bytes;
    auto back = test::RoundTrip(&bg, &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetColor(12), clBlue);
    EXPECT_EQ(back->GetPictureID(3), 99);
    EXPECT_EQ(back->GetMonth(), 5);
    EXPECT_TRUE(back->GetTiling());
    EXPECT_EQ(back->GetFuncGetBGPic().Code, nullptr);
    EXPECT_EQ(bytes.find("FuncGetBGPic"), std::string::npos);
    // The length byte 0x0b is 11, the length of "PictureID_1"; "PictureID_10" has 12 and cannot
    // match.
    EXPECT_NE(bytes.find("\x0bPictureID_1"), std::string::npos);

    // Older streams: "SeqNo" for the month offset; any value for the callback is skipped.
    auto photo = test::ReadBytes<TLOCalendarPhoto>(test::HandStream("TLOCalendarPhoto", [](TWriter& w) {
        w.WritePropName("SeqNo");
        w.WriteInteger(3);
    }));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->MonthOffset(), 3);
    // The old key is accepted on reading only; writing uses the new name.
    const std::string again = test::StreamBytes(photo.get());
    EXPECT_EQ(again.find("SeqNo"), std::string::npos);
    EXPECT_NE(again.find("MonthOffset"), std::string::npos);

    for (int kind = 0; kind < 3; ++kind) {
        auto c =
            test::ReadBytes<TLOCalendarBackGrnd>(test::HandStream("TLOCalendarBackGrnd", [kind](TWriter& w) {
                w.WritePropName("FuncGetBGPic");
                if (kind == 0) w.WriteIdent("frmWizard.GetPicture");
                if (kind == 1) w.WriteInteger(123456);
                if (kind == 2) w.WriteString("anything");
                // Month comes after the callback on purpose: it reads as 9 only if the reader
                // skipped exactly one value, whether identifier, integer or string.
                w.WritePropName("Month");
                w.WriteInteger(9);
            }));
        ASSERT_TRUE(c) << kind;
        EXPECT_EQ(c->GetMonth(), 9);
        EXPECT_EQ(c->GetFuncGetBGPic().Code, nullptr);
    }
}

} // namespace
} // namespace pemtrix
