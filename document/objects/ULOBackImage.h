// The background of a sheet: a fill painted only inside the paper face, an optional frame band
// along the face's edge, and an optional second fill blended in through a grey-level picture. It
// keeps its own copy of the face, which the layout editor hands over through IDOFace.
#pragma once
#include "document/UFaceInfo.h"
#include "document/ULORectBase.h"
#include "imaging/UColorSpec.h"
#include "imaging/UPictureEX.h"

#include <QImage>

#include <memory>

namespace pemtrix {

class IDOFace : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{94A6E450-4C8C-11D3-AD27-00500463098A}");
    virtual void SetFaceInfo(TFaceInfo* Face) = 0;
    virtual TFaceInfo* GetFaceInfo() = 0;

protected:
    ~IDOFace() = default;
};

class TLOBackImage : public TLORectBase, public IDOFace {
    PEMTRIX_CLASS(TLOBackImage, TLORectBase)
public:
    explicit TLOBackImage(TComponent* AOwner);
    ~TLOBackImage() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    TColorSpec* FillColor() const { return FFillColor.get(); }
    void SetFillColor(TColorSpec* v);
    TColorSpec* FrameColor() const { return FFrameColor.get(); }
    void SetFrameColor(TColorSpec* v);
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int Value);
    TColorSpec* BlendColor() const { return FBlendColor.get(); }
    void SetBlendColor(TColorSpec* v);
    TPictureEx* BlendPicture() const { return FBlendPicture.get(); }
    void SetBlendPicture(TPictureEx* v);
    // The background's own blend strength; the object as a whole never blends.
    int BlendRatio() const { return FBlendRatio; }
    void SetBlendRatio(int Value);
    // Read from older streams, without effect.
    bool EllipseClip() const { return FEllipseClip; }
    bool CenterClip() const { return FCenterClip; }
    int CenterRadius() const { return FCenterRadius; }

    // The look composed for screen paints (null before one and after a change).
    const QImage& CachedLook() const { return FLook; }

    // A white solid fill without frame or blend picture: an empty sheet.
    bool IsBlank() const;

    // IDOFace: a copy of the face is kept.
    void SetFaceInfo(TFaceInfo* Face) override;
    TFaceInfo* GetFaceInfo() override { return &FFace; }

    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    // A background is never hit.
    bool HitTest(const TPoint&) override { return false; }
    void Paint() override;
    void Notify(TObject* Sender, const TGUID& ID) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;
    // The fill, the frame band and the blend layer, clipped to the face moved onto the object.
    void PaintInFace(TCanvas* Canvas);

private:
    static void DeclareProperties(TPropertyBuilder<TLOBackImage>& p);
    void PaintBlendLayer(TCanvas* Canvas, const TRect& R);
    // The frame band and the fill (or blend layer) of the face, as they show within F's print
    // outline, with the canvas's tools and clip.
    void PaintLook(TCanvas* Canvas, TFaceInfo& F);
    // The look composed once at the device size of a screen paint, kept until the next change.
    bool DrawCachedLook(TCanvas* Canvas, TFaceInfo& F);
    void DropLook() { FLook = QImage(); }

    bool FEllipseClip = false;
    bool FCenterClip = false;
    int FCenterRadius = 0;
    TFaceInfo FFace;
    std::unique_ptr<TColorSpec> FFillColor;
    std::unique_ptr<TColorSpec> FFrameColor;
    int FFrameWidth = 0;
    std::unique_ptr<TColorSpec> FBlendColor;
    std::unique_ptr<TPictureEx> FBlendPicture;
    int FBlendRatio = 100;
    QImage FLook;
    double FLookScaleX = 0, FLookScaleY = 0;
    TSize FLookSize; // the logical size it was composed for
};

} // namespace pemtrix
