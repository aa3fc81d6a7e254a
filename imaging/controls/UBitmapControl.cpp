/*
 * Draws controls from an image pack and keeps them in step with it: one control tiles an image
 * over its client area, another shows a single image. The base control subscribes its listener to
 * the pack, and a change notice ends in the virtual ImagePackChanged, which repaints and, in the
 * single-image control, may also resize. A new image index takes the same path. The controls refer
 * to the pack without owning it, so its going-away notice clears the pointer before a later paint
 * can use it.
 */
#include "imaging/controls/UBitmapControl.h"

#include "framework/UCoordUtil.h"

namespace pemtrix {

TBitmapControl::TBitmapControl(TComponent* AOwner) : TOriginalControl(AOwner) {
    FListener.OnNotify = [this](TObject* Sender, const TGUID& ID) { ImagePackNotify(Sender, ID); };
}

TBitmapControl::~TBitmapControl() {
    // FPack is already null if the pack went first, so Disconnect is not called on a pack that is
    // gone.
    if (FPack) FListener.Disconnect(FPack);
}

void TBitmapControl::DeclareProperties(TPropertyBuilder<TBitmapControl>& p) {
    p.Object("ImagePack", &TBitmapControl::ImagePack, &TBitmapControl::SetImagePack);
}

void TBitmapControl::SetImagePack(TImagePack* v) {
    if (v == FPack) return;
    // The old pack is left before the new one is joined, so notices come from one pack at a time;
    // null leaves the control without images.
    if (FPack) FListener.Disconnect(FPack);
    FPack = v;
    if (FPack) FListener.Connect(FPack);
    ImagePackChanged();
}

void TBitmapControl::ImagePackNotify(TObject* Sender, const TGUID& ID) {
    if (!FPack || Sender != static_cast<TObject*>(FPack)) return;
    if (ID == NID_ImagePackChanged)
        ImagePackChanged();
    else if (ID == NID_GoingAway) {
        FPack = nullptr;
        Invalidate();
    }
}

// ---- TFillImage --------------------------------------------------------------------------------

TFillImage::TFillImage(TComponent* AOwner) : TBitmapControl(AOwner) {
    // The tiles of a transparent picture leave its key-coloured pixels alone: the parent shows
    // there, not whatever the window's buffer held.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    resize(105, 105);
}

void TFillImage::DeclareProperties(TPropertyBuilder<TFillImage>& p) {
    p.Int("ImageIndex", &TFillImage::ImageIndex, &TFillImage::SetImageIndex);
}

void TFillImage::SetImageIndex(int v) {
    if (v == FImageIndex) return;
    FImageIndex = v;
    ImagePackChanged();
}

void TFillImage::PaintTiles(TCanvas& c) {
    const TRect r = ClientRect();
    if (!HasImage(FImageIndex)) {
        FillWithBrush(c, r);
        return;
    }
    if (!c.RectVisible(r)) return;
    const int w = ImagePack()->GetImageWidth(FImageIndex), h = ImagePack()->GetImageHeight(FImageIndex);
    // The loops step by these sizes, so a zero would keep them from ending.
    if (w <= 0 || h <= 0) return;
    // Tiles keep their full size and may overhang the far edges: a width of 105 with tiles of 40
    // gives lefts 0, 40 and 80, the last reaching to 120.
    for (int top = r.Top; top < r.Bottom; top += h)
        for (int left = r.Left; left < r.Right; left += w) {
            const TRect cell = Rect(left, top, left + w, top + h);
            if (c.RectVisible(cell)) ImagePack()->DrawImage(&c, cell, FImageIndex);
        }
}

void TFillImage::Paint(TCanvas& c) {
    PaintTiles(c);
}

// ---- TImageEx ----------------------------------------------------------------------------------

TImageEx::TImageEx(TComponent* AOwner) : TBitmapControl(AOwner) {
    resize(105, 105);
}

void TImageEx::DeclareProperties(TPropertyBuilder<TImageEx>& p) {
    p.Int("ImageIndex", &TImageEx::ImageIndex, &TImageEx::SetImageIndex);
    p.Bool("AutoSize", &TImageEx::AutoSize, &TImageEx::SetAutoSize).Default(false);
    p.Bool("KeepRatio", &TImageEx::KeepRatio, &TImageEx::SetKeepRatio).Default(true);
}

void TImageEx::SetImageIndex(int v) {
    if (v == FImageIndex) return;
    FImageIndex = v;
    ImagePackChanged();
}

void TImageEx::SetAutoSize(bool v) {
    if (v == FAutoSize) return;
    FAutoSize = v;
    UpdateAutoSize();
}

void TImageEx::SetKeepRatio(bool v) {
    if (v == FKeepRatio) return;
    FKeepRatio = v;
    Invalidate();
}

void TImageEx::ImagePackChanged() {
    Invalidate();
    UpdateAutoSize();
}

void TImageEx::UpdateAutoSize() {
    // While loading, or when the index has no image, the present bounds stay.
    if (!FAutoSize || (ComponentState() & csLoading) || !HasImage(FImageIndex)) return;
    SetBounds(Left(), Top(), ImagePack()->GetImageWidth(FImageIndex),
              ImagePack()->GetImageHeight(FImageIndex));
}

TRect TImageEx::TargetRect() const {
    const TRect r = ClientRect();
    if (!FKeepRatio || !ImagePack()) return r;
    const int w = ImagePack()->GetImageWidth(FImageIndex), h = ImagePack()->GetImageHeight(FImageIndex);
    if (w <= 0 || h <= 0) return r;
    return FitRectCentered(Rect(0, 0, w, h), r);
}

void TImageEx::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    if (ImagePack()) {
        const TRect t = TargetRect();
        if (HasImage(FImageIndex) && c.RectVisible(t) && !IsRectEmpty(t)) {
            ImagePack()->DrawImage(&c, t, FImageIndex);
            // Taking the drawn image out of the clip leaves only the margins to the brush. If no
            // image was drawn, the brush covers the whole client area.
            c.ExcludeClipRect(t.Left, t.Top, t.Right, t.Bottom);
        }
    }
    if (c.RectVisible(r)) FillWithBrush(c, r);
}

} // namespace pemtrix
