// The text of a sheet: lines laid out in the object's logical rectangle by the text engine,
// horizontal or in columns, turned, bent along an arc or distorted by a Coons patch, filled with a
// fill specification, optionally outlined and shadowed.
//
// Painting: an optional shadow layer (never outlined) and the text layer, each clipped to the text
// area; a layer with an outline paints the outline first with a pen twice the outline width and the
// fill over it, so that the fill covers the inner half. A solid, undistorted text without outline is
// drawn straight as glyphs.
#pragma once
#include "document/UCurveUtil.h"
#include "document/ULORectBase.h"
#include "document/USimpleText.h"
#include "document/UStroke.h"
#include "imaging/UColorSpec.h"
#include "imaging/UCoonsDistortion.h"
#include "imaging/UTransformer.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace pemtrix {

// Which document information a field text shows.
enum TFieldType : uint8_t { ftProduct, ftCreatorJapanese, ftCreatorEnglish };
const TTypeInfo* FieldTypeTypeInfo();

// The shadow presets: (ShadowOffsetX, ShadowOffsetY) of presets 0 to 8, in percent of a line height.
constexpr int ShadowPresets[9][2] = {{0, 0}, {-7, -7}, {0, -7}, {7, -7}, {-7, 0},
                                     {7, 0}, {-7, 7},  {0, 7},  {7, 7}};

class TLOText : public TLORectBase,
                public IDOPenColor,
                public IDOCurve,
                public IDOAlign,
                public IDOFont,
                public IDOVertical,
                public IDOAutoSize,
                public IDORotate {
    PEMTRIX_CLASS(TLOText, TLORectBase)
public:
    explicit TLOText(TComponent* AOwner);
    ~TLOText() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    // ---- published ---------------------------------------------------------------------------
    // Always 1; a value read from a stream is kept for Loaded.
    int Version() const { return 1; }
    void SetVersion(int Value) { FStoredVersion = Value; }
    int StoredVersion() const { return FStoredVersion; }
    TStringList* Text() const { return FSimpleText->Text(); }
    void SetText(TStrings* Value) { FSimpleText->SetText(Value); }
    TPointBasedFont* Font() const { return FSimpleText->Font(); }
    void SetFont(TFont* Value) override { FSimpleText->SetFont(Value); }
    int Align() const { return FSimpleText->Align(); }
    void SetAlign(int Value) override { FSimpleText->SetAlign(Value); }
    bool Vertical() const { return FSimpleText->Vertical(); }
    void SetVertical(bool Value) override;
    int CharSpacing() const { return FSimpleText->CharSpacing(); }
    void SetCharSpacing(int Value) { FSimpleText->SetCharSpacing(Value); }
    int LineSpacing() const { return FSimpleText->LineSpacing(); }
    void SetLineSpacing(int Value) { FSimpleText->SetLineSpacing(Value); }
    // Kept in 0..359.
    int Angle() const { return FRotator->Angle(); }
    void SetAngle(int Value) override;
    TCoonsDistortion* CoonsDistortion() const { return FDistortion.get(); }
    void SetCoonsDistortion(TCoonsDistortion* Value);
    int DistortionRatio() const { return FDistortionRatio; }
    void SetDistortionRatio(int Value);
    TColorSpec* TextColor() const { return FTextColor.get(); }
    void SetTextColor(TColorSpec* Value);
    bool Outline() const { return FOutline; }
    void SetOutline(bool Value);
    TColorSpec* OutlineColor() const { return FOutlineColor.get(); }
    void SetOutlineColor(TColorSpec* Value);
    int OutLineWidth() const { return FOutLineWidth; }
    void SetOutLineWidth(int Value);
    // The preset of the shadow offsets, 9 when they are none of the presets.
    int Shadow() const;
    // 0..8 set both offsets from the presets; other values change nothing.
    void SetShadow(int Value);
    int ShadowOffsetX() const { return FShadowOffsetX; }
    void SetShadowOffsetX(int Value);
    int ShadowOffsetY() const { return FShadowOffsetY; }
    void SetShadowOffsetY(int Value);
    TColorSpec* ShadowColor() const { return FShadowColor.get(); }
    void SetShadowColor(TColorSpec* Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) override { FAutoSize = Value; }
    int Bulge() const { return FSimpleText->Bulge(); }
    void SetBulge(int Value);
    int FieldNo() const { return FFieldNo; }
    void SetFieldNo(int Value) { FFieldNo = Value; }
    TFieldType FieldType() const { return FFieldType; }
    void SetFieldType(TFieldType Value) { FFieldType = Value; }
    bool HanToZen() const { return FSimpleText->HanToZen(); }
    void SetHanToZen(bool Value) { FSimpleText->SetHanToZen(Value); }
    bool NumToKnj() const { return FSimpleText->NumToKnj(); }
    void SetNumToKnj(bool Value) { FSimpleText->SetNumToKnj(Value); }
    bool MinusExc() const { return FSimpleText->MinusExc(); }
    void SetMinusExc(bool Value) { FSimpleText->SetMinusExc(Value); }
    int DiagonalAlign() const { return FSimpleText->DiagonalAlign(); }
    void SetDiagonalAlign(int Value) { FSimpleText->SetDiagonalAlign(Value); }

    // Set by the curve drag ghost while the bulge handle is dragged with straight-snapping.
    bool BulgeSnapping = false;

    TSimpleText* SimpleText() const { return FSimpleText.get(); }
    TRotator* Rotator() const { return FRotator.get(); }

    // ---- geometry ----------------------------------------------------------------------------
    // The chord: the middle of the left edge to the middle of the right edge (columns: top to
    // bottom), turned by the angle.
    void GetChordPoints(TPoint& Start, TPoint& End);
    // Fits the rectangle to the text (only with AutoSize, on a site, and not bent).
    void AdjustSize();
    // R grown by the outline width and extended by the shadow displacement.
    TRect AddEffectMargins(const TRect& R);
    // The rectangle with the effect margins as a closed, turned rectangle stroke.
    void MakeFrameStroke(TStroke* Stroke);
    // The shadow displacement: the offsets in percent of a line height.
    TPoint GetShadowShift();
    // Turns the text to A during a move around the page centre; a bent text first moves so that
    // its rotation centre turns with it about the middle of its bounds.
    void RotateTo(int A);
    // Bent (a bulge) or without distortion: the text offers its bend handle.
    bool CanBend() const;
    // A straight text with a distortion.
    bool IsDistorted() const;

    // ---- painting ----------------------------------------------------------------------------
    // The outline of every glyph and bar in page position; built when empty, emptied after every
    // paint and whenever the text changes.
    TStroke* GetOutlineStroke();
    // The outline used for distorted fills; emptied after every paint.
    TStroke* GetDistortedStroke();
    // One layer: Fill through the glyphs, with Outline painted first when given.
    void DrawTextLayer(TCanvas* Canvas, TColorSpec* Fill, TColorSpec* OutlineFill);

    // ---- drawing-object overrides -------------------------------------------------------------
    // The layers painted on the canvas; on its own site from a picture of them kept until the text
    // changes or the site's scale does.
    void Paint() override;
    void Changed() override;
    void PaintMask(TBitmap* Bitmap) override;
    std::unique_ptr<TBitmap> RenderToBitmap() override;
    bool HitTest(const TPoint& P) override;
    void GetLogBounds(TRect& R) override;
    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    void SetLogBounds(const TRect& R) override;
    void Loaded() override;

    // ---- interfaces ---------------------------------------------------------------------------
    TColorSpec* GetPenColor() override { return FTextColor.get(); }
    void SetPenColor(TColorSpec* Value) override { SetTextColor(Value); }
    void GetStartPoint(TPoint& P) override;
    void SetStartPoint(const TPoint& P) override;
    void GetEndPoint(TPoint& P) override;
    void SetEndPoint(const TPoint& P) override;
    void BeginEdit() override;
    void EndEdit() override;
    void GetBulgePoint(TPoint& P) override;
    void SetBulgePoint(const TPoint& P) override;
    int GetAlign() override { return Align(); }
    TFont* GetFont() override { return Font(); }
    bool GetVertical() override { return Vertical(); }
    bool GetAutoSize() override { return FAutoSize; }
    int GetAngle() override { return Angle(); }

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;
    // A text placed on a site fits itself to its text.
    void PlacedOnSite() override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOText>& p);
    bool IsShadowStored() const { return Shadow() != 9; }
    bool AreShadowOffsetsStored() const { return Shadow() == 9; }
    void TextChanged();
    void Repaint();
    // The arc of the chord at the middle of the text block; false when the chord is too short.
    bool BlockArc(TArcInfo& Arc, int& Thickness);
    void ClipToTextArea(TCanvas* Canvas, bool WithOutline);
    // The glyphs as the canvas's path: from the distorted outline, or recorded from drawing.
    void GlyphPath(TCanvas* Canvas, bool FromStroke);
    // Fill through the glyphs of the canvas's path (which it consumes).
    void FillGlyphs(TCanvas* Canvas, TColorSpec* Fill, const TRect& R);
    void ClearStrokes();
    void PaintLayers(TCanvas* Canvas);
    // Paints from the kept picture (made first when it is out of date); false when the text is
    // too large on this canvas to keep one.
    bool PaintFromPicture(TCanvas* Canvas);

    std::unique_ptr<TSimpleText> FSimpleText;
    std::unique_ptr<TColorSpec> FTextColor;
    std::unique_ptr<TColorSpec> FOutlineColor;
    std::unique_ptr<TColorSpec> FShadowColor;
    std::unique_ptr<TCoonsDistortion> FDistortion;
    std::unique_ptr<TRotator> FRotator;
    std::unique_ptr<TStroke> FOutlineStroke;
    std::unique_ptr<TStroke> FDistortedStroke;
    int FStoredVersion = 0;
    int FDistortionRatio = 100;
    bool FOutline = false;
    int FOutLineWidth = 0;
    int FShadowOffsetX = 0;
    int FShadowOffsetY = 0;
    bool FAutoSize = false;
    int FFieldNo = 0;
    TFieldType FFieldType = ftProduct;
    // The curve edit: the chord ends while editing, where the start was and the bulge point when
    // the edit began.
    bool FEditing = false;
    TPoint FEditStart{0, 0}, FEditEnd{0, 0}, FEditStartOrigin{0, 0}, FEditBulge{0, 0};
    bool FAssigning = false;
    // The layers as painted on the site: the picture, and the mapping of its own canvas (the site
    // canvas's, moved to the picture's corner) and the state it was made for. A canvas moved by
    // whole pixels (a repaint of another part of the site) maps onto the picture alike.
    struct TPainted {
        QImage Picture;
        QSize Size;
        TPoint WindowOrg{0, 0}, ViewportOrg{0, 0};
        TSize WindowExt{0, 0}, ViewportExt{0, 0};
        int Caps[3] = {0, 0, 0};
        uint64_t Generation = 0;
        bool operator==(const TPainted& O) const;
    } FPainted;
    uint64_t FGeneration = 1;
};

} // namespace pemtrix
