// The picture object of a sheet: a picture with its filters, turned by any whole angle, optionally
// with a frame picture laid over it (0xF0F0F0 shows the photo, 0x607090 cuts it out) or used as an
// alpha mask. Turned or framed pictures are composed once into a cached picture with transparency,
// at the largest device size the object has been painted at (never beyond the picture's own
// resolution), and stretched into the object's bounds when painting.
#pragma once
#include "document/ULORectBase.h"
#include "document/UStroke.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "imaging/UTransformer.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace pemtrix {

enum TImageSource : uint8_t { isFile, isOnePoint, isTwain, isPlugin };
const TTypeInfo* ImageSourceTypeInfo();

// The key colours of frame pictures: shows the photo, and cuts it out.
constexpr TColor FrameSeeThroughColor = 0xF0F0F0;
constexpr TColor FrameCutOutColor = 0x607090;

// Stretches a picture's own pixels into R, without its transparency.
void StretchDrawPixels(TCanvas* Canvas, const TRect& R, TGraphic* Graphic);
// A 32-bit copy of a bitmap whose pixels of the key colour are transparent.
QImage KeyedImage(const TBitmap& Bitmap, TColor Key);

// The size a picture object takes for Graphic: placed on a site, the picture's aspect fitted into
// the square that covers Current; otherwise the picture's size at 180 dpi (Empty for no picture).
TSize FittedPictureSize(bool Placed, const TRect& Current, TGraphic* Graphic, TSize Empty);

class TLOImage : public TLORectBase, public IDORotate {
    PEMTRIX_CLASS(TLOImage, TLORectBase)
public:
    explicit TLOImage(TComponent* AOwner);
    ~TLOImage() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    TImageData* ImageData() const { return FImageData.get(); }
    void SetImageData(TImageData* v);
    TPictureEx* FramePicture() const { return FFramePicture.get(); }
    void SetFramePicture(TPicture* v);
    bool AlphaFrame() const { return FAlphaFrame; }
    void SetAlphaFrame(bool Value);
    TImageSource ImageSource() const { return FImageSource; }
    void SetImageSource(TImageSource v) { FImageSource = v; }
    bool PictureStreamed() const { return FPictureStreamed; }
    TRotator* Rotator() const { return FRotator.get(); }

    int GetAngle() override { return FRotator->Angle(); }
    void SetAngle(int A) override;

    // Placed on a site: the picture's aspect fitted into the square that covers the rectangle;
    // otherwise the picture's size at 180 dpi.
    TSize GetFittedPictureSize(TPicture* Picture);
    void SizeToPicture();
    // The picture of a bitmap on the clipboard; false when there is none.
    bool PasteBitmapFromClipboard();
    // The picture of an enhanced metafile on the clipboard; false when there is none.
    bool AssignGraphicFromClipboard();

    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    bool KeepAspect() override { return true; }
    // A new width or height drops the cached picture; a move keeps it.
    void SetLogBounds(const TRect& R) override;

    // The box of the turned rectangle.
    void GetLogBounds(TRect& R) override;
    bool HitTest(const TPoint& P) override;
    void Paint() override;
    bool NeedsBlend() override;
    void PaintMask(TBitmap* Bitmap) override;
    void Notify(TObject* Sender, const TGUID& ID) override;
    void Loaded() override;

    // The cached picture (null when there is none): 32 bits with alpha 0 or 255, covering the
    // turned rectangle's bounds.
    const QImage& PictureCache() const { return FCache; }
    // Composes the cache for a paint on Canvas when it is missing or smaller than Canvas needs.
    void UpdatePictureCache(TCanvas* Canvas);
    void ClearPictureCache();

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOImage>& p);
    bool HasFrame() const;
    bool HasAlphaFrame() const { return FAlphaFrame && HasFrame(); }
    // The picture as painted: the image data's own one when no filter or transparency changes it
    // (so that a large photo's pixels are not held a second time), else the filtered one.
    TGraphic* PaintedGraphic();
    // The turned rectangle (cached).
    const TStroke& TurnedRect();
    // The picture, frame and masks composed at Size and turned, into FCache (and FAlphaCache).
    void BuildCache(QSize Size);

    bool FAlphaFrame = false;
    std::unique_ptr<TImageData> FImageData;
    std::unique_ptr<TRotator> FRotator;
    std::unique_ptr<TPictureEx> FFramePicture;
    TImageSource FImageSource = isFile;
    bool FPictureStreamed = false;
    bool FBuildingCache = false;
    TStroke FTurned;
    QImage FCache;
    // With an alpha frame: the frame's grey levels over the picture's shape, for the alpha map.
    QImage FAlphaCache;
    // The unturned size the cache was composed at.
    QSize FCacheSize;
};

} // namespace pemtrix
