/*
 * Draws a rectangle, sharp or rounded, with a fill and a frame, turned about its centre. Three
 * caches build on each other: the turned stroke, the path made from it, and the bounds of that
 * path with its frame. Each is built when first asked for, and setters must drop those that depend
 * on the changed value before the pixel bounds are updated. Painting clips the canvas to the
 * inside and then to the frame, and lets the colour specifications fill the clip.
 */
#include "document/objects/ULORect.h"

#include "document/UDOFunc.h"
#include "document/objects/UShapePath.h"
#include "framework/UCoordUtil.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>

namespace pemtrix {

namespace {

void TurnStroke(TStroke& S, TRotator& R) {
    // The points are changed in place, so a stroke may pass through here only once after it is
    // built.
    for (int i = 0; i < S.GetCount(); ++i) R.TransformPoint(*S.GetPoints(i));
}

} // namespace

TLORect::TLORect(TComponent* AOwner)
    : TLORectBase(AOwner), FFrameColor(std::make_unique<TColorSpec>()),
      FFillColor(std::make_unique<TColorSpec>()), FRotator(std::make_unique<TRotator>()),
      FOutline(std::make_unique<TStroke>()) {
    // Colours do not affect the shape, so no cache is dropped.
    auto repaint = [this](TObject*) {
        Changed();
        Invalidate();
    };
    FFrameColor->OnChange = repaint;
    FFillColor->OnChange = repaint;
}

TLORect::~TLORect() {
    FFrameColor->OnChange = nullptr;
    FFillColor->OnChange = nullptr;
}

void TLORect::DeclareProperties(TPropertyBuilder<TLORect>& p) {
    p.Int("FrameWidth", &TLORect::FrameWidth, &TLORect::SetFrameWidth);
    p.Object("FrameColor", &TLORect::FrameColor, &TLORect::SetFrameColor);
    p.Object("FillColor", &TLORect::FillColor, &TLORect::SetFillColor);
    p.Bool("FillInside", &TLORect::FillInside, &TLORect::SetFillInside);
    p.Int(
        "Angle", [](const TLORect* o) { return o->Rotator()->Angle(); },
        [](TLORect* o, int v) { o->SetAngle(v); });
    p.Bool("RoundRect", &TLORect::RoundRect, &TLORect::SetRoundRect);
}

void TLORect::DefineProperties(TFiler* Filer) {
    TLORectBase::DefineProperties(Filer);
    // Older streams named the rounded corners "Round"; it is read, never written.
    Filer->DefineProperty(
        "Round", [this](TReader* r) { SetRoundRect(r->ReadBoolean()); }, nullptr, false);
}

void* TLORect::GetInterface(const TGUID& iid) {
    if (iid == IDOBlend::IID) return BlendInterface();
    if (iid == IDOFill::IID) return static_cast<IDOFill*>(this);
    if (iid == IDOPenColor::IID) return static_cast<IDOPenColor*>(this);
    if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
    return TLORectBase::GetInterface(iid);
}

// An empty FOutline is the sign for GetStroke to build it again, so all three caches are dropped
// together.
void TLORect::OutlineChanged() {
    FOutline->Clear();
    FOutlinePath.reset();
    FBounds.reset();
}

TStroke* TLORect::GetStroke() {
    if (FOutline->GetCount() == 0) BuildStroke();
    return FOutline.get();
}

void TLORect::BuildStroke() {
    const TRect& r = LogRect();
    // The corners follow the shorter side: 300 x 100 passes 33.
    if (FRoundRect)
        FOutline->SetRoundRect(r, std::min(Width(), Height()) / 3);
    else
        FOutline->SetRect(r);
    TurnOutline();
}

void TLORect::TurnOutline() {
    TurnStroke(*FOutline, *FRotator);
}

const QPainterPath& TLORect::OutlinePath() {
    if (!FOutlinePath) FOutlinePath = StrokeToPath(*GetStroke());
    return *FOutlinePath;
}

QPainterPath TLORect::TurnedRect(const TRect& R) {
    TStroke s;
    s.SetRect(R);
    TurnStroke(s, *FRotator);
    return StrokeToPath(s);
}

// The frame straddles the edge, half of it inside. With a height of 10 and a frame of 10, the two
// halves of 5 meet in the middle and no inside is left, hence the strict comparison.
bool TLORect::InsideShows() const {
    return FFillInside && FFrameWidth < Width() && FFrameWidth < Height();
}

void TLORect::SetAngle(int A) {
    if (A == FRotator->Angle()) return;
    FRotator->SetAngle(A);
    OutlineChanged();
    Changed();
    Invalidate();
    UpdateDeviceBounds();
}

void TLORect::SetLogBounds(const TRect& R) {
    // The centre moves first, so that the bounds the base works out are those of the new outline.
    const TRect n = NormalizeRect(R);
    FRotator->CenterX = static_cast<int>((int64_t(ClampLogCoord(n.Left)) + ClampLogCoord(n.Right)) / 2);
    FRotator->CenterY = static_cast<int>((int64_t(ClampLogCoord(n.Top)) + ClampLogCoord(n.Bottom)) / 2);
    // Dropped before the base call, since the cached path and bounds still belong to the old
    // rectangle and centre.
    OutlineChanged();
    TLORectBase::SetLogBounds(R);
}

void TLORect::SetRoundRect(bool Value) {
    if (Value == FRoundRect) return;
    FRoundRect = Value;
    OutlineChanged();
    Invalidate();
    Changed();
}

void TLORect::SetFrameWidth(int Value) {
    if (Value == FFrameWidth) return;
    FFrameWidth = Value;
    // The outline runs along the edge whatever the frame width is, so only the bounds depend on
    // it.
    FBounds.reset();
    UpdateDeviceBounds();
    Invalidate();
    Changed();
}

void TLORect::SetFillInside(bool Value) {
    if (Value == FFillInside) return;
    FFillInside = Value;
    Invalidate();
    Changed();
}

void TLORect::SetFrameColor(TColorSpec* v) {
    // Assign copies into the object's own specification, so its OnChange handler repaints and the
    // caller's object is not kept.
    if (v && v != FFrameColor.get()) FFrameColor->Assign(v);
}

void TLORect::SetFillColor(TColorSpec* v) {
    if (v && v != FFillColor.get()) FFillColor->Assign(v);
}

void TLORect::SetEncloseSize(int W, int H) {
    if (GetAngle() != 0) {
        // The box is measured once, before either side changes, and both sides are scaled against
        // it: a width of 200 in a box 220 wide, asked to fill 440, becomes 400.
        TRect b;
        GetLogBounds(b);
        SetWidth(MulDiv(Width(), W, b.Width()));
        SetHeight(MulDiv(Height(), H, b.Height()));
    } else {
        // Unturned, the box is the rectangle plus half a frame on each side, so 300 with a frame
        // of 10 leaves a width of 290.
        SetWidth(ClampLogCoord(int64_t(W) - FFrameWidth));
        SetHeight(ClampLogCoord(int64_t(H) - FFrameWidth));
    }
}

void TLORect::GetLogBounds(TRect& R) {
    if (!FBounds) {
        // Square caps and mitred joins keep the corners sharp, as in the mask. Without a frame the
        // outline itself gives the bounds.
        FBounds = FFrameWidth > 0 ? PathBounds(WidenedPath(OutlinePath(), StrokeWidthOf(FFrameWidth),
                                                           Qt::SquareCap, Qt::MiterJoin))
                                  : PathBounds(OutlinePath());
    }
    R = *FBounds;
}

bool TLORect::HitTest(const TPoint& P) {
    const double w = StrokeWidthOf(FFrameWidth) + HitTestSlack(this);
    const QPainterPath& outline = OutlinePath();
    const bool onFrame = PathContains(WidenedPath(outline, w, Qt::RoundCap, Qt::RoundJoin), P);
    // With a frame width of 0 the inside counts even when it is not filled; otherwise a rectangle
    // with neither frame nor fill could be picked only near its edge.
    if (FFillInside || FFrameWidth == 0) return onFrame || PathContains(outline, P);
    return onFrame;
}

void TLORect::Paint() {
    TCanvas* c = GetPaintCanvas();
    TRect r;
    GetLogBounds(r);
    // The painted frame uses w, while FFrameWidth still decides whether there is a frame at all.
    const int w = MinVisibleWidth(this, FFrameWidth);
    if (InsideShows()) {
        // The guard ends with this block, which lifts the clip before the frame is drawn;
        // otherwise the outer half of the frame would be cut off.
        ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
        ClipCanvasToPath(c, OutlinePath(), RGN_AND);
        FFillColor->Paint(c, PaintRect(c, r));
    }
    if (FFrameWidth <= 0) return;
    ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
    if (FRoundRect) {
        ClipCanvasToPath(c, WidenedPath(OutlinePath(), StrokeWidthOf(w), Qt::SquareCap, Qt::MiterJoin),
                         RGN_AND);
    } else {
        // The exact ring between the outer and the inner rectangle: w div 2 outside the edge,
        // the rest inside.
        const TRect& lr = LogRect();
        // With w = 5, out is 2 and in is 3. A rectangle 0, 0, 100, 50 gets the outer -2, -2, 103,
        // 53 and the inner 3, 3, 98, 48, so the band is 5 wide on every side: -2 to 3 at the left
        // and 98 to 103 at the right.
        const int out = w / 2, in = w - w / 2;
        const TRect outer{ClampLogCoord(int64_t(lr.Left) - out), ClampLogCoord(int64_t(lr.Top) - out),
                          ClampLogCoord(int64_t(lr.Right) + in), ClampLogCoord(int64_t(lr.Bottom) + in)};
        const TRect inner{ClampLogCoord(int64_t(lr.Left) + in), ClampLogCoord(int64_t(lr.Top) + in),
                          ClampLogCoord(int64_t(lr.Right) - out), ClampLogCoord(int64_t(lr.Bottom) - out)};
        ClipCanvasToPath(c, TurnedRect(outer), RGN_AND);
        // A frame wider than the rectangle leaves no inner rectangle to cut out.
        if (!IsRectEmpty(inner)) ClipCanvasToPath(c, TurnedRect(inner), RGN_DIFF);
    }
    // Frame and fill are both painted over the box of the whole object and differ only in their
    // clips.
    FFrameColor->Paint(c, PaintRect(c, r));
}

void TLORect::PaintMask(TBitmap* Bitmap) {
    TCanvas* c = Bitmap->Canvas();
    if (FFrameWidth > 0)
        FillPathOnCanvas(
            c, WidenedPath(OutlinePath(), StrokeWidthOf(FFrameWidth), Qt::SquareCap, Qt::MiterJoin), clWhite);
    // The two areas overlap along the inner half of the frame, which does no harm because both are
    // plain white.
    if (InsideShows()) FillPathOnCanvas(c, OutlinePath(), clWhite);
}

void TLORect::DrawGhost(TCanvas* Canvas) {
    DrawPathOutline(Canvas, OutlinePath());
}

void TLORect::AssignTo(TPersistent* Dest) {
    // The base part comes first; a destination of another class gets only that. The rest goes
    // through the setters, so the destination drops its own caches and repaints.
    TLORectBase::AssignTo(Dest);
    auto* d = dynamic_cast<TLORect*>(Dest);
    if (!d) return;
    d->SetFrameWidth(FFrameWidth);
    d->SetFrameColor(FFrameColor.get());
    d->SetFillColor(FFillColor.get());
    d->SetFillInside(FFillInside);
    d->SetAngle(GetAngle());
    d->SetRoundRect(FRoundRect);
}

} // namespace pemtrix
