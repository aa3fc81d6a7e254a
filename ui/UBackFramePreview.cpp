/*
 * Renders the preview by drawing a hidden site, which holds one background object, into a bitmap.
 * The setters change the object or mark the fill as stale; the fill itself is built only inside
 * Render, just before drawing. Face, fill and blend can therefore be set in any order, and a blend
 * change leaves the prepared fill in place. The site's logical size fixes the aspect of the
 * result, and the panel only sets its scale.
 */
#include "ui/UBackFramePreview.h"

#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "document/objects/ULOBackImage.h"
#include "framework/UCoordUtil.h"
#include "framework/UScaler.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace pemtrix {

namespace {
void Place(TLOBackImage* Object, int W, int H) {
    Object->SetLeft(0);
    Object->SetTop(0);
    Object->SetWidth(W);
    Object->SetHeight(H);
}
} // namespace

// At 254 units per inch one logical unit is 0.1 mm, so the site starts as a 30 mm square until
// SetFace gives it a real size.
TBackFramePreview::TBackFramePreview()
    : FSite(std::make_unique<TDrawSite>(nullptr)), FReduced(std::make_unique<TImageData>()) {
    FSite->SetBorder(false);
    FSite->Scaler()->SetUnitDPI(254);
    FSite->SetLogSize(300, 300);
    FSite->hide();
    FObject = new TLOBackImage(FSite.get());
    FObject->SetEnabled(false);
    FObject->SetSelectable(false);
    Place(FObject, 300, 300);
    FSite->AddDrawObject(FObject);
}

TBackFramePreview::~TBackFramePreview() = default;

// A null face keeps the previous one. Width and height are raised to at least 1, so that fitting
// into the panel never starts from an empty rectangle.
void TBackFramePreview::SetFace(const TFaceInfo* Face) {
    if (!Face) return;
    TFaceInfo copy;
    copy.Assign(const_cast<TFaceInfo*>(Face));
    FObject->SetFaceInfo(&copy);
    const TRect print = copy.GetPrintRect();
    const int w = std::max(1, print.Width()), h = std::max(1, print.Height());
    FSite->SetLogSize(w, h);
    Place(FObject, w, h);
    FFillValid = false;
}

// The pointer is kept and read again on each rebuild, including one caused by a new panel size, so
// it has to stay valid while renders can follow or be replaced here.
void TBackFramePreview::SetFill(TImageData* Data, bool Tile) {
    FData = Data;
    FTile = Tile;
    FFillValid = false;
}

// Without a Frame an empty picture is passed on, which replaces the frame set earlier.
void TBackFramePreview::SetBlend(TColor FrameColor, TPicture* Frame, int Ratio) {
    TColorSpec colour;
    colour.SetKind(cskSolid);
    colour.SetColor(FrameColor);
    FObject->SetBlendColor(&colour);
    TPictureEx frame;
    if (Frame) frame.Assign(Frame);
    FObject->SetBlendPicture(&frame);
    FObject->SetBlendRatio(Ratio);
}

// A 300 x 300 site in a 400 x 200 panel gives a 200 x 200 rectangle starting at x = 100.
TRect TBackFramePreview::Bounds(QSize Panel) const {
    if (Panel.width() <= 0 || Panel.height() <= 0) return {};
    return FitRectCentered(TRect{0, 0, FSite->LogWidth(), FSite->LogHeight()},
                           TRect{0, 0, Panel.width(), Panel.height()});
}

void TBackFramePreview::PrepareFill(const TRect& Device) {
    const QSize size(Device.Width(), Device.Height());
    // A tiled fill does not depend on the preview size, so only an invalidation rebuilds it; a
    // reduced picture is also rebuilt when the size differs.
    if (FFillValid && (FTile || size == FFillSize)) return;
    FFillValid = true;
    FFillSize = size;
    TColorSpec fill;
    if (!FData || FData->IsEmpty()) {
        fill.SetKind(cskSolid);
        fill.SetColor(clWhite);
        FObject->SetFillColor(&fill);
        return;
    }
    fill.SetKind(cskBitmap);
    fill.SetTile(FTile);
    if (FTile) {
        // A tiled fill keeps its picture's own size.
        fill.SetImageData(FData);
        FObject->SetFillColor(&fill);
        return;
    }
    // The adjusted picture, reduced once so that it still covers the preview.
    TGraphic* filtered = FData->GetFilteredPicture()->Graphic();
    const QImage source = filtered ? filtered->ToImage() : QImage();
    FReduced->Clear();
    if (!source.isNull()) {
        // The larger ratio makes the picture cover both directions, and the cap of 1.0 prevents
        // enlarging. A 1600 x 800 picture for a 400 x 400 preview has ratios 0.25 and 0.5, so it
        // becomes 800 x 400.
        const double f = std::min(
            1.0, std::max(double(size.width()) / source.width(), double(size.height()) / source.height()));
        const QSize to(std::max(1, int(std::ceil(source.width() * f))),
                       std::max(1, int(std::ceil(source.height() * f))));
        TBitmap reduced;
        reduced.AssignImage(source.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32));
        reduced.SetPixelFormat(pf24bit);
        FReduced->Picture()->SetGraphic(&reduced);
        FReduced->SetTransparentColor(FData->TransparentColor());
        // A clipped picture covers the object with its aspect; an unclipped one is stretched over it.
        if (!IsRectEmpty(FData->ClipFilter()->ClipRect()))
            FReduced->ClipFilter()->SetClipRect(TRect{0, 0, to.width(), to.height()});
        ++FReductions;
    }
    fill.SetImageData(FReduced.get());
    FObject->SetFillColor(&fill);
}

QImage TBackFramePreview::Render(QSize Panel, TColor Back) {
    const TRect b = Bounds(Panel);
    const int w = b.Width(), h = b.Height();
    if (w <= 0 || h <= 0) return {};
    // The scale is needed before the real bitmap exists, so a one-pixel bitmap supplies the canvas
    // for measuring.
    TBitmap probe;
    probe.SetSize(1, 1);
    const int scale = std::clamp(FSite->FitScale(probe.Canvas(), TRect{0, 0, w, h}, true, true), 1, 10000);
    // Has to come before DrawTo, which draws the object with the fill set here.
    PrepareFill(TRect{0, 0, w, h});
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(w, h);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(Back);
    c->FillRect(TRect{0, 0, w, h});
    FSite->DrawTo(c, TPoint{0, 0}, scale);
    // The face: its print outline inverted, then its edge dotted in red.
    TScaler at;
    // A copy of the site's scaler puts the outlines on the same scale as the drawing and leaves
    // the site's own scaler unchanged.
    at.Assign(FSite->Scaler());
    at.SetScale(scale);
    at.ApplyToCanvas(c);
    TFaceInfo* face = FObject->GetFaceInfo();
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Pen()->SetWidth(0);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetMode(TPenMode::pmXor);
    face->DrawPrintOutline(c, true, false);
    // Back to copy mode before the dotted edge, or its red would be combined with the pixels
    // below.
    c->Pen()->SetMode(TPenMode::pmCopy);
    c->Pen()->SetStyle(TPenStyle::psDot);
    c->Pen()->SetColor(0x0000FF);
    face->DrawFaceEdge(c, true);
    bitmap.ReleaseHandle();
    return bitmap.StorageImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace pemtrix
