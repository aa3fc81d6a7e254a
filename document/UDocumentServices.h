// The document library's part of the start-up data module: the product database.
#pragma once

namespace pemtrix {

// Fills the product-database services of the start-up data module.
void RegisterDocumentServices();

} // namespace pemtrix
