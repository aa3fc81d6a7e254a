// The bitmap class of the whole system, TSafetyBitmap, and the masked images behind its transparent
// drawing: a cached 1-bit mask (1 where the picture has the transparent colour) and a copy of the
// picture that is white there.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"

#include <QByteArray>
#include <QImage>
#include <memory>

namespace pemtrix {

class TCanvas;

// Clipboard formats of bitmaps.
constexpr unsigned CF_BITMAP = 2;
constexpr unsigned CF_DIB = 8;
constexpr unsigned CF_ENHMETAFILE = 14;

class TMaskedImage : public TObject {
public:
    // Copies the two flags.
    virtual void Assign(TMaskedImage* source);
    // Builds the mask and the masked image for the colour when they are out of date.
    virtual void Prepare(TBitmap* bitmap, TColor transparentColor) = 0;
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    virtual void BuildMask(TGraphic* graphic, TColor transparentColor) = 0;
    // A mask made elsewhere (by a filter or a rotation): it is kept until the next change.
    virtual void SetMask(TBitmap* mask) = 0;
    virtual void GetMask(TBitmap* bitmap) = 0;
    // Both the mask and the masked image are out of date.
    void Invalidate();

    bool MaskDirty() const { return FMaskDirty; }
    bool ImageDirty() const { return FImageDirty; }

protected:
    bool FMaskDirty = true;
    bool FImageDirty = true;
};

// The variant for this platform: the mask is a 1-bit bitmap; the masked image is kept only in the
// form drawing uses (the picture with alpha 0 where the mask is 1), which puts it through the mask
// in one pass.
class TMaskedImageNT : public TMaskedImage {
public:
    void Assign(TMaskedImage* source) override;
    void Prepare(TBitmap* bitmap, TColor transparentColor) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    void BuildMask(TGraphic* graphic, TColor transparentColor) override;
    void SetMask(TBitmap* mask) override;
    void GetMask(TBitmap* bitmap) override;

    const TBitmap& Mask() const { return FMask; }
    // The masked image as a 24-bit bitmap: the picture, white where the mask is 1.
    void GetMaskedImage(TBitmap* bitmap) const;

private:
    TBitmap FMask;
    QImage FDrawImage; // the picture with alpha 0 where the mask is 1
};

// Fills Bitmap with the 1-bit mask of Graphic for the colour: 1 (white) where the pixel has the
// colour, 0 (black) elsewhere. 8-bit pictures compare palette indices with the one index nearest to
// the colour, and only when that entry is the colour exactly.
void BuildMaskBitmap(TGraphic* graphic, TBitmap* bitmap, TColor transparentColor);

class TSafetyBitmap : public TBitmap {
    PEMTRIX_CLASS(TSafetyBitmap, TBitmap)
public:
    TSafetyBitmap();
    ~TSafetyBitmap() override;

    void Assign(TPersistent* source) override;
    void Changed() override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    // A BMP, plain or in a compressed container. On the main thread through TDIB; on other
    // threads through the bitmap class's own reader.
    void LoadFromStream(TStream* stream) override;
    // Stored bitmap data: a 32-bit byte count, then the BMP, read within that count.
    void ReadData(TStream* stream) override;
    // CF_DIB: a DIB without file header (data that already starts with "BM" is taken as a file).
    void LoadFromClipboardFormat(unsigned format, const QByteArray& data);

    TMaskedImage* MaskedImage() const { return FMaskedImage.get(); }

private:
    void CommonAssign(TPersistent* source);

    std::unique_ptr<TMaskedImage> FMaskedImage;
    bool FAssigning = false;
};

// Builds the mask for the bitmap's transparent colour and copies it into Bitmap.
void ExtractMaskBitmap(TSafetyBitmap* safetyBitmap, TBitmap* bitmap);
// Puts a mask made elsewhere into the bitmap's masked image.
void AssignMaskBitmap(TSafetyBitmap* safetyBitmap, TBitmap* mask);
// Prepares the masked image now when the bitmap is transparent (so that a first draw finds it ready).
void PrepareMaskedImage(TSafetyBitmap* safetyBitmap);

} // namespace pemtrix
