// Photo CD image packs: our own reader of the three uncompressed base resolutions (192 x 128,
// 384 x 256, 768 x 512, luma and half-size chroma rows in YCC), delivered as packed DIBs in grey,
// in 256 colours (a 6 x 6 x 6 cube and greys, nearest colour) or in full colour, turned and mirrored;
// the access object over one open image, and the picture class of the "PCD" extension.
#pragma once
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

class TStream;

// Result codes of the reader (0 is success).
enum : uint16_t {
    pcdOK = 0,
    pcdCannotOpen = 1,   // the file cannot be read
    pcdNotPhotoCD = 2,   // no image pack header
    pcdNotOpen = 3,      // no image open
    pcdBadValue = 4,     // a format, resolution or transform the reader does not know
    pcdNotAvailable = 5, // the resolution is not in the file
};

// Formats: grey from luma, 256 colours, full colour.
constexpr int kPCDFormatGrey = 10, kPCDFormatRGB = 11, kPCDFormatPalette = 13;
// Transform bits: 1 mirrors top to bottom, 2 left to right, 4 turns a quarter (the picture's top
// goes to the left) before the mirrors.
constexpr int kPCDTransformMax = 7;

// The bytes of an image pack that the base resolutions need; a longer file is read no further.
constexpr size_t kPCDHeadBytes = 3 * 2048;
size_t PCDBytesNeeded();

// One open image: what the file holds and the current choices.
class TPCDImage {
public:
    uint16_t Open(const std::string& fileName);
    // The same over the bytes of a file (at most PCDBytesNeeded() are kept).
    uint16_t OpenBytes(std::string bytes);
    void Close();
    bool IsOpen() const { return fOpen; }

    // Bit i set: resolution i (1 to 3) is in the file.
    uint32_t Resolutions() const { return fResolutions; }
    int Format() const { return fFormat; }
    int Resolution() const { return fResolution; }
    int Transform() const { return fTransform; }
    uint16_t SetFormat(int format);
    uint16_t SetResolution(int resolution);
    uint16_t SetTransform(int transform);
    // The transform that shows the picture upright as the file stores it.
    int StoredTransform() const { return fStoredTransform; }

    // The picture at the current choices as a packed DIB (40-byte header, a colour table for 8 bits,
    // bottom-up rows).
    uint16_t LoadImage(std::vector<uint8_t>& dib) const;

private:
    std::string fData;
    bool fOpen = false;
    uint32_t fResolutions = 0;
    int fFormat = kPCDFormatRGB, fResolution = 1, fTransform = 0, fStoredTransform = 0;
};

// Every failure of the access object.
class EPCDError : public Exception {
public:
    using Exception::Exception;
};

// One open image with the calls that raise EPCDError.
class TPCDAccess {
public:
    ~TPCDAccess() { Close(); }
    // Closes an open image, opens the file, picks the lowest resolution it holds and full colour;
    // false when the file cannot be opened as an image pack.
    bool Open(const std::string& fileName);
    bool OpenBytes(std::string bytes);
    bool Close();
    bool IsOpen() const { return fImage.IsOpen(); }
    int GetFormat();
    void SetFormat(int format);
    int GetResolution();
    void SetResolution(int resolution);
    int GetTransform();
    void SetTransform(int transform);
    bool IsResolutionAvailable(int resolution) const;
    // The picture at the current choices: false when none could be made.
    bool LoadBitmap(TBitmap& bitmap);
    // The picture as a BMP file into Stream.
    bool LoadDIB(TStream* stream);

private:
    bool Opened();
    TPCDImage fImage;
    uint16_t fResult = 0;
};

// A packed DIB written as a BMP file: the file header, then the DIB header and colour table, then
// the bits. A colour table behind an image of more than 8 bits is dropped (its used count becomes
// 0). Raises EPCDError for a block its header does not fit.
void WritePackedDIBAsBMP(std::vector<uint8_t> dib, TStream* stream);

// The picture class of the "PCD" extension: the smallest resolution in full colour; a file that is
// no image pack leaves the bitmap as it was.
class TPCDBitmap : public TBitmap {
    PEMTRIX_CLASS(TPCDBitmap, TBitmap)
public:
    void LoadFromStream(TStream* stream) override;
};

} // namespace pemtrix
