/*
 * Shows a picture directly from its graphic when it is neither turned nor framed, and otherwise
 * from a composed image with alpha 0 or 255. Paint and PaintMask get that image through
 * UpdatePictureCache, which calls BuildCache when there is none or it is too small for the canvas.
 * BuildCache works on the unturned picture, merging picture, transparency and frame, and turns the
 * result last. A new size, angle, frame mode or picture drops the composed image. The turned
 * outline is cached separately and goes with each new angle or rectangle, moves included.
 */
#include "document/objects/ULOImage.h"

#include "document/UDOFunc.h"
#include "document/objects/UShapePath.h"
#include "framework/UCoordUtil.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UQuadMapping.h"
#include "platform/base/ScopeExit.h"
#include "platform/formats/Metafile.h"
#include "platform/graphics/Bitmap.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pemtrix {

const TTypeInfo* ImageSourceTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo("TImageSource", {"isFile", "isOnePoint", "isTwain", "isPlugin"});
    return t;
}

namespace {

// A picture of Size with one byte per pixel: 255 where the picture shows, 0 where it is cut out.
struct TComposed {
    // Both bitmaps have the same size, so x and y name the same pixel in each.
    TBitmap Colour; // 24 bits
    TBitmap Shape;  // 8 bits, grey
};

TRGBQuad* Row32(QImage& I, int y) {
    return reinterpret_cast<TRGBQuad*>(I.scanLine(y));
}

// The nearest source index of destination pixel I of N when stretching M pixels onto N.
int Nearest(int I, int M, int N) {
    // Takes the source pixel under the centre of the destination pixel: stretching 10 pixels onto
    // 4 picks 1, 3, 6 and 8. The product is formed in 64 bits, and N must not be 0.
    return static_cast<int>(std::min<int64_t>(M - 1, (int64_t(2) * I + 1) * M / (int64_t(2) * N)));
}

// 1 where a 1-bit mask is set (white).
bool MaskBit(const TBitmap& Mask, int X, int Y) {
    // The leftmost pixel is the highest bit of its byte: X = 10 reads byte 1, shifted right by 5.
    return (Mask.ScanLine(Y)[X >> 3] >> (7 - (X & 7))) & 1;
}

QImage ToArgb(const TBitmap& Colour, const TBitmap& Shape) {
    const int w = Colour.Width(), h = Colour.Height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = Colour.ScanLine(y);
        const uint8_t* s = Shape.ScanLine(y);
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        // The 24-bit rows hold blue, green, red, so c[2] goes to the red bits. With premultiplied
        // alpha a transparent pixel has to be 0 throughout, while an opaque one keeps its colour
        // unchanged.
        for (int x = 0; x < w; ++x, c += 3)
            o[x] = s[x] >= 128 ? 0xFF000000u | (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0] : 0u;
    }
    return out;
}

} // namespace

void StretchDrawPixels(TCanvas* Canvas, const TRect& R, TGraphic* Graphic) {
    if (auto* b = dynamic_cast<TBitmap*>(Graphic)) {
        // Transparency is switched off on a copy, so the caller's bitmap keeps its setting.
        TBitmap plain;
        plain.Assign(b);
        plain.SetTransparent(false);
        Canvas->StretchDraw(R, &plain);
    } else {
        Canvas->StretchDraw(R, Graphic);
    }
}

QImage KeyedImage(const TBitmap& Bitmap, TColor Key) {
    const QImage src = Bitmap.StorageImage().convertToFormat(QImage::Format_RGB32);
    // A TColor has red in its lowest byte and a QRgb has blue there, so the channels are swapped:
    // 0x607090 becomes red 0x90, green 0x70, blue 0x60. The top byte is left out of the comparison
    // below because it is no part of the colour.
    const QRgb key = qRgb(int(Key & 0xFF), int((Key >> 8) & 0xFF), int((Key >> 16) & 0xFF));
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            d[x] = (s[x] & 0xFFFFFF) == (key & 0xFFFFFF) ? 0u : (s[x] | 0xFF000000u);
    }
    return out;
}

TLOImage::TLOImage(TComponent* AOwner)
    : TLORectBase(AOwner), FImageData(std::make_unique<TImageData>()), FRotator(std::make_unique<TRotator>()),
      FFramePicture(std::make_unique<TPictureEx>()) {
    FImageData->Connect(Listener());
    FFramePicture->Connect(Listener());
}

TLOImage::~TLOImage() {
    // The listener is taken off before the members themselves are destroyed.
    FImageData->Disconnect(Listener());
    FFramePicture->Disconnect(Listener());
}

void TLOImage::DeclareProperties(TPropertyBuilder<TLOImage>& p) {
    p.Object("ImageData", &TLOImage::ImageData, &TLOImage::SetImageData);
    p.Object(
        "FramePicture", [](const TLOImage* o) -> TPicture* { return o->FramePicture(); },
        [](TLOImage* o, TPicture* v) { o->SetFramePicture(v); });
    p.Bool("AlphaFrame", &TLOImage::AlphaFrame, &TLOImage::SetAlphaFrame).Default(false);
    p.Int(
        "Angle", [](const TLOImage* o) { return o->Rotator()->Angle(); },
        [](TLOImage* o, int v) { o->SetAngle(v); });
    p.Enum("ImageSource", ImageSourceTypeInfo(), &TLOImage::ImageSource, &TLOImage::SetImageSource);
    // Older streams keep the picture itself under "Picture": read into the image data, never written.
    p.Object(
         "Picture",
         [](const TLOImage* o) -> TPicture* {
             // The getter notes the old name as well, since a reader may fill the object it gets
             // here in place without calling the setter. Outside reading, asking for the picture
             // leaves the flag alone.
             auto* self = const_cast<TLOImage*>(o);
             if (self->ComponentState() & csReading) self->FPictureStreamed = true;
             return o->ImageData()->Picture();
         },
         [](TLOImage* o, TPicture* v) {
             o->FPictureStreamed = true;
             o->ImageData()->SetPicture(v);
         })
        .Stored(false);
}

void* TLOImage::GetInterface(const TGUID& iid) {
    if (iid == IDOBlend::IID) return BlendInterface();
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    return TLORectBase::GetInterface(iid);
}

// Assigns into the object's own image data instead of taking v over, so the listener stays
// connected and v remains the caller's. Null and the own object are ignored.
void TLOImage::SetImageData(TImageData* v) {
    if (v && v != FImageData.get()) FImageData->Assign(v);
}

void TLOImage::SetFramePicture(TPicture* v) {
    if (v && v != FFramePicture.get()) FFramePicture->Assign(v);
}

bool TLOImage::HasFrame() const {
    const TGraphic* g = FFramePicture->Graphic();
    return g && !g->Empty();
}

void TLOImage::ClearPictureCache() {
    FCache = QImage();
    FAlphaCache = QImage();
    FCacheSize = QSize();
}

void TLOImage::SetAngle(int A) {
    if (A == FRotator->Angle()) return;
    FRotator->SetAngle(A);
    // Both caches go before UpdateDeviceBounds, so that bounds asked for from there on belong to
    // the new angle.
    FTurned.Clear();
    ClearPictureCache();
    Changed();
    Invalidate();
    UpdateDeviceBounds();
}

void TLOImage::SetAlphaFrame(bool Value) {
    if (Value == FAlphaFrame) return;
    FAlphaFrame = Value;
    ClearPictureCache();
    Changed();
    Invalidate();
}

void TLOImage::SetLogBounds(const TRect& R) {
    const TRect n = NormalizeRect(R);
    // Compared before the base call, while Width() and Height() are still the old ones. R is
    // normalised first because a flipped rectangle of the same size needs no new picture.
    if (n.Width() != Width() || n.Height() != Height()) ClearPictureCache();
    // The outline holds absolute points, so even a plain move makes it stale.
    FTurned.Clear();
    TLORectBase::SetLogBounds(R);
}

// An empty stroke means stale. The rotator's centre is brought up to date only here, so it may lag
// behind the rectangle until this has been called.
const TStroke& TLOImage::TurnedRect() {
    if (FTurned.GetCount() == 0) {
        TurnedRectStroke(LogRect(), FRotator->Angle(), FTurned);
        FRotator->CenterX = RectCenter(LogRect()).X;
        FRotator->CenterY = RectCenter(LogRect()).Y;
    }
    return FTurned;
}

void TLOImage::GetLogBounds(TRect& R) {
    if (FRotator->Angle() == 0) {
        R = LogRect();
        return;
    }
    R = TurnedRect().GetBounds();
}

bool TLOImage::HitTest(const TPoint& P) {
    if (FRotator->Angle() == 0) return PtInRect(LogRect(), P);
    return PolygonContains(TurnedRect(), P);
}

void TLOImage::DrawGhost(TCanvas* Canvas) {
    DrawPathOutline(Canvas, StrokeToPath(const_cast<TStroke&>(TurnedRect())));
}

void TLOImage::SetEncloseSize(int W, int H) {
    if (FRotator->Angle() != 0) {
        TRect b;
        GetLogBounds(b);
        // Each side is scaled by the ratio asked of the box. A 200 x 100 rectangle turned by 90
        // has a 100 x 200 box; asking for 50 x 100 gives a width of 100 and a height of 50. Both
        // are worked out before SetWidth, which changes the box.
        const int w = MulDiv(Width(), W, b.Width()), h = MulDiv(Height(), H, b.Height());
        SetWidth(w);
        SetHeight(h);
    } else {
        SetWidth(W);
        SetHeight(H);
    }
}

TSize FittedPictureSize(bool Placed, const TRect& Current, TGraphic* Graphic, TSize Empty) {
    const bool empty = !Graphic || Graphic->Empty();
    if (!Placed) return empty ? Empty : GraphicLogSize(Graphic);
    // For a 200 x 100 rectangle the covering square is 200 x 200, and a 400 x 300 picture fitted
    // into it comes out at 200 x 150.
    const int side = std::max(Current.Width(), Current.Height());
    const TRect square = CoverRectCentered(TRect{0, 0, side, side}, Current);
    const TRect pic{0, 0, empty ? 0 : Graphic->Width(), empty ? 0 : Graphic->Height()};
    const TRect f = FitRectCentered(pic, square);
    return TSize{f.Width(), f.Height()};
}

TSize TLOImage::GetFittedPictureSize(TPicture* Picture) {
    // The 30 x 30 counts only for an empty picture on an object without a parent.
    TGraphic* g = Picture ? Picture->Graphic() : nullptr;
    return FittedPictureSize(Parent() != nullptr, LogRect(), g, TSize{30, 30});
}

void TLOImage::SizeToPicture() {
    // Both sides are fetched before either is set, since the fitted size depends on the current
    // rectangle.
    const TSize s = GetFittedPictureSize(FImageData->GetFilteredPicture());
    SetWidth(s.cx);
    SetHeight(s.cy);
}

namespace {

// The clipboard's data of the formats that pass Keep, in their order.
bool AssignFromClipboard(TPictureEx* Picture, bool (*Keep)(const QString& Format)) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return false;
    // The picture is offered a reduced copy of the clipboard, so it can choose only among the
    // formats that passed.
    QMimeData only;
    for (const QString& f : data->formats()) {
        if (!Keep(f)) continue;
        // Qt's own image entry carries an image object instead of bytes, so it is copied through
        // the image calls.
        if (f == "application/x-qt-image")
            only.setImageData(data->imageData());
        else
            only.setData(f, data->data(f));
    }
    // Returning here leaves the present picture untouched when nothing suitable is on the
    // clipboard.
    if (only.formats().isEmpty()) return false;
    return Picture->AssignClipboard(&only);
}

} // namespace

bool TLOImage::PasteBitmapFromClipboard() {
    return AssignFromClipboard(FImageData->Picture(), [](const QString& f) {
        // Qt's image entry does not start with "image/", so it is named separately. Metafiles are
        // left to AssignGraphicFromClipboard.
        return f == "application/x-qt-image" || (f.startsWith("image/") && f != "image/x-emf");
    });
}

bool TLOImage::AssignGraphicFromClipboard() {
    return AssignFromClipboard(FImageData->Picture(), [](const QString& f) { return f == "image/x-emf"; });
}

bool TLOImage::NeedsBlend() {
    if (FImageData->IsEmpty()) return false;
    // A picture at full ratio, without shade and without an alpha frame, can be painted without
    // blending. A frame with key colours does not count, as the composed image already holds its
    // shape.
    return !(BlendRatio() == 100 && !BlendShade() && !HasAlphaFrame());
}

TGraphic* TLOImage::PaintedGraphic() {
    TImageData* d = FImageData.get();
    TPictureEx* p = d->Picture();
    const bool plain = !d->HasTransparency() && !d->ClipFilter()->IsActive(p) &&
                       !d->BlurFilter()->IsActive(p) && !d->LightFilter()->IsActive(p) &&
                       !d->MonotoneFilter()->IsActive(p);
    return plain ? p->Graphic() : d->GetFilteredPicture()->Graphic();
}

void TLOImage::UpdatePictureCache(TCanvas* Canvas) {
    TGraphic* g = PaintedGraphic();
    if (!g || g->Empty() || Width() <= 0 || Height() <= 0) return;
    // The unturned rectangle in the canvas's device pixels, up to the picture's own resolution
    // (for a turned picture in the rectangle's aspect).
    const double sx = Canvas ? std::abs(Canvas->ScaleX()) : 1, sy = Canvas ? std::abs(Canvas->ScaleY()) : 1;
    // A width of 400 at scale 0.5 asks for 200 pixels. The bound of 1e6 keeps the conversion to
    // int in range, and 1 is the least for a rectangle scaled to almost nothing.
    QSize want(std::max(1, int(std::ceil(std::min(Width() * sx, 1e6)))),
               std::max(1, int(std::ceil(std::min(Height() * sy, 1e6)))));
    QSize cap(g->Width(), g->Height());
    if (FRotator->Angle() != 0) {
        // Turning has to happen in the rectangle's aspect, or the later stretch would skew the
        // picture. A 200 x 100 rectangle with a 1000 x 1000 picture is therefore capped at 1000 x
        // 500.
        const TRect f = FitRectCentered(LogRect(), TRect{0, 0, g->Width(), g->Height()});
        cap = QSize(std::max(1, f.Width()), std::max(1, f.Height()));
    }
    want = want.boundedTo(cap);
    // A cache that is larger than needed is kept, so going back to a smaller scale costs no new
    // composition. The stored unturned size is compared because a turned FCache has other
    // dimensions.
    if (!FCache.isNull() && FCacheSize.width() >= want.width() && FCacheSize.height() >= want.height())
        return;
    // Notify ignores change notices while this is set; one sent during the build would otherwise
    // drop the cache and ask for another paint. ScopeExit resets it on every way out, exceptions
    // included.
    FBuildingCache = true;
    ScopeExit done([this] { FBuildingCache = false; });
    BuildCache(want);
}

void TLOImage::BuildCache(QSize Size) {
    // Dropped first and given its size last, so a build that is broken off does not leave an old
    // picture behind.
    ClearPictureCache();
    TGraphic* g = PaintedGraphic();
    const int w = Size.width(), h = Size.height();
    CheckImageSize(w, h);
    TComposed c;
    c.Colour.NewImage(pf24bit, w, h);
    c.Shape.NewImage(pf8bit, w, h, GrayColorTable());
    {
        // The picture's own pixels over white, not its transparent drawing.
        TCanvas* cc = c.Colour.Canvas();
        cc->Brush()->SetColor(clWhite);
        cc->FillRect(TRect{0, 0, w, h});
        StretchDrawPixels(cc, TRect{0, 0, w, h}, g);
        c.Colour.ReleaseHandle();
    }
    // The picture's transparency, then the frame's key colours, sampled as a plain stretch does.
    TBitmap own;
    auto* sb = dynamic_cast<TSafetyBitmap*>(g);
    const bool transparent = FImageData->HasTransparency() && sb;
    // A set bit in this mask means transparent. The mask has the graphic's own size, hence the
    // Nearest lookups below.
    if (transparent) ExtractMaskBitmap(sb, &own);
    const bool overlay = HasFrame() && !FAlphaFrame;
    TBitmap see, cut;
    QImage frame;
    TGraphic* fg = FFramePicture->Graphic();
    // An alpha frame is not laid over the picture; it only supplies the grey levels further down.
    if (overlay) {
        BuildMaskBitmap(fg, &see, FrameSeeThroughColor);
        BuildMaskBitmap(fg, &cut, FrameCutOutColor);
        frame = fg->ToImage().convertToFormat(QImage::Format_RGB32);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* colour = c.Colour.ScanLine(y);
        uint8_t* shape = c.Shape.ScanLine(y);
        const int py = transparent ? Nearest(y, own.Height(), h) : 0;
        const int fy = overlay ? Nearest(y, frame.height(), h) : 0;
        for (int x = 0; x < w; ++x) {
            // The order decides: the picture's own transparency comes first, a frame pixel other
            // than the see-through colour then covers it and is opaque, and the cut-out colour has
            // the last word. A cut-out pixel is at first copied like any frame pixel and then made
            // transparent.
            bool opaque = !(transparent && MaskBit(own, Nearest(x, own.Width(), w), py));
            if (overlay) {
                const int fx = Nearest(x, frame.width(), w);
                if (!MaskBit(see, fx, fy)) {
                    const QRgb f = reinterpret_cast<const QRgb*>(frame.constScanLine(fy))[fx];
                    colour[3 * x] = uint8_t(qBlue(f));
                    colour[3 * x + 1] = uint8_t(qGreen(f));
                    colour[3 * x + 2] = uint8_t(qRed(f));
                    opaque = true;
                }
                if (MaskBit(cut, fx, fy)) opaque = false;
            }
            shape[x] = opaque ? 255 : 0;
        }
    }
    // An alpha frame: its grey levels, in the picture's shape, for the alpha map.
    TBitmap grey;
    if (HasAlphaFrame()) {
        grey.NewImage(pf8bit, w, h, GrayColorTable());
        const QImage f = fg->ToImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const auto* fr = reinterpret_cast<const QRgb*>(f.constScanLine(Nearest(y, f.height(), h)));
            const uint8_t* shape = c.Shape.ScanLine(y);
            uint8_t* out = grey.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const QRgb p = fr[Nearest(x, f.width(), w)];
                // The mean of the three channels, rounded to the nearest: a sum of 302 gives 101,
                // one of 301 gives 100. Outside the picture's shape the level is 0, whatever the
                // frame shows there.
                out[x] = shape[x] ? uint8_t((qRed(p) + qGreen(p) + qBlue(p) + 1) / 3) : 0;
            }
        }
    }
    const int angle = FRotator->Angle();
    if (angle != 0) {
        TBitmap colour, shape;
        // Colour and shape are turned alike so that they still match pixel by pixel. The corners
        // gained by turning are filled with white in the colours and black in the shape, which
        // makes them transparent.
        RotateGraphic(&c.Colour, &colour, angle, clWhite, TSize{w, h});
        RotateGraphic(&c.Shape, &shape, angle, clBlack, TSize{w, h});
        FCache = ToArgb(colour, shape);
        if (!grey.Empty()) {
            TBitmap turned;
            RotateGraphic(&grey, &turned, angle, clBlack, TSize{w, h});
            FAlphaCache = turned.StorageImage().convertToFormat(QImage::Format_Grayscale8);
        }
    } else {
        FCache = ToArgb(c.Colour, c.Shape);
        if (!grey.Empty()) FAlphaCache = grey.StorageImage().convertToFormat(QImage::Format_Grayscale8);
    }
    FCacheSize = Size;
}

void TLOImage::Paint() {
    if (FImageData->IsEmpty()) return;
    TCanvas* c = GetPaintCanvas();
    // This direct way needs no cache; the graphic is stretched with its own transparency.
    if (FRotator->Angle() == 0 && !HasFrame()) {
        TGraphic* g = PaintedGraphic();
        if (g && !g->Empty()) c->StretchDraw(LogRect(), g);
        return;
    }
    UpdatePictureCache(c);
    if (FCache.isNull()) return;
    TRect b;
    GetLogBounds(b);
    DrawImageOnCanvas(c, b, FCache);
}

void TLOImage::PaintMask(TBitmap* Bitmap) {
    TCanvas* c = Bitmap->Canvas();
    // Unlike in Paint, a transparent picture takes the cache here, because its shape has to be
    // known. Only a full, unturned rectangle can be filled with plain white.
    if (FRotator->Angle() == 0 && !HasFrame() && !FImageData->HasTransparency()) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clWhite);
        c->FillRect(LogRect());
        return;
    }
    UpdatePictureCache(c);
    if (FCache.isNull()) return;
    // Without an alpha frame the cache's alpha channel, 0 or 255, serves as the map.
    QImage map = FAlphaCache;
    if (map.isNull()) {
        map = QImage(FCache.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < FCache.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(FCache.constScanLine(y));
            uint8_t* d = map.scanLine(y);
            for (int x = 0; x < FCache.width(); ++x) d[x] = uint8_t(qAlpha(s[x]));
        }
    }
    TRect b;
    GetLogBounds(b);
    // This mode drops pixels when shrinking instead of mixing them, so a map of 0 and 255 gets no
    // levels in between. The canvas gets its previous mode back afterwards.
    const int mode = c->SetStretchBltMode(COLORONCOLOR);
    c->StretchBlt(b.Left, b.Top, b.Width(), b.Height(), map, 0, 0, map.width(), map.height(), SRCCOPY);
    c->SetStretchBltMode(mode);
}

void TLOImage::Notify(TObject* Sender, const TGUID& ID) {
    // Notices during a cache build or a ghost assignment leave the cache alone, but the base class
    // still receives them.
    if (ID == NID_Changed && (Sender == FImageData.get() || Sender == FFramePicture.get()) &&
        !FBuildingCache && !GhostAssigning()) {
        ClearPictureCache();
        Changed();
        Invalidate();
    }
    TLORectBase::Notify(Sender, ID);
}

void TLOImage::Loaded() {
    TLORectBase::Loaded();
    // Waits until loading is over, since the picture and its source are separate properties and
    // both must have been read.
    if (FPictureStreamed && FImageSource == isOnePoint) FImageData->SetTransparentColor(FrameSeeThroughColor);
}

void TLOImage::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLOImage*>(Dest);
    if (!d) return;
    // The composed caches are not copied; the destination makes its own when it is painted.
    d->SetImageData(FImageData.get());
    d->SetAngle(GetAngle());
    d->FImageSource = FImageSource;
    d->SetFramePicture(FFramePicture.get());
    d->SetAlphaFrame(FAlphaFrame);
}

} // namespace pemtrix
