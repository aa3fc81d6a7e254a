#include "papers/PapersRegistration.h"

#include "framework/UAppFrame.h"
#include "framework/UCanvas.h"
#include "framework/USupportUtil.h"
#include "papers/UPrinterUtil.h"

namespace pemtrix {

void RegisterPapers() {
    FrameSystemHooks().PrinterExists = [] { return IsPrinterInstalled(); };
    PrintableAreaHook = [](int dpi) { return PrintableAreaAt(dpi); };
    TCanvasRules rules = CanvasRules();
    rules.IsPrinterCanvas = [](TCanvas* canvas) {
        return Printer().Printing() && canvas == Printer().Canvas();
    };
    SetCanvasRules(rules);
}

} // namespace pemtrix
