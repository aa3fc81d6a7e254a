#include "document/UDOFunc.h"

#include "document/ULORectBase.h"
#include "framework/UCanvas.h"
#include "framework/UCoordUtil.h"
#include "framework/UScaler.h"
#include "imaging/UGRResample.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"

#include <QWidget>

#include <algorithm>

namespace pemtrix {

namespace {

constexpr int KeepInsideMargin = 10;

bool ObjectBounds(TDrawObject* Obj, IDOEncloseBounds*& E, TRect& B) {
    E = GetDOInterface<IDOEncloseBounds>(Obj);
    if (!E) return false;
    E->GetLogBounds(B);
    return true;
}

// One coordinate mapped from the span starting at OldStart of length OldLen onto one of NewLen
// (still at OldStart); a span of no length leaves the coordinate alone.
int ScaleCoord(int V, int OldStart, int OldLen, int NewLen) {
    if (OldLen == 0) return V;
    return OldStart + MulDiv(V - OldStart, NewLen, OldLen);
}

void FillWhite(TBitmap* Bitmap) {
    TCanvas* c = Bitmap->Canvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
}

} // namespace

TPoint OffsetToKeepCenterInside(const TRect& R, const TRect& Frame) {
    const TPoint c = RectCenter(R);
    TPoint d{0, 0};
    if (c.X < Frame.Left + KeepInsideMargin)
        d.X = Frame.Left - c.X + KeepInsideMargin;
    else if (c.X > Frame.Right - KeepInsideMargin)
        d.X = Frame.Right - c.X - KeepInsideMargin;
    if (c.Y < Frame.Top + KeepInsideMargin)
        d.Y = Frame.Top - c.Y + KeepInsideMargin;
    else if (c.Y > Frame.Bottom - KeepInsideMargin)
        d.Y = Frame.Bottom - c.Y - KeepInsideMargin;
    return d;
}

void KeepObjectsInRect(const TDOList& List, const TRect& Frame) {
    for (TDrawObject* o : List.Vector()) {
        IDOEncloseBounds* e;
        TRect b;
        if (!ObjectBounds(o, e, b)) continue;
        const TPoint d = OffsetToKeepCenterInside(b, Frame);
        if (d.X != 0 || d.Y != 0) e->MoveBy(d.X, d.Y);
    }
}

void MapObjectsToRect(const TDOList& List, const TRect& Old, const TRect& New) {
    if (EqualRect(Old, New)) return;
    const int ow = RectWidth(Old), oh = RectHeight(Old), nw = RectWidth(New), nh = RectHeight(New);
    for (TDrawObject* o : List.Vector()) {
        IDOEncloseBounds* e;
        TRect b;
        if (!ObjectBounds(o, e, b)) continue;
        TRect a{ScaleCoord(b.Left, Old.Left, ow, nw), ScaleCoord(b.Top, Old.Top, oh, nh),
                ScaleCoord(b.Right, Old.Left, ow, nw), ScaleCoord(b.Bottom, Old.Top, oh, nh)};
        OffsetRect(a, New.Left - Old.Left, New.Top - Old.Top);
        e->MoveBy(a.Left - b.Left, a.Top - b.Top);
        e->SetEncloseSize(RectWidth(a), RectHeight(a));
    }
}

TSize GraphicLogSize(TGraphic* Graphic) {
    return TSize{std::max(30, MulDiv(Graphic->Width(), 254, 180)),
                 std::max(30, MulDiv(Graphic->Height(), 254, 180))};
}

void FitObjectToSite(TDrawObject* Obj, TDrawSite* Site) {
    IDOEncloseBounds* e;
    TRect b;
    if (!Site || !ObjectBounds(Obj, e, b)) return;
    const int lw = Site->LogWidth(), lh = Site->LogHeight();
    TRect w = b;
    auto* ps = GetDOInterface<IDOPosSize>(Obj);
    if (ps && ps->KeepAspect()) {
        if (RectWidth(b) > lw || RectHeight(b) > lh) {
            w = FitRectCentered(b, TRect{0, 0, lw, lh});
            e->SetEncloseSize(RectWidth(w), RectHeight(w));
        }
    } else {
        if (RectWidth(w) > lw) w.Right = w.Left + lw;
        if (RectHeight(w) > lh) w.Bottom = w.Top + lh;
        w = CenterRectOn(w, TPoint{lw / 2, lh / 2});
        // Only a cut resizes: bounds may be wider than the object's own rectangle (a calendar's
        // grid lines), and setting them as its size would grow it and scale its fonts.
        if (RectWidth(w) != RectWidth(b) || RectHeight(w) != RectHeight(b))
            e->SetEncloseSize(RectWidth(w), RectHeight(w));
    }
    // The middle of the part of the site that its parent shows (the site itself without one).
    const QWidget* view = Site->parentWidget();
    const int vw = view ? view->width() : Site->width(), vh = view ? view->height() : Site->height();
    const int sx = view ? Site->x() : 0, sy = view ? Site->y() : 0;
    const TPoint c = Site->ClientToLog(TPoint{vw / 2 - sx, vh / 2 - sy});
    const TRect t = CenterRectOn(w, c);
    TRect now;
    e->GetLogBounds(now);
    e->MoveBy(t.Left - now.Left, t.Top - now.Top);
}

void ReverseDOList(TDOList& List) {
    for (int i = 0, j = List.Count() - 1; i < j; ++i, --j) {
        TDrawObject* t = List.Items(i);
        List.SetItem(i, List.Items(j));
        List.SetItem(j, t);
    }
}

void ClearOutsideFace(const TFaceInfo& Face, TCanvas* Canvas, TDrawSite* Site) {
    TFaceInfo face;
    face.Assign(const_cast<TFaceInfo*>(&Face));
    const TRect pr = face.GetPrintRect();
    OffsetRect(face.FaceRect, -pr.Left, -pr.Top);
    IUnknownPtr keep = SaveCanvas(Canvas, true); // the mapping and the clip come back
    Site->ApplyMapping(Canvas, 0);
    const TRegion r = face.CreateRegion(Canvas, true);
    const int kind = Canvas->ExtSelectClipRgn(&r, RGN_DIFF);
    if (kind != SIMPLEREGION && kind != COMPLEXREGION) return;
    // The clip lies in device pixels: fill its box in pixels, so no rounding leaves an edge.
    TCoordMap::ResetMapping(Canvas);
    TRect box;
    Canvas->GetClipBox(box);
    Canvas->FillRect(box);
}

void RenderFaceToBitmap(const TFaceInfo& Face, TOwnedDOList Objects, TBitmap* Bitmap, int Scale) {
    // Owned by nothing: the objects handed over become its components and go with it.
    TDrawSite site(nullptr);
    site.SetBorder(false);
    site.Scaler()->SetUnitDPI(254);
    site.Scaler()->SetScale(Scale);
    const TRect pr = Face.GetPrintRect();
    site.SetLogSize(RectWidth(pr), RectHeight(pr));

    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(site.width(), site.height());
    FillWhite(Bitmap);
    if (Objects.empty()) return;

    for (auto& o : Objects) {
        TDrawObject* obj = o.release();
        if (obj->Owner()) obj->Owner()->RemoveComponent(obj);
        site.InsertComponent(obj);
        site.AddDrawObject(obj);
    }
    TCanvas* canvas = Bitmap->Canvas();
    site.DrawTo(canvas, TPoint{0, 0}, site.Scaler()->Scale());
    ClearOutsideFace(Face, canvas, &site);
    Bitmap->ReleaseHandle();
}

int ThumbnailScale(const TFaceInfo& Face, int Width, int Height, int Oversample) {
    const TRect pr = Face.GetPrintRect();
    const TRect f = ScaleRectToFit(pr, std::max(0, Width), std::max(0, Height));
    // In 64 bits: a large face times the screen's resolution outgrows 32.
    const int64_t num = int64_t(RectWidth(f)) * Oversample * 254;
    const int64_t den = int64_t(RectWidth(pr)) * ScreenLogPixelsY();
    if (num <= 0 || den <= 0) return 1; // the renderer divides by the scale
    return static_cast<int>(std::clamp<int64_t>((num + den / 2) / den, 1, 100));
}

void RenderFaceThumbnail(const TFaceInfo& Face, TOwnedDOList Objects, TBitmap* Graphic, int Width, int Height,
                         int Oversample) {
    const int scale = Oversample == -1 ? 100 : ThumbnailScale(Face, Width, Height, Oversample);
    TBitmap rendered;
    RenderFaceToBitmap(Face, std::move(Objects), &rendered, scale);
    const TRect t = ScaleRectToFit(TRect{0, 0, rendered.Width(), rendered.Height()}, std::max(0, Width),
                                   std::max(0, Height));
    Graphic->SetPixelFormat(pf24bit);
    Graphic->SetSize(RectWidth(t), RectHeight(t));
    ResizeToBitmap(Graphic, &rendered, rfCubic);
}

int MinVisibleWidth(TDrawObject* Obj, int W) {
    TDrawSite* site = Obj ? Obj->Parent() : nullptr;
    if (!site) return W;
    return std::max(W, site->ClientToLog(TPoint{2, 2}).X);
}

void PrepareHitTestBitmap(TDrawSite* Site, TBitmap* Bitmap, const TPoint& P, int W) {
    Bitmap->SetSize(1, 1);
    // A reused bitmap may still be black from the last test, its origin at the last point.
    TCanvas* c = Bitmap->Canvas();
    c->SetWindowOrg(0, 0);
    FillWhite(Bitmap);
    c->SetWindowOrg(P.X, P.Y);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(TPenStyle::psInsideFrame);
    c->Pen()->SetWidth(Site ? W + Site->ClientToLog(TPoint{1, 1}).X : W + 3);
}

} // namespace pemtrix
