// The ellipse of a sheet: a rectangle object whose outline is the inscribed ellipse.
#pragma once
#include "document/objects/ULORect.h"

namespace pemtrix {

class TLOCircle : public TLORect {
    PEMTRIX_CLASS(TLOCircle, TLORect)
public:
    explicit TLOCircle(TComponent* AOwner) : TLORect(AOwner) {}
    void Paint() override;
    void BuildStroke() override;
};

} // namespace pemtrix
