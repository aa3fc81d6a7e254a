// The designer of embedded objects: they cannot be edited here, so the user is told so and
// nothing changes.
#pragma once
#include "document/UDODesigner.h"

namespace pemtrix {

extern const char* const kOLEEditUnavailable;

class TDOOLEEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
