/*
 * Holds a picture with its clip rectangle and effects and builds the filtered result when it is
 * asked for. The picture and the four filters report changes to one listener; OnNotify then drops
 * the cached fResult and passes the change on. The next GetFilteredPicture runs the chain again:
 * clip, blur, monotone, light. A setting that no listener watches must drop the result itself, as
 * SetTransparentColor does.
 */
#include "imaging/UImageData.h"

#include "imaging/UMaskedImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"

namespace pemtrix {

TImageData::TImageData()
    : TChangeSupport(this), fPicture(std::make_unique<TPictureEx>()), fResult(std::make_unique<TPictureEx>()),
      fClip(std::make_unique<TClipFilter>()), fBlur(std::make_unique<TBlurFilter>()),
      fLight(std::make_unique<TLightFilter>()), fMonotone(std::make_unique<TMonotoneFilter>()),
      fListener(std::make_unique<TListener>([this](TObject* s, const TGUID& id) { OnNotify(s, id); })) {
    fClip->Connect(fListener.get());
    fBlur->Connect(fListener.get());
    fLight->Connect(fListener.get());
    fMonotone->Connect(fListener.get());
    fPicture->Connect(fListener.get());
}

TImageData::~TImageData() {
    // Disconnected while all members still exist, so nothing destroyed later can notify a
    // half-destroyed object.
    fClip->Disconnect(fListener.get());
    fBlur->Disconnect(fListener.get());
    fLight->Disconnect(fListener.get());
    fMonotone->Disconnect(fListener.get());
    fPicture->Disconnect(fListener.get());
}

bool TImageData::IsEmpty() const {
    const TGraphic* g = fPicture->Graphic();
    // A picture whose pixels stay in the document's picture store is not empty, even unloaded.
    return (!g || g->Empty()) && !fPicture->KeepIdentity();
}

bool TImageData::IsRasterPicture() const {
    const TGraphic* g = fPicture->Graphic();
    // A cast of a null graphic is null, so no picture counts as no raster picture.
    return dynamic_cast<const TSafetyBitmap*>(g) || dynamic_cast<const TPNGImage*>(g) ||
           dynamic_cast<const TPlatformJPEGImage*>(g);
}

bool TImageData::HasTransparency() const {
    // A colour set on a picture of another kind is kept but has no effect.
    return IsRasterPicture() && fTransparentColor != clNone;
}

void TImageData::SetTransparentColor(TColor v) {
    if (v == fTransparentColor) return;
    fTransparentColor = v;
    DropResult();
    Changed();
}

void TImageData::SetTransparent(bool v) {
    // Turning transparency on needs a colour, so true changes nothing here; SetTransparentColor
    // does that.
    if (!v) SetTransparentColor(clNone);
}

void TImageData::Clear() {
    fPicture->SetGraphic(nullptr);
}

void TImageData::DropResult() {
    fResult->SetGraphic(nullptr);
}

void TImageData::ResetClipRect(int aspectWidth, int aspectHeight) {
    const TGraphic* g = fPicture->Graphic();
    const int pw = g ? g->Width() : 0, ph = g ? g->Height() : 0;
    if (aspectWidth == 0 || aspectHeight == 0 || IsEmpty() || pw <= 0 || ph <= 0) {
        fClip->SetClipRect(TRect{0, 0, pw, ph});
        return;
    }
    // The full height is tried first. For 4:3 in 1000 x 600, w is 800 and the rectangle runs from
    // 100,0 to 900,600. For 2:1, w would be 1200, so the width is used instead: h is 500 and the
    // rectangle runs from 0,50 to 1000,550. A negative w is MulDiv's answer to an overflow.
    int w = MulDiv(aspectWidth, ph, aspectHeight), h = ph;
    if (w > pw || w < 0) {
        h = MulDiv(aspectHeight, pw, aspectWidth);
        w = pw;
    }
    const int cx = pw / 2, cy = ph / 2;
    const int left = cx - w / 2, top = cy - h / 2;
    fClip->SetClipRect(TRect{left, top, left + w, top + h});
}

void TImageData::OnNotify(TObject* sender, const TGUID& id) {
    if (id != NID_Changed) return;
    InUpdate([&] {
        if (sender == fPicture.get()) {
            TGraphic* g = fPicture->Graphic();
            const int w = g ? g->Width() : 0, h = g ? g->Height() : 0;
            if (w != fLastWidth && h != fLastHeight && !fPicture->Loading()) {
                ResetClipRect(0, 0);
                fNotify->Notify(this, NID_ImageDataClipReset);
            }
            // Recorded even while loading, when the clip rectangle is left alone, so the next
            // change is compared with the loaded picture's size.
            fLastWidth = w;
            fLastHeight = h;
            if (auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(g)) jpeg->DIBNeeded();
            fNotify->Notify(this, NID_ImageDataPictureChanged);
        } else if (sender == fClip.get()) {
            const TRect r = fClip->ClipRect();
            // A clip rectangle without area would leave nothing to show, so it becomes the whole
            // picture.
            if (r.Right <= r.Left || r.Bottom <= r.Top) ResetClipRect(0, 0);
        }
        // Dropped before Changed, so a listener that asks for the filtered picture at once gets a
        // new one.
        DropResult();
        Changed();
    });
}

TPictureEx* TImageData::GetFilteredPicture() {
    // The result stays owned by this object, and the next change empties it, so callers should not
    // hold on to its graphic.
    if (IsEmpty() || (fResult->Graphic() && !fResult->Graphic()->Empty())) return fResult.get();
    TPictureEx t;
    TBitmap mask;
    TRect bounds;
    t.Assign(fPicture.get());
    const bool transparent = HasTransparency();
    fClip->BackColor = transparent ? fTransparentColor : TColor(0xFFFFFF);
    fClip->Transparent = transparent;
    fClip->Apply(&t, fResult.get(), bounds);
    // t is the input and fResult the output of each step; copying back lets the next filter work
    // on what the last one made.
    t.Assign(fResult.get());
    if (transparent && t.Graphic()) {
        // The mask comes before any effect: blurring or tinting never moves transparent pixels.
        t.Graphic()->SetTransparent(true);
        if (auto* b = dynamic_cast<TBitmap*>(t.Graphic())) b->SetTransparentColor(fTransparentColor);
        if (auto* sb = dynamic_cast<TSafetyBitmap*>(t.Graphic())) {
            sb->MaskedImage()->BuildMask(sb, fTransparentColor);
            sb->MaskedImage()->GetMask(&mask);
        }
    }
    if (fBlur->CanApply(&t)) {
        fBlur->Apply(&t, fResult.get(), bounds);
        t.Assign(fResult.get());
    }
    if (fMonotone->CanApply(&t)) {
        fMonotone->Apply(&t, fResult.get(), bounds);
        t.Assign(fResult.get());
    }
    // Nothing reads t after this step, so the result is not copied back.
    if (fLight->CanApply(&t)) fLight->Apply(&t, fResult.get(), bounds);
    // The effects wrote fResult anew, so the transparency is put on again. The mask is filled only
    // for a TSafetyBitmap; for other kinds it is empty and this is skipped.
    if (!mask.Empty() && fResult->Graphic()) {
        TGraphic* g = fResult->Graphic();
        g->SetTransparent(true);
        if (auto* b = dynamic_cast<TBitmap*>(g)) b->SetTransparentColor(fTransparentColor);
        if (auto* sb = dynamic_cast<TSafetyBitmap*>(g)) sb->MaskedImage()->SetMask(&mask);
    }
    return fResult.get();
}

void TImageData::AssignTo(TPersistent* dest) {
    auto* d = dynamic_cast<TImageData*>(dest);
    if (!d) {
        TPersistent::AssignTo(dest);
        return;
    }
    d->InUpdate([&] {
        d->SetPicture(fPicture.get());
        d->SetClipFilter(fClip.get());
        d->SetBlurFilter(fBlur.get());
        d->SetLightFilter(fLight.get());
        d->SetMonotoneFilter(fMonotone.get());
        d->SetTransparentColor(fTransparentColor);
        // Copied last, because the setters above can drop the target's result. The target then
        // need not run the filters again.
        d->fResult->Assign(fResult.get());
    });
}

} // namespace pemtrix
