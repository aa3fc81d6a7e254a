// The shaded shape of a sheet: a fill shown through a grey-level mask picture (bright shows the
// fill, black nothing), with an optional soft edge and any whole angle. The object paints its fill
// over its bounds; the mask acts through the blended painting of drawing objects, as the alpha map.
#pragma once
#include "document/ULORectBase.h"
#include "document/UStroke.h"
#include "imaging/UColorSpec.h"
#include "imaging/UPictureEX.h"
#include "imaging/UTransformer.h"

#include <QImage>

#include <memory>

namespace pemtrix {

class TLOAlphaMask : public TLORectBase, public IDOFill, public IDORotate {
    PEMTRIX_CLASS(TLOAlphaMask, TLORectBase)
public:
    explicit TLOAlphaMask(TComponent* AOwner);
    ~TLOAlphaMask() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    TPictureEx* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* v);
    TColorSpec* FillColor() const { return FFillColor.get(); }
    void SetFillColor(TColorSpec* v) override;
    // The width of the soft edge in mask pixels (the blur radius); used within 0 and half the
    // mask's larger side.
    int ShadeSize() const { return FShadeSize; }
    void SetShadeSize(int v);
    TRotator* Rotator() const { return FRotator.get(); }

    int GetAngle() override { return FRotator->Angle(); }
    void SetAngle(int A) override;
    // IDOFill: always filled.
    TColorSpec* GetFillColor() override { return FFillColor.get(); }
    bool GetTransparent() override { return false; }
    void SetTransparent(bool) override {}

    TSize GetFittedPictureSize(TPicture* Picture);
    void SizeToPicture();

    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    bool KeepAspect() override { return false; }
    void SetLogBounds(const TRect& R) override;

    void GetLogBounds(TRect& R) override;
    bool HitTest(const TPoint& P) override;
    void Paint() override;
    bool NeedsBlend() override;
    void PaintMask(TBitmap* Bitmap) override;
    void Notify(TObject* Sender, const TGUID& ID) override;

    // The mask as last built (null before): the picture with its black margin, blurred and turned.
    const QImage& MaskCache() const { return FMask; }

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOAlphaMask>& p);
    const TStroke& TurnedRect();
    void BuildMask(TCanvas* Canvas);
    void DropMask();

    std::unique_ptr<TPictureEx> FPicture;
    std::unique_ptr<TColorSpec> FFillColor;
    std::unique_ptr<TRotator> FRotator;
    int FShadeSize = 0;
    TStroke FTurned;
    QImage FMask;
    QSize FMaskFor; // the turned mask's target size it was built at
};

} // namespace pemtrix
