// Fuzz target: the PNG, GIF, icon and JPEG readers and picture data. Broken input must raise
// EInvalidGraphic (or a stream read error) and nothing else.
#include "platform/Bitmap.h"
#include "platform/Classes.h"
#include "platform/GifImage.h"
#include "platform/Graphic.h"
#include "platform/IconImage.h"
#include "platform/JpegImage.h"
#include "platform/PngImage.h"
#include "platform/SysUtils.h"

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
