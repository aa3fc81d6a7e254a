/*
 * Turns BMP files and packed DIBs into a TBitmap and writes a TBitmap back as a BMP. Reading goes
 * in two stages: the header is parsed and checked into a TDIBInfo, then the pixels are decoded by
 * that description, so decoding relies on what parsing has already refused. Uncompressed rows are
 * pulled one at a time from memory or a stream through a common row source, while RLE data is
 * decoded from one block in memory. Broken input ends in an EInvalidGraphic. File rows run
 * bottom-up unless the height was negative, and each decoder maps file rows to scan lines itself.
 */
#include "platform/formats/BmpFormat.h"

#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pemtrix {

const char* const kInvalidBitmapMessage = "ビットマップイメージが不正です";

namespace {

// Like BI_BITFIELDS, but with four masks instead of three, the fourth being alpha.
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// Never returns, so callers can go on after a failed check as if the condition held.
[[noreturn]] void Invalid(const std::string& why) {
    throw EInvalidGraphic(std::string(kInvalidBitmapMessage) + ": " + why);
}

// Assembles little-endian values byte by byte, so the pointer needs no alignment. The caller must
// have checked that the bytes are there.
inline uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened to uint32_t before the shift; as an int, a top byte of 0x80 or more shifted
// by 24 would reach the sign bit.
inline uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    uint8_t Get(uint32_t pixel) const {
        // A channel without a mask reads as 0, which is how pixels without alpha get a zero fourth
        // byte.
        if (bits == 0) return 0;
        uint32_t v = (pixel & mask) >> shift;
        // Wider channels keep their top 8 bits; narrower ones move up and leave zeros below, so a
        // 5-bit 31 becomes 248.
        return bits >= 8 ? uint8_t(v >> (bits - 8)) : uint8_t(v << (8 - bits));
    }
};

// Derives shift and width from a mask and refuses one with gaps. 0x07E0 gives shift 5 and 6 bits,
// and 0x07E0 >> 5 is 0x3F, equal to (1 << 6) - 1. A mask of 5 has 2 bits set, but 5 is not 3, so
// it is refused. An empty mask is allowed and gives a channel of 0 bits.
Channel MakeChannel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    // The 32-bit case is separate because shifting a 32-bit value by 32 is undefined.
    if ((mask >> c.shift) != ((c.bits == 32) ? 0xFFFFFFFFu : ((1u << c.bits) - 1)))
        Invalid("ビットマスクが連続していません");
    return c;
}

// The pixel format that holds a DIB's pixels without loss, and whether its rows can be copied as
// they are.
TPixelFormat TargetFormat(const TDIBInfo& info, bool& rawRows) {
    // Plain pixels are already in the layout of the chosen format. Bit-field pixels start as not
    // copyable and become so below only when their masks match a native layout.
    rawRows = info.Compression == BI_RGB;
    switch (info.BitCount) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        // Plain 16-bit pixels are 5-5-5 by definition of the format; 5-6-5 can only be told by its
        // masks.
        if (info.Compression == BI_RGB) return pf15bit;
        if (info.Masks[0] == 0x7C00 && info.Masks[1] == 0x03E0 && info.Masks[2] == 0x001F) {
            rawRows = true;
            return pf15bit;
        }
        if (info.Masks[0] == 0xF800 && info.Masks[1] == 0x07E0 && info.Masks[2] == 0x001F) {
            rawRows = true;
            return pf16bit;
        }
        // Other 16-bit layouts, 4-4-4 for example, are widened to 8 bits per colour by
        // ConvertFieldRow.
        return pf24bit;
    case 24:
        return pf24bit;
    default:
        // Blue, green, red and alpha in ascending bytes is the bitmap's own 32-bit order, so such
        // rows need no conversion. A missing alpha mask still counts as a match; DecodeRows clears
        // that byte afterwards.
        if (info.Compression != BI_RGB && info.Masks[0] == 0xFF0000 && info.Masks[1] == 0xFF00 &&
            info.Masks[2] == 0xFF && (info.Masks[3] == 0 || info.Masks[3] == 0xFF000000u))
            rawRows = true;
        return pf32bit;
    }
}

// RLE8 and RLE4 into the index rows of Bitmap (bottom-up unless TopDown). Answers the bytes used.
size_t DecodeRLE(const TDIBInfo& info, const uint8_t* data, size_t size, TBitmap& bitmap) {
    // Pixels that no run covers, such as those skipped by a delta or an early end of line, are not
    // written here and keep what NewImage left in them.
    const bool four = info.Compression == BI_RLE4;
    const int width = info.Width, height = info.Height;
    // Writers encode whole padded rows, so runs may reach into the row padding; those pixels are
    // dropped. Anything beyond that is refused.
    const int paddedWidth = int(info.RowBytes() * 8 / info.BitCount);
    int x = 0, y = 0; // y counts rows in file order
    size_t pos = 0;
    auto row = [&](int fileRow) { return bitmap.ScanLine(info.TopDown ? fileRow : height - 1 - fileRow); };
    // Stores one index and drops those in the row padding. In 4-bit rows the even pixel takes the
    // high half of the byte and the odd one the low half, and the other half is preserved because
    // runs may start at an odd x.
    auto put = [&](uint8_t* line, int px, unsigned index) {
        if (px >= width) return;
        if (four) {
            uint8_t& b = line[px >> 1];
            b = (px & 1) ? uint8_t((b & 0xF0) | (index & 0x0F)) : uint8_t((b & 0x0F) | (index << 4));
        } else {
            line[px] = uint8_t(index);
        }
    };
    // Data that stops without an end-of-bitmap code is accepted: the loop ends once fewer than two
    // bytes remain.
    while (pos + 2 <= size) {
        uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            if (y >= height) Invalid("RLE のデータが画像の外にあります");
            // A 5-pixel RLE8 row is padded to 8 bytes, so a run may end at x = 8 but not at 9.
            if (x + count > paddedWidth) Invalid("RLE の連続が行の外に出ています");
            uint8_t* line = row(y);
            // An RLE4 run alternates between the two halves of the value byte, high half first.
            // The alternation follows i and not x, so a run starting at an odd pixel still begins
            // with the high half.
            for (int i = 0; i < count; ++i)
                put(line, x + i, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            x += count;
            continue;
        }
        switch (value) {
        case 0: // end of line
            // The row number is not checked here, since an end of line after the last row is
            // normal; the next run that draws pixels checks it.
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return pos;
        case 2: { // delta
            if (pos + 2 > size) Invalid("RLE のデータが途中で終わっています");
            int dx = data[pos], dy = data[pos + 1];
            pos += 2;
            x += dx;
            y += dy;
            // Landing exactly on the start of the row after the last one is allowed, as it is a
            // valid end position; drawing from there is refused by the run checks.
            if (x > paddedWidth || y > height || (y == height && x > 0))
                Invalid("RLE の移動が画像の外に出ています");
            break;
        }
        default: { // absolute run of Value pixels, padded to a 16-bit boundary
            int n = value;
            // Two pixels share a byte in RLE4, rounded up: 5 pixels take 3 bytes.
            size_t bytes = four ? size_t(n + 1) / 2 : size_t(n);
            if (pos + bytes > size) Invalid("RLE のデータが途中で終わっています");
            if (y >= height) Invalid("RLE のデータが画像の外にあります");
            if (x + n > paddedWidth) Invalid("RLE の連続が行の外に出ています");
            uint8_t* line = row(y);
            for (int i = 0; i < n; ++i) {
                unsigned index =
                    four ? ((i & 1) ? data[pos + size_t(i / 2)] & 0x0F : data[pos + size_t(i / 2)] >> 4)
                         : data[pos + size_t(i)];
                put(line, x + i, index);
            }
            x += n;
            // Skips the pad byte after an odd byte count, so 3 bytes of pixels advance by 4. The
            // earlier check covers the pixels only, so a missing final pad byte is tolerated and
            // pos may then exceed size by one.
            pos += (bytes + 1) & ~size_t(1);
            break;
        }
        }
    }
    // Takes back the overshoot by a missing pad byte, so that callers never count more bytes than
    // they passed.
    return std::min(pos, size);
}

// Converts one row of bit-field or plain 16-bit pixels.
void ConvertFieldRow(const TDIBInfo& info, const Channel ch[4], const uint8_t* src, uint8_t* dst,
                     TPixelFormat target) {
    // Expects 16- or 32-bit source pixels, the depths ParseFields allows for bit fields. The masks
    // are held red, green, blue, alpha, while the bitmap stores blue first, hence the reversed
    // channel indices.
    const int width = info.Width;
    const int step = info.BitCount / 8;
    for (int x = 0; x < width; ++x) {
        uint32_t v = step == 2 ? U16(src + 2 * x) : U32(src + 4 * x);
        if (target == pf24bit) {
            dst[3 * x] = ch[2].Get(v);
            dst[3 * x + 1] = ch[1].Get(v);
            dst[3 * x + 2] = ch[0].Get(v);
        } else {
            dst[4 * x] = ch[2].Get(v);
            dst[4 * x + 1] = ch[1].Get(v);
            dst[4 * x + 2] = ch[0].Get(v);
            dst[4 * x + 3] = ch[3].Get(v);
        }
    }
}

// Where the rows of an uncompressed DIB come from: memory or a stream, one row at a time.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Answers a pointer to the next row of the given length. The row may lie in the caller's
    // buffer or elsewhere, so callers must read through the answered pointer unless they know the
    // source fills the buffer.
    virtual const uint8_t* Next(uint8_t* buffer, size_t bytes) = 0;
};

// Hands out pointers into the data without copying and ignores the buffer. It knows no end, so the
// caller must check the total size first, as DecodeDIBBits does.
class MemoryRows : public RowSource {
public:
    explicit MemoryRows(const uint8_t* data) : fData(data) {}
    const uint8_t* Next(uint8_t*, size_t bytes) override {
        const uint8_t* p = fData;
        fData += bytes;
        return p;
    }

private:
    const uint8_t* fData;
};

// Reads each row into the caller's buffer, from wherever the stream stands. It only borrows the
// stream.
class StreamRows : public RowSource {
public:
    explicit StreamRows(TStream* stream) : fStream(stream) {}
    const uint8_t* Next(uint8_t* buffer, size_t bytes) override {
        fStream->ReadBuffer(buffer, int64_t(bytes));
        return buffer;
    }

private:
    TStream* fStream;
};

// Fills Bitmap from uncompressed rows. With rows that keep their layout and a Direct flag the rows
// are read straight into the bitmap's own rows.
void DecodeRows(const TDIBInfo& info, RowSource& source, TBitmap& bitmap, TPixelFormat target, bool rawRows,
                bool direct) {
    const size_t rowBytes = size_t(info.RowBytes());
    // Direct reading needs no intermediate row, so the buffer stays empty then.
    std::vector<uint8_t> buffer(rawRows && direct ? 0 : rowBytes);
    Channel ch[4];
    if (!rawRows) {
        if (info.Compression == BI_RGB) { // plain 16-bit pixels are 5-5-5
            ch[0] = MakeChannel(0x7C00);
            ch[1] = MakeChannel(0x03E0);
            ch[2] = MakeChannel(0x001F);
        } else {
            for (int i = 0; i < 4; ++i) ch[i] = MakeChannel(info.Masks[i]);
        }
    }
    // Bounded by both row lengths, so a copy neither reads past the source row nor writes past the
    // bitmap's.
    const size_t copyBytes = std::min(rowBytes, size_t(bitmap.BytesPerLine()));
    for (int fileRow = 0; fileRow < info.Height; ++fileRow) {
        uint8_t* dst = bitmap.ScanLine(info.TopDown ? fileRow : info.Height - 1 - fileRow);
        if (rawRows && direct) {
            // The answered pointer is dropped, so Direct works only with a source that fills the
            // buffer it gets, which is StreamRows. MemoryRows would leave the bitmap unwritten.
            source.Next(dst, rowBytes);
            continue;
        }
        const uint8_t* src = source.Next(buffer.data(), rowBytes);
        if (rawRows)
            std::memcpy(dst, src, copyBytes);
        else
            ConvertFieldRow(info, ch, src, dst, target);
    }
    // Only raw rows need this, since ConvertFieldRow already writes 0 for a channel without a
    // mask. Plain BI_RGB pixels keep their fourth byte as read.
    if (target == pf32bit && rawRows && info.Compression != BI_RGB && info.Masks[3] == 0) {
        // Without an alpha mask the fourth byte carries nothing.
        for (int y = 0; y < info.Height; ++y) {
            uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < info.Width; ++x) p[4 * x + 3] = 0;
        }
    }
}

void PrepareBitmap(const TDIBInfo& info, TBitmap& bitmap, TPixelFormat& target, bool& rawRows) {
    target = TargetFormat(info, rawRows);
    // Comes before NewImage so that the dimensions are checked before the bitmap is remade.
    CheckImageSize(info.Width, info.Height);
    std::vector<TRGBQuad> colors;
    if (info.BitCount <= 8) {
        colors = info.Colors;
        // The table can be empty when the pixel offset leaves no room for any entry; indexed
        // pixels still need colours.
        if (colors.empty()) colors = StandardColorTable(info.BitCount);
    }
    bitmap.NewImage(target, info.Width, info.Height, colors);
}

} // namespace

// Rebuilds a 40-byte style header from the parsed fields. The sign of the height carries the row
// order again, and the colour count is that of the entries kept, not the one declared. The
// bit-field masks have no place in this header.
TBitmapInfoHeader TDIBInfo::InfoHeader() const {
    TBitmapInfoHeader h;
    h.biWidth = Width;
    h.biHeight = TopDown ? -Height : Height;
    h.biBitCount = uint16_t(BitCount);
    h.biCompression = Compression;
    h.biSizeImage = SizeImage;
    h.biClrUsed = uint32_t(Colors.size());
    return h;
}

namespace {

// The header's fields and masks; TableEntries as declared, and in TablePos where the table starts.
TDIBInfo ParseFields(const uint8_t* data, size_t size, size_t& tablePos) {
    // Reads fields only as far as the declared header size reaches; those beyond it keep the
    // defaults of TDIBInfo. Sizes are held in 64 bits until they have been checked against the
    // side cap.
    TDIBInfo info;
    if (size < 4) Invalid("ヘッダーが短すぎます");
    info.HeaderSize = U32(data);
    const uint32_t hs = info.HeaderSize;
    // 12 is the old core header with 16-bit sizes; the others run from a 16-byte truncated info
    // header to the 124-byte V5 header.
    if (hs != 12 && (hs < 16 || hs > 124))
        Invalid("ヘッダーの大きさ " + std::to_string(hs) + " は使えません");
    if (size < hs) Invalid("ヘッダーが途中で終わっています");
    int64_t width, height;
    unsigned planes;
    if (hs == 12) {
        info.Core = true;
        width = U16(data + 4);
        height = U16(data + 6);
        planes = U16(data + 8);
        info.BitCount = U16(data + 10);
    } else {
        width = int32_t(U32(data + 4));
        height = int32_t(U32(data + 8));
        planes = U16(data + 12);
        info.BitCount = U16(data + 14);
        if (hs >= 20) info.Compression = U32(data + 16);
        if (hs >= 24) info.SizeImage = U32(data + 20);
    }
    if (planes != 1) Invalid("プレーン数が 1 ではありません");
    if (width < 0) Invalid("幅が負です");
    // A negative height marks rows stored top-down. Core headers cannot say so, because their
    // sizes are unsigned.
    if (height < 0) {
        if (height == INT32_MIN) Invalid("高さが不正です");
        height = -height;
        info.TopDown = true;
    }
    if (width > kImageSideCap || height > kImageSideCap) Invalid("画像が大きすぎます");
    info.Width = int(width);
    info.Height = int(height);
    const int bpp = info.BitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Invalid("1 ピクセルのビット数 " + std::to_string(bpp) + " は使えません");
    switch (info.Compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        if (bpp != 8) Invalid("RLE8 は 8 ビットの画像だけです");
        break;
    case BI_RLE4:
        if (bpp != 4) Invalid("RLE4 は 4 ビットの画像だけです");
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (bpp != 16 && bpp != 32) Invalid("ビットフィールドは 16 と 32 ビットの画像だけです");
        break;
    default:
        Invalid("圧縮形式 " + std::to_string(info.Compression) + " は使えません");
    }

    size_t pos = hs;
    if (info.Compression == BI_BITFIELDS || info.Compression == BI_ALPHABITFIELDS) {
        const int count = info.Compression == BI_ALPHABITFIELDS ? 4 : 3;
        // With three masks a header of 52 bytes or more holds them at offset 40. A 40-byte header
        // has them behind it instead, which moves the table start from 40 to 52.
        if (hs >= 40 + 4u * count) { // V2 headers and later hold the masks themselves
            for (int i = 0; i < count; ++i) info.Masks[i] = U32(data + 40 + 4 * i);
            if (hs >= 56) info.Masks[3] = U32(data + 52);
        } else {
            if (size < pos + 4 * count) Invalid("ビットマスクが途中で終わっています");
            for (int i = 0; i < count; ++i) info.Masks[i] = U32(data + pos + 4 * i);
            pos += 4 * count;
        }
        for (int i = 0; i < 4; ++i) MakeChannel(info.Masks[i]); // refuses broken masks
        if ((info.Masks[0] | info.Masks[1] | info.Masks[2]) == 0) Invalid("ビットマスクが空です");
        // A 16-bit pixel has no bits above 15, so a mask reaching there cannot select anything.
        if (bpp == 16 && ((info.Masks[0] | info.Masks[1] | info.Masks[2] | info.Masks[3]) >> 16))
            Invalid("ビットマスクがピクセルの外にあります");
    } else if (info.Compression == BI_RGB && hs >= 56 && bpp == 32) {
        // A V4/V5 header may describe a plain 32-bit image's alpha byte.
        info.Masks[3] = U32(data + 52) == 0xFF000000u ? 0xFF000000u : 0;
    }

    // The colour count sits at offset 32, so it exists only from a 36-byte header on; 0 stands for
    // a full table.
    uint32_t used = (!info.Core && hs >= 36) ? U32(data + 32) : 0;
    if (used > 256) Invalid("色数 " + std::to_string(used) + " が多すぎます");
    // Beyond 8 bits an optional table for palette displays; skipped.
    info.TableEntries = bpp <= 8 && used == 0 ? 1u << bpp : used;
    // TableBytes includes masks that follow the header, so HeaderSize + TableBytes is where the
    // pixels start when no offset is given. A 40-byte header with three masks and no table gives
    // 12; a core header at 8 bits gives 3 * 256 = 768.
    info.MaskBytes = uint32_t(pos - hs);
    info.TableBytes = info.MaskBytes + (info.Core ? 3 : 4) * info.TableEntries;
    tablePos = pos;
    return info;
}

} // namespace

// Reads the fields without needing the colour table in the data, so Colors stays empty and the
// table sizes are those declared.
TDIBInfo MeasureDIBHeader(const uint8_t* data, size_t size) {
    size_t pos = 0;
    return ParseFields(data, size, pos);
}

// Adds the colours to the parsed fields. maxTableEnd counts from the start of the header, and a
// table that would cross it is cut to the whole entries that fit.
TDIBInfo ParseDIBHeader(const uint8_t* data, size_t size, size_t maxTableEnd) {
    size_t pos = 0;
    TDIBInfo info = ParseFields(data, size, pos);
    uint32_t colorCount = info.TableEntries;
    const size_t entry = info.Core ? 3 : 4;
    size_t tableEnd = pos + entry * colorCount;
    if (tableEnd > maxTableEnd) {
        if (maxTableEnd < pos) Invalid("画素データの位置がヘッダーの中です");
        // A 40-byte header declaring 256 colours with its pixels at 104 keeps (104 - 40) / 4 = 16
        // of them.
        colorCount = uint32_t((maxTableEnd - pos) / entry);
        tableEnd = pos + entry * colorCount;
    }
    if (size < tableEnd) Invalid("カラーテーブルが途中で終わっています");
    if (info.BitCount <= 8) {
        // A table longer than the depth can index is read only as far as it is useful, but its
        // full length still counts in TableBytes. At 4 bits with 200 entries, 16 are kept and 800
        // bytes are skipped.
        const uint32_t keep = std::min(colorCount, 1u << info.BitCount);
        for (uint32_t i = 0; i < keep; ++i) {
            const uint8_t* p = data + pos + entry * i;
            info.Colors.push_back(TRGBQuad{p[0], p[1], p[2], 0});
        }
    }
    info.TableEntries = colorCount;
    info.TableBytes = uint32_t(tableEnd - info.HeaderSize);
    return info;
}

// Works on the head alone and takes the full length from available, so pixels need not be loaded
// yet. Offsets in the result count from the start of the BMP.
TBMPLayout MeasureBMP(const uint8_t* head, size_t headSize, int64_t available) {
    if (available < 14 || headSize < 14 || U16(head) != 0x4D42) throw EInvalidGraphic(kInvalidBitmapMessage);
    // Four bytes past the 14-byte file header are needed for the DIB header size that the offset
    // check reads.
    if (available < 18 || headSize < 18) Invalid("ヘッダーが途中で終わっています");
    const uint32_t offBits = U32(head + 10);
    // An offset tells where the bits are; the colour table cannot reach beyond it.
    size_t maxTableEnd = SIZE_MAX;
    if (offBits != 0) {
        if (int64_t(offBits) < 14 + int64_t(U32(head + 14))) Invalid("画素データの位置がヘッダーの中です");
        // ParseDIBHeader counts from the DIB header, which starts 14 bytes into the file.
        maxTableEnd = offBits - 14;
    }
    TBMPLayout layout;
    layout.Info = ParseDIBHeader(head + 14, headSize - 14, maxTableEnd);
    const TDIBInfo& info = layout.Info;
    layout.BitsOffset = offBits != 0 ? int64_t(offBits) : 14 + int64_t(info.HeaderSize) + info.TableBytes;
    if (layout.BitsOffset > available) Invalid("画素データの位置がファイルの外です");
    const int64_t rest = available - layout.BitsOffset;
    if (info.Compression == BI_RLE4 || info.Compression == BI_RLE8) {
        // RLE data has no length that follows from the dimensions. The declared size is used when
        // it is present and smaller than what is left, otherwise everything up to the end is
        // taken.
        layout.BitsSize = info.SizeImage != 0 && info.SizeImage < rest ? int64_t(info.SizeImage) : rest;
    } else {
        if (rest < info.ImageBytes()) Invalid("画素データが足りません");
        layout.BitsSize = info.ImageBytes();
    }
    return layout;
}

// Answers the bytes used. Uncompressed data that is too short is refused before the bitmap is
// touched, whereas an RLE error can surface when the bitmap has already been replaced.
size_t DecodeDIBBits(const TDIBInfo& info, const uint8_t* bits, size_t bitsSize, TBitmap& bitmap) {
    TPixelFormat target;
    bool rawRows;
    if (info.Compression == BI_RLE4 || info.Compression == BI_RLE8) {
        PrepareBitmap(info, bitmap, target, rawRows);
        return DecodeRLE(info, bits, bitsSize, bitmap);
    }
    if (int64_t(bitsSize) < info.ImageBytes()) Invalid("画素データが足りません");
    PrepareBitmap(info, bitmap, target, rawRows);
    MemoryRows rows(bits);
    DecodeRows(info, rows, bitmap, target, rawRows, false);
    return size_t(info.ImageBytes());
}

void DecodePackedDIB(const uint8_t* data, size_t size, TBitmap& bitmap) {
    TDIBInfo info = ParseDIBHeader(data, size);
    // Cannot exceed size, because ParseDIBHeader has refused data that ends before the table does.
    size_t offset = info.HeaderSize + info.TableBytes;
    DecodeDIBBits(info, data + offset, size - offset, bitmap);
}

// Reads from the current position, which counts as the start of the BMP, and leaves the stream
// behind the pixel data.
void ReadBMP(TStream* stream, TBitmap& bitmap) {
    const int64_t start = stream->Position();
    const int64_t available = stream->Size() - start;
    // The head may already run into the pixels or beyond; the stream is positioned anew before
    // they are read.
    std::vector<uint8_t> head(size_t(std::clamp<int64_t>(available, 0, int64_t(kBMPHeadBytes))));
    if (!head.empty()) stream->ReadBuffer(head.data(), int64_t(head.size()));
    const TBMPLayout layout = MeasureBMP(head.data(), head.size(), available);
    const TDIBInfo& info = layout.Info;
    TPixelFormat target;
    bool rawRows;
    if (info.Compression == BI_RLE4 || info.Compression == BI_RLE8) {
        std::vector<uint8_t> data(static_cast<size_t>(layout.BitsSize));
        stream->SetPosition(start + layout.BitsOffset);
        stream->ReadBuffer(data.data(), int64_t(data.size()));
        PrepareBitmap(info, bitmap, target, rawRows);
        const size_t used = DecodeRLE(info, data.data(), data.size(), bitmap);
        // The whole block was read ahead, so the position is set back. A declared size decides
        // where the image ends; without one, the bytes the decoder used do.
        stream->SetPosition(start + layout.BitsOffset + int64_t(info.SizeImage != 0 ? data.size() : used));
        return;
    }
    PrepareBitmap(info, bitmap, target, rawRows);
    stream->SetPosition(start + layout.BitsOffset);
    StreamRows rows(stream);
    // Raw rows go straight from the stream into the bitmap; others pass through the row buffer and
    // are converted.
    DecodeRows(info, rows, bitmap, target, rawRows, rawRows);
}

// Writes a bottom-up BMP with a 40-byte header. An empty bitmap gives a header with zero
// dimensions and no pixels.
void WriteBMP(TStream* stream, TBitmap& bitmap) {
    TPixelFormat format = bitmap.PixelFormat();
    int bits = PixelFormatBits(format);
    if (bits == 0) bits = 32;
    const int width = bitmap.Width(), height = bitmap.Height();
    const std::vector<TRGBQuad>& colors = bitmap.ColorTable();
    // 5-6-5 pixels need explicit masks, as plain 16-bit pixels are read as 5-5-5.
    const bool fields = format == pf16bit;
    const uint32_t tableBytes = bits <= 8 ? uint32_t(colors.size()) * 4 : (fields ? 12 : 0);
    const int64_t rowBytes = bitmap.Empty() ? 0 : DIBRowBytes(width, bits);
    const int64_t imageBytes = rowBytes * height;
    // For example 14 + 40 + 1024 = 1078 with 256 colours, or 66 with the three masks. It must
    // match the bytes put into head below.
    const uint32_t offBits = 14 + 40 + tableBytes;

    std::vector<uint8_t> head;
    head.reserve(offBits);
    PutU16(head, 0x4D42);
    PutU32(head, uint32_t(offBits + imageBytes));
    PutU32(head, 0);
    PutU32(head, offBits);
    PutU32(head, 40);
    PutU32(head, uint32_t(bitmap.Empty() ? 0 : width));
    PutU32(head, uint32_t(bitmap.Empty() ? 0 : height));
    PutU16(head, 1);
    PutU16(head, uint16_t(bits));
    PutU32(head, fields ? BI_BITFIELDS : BI_RGB);
    PutU32(head, uint32_t(imageBytes));
    PutU32(head, 0);
    PutU32(head, 0);
    PutU32(head, bits <= 8 ? uint32_t(colors.size()) : 0);
    PutU32(head, 0);
    if (bits <= 8) {
        for (const auto& c : colors) {
            head.push_back(c.rgbBlue);
            head.push_back(c.rgbGreen);
            head.push_back(c.rgbRed);
            head.push_back(0);
        }
    } else if (fields) {
        PutU32(head, 0xF800);
        PutU32(head, 0x07E0);
        PutU32(head, 0x001F);
    }
    stream->WriteBuffer(head.data(), int64_t(head.size()));
    // The positive height in the header promises the bottom row first, so the scan lines go out in
    // reverse.
    for (int y = height - 1; y >= 0 && rowBytes > 0; --y) stream->WriteBuffer(bitmap.ScanLine(y), rowBytes);
}

} // namespace pemtrix
