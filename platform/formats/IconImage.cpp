/*
 * Turns icon data into one 32-bit image for drawing and keeps the icon file's bytes for writing
 * back. LoadFromStream decodes each listed picture through DecodeIconImage and picks the largest;
 * a bare image gets a file header built around it. Image, bytes and count are stored together at
 * the end, so a load that throws leaves the old icon in place. ReadData leads back to
 * LoadFromStream, and WriteData wraps what SaveToStream writes.
 */
#include "platform/formats/IconImage.h"

#include "platform/base/SysUtils.h"
#include "platform/formats/BmpFormat.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"

#include <cstring>

namespace pemtrix {

namespace {

[[noreturn]] void Fail(const std::string& why) {
    throw EInvalidGraphic("アイコンが不正です: " + why);
}

inline uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The test for a nonzero count also tells a plain file from a counted block. A block of 65536
// bytes starts 00 00 01 00 like an icon header, but the next two bytes are the zeros that open the
// file inside it, so it is rejected here.
bool IsIconFile(const uint8_t* data, size_t size) {
    return size >= 6 && U16(data) == 0 && (U16(data + 2) == 1 || U16(data + 2) == 2) && U16(data + 4) > 0;
}

bool IsPng(const uint8_t* data, size_t size) {
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0;
}

} // namespace

QImage DecodeIconImage(const uint8_t* data, size_t size) {
    if (IsPng(data, size)) return DecodePNG(data, size).convertToFormat(QImage::Format_ARGB32);
    // A DIB whose height counts the colour image and the AND mask below it.
    if (size < 16) Fail("短すぎます");
    TDIBInfo info = ParseDIBHeader(data, size);
    if (info.Compression != BI_RGB) Fail("圧縮された画像です");
    // A 32 x 32 icon has 64 in its header: 32 colour rows and 32 mask rows.
    const int height = info.Height / 2;
    if (height <= 0 || info.Width <= 0) Fail("大きさが不正です");
    // With the halved height only the colour rows are decoded, and the byte count returned leads
    // to the mask.
    TDIBInfo colour = info;
    colour.Height = height;
    const size_t bitsAt = info.HeaderSize + info.TableBytes;
    // Must come before size - bitsAt, which would wrap around as an unsigned value.
    if (bitsAt > size) Fail("画素データがありません");
    TBitmap bitmap;
    const size_t used = DecodeDIBBits(colour, data + bitsAt, size - bitsAt, bitmap);
    const size_t maskAt = bitsAt + used;
    const int64_t maskRow = DIBRowBytes(info.Width, 1);
    // The min keeps the subtraction from wrapping. Without a complete mask the pixels stay opaque,
    // unless the image has alpha of its own.
    const bool hasMask = int64_t(size - std::min(size, maskAt)) >= maskRow * height;

    QImage image(info.Width, height, QImage::Format_ARGB32);
    // One nonzero alpha byte makes the alpha channel count and the mask is ignored. If all are
    // zero the channel is taken as unused; otherwise the whole icon would be invisible.
    bool anyAlpha = false;
    if (info.BitCount == 32)
        for (int y = 0; y < height && !anyAlpha; ++y)
            for (int x = 0; x < info.Width; ++x)
                if (bitmap.ScanLine(y)[4 * x + 3] != 0) {
                    anyAlpha = true;
                    break;
                }
    for (int y = 0; y < height; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* src = bitmap.ScanLine(y);
        // Rows of the mask run bottom-up like the colour rows.
        const uint8_t* mask =
            hasMask ? data + maskAt + size_t(maskRow) * size_t(colour.TopDown ? y : height - 1 - y) : nullptr;
        for (int x = 0; x < info.Width; ++x) {
            TColor c = bitmap.Pixel(x, y);
            // TColor has red in its low byte and QImage has blue there: 0x332211 becomes 0x112233.
            uint32_t rgb = (uint32_t(c & 0xFF) << 16) | (uint32_t(c) & 0xFF00) | ((uint32_t(c) >> 16) & 0xFF);
            uint32_t alpha = 0xFF;
            // The leftmost pixel is the highest bit of a mask byte: x = 10 is bit 5 of byte 1. A
            // set bit makes the pixel transparent.
            if (anyAlpha)
                alpha = src[4 * x + 3];
            else if (mask != nullptr && ((mask[x >> 3] >> (7 - (x & 7))) & 1))
                alpha = 0;
            out[x] = (alpha << 24) | rgb;
        }
    }
    return image;
}

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
    if (!Empty()) DrawImageOnCanvas(canvas, rect, fImage);
}

void TIcon::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> data = ReadRestOfStream(stream);
    const uint8_t* p = data.data();
    const size_t size = data.size();
    QImage best;
    int count = 0;
    if (IsIconFile(p, size)) {
        count = U16(p + 4);
        // Six header bytes and 16 per entry: three images need at least 54 bytes.
        if (6 + 16 * size_t(count) > size) Fail("目次が途中で終わっています");
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = p + 6 + 16 * i;
            const uint32_t bytes = U32(e + 8), offset = U32(e + 12);
            // The offset is checked first so that size - offset cannot wrap; adding the two 32-bit
            // values could overflow.
            if (offset > size || bytes > size - offset || bytes == 0) Fail("画像の位置が不正です");
            // One undecodable image fails the whole load. Sizes are compared after decoding, and
            // of equally large images the first stays.
            QImage image = DecodeIconImage(p + offset, bytes);
            if (best.isNull() ||
                int64_t(image.width()) * image.height() > int64_t(best.width()) * best.height())
                best = image;
        }
    } else {
        // A bare icon image: kept as an icon file of one image.
        best = DecodeIconImage(p, size);
        count = 1;
        // 22 bytes are the 6-byte header and one 16-byte entry, so the image starts at offset 22.
        std::vector<uint8_t> file(22, 0);
        file[2] = 1;
        file[4] = 1;
        // The size fields are single bytes, in which 0 stands for 256.
        file[6] = uint8_t(best.width() >= 256 ? 0 : best.width());
        file[7] = uint8_t(best.height() >= 256 ? 0 : best.height());
        file[10] = 1;
        file[12] = 32;
        for (int i = 0; i < 4; ++i) file[14 + i] = uint8_t(size >> (8 * i));
        file[18] = 22;
        file.insert(file.end(), data.begin(), data.end());
        data = std::move(file);
    }
    fImage = best;
    fData = std::move(data);
    fCount = count;
    fTransparent = true;
    Changed();
}

void TIcon::SaveToStream(TStream* stream) {
    if (!fData.empty()) stream->WriteBuffer(fData.data(), int64_t(fData.size()));
}

void TIcon::ReadData(TStream* stream) {
    ReadFileOrCountedBlock(this, stream, 6, IsIconFile);
}

void TIcon::WriteData(TStream* stream) {
    WriteCountedBlock(stream, this);
}

// Null empties the icon. A source that is neither null nor an icon is left to the base class.
void TIcon::Assign(TPersistent* persistent) {
    if (persistent == this) return;
    if (auto* icon = dynamic_cast<TIcon*>(persistent)) {
        fImage = icon->fImage;
        fData = icon->fData;
        fCount = icon->fCount;
        fTransparent = icon->fTransparent;
        Changed();
        return;
    }
    if (persistent == nullptr) {
        fImage = QImage();
        fData.clear();
        fCount = 0;
        Changed();
        return;
    }
    TGraphic::Assign(persistent);
}

} // namespace pemtrix
