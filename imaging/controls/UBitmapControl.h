// Controls drawn from an image pack: the base that follows its pack through the pack's
// notifications, a control that tiles one image, and one that shows one image.
#pragma once
#include "framework/UNotify.h"
#include "framework/controls/UOriginalControl.h"
#include "imaging/UImagePack.h"

namespace pemtrix {

class TBitmapControl : public TOriginalControl {
    PEMTRIX_CLASS(TBitmapControl, TOriginalControl)
public:
    explicit TBitmapControl(TComponent* AOwner = nullptr);
    ~TBitmapControl() override;
    TImagePack* ImagePack() const { return FPack; }
    void SetImagePack(TImagePack* v);
    // The pack changed: repaints.
    virtual void ImagePackChanged() { Invalidate(); }
    virtual void ImagePackNotify(TObject* Sender, const TGUID& ID);
    // The pack has the image (a pack is set and the index is valid for it).
    bool HasImage(int Index) const { return FPack && !FPack->IsInvalidIndex(Index); }

private:
    static void DeclareProperties(TPropertyBuilder<TBitmapControl>& p);
    TImagePack* FPack = nullptr;
    TListener FListener;
};

class TFillImage : public TBitmapControl {
    PEMTRIX_CLASS(TFillImage, TBitmapControl)
public:
    explicit TFillImage(TComponent* AOwner = nullptr);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    // Tiles the image over the client rectangle on the given canvas; without an image the brush
    // fills it, and an image of no width or height draws nothing.
    void PaintTiles(TCanvas& Canvas);
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TFillImage>& p);
    int FImageIndex = 0;
};

class TImageEx : public TBitmapControl {
    PEMTRIX_CLASS(TImageEx, TBitmapControl)
public:
    explicit TImageEx(TComponent* AOwner = nullptr);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool KeepRatio() const { return FKeepRatio; }
    void SetKeepRatio(bool v);
    void ImagePackChanged() override;
    void UpdateAutoSize();
    // Where the image goes in the client rectangle.
    TRect TargetRect() const;
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TImageEx>& p);
    int FImageIndex = 0;
    bool FAutoSize = false, FKeepRatio = true;
};

} // namespace pemtrix
