/*
 * Renders in two stages: clip and blur on the full picture, scaled down and cached under a key,
 * then tint and light on a fresh copy of the cached image. Within each stage a filter reads t and
 * writes r, and r is assigned back to t for the next one.
 */
#include "ui/UEffectPreview.h"

#include "framework/UCoordUtil.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UMaskedImage.h"

#include <algorithm>

namespace pemtrix {

// The graphic counts by address and size only. Pixels changed in place leave the key equal, so
// Invalidate must be called then.
TEffectPreview::TKey TEffectPreview::KeyOf(TImageData* Data, QSize Panel) const {
    TKey k;
    TGraphic* g = Data->Picture()->Graphic();
    k.Graphic = g;
    k.Width = g ? g->Width() : 0;
    k.Height = g ? g->Height() : 0;
    k.Clip = Data->ClipFilter()->ClipRect();
    k.Blur = Data->BlurFilter()->BlurCount();
    k.Panel = Panel;
    return k;
}

QImage TEffectPreview::Render(TImageData* Data, QSize Panel) {
    if (!Data || Data->IsEmpty() || Panel.isEmpty()) return {};
    const TKey key = KeyOf(Data, Panel);
    if (!FValid || !(key == FKey)) {
        ++FFullPasses;
        TPictureEx t, r;
        TRect bounds;
        t.Assign(Data->Picture());
        Data->ClipFilter()->Apply(&t, &r, bounds);
        t.Assign(&r);
        if (Data->BlurFilter()->CanApply(&t)) {
            Data->BlurFilter()->Apply(&t, &r, bounds);
            t.Assign(&r);
        }
        QImage full = t.Graphic() ? t.Graphic()->ToImage() : QImage();
        // Leaves before the key is stored, so a failed pass is tried again at the next call.
        if (full.isNull()) return {};
        const TRect fit = FitRectCentered(Rect(0, 0, full.width(), full.height()),
                                          Rect(0, 0, Panel.width(), Panel.height()));
        // At least one pixel each way, since scaling a very narrow picture to size 0 would give a
        // null image.
        const QSize size(std::max(1, fit.Right - fit.Left), std::max(1, fit.Bottom - fit.Top));
        FReduced = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
        FKey = key;
        FValid = true;
    }
    // The filters work on this bitmap and their result is never written to FReduced, so tints do
    // not pile up from call to call.
    TSafetyBitmap reduced;
    reduced.AssignImage(FReduced);
    TPictureEx t, r;
    TRect bounds;
    t.SetGraphic(&reduced);
    if (Data->MonotoneFilter()->CanApply(&t)) {
        Data->MonotoneFilter()->Apply(&t, &r, bounds);
        t.Assign(&r);
    }
    if (Data->LightFilter()->CanApply(&t)) {
        Data->LightFilter()->Apply(&t, &r, bounds);
        t.Assign(&r);
    }
    return t.Graphic() ? t.Graphic()->ToImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

} // namespace pemtrix
