// An image pack that cuts one picture into a grid of equal cells, numbered row by row.
#pragma once
#include "imaging/UImagePack.h"
#include "imaging/UPictureEX.h"

#include <QImage>

namespace pemtrix {

class TMatrixImagePack : public TImagePack {
    PEMTRIX_CLASS(TMatrixImagePack, TImagePack)
public:
    explicit TMatrixImagePack(TComponent* AOwner = nullptr);
    ~TMatrixImagePack() override;
    TPictureEx* Image() const { return FImage.get(); }
    void SetImage(TPictureEx* v) { FImage->Assign(v); }
    TResourceImageLoader* ImageLoader() const { return FLoader.get(); }
    void SetImageLoader(TResourceImageLoader* v) { FLoader->Assign(v); }
    // Counts below 1 count as 1 (a grid of at least one cell, never a negative one).
    int CountCol() const { return FCountCol; }
    void SetCountCol(int v);
    int CountRow() const { return FCountRow; }
    void SetCountRow(int v);

    void Loaded() override;
    int GetCount() override { return FCountCol * FCountRow; }
    void GetImageRect(int Index, TRect& Rect) override;
    void DoGetImage(TPicture* Picture, int Index) override;
    void DrawImage(TCanvas* Canvas, const TRect& Dest, int Index) override;
    bool IsInvalidIndex(int Index) override;
    // Loads the picture from its resource now (a missing Images.res leaves it empty).
    bool LoadNow();

private:
    static void DeclareProperties(TPropertyBuilder<TMatrixImagePack>& p);
    const QImage& Pixels();
    std::unique_ptr<TPictureEx> FImage;
    std::unique_ptr<TResourceImageLoader> FLoader;
    int FCountCol = 1, FCountRow = 1;
    QImage FPixels;
    bool FPixelsValid = false;
};

} // namespace pemtrix
