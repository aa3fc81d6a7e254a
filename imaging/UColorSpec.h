// How an area is filled: a solid colour and brush style, a picture (stretched or tiled, optionally
// as bricks) or a multi-colour gradient. Always paints a whole rectangle; callers clip for shapes.
#pragma once

#include "framework/UNotify.h"
#include "imaging/UChangeSupport.h"
#include "imaging/UGradationColors.h"
#include "imaging/UImageData.h"
#include "imaging/URectGrad.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <memory>

namespace pemtrix {

enum TColorSpecKind : uint8_t { cskSolid, cskBitmap, cskGradation };

const TTypeInfo* ColorSpecKindTypeInfo();
const TTypeInfo* GradationKindTypeInfo();
const TTypeInfo* GradationDirTypeInfo();

rgGradationDir GradDirFromKindAngle(rgGradationKind kind, int angle);
int GradDirToAngle(rgGradationDir dir);

class TColorSpec : public TPersistent, public TChangeSupport {
    PEMTRIX_CLASS(TColorSpec, TPersistent)
public:
    TColorSpec();
    ~TColorSpec() override;

    TNotifyEvent OnChange;

    // cskSolid for a picture fill without a picture.
    TColorSpecKind Kind() const;
    TColorSpecKind StoredKind() const { return fKind; }
    void SetKind(TColorSpecKind v);
    TColor Color() const { return fColor; }
    void SetColor(TColor v);
    TBrushStyle Style() const { return fStyle; }
    void SetStyle(TBrushStyle v);
    TImageData* ImageData() const { return fImageData.get(); }
    void SetImageData(TImageData* v) { fImageData->Assign(v); }
    bool Tile() const { return fTile; }
    void SetTile(bool v);
    bool TileShift() const { return fTileShift; }
    void SetTileShift(bool v);
    rgGradationKind GradKind() const { return fGradKind; }
    void SetGradKind(rgGradationKind v);
    int GradAngle() const { return fGradAngle; }
    void SetGradAngle(int v);
    TGradationColors* GradColors() const { return fGradColors.get(); }
    void SetGradColors(TGradationColors* v) { fGradColors->Assign(v); }
    rgGradationDir GradDir() const { return GradDirFromKindAngle(fGradKind, fGradAngle); }
    void SetGradDir(rgGradationDir v);
    int GradColNum() const { return fGradColors->GetCount(); }
    void SetGradColNum(int v) { fGradColors->SetCount(v); }
    // Raises ERangeError beyond the count.
    TColor GradColor(int i) const { return fGradColors->GetColor(i); }
    // Ignored beyond the count.
    void SetGradColor(int i, TColor c);
    // The picture as a bitmap (another graphic class is replaced by an empty bitmap).
    TBitmap* Bitmap() const;
    void SetBitmap(TBitmap* v);

    void Assign(TPersistent* source) override;
    void Paint(TCanvas* canvas, const TRect& rect);
    void PaintSample(TCanvas* canvas, const TRect& rect);
    bool IsExactColor(TCanvas* canvas) const;

private:
    static void DeclareProperties(TPropertyBuilder<TColorSpec>& p);
    void PaintTiled(TCanvas* canvas, const TRect& rect, TGraphic* g);
    static void PaintCheckerboard(TCanvas* canvas, const TRect& rect);

    std::unique_ptr<TImageData> fImageData;
    std::unique_ptr<TGradationColors> fGradColors;
    std::unique_ptr<TListener> fListener;
    TColorSpecKind fKind = cskSolid;
    TColor fColor = 0;
    TBrushStyle fStyle = TBrushStyle::bsSolid;
    bool fTile = false, fTileShift = false;
    rgGradationKind fGradKind = rgkSimple;
    int fGradAngle = 270;
};

} // namespace pemtrix
