// Device-independent bitmaps: a header block with its colour table and the pixel bits, read from
// BMP data (plain or in the compressed container) without the bitmap class's loader, drawn onto
// canvases and turned into bitmaps.
#pragma once
#include "imaging/UPaletteUtil.h"
#include "platform/base/Types.h"
#include "platform/formats/BmpFormat.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pemtrix {

class TCanvas;

// The BMP size rules over a DIB header (core or info) that Data holds with Size bytes, taken from
// the one header parser that every BMP reader uses (MeasureDIBHeader), so that they never disagree
// with what is read. DIBColorCount is the colour table's entries; DIBHeaderSize counts the header
// with its bit-field masks when they follow it (headers shorter than the masks' place) and its
// colour table; DIBImageSize is the rows, or biSizeImage for RLE data when set. Raises
// EInvalidGraphic for a header the readers refuse.
int DIBColorCount(const uint8_t* header, size_t size);
int64_t DIBHeaderSize(const uint8_t* header, size_t size);
int64_t DIBImageSize(const uint8_t* header, size_t size);
// Raises EInvalidGraphic "ビットマップイメージが不正です" unless the data starts with "BM".
void CheckBitmapFileHeader(const uint8_t* data, size_t size);

// A new packed DIB in Dib: a 40-byte header for bottom-up rows of Width x Height at Bits per pixel
// (its used count UsedCount), the colour table, zeroed rows. Answers where the rows start.
size_t NewPackedDIB(std::vector<uint8_t>& dib, int width, int height, int bits,
                    const std::vector<TRGBQuad>& colours, uint32_t usedCount);

// Largest payload of a compressed container that is taken as a bitmap: the biggest BMP that the
// pixel cap allows (32 bits per pixel) with its headers.
constexpr int64_t kMaxBitmapStreamSize = kImagePixelCap * 4 + 14 + 124 + 1024;

// One memory block holding an info header followed by its colour table or masks.
class TBMPInfo {
public:
    // 40 bytes: biSize 40, biPlanes 1, biBitCount 24, all else 0.
    TBMPInfo();
    // A zeroed block of Size bytes replaces the old one.
    void Allocate(size_t size);
    void Assign(const TBMPInfo& source);
    // From an info header or, converting, a core or short header (colour triples widened), with its
    // masks and table; Available bytes lie at Data. Raises EInvalidGraphic for a header that does
    // not fit.
    void LoadHeader(const uint8_t* data, size_t available);
    // The same from a header already parsed (Header holds its raw bytes). The block always has an
    // info header of 40 bytes or more, masks behind it where the header has no room for them, and
    // exactly the colour entries that biClrUsed names, so that parsing the block again gives Info.
    void LoadHeader(const TDIBInfo& info, const uint8_t* header);

    TBitmapInfoHeader& Header() { return *reinterpret_cast<TBitmapInfoHeader*>(FBlock.data()); }
    const TBitmapInfoHeader& Header() const {
        return *reinterpret_cast<const TBitmapInfoHeader*>(FBlock.data());
    }
    // The entries just behind the header.
    TRGBQuad* ColorTable();
    const uint8_t* Block() const { return FBlock.data(); }
    size_t Size() const { return FBlock.size(); }

private:
    std::vector<uint8_t> FBlock;
};

// A view of a whole BMP file image in memory, laid out as MeasureBMP says (the same layout the
// bitmap class's own reader follows). A memory stream is viewed in place and its position moved
// past the BMP; a container is inflated into an own copy; any other stream is copied. The sizes are
// checked against the data before anything is allocated.
class TBitmapStreamHolder {
public:
    explicit TBitmapStreamHolder(TStream* stream);
    const uint8_t* FileHeader() const { return FView; }
    // From the file header to the end of the bits.
    size_t Size() const { return size_t(FLayout.Size()); }
    const uint8_t* InfoHeader() const { return FView + 14; }
    const TDIBInfo& Info() const { return FLayout.Info; }
    const uint8_t* Bits() const { return FView + FLayout.BitsOffset; }
    size_t ImageSize() const { return size_t(FLayout.BitsSize); }
    // The bits, sharing the holder's own copy when it made one (null when the view lies in the
    // caller's memory stream).
    std::shared_ptr<const uint8_t> OwnedBits() const;

private:
    void Measure(const uint8_t* data, int64_t available);
    std::shared_ptr<const void> FOwn; // the copy the view points into, if any
    const uint8_t* FView = nullptr;
    TBMPLayout FLayout;
};

class TDIB : public TObject {
public:
    // Empty 24-bit header, no bits.
    TDIB();
    ~TDIB() override;

    // Copies the header and shares the other's bits and kept bitmap.
    void Assign(const TDIB& source);
    // Takes the bitmap's pixels; the palette passed on is the bitmap's for 1, 4 and 8 bits.
    void AssignBitmap(TBitmap* bitmap);
    // The bitmap's DIB section (header, colour table, bits): a copy of the bitmap is kept, which
    // shares its image, and the bits are those of that copy. With a palette and a bitmap without a
    // colour table the palette becomes the colour table. Answers true: every bitmap here is a DIB
    // section.
    bool LoadFromHandle(TBitmap* bitmap, const HPALETTE& palette);
    // Reads a BMP, plain or in a compressed container.
    void LoadFromStream(TStream* stream);

    // Draws the source rectangle of the DIB into the destination rectangle (nearest neighbour).
    void Draw(TCanvas* canvas, const TRect& dest, const TRect& source);
    bool StretchTo(TCanvas* canvas, const TRect& dest, const TRect& source);

    // A new bitmap with the DIB's pixels, format and colour table. The bits are decoded once; the
    // bitmaps made share that picture.
    std::unique_ptr<TBitmap> CreateHandle();
    void AssignTo(TBitmap* bitmap);

    int Width() const;
    int Height() const;
    bool HasBits() const { return FBits != nullptr; }
    const TBMPInfo& Info() const { return FHeader; }
    const uint8_t* Bits() const { return FBits.get(); }
    size_t BitsSize() const { return FBitsSize; }

private:
    // The kept bitmap, or the bits decoded into one (none without bits).
    TBitmap* Picture();

    // The bits, shared by copies of the DIB (the bits holder).
    std::shared_ptr<const uint8_t> FBits;
    size_t FBitsSize = 0;
    TBMPInfo FHeader;
    // The bitmap the bits belong to: a copy of the one they came from (sharing its image), or the
    // bits decoded. Never changed once made, so copies of the DIB share it.
    std::shared_ptr<TBitmap> FBitmap;
};

} // namespace pemtrix
