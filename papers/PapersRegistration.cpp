#include "papers/PapersRegistration.h"

#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/USupportUtil.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPapers.h"
#include "papers/UPrinterUtil.h"
#include "papers/UPurpose.h"

namespace pemtrix {

void RegisterPapers() {
    RegisterClasses({TMatrixPaperInfo::StaticClass(), TFreePaperInfo::StaticClass(),
                     TExPaperInfo::StaticClass(), TImagePaperInfo::StaticClass(), TPLStreamer::StaticClass(),
                     TPaperUpdate::StaticClass()});
    // Installed for the whole run, before any paper or library exists.
    static TCDLabelPurposeValidator validator;
    TPurposeValidator::SetValidator(&validator);

    FrameSystemHooks().PrinterExists = [] { return IsPrinterInstalled(); };
    PrintableAreaHook = [](int dpi) { return PrintableAreaAt(dpi); };
    TCanvasRules rules = CanvasRules();
    rules.IsPrinterCanvas = [](TCanvas* canvas) {
        return Printer().Printing() && canvas == Printer().Canvas();
    };
    SetCanvasRules(rules);
}

} // namespace pemtrix
