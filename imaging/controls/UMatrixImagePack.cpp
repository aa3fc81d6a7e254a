/*
 * Serves the cells of one picture, cut into a grid, as the images of a pack. A change of the
 * picture marks the cached QImage stale and announces the change, and Pixels() rebuilds the cache
 * when it is next asked. Cell lookups go through GetImageRect, whose empty rectangle means there
 * is nothing to show, so fetching and drawing both stop on it.
 */
#include "imaging/controls/UMatrixImagePack.h"

#include "platform/graphics/Bitmap.h"

#include <QPainter>

#include <algorithm>

namespace pemtrix {

TMatrixImagePack::TMatrixImagePack(TComponent* AOwner)
    : TImagePack(AOwner), FImage(std::make_unique<TPictureEx>()),
      FLoader(std::make_unique<TResourceImageLoader>(FImage.get())) {
    // The cache is marked stale before Changed() runs, so a listener that redraws at once already
    // gets the new pixels.
    FImage->OnChange = [this](TObject*) {
        FPixelsValid = false;
        Changed();
    };
}

TMatrixImagePack::~TMatrixImagePack() {
    // The handler captures this, so it is cleared before the members go and cannot call into a
    // half-destroyed pack.
    FImage->OnChange = nullptr;
}

void TMatrixImagePack::DeclareProperties(TPropertyBuilder<TMatrixImagePack>& p) {
    p.Object("Image", &TMatrixImagePack::Image, &TMatrixImagePack::SetImage);
    p.Object("ImageLoader", &TMatrixImagePack::ImageLoader, &TMatrixImagePack::SetImageLoader);
    p.Int("CountCol", &TMatrixImagePack::CountCol, &TMatrixImagePack::SetCountCol).Default(1);
    p.Int("CountRow", &TMatrixImagePack::CountRow, &TMatrixImagePack::SetCountRow).Default(1);
}

void TMatrixImagePack::SetCountCol(int v) {
    v = std::max(1, v);
    if (v == FCountCol) return;
    FCountCol = v;
    Changed();
}

void TMatrixImagePack::SetCountRow(int v) {
    v = std::max(1, v);
    if (v == FCountRow) return;
    FCountRow = v;
    Changed();
}

bool TMatrixImagePack::LoadNow() {
    try {
        FLoader->Load();
        return FImage->Graphic() && !FImage->Graphic()->Empty();
    } catch (const Exception&) {
        // A missing or damaged Images.res leaves the pack empty: its controls show their brush.
        return false;
    }
}

void TMatrixImagePack::Loaded() {
    TImagePack::Loaded();
    if (FLoader->AutoLoad()) LoadNow();
    FLoader->SetOwnerLoaded(true);
}

// An index also counts as invalid while there is no picture, which lets GetImageRect use the
// picture's size without a null check.
bool TMatrixImagePack::IsInvalidIndex(int Index) {
    if (TImagePack::IsInvalidIndex(Index)) return true;
    TGraphic* g = FImage->Graphic();
    return !g || g->Empty();
}

void TMatrixImagePack::GetImageRect(int Index, TRect& R) {
    R = {};
    if (IsInvalidIndex(Index)) return;
    // With 3 columns, index 4 is row 4 / 3 = 1 and column 4 % 3 = 1. SetCountCol keeps the divisor
    // at 1 or more.
    const int row = Index / FCountCol;
    if (row >= FCountRow) return;
    const int col = Index % FCountCol;
    const int w = FImage->Width(), h = FImage->Height();
    // Each edge is scaled from the full size, so neighbours share it and no pixels are lost: 100
    // pixels in 3 columns give edges 0, 33, 67 and 100.
    R = Rect(MulDiv(col, w, FCountCol), MulDiv(row, h, FCountRow), MulDiv(col + 1, w, FCountCol),
             MulDiv(row + 1, h, FCountRow));
}

const QImage& TMatrixImagePack::Pixels() {
    if (!FPixelsValid) {
        FPixels = FImage->Graphic() ? FImage->Graphic()->ToImage() : QImage();
        FPixelsValid = true;
    }
    return FPixels;
}

void TMatrixImagePack::DoGetImage(TPicture* Picture, int Index) {
    Picture->SetGraphic(nullptr);
    TRect r;
    GetImageRect(Index, r);
    if (IsRectEmpty(r)) return;
    // A grid of one cell passes on the picture's own graphic, without conversion or crop.
    if (FCountCol == 1 && FCountRow == 1) {
        Picture->SetGraphic(FImage->Graphic());
        return;
    }
    TBitmap cell;
    cell.AssignImage(Pixels().copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    Picture->SetGraphic(&cell);
}

void TMatrixImagePack::DrawImage(TCanvas* Canvas, const TRect& Dest, int Index) {
    TRect r;
    GetImageRect(Index, r);
    if (IsRectEmpty(r)) return;
    const QImage& px = Pixels();
    // A graphic that is not empty may still convert to a null QImage; the base class then does the
    // drawing.
    if (px.isNull()) {
        TImagePack::DrawImage(Canvas, Dest, Index);
        return;
    }
    const TRect d = Canvas->LPtoDP(Dest);
    Canvas->PaintDirect([&](QPainter& p) {
        p.drawImage(QRect(d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top), px,
                    QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    });
}

} // namespace pemtrix
