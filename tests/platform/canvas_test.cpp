// Pixel tests of the canvas on image targets: raster operations, hatches, pens, clipping, mapping,
// paths, block transfers and text.
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <set>

namespace pemtrix {
namespace {

// Defaults to RGB32, the format most of the shape tests draw on. The fill is needed because QImage
// leaves its pixels uninitialised, and the checks below count on white wherever nothing was drawn.
QImage White(int w, int h, QImage::Format f = QImage::Format_RGB32) {
    QImage img(w, h, f);
    img.fill(Qt::white);
    return img;
}

// Masks off the top byte, because pixel() returns alpha as well and opaque black is 0xFF000000.
// Any colour other than pure black counts as not black, including one from an antialiased edge.
bool Black(const QImage& img, int x, int y) {
    return (img.pixel(x, y) & 0xFFFFFF) == 0;
}

// The black pixels of a row as a string of '#' and '.'.
std::string Row(const QImage& img, int y, int x0, int x1) {
    // x1 is exclusive and the string starts at x0, so character i stands for pixel x0 + i.
    // Row(img, 2, 9, 16) gives seven characters, and its second one is pixel 10.
    std::string s;
    for (int x = x0; x < x1; ++x) s += Black(img, x, y) ? '#' : '.';
    return s;
}

// Adds the bool from Black as 0 or 1, which gives an exact area to compare with a computed one.
int CountBlack(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += Black(img, x, y);
    return n;
}

// Paints in RGB32 and converts at the end, since setPixel on an Indexed8 image expects a palette
// index and not a colour. At 40 x 30 the largest channel values are 234, 232 and 204, so no
// channel wraps and neighbouring pixels differ.
QImage Gradient(int w, int h, QImage::Format f) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 6 % 256, y * 8 % 256, (x + y) * 3 % 256));
    return img.convertToFormat(f);
}

// Draws the same overlapping figures twice and expects the first image back. That holds bit by bit
// for the three modes: (d ^ p) ^ p = d, ~(~(d ^ p) ^ p) = d, and ~~d = d. It also needs both
// passes to touch exactly the same pixels, dot pattern included.
TEST(CanvasRop, XorAndNotXorTwiceRestoreEveryFormat) {
    for (TPenMode mode : {TPenMode::pmXor, TPenMode::pmNotXor, TPenMode::pmNot}) {
        for (QImage::Format f :
             {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_RGB888, QImage::Format_Indexed8}) {
            QImage img = Gradient(40, 30, f);
            // A deep copy, so that nothing drawn into img can reach the reference image.
            const QImage before = img.copy();
            TCanvas c(&img);
            c.Pen()->SetMode(mode);
            c.Pen()->SetColor(RGB(0x12, 0x80, 0xFF));
            c.Pen()->SetStyle(TPenStyle::psDot);
            c.Pen()->SetWidth(0);
            // With a clear brush the figures are outlines only and the gaps between the dots leave
            // the destination alone.
            c.Brush()->SetStyle(TBrushStyle::bsClear);
            auto draw = [&] {
                c.Rectangle(3, 4, 30, 25);
                c.MoveTo(0, 0);
                c.LineTo(39, 29);
                c.Ellipse(5, 5, 35, 20);
            };
            draw();
            c.ReleaseHandle();
            // Guards against a false pass: if draw() painted nothing, the comparison after the
            // second pass would hold as well.
            EXPECT_NE(img, before) << int(f);
            // No tool is set again here, so the pen's mode, colour and dot style have to survive
            // ReleaseHandle for the two passes to cancel out.
            draw();
            c.ReleaseHandle();
            EXPECT_EQ(img, before) << int(f);
        }
    }
}

// The low byte pairs 0x33 (00110011) with 0x0F (00001111), so all four combinations of pen bit and
// destination bit occur. For pmXor that byte is 0x3C, and since the pen's middle byte is 0 the
// whole result is 0x3C0F3C. A mode mistaken for another in the table gives a different value.
TEST(CanvasRop, Rop2TruthTables) {
    // Destination 0x0F0F0F and pen 0x330033 per mode; results by the bitwise definition.
    const uint32_t D = 0x0F0F0F, P = 0x330033;
    struct Case {
        TPenMode mode;
        uint32_t expect;
    } cases[] = {
        {TPenMode::pmBlack, 0},
        {TPenMode::pmWhite, 0xFFFFFF},
        {TPenMode::pmNop, D},
        {TPenMode::pmNot, ~D & 0xFFFFFF},
        {TPenMode::pmCopy, P},
        {TPenMode::pmNotCopy, ~P & 0xFFFFFF},
        {TPenMode::pmMerge, P | D},
        {TPenMode::pmMask, P & D},
        {TPenMode::pmXor, P ^ D},
        {TPenMode::pmNotXor, ~(P ^ D) & 0xFFFFFF},
        {TPenMode::pmMaskPenNot, P & ~D & 0xFFFFFF},
        {TPenMode::pmMergeNotPen, (~P | D) & 0xFFFFFF},
    };
    for (const Case& k : cases) {
        // A fresh image for each mode, because the expected values assume the destination is still
        // 0x0F0F0F.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor(0x0F, 0x0F, 0x0F));
        TCanvas c(&img);
        c.Pen()->SetMode(k.mode);
        c.Pen()->SetColor(static_cast<TColor>(P)); // symmetric bytes: same in BGR and RGB order
        c.MoveTo(0, 2);
        c.LineTo(8, 2);
        c.ReleaseHandle();
        EXPECT_EQ(img.pixel(4, 2) & 0xFFFFFF, k.expect) << int(k.mode);
        // The row below the line must keep the destination colour, which shows that the line is
        // one pixel thick and that the mode acts on drawn pixels only.
        EXPECT_EQ(img.pixel(4, 3) & 0xFFFFFF, D) << int(k.mode);
    }
}

// The line from x = 1 to x = 6 must cover pixels 1 to 5. Leaving out the end pixel means that
// joined segments do not paint their common point twice, which matters for the XOR modes.
TEST(CanvasPen, LinesLeaveOutTheirEndPixelAndDotsRepeat) {
    QImage img = White(30, 6);
    TCanvas c(&img);
    c.MoveTo(1, 1);
    c.LineTo(6, 1);
    c.Pen()->SetStyle(TPenStyle::psDot);
    c.MoveTo(0, 3);
    c.LineTo(30, 3);
    c.ReleaseHandle();
    EXPECT_EQ(Row(img, 1, 0, 8), ".#####..");
    // Dotted: dots and gaps of equal length, repeating.
    const std::string dots = Row(img, 3, 0, 30);
    // Collects the distinct lengths of dots and gaps together. A single entry means that all of
    // them are equally long: "###...###..." would give just {3}, while dots of 3 with gaps of 2
    // would give {3, 2}.
    std::set<size_t> runs;
    size_t i = 0;
    while (i < dots.size()) {
        size_t j = i;
        while (j < dots.size() && dots[j] == dots[i]) ++j;
        // The last run is left out, as the end of the row may have cut it short.
        if (j < dots.size()) runs.insert(j - i);
        i = j;
    }
    EXPECT_EQ(dots[0], '#');
    ASSERT_EQ(runs.size(), 1u) << dots;
    // The common length must lie between 1 and 5 pixels, which leaves room for at least three dots
    // in the 30 pixel row.
    EXPECT_GT(*runs.begin(), 0u);
    EXPECT_LT(*runs.begin(), 6u);
}

// Right and bottom are exclusive for an outlined rectangle, and without a pen the figure loses one
// more column and row. The three rectangles lie apart on one image, so each expected row string
// shows a single figure.
TEST(CanvasPen, RectangleEdgesAndInsideFrame) {
    QImage img = White(20, 20);
    TCanvas c(&img);
    c.Brush()->SetColor(clBlack);
    c.Pen()->SetStyle(TPenStyle::psClear);
    c.Rectangle(2, 2, 6, 6); // no pen: one pixel smaller, 3 x 3
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Rectangle(10, 2, 15, 6); // outline covers 10..14 x 2..5
    c.Pen()->SetStyle(TPenStyle::psInsideFrame);
    // A frame of width 3 lies wholly inside the rectangle: rows 10 to 12 and 15 to 17 are solid.
    // Row 13 shows columns 2 to 4 and 9 to 11, with the four columns 5 to 8 left open by the clear
    // brush.
    c.Pen()->SetWidth(3);
    c.Rectangle(2, 10, 12, 18); // stays inside 2..11 x 10..17
    c.ReleaseHandle();
    EXPECT_EQ(Row(img, 2, 0, 8), "..###...");
    EXPECT_EQ(Row(img, 5, 0, 8), "........");
    EXPECT_EQ(Row(img, 2, 9, 16), ".#####.");
    EXPECT_EQ(Row(img, 3, 9, 16), ".#...#.");
    EXPECT_EQ(Row(img, 5, 9, 16), ".#####.");
    EXPECT_EQ(Row(img, 6, 9, 16), ".......");
    EXPECT_EQ(Row(img, 10, 0, 14), "..##########..");
    EXPECT_EQ(Row(img, 13, 0, 14), "..###....###..");
    EXPECT_EQ(Row(img, 17, 0, 14), "..##########..");
    EXPECT_EQ(Row(img, 18, 0, 14), "..............");
}

// Compares every filled pixel with a formula in device coordinates. The pattern repeats every 8
// pixels and is counted from the image's origin, not from the corner of the filled rectangle,
// which starts at device pixel 2.
TEST(CanvasBrush, HatchesAreDevicePatternsAndTransparentGapsKeepTheBackground) {
    struct Case {
        TBrushStyle style;
        // Tells whether the device pixel (x, y) lies on a hatch line. For bsBDiagonal, (7, 0) and
        // (0, 7) are on the line, since both sums are 7 modulo 8.
        std::function<bool(int, int)> on;
    } cases[] = {
        {TBrushStyle::bsHorizontal, [](int, int y) { return y % 8 == 0; }},
        {TBrushStyle::bsVertical, [](int x, int) { return x % 8 == 0; }},
        {TBrushStyle::bsFDiagonal, [](int x, int y) { return x % 8 == y % 8; }},
        {TBrushStyle::bsBDiagonal, [](int x, int y) { return (x + y) % 8 == 7; }},
        {TBrushStyle::bsCross, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
        {TBrushStyle::bsDiagCross, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
    };
    for (const Case& k : cases) {
        QImage img(32, 32, QImage::Format_RGB32);
        img.fill(QColor(0, 255, 0));
        TCanvas c(&img);
        // Under a mapping, the pattern still follows device pixels.
        c.SetMapMode(MM_ANISOTROPIC);
        // One logical unit becomes two pixels. A pattern that followed the mapping would have
        // lines two pixels thick and 16 apart, and the comparison below would fail.
        c.SetWindowExt(1, 1);
        c.SetViewportExt(2, 2);
        c.Brush()->SetStyle(k.style);
        c.Brush()->SetColor(clBlack);
        // A hatched brush leaves the background mode transparent, so the green between the lines
        // has to stay. Without this the gaps would be painted over.
        ASSERT_EQ(c.BkMode(), TRANSPARENT);
        c.FillRect(TRect{1, 1, 15, 15}); // device 2..29
        c.ReleaseHandle();
        for (int y = 2; y < 30; ++y)
            for (int x = 2; x < 30; ++x) {
                const QRgb expect = k.on(x, y) ? qRgb(0, 0, 0) : qRgb(0, 255, 0);
                ASSERT_EQ(img.pixel(x, y), expect) << int(k.style) << " at " << x << "," << y;
            }
        // Columns 1 and 30 lie just outside the fill. Row 8 is itself a hatch line for
        // bsHorizontal and bsCross, so a fill one pixel too wide would show up black here.
        EXPECT_EQ(img.pixel(1, 8), qRgb(0, 255, 0));
        EXPECT_EQ(img.pixel(30, 8), qRgb(0, 255, 0));
    }
    // Opaque background fills the gaps.
    QImage img = White(16, 16);
    TCanvas c(&img);
    c.Brush()->SetStyle(TBrushStyle::bsCross);
    c.Brush()->SetColor(clBlack);
    // Mode and colour of the background are set after the brush, because the brush writes both of
    // them too: its style changes BkMode and its colour changes BkColor. In the opposite order the
    // brush could replace these values.
    c.SetBkMode(OPAQUE);
    c.SetBkColor(clRed);
    c.FillRect(TRect{0, 0, 16, 16});
    c.ReleaseHandle();
    // Pixel (0, 3) is on the vertical line at x = 0, while (3, 3) is on neither line and takes the
    // background colour.
    EXPECT_EQ(img.pixel(0, 3), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(3, 3), qRgb(255, 0, 0));
}

// Builds a clip step by step and checks it through one fill that covers the whole image, so the
// black pixels are exactly the clip.
TEST(CanvasClip, RectanglesRegionsAndPathsCombine) {
    QImage img = White(40, 40);
    TCanvas c(&img);
    c.Brush()->SetColor(clBlack);
    EXPECT_FALSE(c.HasClip());
    c.IntersectClipRect(0, 0, 20, 40); // left half
    c.ExcludeClipRect(5, 5, 10, 10);   // minus a hole
    TRegion extra = CreateRectRgn(30, 30, 35, 35);
    c.ExtSelectClipRgn(&extra, RGN_OR); // plus a square on the right
    TRegion band = CreateRectRgn(0, 0, 40, 32);
    // The order matters. Coming last, the band also cuts the added square from rows 30..34 down to
    // 30..31. Applied before the RGN_OR it would leave all five rows of the square.
    c.ExtSelectClipRgn(&band, RGN_AND); // only the top 32 rows
    c.FillRect(TRect{0, 0, 40, 40});
    c.ReleaseHandle();
    EXPECT_TRUE(Black(img, 0, 0));
    EXPECT_TRUE(Black(img, 19, 31));
    EXPECT_FALSE(Black(img, 20, 0));
    EXPECT_FALSE(Black(img, 7, 7));
    EXPECT_FALSE(Black(img, 0, 32));
    EXPECT_TRUE(Black(img, 32, 31));
    EXPECT_FALSE(Black(img, 32, 32));
    // Left half 20 * 32 = 640, minus the 5 x 5 hole, plus two rows of five pixels from the square:
    // 625.
    EXPECT_EQ(CountBlack(img), 20 * 32 - 25 + 5 * 2);

    // Clip by an elliptic path, intersected, then XOR with a rectangle.
    QImage img2 = White(40, 40);
    TCanvas d(&img2);
    d.Brush()->SetColor(clBlack);
    // Between BeginPath and EndPath the ellipse is recorded and not painted, which is why the
    // corners are still white afterwards.
    d.BeginPath();
    d.Ellipse(0, 0, 40, 40);
    d.EndPath();
    // With no clip set before, RGN_AND leaves the path itself as the clip. Afterwards the canvas
    // is no longer in a path.
    ASSERT_TRUE(d.SelectClipPath(RGN_AND));
    EXPECT_FALSE(d.InPath());
    d.FillRect(TRect{0, 0, 40, 40});
    d.ReleaseHandle();
    EXPECT_TRUE(Black(img2, 20, 20));
    EXPECT_FALSE(Black(img2, 1, 1));
    EXPECT_FALSE(Black(img2, 38, 38));
    TRegion rgn;
    // The result tells whether a clip exists: 1 with the region stored in rgn, 0 once
    // SelectClipRgn(nullptr) has removed it. The ellipse is not a single rectangle, hence
    // COMPLEXREGION.
    EXPECT_EQ(d.GetClipRgn(rgn), 1);
    EXPECT_EQ(rgn.Kind(), COMPLEXREGION);
    d.SelectClipRgn(nullptr);
    EXPECT_EQ(d.GetClipRgn(rgn), 0);
}

// A point maps as (logical - window origin) * viewport extent / window extent + viewport origin,
// and DPtoLP is the inverse. The numbers are multiples of 127 and 48, so the expected values are
// exact and don't depend on rounding.
TEST(CanvasMapping, AnisotropicAndIsotropicMapping) {
    QImage img = White(100, 100);
    TCanvas c(&img);
    // 254 logical units per inch at 96 dpi: window 127, viewport 48.
    c.SetMapMode(MM_ANISOTROPIC);
    // The mapping mode has to be set first. Under MM_TEXT the extents are fixed and SetWindowExt
    // returns false, as the last check here shows.
    c.SetWindowExt(127, 127);
    c.SetViewportExt(48, 48);
    c.SetViewportOrg(10, 20);
    // For x, 254 * 48 / 127 = 96, plus the viewport origin 10. For y, 127 * 48 / 127 = 48, plus
    // 20.
    EXPECT_EQ(c.LPtoDP(TPoint{254, 127}), (TPoint{10 + 96, 20 + 48}));
    EXPECT_EQ(c.DPtoLP(TPoint{10 + 96, 20 + 48}), (TPoint{254, 127}));
    // Moving the window origin to -127 shifts logical 0 by 127 units, or 48 pixels, to the right.
    c.SetWindowOrg(-127, 0);
    EXPECT_EQ(c.LPtoDP(TPoint{0, 0}), (TPoint{10 + 48, 20}));
    // Drawing goes through the mapping.
    c.Brush()->SetColor(clBlack);
    c.FillRect(TRect{-127, 0, 0, 127}); // device 10..57 x 20..67
    c.ReleaseHandle();
    EXPECT_TRUE(Black(img, 10, 20));
    EXPECT_TRUE(Black(img, 57, 67));
    EXPECT_FALSE(Black(img, 58, 67));
    EXPECT_FALSE(Black(img, 57, 68));
    EXPECT_FALSE(Black(img, 9, 20));

    // Isotropic: the smaller scale wins on both axes, signs are kept.
    c.SetMapMode(MM_ISOTROPIC);
    c.SetWindowExt(100, 100);
    c.SetViewportExt(50, -200);
    // The scales are 50 / 100 = 0.5 and 200 / 100 = 2. The smaller one applies to both axes, so
    // the y extent shrinks from -200 to -50 and keeps its sign, which leaves the axis flipped.
    EXPECT_EQ(c.ViewportExt(), (TSize{50, -50}));
    c.SetMapMode(MM_TEXT);
    EXPECT_EQ(c.ViewportExt(), (TSize{1, 1}));
    EXPECT_FALSE(c.SetWindowExt(5, 5));
}

// Two levels are saved with changes in between. Mapping mode, first origin, clip and raster
// operation belong to the inner level; the changes made after the second SaveDC must vanish on the
// first restore.
TEST(CanvasState, SaveAndRestoreTheDeviceState) {
    QImage img = White(50, 50);
    TCanvas c(&img);
    const int l1 = c.SaveDC();
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetViewportOrg(5, 5);
    c.IntersectClipRect(0, 0, 10, 10);
    c.SetROP2(R2_XORPEN);
    const int l2 = c.SaveDC();
    c.SetBkMode(TRANSPARENT);
    c.SetViewportOrg(7, 7);
    EXPECT_EQ(l2, l1 + 1);
    // A negative argument counts back from the latest save, so -1 undoes only what followed l2.
    // The positive l1 further down names a level by the number SaveDC returned for it.
    EXPECT_TRUE(c.RestoreDC(-1));
    EXPECT_EQ(c.ViewportOrg(), (TPoint{5, 5}));
    EXPECT_EQ(c.BkMode(), OPAQUE);
    EXPECT_TRUE(c.HasClip());
    EXPECT_TRUE(c.RestoreDC(l1));
    EXPECT_EQ(c.MapMode(), MM_TEXT);
    EXPECT_FALSE(c.HasClip());
    EXPECT_EQ(c.ROP2(), R2_COPYPEN);
    EXPECT_FALSE(c.RestoreDC(1)); // nothing saved any more
    // Zero is refused as well, being neither a saved level nor a relative step.
    EXPECT_FALSE(c.RestoreDC(0));
}

// With a window of 2 and a viewport of 1 device coordinates are half the logical ones. The
// recorded points must still come back in logical units, so 100 has to return as 100. All the
// coordinates are even, and halving loses nothing.
TEST(CanvasPath, RecordedKindsAndLogicalPoints) {
    QImage img = White(100, 100);
    TCanvas c(&img);
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(2, 2);
    c.SetViewportExt(1, 1);
    c.BeginPath();
    c.MoveTo(0, 0);
    c.LineTo(100, 0);
    const TPoint bez[3] = {{100, 50}, {50, 100}, {0, 100}};
    c.PolyBezierTo(bez, 3);
    // Closing a figure adds no point; it sets PT_CLOSEFIGURE on the last one. The count is
    // therefore 2 + 3 for the closed figure and 2 for the open line, 7 in all.
    c.CloseFigure();
    c.MoveTo(10, 10);
    c.LineTo(20, 10);
    c.EndPath();
    std::vector<TPoint> pts;
    std::vector<uint8_t> types;
    ASSERT_EQ(c.GetPath(pts, types), 7);
    const std::vector<uint8_t> expect = {
        PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO};
    EXPECT_EQ(types, expect);
    EXPECT_EQ(pts[1], (TPoint{100, 0}));
    EXPECT_EQ(pts[4], (TPoint{0, 100}));
    ASSERT_TRUE(c.FlattenPath());
    ASSERT_GT(c.GetPath(pts, types), 7);
    // The close flag is masked off first, because a curve point that ends a figure carries both
    // bits and would slip past a plain comparison.
    for (uint8_t t : types) EXPECT_NE(t & ~PT_CLOSEFIGURE, PT_BEZIERTO);
    EXPECT_TRUE(c.AbortPath());
    // -1 means there is no path at all, as opposed to 0 for an empty one.
    EXPECT_EQ(c.GetPath(pts, types), -1);
}

// Widening replaces the path by the outline of its stroke. A pen 10 wide along y = 30 gives a band
// from about 25 to 35, and flat caps add nothing at the ends, so x runs exactly from 10 to 50.
TEST(CanvasPath, WidenedLineBecomesAClipAndARegion) {
    QImage img = White(60, 60);
    TCanvas c(&img);
    c.Pen()->SetExtStyle(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, clBlack);
    c.BeginPath();
    c.MoveTo(10, 30);
    c.LineTo(50, 30);
    c.EndPath();
    ASSERT_TRUE(c.WidenPath());
    std::vector<TPoint> pts;
    std::vector<uint8_t> types;
    // The line had two points. An outline needs at least four, so more than three shows that the
    // path was really replaced.
    ASSERT_GT(c.GetPath(pts, types), 3);
    const TRegion rgn = c.PathToRegion();
    const TRect box = rgn.Box();
    EXPECT_EQ(box.Left, 10);
    EXPECT_EQ(box.Right, 50);
    // The long edges may move by a pixel when the outline is rounded to whole coordinates.
    EXPECT_NEAR(box.Top, 25, 1);
    EXPECT_NEAR(box.Bottom, 35, 1);
    EXPECT_TRUE(rgn.Contains(30, 30));
    EXPECT_FALSE(rgn.Contains(30, 20));

    // A closed square outline widened under WINDING keeps its hole.
    c.SetPolyFillMode(WINDING);
    c.BeginPath();
    c.Rectangle(10, 10, 51, 51);
    c.EndPath();
    c.WidenPath();
    const TRegion frame = c.PathToRegion();
    EXPECT_TRUE(frame.Contains(10, 30));
    // Under WINDING the middle stays empty only if the outline's inner edge runs against its outer
    // edge, so that the two turns cancel to 0. If both ran the same way the count would be 2 and
    // the hole would be filled.
    EXPECT_FALSE(frame.Contains(30, 30));
}

// The point (20, 20) lies inside both squares. ALTERNATE counts two crossings, which is even, so
// it is outside; WINDING adds up two turns in the same direction, so it is inside.
TEST(CanvasPath, FillPathUsesTheFillMode) {
    for (int mode : {ALTERNATE, WINDING}) {
        QImage img = White(40, 40);
        TCanvas c(&img);
        c.Brush()->SetColor(clBlack);
        c.SetPolyFillMode(mode);
        c.BeginPath();
        // Two nested squares drawn the same way round.
        const TPoint outer[4] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
        const TPoint inner[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
        c.Polygon(outer, 4);
        c.Polygon(inner, 4);
        c.EndPath();
        ASSERT_TRUE(c.FillPath());
        c.ReleaseHandle();
        EXPECT_TRUE(Black(img, 5, 5));
        EXPECT_EQ(Black(img, 20, 20), mode == WINDING) << mode;
    }
}

// Where the mask is black, MERGEPAINT (~s | d) turns the target white, and SRCAND then lets the
// picture through. Where the mask is white, ~s is 0 and the target stays, and ANDing with the
// picture's white keeps it again.
TEST(CanvasBlt, MaskedDrawWithMergePaintAndSrcAnd) {
    // The two-pass transparent draw: MERGEPAINT of the mask, then SRCAND of the masked image.
    QImage dst(8, 1, QImage::Format_RGB32);
    dst.fill(qRgb(10, 20, 30));
    QImage mask(8, 1, QImage::Format_Mono);
    mask.setColorCount(2);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int x = 0; x < 8; ++x) mask.setPixel(x, 0, x < 4 ? 0 : 1); // 1 = transparent
    QImage pic(8, 1, QImage::Format_RGB32);
    // The picture must be white wherever the mask is transparent. Any other colour there would
    // take bits out of the background in the SRCAND pass.
    for (int x = 0; x < 8; ++x) pic.setPixel(x, 0, x < 4 ? qRgb(200, 100, 50) : qRgb(255, 255, 255));
    TCanvas c(&dst);
    // A monochrome source is painted in the canvas's text and background colours, so black and
    // white have to be set for mask bits 0 and 1 to arrive as 0x000000 and 0xFFFFFF.
    c.SetTextColor(clBlack);
    c.SetBkColor(clWhite);
    ASSERT_TRUE(c.BitBlt(0, 0, 8, 1, mask, 0, 0, MERGEPAINT));
    ASSERT_TRUE(c.BitBlt(0, 0, 8, 1, pic, 0, 0, SRCAND));
    EXPECT_EQ(dst.pixel(1, 0), qRgb(200, 100, 50));
    EXPECT_EQ(dst.pixel(6, 0), qRgb(10, 20, 30));
}

// Compares each raster operation with its bitwise formula on whole colours. For the first source
// pixel F00FFF on 3C3C3C, SRCAND gives 300C3C and SRCERASE gives C003C3.
TEST(CanvasBlt, RasterOpsStretchAndMonochromeColours) {
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(0xF0, 0x0F, 0xFF));
    src.setPixel(1, 0, qRgb(0, 0, 0));
    src.setPixel(0, 1, qRgb(0x11, 0x22, 0x33));
    src.setPixel(1, 1, qRgb(0xFF, 0xFF, 0xFF));
    const QRgb D = qRgb(0x3C, 0x3C, 0x3C);
    struct Case {
        uint32_t rop;
        // Takes the source and the destination colour, in that order. The inverting formulas also
        // flip the alpha byte, which is why the comparison masks both sides to 24 bits.
        std::function<uint32_t(uint32_t, uint32_t)> f;
    } cases[] = {
        {SRCCOPY, [](uint32_t s, uint32_t) { return s; }},
        {SRCAND, [](uint32_t s, uint32_t d) { return s & d; }},
        {SRCPAINT, [](uint32_t s, uint32_t d) { return s | d; }},
        {SRCINVERT, [](uint32_t s, uint32_t d) { return s ^ d; }},
        {NOTSRCCOPY, [](uint32_t s, uint32_t) { return ~s; }},
        {SRCERASE, [](uint32_t s, uint32_t d) { return s & ~d; }},
        {DSTINVERT, [](uint32_t, uint32_t d) { return ~d; }},
        {MERGEPAINT, [](uint32_t s, uint32_t d) { return ~s | d; }},
        {BLACKNESS, [](uint32_t, uint32_t) { return 0u; }},
        {WHITENESS, [](uint32_t, uint32_t) { return ~0u; }},
    };
    for (const Case& k : cases) {
        QImage dst(4, 4, QImage::Format_BGR888);
        dst.fill(QColor(D));
        TCanvas c(&dst);
        // Doubling 2 x 2 to 4 x 4 must repeat pixels without blending, so target (x, y) comes from
        // source (x / 2, y / 2).
        ASSERT_TRUE(c.StretchBlt(0, 0, 4, 4, src, 0, 0, 2, 2, k.rop));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(dst.pixel(x, y) & 0xFFFFFF, k.f(src.pixel(x / 2, y / 2), D) & 0xFFFFFF)
                    << std::hex << k.rop << " " << x << "," << y;
    }
    // PATCOPY and PATINVERT with a solid brush.
    QImage dst(4, 4, QImage::Format_RGB32);
    dst.fill(QColor(D));
    TCanvas c(&dst);
    c.Brush()->SetColor(RGB(0x0F, 0x0F, 0x0F));
    c.PatBlt(0, 0, 2, 4, PATCOPY);
    // PATINVERT XORs the brush with the target: 0x0F ^ 0x3C = 0x33 in each channel.
    c.PatBlt(2, 0, 2, 4, PATINVERT);
    EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, 0x0F0F0Fu);
    EXPECT_EQ(dst.pixel(3, 0) & 0xFFFFFF, (0x0F0F0Fu ^ D) & 0xFFFFFF);
    // A monochrome source paints 0 bits in the text colour and 1 bits in the background colour.
    QImage mono(2, 1, QImage::Format_Mono);
    // The colour table gets its size but no colours, since the expected red and blue come from the
    // canvas and not from the image.
    mono.setColorCount(2);
    mono.setPixel(0, 0, 0);
    mono.setPixel(1, 0, 1);
    c.SetTextColor(clRed);
    c.SetBkColor(clBlue);
    c.BitBlt(0, 0, 2, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(dst.pixel(1, 0), qRgb(0, 0, 255));
    // Mirrored by a negative width.
    c.StretchBlt(3, 3, -2, 1, mono, 0, 0, 2, 1, SRCCOPY);
    // Starting at 3 with width -2 covers columns 2 and 1. The first source pixel, red, lands in
    // column 2 and the second, blue, in column 1.
    EXPECT_EQ(dst.pixel(1, 3), qRgb(0, 0, 255));
    EXPECT_EQ(dst.pixel(2, 3), qRgb(255, 0, 0));
}

// Colour to monochrome goes by the background colour: a source pixel equal to BkColor becomes 1
// and the other pixels here become 0. This is the usual way to make a mask from a picture with a
// key colour.
TEST(CanvasBlt, MonochromeTargetTakesTheBackgroundAsOne) {
    QImage mask(4, 1, QImage::Format_Mono);
    mask.setColorCount(2);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    mask.fill(0);
    QImage src(4, 1, QImage::Format_RGB32);
    src.fill(qRgb(1, 2, 3));
    src.setPixel(2, 0, qRgb(0xF0, 0xF0, 0xF0));
    TCanvas c(&mask);
    // The background is set to the colour of the one odd source pixel, so just index 2 turns into
    // 1.
    c.SetBkColor(RGB(0xF0, 0xF0, 0xF0));
    c.BitBlt(0, 0, 4, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(mask.pixelIndex(0, 0), 0);
    EXPECT_EQ(mask.pixelIndex(2, 0), 1);
    // Shapes on a monochrome target.
    c.Brush()->SetColor(clWhite);
    c.Pen()->SetStyle(TPenStyle::psClear);
    c.FillRect(TRect{0, 0, 2, 1});
    EXPECT_EQ(mask.pixelIndex(0, 0), 1);
    EXPECT_EQ(mask.pixelIndex(3, 0), 0);
}

// The clip holds for block transfers, for reading single pixels and for writing them. It ends at
// column 5, which is excluded.
TEST(CanvasBlt, ClipAppliesToBlocksAndPixels) {
    QImage dst = White(10, 10);
    TCanvas c(&dst);
    c.IntersectClipRect(0, 0, 5, 10);
    c.PatBlt(0, 0, 10, 10, BLACKNESS);
    EXPECT_TRUE(Black(dst, 4, 9));
    EXPECT_FALSE(Black(dst, 5, 0));
    EXPECT_EQ(c.Pixel(4, 4), clBlack);
    // Reading outside the clip gives the invalid colour and not the white that the image holds
    // there, so callers must not take the result for a real colour.
    EXPECT_EQ(static_cast<uint32_t>(c.Pixel(6, 4)), 0xFFFFFFFFu); // outside the clip
    c.SetPixel(6, 4, clBlack);
    EXPECT_FALSE(Black(dst, 6, 4));
    c.SetPixel(3, 4, clRed);
    EXPECT_EQ(dst.pixel(3, 4), qRgb(255, 0, 0));
}

// A negative height asks for the character height without internal leading. The cell height
// therefore exceeds 20 by exactly tmInternalLeading, and the line heights further down are
// measured in tmHeight.
TEST(CanvasText, MetricsExtentsAndDrawTextLayout) {
    QImage img = White(300, 200);
    TCanvas c(&img);
    c.Font()->SetName("ＭＳ ゴシック");
    c.Font()->SetHeight(-20);
    const TTextMetric tm = c.GetTextMetrics();
    EXPECT_GE(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20);
    // The fixed-pitch Gothic face: a full-width character is two half-width ones.
    EXPECT_EQ(c.TextWidth("あ"), 2 * c.TextWidth("a"));
    EXPECT_EQ(c.TextWidth("aaaa"), 4 * c.TextWidth("a"));
    TABC abc;
    ASSERT_TRUE(c.GetCharABCWidths(U'あ', abc));
    // The three parts, space before, ink and space after, add up to the advance of the character,
    // which is what TextWidth reports.
    EXPECT_EQ(abc.abcA + abc.abcB + abc.abcC, c.TextWidth("あ"));
    EXPECT_GT(abc.abcB, 0);

    // Mapping scales text: the same logical height at twice the viewport is twice the pixels.
    TCanvas big(&img);
    big.Font()->SetName("ＭＳ ゴシック");
    big.Font()->SetHeight(-20);
    big.SetMapMode(MM_ANISOTROPIC);
    big.SetViewportExt(2, 2);
    // TextWidth answers in logical units, so doubling the viewport leaves it about the same while
    // the device font grows from 20 to 40 pixels. One unit is allowed for rounding.
    EXPECT_NEAR(big.TextWidth("abcdef"), c.TextWidth("abcdef"), 1);
    EXPECT_EQ(big.DeviceFont().pixelSize(), 40);

    // Word breaking and the calculated rectangle.
    TRect r{0, 0, c.TextWidth("aaaa "), 0};
    // The rectangle is five half-width characters wide. "bbbb cc" does not fit on a line, so the
    // text breaks into "aaaa", "bbbb" and "cc". DT_CALCRECT paints nothing and writes the measured
    // size back into r.
    const int h = c.DrawText("aaaa bbbb cc", r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    EXPECT_EQ(r.Bottom, 3 * tm.tmHeight);
    TRect one{0, 0, 1000, 0};
    c.DrawText("a&&b&c", one, DT_SINGLELINE | DT_CALCRECT);
    // "&&" stands for one ampersand and a single "&" marks the next letter without taking any
    // width, so the measured text is "a&bc".
    EXPECT_EQ(one.Right, c.TextWidth("a&bc"));
    // Tabs go to multiples of eight average widths.
    TRect tabs{0, 0, 1000, 0};
    c.DrawText("a\tb", tabs, DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS);
    EXPECT_EQ(tabs.Right, 8 * tm.tmAveCharWidth + c.TextWidth("b"));

    // Drawing: opaque background fills the cell, text lands inside the rectangle only.
    c.Font()->SetColor(clBlack);
    c.Brush()->SetColor(clRed);
    c.TextOut(10, 10, "あ");
    c.ReleaseHandle();
    // The cell is filled with the brush colour, because a solid brush makes the text background
    // opaque. The corner pixel is expected to be free of ink.
    EXPECT_EQ(img.pixel(11, 11), qRgb(255, 0, 0));
    // TextOut moves the pen position to the end of the text, on the same top line.
    EXPECT_EQ(c.PenPos(), (TPoint{10 + c.TextWidth("あ"), 10}));
    int ink = 0;
    for (int y = 10; y < 10 + tm.tmHeight; ++y)
        for (int x = 10; x < 10 + c.TextWidth("あ"); ++x) ink += Black(img, x, y);
    EXPECT_GT(ink, 10);
    QImage clipped = White(100, 60);
    TCanvas d(&clipped);
    // A font 30 high in a box 20 high must overflow. Without DT_NOCLIP the part from row 20 down
    // has to be cut off.
    d.Font()->SetHeight(-30);
    d.Brush()->SetStyle(TBrushStyle::bsClear);
    TRect box{0, 0, 100, 20};
    d.DrawText("漢字テキスト", box, DT_SINGLELINE);
    d.ReleaseHandle();
    // The conditional expression in the loop picks which of the two flags to set for a pixel that
    // is not white. The clear brush paints no background, so such pixels can only be text.
    bool below = false, inside = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if ((clipped.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) (y >= 20 ? below : inside) = true;
    EXPECT_TRUE(inside);
    EXPECT_FALSE(below);
}

// Inside a path the text is recorded as outlines. The region made from them must lie within the
// text cell and be empty in the middle of the letter.
TEST(CanvasText, TextIntoAPathGivesGlyphOutlines) {
    QImage img = White(100, 100);
    TCanvas c(&img);
    c.Font()->SetHeight(-50);
    c.BeginPath();
    c.TextOut(10, 10, "O");
    c.EndPath();
    std::vector<TPoint> pts;
    std::vector<uint8_t> types;
    ASSERT_GT(c.GetPath(pts, types), 8);
    int figures = 0;
    // Each figure begins with one PT_MOVETO, so counting those counts the contours.
    for (uint8_t t : types) figures += t == PT_MOVETO;
    EXPECT_EQ(figures, 2); // the outer and the inner contour of an O
    const TRegion rgn = c.PathToRegion();
    const TRect box = rgn.Box();
    EXPECT_GT(box.Left, 10);
    EXPECT_GT(box.Top, 10);
    EXPECT_LT(box.Bottom, 62);
    EXPECT_FALSE(rgn.Contains((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2)); // the hole
}

TEST(CanvasText, EscapementTurnsTheRun) {
    QImage img = White(200, 200);
    TCanvas c(&img);
    c.Font()->SetHeight(-20);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    // Angles are in tenths of a degree, counterclockwise: 2700 is 270 degrees, which points the
    // baseline down the image. The top of the letters then faces right, so the run extends to the
    // left of x = 100.
    c.Font()->SetEscapement(2700, 2700); // downwards
    c.TextOut(100, 20, "MMMMMM");
    c.ReleaseHandle();
    // Start values outside the image, so the first black pixel replaces all four. If nothing is
    // drawn maxX stays -1, and the assertion below stops the test before the spans are compared.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (Black(img, x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GT(maxX, 0);
    EXPECT_GT(maxY - minY, 3 * (maxX - minX)); // taller than wide
    EXPECT_LE(maxX, 100);                      // the cell's top is at the reference point
    EXPECT_GE(minY, 20);
}

// Here the canvas draws through a painter owned by the caller, so the test itself ends the painter
// once the drawing is over. The resolution reported is the one given to the PDF writer.
TEST(CanvasDevice, PdfWriterTargetDrawsAndReportsAPrinter) {
    QPdfWriter pdf(QString::fromStdString(testing::TempDir() + "/canvas.pdf"));
    pdf.setResolution(300);
    QPainter painter(&pdf);
    TCanvas c(&painter);
    EXPECT_EQ(c.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(c.GetDeviceCaps(LOGPIXELSY), 300);
    c.Rectangle(10, 10, 100, 100);
    c.TextOut(10, 120, "印刷");
    QImage pic = White(4, 4);
    EXPECT_TRUE(c.StretchBlt(0, 0, 40, 40, pic, 0, 0, 4, 4, SRCAND));
    // A PDF has no pixels to read back, so Pixel gives the same invalid colour as outside a clip.
    EXPECT_EQ(c.Pixel(1, 1), static_cast<TColor>(0xFFFFFFFF));
    painter.end();
}

TEST(CanvasDevice, ChangeEventsAndDeviceCapsOverride) {
    QImage img = White(10, 10);
    TCanvas c(&img);
    int changing = 0, changed = 0;
    c.OnChanging = [&](TObject*) { ++changing; };
    c.OnChange = [&](TObject*) { ++changed; };
    c.FillRect(TRect{0, 0, 5, 5});
    c.PatBlt(0, 0, 2, 2, BLACKNESS);
    // One pair of events for each drawing call, whether a shape or a block transfer.
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(c.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    // Values set this way take precedence over those of the target, so code that asks for the
    // resolution can lay out for a 600 dpi printer while drawing on an image.
    c.SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
    c.SetDeviceCaps(LOGPIXELSY, 600);
    EXPECT_EQ(c.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(c.GetDeviceCaps(LOGPIXELSY), 600);
}

// The canvas has no target here, yet changes to pen, font and brush must already show in the
// device state: raster operation, text colour, background colour and background mode.
TEST(CanvasTools, ToolsSetTheDeviceStateAsTheClassLibraryDoes) {
    TCanvas c;
    c.Pen()->SetMode(TPenMode::pmNotXor);
    EXPECT_EQ(c.ROP2(), R2_NOTXORPEN);
    c.Font()->SetColor(clRed);
    EXPECT_EQ(c.TextColor(), clRed);
    c.Brush()->SetColor(clBlue);
    EXPECT_EQ(c.BkColor(), clBlue);
    EXPECT_EQ(c.BkMode(), OPAQUE);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    EXPECT_EQ(c.BkMode(), TRANSPARENT);
    TFont f;
    f.SetPixelsPerInch(96);
    f.SetSize(9);
    // Height is -size * resolution / 72: 9 * 96 / 72 = 12. After the change to 254 the kept height
    // reads as 12 * 72 / 254 = 3.4, rounded to 3, and setting 9 again gives 31.75, rounded to 32.
    EXPECT_EQ(f.Height(), -12);
    f.SetPixelsPerInch(254);
    EXPECT_EQ(f.Size(), 3); // the height is kept, so the point size follows the resolution
    f.SetSize(9);
    EXPECT_EQ(f.Height(), -32);
    f.SetStyle(fsBold | fsItalic);
    EXPECT_EQ(f.Weight(), FW_BOLD);
    EXPECT_EQ(f.Style(), fsBold | fsItalic);
}

} // namespace
} // namespace pemtrix

namespace pemtrix {
namespace {

// Reads and writes the tools by property name, with sets and enumerations as text. The list comes
// back in alphabetical order, and a property added to TFont has to be added to the expected names
// as well.
TEST(CanvasTools, PublishedPropertiesOfFontPenAndBrush) {
    TFont f;
    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropList(&f)) names.push_back(p->Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));
    SetSetProp(&f, "Style", "[fsBold,fsUnderline]");
    EXPECT_EQ(f.Style(), fsBold | fsUnderline);
    EXPECT_EQ(GetSetProp(&f, "Style"), "[fsBold,fsUnderline]");
    SetOrdProp(&f, "Height", -40);
    EXPECT_EQ(f.Height(), -40);
    SetStrProp(&f, "Name", "ＭＳ 明朝");
    EXPECT_EQ(f.Name(), "ＭＳ 明朝");
    TPen pen;
    SetEnumProp(&pen, "Mode", "pmNotXor");
    EXPECT_EQ(pen.Mode(), TPenMode::pmNotXor);
    TBrush brush;
    SetEnumProp(&brush, "Style", "bsDiagCross");
    EXPECT_EQ(brush.Style(), TBrushStyle::bsDiagCross);
    // Assign through the persistent interface copies, and refuses other classes.
    TPen other;
    other.Assign(static_cast<TPersistent*>(&pen));
    EXPECT_EQ(other.Mode(), TPenMode::pmNotXor);
    // The target's class decides what it accepts: a brush passed as a plain TPersistent compiles,
    // so the mismatch can only be reported at run time.
    EXPECT_THROW(other.Assign(static_cast<TPersistent*>(&brush)), EConvertError);
}

} // namespace
} // namespace pemtrix

#include <thread>

namespace pemtrix {
namespace {

// Mixes text, a hatched ellipse and an XOR rectangle, so that fonts, patterns and raster
// operations are all in use when several threads run it at once.
QImage DrawSample() {
    QImage img(120, 60, QImage::Format_BGR888);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.Font()->SetHeight(-16);
    c.TextOut(2, 2, "月曜日 Mon");
    c.Brush()->SetStyle(TBrushStyle::bsDiagCross);
    c.Brush()->SetColor(clBlue);
    c.Ellipse(60, 20, 110, 58);
    c.Pen()->SetMode(TPenMode::pmXor);
    c.Pen()->SetColor(clWhite);
    c.Rectangle(5, 30, 50, 55);
    // Needed before the return: the canvas is still alive and attached to img while the result is
    // handed over, as locals are destroyed after that.
    c.ReleaseHandle();
    return img;
}

TEST(CanvasThreads, WorkerThreadsDrawWhatTheMainThreadDraws) {
    const QImage expect = DrawSample();
    std::vector<QImage> results(4);
    std::vector<std::thread> workers;
    // results has its final size before the first thread starts, and each thread writes its own
    // element, so no lock is needed. The index is captured by value because the loop goes on
    // changing i while the threads run.
    for (size_t i = 0; i < results.size(); ++i) workers.emplace_back([&, i] { results[i] = DrawSample(); });
    for (std::thread& t : workers) t.join();
    for (const QImage& r : results) EXPECT_EQ(r, expect);
}

TEST(CanvasText, EndEllipsisShortensTheLine) {
    // The image is left unfilled, as DT_CALCRECT only measures and no pixel is read.
    QImage img(200, 40, QImage::Format_RGB32);
    TCanvas c(&img);
    c.Font()->SetHeight(-16);
    const int w = c.TextWidth("abcdefghijklmnop");
    TRect r{0, 0, w / 2, 0};
    c.DrawText("abcdefghijklmnop", r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(r.Right, w / 2);
    // The shortened line must hold more than the dots, so some of the letters have to remain.
    EXPECT_GT(r.Right, c.TextWidth("..."));
}

// Characters on pixels come from glyph runs shaped once per canvas: the pixels are those of
// drawing each character as text at its place, for faces and sizes in turn (a run kept for one
// font is never taken for another), at advances that fall between pixels, and again from the
// runs kept.
TEST(CanvasText, CharactersFromKeptGlyphRunsAreDrawnText) {
    const std::string text = "日付12あgA,";
    // The same characters as in text, one element each. The UTF-8 string has several bytes for a
    // kanji, so it can't serve to count the advances or to pick single characters.
    const std::u32string chars = U"日付12あgA,";
    struct TCase {
        const char* Face;
        int Height;
    };
    // The last entry repeats the first, so its font returns after other faces and sizes were used,
    // and the third differs from the first in size alone. A run looked up by face only would show
    // the wrong size.
    const TCase cases[] = {
        {"ＭＳ ゴシック", -20}, {"ＭＳ Ｐ明朝", -33}, {"ＭＳ ゴシック", -9}, {"ＭＳ ゴシック", -20}};
    // 794 device pixels to 2100 logical units, as a page on the screen.
    auto setUp = [](TCanvas& c) {
        c.SetMapMode(MM_ANISOTROPIC);
        c.SetWindowExt(2100, 2100);
        c.SetViewportExt(794, 794);
    };
    QImage img = White(420, 120);
    TCanvas c(&img);
    setUp(c);
    for (int round = 0; round < 2; ++round)
        for (const TCase& k : cases) {
            SCOPED_TRACE(std::string(k.Face) + " " + std::to_string(k.Height) + " round " +
                         std::to_string(round));
            // The image is cleared but the canvas stays, so the second round can draw from the
            // runs kept in the first.
            img.fill(Qt::white);
            c.Font()->SetName(k.Face);
            c.Font()->SetHeight(k.Height * 3);
            std::vector<int> dx;
            // Advances grow by 7 logical units per character: 60, 67, 74 and so on for height -20.
            // At 794 / 2100 the first is 22.69 pixels, so most characters start between two
            // pixels.
            for (size_t i = 0; i < chars.size(); ++i) dx.push_back(int(-k.Height * 3 + 7 * i));
            c.ExtTextOut(31, 17, 0, nullptr, text, dx.data());
            c.ReleaseHandle();

            QImage expect = White(420, 120);
            {
                const QFont font = c.DeviceFont();
                const double sx = 794.0 / 2100;
                QPainter p(&expect);
                p.setRenderHint(QPainter::Antialiasing, false);
                // The start point is rounded to a whole pixel: 31 becomes 11.72 and then 12, 17
                // becomes 6.43 and then 6. The positions within the run are not rounded.
                p.translate(std::round(31 * sx), std::round(17 * sx));
                p.setFont(font);
                p.setPen(Qt::black);
                const double ascent = std::round(QFontMetricsF(font).ascent());
                double x = 0;
                for (size_t i = 0; i < chars.size(); ++i) {
                    // QPainter places text by its baseline while the canvas was given the top of
                    // the cell, so the rounded ascent is added.
                    p.drawText(QPointF(x, ascent), QString::fromUcs4(&chars[i], 1));
                    x += dx[i] * sx;
                }
            }
            int inked = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) inked += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
            // Two blank images would be equal too, so some ink is required first.
            EXPECT_GT(inked, 50);
            EXPECT_EQ(img, expect);
        }
}

// The device font follows every change of the font, of the mapping and of the face resolver.
TEST(CanvasText, DeviceFontFollowsFontMappingAndFaces) {
    QImage img = White(10, 10);
    TCanvas c(&img);
    c.Font()->SetName("ＭＳ ゴシック");
    c.Font()->SetHeight(-20);
    EXPECT_EQ(c.DeviceFont().pixelSize(), 20);
    c.Font()->SetHeight(-30);
    // Each check reads the device font right after a single change. A font kept from the check
    // before would give the old value.
    EXPECT_EQ(c.DeviceFont().pixelSize(), 30);
    c.Font()->SetStyle(fsBold);
    EXPECT_TRUE(c.DeviceFont().bold());
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetViewportExt(2, 2);
    // The viewport is twice the window, so the height of 30 becomes 60 pixels.
    EXPECT_EQ(c.DeviceFont().pixelSize(), 60);
    const QString gothic = c.DeviceFont().family();
    c.Font()->SetName("ＭＳ Ｐ明朝");
    const QString mincho = c.DeviceFont().family();
    EXPECT_NE(mincho, gothic);
    // The resolver answers with the Gothic family for any face name. The canvas's own font was not
    // touched, so the device font must notice the new resolver by itself.
    SetFontFaceResolver([&](const std::string&) { return gothic; });
    EXPECT_EQ(c.DeviceFont().family(), gothic);
    // Has to be taken back here: the resolver is global, and it refers to the local variable
    // gothic, which is gone when the test returns.
    SetFontFaceResolver(nullptr);
    EXPECT_EQ(c.DeviceFont().family(), mincho);
}

// Lines in one call with a copying pen: the pixels of the lines drawn one by one, for thin, wide
// and dashed pens at several scales, and the same figures when a path is being recorded.
TEST(CanvasPen, PolyPolylineDrawsTheLinesOfPolylines) {
    const std::vector<TPoint> pts{{10, 10},   {10, 200}, {10, 10},   {300, 10}, {300, 10},
                                  {300, 200}, {10, 200}, {300, 200}, {40, 30},  {250, 180},
                                  {250, 40},  {60, 170}, {150, 20}};
    // Says how many points belong to each line. The sum, 13, must equal the number of points: four
    // edges of a frame and a diagonal with two each, then a bent line of three.
    const std::vector<int> counts{2, 2, 2, 2, 2, 3};
    struct TCase {
        int Width;
        TPenStyle Style;
        int Viewport, Window;
    };
    const TCase cases[] = {{1, TPenStyle::psSolid, 1, 1},
                           {0, TPenStyle::psSolid, 794, 2100},
                           {3, TPenStyle::psInsideFrame, 794, 2100},
                           {1, TPenStyle::psSolid, 600, 254},
                           {4, TPenStyle::psInsideFrame, 600, 254},
                           {1, TPenStyle::psDash, 1, 1}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.Width) + " at " + std::to_string(k.Viewport) + "/" +
                     std::to_string(k.Window));
        auto draw = [&](bool together) {
            // Large enough for the biggest scale: 300 * 600 / 254 is about 709 pixels across and
            // 200 * 600 / 254 about 472 down.
            QImage img = White(800, 520);
            TCanvas c(&img);
            c.SetMapMode(MM_ANISOTROPIC);
            c.SetWindowExt(k.Window, k.Window);
            c.SetViewportExt(k.Viewport, k.Viewport);
            c.Pen()->SetColor(clBlack);
            c.Pen()->SetWidth(k.Width);
            c.Pen()->SetStyle(k.Style);
            if (together) {
                c.PolyPolyline(pts.data(), counts.data(), int(counts.size()));
            } else {
                size_t at = 0;
                for (int n : counts) {
                    c.Polyline(&pts[at], n);
                    // Moves on to the first point of the next line, since the lines lie one after
                    // another in pts without separators.
                    at += size_t(n);
                }
            }
            c.ReleaseHandle();
            return img;
        };
        const QImage together = draw(true);
        // Makes sure that the lines were drawn at all before the two images are compared.
        EXPECT_GT(CountBlack(together), 100);
        EXPECT_EQ(together, draw(false));
    }
    QImage img = White(10, 10);
    // Both canvases only record into their paths, so sharing one small image does no harm.
    TCanvas a(&img), b(&img);
    a.BeginPath();
    a.PolyPolyline(pts.data(), counts.data(), int(counts.size()));
    a.EndPath();
    b.BeginPath();
    for (size_t at = 0, i = 0; i < counts.size(); at += size_t(counts[i]), ++i)
        b.Polyline(&pts[at], counts[i]);
    b.EndPath();
    std::vector<TPoint> pa, pb;
    std::vector<uint8_t> ta, tb;
    EXPECT_EQ(a.GetPath(pa, ta), b.GetPath(pb, tb));
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(ta, tb);
    EXPECT_FALSE(pa.empty());
}

} // namespace
} // namespace pemtrix
