/*
 * Paints a colour fill over the object's enclosing bounds and supplies a grey mask for the same
 * area. BuildMask makes the mask from the picture with a black margin, blurs it, turns it and
 * keeps it, so that PaintMask only has to stretch it. A new picture, edge width, angle or size
 * drops the kept mask. The turned outline used for bounds and hit testing is kept apart, because
 * it also depends on the position.
 */
#include "document/objects/ULOAlphaMask.h"

#include "document/objects/ULOImage.h"
#include "document/objects/UShapePath.h"
#include "imaging/UGRResample.h"
#include "imaging/UQuadMapping.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace pemtrix {

TLOAlphaMask::TLOAlphaMask(TComponent* AOwner)
    : TLORectBase(AOwner), FPicture(std::make_unique<TPictureEx>()),
      FFillColor(std::make_unique<TColorSpec>()), FRotator(std::make_unique<TRotator>()) {
    // The connections bring changes made directly on the picture or colour, for example through
    // Picture(), to Notify().
    FPicture->Connect(Listener());
    FFillColor->Connect(Listener());
}

TLOAlphaMask::~TLOAlphaMask() {
    FPicture->Disconnect(Listener());
    FFillColor->Disconnect(Listener());
}

void TLOAlphaMask::DeclareProperties(TPropertyBuilder<TLOAlphaMask>& p) {
    p.Int(
         "Angle", [](const TLOAlphaMask* o) { return o->Rotator()->Angle(); },
         [](TLOAlphaMask* o, int v) { o->SetAngle(v); })
        .Default(0);
    p.Object("FillColor", &TLOAlphaMask::FillColor, &TLOAlphaMask::SetFillColor);
    p.Object(
        "Picture", [](const TLOAlphaMask* o) -> TPicture* { return o->Picture(); },
        [](TLOAlphaMask* o, TPicture* v) { o->SetPicture(v); });
    p.Int("ShadeSize", &TLOAlphaMask::ShadeSize, &TLOAlphaMask::SetShadeSize).Default(0);
}

void* TLOAlphaMask::GetInterface(const TGUID& iid) {
    if (iid == IDOBlend::IID) return BlendInterface();
    if (iid == IDOFill::IID) return static_cast<IDOFill*>(this);
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    return TLORectBase::GetInterface(iid);
}

void TLOAlphaMask::SetPicture(TPicture* v) {
    // The contents are assigned to the picture already owned, so its connection to the listener
    // stays in place. Null and the own picture are ignored.
    if (v && v != FPicture.get()) FPicture->Assign(v);
}

void TLOAlphaMask::SetFillColor(TColorSpec* v) {
    if (v && v != FFillColor.get()) FFillColor->Assign(v);
}

void TLOAlphaMask::SetShadeSize(int v) {
    if (v == FShadeSize) return;
    FShadeSize = v;
    DropMask();
}

void TLOAlphaMask::DropMask() {
    // A null image makes the next BuildMask start afresh.
    FMask = QImage();
    FMaskFor = QSize();
}

void TLOAlphaMask::SetAngle(int A) {
    if (A == FRotator->Angle()) return;
    FRotator->SetAngle(A);
    // Both the outline and the mask contain the angle. The device bounds follow too, since the
    // enclosing box of a turned rectangle differs from the rectangle.
    FTurned.Clear();
    DropMask();
    Changed();
    Invalidate();
    UpdateDeviceBounds();
}

void TLOAlphaMask::SetLogBounds(const TRect& R) {
    const TRect n = NormalizeRect(R);
    // The mask holds no position, so a plain move keeps it and only a new size drops it. The
    // outline holds coordinates and is cleared either way. Normalising first keeps swapped corners
    // from looking like a new size.
    if (n.Width() != Width() || n.Height() != Height()) DropMask();
    FTurned.Clear();
    TLORectBase::SetLogBounds(R);
}

const TStroke& TLOAlphaMask::TurnedRect() {
    // An empty stroke means not yet computed; the code that changes the angle or the rectangle
    // clears it.
    if (FTurned.GetCount() == 0) TurnedRectStroke(LogRect(), FRotator->Angle(), FTurned);
    return FTurned;
}

void TLOAlphaMask::GetLogBounds(TRect& R) {
    R = FRotator->Angle() == 0 ? LogRect() : TurnedRect().GetBounds();
}

bool TLOAlphaMask::HitTest(const TPoint& P) {
    if (FRotator->Angle() == 0) return PtInRect(LogRect(), P);
    return PolygonContains(TurnedRect(), P);
}

void TLOAlphaMask::DrawGhost(TCanvas* Canvas) {
    DrawPathOutline(Canvas, StrokeToPath(const_cast<TStroke&>(TurnedRect())));
}

void TLOAlphaMask::SetEncloseSize(int W, int H) {
    if (FRotator->Angle() != 0) {
        TRect b;
        GetLogBounds(b);
        // For a turned object W and H are sizes of the enclosing box, so each side is scaled by
        // the box's ratio. If the box is 200 by 100 and 400 by 200 is asked, both sides double.
        const int w = MulDiv(Width(), W, b.Width()), h = MulDiv(Height(), H, b.Height());
        SetWidth(w);
        SetHeight(h);
    } else {
        SetWidth(W);
        SetHeight(H);
    }
}

TSize TLOAlphaMask::GetFittedPictureSize(TPicture* Picture) {
    return FittedPictureSize(Parent() != nullptr, LogRect(), Picture ? Picture->Graphic() : nullptr,
                             TSize{300, 200});
}

void TLOAlphaMask::SizeToPicture() {
    const TSize s = GetFittedPictureSize(FPicture.get());
    SetWidth(s.cx);
    SetHeight(s.cy);
}

bool TLOAlphaMask::NeedsBlend() {
    const TGraphic* g = FPicture->Graphic();
    // With no picture, a ratio of 100 and no shade there is nothing to mix, and the plain fill is
    // enough.
    return (g && !g->Empty()) || BlendRatio() != 100 || BlendShade();
}

void TLOAlphaMask::Paint() {
    TCanvas* c = GetPaintCanvas();
    TRect b;
    GetLogBounds(b);
    // The whole enclosing box is filled, even for a turned object. With a picture, the corners
    // outside the turned rectangle are black in the mask.
    FFillColor->Paint(c, PaintRect(c, b));
}

void TLOAlphaMask::BuildMask(TCanvas* Canvas) {
    TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty() || Width() <= 0 || Height() <= 0) return;
    const int angle = FRotator->Angle();
    // A turned mask is made at the rectangle's device size (never above its logical size).
    QSize want(1, 1);
    if (angle != 0) {
        const double sx = std::abs(Canvas->ScaleX()), sy = std::abs(Canvas->ScaleY());
        // A width of 400 at scale 0.25 asks for 100 pixels; at scale 3 it asks for 400, because
        // the scale counts as at most 1.
        want = QSize(int(std::clamp(std::ceil(Width() * std::min(sx, 1.0)), 1.0, double(kImageSideCap))),
                     int(std::clamp(std::ceil(Height() * std::min(sy, 1.0)), 1.0, double(kImageSideCap))));
    }
    // A mask at least as large as needed is used again and shrunk when drawn. Without an angle the
    // wanted size is 1 by 1, so one mask serves at any scale.
    if (!FMask.isNull() && FMaskFor.width() >= want.width() && FMaskFor.height() >= want.height()) return;
    DropMask();
    const int pw = g->Width(), ph = g->Height();
    // A 200 by 80 picture allows an edge of at most 100. With an edge of 10 the mask becomes 220
    // by 100, which gives the blur room on every side.
    const int64_t s = std::clamp<int64_t>(FShadeSize, 0, std::max(pw, ph) / 2);
    const int64_t mw = pw + 2 * s, mh = ph + 2 * s;
    // Sizes are checked in 64 bits before any bitmap is made; a mask beyond the limits is not
    // built.
    if (mw > kImageSideCap || mh > kImageSideCap || mw * mh > ImagePixelLimit()) return;
    if (angle != 0 && int64_t(want.width()) * want.height() > ImagePixelLimit()) return;
    TBitmap m;
    m.NewImage(pf8bit, int(mw), int(mh), GrayColorTable());
    TCanvas* mc = m.Canvas();
    mc->Brush()->SetColor(clBlack);
    mc->FillRect(TRect{0, 0, int(mw), int(mh)});
    mc->Draw(int(s), int(s), g);
    m.ReleaseHandle();
    if (s != 0) GaussianBlurBitmap(&m, int(s));
    if (angle != 0) {
        TBitmap turned;
        // The turn comes after the blur, so the edge width still counts in pixels of the unturned
        // mask. The uncovered corners are filled with black, which shows nothing.
        RotateGraphic(&m, &turned, angle, clBlack, TSize{want.width(), want.height()});
        FMask = turned.StorageImage().convertToFormat(QImage::Format_Grayscale8);
    } else {
        FMask = m.StorageImage().convertToFormat(QImage::Format_Grayscale8);
    }
    FMaskFor = want;
}

void TLOAlphaMask::PaintMask(TBitmap* Bitmap) {
    TCanvas* c = Bitmap->Canvas();
    BuildMask(c);
    // Without a mask the bitmap is left as the caller prepared it.
    if (FMask.isNull()) return;
    TRect b;
    GetLogBounds(b);
    c->StretchBlt(b.Left, b.Top, b.Width(), b.Height(), FMask, 0, 0, FMask.width(), FMask.height(), SRCCOPY);
}

void TLOAlphaMask::Notify(TObject* Sender, const TGUID& ID) {
    if (ID == NID_Changed && (Sender == FPicture.get() || Sender == FFillColor.get())) {
        // The mask contains no colour, so a colour change repaints without rebuilding it.
        if (Sender == FPicture.get()) DropMask();
        Changed();
        Invalidate();
    }
    TLORectBase::Notify(Sender, ID);
}

void TLOAlphaMask::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLOAlphaMask*>(Dest);
    if (!d) return;
    // The setters are used so that the destination drops its own mask and outline where they no
    // longer fit. The kept images are not passed on.
    d->SetPicture(FPicture.get());
    d->SetFillColor(FFillColor.get());
    d->SetAngle(GetAngle());
    d->SetShadeSize(FShadeSize);
}

} // namespace pemtrix
