// The rubber band: selects every object that lies wholly inside the dragged rectangle.
#pragma once
#include "document/UGhost.h"

namespace pemtrix {

class TSelectGhost : public TGhost {
public:
    // The band in logical units, not normalised: the left-top corner is the press point.
    const TRect& Band() const { return FBand; }

    void Start(const TPoint& P) override;
    void Draw() override;
    void Move(TShiftState Shift, const TPoint& Offset) override;
    void Finish(TShiftState Shift) override;

private:
    TRect FBand{0, 0, 0, 0};
};

} // namespace pemtrix
