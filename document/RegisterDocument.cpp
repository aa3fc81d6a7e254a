#include "document/RegisterDocument.h"

namespace pemtrix {

void RegisterDocument() {
    // Object classes and designers are registered here, in the order the object creator lists them.
}

} // namespace pemtrix
