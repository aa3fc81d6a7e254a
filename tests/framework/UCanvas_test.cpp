// Canvas helpers: memory canvases and their reference device, the resolution and printing rules,
// the scope guards and the mapping snapshot.
#include "framework/UCanvas.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

// The memory canvas gets its bitmap from GetBitmapHandle, so this subclass hands out an image it
// owns and counts the requests. The count shows that the bitmap is fetched when the context is
// created and not again on later drawing.
class TBandCanvasForTest : public TMemoryCanvas {
public:
    QImage Band{20, 20, QImage::Format_RGB32};
    int Asked = 0;

protected:
    QImage* GetBitmapHandle() override {
        ++Asked;
        return &Band;
    }
};

TEST(UCanvas, MemoryCanvasCreatesItsContextOnDemandAndFollowsItsReference) {
    SetScreenPixelsPerInch(96);
    TBandCanvasForTest band;
    EXPECT_FALSE(band.HandleAllocated());
    EXPECT_EQ(CanvasDPI(&band), 96); // the screen as default reference
    QImage printerPage(10, 10, QImage::Format_RGB32);
    TCanvas printer(&printerPage);
    printer.SetDeviceCaps(LOGPIXELSY, 600);
    printer.SetDeviceCaps(TECHNOLOGY, DT_RASPRINTER);
    band.SetReferenceDC(&printer);
    EXPECT_TRUE(IsPrintingCanvas(&band));
    EXPECT_EQ(CanvasDPI(&band), 600);
    // A DPI other than zero takes precedence over the reference's 600. Setting it back to 0 lets
    // the reference decide again, which the font's 600 further down depends on.
    band.DPI = 300;
    EXPECT_EQ(CanvasDPI(&band), 300);
    band.DPI = 0;

    band.Font()->SetSize(10);
    band.Band.fill(Qt::white);
    band.Brush()->SetColor(clBlack);
    band.SetViewportOrg(1, 1);        // set before the context exists, kept by it
    band.FillRect(TRect{0, 0, 5, 5}); // creates the context and selects the band
    band.ReleaseHandle();
    // The origin of (1, 1) shifts the rectangle to device pixels 1 to 5, as its right and bottom
    // edges are exclusive. Pixel (0, 0) therefore stays white and (5, 5) is the last black one.
    EXPECT_EQ(band.Band.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(band.Band.pixel(5, 5), qRgb(0, 0, 0));
    // ReleaseHandle makes the pixels readable but keeps the context and its bitmap, so nothing has
    // to be fetched a second time.
    EXPECT_TRUE(band.HandleAllocated());
    EXPECT_TRUE(band.HasBitmap());
    EXPECT_EQ(band.Asked, 1);
    EXPECT_EQ(band.Band.pixel(2, 2), qRgb(0, 0, 0));
    // The font kept its point size at the reference's resolution.
    EXPECT_EQ(band.Font()->PixelsPerInch(), 600);
    EXPECT_EQ(band.Font()->Size(), 10);

    // The same reference keeps the context, another one frees it.
    band.SetReferenceDC(&printer);
    EXPECT_TRUE(band.HandleAllocated());
    band.SetReferenceDC(ScreenDC());
    EXPECT_FALSE(band.HandleAllocated());
    EXPECT_FALSE(band.HasBitmap());
    EXPECT_FALSE(IsPrintingCanvas(&band));
}

TEST(UCanvas, RulesFromHigherLayers) {
    QImage img(4, 4, QImage::Format_RGB32);
    TCanvas c(&img);
    TCanvas* printerCanvas = &c;
    // The first callback can declare a canvas to be printing whatever its device caps say. The
    // lambdas capture locals of this test by reference, so they must be removed before it returns.
    SetCanvasRules({[&](TCanvas* x) { return x == printerCanvas; }, nullptr});
    EXPECT_TRUE(IsPrintingCanvas(&c));
    SetScreenPixelsPerInch(120);
    c.SetDeviceCaps(LOGPIXELSY, 200);
    EXPECT_EQ(CanvasDPI(&c), 200);
    SetCanvasRules({nullptr, [&](TCanvas* x) { return x == &c; }});
    // The second callback makes the canvas take the screen's 120, although its own LOGPIXELSY is
    // still 200. Setting new rules replaces both callbacks, so the printing answer from the first
    // set is gone too.
    EXPECT_EQ(CanvasDPI(&c), 120);
    EXPECT_FALSE(IsPrintingCanvas(&c));
    // Rules and screen resolution are shared by the whole process; left in place they would change
    // the results of later tests.
    SetCanvasRules({});
    SetScreenPixelsPerInch(96);
}

TEST(UCanvas, SaveCanvasRestoresToolsAndDeviceStateAlsoOnExceptions) {
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas c(&img);
    c.Pen()->SetColor(clRed);
    c.Font()->SetPixelsPerInch(96);
    c.Font()->SetSize(12);
    try {
        // The guard restores when it is destroyed, so it needs a named variable. An unnamed result
        // would restore at the end of this statement, before any of the changes below.
        auto outer = SaveCanvas(&c, true);
        c.Pen()->SetColor(clBlue);
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        c.Font()->SetPixelsPerInch(254);
        c.SetCopyMode(SRCAND);
        c.SetMapMode(MM_ANISOTROPIC);
        c.SetViewportOrg(3, 4);
        c.IntersectClipRect(0, 0, 2, 2);
        {
            auto inner = SaveClip(&c);
            c.SelectClipRgn(nullptr);
        }
        // The inner guard has put back the 2 by 2 clip that was removed inside its block, while
        // the outer guard is still holding the state from before.
        EXPECT_TRUE(c.HasClip());
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroyed the outer guard before the handler ran, so the old state is already back
    // here. Brush style, copy mode and mapping were not set before the guard; their expected
    // values are the defaults.
    EXPECT_EQ(c.Pen()->Color(), clRed);
    EXPECT_EQ(c.Brush()->Style(), TBrushStyle::bsSolid);
    EXPECT_EQ(c.Font()->PixelsPerInch(), 96);
    EXPECT_EQ(c.Font()->Size(), 12);
    EXPECT_EQ(c.CopyMode(), SRCCOPY);
    EXPECT_EQ(c.MapMode(), MM_TEXT);
    EXPECT_EQ(c.ViewportOrg(), (TPoint{0, 0}));
    EXPECT_FALSE(c.HasClip());
}

TEST(UCanvas, SaveClipRestoresNoClipRatherThanAnEmptyRegion) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    {
        // There is no clip when the guard is taken, and that must be remembered as such. Restored
        // as an empty region, it would suppress the fill below.
        auto guard = SaveClip(&c);
        TRegion empty;
        c.SelectClipRgn(&empty);
    }
    EXPECT_FALSE(c.HasClip());
    c.Brush()->SetColor(clBlack);
    c.FillRect(TRect{0, 0, 10, 10});
    c.ReleaseHandle();
    EXPECT_EQ(img.pixel(9, 9), qRgb(0, 0, 0));
}

TEST(UCanvas, CoordMapFoldsTheWindowOriginIntoTheViewport) {
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas c(&img);
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(127, 127);
    c.SetViewportExt(48, 48);
    c.SetWindowOrg(254, -127);
    c.SetViewportOrg(10, 20);
    TCoordMap m;
    m.Capture(&c);
    const TPoint probe = c.LPtoDP(TPoint{1000, 500});
    TCanvas d(&img);
    m.ApplyTo(&d);
    EXPECT_EQ(d.WindowOrg(), (TPoint{0, 0}));
    // The extents scale by 48/127, so the window origin (254, -127) becomes (96, -48) device
    // units. Subtracted from the viewport origin (10, 20) that gives (-86, 68). Both coordinates
    // are multiples of 127, so folding them loses nothing to rounding and the probe point lands on
    // the same pixel.
    EXPECT_EQ(d.ViewportOrg(), (TPoint{10 - 96, 20 + 48}));
    EXPECT_EQ(d.LPtoDP(TPoint{1000, 500}), probe);
    // A recorded window origin of (0, 0) sets the viewport origin directly.
    m.SetOrigins(0, 0, 7, 8);
    m.ApplyTo(&d);
    EXPECT_EQ(d.ViewportOrg(), (TPoint{7, 8}));
    // The reset has to clear the origin as well as the mode: with (7, 8) left in place, (5, 6)
    // would not map to itself.
    TCoordMap::ResetMapping(&d);
    EXPECT_EQ(d.MapMode(), MM_TEXT);
    EXPECT_EQ(d.LPtoDP(TPoint{5, 6}), (TPoint{5, 6}));
}

} // namespace
} // namespace pemtrix

namespace pemtrix {
namespace {

TEST(UCanvas, RelatedBitmapReadsAndWritesTheCanvasImage) {
    QImage band(6, 4, QImage::Format_BGR888);
    band.fill(QColor(10, 20, 30));
    TCanvas c(&band);
    ASSERT_TRUE(TBitmapRelatedDC::CanRelate(&c));
    TCanvas none;
    EXPECT_FALSE(TBitmapRelatedDC::CanRelate(&none));
    {
        TBitmapRelatedDC bmp(&c);
        ASSERT_TRUE(bmp.IsRelated());
        EXPECT_EQ(bmp.PixelFormat(), pf24bit);
        EXPECT_EQ(bmp.Pixel(2, 2), RGB(10, 20, 30));
        // Format_BGR888 stores blue first, so byte 0 of the row is the blue part of its first
        // pixel. The write goes straight into the canvas's image.
        uint8_t* row = bmp.ScanLine(1);
        row[0] = 200; // blue of pixel (0, 1)
        bmp.Canvas()->Brush()->SetColor(clRed);
        bmp.Canvas()->FillRect(TRect{4, 0, 6, 1});
    }
    EXPECT_EQ(band.pixel(0, 1), qRgb(10, 20, 200));
    EXPECT_EQ(band.pixel(5, 0), qRgb(255, 0, 0));
    // A pixel touched by neither the scan line nor the fill keeps its colour, so relating the
    // bitmap did not disturb the rest of the image.
    EXPECT_EQ(band.pixel(3, 3), qRgb(10, 20, 30));
    TBitmapRelatedDC other(&c);
    // The pixels belong to the canvas's image, so a related bitmap can change their contents but
    // refuses to change size or format.
    EXPECT_THROW(other.SetSize(3, 3), Exception);
    EXPECT_THROW(other.SetPixelFormat(pf8bit), Exception);
}

} // namespace
} // namespace pemtrix
