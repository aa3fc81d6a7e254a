/*
 * Keeps the running program's thumbnail cache service and offers it through function slots of the
 * start-up data module.
 */
#include "imaging/UImagingServices.h"

#include "framework/DMain.h"
#include "imaging/UImageCacheService.h"

#include <memory>

namespace pemtrix {

namespace {

std::unique_ptr<TImageCacheService>& Cache() {
    static std::unique_ptr<TImageCacheService> Service;
    return Service;
}

} // namespace

TImageCacheService* ApplicationImageCache() {
    return Cache().get();
}

void RegisterImagingServices() {
    TImagingServices& S = DataModuleServices().Imaging;
    S.OpenImageCache = [](const std::string& FileName) {
        Cache() = std::make_unique<TImageCacheService>();
        Cache()->Open(FileName);
    };
    S.ApplyCacheLimit = [] {
        // Without a cache there is no limit to apply, so the call does nothing.
        if (Cache()) Cache()->ApplyCacheLimit();
    };
    S.ResetImageCache = [] {
        if (Cache()) Cache()->ResetImageCache();
    };
    S.FreeImageCache = [] { Cache().reset(); };
    S.LoadCachedThumbnail = [](const std::string& FileName, TPicture* Picture) {
        // Raises, unlike the calls above, because the caller expects a picture and there is none
        // to give.
        if (!Cache()) throw Exception("the thumbnail cache is not open");
        Cache()->LoadCachedThumbnail(FileName, Picture);
    };
}

} // namespace pemtrix
