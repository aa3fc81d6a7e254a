/*
 * Paints a background cut to the outline of a face: an optional frame band, the fill, an optional
 * second colour mixed in through a grey picture, and finally the holes in white. Paint() sets the
 * face clip, then shows a kept image of the composed look or, for printing and very large sizes,
 * has PaintLook compose it directly on the canvas. PaintLook narrows the clip further for the
 * frame, so the holes must be drawn with that in mind and the face margin put back. Setters and
 * change notices drop the kept look.
 */
#include "document/objects/ULOBackImage.h"

#include "framework/UCanvas.h"
#include "framework/UCoordUtil.h"
#include "imaging/UGRBlender.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UPaletteUtil.h"
#include "platform/formats/Graphic.h"

#include "platform/graphics/Bitmap.h"
#include <QPainter>

#include <algorithm>

namespace pemtrix {

TLOBackImage::TLOBackImage(TComponent* AOwner)
    : TLORectBase(AOwner), FFillColor(std::make_unique<TColorSpec>()),
      FFrameColor(std::make_unique<TColorSpec>()), FBlendColor(std::make_unique<TColorSpec>()),
      FBlendPicture(std::make_unique<TPictureEx>()) {
    SetLayerGroup(LayerGroupBackground);
    // The four parts report their changes to Notify(), so editing one of them directly also drops
    // the kept look.
    FFillColor->Connect(Listener());
    FFrameColor->Connect(Listener());
    FBlendColor->Connect(Listener());
    FBlendPicture->Connect(Listener());
}

TLOBackImage::~TLOBackImage() {
    FFillColor->Disconnect(Listener());
    FFrameColor->Disconnect(Listener());
    FBlendColor->Disconnect(Listener());
    FBlendPicture->Disconnect(Listener());
}

void TLOBackImage::DeclareProperties(TPropertyBuilder<TLOBackImage>& p) {
    p.Object("FillColor", &TLOBackImage::FillColor, &TLOBackImage::SetFillColor);
    p.Object("FrameColor", &TLOBackImage::FrameColor, &TLOBackImage::SetFrameColor);
    p.Int("FrameWidth", &TLOBackImage::FrameWidth, &TLOBackImage::SetFrameWidth).Default(0);
    p.Object("BlendColor", &TLOBackImage::BlendColor, &TLOBackImage::SetBlendColor);
    p.Object("BlendPicture", &TLOBackImage::BlendPicture, &TLOBackImage::SetBlendPicture);
    p.Int("BlendRatio", &TLOBackImage::BlendRatio, &TLOBackImage::SetBlendRatio).Default(100);
    // Older streams: a background picture ("Image") becomes a picture fill; the clip settings
    // are read and have no effect. None of them is written.
    p.Object(
         "Image",
         [](const TLOBackImage* o) -> TPicture* {
             // Reading the property has a side effect on purpose: the stream then fills the
             // picture that belongs to the fill. The test for csReading keeps other uses of the
             // property from changing the fill's kind.
             if (o->ComponentState() & csReading) o->FFillColor->SetKind(cskBitmap);
             return o->FFillColor->ImageData()->Picture();
         },
         nullptr)
        .Stored(false);
    p.Bool("EllipseClip", &TLOBackImage::FEllipseClip, &TLOBackImage::FEllipseClip).Stored(false);
    p.Bool("CenterClip", &TLOBackImage::FCenterClip, &TLOBackImage::FCenterClip).Stored(false);
    p.Int("CenterRadius", &TLOBackImage::FCenterRadius, &TLOBackImage::FCenterRadius).Stored(false);
}

void* TLOBackImage::GetInterface(const TGUID& iid) {
    if (iid == IDOFace::IID) return static_cast<IDOFace*>(this);
    return TLORectBase::GetInterface(iid);
}

void TLOBackImage::SetFillColor(TColorSpec* v) {
    // The contents go into the colour already owned, which stays connected to the listener. Null
    // and the own colour are ignored; the setters below do the same.
    if (v && v != FFillColor.get()) FFillColor->Assign(v);
}

void TLOBackImage::SetFrameColor(TColorSpec* v) {
    if (v && v != FFrameColor.get()) FFrameColor->Assign(v);
}

void TLOBackImage::SetBlendColor(TColorSpec* v) {
    if (v && v != FBlendColor.get()) FBlendColor->Assign(v);
}

void TLOBackImage::SetBlendPicture(TPictureEx* v) {
    if (v && v != FBlendPicture.get()) FBlendPicture->Assign(v);
}

void TLOBackImage::SetFrameWidth(int Value) {
    if (Value == FFrameWidth) return;
    FFrameWidth = Value;
    DropLook();
    Changed();
}

void TLOBackImage::SetBlendRatio(int Value) {
    if (Value == FBlendRatio) return;
    FBlendRatio = Value;
    DropLook();
    Invalidate();
    Changed();
}

bool TLOBackImage::IsBlank() const {
    const TGraphic* g = FBlendPicture->Graphic();
    // Blend colour and ratio are not asked, because PaintLook uses them only when there is a blend
    // picture.
    return FFrameWidth == 0 && FFillColor->Kind() == cskSolid && FFillColor->Color() == 0xFFFFFF &&
           (!g || g->Empty());
}

void TLOBackImage::SetFaceInfo(TFaceInfo* Face) {
    if (!Face || Face == &FFace) return;
    // The face is assigned to the object's own record, and the look is dropped because the frame
    // band follows the face outline.
    FFace.Assign(Face);
    DropLook();
}

void TLOBackImage::SetEncloseSize(int W, int H) {
    SetWidth(W);
    SetHeight(H);
}

void TLOBackImage::DrawGhost(TCanvas* Canvas) {
    Canvas->Rectangle(LogRect());
}

void TLOBackImage::Notify(TObject* Sender, const TGUID& ID) {
    // Each of the four contributes to the composed look, so a change in any of them makes the kept
    // image stale.
    if (ID == NID_Changed && (Sender == FFillColor.get() || Sender == FFrameColor.get() ||
                              Sender == FBlendColor.get() || Sender == FBlendPicture.get())) {
        DropLook();
        Invalidate();
        Changed();
    }
    TLORectBase::Notify(Sender, ID);
}

void TLOBackImage::Paint() {
    PaintInFace(GetPaintCanvas());
}

void TLOBackImage::PaintInFace(TCanvas* Canvas) {
    TFaceInfo f;
    // A working copy is used, since the face is shifted here and its margin changed in PaintLook;
    // FFace itself must stay as given.
    f.Assign(&FFace);
    const TRect pr = f.GetPrintRect();
    // Shifts the face so that its print rectangle starts at the object's corner. A print rectangle
    // at (5, 5) and an object at (105, 55) give a shift of (100, 50).
    OffsetRect(f.FaceRect, Left() - pr.Left, Top() - pr.Top);
    const TRegion face = f.CreateRegion(Canvas, false);
    // The outline is combined with the clip already on the canvas, so painting stays within both.
    // It has to be set before either way of drawing, as neither cuts to the face outline itself.
    Canvas->ExtSelectClipRgn(&face, RGN_AND);
    if (!DrawCachedLook(Canvas, f)) PaintLook(Canvas, f);
    // The holes come last so that they cover the look, and without a pen so that they get no edge
    // line.
    Canvas->Pen()->SetStyle(TPenStyle::psClear);
    Canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas->Brush()->SetColor(clWhite);
    f.DrawHole(Canvas);
}

void TLOBackImage::PaintLook(TCanvas* Canvas, TFaceInfo& F) {
    TRect r = LogRect();
    if (FFillColor->Kind() == cskBitmap && !FFillColor->Tile()) {
        // An untiled picture fill is painted in a rectangle worked out from its clip rectangle and
        // the object's. An empty clip rectangle leaves the object's own.
        const TRect clip = FFillColor->ImageData()->ClipFilter()->ClipRect();
        if (!IsRectEmpty(clip)) r = CoverRectCentered(clip, LogRect());
    }
    if (FFrameWidth != 0) {
        // The frame colour first covers the whole rectangle. The fill painted later is clipped to
        // the inner outline, and what it leaves uncovered is the band.
        FFrameColor->Paint(Canvas, LogRect());
        // The band between the print outline and the outline shrunk by the frame width (a frame
        // wider than half the face leaves no inside, a negative one no band).
        const TRect p = F.GetPrintRect();
        // For a print rectangle of 600 by 400 the limit is 200: a frame width of 250 counts as 200
        // and one of -5 as 0. With a margin of 10, a frame width of 30 gives the inner outline a
        // margin of -20.
        const int most = std::max(0, std::min(p.Width(), p.Height()) / 2);
        const int margin = F.FaceMargin;
        F.FaceMargin = static_cast<int>(int64_t(margin) - std::clamp<int64_t>(FFrameWidth, 0, most));
        const TRegion inner = F.CreateRegion(Canvas, false);
        Canvas->ExtSelectClipRgn(&inner, RGN_AND);
        // The record belongs to the caller, which still draws the holes with it, so the margin
        // must be put back.
        F.FaceMargin = margin;
    }
    const TGraphic* blend = FBlendPicture->Graphic();
    if (!blend || blend->Empty())
        FFillColor->Paint(Canvas, r);
    else
        PaintBlendLayer(Canvas, r);
}

bool TLOBackImage::DrawCachedLook(TCanvas* Canvas, TFaceInfo& F) {
    // Screen sizes only: a print band composes what it shows.
    constexpr int64_t MaxLookPixels = int64_t(6) << 20;
    const TRect d = NormalizeRect(Canvas->LPtoDP(LogRect()));
    const int64_t w = d.Width(), h = d.Height();
    // The limit is 6,291,456 pixels, about 24 MB at four bytes each: 3000 by 2000 is kept, 3000 by
    // 2200 is not. False tells the caller to compose the look on the canvas itself.
    if (w <= 0 || h <= 0 || w * h > MaxLookPixels || IsPrintingCanvas(Canvas)) return false;
    const double sx = Canvas->ScaleX(), sy = Canvas->ScaleY();
    const TSize size{Width(), Height()};
    // The position is not part of the test, so scrolling or moving uses the same image again. The
    // scale is compared besides the pixel size, since rounding can give two scales the same size.
    if (FLook.isNull() || FLook.width() != w || FLook.height() != h || FLookScaleX != sx ||
        FLookScaleY != sy || FLookSize != size) {
        TBitmap look;
        look.NewImage(pf24bit, int(w), int(h));
        TCanvas* c = look.Canvas();
        // White is the ground for whatever the look leaves unpainted.
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, int(w), int(h)});
        // The object's rectangle at the canvas's scale, from the bitmap's top-left corner.
        c->SetMapMode(MM_ANISOTROPIC);
        // The same extents give the same scale as the target canvas. The corner is then converted
        // and its negative set as origin: a corner at (120, 80) gives the origin (-120, -80),
        // which puts the object at the bitmap's (0, 0).
        c->SetWindowExt(Canvas->WindowExt().cx, Canvas->WindowExt().cy);
        c->SetViewportExt(Canvas->ViewportExt().cx, Canvas->ViewportExt().cy);
        const TPoint o = c->LPtoDP(LogRect().TopLeft());
        c->SetViewportOrg(-o.X, -o.Y);
        TFaceInfo f;
        f.Assign(&F);
        PaintLook(c, f);
        look.ReleaseHandle();
        // Image and comparison values are replaced only after painting has finished, so an
        // exception while composing leaves the former set consistent.
        FLook = look.StorageImage().convertToFormat(QImage::Format_RGB32);
        FLookScaleX = sx;
        FLookScaleY = sy;
        FLookSize = size;
    }
    // Only the part the canvas shows, in its own pixels: no copy of the whole look per paint.
    TRect clip;
    Canvas->GetClipBox(clip);
    const TRect c = NormalizeRect(Canvas->LPtoDP(clip));
    const QRect look(d.Left, d.Top, int(w), int(h));
    // The clip is widened by a pixel on each side against rounding. For a look starting at x 50
    // and a clip from 200 to 300, the part shown starts at 199, is 102 wide and is taken from x
    // 149 of the image.
    const QRect shown = look.intersected(QRect(c.Left - 1, c.Top - 1, c.Width() + 2, c.Height() + 2));
    // Nothing visible still counts as drawn; false would make the caller compose the look for no
    // result.
    if (shown.isEmpty()) return true;
    Canvas->PaintDirect(
        [&](QPainter& P) { P.drawImage(shown.topLeft(), FLook, shown.translated(-look.topLeft())); });
    return true;
}

void TLOBackImage::PaintBlendLayer(TCanvas* Canvas, const TRect& R) {
    TRect clip, v;
    Canvas->GetClipBox(clip);
    // The finished bitmap is stretched over v at the end, so this margin and the 5 passed to
    // CreateOffscreenBitmap belong together.
    InflateRect(clip, 5, 5);
    if (!IntersectRect(v, R, clip)) return;
    std::unique_ptr<TBitmap> s = CreateOffscreenBitmap(Canvas, R, pf24bit, 5, false, HPALETTE{});
    std::unique_ptr<TBitmap> a = CreateOffscreenBitmap(Canvas, R, pf8bit, 5, false, GetGrayPalette());
    std::unique_ptr<TBitmap> d = CreateOffscreenBitmap(Canvas, R, pf24bit, 5, false, HPALETTE{});
    if (s->Empty() || a->Empty() || d->Empty()) return;
    // Three layers are painted in the canvas's own coordinates: the blend colour as source, the
    // grey picture as weight for each pixel, and the fill as the ground that receives the result.
    FBlendColor->Paint(s->Canvas(), R);
    a->Canvas()->StretchDraw(R, FBlendPicture->Graphic());
    FFillColor->Paint(d->Canvas(), R);
    // From here on the bitmaps are addressed in pixels from (0, 0), so the mapping used for
    // painting them has to go first.
    for (TBitmap* b : {s.get(), a.get(), d.get()}) TCoordMap::ResetMapping(b->Canvas());
    TGRBlendAlphaMapRatio blender;
    blender.Dest = d.get();
    blender.DestRect = TRect{0, 0, d->Width(), d->Height()};
    blender.Source = s.get();
    blender.SourceRect = TRect{0, 0, s->Width(), s->Height()};
    blender.AlphaMap = a.get();
    blender.AlphaMapRect = TRect{0, 0, a->Width(), a->Height()};
    blender.Ratio = FBlendRatio;
    // When blending is not possible, d still holds the plain fill, and that is what gets drawn.
    if (blender.CanBlend()) blender.Blend();
    Canvas->StretchDraw(v, d.get());
}

void TLOBackImage::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLOBackImage*>(Dest);
    if (!d) return;
    // Going through the setters makes the destination drop its own kept look. Neither the face nor
    // the kept image is handed over here.
    d->SetFillColor(FFillColor.get());
    d->SetFrameColor(FFrameColor.get());
    d->SetFrameWidth(FFrameWidth);
    d->SetBlendColor(FBlendColor.get());
    d->SetBlendPicture(FBlendPicture.get());
    d->SetBlendRatio(FBlendRatio);
}

} // namespace pemtrix
