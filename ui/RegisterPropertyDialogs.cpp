#include "ui/RegisterPropertyDialogs.h"

#include "document/UDODesigner.h"
#include "ui/FLineProperty.h"
#include "ui/FRectProperty.h"

namespace pemtrix {

void RegisterPropertyDialogs() {
    DesignerList().Add(std::make_unique<TDOLineEditor>());
    DesignerList().Add(std::make_unique<TDORectEditor>());
}

} // namespace pemtrix
