/*
 * Connects the imaging classes to the picture registry, the Photo CD loader hook and the streaming
 * system, and takes the picture classes and the hook out again.
 */
#include "imaging/RegisterImaging.h"

#include "imaging/FPhotoCD.h"
#include "imaging/UImagePack.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPhotoCD.h"
#include "imaging/UPictureEX.h"
#include "imaging/controls/RegisterControls.h"
#include "platform/formats/Graphic.h"

namespace pemtrix {

void RegisterImaging() {
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TSafetyBitmap::StaticClass());
    TPicture::RegisterFileFormat("PCD", "PCD Bitmaps", TPCDBitmap::StaticClass());
    // The hook pairs the extension with the dialog call; UnregisterImaging resets it to an empty
    // value.
    PhotoCDLoad() = {"PCD", [](QWidget* owner, const std::string& fileName, TPictureEx* into) {
                         return RunPhotoCDDialog(owner, fileName, into);
                     }};
    TPicture::RegisterFileFormat("cbm", "Compressed Bitmaps", TSafetyBitmap::StaticClass());
    TPicture::RegisterClipboardFormat(CF_DIB, TSafetyBitmap::StaticClass());
    RegisterPictureEx();
    RegisterClasses(
        {TFileImagePack::StaticClass(), TFolderImagePack::StaticClass(), TCustomImagePack::StaticClass()});
    RegisterImageControls();
}

void UnregisterImaging() {
    UnregisterPictureEx();
    TPicture::UnregisterGraphicClass(TPCDBitmap::StaticClass());
    PhotoCDLoad() = {};
    // One call serves although the class was registered under two extensions, because removal goes
    // by class.
    TPicture::UnregisterGraphicClass(TSafetyBitmap::StaticClass());
}

} // namespace pemtrix
