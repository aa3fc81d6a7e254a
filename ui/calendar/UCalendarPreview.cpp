// The preview sites of the calendar dialogs: 254 units per inch on the given ground.
#include "document/UDrawSite.h"
#include "framework/UScaler.h"
#include "ui/UObjectPreview.h"

namespace pemtrix {

void SetupCalendarPreviewSite(TObjectPreview* Preview, TColor Ground) {
    Preview->Site()->SetColor(Ground);
    Preview->Site()->Scaler()->SetUnitDPI(254);
}

} // namespace pemtrix
