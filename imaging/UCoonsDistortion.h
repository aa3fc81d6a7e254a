// Coons-patch distortion: bends a rectangle into the shape bounded by four editable boundary
// curves (top, right, bottom, left, in the unit square), point by point. Stored as binary "Data".
#pragma once

#include "imaging/UTransformer.h"
#include "platform/base/Interfaces.h"

#include <cstdint>
#include <vector>

namespace pemtrix {

class TStream;

enum TCoonsCurve { ccTop, ccRight, ccBottom, ccLeft };

struct TCoonsPoint {
    double X = 0, Y = 0;
};

class TCoonsDistortion : public TTransformer {
    PEMTRIX_CLASS(TCoonsDistortion, TTransformer)
public:
    TCoonsDistortion(); // a fresh ID

    const TGUID& ID() const { return fID; }
    bool IsSameID(const TCoonsDistortion* other) const { return other && other->fID == fID; }
    void Clear();
    bool IsEmpty() const;
    // Every curve has at least two points and both rectangles have a size.
    bool CanTransform() const;

    int Count(TCoonsCurve c) const { return int(fCurves[c].Points.size()); }
    // Ignored when negative or unchanged; new points are (0, 0); every flag of the curve cleared.
    void SetCount(TCoonsCurve c, int n);
    // Ignored outside the curve; shares a corner point with the neighbouring curve.
    void SetPoint(TCoonsCurve c, int i, TCoonsPoint p);
    // Continues on the neighbouring curve through the shared corner before the start and past the
    // end; (0, 0) when even that is outside.
    TCoonsPoint GetPoint(TCoonsCurve c, int i) const;
    bool GetFlag(TCoonsCurve c, int i) const;
    void SetFlag(TCoonsCurve c, int i, bool smooth);

    // The same operations named by curve.
    void SetTopCount(int n) { SetCount(ccTop, n); }
    void SetTopPoint(int i, TCoonsPoint p) { SetPoint(ccTop, i, p); }
    TCoonsPoint GetTopPoint(int i) const { return GetPoint(ccTop, i); }
    bool GetTopFlag(int i) const { return GetFlag(ccTop, i); }
    TCoonsPoint EvalTop(double s) const { return Eval(ccTop, s); }
    void SetRightCount(int n) { SetCount(ccRight, n); }
    void SetRightPoint(int i, TCoonsPoint p) { SetPoint(ccRight, i, p); }
    TCoonsPoint GetRightPoint(int i) const { return GetPoint(ccRight, i); }
    bool GetRightFlag(int i) const { return GetFlag(ccRight, i); }
    TCoonsPoint EvalRight(double s) const { return Eval(ccRight, s); }
    void SetBottomCount(int n) { SetCount(ccBottom, n); }
    void SetBottomPoint(int i, TCoonsPoint p) { SetPoint(ccBottom, i, p); }
    TCoonsPoint GetBottomPoint(int i) const { return GetPoint(ccBottom, i); }
    bool GetBottomFlag(int i) const { return GetFlag(ccBottom, i); }
    TCoonsPoint EvalBottom(double s) const { return Eval(ccBottom, s); }
    void SetLeftCount(int n) { SetCount(ccLeft, n); }
    void SetLeftPoint(int i, TCoonsPoint p) { SetPoint(ccLeft, i, p); }
    TCoonsPoint GetLeftPoint(int i) const { return GetPoint(ccLeft, i); }
    bool GetLeftFlag(int i) const { return GetFlag(ccLeft, i); }
    TCoonsPoint EvalLeft(double s) const { return Eval(ccLeft, s); }

    TRect SourceRect() const { return fSource; }
    void SetSourceRect(const TRect& r) { fSource = r; }
    TRect TargetRect() const { return fTarget; }
    void SetTargetRect(const TRect& r) { fTarget = r; }

    // Moves every point toward its place on the plain unit square: 100 keeps, 0 flattens.
    void ScaleByRatio(int percent);
    // Evaluates one boundary curve at parameter s.
    TCoonsPoint Eval(TCoonsCurve c, double s) const;

    void Assign(TPersistent* source) override;
    void TransformPoint(TPoint& p) override;

    void DefineProperties(TFiler* filer) override;
    void ReadData(TStream* stream);
    void WriteData(TStream* stream) const;

private:
    struct Curve {
        std::vector<TCoonsPoint> Points;
        std::vector<uint8_t> Flags;
    };
    double Param(TCoonsCurve c, int i) const;
    TGUID fID;
    Curve fCurves[4];
    TRect fSource{}, fTarget{};
    bool fGuard = false;
};

} // namespace pemtrix
