// Drawing helpers around pictures: the JPEG decoding scale for a target size, draws with both
// canvases locked, rendering a picture over a background colour into a bitmap or a JPEG, and an
// off-screen bitmap that covers a region of a (possibly scaled) canvas.
#pragma once
#include "imaging/UPaletteUtil.h"
#include "platform/base/Types.h"
#include "platform/formats/Graphic.h"
#include "platform/formats/JpegImage.h"
#include "platform/graphics/Bitmap.h"

#include <memory>

namespace pemtrix {

class TCanvas;

// The decoding scale for an image of ImageW x ImageH shown in W x H: with t the larger side of the
// image fitted into W x H and s the larger side of the image, 1/8 when 8t < s, 1/4 when 4t < s,
// 1/2 when 2t < s, else full size.
TJPEGScale FitJPEGScale(int imageW, int imageH, int w, int h);
// Only for JPEG graphics: the scale above; fast sets 8-bit output and smoothing off, smooth 24-bit
// output and smoothing on.
void FitJPEGScaleFast(TGraphic* graphic, int w, int h);
void FitJPEGScaleSmooth(TGraphic* graphic, int w, int h);

// Lock or unlock the canvas of a bitmap or of a JPEG's decoded bitmap (which decodes it).
void LockGraphic(TGraphic* graphic);
void UnlockGraphic(TGraphic* graphic);
// Draw with the target canvas locked, then the graphic; both unlocked in reverse order, also on
// errors.
void StretchDrawLocked(TCanvas* canvas, const TRect& rect, TGraphic* graphic);
void DrawLocked(TCanvas* canvas, int x, int y, TGraphic* graphic);

// Renders the picture into Dest (its size stays): non-bitmaps are stretch-drawn over Dest's own
// pixels; a bitmap with TransparentColor clNone is shrunk into Dest by box averaging; another
// bitmap is made transparent with that colour (-1: opaque), drawn over Background and shrunk.
// With FastJPEG the picture's JPEG gets the fast decoding scale for Dest's size.
void RenderPictureToBitmap(TPicture* picture, TBitmap* dest, TColor transparentColor, TColor background,
                           bool fastJPEG);
// A new white 24-bit bitmap of W x H, rendered as above, becomes the JPEG image, compressed.
void RenderPictureToJPEG(TPicture* picture, TPlatformJPEGImage* jpeg, int w, int h, TColor transparentColor,
                         TColor background, bool fastJPEG);

// A bitmap that covers Rect (logical) of the canvas, within its clip box (logical) grown by Grow
// on every side; its canvas maps the same logical coordinates onto it. With Copy it starts with the
// canvas's pixels there. The caller owns it.
std::unique_ptr<TBitmap> CreateOffscreenBitmap(TCanvas* canvas, const TRect& rect, TPixelFormat format,
                                               int grow, bool copy, const HPALETTE& palette);

} // namespace pemtrix
