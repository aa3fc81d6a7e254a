// Persistent picture adjustments: clipping, blur or sharpening, brightness and contrast, and a
// one-colour tint. The raster filters run a pixel effect on a 24-bit copy of the picture.
#pragma once

#include "framework/UNotify.h"
#include "imaging/UChangeSupport.h"
#include "imaging/UGREffector.h"
#include "platform/formats/Graphic.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <memory>

namespace pemtrix {

class TImageFilter : public TPersistent, public TChangeSupport {
    PEMTRIX_CLASS(TImageFilter, TPersistent)
public:
    TImageFilter();
    ~TImageFilter() override;

    virtual bool CanApply(TPicture* picture) = 0;
    // Writes the filtered Source into Dest; Bounds becomes Dest's whole rectangle.
    virtual void Apply(TPicture* source, TPicture* dest, TRect& bounds) = 0;
    // Whether applying the filter to the picture changes it. The picture is passed on every call:
    // a filter keeps no pointer to a picture it has seen.
    virtual bool IsActive(TPicture* picture) = 0;

    // The platform's assignment, in one update of this filter.
    void Assign(TPersistent* source) override;

protected:
    // Filters of unrelated classes do not copy each other, silently.
    void AssignTo(TPersistent*) override {}

private:
};

class TClipFilter : public TImageFilter {
    PEMTRIX_CLASS(TClipFilter, TImageFilter)
public:
    TRect ClipRect() const { return fClipRect; }
    void SetClipRect(const TRect& r);
    // Set by the image data before every run; not stored.
    TColor BackColor = 0xFFFFFF;
    bool Transparent = false;

    bool CanApply(TPicture*) override { return true; }
    void Apply(TPicture* source, TPicture* dest, TRect& bounds) override;
    bool IsActive(TPicture* picture) override;

    void DefineProperties(TFiler* filer) override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    void ClipToBitmap(TGraphic* source, TPicture* dest, const TRect& c);
    void ClipToMetafile(TGraphic* source, TPicture* dest, const TRect& c);
    TRect fClipRect{};
};

class TGREFilter : public TImageFilter {
    PEMTRIX_CLASS(TGREFilter, TImageFilter)
public:
    // A bitmap of any bitmap class, or a JPEG image.
    bool CanApply(TPicture* picture) override;
    void Apply(TPicture* source, TPicture* dest, TRect& bounds) override;
    // The effect to run, or none when the filter is inactive.
    virtual std::unique_ptr<TGREffector> CreateEffector() = 0;
};

// The strongest blur and sharpening kept: each step is one more pass over the whole picture, and a
// stream may hold any number.
constexpr int kMaxBlurCount = 10;

class TBlurFilter : public TGREFilter {
    PEMTRIX_CLASS(TBlurFilter, TGREFilter)
public:
    int BlurCount() const { return fBlurCount; }
    // Positive: blur passes; negative: sharpening; kept within -kMaxBlurCount..kMaxBlurCount.
    void SetBlurCount(int v);
    bool IsActive(TPicture*) override { return fBlurCount != 0; }
    std::unique_ptr<TGREffector> CreateEffector() override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TBlurFilter>& p) {
        p.Int("BlurCount", &TBlurFilter::BlurCount, &TBlurFilter::SetBlurCount).Default(0);
    }
    int fBlurCount = 0;
};

class TLightFilter : public TGREFilter {
    PEMTRIX_CLASS(TLightFilter, TGREFilter)
public:
    int Brightness() const { return fBrightness; }
    void SetBrightness(int v);
    int Contrast() const { return fContrast; }
    void SetContrast(int v);
    bool IsActive(TPicture*) override { return fBrightness != 0 || fContrast != 0; }
    std::unique_ptr<TGREffector> CreateEffector() override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLightFilter>& p) {
        p.Int("Brightness", &TLightFilter::Brightness, &TLightFilter::SetBrightness).Default(0);
        p.Int("Contrast", &TLightFilter::Contrast, &TLightFilter::SetContrast).Default(0);
    }
    int fBrightness = 0, fContrast = 0;
};

class TMonotoneFilter : public TGREFilter {
    PEMTRIX_CLASS(TMonotoneFilter, TGREFilter)
public:
    TColor RefColor() const { return fRefColor; }
    void SetRefColor(TColor v);
    bool IsActive(TPicture*) override { return fRefColor != clNone; }
    std::unique_ptr<TGREffector> CreateEffector() override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TMonotoneFilter>& p) {
        p.Color("RefColor", &TMonotoneFilter::RefColor, &TMonotoneFilter::SetRefColor).Default(clNone);
    }
    TColor fRefColor = clNone;
};

} // namespace pemtrix
