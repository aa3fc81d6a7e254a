// Fuzz target: the PNG, GIF, icon and JPEG readers and picture data. Broken input must raise
// EInvalidGraphic (or a stream read error) and nothing else.
#include "platform/base/SysUtils.h"
#include "platform/formats/GifImage.h"
#include "platform/formats/Graphic.h"
#include "platform/formats/IconImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <cstdint>

using namespace pemtrix;

namespace {
template <class T> void Try(const uint8_t* data, size_t size, bool decode = false) {
    try {
        T graphic;
        TCustomMemoryStream stream(data, int64_t(size));
        graphic.LoadFromStream(&stream);
        if (decode) graphic.ToImage();
    } catch (const EInvalidGraphic&) {
    } catch (const EReadError&) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Try<TPNGImage>(data, size);
    Try<TGIFImage>(data, size, true);
    Try<TIcon>(data, size);
    Try<TPlatformJPEGImage>(data, size, true);
    try { // the same bytes as picture data
        TPicture picture;
        TCustomMemoryStream stream(data, int64_t(size));
        picture.ReadData(&stream);
    } catch (const EInvalidGraphic&) {
    } catch (const EReadError&) {
    }
    return 0;
}
