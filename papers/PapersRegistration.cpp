#include "papers/PapersRegistration.h"

#include "framework/UAppFrame.h"
#include "framework/USupportUtil.h"
#include "papers/UPrinterUtil.h"

namespace pemtrix {

void RegisterPapers() {
    FrameSystemHooks().PrinterExists = [] { return IsPrinterInstalled(); };
    PrintableAreaHook = [](int dpi) { return PrintableAreaAt(dpi); };
}

} // namespace pemtrix
