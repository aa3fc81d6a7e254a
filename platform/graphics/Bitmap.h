// Device-independent bitmaps over QImage: pixel formats of 1 to 32 bits per pixel with the Windows
// memory layout (BGR byte order, rows aligned to 4 bytes), colour tables, scan-line access, a canvas,
// transparency settings and BMP streaming. Nothing here needs the user-interface thread.
#pragma once
#include "platform/formats/Graphic.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace pemtrix {

class TCanvas;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

// The structures of the BMP format and of DIBs, as they lie in memory and in files (little-endian).
#pragma pack(push, 1)
struct TRGBQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
    bool operator==(const TRGBQuad&) const = default;
};
struct TRGBTriple {
    uint8_t rgbtBlue = 0, rgbtGreen = 0, rgbtRed = 0;
};
struct TPaletteEntry {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct TBitmapFileHeader {
    uint16_t bfType = 0x4D42; // "BM"
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0, bfReserved2 = 0;
    uint32_t bfOffBits = 0;
};
struct TBitmapCoreHeader {
    uint32_t bcSize = 12;
    uint16_t bcWidth = 0, bcHeight = 0, bcPlanes = 1, bcBitCount = 0;
};
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0, biHeight = 0;
    uint16_t biPlanes = 1, biBitCount = 24;
    uint32_t biCompression = 0, biSizeImage = 0;
    int32_t biXPelsPerMeter = 0, biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0, biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapFileHeader) == 14 && sizeof(TBitmapCoreHeader) == 12 &&
              sizeof(TBitmapInfoHeader) == 40 && sizeof(TRGBQuad) == 4);

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5;

// Bits per pixel of a pixel format (pfDevice answers the 32 bits of the screens here; pfCustom 0).
int PixelFormatBits(TPixelFormat format);
// Bytes of one DIB row of the given width and bit count: rows are padded to 4 bytes.
int64_t DIBRowBytes(int64_t width, int bitCount);

// What a DIB section exposes: its header (with its colour count) and its raw bits. Bits points at row
// 0, the top row, and Stride is the byte distance from one row to the next one down.
struct TDIBSection {
    TBitmapInfoHeader Header;
    std::vector<TRGBQuad> ColorTable;
    uint8_t* Bits = nullptr;
    int Stride = 0;
};

// The largest picture that any reader here accepts, in pixels; anything beyond is refused before its
// pixels are allocated.
constexpr int64_t kImagePixelCap = int64_t(1) << 27;
constexpr int kImageSideCap = 1 << 18;
// The limit in force: the cap unless a lower one was set (0 or less restores the cap), or the calling
// thread's own lower limit (DecodeControl.h). Thread-safe.
int64_t ImagePixelLimit();
void SetImagePixelLimit(int64_t pixels);
// Raises EInvalidGraphic when a picture of Width x Height cannot be accepted (negative, a side beyond
// kImageSideCap, or more pixels than ImagePixelLimit()).
void CheckImageSize(int64_t width, int64_t height);

class TBitmap : public TGraphic {
    PEMTRIX_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;

    // TGraphic
    bool Empty() const override;
    int Width() const override { return fWidth; }
    int Height() const override { return fHeight; }
    void SetWidth(int value) override { SetSize(value, fHeight); }
    void SetHeight(int value) override { SetSize(fWidth, value); }
    void Assign(TPersistent* source) override;
    bool Equals(TGraphic* other) override;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;
    QImage ToImage() override;

    // Replaces the pixels with zeroed ones of the given format and size (and colour table for 1, 4
    // and 8 bits; the standard table when none is given). Raises EInvalidGraphic beyond the limit.
    void NewImage(TPixelFormat format, int width, int height, const std::vector<TRGBQuad>& colors = {});
    // The same for a caller that writes every pixel row next (a decoder): the rows are not cleared
    // first, only the padding at their ends.
    void NewImageForOverwrite(TPixelFormat format, int width, int height,
                              const std::vector<TRGBQuad>& colors = {});

    // New size: the pixels that fit are kept (as the class library does), new pixels are zero
    // (black, or colour index 0).
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return fPixelFormat; }
    // Converts the pixels to the new format (nearest colour-table entry when going to 1, 4 or 8
    // bits; a new palette format gets the standard table for its size unless the bitmap had one).
    void SetPixelFormat(TPixelFormat format);
    TBitmapHandleType HandleType() const { return fPixelFormat == pfDevice ? bmDDB : bmDIB; }
    void SetHandleType(TBitmapHandleType type);
    bool Monochrome() const;
    void SetMonochrome(bool value);

    // Transparency: in tmAuto the colour of the bottom-left pixel, in tmFixed the colour set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor value);
    TTransparentMode TransparentMode() const { return fTransparentMode; }
    void SetTransparentMode(TTransparentMode value);

    // Rows of raw pixels in the DIB layout, row 0 at the top. The pointer stays valid until the next
    // change of size, format or image; writing through it does not send OnChange (call Changed).
    uint8_t* ScanLine(int row);
    const uint8_t* ScanLine(int row) const;
    int BytesPerLine() const;

    // The colour table of 1, 4 and 8-bit bitmaps (empty for the others; a table set before stays
    // with the bitmap and comes back when it returns to a palette format).
    const std::vector<TRGBQuad>& ColorTable() const;
    void SetColorTable(const std::vector<TRGBQuad>& colors);
    std::vector<TPaletteEntry> Palette() const;
    void SetPalette(const std::vector<TPaletteEntry>& entries);

    // The colour of one pixel as a TColor (5- and 6-bit channels widened by a shift, as GDI does);
    // clNone outside the bitmap.
    TColor Pixel(int x, int y) const;

    // The canvas that paints on this bitmap (created on first use, owned by the bitmap). Painting
    // sends OnChange. 1-, 8-, 24- and 32-bit pixels are painted in place; 4-, 15- and 16-bit ones
    // through a working copy that goes back into the pixels before they are next used.
    TCanvas* Canvas();
    bool HasCanvas() const { return fCanvas != nullptr; }

    // The stored pixels in Qt form. 1-bit is Format_Mono, 4-bit is kept packed two pixels to a byte in
    // a Format_Indexed8 image of half width, 8-bit Format_Indexed8, 15/16-bit Format_RGB555/RGB16,
    // 24-bit Format_BGR888, 32-bit and device Format_RGB32.
    const QImage& StorageImage() const;
    // Takes a picture from Qt: 32-bit, or 8-bit with a colour table when the image is indexed (grey
    // images become 8-bit with a grey table), 1-bit for mono images.
    void AssignImage(const QImage& image);

    TDIBSection DIBSection();

    // Memory-handling calls of the class library: the pixels are always kept here; these only end
    // the canvas's painting.
    void Dormant() { Settle(); }
    void FreeImage() { Settle(); }
    void ReleaseHandle() { Settle(); }

private:
    void Reset(TPixelFormat format, int width, int height, bool zero = true);
    void StartImage(TPixelFormat format, int width, int height, const std::vector<TRGBQuad>& colors,
                    bool zero);
    // Ends the canvas's painting and brings painted pixels of a working copy back.
    void Settle() const;
    // After the pixels were replaced: points the canvas at them again.
    void Retarget();
    void RefreshWorkingCopy();
    bool NeedsWorkingCopy() const;
    void SyncColorTable();

    TPixelFormat fPixelFormat = pfDevice;
    int fWidth = 0, fHeight = 0;
    mutable QImage fImage;
    std::vector<TRGBQuad> fColors;
    TTransparentMode fTransparentMode = tmAuto;
    TColor fTransparentColor = clDefault;
    // The canvas and, for formats it cannot paint on, its working copy (Indexed8 for 4 bits,
    // RGB32 for 15 and 16 bits).
    std::unique_ptr<TCanvas> fCanvas;
    mutable QImage fWork;
    mutable bool fWorkPainted = false; // the copy holds painting not yet in the pixels
    mutable bool fWorkStale = false;   // the pixels changed behind the copy
};

// Colour tables: the standard tables the class library gives new palette bitmaps, and a grey ramp.
std::vector<TRGBQuad> StandardColorTable(int bits);
std::vector<TRGBQuad> GrayColorTable(int count = 256);
// The index of the table entry nearest to the colour (squared distance, first on ties).
int NearestColorIndex(const std::vector<TRGBQuad>& table, uint8_t r, uint8_t g, uint8_t b);

} // namespace pemtrix
