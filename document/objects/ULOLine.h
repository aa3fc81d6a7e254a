// The straight line of a sheet: two end points and a stroke width, the stroke filled with a fill
// specification (solid, pattern, gradient or picture) through a clip to the widened line.
#pragma once
#include "document/ULORectBase.h"
#include "imaging/UColorSpec.h"
#include "imaging/UTransformer.h"

#include <QPainterPath>

#include <memory>
#include <optional>

namespace pemtrix {

class TLOLine : public TLabelObject,
                public IDORotate,
                public IDOLine,
                public IDORect,
                public IDOPenColor,
                public IDODraw,
                public IDOEncloseBounds {
    PEMTRIX_CLASS(TLOLine, TLabelObject)
public:
    explicit TLOLine(TComponent* AOwner);
    ~TLOLine() override;
    PEMTRIX_DO_INTERFACE(TLabelObject)

    int StartX() const { return FStart.X; }
    void SetStartX(int v) { SetStartPoint(TPoint{v, FStart.Y}); }
    int StartY() const { return FStart.Y; }
    void SetStartY(int v) { SetStartPoint(TPoint{FStart.X, v}); }
    int EndX() const { return FEnd.X; }
    void SetEndX(int v) { SetEndPoint(TPoint{v, FEnd.Y}); }
    int EndY() const { return FEnd.Y; }
    void SetEndY(int v) { SetEndPoint(TPoint{FEnd.X, v}); }
    TPoint StartPoint() const { return FStart; }
    TPoint EndPoint() const { return FEnd; }
    TColorSpec* LineColor() const { return FLineColor.get(); }
    void SetLineColor(TColorSpec* v);
    int LineWidth() const { return FLineWidth; }
    TRotator* Rotator() const { return FRotator.get(); }

    // ---- the line's own virtual operations -------------------------------------------------
    void MoveBy(int DX, int DY) override;
    // The enclosing size counts the stroke width.
    void SetEncloseSize(int W, int H) override;
    void DrawGhost(TCanvas* Canvas) override;
    // Turns both end points about the rotator's centre; ignored while the line is read.
    void SetAngle(int A) override;
    void SetStartPoint(const TPoint& P) override;
    void SetEndPoint(const TPoint& P) override;
    virtual void SetLineWidth(int W);

    // Degrees from the start to the end point, clockwise on the screen (-180..180).
    int GetAngle() override;
    void GetStartPoint(TPoint& P) override { P = FStart; }
    void GetEndPoint(TPoint& P) override { P = FEnd; }
    // The points as a rectangle, normalised.
    void GetRect(TRect& R) override;
    TColorSpec* GetPenColor() override { return FLineColor.get(); }
    void SetPenColor(TColorSpec* Value) override { SetLineColor(Value); }
    void PaintTo(TCanvas* Canvas) override { TLabelObject::PaintTo(Canvas); }

    // The box of the widened stroke.
    void GetLogBounds(TRect& R) override;
    bool HitTest(const TPoint& P) override;
    void Paint() override;
    void PaintMask(TBitmap* Bitmap) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

    // The centre line of the stroke through the rotator, in logical units.
    virtual QPainterPath CentrePath();
    // The area the stroke paints, and the area a hit test accepts (one pixel wider).
    virtual QPainterPath StrokeArea(double Width);
    // Where the line turns about: the middle of the chord, rounded up.
    virtual TPoint RotationCentre();
    // Stores a new end point (Start or End), then moves the rotator, updates the pixel bounds and
    // repaints. False when the point did not change.
    bool StorePoint(bool Start, const TPoint& P);
    // The cached outline and bounds are rebuilt at the next use.
    void GeometryChanged();
    // The stroke area of the line width (cached).
    const QPainterPath& Outline();

private:
    static void DeclareProperties(TPropertyBuilder<TLOLine>& p);
    bool IsLoading() const { return (ComponentState() & csLoading) != 0; }

    std::unique_ptr<TColorSpec> FLineColor;
    std::unique_ptr<TRotator> FRotator;
    int FLineWidth = 10;
    TPoint FStart{0, 0}, FEnd{0, 0};
    std::optional<QPainterPath> FOutline;
    std::optional<TRect> FBounds;
};

} // namespace pemtrix
