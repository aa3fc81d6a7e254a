// The routines on drawing objects: keeping centres inside a frame, mapping between frames, picture
// sizes, fitting new objects into the page, rendering faces and thumbnails, and the two painting
// aids.
#include "document/UDOFunc.h"

#include "doshapes.h"
#include "platform/graphics/Bitmap.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

using test::AddShape;
using test::TTestShape;

// A drawing object without any capability interface.
class TPlainObject : public TLabelObject {
    PEMTRIX_CLASS(TPlainObject, TLabelObject)
public:
    explicit TPlainObject(TComponent* AOwner) : TLabelObject(AOwner) {}
    bool HitTest(const TPoint&) override { return false; }
    void GetLogBounds(TRect& R) override { R = TRect{-500, -500, -400, -400}; }
};

TEST(UDOFunc, CentresAreKeptTenUnitsInsideTheFrame) {
    const TRect frame{0, 0, 200, 100};
    // A 20 x 20 shape at (x, y); its centre is (x + 10, y + 10).
    struct Case {
        int X, Y;
        TRect After;
    } cases[] = {
        {0, 40, {0, 40, 20, 60}},      // centre exactly 10 inside on the left: stays
        {-1, 40, {0, 40, 20, 60}},     // 9 inside: moved by 1
        {-30, 40, {0, 40, 20, 60}},    // outside: back to 10 inside
        {180, 40, {180, 40, 200, 60}}, // centre at Right - 10: stays
        {181, 40, {180, 40, 200, 60}}, // one unit too far right
        {50, -3, {50, 0, 70, 20}},     // top
        {50, 84, {50, 80, 70, 100}},   // bottom
        {-40, 300, {0, 80, 20, 100}},  // both axes at once
    };
    TDOList list;
    std::vector<std::unique_ptr<TTestShape>> shapes;
    for (const Case& c : cases) {
        shapes.push_back(std::make_unique<TTestShape>(nullptr));
        shapes.back()->SetLogBounds(TRect{c.X, c.Y, c.X + 20, c.Y + 20});
        list.Add(shapes.back().get());
    }
    TPlainObject plain(nullptr); // answers no bounds interface: skipped
    list.Add(&plain);
    KeepObjectsInRect(list, frame);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shapes[i]->LogRect(), cases[i].After) << "shape at " << cases[i].X << ", " << cases[i].Y;
    EXPECT_EQ(OffsetToKeepCenterInside(TRect{-1, 40, 19, 60}, frame), (TPoint{1, 0}));
}

TEST(UDOFunc, MapObjectsBetweenFrames) {
    struct Case {
        const char* Name;
        TRect Old, New, Before, After;
    } cases[] = {
        // x' = 50 + 10 * 200 / 100, y' = 20 + 10 * 50 / 100 ...
        {"scaled and moved", {0, 0, 100, 100}, {50, 20, 250, 70}, {10, 10, 30, 50}, {70, 25, 110, 45}},
        {"equal frames", {0, 0, 100, 100}, {0, 0, 100, 100}, {10, 10, 30, 50}, {10, 10, 30, 50}},
        // An old frame without width cannot scale x: the shape only moves by the frames' offset.
        {"old frame without width", {10, 0, 10, 100}, {30, 0, 60, 200}, {10, 10, 30, 50}, {30, 20, 50, 100}},
        {"old frame without height", {0, 5, 100, 5}, {0, 0, 50, 40}, {10, 10, 30, 50}, {5, 5, 15, 45}},
    };
    for (const Case& c : cases) {
        TTestShape s(nullptr);
        s.SetLogBounds(c.Before);
        TDOList list;
        list.Add(&s);
        MapObjectsToRect(list, c.Old, c.New);
        EXPECT_EQ(s.LogRect(), c.After) << c.Name;
    }
}

TEST(UDOFunc, GraphicLogicalSizeAt180Dpi) {
    struct Case {
        int W, H, LogW, LogH;
    } cases[] = {
        {10, 10, 30, 30},     // 14.1 raised to the minimum
        {100, 100, 141, 141}, // 141.1
        {180, 360, 254, 508}, // one and two inches
        {1, 90, 30, 127},     // 127 exactly
        {1000, 1, 1411, 30},  // 1411.1
    };
    for (const Case& c : cases) {
        TBitmap b;
        b.SetSize(c.W, c.H);
        const TSize s = GraphicLogSize(&b);
        EXPECT_EQ(s.cx, c.LogW) << c.W << " x " << c.H;
        EXPECT_EQ(s.cy, c.LogH) << c.W << " x " << c.H;
    }
}

TEST(UDOFunc, NewObjectsFitThePageAndSitInTheVisibleMiddle) {
    QWidget view;
    view.resize(400, 300);
    TDrawSite site(nullptr, &view);
    test::UsePixelUnits(site);
    site.SetLogSize(1000, 800);
    site.move(-100, -50); // scrolled: the visible middle is (300, 200) of the page
    ASSERT_EQ(site.width(), 1000);

    struct Case {
        const char* Name;
        bool Aspect;
        TRect Before, After;
    } cases[] = {
        // 2000 x 1000 keeps 2:1 in the 1000 x 800 page: 1000 x 500, then centred on (300, 200).
        {"picture twice the page width", true, {0, 0, 2000, 1000}, {-200, -50, 800, 450}},
        {"picture that fits", true, {600, 600, 700, 650}, {250, 175, 350, 225}},
        // Without the aspect each side is cut to the page.
        {"shape wider than the page", false, {10, 20, 1510, 120}, {-200, 150, 800, 250}},
        {"shape taller than the page", false, {0, 0, 100, 900}, {250, -200, 350, 600}},
    };
    for (const Case& c : cases) {
        TTestShape s(nullptr);
        s.Aspect = c.Aspect;
        s.SetLogBounds(c.Before);
        FitObjectToSite(&s, &site);
        EXPECT_EQ(s.LogRect(), c.After) << c.Name;
    }

    // A site without a parent centres on its own middle.
    TDrawSite alone(nullptr);
    test::UsePixelUnits(alone);
    alone.SetLogSize(1000, 800);
    TTestShape s(nullptr);
    s.SetLogBounds(TRect{0, 0, 100, 100});
    FitObjectToSite(&s, &alone);
    EXPECT_EQ(s.LogRect(), (TRect{450, 350, 550, 450}));
}

TEST(UDOFunc, ReverseList) {
    TTestShape a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    for (int n : {0, 1, 3, 4}) {
        TDrawObject* objs[] = {&a, &b, &c, &d};
        TDOList list;
        for (int i = 0; i < n; ++i) list.Add(objs[i]);
        ReverseDOList(list);
        ASSERT_EQ(list.Count(), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(list.Items(i), objs[n - 1 - i]) << n << " items, index " << i;
    }
}

// One inch square face at 96 dpi: 96 x 96 pixels at 100 %.
struct InchFace : TFaceInfo {
    explicit InchFace(TFaceShape Shape, int Margin = 0) { Set(*this, Shape, Margin); }
    static void Set(TFaceInfo& f, TFaceShape Shape, int Margin) {
        f.FaceRect = TRect{300, 200, 300 + 254, 200 + 254};
        f.FaceShape = Shape;
        f.FaceMargin = Margin;
        f.CutCenter = 100;
    }
};

TOwnedDOList OwnedShapes(std::initializer_list<std::pair<TRect, TColor>> shapes, int* destroyed = nullptr) {
    TOwnedDOList list;
    for (const auto& [r, fill] : shapes) {
        auto s = std::make_unique<TTestShape>(nullptr);
        s->SetLogBounds(r);
        s->Fill = fill;
        s->Destroyed = destroyed;
        list.push_back(std::move(s));
    }
    return list;
}

TEST(UDOFunc, RenderFaceDrawsTheObjectsRelativeToThePrintRectangle) {
    int destroyed = 0;
    TBitmap bmp;
    // The left half red; logical 127 is pixel 48.
    RenderFaceToBitmap(InchFace(fsRect), OwnedShapes({{{0, 0, 127, 254}, clRed}}, &destroyed), &bmp, 100);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    ASSERT_EQ(bmp.Width(), 96);
    ASSERT_EQ(bmp.Height(), 96);
    EXPECT_EQ(bmp.Pixel(0, 0), clRed);
    EXPECT_EQ(bmp.Pixel(47, 95), clRed);
    EXPECT_EQ(bmp.Pixel(49, 0), clWhite);
    EXPECT_EQ(bmp.Pixel(95, 95), clWhite);

    // At 50 % the same page is 48 pixels wide.
    RenderFaceToBitmap(InchFace(fsRect), OwnedShapes({{{0, 0, 127, 254}, clBlue}}), &bmp, 50);
    ASSERT_EQ(bmp.Width(), 48);
    EXPECT_EQ(bmp.Pixel(20, 20), clBlue);
    EXPECT_EQ(bmp.Pixel(30, 20), clWhite);
}

TEST(UDOFunc, RenderFaceClearsOutsideTheFaceAndInsideItsHole) {
    struct Case {
        const char* Name;
        TFaceShape Shape;
        int Margin;
        TPoint Red, White;
    } cases[] = {
        {"ellipse: the corners go", fsEllipse, 0, {48, 5}, {3, 3}},
        {"doughnut: the hole goes", fsDoughnut, 0, {48, 10}, {48, 48}},
        // A bleed of 127 makes the print area twice the face; a rectangle clears nothing of it.
        {"bleed", fsRect, 127, {2, 2}, {-1, -1}},
    };
    for (const Case& c : cases) {
        const InchFace face(c.Shape, c.Margin);
        const TRect pr = face.GetPrintRect();
        TBitmap bmp;
        RenderFaceToBitmap(face, OwnedShapes({{{0, 0, pr.Width(), pr.Height()}, clRed}}), &bmp, 100);
        EXPECT_EQ(bmp.Pixel(c.Red.X, c.Red.Y), clRed) << c.Name;
        if (c.White.X >= 0) {
            EXPECT_EQ(bmp.Pixel(c.White.X, c.White.Y), clWhite) << c.Name;
        }
    }
}

TEST(UDOFunc, RenderFaceWithoutObjectsIsWhiteAndFreesObjectsWhenPaintingFails) {
    TBitmap bmp;
    bmp.SetSize(3, 3); // black
    RenderFaceToBitmap(InchFace(fsRect), {}, &bmp, 100);
    ASSERT_EQ(bmp.Width(), 96);
    ASSERT_EQ(bmp.Height(), 96);
    for (int y = 0; y < 96; y += 5)
        for (int x = 0; x < 96; x += 5) ASSERT_EQ(bmp.Pixel(x, y), clWhite) << x << ", " << y;

    int destroyed = 0;
    auto objects = OwnedShapes({{{0, 0, 50, 50}, clRed}, {{0, 0, 50, 50}, clRed}}, &destroyed);
    static_cast<TTestShape*>(objects[1].get())->Fail = true;
    // Painting for another canvas passes the failure on.
    EXPECT_THROW(RenderFaceToBitmap(InchFace(fsRect), std::move(objects), &bmp, 100), Exception);
    EXPECT_EQ(destroyed, 2);
}

// Resampling may shift a channel by a step or two.
bool Near(TColor a, TColor b) {
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

TEST(UDOFunc, ThumbnailScaleAndThumbnail) {
    TFaceInfo wide;
    wide.FaceRect = TRect{0, 0, 2540, 1270}; // 10 x 5 inches: 960 x 480 pixels at 100 %
    struct Case {
        int W, H, Oversample, Scale;
    } cases[] = {
        {200, 200, 200, 42},                     // fitted 200 wide; 200 * 200 * 254 / (2540 * 96) = 41.7
        {200, 200, 100, 21},   {200, 200, 1, 1}, // 0.2 would give no picture at all
        {200, 200, 5000, 100},                   // never above full size
        {0, 0, 200, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailScale(wide, c.W, c.H, c.Oversample), c.Scale)
            << c.W << " x " << c.H << " at " << c.Oversample;
    TFaceInfo empty;
    EXPECT_EQ(ThumbnailScale(empty, 200, 200, 200), 1);

    // The right half blue: the 200 x 100 thumbnail shows blue on the right only.
    TBitmap thumb;
    RenderFaceThumbnail(wide, OwnedShapes({{{1270, 0, 2540, 1270}, clBlue}}), &thumb, 200, 200, 200);
    ASSERT_EQ(thumb.Width(), 200);
    ASSERT_EQ(thumb.Height(), 100);
    EXPECT_EQ(thumb.PixelFormat(), pf24bit);
    EXPECT_PRED2(Near, thumb.Pixel(150, 50), clBlue);
    EXPECT_PRED2(Near, thumb.Pixel(50, 50), clWhite);

    RenderFaceThumbnail(wide, {}, &thumb, 200, 200, -1);
    EXPECT_EQ(thumb.Width(), 200);
    EXPECT_EQ(thumb.Height(), 100);
    EXPECT_PRED2(Near, thumb.Pixel(100, 50), clWhite);
}

TEST(UDOFunc, MinimumVisibleWidthAndHitTestBitmap) {
    TDrawSite site(nullptr);
    site.Scaler()->SetUnitDPI(254); // a pixel is 2.6 units at 96 dpi
    site.SetLogSize(1000, 1000);
    auto* on = AddShape(site, TRect{0, 0, 10, 10});
    TTestShape off(nullptr);
    EXPECT_EQ(MinVisibleWidth(on, 3), 5); // two pixels: 5.3 units
    EXPECT_EQ(MinVisibleWidth(on, 8), 8);
    EXPECT_EQ(MinVisibleWidth(&off, 3), 3);

    TBitmap bmp;
    bmp.SetSize(4, 4); // black, as left by an earlier hit
    PrepareHitTestBitmap(&site, &bmp, TPoint{50, 50}, 2);
    ASSERT_EQ(bmp.Width(), 1);
    ASSERT_EQ(bmp.Height(), 1);
    EXPECT_EQ(bmp.Pixel(0, 0), clWhite);
    EXPECT_EQ(bmp.Canvas()->Pen()->Width(), 5); // 2 + one pixel (2.6 units)
    EXPECT_EQ(bmp.Canvas()->Pen()->Style(), TPenStyle::psInsideFrame);
    // The frame of a rectangle whose left edge runs through x 48..52 hits (50, 50); one that
    // encloses the point with its frame elsewhere does not.
    bmp.Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    bmp.Canvas()->Rectangle(48, 0, 100, 100);
    EXPECT_EQ(bmp.Pixel(0, 0), clBlack);
    PrepareHitTestBitmap(&site, &bmp, TPoint{50, 50}, 2);
    bmp.Canvas()->Brush()->SetStyle(TBrushStyle::bsClear);
    bmp.Canvas()->Rectangle(30, 30, 80, 80);
    EXPECT_EQ(bmp.Pixel(0, 0), clWhite);

    PrepareHitTestBitmap(nullptr, &bmp, TPoint{0, 0}, 4);
    EXPECT_EQ(bmp.Canvas()->Pen()->Width(), 7);
}

} // namespace
} // namespace pemtrix
