/*
 * Hooks opening and closing the product database into the start-up imaging services; registering
 * opens nothing itself.
 */
#include "document/UDocumentServices.h"

#include "document/UProductInfo.h"
#include "framework/DMain.h"

namespace pemtrix {

void RegisterDocumentServices() {
    TImagingServices& S = DataModuleServices().Imaging;
    S.OpenProductDB = [] { ProductDB().Open(); };
    S.CloseProductDB = [] { CloseProductDB(); };
}

} // namespace pemtrix
