/*
 * Each filter reads a source picture, writes the adjusted one into a destination picture and
 * reports that picture's rectangle. Setters call Changed only when a value really differs, and
 * copying between filters goes through those same setters. The clip filter redraws a shifted part
 * of the source as a bitmap or a metafile. The raster filters share one Apply: it asks the
 * concrete filter for an effector, runs it on a 24-bit copy, and copies the source as it is when
 * there is none.
 */
#include "imaging/UImageFilter.h"

#include "imaging/UMaskedImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/Metafile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>

namespace pemtrix {

namespace {

// A rectangle with swapped edges counts as empty too: Left 10 with Right 5 is as empty as Left 10
// with Right 10.
bool RectEmpty(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

bool SameRect(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// A missing graphic gives the zero rectangle, which RectEmpty reports as empty.
TRect WholeOf(const TGraphic* g) {
    return g ? TRect{0, 0, g->Width(), g->Height()} : TRect{};
}

void SetBounds(TPicture* dest, TRect& bounds) {
    bounds = WholeOf(dest->Graphic());
}

} // namespace

TImageFilter::TImageFilter() : TChangeSupport(this) {}

TImageFilter::~TImageFilter() = default;

// Copying a light filter calls SetBrightness and then SetContrast here; the surrounding update
// keeps the two changes together.
void TImageFilter::Assign(TPersistent* source) {
    InUpdate([&] { TPersistent::Assign(source); });
}

// ---------------------------------------------------------------------------------------------
// Clipping

void TClipFilter::SetClipRect(const TRect& r) {
    if (SameRect(r, fClipRect)) return;
    fClipRect = r;
    Changed();
}

// Only the rectangle is copied. BackColor and Transparent belong to a single run and stay as they
// are in the destination.
void TClipFilter::AssignTo(TPersistent* dest) {
    if (auto* d = dynamic_cast<TClipFilter*>(dest)) d->SetClipRect(fClipRect);
}

bool TClipFilter::IsActive(TPicture* picture) {
    TGraphic* g = picture ? picture->Graphic() : nullptr;
    // An empty rectangle stands for no clipping. For a 100x80 picture, {0,0,100,80} is inactive
    // and {0,0,50,80} active; without a graphic, a non-empty rectangle counts as active.
    if (!RectEmpty(fClipRect) && !SameRect(fClipRect, WholeOf(g))) return true;
    // Even an unclipped picture needs a run when transparent, because Apply turns it into a
    // TSafetyBitmap painted over BackColor. One that has that class already is left alone.
    if (Transparent) return dynamic_cast<TSafetyBitmap*>(g) == nullptr;
    return false;
}

void TClipFilter::DefineProperties(TFiler* filer) {
    filer->DefineProperty(
        "ClipRect",
        [this](TReader* r) {
            // Stored directly: the picture read before it has already reset the rectangle.
            r->ReadListBegin();
            int v[4] = {0, 0, 0, 0};
            int n = 0;
            // The list is read to its end before the count is judged, so surplus values are
            // counted but not kept. Six values give n = 6 and an exception, with fClipRect still
            // unchanged.
            while (!r->EndOfList()) {
                const int32_t x = r->ReadInteger();
                if (n < 4) v[n] = x;
                ++n;
            }
            r->ReadListEnd();
            if (n != 4) throw EReadError("Invalid ClipRect: " + std::to_string(n) + " values");
            fClipRect = TRect{v[0], v[1], v[2], v[3]};
        },
        [this](TWriter* w) {
            w->WriteListBegin();
            w->WriteInteger(fClipRect.Left);
            w->WriteInteger(fClipRect.Top);
            w->WriteInteger(fClipRect.Right);
            w->WriteInteger(fClipRect.Bottom);
            w->WriteListEnd();
        },
        !RectEmpty(fClipRect));
}

void TClipFilter::Apply(TPicture* source, TPicture* dest, TRect& bounds) {
    TGraphic* g = source->Graphic();
    // With nothing to draw, the source is copied whatever the clip rectangle or Transparent say.
    if (!g || g->Empty()) {
        dest->Assign(source);
        SetBounds(dest, bounds);
        return;
    }
    const TRect whole = WholeOf(g);
    const TRect c = RectEmpty(fClipRect) ? whole : fClipRect;
    // Transparent is tested first, so even a metafile or an unclipped picture becomes a bitmap
    // over BackColor. Otherwise a clipped metafile stays a metafile.
    if (Transparent)
        ClipToBitmap(g, dest, c);
    else if (SameRect(fClipRect, whole))
        dest->Assign(source);
    else if (dynamic_cast<TMetafile*>(g))
        ClipToMetafile(g, dest, c);
    else
        ClipToBitmap(g, dest, c);
    SetBounds(dest, bounds);
}

void TClipFilter::ClipToBitmap(TGraphic* source, TPicture* dest, const TRect& c) {
    // The size is computed in 64 bits because a stored rectangle may hold extreme values: Right
    // 2000000000 and Left -2000000000 give 4000000000, too much for an int. CheckImageSize must
    // see it before the casts below.
    const int64_t w = int64_t(c.Right) - c.Left, h = int64_t(c.Bottom) - c.Top;
    CheckImageSize(w, h);
    auto bmp = std::make_unique<TSafetyBitmap>();
    if (auto* sb = dynamic_cast<TBitmap*>(source)) {
        // The source's pixel format and colour table, nothing else: its transparency settings
        // belong to the source, and the image data marks the result itself when it is transparent.
        bmp->NewImage(sb->PixelFormat(), int(w), int(h), sb->ColorTable());
    } else {
        bmp->NewImage(pf24bit, int(w), int(h));
    }
    TCanvas* canvas = bmp->Canvas();
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    // BackColor is laid down before the drawing; it remains where the source paints nothing, such
    // as a part of the clip outside the picture.
    canvas->Brush()->SetColor(BackColor);
    canvas->FillRect(TRect{0, 0, int(w), int(h)});
    // The whole source is drawn shifted so that the clip's corner lands on 0,0. A 100x80 source
    // with clip {10,20,60,70} goes to {-10,-20,90,60}, and the 50x50 bitmap keeps columns 10 to 59
    // and rows 20 to 69.
    canvas->StretchDraw(TRect{-c.Left, -c.Top, source->Width() - c.Left, source->Height() - c.Top}, source);
    dest->SetGraphic(bmp.get());
}

void TClipFilter::ClipToMetafile(TGraphic* source, TPicture* dest, const TRect& c) {
    const int w = c.Right - c.Left, h = c.Bottom - c.Top;
    auto mf = std::make_unique<TMetafile>();
    mf->SetWidth(w);
    mf->SetHeight(h);
    {
        // The canvas has a block of its own because a metafile canvas hands its recording to the
        // metafile when it is destroyed; that must happen before SetGraphic.
        TMetafileCanvas canvas(mf.get(), nullptr);
        // The shifted source reaches past the frame, so records outside w by h are clipped here.
        canvas.IntersectClipRect(0, 0, w, h);
        canvas.StretchDraw(TRect{-c.Left, -c.Top, source->Width() - c.Left, source->Height() - c.Top},
                           source);
    }
    dest->SetGraphic(mf.get());
}

// ---------------------------------------------------------------------------------------------
// Raster filters

bool TGREFilter::CanApply(TPicture* picture) {
    TGraphic* g = picture ? picture->Graphic() : nullptr;
    return dynamic_cast<TBitmap*>(g) != nullptr || dynamic_cast<TPlatformJPEGImage*>(g) != nullptr;
}

// CanApply is not consulted here; choosing a suitable picture is left to the caller.
void TGREFilter::Apply(TPicture* source, TPicture* dest, TRect& bounds) {
    std::unique_ptr<TGREffector> e = CreateEffector();
    TGraphic* g = source->Graphic();
    if (!e || !g || g->Empty()) {
        dest->Assign(source);
        SetBounds(dest, bounds);
        return;
    }
    TSafetyBitmap s, d;
    s.Assign(g); // a JPEG image is decoded into it
    s.SetPixelFormat(pf24bit);
    // The effector only borrows these two local bitmaps, so both must live until its Apply
    // returns.
    e->Source = &s;
    e->Dest = &d;
    e->SourceRect = TRect{0, 0, s.Width(), s.Height()};
    e->Apply();
    dest->SetGraphic(&d);
    SetBounds(dest, bounds);
}

void TBlurFilter::SetBlurCount(int v) {
    // Clamping comes before the comparison: 50 becomes 10, and if 10 is already set no change is
    // reported.
    v = std::clamp(v, -kMaxBlurCount, kMaxBlurCount);
    if (v == fBlurCount) return;
    fBlurCount = v;
    Changed();
}

void TBlurFilter::AssignTo(TPersistent* dest) {
    if (auto* d = dynamic_cast<TBlurFilter*>(dest)) d->SetBlurCount(fBlurCount);
}

// The sign picks the effect: 3 gives three blur passes, -3 an unsharp mask of amount 3.0, and 0 no
// effector, so Apply just copies.
std::unique_ptr<TGREffector> TBlurFilter::CreateEffector() {
    if (fBlurCount > 0) {
        auto e = std::make_unique<TGREffectBlur>();
        e->PassCount = fBlurCount;
        return e;
    }
    if (fBlurCount < 0) {
        auto e = std::make_unique<TGREffectUnsharpMask>();
        e->Amount = -double(fBlurCount);
        return e;
    }
    return nullptr;
}

void TLightFilter::SetBrightness(int v) {
    if (v == fBrightness) return;
    fBrightness = v;
    Changed();
}

void TLightFilter::SetContrast(int v) {
    if (v == fContrast) return;
    fContrast = v;
    Changed();
}

void TLightFilter::AssignTo(TPersistent* dest) {
    if (auto* d = dynamic_cast<TLightFilter*>(dest)) {
        d->SetBrightness(fBrightness);
        d->SetContrast(fContrast);
    }
}

std::unique_ptr<TGREffector> TLightFilter::CreateEffector() {
    // This condition has to stay the opposite of IsActive, as does the clNone test in the monotone
    // filter.
    if (fBrightness == 0 && fContrast == 0) return nullptr;
    auto e = std::make_unique<TGREffectBrightnessContrast>();
    e->Brightness = fBrightness;
    e->Contrast = fContrast;
    return e;
}

void TMonotoneFilter::SetRefColor(TColor v) {
    if (v == fRefColor) return;
    fRefColor = v;
    Changed();
}

void TMonotoneFilter::AssignTo(TPersistent* dest) {
    if (auto* d = dynamic_cast<TMonotoneFilter*>(dest)) d->SetRefColor(fRefColor);
}

std::unique_ptr<TGREffector> TMonotoneFilter::CreateEffector() {
    if (fRefColor == clNone) return nullptr;
    auto e = std::make_unique<TGREffectMonoTone>();
    e->RefColor = fRefColor;
    return e;
}

} // namespace pemtrix
