/*
 * Holds device-independent bitmaps as a header block plus shared pixel bytes, and converts them to
 * and from TBitmap. When loading from a stream, TBitmapStreamHolder locates the BMP, unpacking it
 * if it is compressed, TBMPInfo rebuilds its header with masks and colours, and TDIB takes over or
 * copies the bits. Decoding waits until Picture is first called, and drawing and handle creation
 * go through it. Copies of a TDIB share the pixel bytes and the decoded bitmap. The free functions
 * measure a raw header or build a packed DIB in memory.
 */
#include "imaging/UDIB.h"

#include "imaging/UZLIB.h"
#include "platform/base/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace pemtrix {

namespace {

[[noreturn]] void Invalid(const std::string& why) {
    throw EInvalidGraphic(std::string(kInvalidBitmapMessage) + ": " + why);
}

// Writes the lowest byte first, whatever the machine's byte order and the address's alignment:
// 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

bool IsRLE(const TDIBInfo& info) {
    return info.Compression == BI_RLE4 || info.Compression == BI_RLE8;
}

} // namespace

int DIBColorCount(const uint8_t* header, size_t size) {
    return int(MeasureDIBHeader(header, size).TableEntries);
}

int64_t DIBHeaderSize(const uint8_t* header, size_t size) {
    const TDIBInfo info = MeasureDIBHeader(header, size);
    return int64_t(info.HeaderSize) + info.TableBytes;
}

// The length of run-length data cannot be worked out from width and height, so the header's own
// figure is used for it unless that is 0. Other formats ignore that figure.
int64_t DIBImageSize(const uint8_t* header, size_t size) {
    const TDIBInfo info = MeasureDIBHeader(header, size);
    return IsRLE(info) && info.SizeImage != 0 ? int64_t(info.SizeImage) : info.ImageBytes();
}

// Tests the two signature bytes only; sizes and offsets are left to the measuring functions.
void CheckBitmapFileHeader(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') throw EInvalidGraphic(kInvalidBitmapMessage);
}

// ------------------------------------------------------------------------------- TBMPInfo

TBMPInfo::TBMPInfo() {
    Allocate(sizeof(TBitmapInfoHeader));
    TBitmapInfoHeader h;
    std::memcpy(FBlock.data(), &h, sizeof h);
}

// Discards the old contents and fills with zeros. The block is never smaller than an info header,
// so the header fields can be accessed even when less is asked for.
void TBMPInfo::Allocate(size_t size) {
    FBlock.assign(std::max(size, sizeof(TBitmapInfoHeader)), 0);
}

void TBMPInfo::Assign(const TBMPInfo& source) {
    FBlock = source.FBlock;
}

// What follows the header, found through biSize in the block itself, so the header must be written
// first. In a block with colour masks this is where the masks start. The cap keeps a biSize larger
// than the block from pointing beyond its end.
TRGBQuad* TBMPInfo::ColorTable() {
    return reinterpret_cast<TRGBQuad*>(FBlock.data() + std::min<size_t>(Header().biSize, FBlock.size()));
}

void TBMPInfo::LoadHeader(const uint8_t* data, size_t available) {
    LoadHeader(ParseDIBHeader(data, available), data);
}

// Builds header, masks and colours in one block, with 4 bytes per mask and colour. A 40-byte
// header with 16 colours and no masks gives 40 + 64 = 104 bytes, the colours starting at 40. The
// header pointer must offer info.HeaderSize bytes when that is 40 or more.
void TBMPInfo::LoadHeader(const TDIBInfo& info, const uint8_t* header) {
    // Palette pictures always carry their table; one cut to nothing takes the standard one, which
    // is what decoding would use.
    std::vector<TRGBQuad> colors = info.Colors;
    if (info.BitCount <= 8 && colors.empty()) colors = StandardColorTable(info.BitCount);
    const size_t headerSize = info.HeaderSize >= 40 ? info.HeaderSize : 40;
    const int masks = int(info.MaskBytes / 4);
    Allocate(headerSize + 4 * size_t(masks) + 4 * colors.size());
    if (info.HeaderSize >= 40) {
        std::memcpy(FBlock.data(), header, info.HeaderSize);
    } else {
        // A core or short header becomes an info header.
        const TBitmapInfoHeader h = info.InfoHeader();
        std::memcpy(FBlock.data(), &h, sizeof h);
    }
    // The count is set to the entries really placed in the block, because Picture later parses
    // this block again and has to find the same table.
    PutU32(FBlock.data() + 32, uint32_t(colors.size())); // biClrUsed
    for (int i = 0; i < masks; ++i) PutU32(FBlock.data() + headerSize + 4 * i, info.Masks[i]);
    if (!colors.empty())
        std::memcpy(FBlock.data() + headerSize + 4 * masks, colors.data(), 4 * colors.size());
}

// ------------------------------------------------------------------------------- TBitmapStreamHolder

void TBitmapStreamHolder::Measure(const uint8_t* data, int64_t available) {
    FLayout = MeasureBMP(data, size_t(std::min<int64_t>(available, int64_t(kBMPHeadBytes))), available);
}

// Leaves FView on the BMP's first byte in one of three ways: in an unpacked buffer, in the
// caller's memory stream, or in a private copy. FOwn is set in the first and last case only; for a
// memory stream the view is good only while that stream and its buffer stay as they are.
TBitmapStreamHolder::TBitmapStreamHolder(TStream* stream) {
    uint32_t packed = 0;
    if (ReadZLIBCompressHeader(stream, packed)) {
        // Checked before unpacking, so an excessive compressed size is refused without allocating
        // for it.
        if (packed > kMaxBitmapStreamSize) Invalid("圧縮データが大きすぎます");
        auto inflated = std::make_shared<TMemoryStream>();
        ZLIBDecompressStream(stream, inflated.get(), packed);
        FView = static_cast<const uint8_t*>(inflated->Memory());
        Measure(FView, inflated->Size());
        FOwn = std::move(inflated);
        return;
    }
    const int64_t position = stream->Position();
    const int64_t available = std::max<int64_t>(stream->Size() - position, 0);
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
        FView = static_cast<const uint8_t*>(memory->Memory()) + position;
        Measure(FView, available);
        // Nothing was read through the stream, so it is moved past the BMP by hand, ready for
        // whatever follows.
        stream->Seek(FLayout.Size(), TSeekOrigin::soCurrent);
        return;
    }
    // Any other stream: the head gives the layout, then the whole BMP is read from its start.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(available, int64_t(kBMPHeadBytes))));
    if (!head.empty()) stream->ReadBuffer(head.data(), int64_t(head.size()));
    FLayout = MeasureBMP(head.data(), head.size(), available);
    std::shared_ptr<uint8_t[]> copy(new uint8_t[size_t(FLayout.Size())]);
    // The head has been consumed by measuring; going back lets one read fetch the whole BMP and
    // leaves the stream right behind it.
    stream->SetPosition(position);
    stream->ReadBuffer(copy.get(), FLayout.Size());
    FView = copy.get();
    FOwn = std::move(copy);
}

// The returned pointer addresses the pixels but shares ownership of the whole buffer, so it
// outlives the holder. Null means the bits belong to the caller's stream and must be copied.
std::shared_ptr<const uint8_t> TBitmapStreamHolder::OwnedBits() const {
    if (!FOwn) return nullptr;
    return std::shared_ptr<const uint8_t>(FOwn, Bits());
}

// ------------------------------------------------------------------------------- TDIB

TDIB::TDIB() = default;
TDIB::~TDIB() = default;

void TDIB::Assign(const TDIB& source) {
    if (&source == this) return;
    FHeader.Assign(source.FHeader);
    // The bits and the decoded bitmap are shared, not duplicated, so a change made through Picture
    // on one DIB shows in the other.
    FBits = source.FBits;
    FBitsSize = source.FBitsSize;
    FBitmap = source.FBitmap;
}

void TDIB::AssignBitmap(TBitmap* bitmap) {
    const TPixelFormat pf = bitmap->PixelFormat();
    HPALETTE palette;
    if (pf == pf1bit || pf == pf4bit || pf == pf8bit) {
        auto entries = bitmap->Palette();
        palette = std::make_shared<TPaletteEntries>(entries.begin(), entries.end());
    }
    LoadFromHandle(bitmap, palette);
}

bool TDIB::LoadFromHandle(TBitmap* bitmap, const HPALETTE& palette) {
    TDIBSection section = bitmap->DIBSection();
    std::vector<TRGBQuad> table = section.ColorTable;
    // The section's own colours win; the palette is used only when there are none and the depth is
    // at most 8 bits.
    if (table.empty() && palette && section.Header.biBitCount <= 8) PaletteToColorTable(palette, table);
    const bool masks = section.Header.biCompression == BI_BITFIELDS;
    FHeader.Allocate(sizeof(TBitmapInfoHeader) + (masks ? 12 : 4 * table.size()));
    TBitmapInfoHeader h = section.Header;
    // Has to be in the block before ColorTable is called below, since that finds its place through
    // biSize.
    h.biSize = 40;
    h.biClrUsed = h.biClrImportant = masks ? 0 : uint32_t(table.size());
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 12 bytes, not 9. The height may be
    // negative for top-down rows, so sizes use its absolute value while the header keeps the sign.
    const int64_t row = DIBRowBytes(std::abs(h.biWidth), h.biBitCount);
    const int height = std::abs(h.biHeight);
    h.biSizeImage = uint32_t(row * height);
    std::memcpy(&FHeader.Header(), &h, sizeof h);
    if (masks) {
        // Red, green and blue masks of a 5-6-5 pixel, stored where a colour table would be.
        const uint32_t m[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(FHeader.ColorTable(), m, sizeof m);
    } else if (!table.empty()) {
        std::memcpy(FHeader.ColorTable(), table.data(), 4 * table.size());
    }
    FBitsSize = size_t(row * height);
    auto kept = std::make_shared<TBitmap>();
    kept->Assign(bitmap);
    const QImage& image = kept->StorageImage();
    if (section.Bits && image.bytesPerLine() == row) {
        // The kept copy's rows are the bits: nothing is copied.
        FBits = std::shared_ptr<const uint8_t>(kept, image.constBits());
    } else {
        // Zero-filled, so missing bits or short rows read as 0. At least one byte is allocated
        // even for an empty picture.
        std::shared_ptr<uint8_t[]> bits(new uint8_t[std::max<size_t>(FBitsSize, 1)]());
        if (section.Bits)
            for (int y = 0; y < height; ++y)
                std::memcpy(bits.get() + row * y, section.Bits + int64_t(section.Stride) * y,
                            size_t(std::min<int64_t>(row, section.Stride)));
        FBits = std::shared_ptr<const uint8_t>(bits, bits.get());
    }
    FBitmap = std::move(kept);
    return true;
}

void TDIB::LoadFromStream(TStream* stream) {
    // Runs first because it throws on bad data, at which point this DIB is still unchanged.
    TBitmapStreamHolder holder(stream);
    FHeader.LoadHeader(holder.Info(), holder.InfoHeader());
    // Without this, Picture would go on returning the bitmap of the previous contents.
    FBitmap.reset();
    FBitsSize = holder.ImageSize();
    FBits = holder.OwnedBits();
    if (!FBits) {
        // The view lies in the caller's stream: the bits are copied.
        std::shared_ptr<uint8_t[]> bits(new uint8_t[std::max<size_t>(FBitsSize, 1)]);
        std::memcpy(bits.get(), holder.Bits(), FBitsSize);
        FBits = std::shared_ptr<const uint8_t>(bits, bits.get());
    }
}

// Decodes on the first call and keeps the result; null when there are no bits. The bitmap stays
// owned by the DIB. It is stored only after decoding succeeds, so a failed call leaves nothing
// half-made behind.
TBitmap* TDIB::Picture() {
    if (!FBitmap && FBits) {
        auto decoded = std::make_shared<TBitmap>();
        const TDIBInfo info = ParseDIBHeader(FHeader.Block(), FHeader.Size());
        DecodeDIBBits(info, FBits.get(), FBitsSize, *decoded);
        FBitmap = std::move(decoded);
    }
    return FBitmap.get();
}

// The caller owns the new bitmap, which is empty when the DIB has no picture; AssignTo then
// assigns that empty one.
std::unique_ptr<TBitmap> TDIB::CreateHandle() {
    auto bitmap = std::make_unique<TBitmap>();
    if (TBitmap* picture = Picture()) bitmap->Assign(picture);
    return bitmap;
}

void TDIB::AssignTo(TBitmap* bitmap) {
    auto made = CreateHandle();
    bitmap->Assign(made.get());
}

int TDIB::Width() const {
    return FHeader.Header().biWidth;
}
int TDIB::Height() const {
    return std::abs(FHeader.Header().biHeight);
}

// The result is true on every path, including those that draw nothing, so it does not tell whether
// anything was painted.
bool TDIB::StretchTo(TCanvas* canvas, const TRect& dest, const TRect& source) {
    if (!FBits) return true;
    const int dw = dest.Right - dest.Left, dh = dest.Bottom - dest.Top;
    const int sw = source.Right - source.Left, sh = source.Bottom - source.Top;
    if (dw == 0 && dh == 0 && sw == 0 && sh == 0) return true;
    if (sw <= 0 || sh <= 0) return true;
    // Rows are kept top row first here, so the source rectangle is taken as it stands; a
    // bottom-up DIB's rows were turned round when it was decoded.
    TBitmap* picture = Picture();
    QImage image = picture ? picture->ToImage() : QImage();
    if (image.isNull()) return true;
    DrawImageOnCanvas(canvas, dest, image.copy(source.Left, source.Top, sw, sh));
    return true;
}

void TDIB::Draw(TCanvas* canvas, const TRect& dest, const TRect& source) {
    StretchTo(canvas, dest, source);
}

// Builds header, colours and zeroed pixel rows in one buffer and returns the offset of the pixels.
// Width 10, height 2, 1 bit and two colours give 4-byte rows, an offset of 48 and 56 bytes in all.
// The height must not be negative; a positive one means the bottom row comes first.
size_t NewPackedDIB(std::vector<uint8_t>& dib, int width, int height, int bits,
                    const std::vector<TRGBQuad>& colours, uint32_t usedCount) {
    const int64_t rowBytes = DIBRowBytes(width, bits);
    const size_t head = 40 + 4 * colours.size();
    dib.assign(head + size_t(rowBytes * height), 0);
    auto put32 = [&dib](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) dib[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    dib[12] = 1;
    dib[14] = uint8_t(bits);
    put32(20, uint32_t(rowBytes * height));
    // Stored as given, not compared with the colours passed. By the DIB format, 0 at 8 bits or
    // less means a full table, 256 entries at 8 bits, so a shorter table needs its real count
    // here.
    put32(32, usedCount);
    for (size_t i = 0; i < colours.size(); ++i) {
        dib[40 + 4 * i] = colours[i].rgbBlue;
        dib[41 + 4 * i] = colours[i].rgbGreen;
        dib[42 + 4 * i] = colours[i].rgbRed;
    }
    return head;
}

} // namespace pemtrix
