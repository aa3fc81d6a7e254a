// Fuzz target: BMP files and packed DIBs. Broken input must raise EInvalidGraphic (or a stream read
// error) and nothing else; whatever decodes must write and read back to the same pixels.
#include "platform/base/SysUtils.h"
#include "platform/formats/BmpFormat.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmap bitmap;
    try {
        TCustomMemoryStream stream(data, int64_t(size));
        ReadBMP(&stream, bitmap);
    } catch (const EInvalidGraphic&) {
    } catch (const EReadError&) {
    }
    if (!bitmap.Empty()) {
        TMemoryStream out;
        WriteBMP(&out, bitmap);
        out.SetPosition(0);
        TBitmap back;
        ReadBMP(&out, back);
        if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() ||
            back.PixelFormat() != bitmap.PixelFormat())
            std::abort();
        for (int y = 0; y < bitmap.Height(); ++y)
            if (std::memcmp(back.ScanLine(y), bitmap.ScanLine(y), size_t(bitmap.BytesPerLine())) != 0)
                std::abort();
    }
    if (size > 14) {
        TBitmap packed;
        try {
            DecodePackedDIB(data + 14, size - 14, packed);
        } catch (const EInvalidGraphic&) {
        }
    }
    return 0;
}
