#include "document/RegisterDocument.h"

#include "document/objects/ULOCircle.h"
#include "document/objects/ULOCurve.h"
#include "document/objects/ULOLine.h"

namespace pemtrix {

void RegisterDocument() {
    // Object classes and designers are registered here, in the order the object creator lists them.
    RegisterClasses({TLOLine::StaticClass(), TLOCurve::StaticClass(), TLOCircle::StaticClass()});
}

} // namespace pemtrix
