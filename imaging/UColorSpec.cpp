/*
 * Paints a fill and announces its changes. The setters compare, store and call Changed, and the
 * owned image data and gradient colours report through fListener, so edits made directly on them
 * count as changes of the fill too. Kind() is the effective kind and fKind the one that was set:
 * painting goes by the first, copying by the second. PaintSample lays a checkerboard under the
 * fill and hands over to Paint, with a reduced copy when the picture is tiled.
 */
#include "imaging/UColorSpec.h"

#include "framework/UCanvas.h"
#include "imaging/UMaskedImage.h"

#include <string>

namespace pemtrix {

const TTypeInfo* ColorSpecKindTypeInfo() {
    // Built on the first call and shared afterwards. The names are positional, so they have to
    // follow the order of the enum's values.
    static const TTypeInfo* t = EnumTypeInfo("TColorSpecKind", {"cskSolid", "cskBitmap", "cskGradation"});
    return t;
}

const TTypeInfo* GradationKindTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("rgGradationKind", {"rgkSimple", "rgkBoxToRim", "rgkBoxToCenter", "rgkCircleToRim",
                                         "rgkCircleToCenter", "rgkConeClockwise", "rgkConeCounterClockwise"});
    return t;
}

const TTypeInfo* GradationDirTypeInfo() {
    static const TTypeInfo* t = EnumTypeInfo(
        "rgGradationDir", {"rgdLeftToRight", "rgdRightToLeft", "rgdTopToBottom", "rgdBottomToTop",
                           "rgdLeftTopToRightBottom", "rgdRightTopToLeftBottom", "rgdRightBottomToLeftTop",
                           "rgdLeftBottomToRightTop", "rgdCenterToRim", "rgdRimToCenter"});
    return t;
}

namespace {
// Angles of the eight linear directions, in the order of rgGradationDir.
constexpr int kDirAngles[8] = {270, 90, 0, 180, 315, 45, 135, 225};
} // namespace

// Looks the angle up exactly: for rgkSimple, 90 is entry 1 and gives rgdRightToLeft, while 100
// matches nothing and gives rgdLeftToRight, as the circle and cone kinds do. The mapping loses
// information, so writing a direction back can change the kind and angle it was read from.
rgGradationDir GradDirFromKindAngle(rgGradationKind kind, int angle) {
    if (kind == rgkBoxToRim) return rgdCenterToRim;
    if (kind == rgkBoxToCenter) return rgdRimToCenter;
    if (kind == rgkSimple)
        for (int d = 0; d < 8; ++d)
            if (kDirAngles[d] == angle) return rgGradationDir(d);
    return rgdLeftToRight;
}

int GradDirToAngle(rgGradationDir dir) {
    // The two box directions come after the eight linear ones and have no table entry; they get
    // angle 0.
    return dir < 8 ? kDirAngles[dir] : 0;
}

// ---------------------------------------------------------------------------------------------

void TColorSpec::DeclareProperties(TPropertyBuilder<TColorSpec>& p) {
    p.Color("Color", &TColorSpec::Color, &TColorSpec::SetColor).Default(0);
    p.Enum("Style", BrushStyleTypeInfo(), &TColorSpec::Style, &TColorSpec::SetStyle)
        .Default(TBrushStyle::bsSolid);
    // Not stored, because the picture it shows belongs to ImageData. GradDir, GradColNum and the
    // GradColor entries below are likewise views of other properties.
    p.Object("Bitmap", &TColorSpec::Bitmap, &TColorSpec::SetBitmap).Stored(false);
    p.Bool("Tile", &TColorSpec::Tile, &TColorSpec::SetTile).Default(false);
    p.Enum("Kind", ColorSpecKindTypeInfo(), &TColorSpec::Kind, &TColorSpec::SetKind).Default(cskSolid);
    p.Bool("TileShift", &TColorSpec::TileShift, &TColorSpec::SetTileShift).Default(false);
    p.Object("ImageData", &TColorSpec::ImageData, &TColorSpec::SetImageData);
    p.Int("GradAngle", &TColorSpec::GradAngle, &TColorSpec::SetGradAngle).Default(270);
    p.Enum("GradKind", GradationKindTypeInfo(), &TColorSpec::GradKind, &TColorSpec::SetGradKind)
        .Default(rgkSimple);
    p.Object("GradColors", &TColorSpec::GradColors, &TColorSpec::SetGradColors);
    p.Event("OnChange", &TColorSpec::OnChange);
    p.Enum("GradDir", GradationDirTypeInfo(), &TColorSpec::GradDir, &TColorSpec::SetGradDir).Stored(false);
    p.Int("GradColNum", &TColorSpec::GradColNum, &TColorSpec::SetGradColNum).Stored(false);
    // Each accessor captures its own i by value, so it still addresses the right colour after the
    // loop has ended.
    for (int i = 0; i < 8; ++i)
        p.Color(
             "GradColor" + std::to_string(i), [i](const TColorSpec* o) { return o->GradColor(i); },
             [i](TColorSpec* o, TColor c) { o->SetGradColor(i, c); })
            .Stored(false);
}

TColorSpec::TColorSpec()
    : TChangeSupport(this), fImageData(std::make_unique<TImageData>()),
      fGradColors(std::make_unique<TGradationColors>()),
      fListener(std::make_unique<TListener>([this](TObject* sender, const TGUID& id) {
          if (id == NID_Changed && (sender == fImageData.get() || sender == fGradColors.get())) Changed();
      })) {
    fImageData->Connect(fListener.get());
    fGradColors->Connect(fListener.get());
    // OnChange is looked up at each notification, so a handler may be assigned or replaced at any
    // time.
    fNotify->OnChange = [this](TObject*) {
        if (OnChange) OnChange(this);
    };
}

TColorSpec::~TColorSpec() {
    // Members are destroyed in reverse order, fListener before the two objects it listens to.
    // Disconnecting first keeps them from holding a freed listener.
    fImageData->Disconnect(fListener.get());
    fGradColors->Disconnect(fListener.get());
}

TColorSpecKind TColorSpec::Kind() const {
    // fKind stays cskBitmap meanwhile, so a picture supplied later shows without setting the kind
    // again.
    return fKind == cskBitmap && fImageData->IsEmpty() ? cskSolid : fKind;
}

// An unchanged value returns early and notifies nobody. SetKind compares with the stored kind, not
// with the effective one from Kind().
#define PEMTRIX_SETTER(Name, Type, field)                                                                    \
    void TColorSpec::Set##Name(Type v) {                                                                     \
        if (field == v) return;                                                                              \
        field = v;                                                                                           \
        Changed();                                                                                           \
    }
PEMTRIX_SETTER(Kind, TColorSpecKind, fKind)
PEMTRIX_SETTER(Color, TColor, fColor)
PEMTRIX_SETTER(Style, TBrushStyle, fStyle)
PEMTRIX_SETTER(Tile, bool, fTile)
PEMTRIX_SETTER(TileShift, bool, fTileShift)
PEMTRIX_SETTER(GradKind, rgGradationKind, fGradKind)
PEMTRIX_SETTER(GradAngle, int, fGradAngle)
#undef PEMTRIX_SETTER

void TColorSpec::SetGradColor(int i, TColor c) {
    if (i >= 0 && i < fGradColors->GetCount()) fGradColors->SetColor(i, c);
}

void TColorSpec::SetGradDir(rgGradationDir v) {
    // One update makes kind and angle a single notification. For example, rgdTopToBottom sets
    // rgkSimple with angle 0, and rgdCenterToRim sets rgkBoxToRim with angle 0.
    InUpdate([&] {
        SetGradKind(v == rgdCenterToRim ? rgkBoxToRim : v == rgdRimToCenter ? rgkBoxToCenter : rgkSimple);
        SetGradAngle(GradDirToAngle(v));
    });
}

TBitmap* TColorSpec::Bitmap() const {
    return fImageData->Picture()->GetSafetyBitmap();
}

void TColorSpec::SetBitmap(TBitmap* v) {
    const bool emptyIn = !v || v->Empty();
    // Replacing an empty picture with an empty one changes nothing, so the image data is left
    // alone.
    if (emptyIn && fImageData->IsEmpty()) return;
    fImageData->Picture()->Assign(v);
}

void TColorSpec::Assign(TPersistent* source) {
    auto* s = dynamic_cast<TColorSpec*>(source);
    if (!s) {
        TPersistent::Assign(source);
        return;
    }
    InUpdate([&] {
        // The source's stored kind; its gradient settings only when the target becomes a gradient.
        SetKind(s->fKind);
        SetColor(s->fColor);
        SetStyle(s->fStyle);
        SetImageData(s->ImageData());
        SetTile(s->fTile);
        SetTileShift(s->fTileShift);
        // This is the target's effective kind, already updated by SetKind above. For other kinds
        // the target keeps its own gradient settings, so a caller that needs them must copy them
        // separately.
        if (Kind() == cskGradation) {
            SetGradAngle(s->fGradAngle);
            SetGradKind(s->fGradKind);
            SetGradColors(s->GradColors());
        }
    });
}

bool TColorSpec::IsExactColor(TCanvas*) const {
    // Every colour is reproduced exactly on this platform's devices.
    return Kind() == cskSolid && fStyle == TBrushStyle::bsSolid;
}

void TColorSpec::PaintTiled(TCanvas* canvas, const TRect& rect, TGraphic* g) {
    const int w = g->Width(), h = g->Height();
    // A zero width or height would make the steps below zero and the loops endless.
    if (w <= 0 || h <= 0) return;
    int row = 0;
    for (int y = rect.Top; y < rect.Bottom; y += h, ++row) {
        // Bricks: odd rows start half a tile further left, rounded up so that no gap opens at the
        // left edge. With w = 5 such a row starts 3 pixels before rect.Left, and its next tile 2
        // pixels after it.
        const int start = (fTileShift && row % 2 == 1) ? rect.Left - (w + 1) / 2 : rect.Left;
        for (int x = start; x < rect.Right; x += w) canvas->StretchDraw(TRect{x, y, x + w, y + h}, g);
    }
}

void TColorSpec::Paint(TCanvas* canvas, const TRect& rect) {
    if (!canvas) return;
    // Holds the saved canvas state until the function returns, so the brush changes below do not
    // leak to the caller.
    IUnknownPtr saved = SaveCanvas(canvas, false);
    switch (Kind()) {
    case cskBitmap: {
        TGraphic* g = fImageData->GetFilteredPicture()->Graphic();
        // Checked although Kind() found a picture, because this is the result of the filters and
        // not the picture itself.
        if (!g || g->Empty()) break;
        if (fTile)
            PaintTiled(canvas, rect, g);
        else
            canvas->StretchDraw(rect, g);
        break;
    }
    case cskGradation:
        PaintGradient(canvas, rect, fGradColors->GetColorArray(), fGradAngle, fGradKind);
        break;
    default:
        // The colour first: giving a clear brush a colour makes it solid again.
        canvas->Brush()->SetColor(ColorToRGB(fColor));
        canvas->Brush()->SetStyle(fStyle);
        canvas->FillRect(rect);
    }
}

void TColorSpec::PaintCheckerboard(TCanvas* canvas, const TRect& rect) {
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(0xFFFFFF);
    canvas->FillRect(rect);
    canvas->Brush()->SetColor(0x808080);
    int r = 0;
    // Grey squares of 8 pixels over the white ground, 16 apart, with odd rows shifted by 8: from
    // Left 0, row 0 has them at 0 and 16, row 1 at 8 and 24.
    for (int y = rect.Top; y < rect.Bottom; y += 8, ++r)
        for (int x = rect.Left + 8 * (r % 2); x < rect.Right; x += 16)
            canvas->FillRect(TRect{x, y, x + 8, y + 8});
}

void TColorSpec::PaintSample(TCanvas* canvas, const TRect& rect) {
    if (!canvas) return;
    {
        IUnknownPtr saved = SaveCanvas(canvas, false);
        PaintCheckerboard(canvas, rect);
    }
    TGraphic* g = fImageData->Picture()->Graphic();
    if (!(Kind() == cskBitmap && fTile && g && !g->Empty())) {
        Paint(canvas, rect);
        return;
    }
    // A tiled picture is shown reduced, two fifths of the swatch along its longer side.
    const int W = g->Width(), H = g->Height();
    const int rw = rect.Right - rect.Left, rh = rect.Bottom - rect.Top;
    int w, h;
    // Integer arithmetic that keeps the proportions: in a 48 by 48 swatch a 200 by 100 picture
    // gets w = 48 * 2 / 5 = 19 and h = 19 * 100 / 200 = 9.
    if (H < W) {
        w = rw * 2 / 5;
        h = w * H / W;
    } else {
        h = rh * 2 / 5;
        w = h * W / H;
    }
    // A very long, thin picture can round to zero on its short side; the swatch then shows the
    // checkerboard alone.
    if (w <= 0 || h <= 0) return;
    // The reduction is done on a copy, so the fill itself stays unchanged and its listeners hear
    // nothing.
    TColorSpec copy;
    copy.Assign(this);
    TSafetyBitmap reduced;
    reduced.NewImage(pf24bit, w, h);
    reduced.Canvas()->StretchDraw(TRect{0, 0, w, h}, g);
    const TRect c = fImageData->ClipFilter()->ClipRect();
    copy.ImageData()->Picture()->SetGraphic(&reduced);
    // The clip rectangle is in pixels of the full picture and has to shrink with it: at 200 to 19
    // pixels wide, an edge at 100 moves to 9. The 64-bit product avoids overflow.
    auto scale = [&](int v) { return int(int64_t(v) * w / W); };
    copy.ImageData()->ClipFilter()->SetClipRect(
        TRect{scale(c.Left), scale(c.Top), scale(c.Right), scale(c.Bottom)});
    copy.Paint(canvas, rect);
}

} // namespace pemtrix
