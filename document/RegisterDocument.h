// Start-up registration of the document subsystem: the drawing-object classes for streaming and
// their designers. Each object module adds its classes here as it lands.
#pragma once

namespace pemtrix {

void RegisterDocument();

} // namespace pemtrix
