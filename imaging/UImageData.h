// A picture with the adjustments made to it without touching it (clip, blur or sharpen, tint,
// brightness and contrast, transparent colour), and the adjusted picture cached until a change.
#pragma once

#include "framework/UNotify.h"
#include "imaging/UChangeSupport.h"
#include "imaging/UImageFilter.h"
#include "imaging/UPictureEX.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <memory>

namespace pemtrix {

// Broadcast by an image data after its picture changed size (the clip was reset), and after every
// picture change.
constexpr TGUID NID_ImageDataClipReset = MakeGUID("{386FA8F1-5C4E-11D3-AD57-00500463098A}");
constexpr TGUID NID_ImageDataPictureChanged = MakeGUID("{3C2CDFD1-5C80-11D3-AD58-00500463098A}");

class TImageData : public TPersistent, public TChangeSupport {
    PEMTRIX_CLASS(TImageData, TPersistent)
public:
    TImageData();
    ~TImageData() override;

    TPictureEx* Picture() const { return fPicture.get(); }
    void SetPicture(TPicture* v) { fPicture->Assign(v); }
    TClipFilter* ClipFilter() const { return fClip.get(); }
    void SetClipFilter(TClipFilter* v) { fClip->Assign(v); }
    TBlurFilter* BlurFilter() const { return fBlur.get(); }
    void SetBlurFilter(TBlurFilter* v) { fBlur->Assign(v); }
    TLightFilter* LightFilter() const { return fLight.get(); }
    void SetLightFilter(TLightFilter* v) { fLight->Assign(v); }
    TMonotoneFilter* MonotoneFilter() const { return fMonotone.get(); }
    void SetMonotoneFilter(TMonotoneFilter* v) { fMonotone->Assign(v); }
    TColor TransparentColor() const { return fTransparentColor; }
    void SetTransparentColor(TColor v);
    // False clears the transparent colour; True changes nothing.
    void SetTransparent(bool v);

    // The adjusted picture; owned here, valid until the next change.
    TPictureEx* GetFilteredPicture();
    bool IsEmpty() const;
    bool IsRasterPicture() const;
    bool HasTransparency() const;
    // The whole picture, or the largest centred rectangle of the given aspect.
    void ResetClipRect(int aspectWidth, int aspectHeight);
    void Clear();

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TImageData>& p) {
        p.Object("Picture", &TImageData::Picture, &TImageData::SetPicture);
        p.Object("ClipFilter", &TImageData::ClipFilter, &TImageData::SetClipFilter);
        p.Object("BlurFilter", &TImageData::BlurFilter, &TImageData::SetBlurFilter);
        p.Object("LightFilter", &TImageData::LightFilter, &TImageData::SetLightFilter);
        p.Object("MonotoneFilter", &TImageData::MonotoneFilter, &TImageData::SetMonotoneFilter);
        p.Color("TransparentColor", &TImageData::TransparentColor, &TImageData::SetTransparentColor)
            .Default(clNone);
    }
    void OnNotify(TObject* sender, const TGUID& id);
    void DropResult();

    std::unique_ptr<TPictureEx> fPicture, fResult;
    std::unique_ptr<TClipFilter> fClip;
    std::unique_ptr<TBlurFilter> fBlur;
    std::unique_ptr<TLightFilter> fLight;
    std::unique_ptr<TMonotoneFilter> fMonotone;
    std::unique_ptr<TListener> fListener;
    TColor fTransparentColor = clNone;
    int fLastWidth = 0, fLastHeight = 0;
};

} // namespace pemtrix
