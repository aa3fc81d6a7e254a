/*
 * Renders pictures at a target size and prepares off-screen bitmaps for part of a canvas.
 * RenderPictureToBitmap chooses its path by the kind of graphic and the key colour, and
 * RenderPictureToJPEG puts a white bitmap in front of it and compresses the result. Graphics are
 * drawn through Locked, which fixes the lock order as target first, graphic second. JPEG decoding
 * settings are applied before the graphic is measured or drawn.
 */
#include "imaging/UGraphicsUtil.h"

#include "framework/UCanvas.h"
#include "framework/UCoordUtil.h"
#include "framework/USupportUtil.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>

namespace pemtrix {

namespace {

// Returns null for other kinds of graphic, which makes LockGraphic and UnlockGraphic do nothing
// for them.
TCanvas* GraphicCanvas(TGraphic* graphic) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) return bitmap->Canvas();
    if (auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(graphic)) return jpeg->Bitmap()->Canvas();
    return nullptr;
}

// Target canvas, then the graphic, locked for one draw.
template <class Draw> void Locked(TCanvas* canvas, TGraphic* graphic, Draw draw) {
    // Each lock is taken just outside the try block that releases it, so a lock that throws is not
    // unlocked. If LockGraphic throws, only the canvas is released.
    canvas->Lock();
    try {
        LockGraphic(graphic);
        try {
            draw();
        } catch (...) {
            UnlockGraphic(graphic);
            throw;
        }
        UnlockGraphic(graphic);
    } catch (...) {
        canvas->Unlock();
        throw;
    }
    canvas->Unlock();
}

} // namespace

TJPEGScale FitJPEGScale(int imageW, int imageH, int w, int h) {
    if (imageW <= 0 || imageH <= 0) return jsFullSize;
    const TRect fit = ScaleRectToFit(TRect{0, 0, imageW, imageH}, w, h);
    // A 4000 x 3000 image in 400 x 400 fits as 400 x 300, so t = 400 and s = 4000; 3200 < 4000
    // selects 1/8, which still decodes to 500 pixels across. The strict comparisons keep the
    // decoded side above the shown one, so reduced decoding is not followed by enlarging. The
    // 64-bit type keeps 8 * t from overflowing.
    const int64_t t = std::max(fit.Right - fit.Left, fit.Bottom - fit.Top);
    const int64_t s = std::max(imageW, imageH);
    if (8 * t < s) return jsEighth;
    if (4 * t < s) return jsQuarter;
    if (2 * t < s) return jsHalf;
    return jsFullSize;
}

void FitJPEGScaleFast(TGraphic* graphic, int w, int h) {
    auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(graphic);
    if (!jpeg) return;
    jpeg->SetScale(FitJPEGScale(jpeg->FullWidth(), jpeg->FullHeight(), w, h));
    jpeg->SetPixelFormat(jf8Bit);
    jpeg->SetPerformance(jpBestSpeed);
    jpeg->SetSmoothing(false);
}

void FitJPEGScaleSmooth(TGraphic* graphic, int w, int h) {
    auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(graphic);
    if (!jpeg) return;
    jpeg->SetScale(FitJPEGScale(jpeg->FullWidth(), jpeg->FullHeight(), w, h));
    jpeg->SetPixelFormat(jf24Bit);
    jpeg->SetPerformance(jpBestQuality);
    jpeg->SetSmoothing(true);
}

void LockGraphic(TGraphic* graphic) {
    if (TCanvas* c = GraphicCanvas(graphic)) c->Lock();
}

void UnlockGraphic(TGraphic* graphic) {
    if (TCanvas* c = GraphicCanvas(graphic)) c->Unlock();
}

void StretchDrawLocked(TCanvas* canvas, const TRect& rect, TGraphic* graphic) {
    Locked(canvas, graphic, [&] { canvas->StretchDraw(rect, graphic); });
}

void DrawLocked(TCanvas* canvas, int x, int y, TGraphic* graphic) {
    Locked(canvas, graphic, [&] { canvas->Draw(x, y, graphic); });
}

void RenderPictureToBitmap(TPicture* picture, TBitmap* dest, TColor transparentColor, TColor background,
                           bool fastJPEG) {
    const int w = dest->Width(), h = dest->Height();
    TGraphic* graphic = picture->Graphic();
    if (!graphic) return;
    // This has to come before the graphic's size is read and before it is drawn. The settings stay
    // on the picture's own JPEG afterwards.
    if (fastJPEG) FitJPEGScaleFast(graphic, w, h);
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap && transparentColor != clNone) {
        // The key colour is taken out of bitmaps only: other graphics are turned into one first.
        TBitmap copy;
        // The copy has the graphic's own size, and the background is filled in first so that it
        // shows wherever the graphic paints nothing.
        copy.SetPixelFormat(pf24bit);
        copy.Canvas()->Brush()->SetColor(background);
        copy.SetSize(graphic->Width(), graphic->Height());
        copy.Canvas()->FillRect(TRect{0, 0, copy.Width(), copy.Height()});
        DrawLocked(copy.Canvas(), 0, 0, graphic);
        TPicture flat;
        flat.SetGraphic(&copy);
        // The picture now holds a bitmap, so this call takes the bitmap path and recurses no
        // further. No JPEG is left to tune, hence false.
        RenderPictureToBitmap(&flat, dest, transparentColor, background, false);
        return;
    }
    if (!bitmap) {
        StretchDrawLocked(dest->Canvas(), TRect{0, 0, w, h}, graphic);
        return;
    }
    if (transparentColor == clNone) {
        ShrinkPictureAverage(bitmap, dest);
        return;
    }
    // The value -1 differs from clNone and so gets here, where it switches transparency off. The
    // setting is made on the caller's picture, not on a copy.
    SetPictureTransparent(picture, transparentColor, transparentColor != TColor(-1));
    TBitmap temp;
    temp.SetPixelFormat(pf24bit);
    temp.Canvas()->Brush()->SetColor(background);
    temp.SetSize(graphic->Width(), graphic->Height());
    temp.Canvas()->FillRect(TRect{0, 0, temp.Width(), temp.Height()});
    DrawLocked(temp.Canvas(), 0, 0, picture->Graphic());
    // Shrinking comes after keying: averaging first would mix the key colour into neighbouring
    // pixels, which would then no longer match it. This way the edges blend with the background.
    ShrinkPictureAverage(&temp, dest);
}

void RenderPictureToJPEG(TPicture* picture, TPlatformJPEGImage* jpeg, int w, int h, TColor transparentColor,
                         TColor background, bool fastJPEG) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(w, h);
    // Without a key colour, a graphic that is not a bitmap is drawn straight onto these pixels, so
    // its unpainted parts come out white, not in the background colour.
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, w, h});
    RenderPictureToBitmap(picture, &bitmap, transparentColor, background, fastJPEG);
    jpeg->Assign(&bitmap);
    jpeg->Compress();
}

std::unique_ptr<TBitmap> CreateOffscreenBitmap(TCanvas* canvas, const TRect& rect, TPixelFormat format,
                                               int grow, bool copy, const HPALETTE& palette) {
    TRect clip;
    canvas->GetClipBox(clip);
    InflateRect(clip, grow, grow);
    TRect logical;
    IntersectRect(logical, clip, rect);
    TRect device = canvas->LPtoDP(logical);
    // A mapping may flip an axis, which would give a negative width or height below.
    if (device.Right < device.Left) std::swap(device.Left, device.Right);
    if (device.Bottom < device.Top) std::swap(device.Top, device.Bottom);

    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    if (palette) bitmap->SetPalette(*palette);
    bitmap->SetSize(device.Right - device.Left, device.Bottom - device.Top);
    if (copy && !bitmap->Empty()) {
        const int saved = canvas->SaveDC();
        try {
            // The source rectangle is already in device units, so the canvas mapping must be out
            // of the way during the copy. RestoreDC brings it back, also after an error.
            TCoordMap::ResetMapping(canvas);
            bitmap->Canvas()->CopyRect(TRect{0, 0, bitmap->Width(), bitmap->Height()}, canvas, device);
        } catch (...) {
            canvas->RestoreDC(saved);
            throw;
        }
        canvas->RestoreDC(saved);
    }
    // Drawing with the canvas's logical coordinates lands in the bitmap.
    TCoordMap map;
    map.Capture(canvas);
    // Keeps the captured scale but moves the origin: with logical starting at (100, 50), drawing
    // at (100, 50) reaches the bitmap's pixel (0, 0).
    map.SetOrigins(logical.Left, logical.Top, 0, 0);
    map.ApplyTo(bitmap->Canvas());
    // Gives text of a given point size the same pixel height here as on the canvas.
    bitmap->Canvas()->Font()->SetPixelsPerInch(canvas->Font()->PixelsPerInch());
    return bitmap;
}

} // namespace pemtrix
