#include "papers/PapersRegistration.h"

#include "framework/UAppFrame.h"
#include "papers/UPrinterUtil.h"

namespace pemtrix {

void RegisterPapers() {
    FrameSystemHooks().PrinterExists = [] { return IsPrinterInstalled(); };
}

} // namespace pemtrix
