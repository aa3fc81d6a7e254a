// Reading and writing BMP files and packed DIBs: core (12-byte), info (40-byte), OS/2 2.x, V4 and V5
// headers; 1, 4, 8, 16, 24 and 32 bits per pixel; bit fields; RLE4 and RLE8; bottom-up and top-down
// rows. Every size, count and offset is checked against the data before anything is allocated.
#pragma once
#include "platform/graphics/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

class TStream;

// The message of every refused BMP; details follow it after ": ".
extern const char* const kInvalidBitmapMessage;

// A parsed DIB header with its colour table and masks, widened to one form for every header kind.
struct TDIBInfo {
    uint32_t HeaderSize = 0; // biSize or bcSize as stored
    int Width = 0;           // pixels
    int Height = 0;          // pixels, always positive
    bool TopDown = false;    // rows stored top row first
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t SizeImage = 0;           // biSizeImage as stored (0 allowed for BI_RGB)
    uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha for bit fields
    std::vector<TRGBQuad> Colors;     // the colour table as stored (at most 256 entries)
    uint32_t TableEntries = 0;        // colour table entries behind the header and masks
    uint32_t TableBytes = 0;          // bytes that follow the header: masks (when separate) and colour table
    uint32_t MaskBytes = 0;           // of those, the masks (headers too short to hold them)
    bool Core = false;                // 12-byte header with 3-byte colour entries

    // The header as an info header (what a DIB section reports).
    TBitmapInfoHeader InfoHeader() const;
    // Bytes of the uncompressed rows (each padded to 4 bytes).
    int64_t RowBytes() const { return DIBRowBytes(Width, BitCount); }
    int64_t ImageBytes() const { return RowBytes() * Height; }
};

// Parses a DIB header, its masks and its colour table from Data (Size bytes available). The colour
// table is cut short when only part of it lies before MaxTableEnd (an offset into Data; SIZE_MAX for
// none). Raises EInvalidGraphic for anything that does not fit.
TDIBInfo ParseDIBHeader(const uint8_t* data, size_t size, size_t maxTableEnd = SIZE_MAX);
// The same rules over a header whose colour table need not be there: everything but Colors, with
// TableEntries and TableBytes as the header declares them.
TDIBInfo MeasureDIBHeader(const uint8_t* data, size_t size);

// Where the parts of a BMP file image lie, by the rules both readers follow. The bits start at the
// file header's offset when it is set (it must lie behind the DIB header and inside the data, and
// the colour table ends there at the latest), else right after the colour table. Uncompressed bits
// are the rows; RLE data is biSizeImage bytes, or everything that follows when that is 0, at most
// what there is.
struct TBMPLayout {
    TDIBInfo Info;
    int64_t BitsOffset = 0; // from the start of the file header
    int64_t BitsSize = 0;
    int64_t Size() const { return BitsOffset + BitsSize; }
};
// Bytes of a BMP file that hold its file header, the largest DIB header, masks and colour table.
constexpr size_t kBMPHeadBytes = 14 + 124 + 16 + 256 * 4;
// Head holds the first HeadSize bytes of a BMP file image (kBMPHeadBytes, or all of it when shorter)
// of which Available bytes exist. Raises EInvalidGraphic "ビットマップイメージが不正です" without "BM"
// and, with a detail, for anything that does not fit.
TBMPLayout MeasureBMP(const uint8_t* head, size_t headSize, int64_t available);

// Decodes the pixels of a DIB into Bitmap (its size, format and colour table are replaced). Bits holds
// BitsSize bytes; uncompressed images need all their rows. Answers the bytes used.
size_t DecodeDIBBits(const TDIBInfo& info, const uint8_t* bits, size_t bitsSize, TBitmap& bitmap);

// A packed DIB (header, colour table or masks, bits) as the clipboard and bitmap resources hold it.
void DecodePackedDIB(const uint8_t* data, size_t size, TBitmap& bitmap);

// A BMP file (14-byte file header first, laid out as MeasureBMP says) from the stream's current
// position; the position ends after the pixel data.
void ReadBMP(TStream* stream, TBitmap& bitmap);

// Writes a BMP file: info header, the colour table of 1-, 4- and 8-bit bitmaps, bit-field masks for
// 16 bits (5-6-5), bottom-up rows. 15-bit bitmaps are written as 16-bit BI_RGB, device bitmaps as
// 32-bit.
void WriteBMP(TStream* stream, TBitmap& bitmap);

} // namespace pemtrix
