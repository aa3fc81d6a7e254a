// The ghost that turns a rotatable object by the angle the pointer turns about the centre of its
// bounds; with Shift in steps of 45 degrees.
#pragma once
#include "document/UUniversalGhost.h"

namespace pemtrix {

class TRotateGhost : public TUniversalGhost {
public:
    TRotateGhost(TDrawObject* Obj, int Kind);
    void Move(TShiftState Shift, const TPoint& Offset) override;
};

} // namespace pemtrix
