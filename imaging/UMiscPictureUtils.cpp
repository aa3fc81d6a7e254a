/*
 * Loads picture files for the program's windows under two limits, a pixel budget that refuses a
 * file and a side limit that shrinks it, and draws colour glyphs and the tiled form background. A
 * load fills a local holder and hands over only a finished picture, so a failure halfway does not
 * touch the caller's object. The background pack is a bare pointer shared by its setter, its
 * getter and the tiling code; nothing here owns it, so it must be reset before the pack is
 * destroyed.
 */
#include "imaging/UMiscPictureUtils.h"

#include "framework/UCoordUtil.h"
#include "framework/UMiscUtils.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UImagePack.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DecodeControl.h"

namespace pemtrix {

namespace {

void CheckBudget(TPicture* Picture) {
    // The product is formed in 64 bits, since 65536 x 65536 would overflow an int. The budget is
    // 67,108,864 pixels: 8192 x 8192 just passes, 8193 x 8192 is refused.
    if (int64_t(Picture->Width()) * Picture->Height() > kPictureFilePixelBudget)
        throw EInvalidGraphic("画像が大きすぎます");
}

TImagePack* gFormBackgroundPack = nullptr;

} // namespace

TPhotoCDLoad& PhotoCDLoad() {
    // Built on the first call, so code that fills it in during start-up does not depend on the
    // order of static initialisation.
    static TPhotoCDLoad load;
    return load;
}

bool LoadPictureFile(QWidget* Owner, TPicture* Picture, const std::string& FileName) {
    try {
        TPictureEx holder;
        bool loaded = true;
        // Every reader here checks the size its header gives against the budget before it
        // decodes; a JPEG decodes only when drawn, after the size check below.
        TScopedPixelLimit budget(kPictureFilePixelBudget);
        const TPhotoCDLoad& pcd = PhotoCDLoad();
        if (pcd.Run && !pcd.Extension.empty() && SameText(ExtractFileExt(FileName), "." + pcd.Extension))
            loaded = pcd.Run(Owner, FileName, &holder);
        else
            holder.LoadFromFile(FileName);
        CheckBudget(&holder);
        holder.SetImageID(FileName);
        if (holder.Width() > ImageLimitSize() || holder.Height() > ImageLimitSize())
            ShrinkPictureToLimit(&holder);
        Picture->Assign(&holder);
        return loaded;
    } catch (const std::exception&) {
        throw Exception("イメージの読み込みに失敗しました");
    }
}

void ShrinkPictureToLimit(TPicture* Picture) {
    TGraphic* graphic = Picture->Graphic();
    if (!graphic || graphic->Empty()) return;
    const int limit = ImageLimitSize();
    const TRect fit = ScaleRectToFit(TRect{0, 0, graphic->Width(), graphic->Height()}, limit, limit);
    TSafetyBitmap bitmap;
    bitmap.NewImage(pf24bit, fit.Width(), fit.Height());
    FitJPEGScaleSmooth(graphic, fit.Width(), fit.Height());
    bitmap.Canvas()->StretchDraw(TRect{0, 0, fit.Width(), fit.Height()}, graphic);
    Picture->SetGraphic(&bitmap);
}

std::unique_ptr<TSafetyBitmap> MakeColorGlyph(TColor Color, int Width, int Height) {
    auto glyph = std::make_unique<TSafetyBitmap>();
    glyph->NewImage(pf24bit, std::max(Width, 0), std::max(Height, 0));
    TCanvas* c = glyph->Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Color == clWhite ? clBlack : clWhite);
    c->FillRect(TRect{0, 0, Width, Height});
    c->Brush()->SetColor(Color);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(Color == 0x808080 ? 0xC0C0C0 : 0x808080);
    // Column 0 keeps the ground colour: for a 16 x 16 glyph the outline runs through columns 1 to
    // 15 and rows 0 to 15.
    c->Rectangle(1, 0, Width, Height);
    return glyph;
}

void SetFormBackgroundPack(TImagePack* Pack) {
    gFormBackgroundPack = Pack;
}

TImagePack* GetFormBackgroundPack() {
    return gFormBackgroundPack;
}

void TileDialogPattern(TCanvas* Canvas, const TRect& Rect) {
    TImagePack* pack = gFormBackgroundPack;
    if (!pack || pack->GetCount() < 1) return;
    const int w = pack->GetImageWidth(0), h = pack->GetImageHeight(0);
    // The image size is the step of both loops below, which would never end with a step of 0.
    if (w <= 0 || h <= 0) return;
    for (int y = Rect.Top; y < Rect.Bottom; y += h)
        for (int x = Rect.Left; x < Rect.Right; x += w) pack->DrawImageAt(Canvas, x, y, 0);
}

} // namespace pemtrix
