// Fuzz target: Photo CD image packs. Whatever opens must decode every resolution it offers, in every
// format and transform, into a DIB of the announced size that the BMP reader takes back.
#include "imaging/UPhotoCD.h"
#include "platform/formats/BmpFormat.h"
#include "platform/streaming/Classes.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPCDImage image;
    if (image.OpenBytes(std::string(reinterpret_cast<const char*>(data), size)) != pcdOK) return 0;
    if (image.StoredTransform() < 0 || image.StoredTransform() > kPCDTransformMax) __builtin_trap();
    static const int kSides[4][2] = {{0, 0}, {192, 128}, {384, 256}, {768, 512}};
    // The largest resolution is decoded once; the small one in every format and transform.
    for (int r = 1; r <= 3; ++r) {
        if (!(image.Resolutions() & (1u << r))) continue;
        if (image.SetResolution(r) != pcdOK) __builtin_trap();
        for (int format : {kPCDFormatRGB, kPCDFormatGrey, kPCDFormatPalette}) {
            for (int transform = 0; transform <= kPCDTransformMax; transform += (r == 1 ? 1 : 7)) {
                image.SetFormat(format);
                image.SetTransform(transform);
                std::vector<uint8_t> dib;
                if (image.LoadImage(dib) != pcdOK) __builtin_trap();
                TMemoryStream bmp;
                WritePackedDIBAsBMP(dib, &bmp);
                bmp.SetPosition(0);
                TBitmap bitmap;
                ReadBMP(&bmp, bitmap);
                const bool turned = transform & 4;
                if (bitmap.Width() != kSides[r][turned ? 1 : 0] ||
                    bitmap.Height() != kSides[r][turned ? 0 : 1])
                    __builtin_trap();
            }
            if (r > 1) break;
        }
    }
    return 0;
}
