// The imaging library's part of the start-up data module: the user's thumbnail cache of the
// running program.
#pragma once

namespace pemtrix {

class TImageCacheService;

// The cache service from start-up to shutdown; null outside.
TImageCacheService* ApplicationImageCache();
// Fills the imaging services of the start-up data module.
void RegisterImagingServices();

} // namespace pemtrix
