#include "imaging/RegisterImaging.h"

#include "imaging/UImagePack.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UPictureEX.h"
#include "imaging/controls/RegisterControls.h"
#include "platform/formats/Graphic.h"

namespace pemtrix {

void RegisterImaging() {
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TSafetyBitmap::StaticClass());
    TPicture::RegisterFileFormat("cbm", "Compressed Bitmaps", TSafetyBitmap::StaticClass());
    TPicture::RegisterClipboardFormat(CF_DIB, TSafetyBitmap::StaticClass());
    RegisterPictureEx();
    RegisterClasses(
        {TFileImagePack::StaticClass(), TFolderImagePack::StaticClass(), TCustomImagePack::StaticClass()});
    RegisterImageControls();
}

void UnregisterImaging() {
    UnregisterPictureEx();
    TPicture::UnregisterGraphicClass(TSafetyBitmap::StaticClass());
}

} // namespace pemtrix
