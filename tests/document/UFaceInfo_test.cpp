// Face outlines: derived rectangles, legacy face types, drawing and regions (the barrel included).
#include "document/UFaceInfo.h"

#include "document/UStroke.h"
#include "geomtest.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace pemtrix {
namespace {

int64_t Area(const TRegion& r) {
    int64_t a = 0;
    for (const TRect& rc : r.Rects()) a += int64_t(rc.Width()) * rc.Height();
    return a;
}

std::unique_ptr<TFaceInfo> Face(TFaceShape shape, TRect r, int margin = 0) {
    auto f = std::make_unique<TFaceInfo>();
    f->FaceShape = shape;
    f->FaceRect = r;
    f->FaceMargin = margin;
    return f;
}

TEST(UFaceInfo, DefaultsAndDerivedRectangles) {
    {
        TFaceInfo d;
        EXPECT_EQ(d.CutCenter, 410);
        EXPECT_EQ(d.RoundSize, 100);
        EXPECT_EQ(d.FaceShape, fsRect);
    }
    auto f = Face(fsDoughnut, TRect{0, 0, 1200, 1200}, 20);
    EXPECT_EQ(f->GetPrintRect(), (TRect{-20, -20, 1220, 1220}));
    EXPECT_EQ(f->GetHoleRect(), (TRect{395, 395, 805, 805}));
    EXPECT_EQ(f->GetPrintHoleRect(), (TRect{415, 415, 785, 785}));
    f->SetPrintRect(TRect{100, 100, 500, 300});
    EXPECT_EQ(f->FaceRect, (TRect{120, 120, 480, 280}));
    // Truncating division places an odd remainder toward the top-left.
    f = Face(fsDoughnut, TRect{0, 0, 1001, 1001});
    EXPECT_EQ(f->GetHoleRect(), (TRect{295, 295, 705, 705}));
}

TEST(UFaceInfo, ShapeFlagsCaptionsAndLegacyTypes) {
    const bool hole[6] = {false, true, false, false, true, true};
    const bool round[6] = {false, false, false, true, true, false};
    for (int s = 0; s < 6; ++s) {
        TFaceInfo f;
        f.FaceShape = static_cast<TFaceShape>(s);
        EXPECT_EQ(f.HasHole(), hole[s]) << s;
        EXPECT_EQ(f.HasRoundCorners(), round[s]) << s;
    }
    EXPECT_EQ(TFaceInfo::GetShapeCaptions(), "角ラベル,CDラベル,丸ラベル,角丸ラベル,名刺CDラベル,樽CDラベル");
    struct Case {
        int type;
        TFaceShape shape;
        const char* purpose;
    };
    const Case cases[] = {{0, fsRect, ""},           {1, fsDoughnut, "CD"},   {2, fsRect, "CDCover"},
                          {3, fsRect, "CDCaseTray"}, {4, fsRect, "MOSquare"}, {5, fsRect, "MOSquare"},
                          {6, fsEllipse, ""},        {7, fsRoundRect, ""}};
    for (const Case& c : cases) {
        TFaceInfo f;
        f.FaceShape = fsBarrelCD;
        f.FacePurpose = "x";
        f.SetFaceType(c.type);
        EXPECT_EQ(f.FaceShape, c.shape) << c.type;
        EXPECT_EQ(f.FacePurpose, c.purpose) << c.type;
    }
    TFaceInfo f;
    f.FaceShape = fsRectCD;
    f.FacePurpose = "keep";
    f.SetFaceType(8);
    f.SetFaceType(-1);
    EXPECT_EQ(f.FaceShape, fsRectCD);
    EXPECT_EQ(f.FacePurpose, "keep");
}

TEST(UFaceInfo, AssignCopiesAllFieldsAndRefusesForeignTargets) {
    auto a = Face(fsRectCD, TRect{1, 2, 3, 4}, 5);
    a->CutCenter = 6;
    a->RoundSize = 7;
    a->FacePurpose = "CD";
    TFaceInfo b;
    b.Assign(a.get());
    EXPECT_EQ(b.FaceRect, a->FaceRect);
    EXPECT_EQ(b.CutCenter, 6);
    EXPECT_EQ(b.FaceShape, fsRectCD);
    EXPECT_EQ(b.FacePurpose, "CD");
    EXPECT_EQ(b.FaceMargin, 5);
    EXPECT_EQ(b.RoundSize, 7);
    TStroke s;
    EXPECT_THROW(s.TPersistent::Assign(a.get()), EConvertError);
}

TEST(UFaceInfo, RegionsInLogicalAndDeviceUnits) {
    auto f = Face(fsRoundRect, TRect{0, 0, 1000, 1000});
    EXPECT_EQ(f->CreateRegion(nullptr, true), TRegion::RoundRect(TRect{0, 0, 1000, 1000}, 100, 100));
    // On a canvas that maps 10 logical units to one pixel the corners scale too.
    QImage img(200, 200, QImage::Format_RGB32);
    TCanvas c(&img);
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(10, 10);
    c.SetViewportExt(1, 1);
    c.SetViewportOrg(5, 7);
    EXPECT_EQ(f->CreateRegion(&c, true), TRegion::RoundRect(TRect{5, 7, 105, 107}, 10, 10));

    // A CD face: the print hole is cut out only when asked.
    f = Face(fsDoughnut, TRect{0, 0, 1200, 1200}, 20);
    const TRegion with = f->CreateRegion(nullptr, true), without = f->CreateRegion(nullptr, false);
    EXPECT_TRUE(without.Contains(600, 600));
    EXPECT_FALSE(with.Contains(600, 600));
    EXPECT_TRUE(with.Contains(600, 400)); // between the print hole (415..785) and the hole
    EXPECT_EQ(without, TRegion::Elliptic(TRect{-20, -20, 1220, 1220}));
    EXPECT_EQ(Face(fsRect, TRect{0, 0, 10, 20})->CreateRegion(nullptr, true), TRegion::Rect(0, 0, 10, 20));
    EXPECT_TRUE(Face(fsEllipse, TRect{0, 0, 0, 0})->CreateRegion(nullptr, true).IsEmpty());
}

TEST(UFaceInfo, BarrelOutline) {
    // 1200 x 1000: f = sqrt(600^2 - 500^2) = 331.66, caps left and right of depth about 268.
    auto f = Face(fsBarrelCD, TRect{0, 0, 1200, 1000});
    const auto p = test::RecordPath([&](TCanvas* c) { TFaceInfo::AddBarrelPath(c, f->FaceRect); });
    ASSERT_FALSE(p.Points.empty());
    // E.Left = Round(268.34); the arc starts on the circle through the cap's points (truncated).
    EXPECT_LE(test::Dist(p.Points[0], 268, 1000), 1.5);
    int moves = 0;
    for (uint8_t t : p.Types) moves += t == PT_MOVETO;
    EXPECT_EQ(moves, 1); // one figure: the second cap continues it
    // The caps are arcs of the disc of diameter 1200 (2-degree steps, so many points).
    EXPECT_GT(p.Points.size(), 40u);
    for (const TPoint& q : p.Points) EXPECT_LE(test::Dist(q, 600, 500), 601.0);
    const TRegion rgn = f->CreateRegion(nullptr, true);
    EXPECT_TRUE(rgn.Contains(5, 500));
    EXPECT_TRUE(rgn.Contains(1195, 500));
    EXPECT_TRUE(rgn.Contains(600, 2));
    EXPECT_FALSE(rgn.Contains(5, 5));     // outside the disc
    EXPECT_FALSE(rgn.Contains(600, 500)); // the hole
    EXPECT_TRUE(Face(fsBarrelCD, f->FaceRect)->CreateRegion(nullptr, false).Contains(600, 500));

    // Ties round to even: 225 x 63 gives f = 108 and cx = 112.5, so E runs from 4 to 220 (not 5 to
    // 221); the caps are shallow, so they are quadratics that start on their first point.
    const auto tie = test::RecordPath([](TCanvas* c) { TFaceInfo::AddBarrelPath(c, TRect{0, 0, 225, 63}); });
    ASSERT_EQ(tie.Points.size(), 18u);
    EXPECT_EQ(tie.Points[0], (TPoint{4, 63}));
    EXPECT_EQ(tie.Points[9], (TPoint{220, 0}));
    EXPECT_EQ(tie.Types[9], PT_LINETO);

    // A square barrel is the full circle of its rectangle.
    const TRegion circle = Face(fsBarrelCD, TRect{0, 0, 1000, 1000})->CreateRegion(nullptr, false);
    const TRegion ref = TRegion::Elliptic(TRect{0, 0, 1000, 1000});
    TRegion diff;
    diff.Combine(circle, ref, RGN_XOR);
    EXPECT_LT(Area(diff), Area(ref) / 100);
}

TEST(UFaceInfo, DrawingOutlinesEdgesAndTheCross) {
    QImage img(300, 300, QImage::Format_RGB32);
    auto blank = [&] {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) return false;
        return true;
    };
    TCanvas c(&img);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    for (int s = 0; s < 6; ++s) {
        img.fill(Qt::white);
        auto f = Face(static_cast<TFaceShape>(s), TRect{20, 20, 280, 260});
        f->CutCenter = 60;
        f->DrawFaceEdge(&c, false); // no margin: nothing
        c.ReleaseHandle();
        EXPECT_TRUE(blank()) << s;
        f->FaceMargin = 5;
        f->DrawFaceEdge(&c, false);
        c.ReleaseHandle();
        EXPECT_FALSE(blank()) << s;
    }
    // The print outline of a CD face moved to the origin, with the cross at the hole's centre.
    img.fill(Qt::white);
    auto f = Face(fsDoughnut, TRect{110, 110, 350, 350}, 10);
    f->CutCenter = 80;
    f->DrawPrintOutline(&c, true, true);
    c.ReleaseHandle();
    // Print rectangle (100,100)-(360,360) moved to (0,0): hole (90,90)-(170,170) less the margin.
    EXPECT_EQ(img.pixel(130, 100), qRgb(0, 0, 0)); // the cross, 30 above the centre
    EXPECT_EQ(img.pixel(100, 130), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(130, 0), qRgb(0, 0, 0)); // the outline's top
    EXPECT_EQ(img.pixel(115, 115), qRgb(255, 255, 255));
}

} // namespace
} // namespace pemtrix
