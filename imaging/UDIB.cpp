#include "imaging/UDIB.h"

#include "imaging/UZLIB.h"
#include "platform/base/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pemtrix {

namespace {

[[noreturn]] void Invalid(const std::string& why) {
    throw EInvalidGraphic(std::string(kInvalidBitmapMessage) + ": " + why);
}

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The fields the size rules use, read from a core or info header.
struct Fields {
    bool Core = false;
    uint32_t Size = 0;
    int64_t Width = 0, Height = 0; // height as its absolute value
    int64_t Bits = 0;              // bit count x planes
    uint32_t Compression = BI_RGB;
    uint32_t SizeImage = 0;
    uint32_t ClrUsed = 0;
};

Fields ReadFields(const uint8_t* h, size_t size) {
    if (size < 4) Invalid("ヘッダが途中で終わっています");
    Fields f;
    f.Size = U32(h);
    if (f.Size == 12) {
        if (size < 12) Invalid("ヘッダが途中で終わっています");
        f.Core = true;
        f.Width = U16(h + 4);
        f.Height = U16(h + 6);
        f.Bits = int64_t(U16(h + 8)) * U16(h + 10);
        return f;
    }
    if (f.Size < 40 || size < 40) Invalid("ヘッダの大きさが不正です");
    f.Width = int32_t(U32(h + 4));
    f.Height = std::abs(int64_t(int32_t(U32(h + 8))));
    f.Bits = int64_t(U16(h + 12)) * U16(h + 14);
    f.Compression = U32(h + 16);
    f.SizeImage = U32(h + 20);
    f.ClrUsed = U32(h + 32);
    return f;
}

int ColorCountByBits(int64_t bits) {
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

int64_t CheckedSize(int64_t v) {
    if (v < 0 || v > int64_t(std::numeric_limits<uint32_t>::max())) Invalid("大きさが範囲を超えています");
    return v;
}

} // namespace

int DIBColorCount(const uint8_t* header, size_t size) {
    const Fields f = ReadFields(header, size);
    if (!f.Core && f.ClrUsed != 0) {
        if (f.ClrUsed > 256) Invalid("色数が 256 を超えています");
        return int(f.ClrUsed);
    }
    return ColorCountByBits(f.Bits);
}

int64_t DIBHeaderSize(const uint8_t* header, size_t size) {
    const Fields f = ReadFields(header, size);
    if (f.Core) return 12 + 3 * int64_t(DIBColorCount(header, size));
    if (f.Compression == BI_BITFIELDS) return f.Size == 40 ? 40 + 12 : f.Size;
    return CheckedSize(int64_t(f.Size) + 4 * int64_t(DIBColorCount(header, size)));
}

int64_t DIBImageSize(const uint8_t* header, size_t size) {
    const Fields f = ReadFields(header, size);
    if (f.Width < 0) Invalid("幅が負です");
    try {
        CheckImageSize(f.Width, f.Height);
    } catch (const EInvalidGraphic& e) {
        Invalid(e.Message());
    }
    if (!f.Core && f.Compression != BI_RGB && f.SizeImage != 0) return f.SizeImage;
    return CheckedSize((f.Width * f.Bits + 31) / 32 * 4 * f.Height);
}

void CheckBitmapFileHeader(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') throw EInvalidGraphic(kInvalidBitmapMessage);
}

// ------------------------------------------------------------------------------- TBMPInfo

TBMPInfo::TBMPInfo() {
    Allocate(sizeof(TBitmapInfoHeader));
    TBitmapInfoHeader h;
    std::memcpy(FBlock.data(), &h, sizeof h);
}

void TBMPInfo::Allocate(size_t size) {
    FBlock.assign(std::max(size, sizeof(TBitmapInfoHeader)), 0);
}

void TBMPInfo::Assign(const TBMPInfo& source) {
    FBlock = source.FBlock;
}

TRGBQuad* TBMPInfo::ColorTable() {
    return reinterpret_cast<TRGBQuad*>(FBlock.data() + std::min<size_t>(Header().biSize, FBlock.size()));
}

void TBMPInfo::LoadHeader(const uint8_t* data, size_t available) {
    const TDIBInfo info = ParseDIBHeader(data, available);
    if (info.Core) {
        // A core header becomes an info header; its colour triples become RGBQUADs.
        Allocate(sizeof(TBitmapInfoHeader) + 4 * info.Colors.size());
        TBitmapInfoHeader h = info.InfoHeader();
        h.biSize = 40;
        std::memcpy(FBlock.data(), &h, sizeof h);
        if (!info.Colors.empty()) std::memcpy(FBlock.data() + 40, info.Colors.data(), 4 * info.Colors.size());
        return;
    }
    const int64_t size = DIBHeaderSize(data, available);
    if (size > int64_t(available)) Invalid("色テーブルが途中で終わっています");
    FBlock.assign(data, data + size);
}

// ------------------------------------------------------------------------------- TBitmapStreamHolder

void TBitmapStreamHolder::Measure(const uint8_t* data, size_t available) {
    CheckBitmapFileHeader(data, available);
    if (available < 14 + 4) Invalid("ヘッダが途中で終わっています");
    const uint8_t* h = data + 14;
    const size_t hs = available - 14;
    const int64_t header = DIBHeaderSize(h, hs);
    const int64_t image = DIBImageSize(h, hs);
    FHeaderSize = size_t(header);
    FSize = size_t(14 + header + image);
}

TBitmapStreamHolder::TBitmapStreamHolder(TStream* stream) {
    uint32_t packed = 0;
    if (ReadZLIBCompressHeader(stream, packed)) {
        if (packed > kMaxBitmapStreamSize) Invalid("圧縮データが大きすぎます");
        auto inflated = std::make_shared<TMemoryStream>();
        ZLIBDecompressStream(stream, inflated.get(), packed);
        const auto* data = static_cast<const uint8_t*>(inflated->Memory());
        Measure(data, size_t(inflated->Size()));
        if (FSize > size_t(inflated->Size())) Invalid("データが途中で終わっています");
        FView = data;
        FOwn = std::move(inflated);
        return;
    }
    const int64_t position = stream->Position();
    const int64_t available = std::max<int64_t>(stream->Size() - position, 0);
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
        const auto* data = static_cast<const uint8_t*>(memory->Memory()) + position;
        Measure(data, size_t(available));
        if (FSize > size_t(available)) Invalid("データが途中で終わっています");
        FView = data;
        stream->Seek(int64_t(FSize), TSeekOrigin::soCurrent);
        return;
    }
    // Any other stream: the first 54 bytes give the sizes, then the rest is copied after them.
    const int64_t first = std::min<int64_t>(available, 54);
    std::vector<uint8_t> head(static_cast<size_t>(first));
    if (first > 0) stream->ReadBuffer(head.data(), first);
    Measure(head.data(), head.size());
    if (FSize > size_t(available)) Invalid("データが途中で終わっています");
    std::shared_ptr<uint8_t[]> copy(new uint8_t[FSize]);
    std::memcpy(copy.get(), head.data(), size_t(first));
    const int64_t rest = int64_t(FSize) - first;
    if (rest > 0) stream->ReadBuffer(copy.get() + first, rest);
    FView = copy.get();
    FOwn = std::move(copy);
}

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
    FBits = source.FBits;
    FBitsSize = source.FBitsSize;
    if (source.FBitmap) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(source.FBitmap.get());
    } else {
        FBitmap.reset();
    }
}

void TDIB::AssignBitmap(TBitmap* bitmap) {
    const TPixelFormat pf = bitmap->PixelFormat();
    HPALETTE palette;
    if (pf == pf1bit || pf == pf4bit || pf == pf8bit) {
        auto entries = bitmap->Palette();
        palette = std::make_shared<TPaletteEntries>(entries.begin(), entries.end());
    }
    if (LoadFromHandle(bitmap, palette)) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(bitmap);
    }
}

bool TDIB::LoadFromHandle(TBitmap* bitmap, const HPALETTE& palette) {
    FBitmap.reset();
    TDIBSection section = bitmap->DIBSection();
    std::vector<TRGBQuad> table = section.ColorTable;
    if (table.empty() && palette && section.Header.biBitCount <= 8) PaletteToColorTable(palette, table);
    const bool masks = section.Header.biCompression == BI_BITFIELDS;
    FHeader.Allocate(sizeof(TBitmapInfoHeader) + (masks ? 12 : 4 * table.size()));
    TBitmapInfoHeader h = section.Header;
    h.biSize = 40;
    h.biClrUsed = h.biClrImportant = masks ? 0 : uint32_t(table.size());
    const int64_t row = DIBRowBytes(std::abs(h.biWidth), h.biBitCount);
    const int height = std::abs(h.biHeight);
    h.biSizeImage = uint32_t(row * height);
    std::memcpy(&FHeader.Header(), &h, sizeof h);
    if (masks) {
        const uint32_t m[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(FHeader.ColorTable(), m, sizeof m);
    } else if (!table.empty()) {
        std::memcpy(FHeader.ColorTable(), table.data(), 4 * table.size());
    }
    const size_t size = size_t(row * height);
    std::shared_ptr<uint8_t[]> bits(new uint8_t[size]());
    if (section.Bits)
        for (int y = 0; y < height; ++y)
            std::memcpy(bits.get() + row * y, section.Bits + int64_t(section.Stride) * y,
                        size_t(std::min<int64_t>(row, section.Stride)));
    FBits = std::shared_ptr<const uint8_t>(bits, bits.get());
    FBitsSize = size;
    return true;
}

void TDIB::LoadFromStream(TStream* stream) {
    FBitmap.reset();
    TBitmapStreamHolder holder(stream);
    TBMPInfo header;
    header.LoadHeader(holder.InfoHeader(), holder.HeaderSize() + holder.ImageSize());
    FHeader.Assign(header);
    FBitsSize = holder.ImageSize();
    FBits = holder.OwnedBits();
    if (!FBits) {
        // The view lies in the caller's stream: the bits are copied.
        std::shared_ptr<uint8_t[]> bits(new uint8_t[std::max<size_t>(FBitsSize, 1)]);
        std::memcpy(bits.get(), holder.Bits(), FBitsSize);
        FBits = std::shared_ptr<const uint8_t>(bits, bits.get());
    }
}

std::unique_ptr<TBitmap> TDIB::CreateHandle() {
    auto bitmap = std::make_unique<TBitmap>();
    if (FBitmap) {
        bitmap->Assign(FBitmap.get());
    } else if (FBits) {
        const TDIBInfo info = ParseDIBHeader(FHeader.Block(), FHeader.Size());
        DecodeDIBBits(info, FBits.get(), FBitsSize, *bitmap);
    }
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

QImage TDIB::ToImage() {
    if (FBitmap) return FBitmap->ToImage();
    return CreateHandle()->ToImage();
}

bool TDIB::StretchTo(TCanvas* canvas, const TRect& dest, const TRect& source) {
    if (!FBits) return true;
    const int dw = dest.Right - dest.Left, dh = dest.Bottom - dest.Top;
    const int sw = source.Right - source.Left, sh = source.Bottom - source.Top;
    if (dw == 0 && dh == 0 && sw == 0 && sh == 0) return true;
    if (sw <= 0 || sh <= 0) return true;
    // Rows are kept top row first here, so the source rectangle is taken as it stands; a
    // bottom-up DIB's rows were turned round when it was decoded.
    QImage image = ToImage();
    if (image.isNull()) return true;
    image = image.copy(source.Left, source.Top, sw, sh);
    DrawImageOnCanvas(canvas, dest, image);
    return true;
}

void TDIB::Draw(TCanvas* canvas, const TRect& dest, const TRect& source) {
    StretchTo(canvas, dest, source);
}

} // namespace pemtrix
