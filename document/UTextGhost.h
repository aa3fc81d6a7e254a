// The designer asked before the rectangle designer: it gives rectangular objects that are not bent
// the rectangle's handles, and those that can bend (they answer IDOCurve) also the bulge handle at
// the centre of their unturned rectangle. Bent objects are left to the rectangle designer; the
// ghosts of all these handles come from the rectangle and curve designers.
#pragma once
#include "document/UDODesigner.h"

namespace pemtrix {

class TDrawObject;

// An object that answers IDOCurve with a bulge other than 0.
bool IsBent(TDrawObject* Obj);

class TDOTextGhostDesigner : public TDODesigner {
public:
    bool CreatePivots(TLabelObject* Obj) override;
};

} // namespace pemtrix
