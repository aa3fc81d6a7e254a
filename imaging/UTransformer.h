// Point transformers: map integer points of a drawing one at a time. TRotator turns them by whole
// degrees about a centre (clockwise on the screen for a positive angle, y pointing down).
#pragma once

#include "platform/base/Types.h"
#include "platform/streaming/Persistent.h"

#include <vector>

namespace pemtrix {

class TTransformer : public TPersistent {
    PEMTRIX_CLASS(TTransformer, TPersistent)
public:
    // Every point of a stroke's point list, in order, in place.
    virtual void TransformStroke(std::vector<TPoint>& points);
    virtual void TransformPoint(TPoint& p) = 0;
};

class TRotator : public TTransformer {
    PEMTRIX_CLASS(TRotator, TTransformer)
public:
    int Angle() const { return fAngle; }
    void SetAngle(int a);
    int CenterX = 0, CenterY = 0;

    void TransformPoint(TPoint& p) override;

private:
    int fAngle = 0;
    double fSin = 0, fCos = 1;
};

} // namespace pemtrix
