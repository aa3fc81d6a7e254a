#include "imaging/RegisterImaging.h"

#include "imaging/UMaskedImage.h"
#include "platform/Graphic.h"

namespace pemtrix {

void RegisterImaging() {
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TSafetyBitmap::StaticClass());
    TPicture::RegisterFileFormat("cbm", "Compressed Bitmaps", TSafetyBitmap::StaticClass());
    TPicture::RegisterClipboardFormat(CF_DIB, TSafetyBitmap::StaticClass());
}

void UnregisterImaging() { TPicture::UnregisterGraphicClass(TSafetyBitmap::StaticClass()); }

} // namespace pemtrix
