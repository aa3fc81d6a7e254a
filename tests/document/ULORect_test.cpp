// Rectangles and ellipses: the inside and the exact frame ring, turned outlines, rounded corners,
// the frame's minimum width on a zoomed-out site, hit tests, sizes, and stream round trips with
// the old "Round" key.
#include "document/UDrawSite.h"
#include "document/objects/ULOCircle.h"
#include "document/objects/ULORect.h"
#include "doshapes.h"
#include "objtest.h"
#include "platform/streaming/ComponentStream.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::SetSolid;

template <class T = TLORect> std::unique_ptr<T> Shape(const TRect& R, int Frame, bool Inside = true) {
    auto r = std::make_unique<T>(nullptr);
    r->SetLogBounds(R);
    r->SetFrameWidth(Frame);
    r->SetFillInside(Inside);
    SetSolid(r->FillColor(), clRed);
    SetSolid(r->FrameColor(), clBlue);
    return r;
}

QColor At(const QImage& I, int X, int Y) {
    return I.pixelColor(X, Y);
}

TEST(RectObject, FrameRingIsHalfOutsideAndTheRestInside) {
    // Frame w: w div 2 outside each edge, w - w div 2 inside; the inside fills the rest.
    for (int w : {10, 7, 1}) {
        auto r = Shape(TRect{100, 100, 200, 160}, w);
        const QImage img = PaintOnImage(r.get(), 300, 260);
        const int out = w / 2, in = w - w / 2;
        SCOPED_TRACE(w);
        EXPECT_EQ(At(img, 100 - out - 1, 130), QColor(Qt::white));
        EXPECT_EQ(At(img, 100 - out, 130), QColor(Qt::blue));
        EXPECT_EQ(At(img, 100 + in - 1, 130), QColor(Qt::blue));
        EXPECT_EQ(At(img, 100 + in, 130), QColor(Qt::red));
        EXPECT_EQ(At(img, 200 - out - 1, 130), QColor(Qt::red));
        EXPECT_EQ(At(img, 200 - out, 130), QColor(Qt::blue));
        EXPECT_EQ(At(img, 200 + in - 1, 130), QColor(Qt::blue));
        EXPECT_EQ(At(img, 200 + in, 130), QColor(Qt::white));
        EXPECT_EQ(At(img, 150, 100 - out), QColor(Qt::blue));
        EXPECT_EQ(At(img, 150, 160 + in), QColor(Qt::white));
        // Sharp corners: the corner pixel of the ring is frame.
        EXPECT_EQ(At(img, 100 - out, 100 - out), QColor(Qt::blue));
    }
}

TEST(RectObject, InsideOnlyWhenAskedAndRoomIsLeft) {
    struct Case {
        TRect R;
        int Frame;
        bool Inside;
        QColor Centre;
    } cases[] = {
        {{10, 10, 90, 90}, 4, true, Qt::red},     {{10, 10, 90, 90}, 4, false, Qt::white},
        {{10, 10, 30, 90}, 20, true, Qt::blue},   // the frame is as wide as the rectangle
        {{10, 10, 90, 90}, 0, true, Qt::red},     // no frame
        {{10, 10, 90, 90}, -3, false, Qt::white}, // a negative frame paints nothing
    };
    for (const Case& c : cases) {
        auto r = Shape(c.R, c.Frame, c.Inside);
        const QImage img = PaintOnImage(r.get(), 100, 100);
        const TPoint m{(c.R.Left + c.R.Right) / 2, (c.R.Top + c.R.Bottom) / 2};
        EXPECT_EQ(At(img, m.X, m.Y), c.Centre) << c.Frame;
        if (c.Frame <= 0)
            EXPECT_EQ(At(img, c.R.Left, c.R.Top), c.Inside ? QColor(Qt::red) : QColor(Qt::white));
    }
}

TEST(RectObject, TurnedRoundedAndElliptic) {
    // A square turned by 45 degrees: its old corners are empty, the diamond's tips are filled.
    auto r = Shape(TRect{100, 100, 200, 200}, 0);
    r->SetAngle(45);
    TRect b;
    r->GetLogBounds(b);
    EXPECT_NEAR(b.Left, 150 - 71, 1);
    EXPECT_NEAR(b.Right, 150 + 71, 1);
    const QImage turned = PaintOnImage(r.get(), 300, 300);
    EXPECT_EQ(At(turned, 103, 103), QColor(Qt::white));
    EXPECT_EQ(At(turned, 150, 82), QColor(Qt::red));
    EXPECT_EQ(At(turned, 82, 150), QColor(Qt::red));
    EXPECT_FALSE(r->HitTest(TPoint{103, 103}));
    EXPECT_TRUE(r->HitTest(TPoint{150, 82}));

    // Rounded corners of diameter min(300, 120) div 3 = 40.
    auto rr = Shape(TRect{0, 0, 300, 120}, 0);
    rr->SetRoundRect(true);
    TStroke expected;
    expected.SetRoundRect(TRect{0, 0, 300, 120}, 40);
    ASSERT_EQ(rr->GetStroke()->GetCount(), expected.GetCount());
    for (int i = 0; i < expected.GetCount(); ++i)
        EXPECT_EQ(*rr->GetStroke()->GetPoints(i), *expected.GetPoints(i));
    const QImage round = PaintOnImage(rr.get(), 310, 130);
    EXPECT_EQ(At(round, 1, 1), QColor(Qt::white));
    EXPECT_EQ(At(round, 20, 20), QColor(Qt::red));

    // The ellipse: the inside at the centre, the frame on the curve, nothing in the corners.
    auto e = Shape<TLOCircle>(TRect{0, 0, 200, 100}, 6);
    const QImage ell = PaintOnImage(e.get(), 220, 120);
    EXPECT_EQ(At(ell, 100, 50), QColor(Qt::red));
    EXPECT_EQ(At(ell, 100, 1), QColor(Qt::blue));
    EXPECT_EQ(At(ell, 199, 50), QColor(Qt::blue));
    EXPECT_EQ(At(ell, 5, 5), QColor(Qt::white));
    EXPECT_FALSE(e->HitTest(TPoint{5, 5}));
}

TEST(RectObject, ThinFramesStayVisibleOnZoomedOutSitesExceptEllipses) {
    // 0.1 mm units at 96 dpi and 100 %: a frame of one unit is a fraction of a pixel.
    TDrawSite site(nullptr);
    site.SetBorder(false);
    site.Scaler()->SetUnitDPI(254);
    site.SetLogSize(1000, 1000);
    auto* r = Shape(TRect{100, 100, 600, 600}, 1, false).release();
    auto* e = Shape<TLOCircle>(TRect{100, 100, 600, 600}, 1, false).release();
    for (TLORect* s : {static_cast<TLORect*>(r), static_cast<TLORect*>(e)}) {
        s->SetParent(&site);
        QImage img(site.width(), site.height(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            TCanvas c(&img);
            site.DrawTo(&c, TPoint{0, 0}, 100);
            c.ReleaseHandle();
        }
        // Along the middle of the left edge, count the frame's pixels across.
        const int y = img.height() * 35 / 100, xEdge = site.LogToClient(TPoint{100, 0}).X;
        int blue = 0;
        for (int x = xEdge - 4; x <= xEdge + 4; ++x) blue += img.pixelColor(x, y) == QColor(Qt::blue);
        if (s == r)
            EXPECT_GE(blue, 2);
        else
            EXPECT_LE(blue, 1);
        s->SetParent(nullptr);
    }
    delete r;
    delete e;
}

TEST(RectObject, SizesFillInterfaceAndHitArea) {
    auto r = Shape(TRect{0, 0, 100, 100}, 10);
    r->SetEncloseSize(500, 300);
    EXPECT_EQ(r->Width(), 490);
    EXPECT_EQ(r->Height(), 290);
    TRect b;
    r->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{-5, -5, 495, 295}));

    // A turned rectangle scales its own sides so that the bounds get the size.
    r->SetAngle(30);
    r->GetLogBounds(b);
    r->SetEncloseSize(2 * b.Width(), 2 * b.Height());
    EXPECT_EQ(r->Width(), 980);
    EXPECT_EQ(r->Height(), 580);

    auto* fill = GetDOInterface<IDOFill>(r.get());
    ASSERT_TRUE(fill);
    EXPECT_FALSE(fill->GetTransparent());
    fill->SetTransparent(true);
    EXPECT_FALSE(r->FillInside());
    EXPECT_EQ(GetDOInterface<IDOPenColor>(r.get())->GetPenColor(), r->FrameColor());

    // Without inside only the frame hits; without a frame the whole shape hits.
    auto open = Shape(TRect{0, 0, 100, 100}, 4, false);
    EXPECT_TRUE(open->HitTest(TPoint{1, 50}));
    EXPECT_FALSE(open->HitTest(TPoint{50, 50}));
    auto solid = Shape(TRect{0, 0, 100, 100}, 0, false);
    EXPECT_TRUE(solid->HitTest(TPoint{50, 50}));
}

TEST(RectObject, StreamRoundTripAndTheOldRoundKey) {
    auto r = Shape<TLOCircle>(TRect{10, 20, 310, 220}, 12);
    r->SetAngle(-15);
    r->SetRoundRect(true);
    r->FillColor()->SetKind(cskGradation);
    std::string bytes;
    auto back = test::RoundTrip(r.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAngle(), -15);
    EXPECT_TRUE(back->RoundRect());
    EXPECT_EQ(back->FrameWidth(), 12);
    EXPECT_EQ(back->LogRect(), (TRect{10, 20, 310, 220}));
    EXPECT_EQ(back->FillColor()->Kind(), cskGradation);
    EXPECT_EQ(bytes.find("\x05Round"), std::string::npos);

    // An older stream: "Round" instead of "RoundRect".
    auto old = test::ReadBytes<TLORect>(test::HandStream("TLORect", [](TWriter& w) {
        w.WritePropName("Width");
        w.WriteInteger(300);
        w.WritePropName("Round");
        w.WriteBoolean(true);
    }));
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->RoundRect());
    EXPECT_EQ(old->Width(), 300);
}

} // namespace
} // namespace pemtrix
