// The preview site of the heading dialogs: 254 units per inch on a light grey ground.
#include "document/UDrawSite.h"
#include "framework/UScaler.h"
#include "ui/UObjectPreview.h"

namespace pemtrix {

void SetupHeadingPreviewSite(TObjectPreview* Preview) {
    Preview->Site()->SetColor(0xE6E6E6);
    Preview->Site()->Scaler()->SetUnitDPI(254);
}

} // namespace pemtrix
