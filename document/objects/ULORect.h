// The rectangle and rounded rectangle of a sheet: a logical rectangle turned by whole degrees, its
// inside and its frame each filled with a fill specification through a clip to the turned outline.
#pragma once
#include "document/ULORectBase.h"
#include "document/UStroke.h"
#include "imaging/UColorSpec.h"
#include "imaging/UTransformer.h"

#include <QPainterPath>

#include <memory>
#include <optional>

namespace pemtrix {

class TLORect : public TLORectBase, public IDOFill, public IDOPenColor, public IDORotate {
    PEMTRIX_CLASS(TLORect, TLORectBase)
public:
    explicit TLORect(TComponent* AOwner);
    ~TLORect() override;
    PEMTRIX_DO_INTERFACE(TLORectBase)

    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int Value);
    TColorSpec* FrameColor() const { return FFrameColor.get(); }
    void SetFrameColor(TColorSpec* v);
    TColorSpec* FillColor() const { return FFillColor.get(); }
    void SetFillColor(TColorSpec* v) override;
    bool FillInside() const { return FFillInside; }
    void SetFillInside(bool Value);
    bool RoundRect() const { return FRoundRect; }
    void SetRoundRect(bool Value);
    TRotator* Rotator() const { return FRotator.get(); }

    // The turned outline, built when it has no points.
    TStroke* GetStroke();
    virtual void SetAngle(int A) override;
    virtual void BuildStroke();

    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    void SetLogBounds(const TRect& R) override;

    // IDOFill, IDOPenColor, IDORotate
    TColorSpec* GetFillColor() override { return FFillColor.get(); }
    bool GetTransparent() override { return !FFillInside; }
    void SetTransparent(bool Value) override { SetFillInside(!Value); }
    TColorSpec* GetPenColor() override { return FFrameColor.get(); }
    void SetPenColor(TColorSpec* Value) override { SetFrameColor(Value); }
    int GetAngle() override { return FRotator->Angle(); }

    // The box of the outline widened by the frame.
    void GetLogBounds(TRect& R) override;
    bool HitTest(const TPoint& P) override;
    void Paint() override;
    void PaintMask(TBitmap* Bitmap) override;
    void DefineProperties(TFiler* Filer) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;
    // The outline as a path (cached with the stroke).
    const QPainterPath& OutlinePath();
    // Whether the inside shows: asked for, and the frame leaves room for it.
    bool InsideShows() const;
    // The outline is built again at the next use.
    void OutlineChanged();
    // The outline's points, and their turn by the rotator (for BuildStroke).
    TStroke* StrokeBuffer() { return FOutline.get(); }
    void TurnOutline();

private:
    static void DeclareProperties(TPropertyBuilder<TLORect>& p);
    // The rectangle turned about the rotator's centre, as a path.
    QPainterPath TurnedRect(const TRect& R);

    int FFrameWidth = 10;
    std::unique_ptr<TColorSpec> FFrameColor;
    std::unique_ptr<TColorSpec> FFillColor;
    bool FFillInside = false;
    std::unique_ptr<TRotator> FRotator;
    std::unique_ptr<TStroke> FOutline;
    bool FRoundRect = false;
    std::optional<QPainterPath> FOutlinePath;
    std::optional<TRect> FBounds;
};

} // namespace pemtrix
