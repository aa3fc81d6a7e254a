// Fuzz target for the thumbnail cache's entry reader (entries come from any folder's "Preview.ic"
// and from the user's cache file): an entry either reads, with a JPEG thumbnail that decodes or
// raises, or raises the reader's error.
#include "imaging/UImageCacheStorage.h"
#include "platform/base/SysUtils.h"
#include "platform/formats/JpegImage.h"
#include "platform/streaming/Classes.h"

#include <cstddef>
#include <cstdint>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCustomMemoryStream Stream(data, int64_t(size));
    TImageCacheItem Item;
    try {
        Item.LoadFromStream(&Stream);
    } catch (const Exception&) {
        return 0;
    }
    if (TGraphic* G = Item.Picture()->Graphic()) {
        auto* Jpeg = dynamic_cast<TPlatformJPEGImage*>(G);
        if (!Jpeg) __builtin_trap();
        try {
            Jpeg->SetScale(jsEighth);
            (void)Jpeg->Bitmap();
        } catch (const Exception&) {
        }
    }
    return 0;
}
