/*
 * Keeps pictures as Windows-style DIB rows inside a QImage and creates, resizes, converts, paints
 * and exports them. Resizing and converting share one path: Settle brings pending canvas painting
 * into the storage, Reset allocates new pixels, the old ones are copied or re-encoded, and then
 * SyncColorTable, Retarget and Changed run in that order. ReadPixel and RowEncoder translate each
 * format to and from 0x00RRGGBB, so a conversion needs no code for a particular pair of formats.
 * For 4, 15 and 16 bits the canvas paints on a second image, fWork, and two flags record whether
 * that copy or the storage is the newer one. Code that touches fImage directly has to settle
 * first, or it misses what was painted.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/base/SysUtils.h"
#include "platform/formats/BmpFormat.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DecodeControl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

#include <QPainter>

namespace pemtrix {

namespace {

// Shared by all threads, hence atomic; ImagePixelLimit combines it with the calling thread's own
// limit.
std::atomic<int64_t> gPixelLimit{kImagePixelCap};

// The QImage format whose bytes match the DIB layout. Qt has no packed 4-bit format, so pf4bit
// borrows Indexed8 with two pixels in each byte, and StorageWidth halves the width to suit.
// pf32bit and pfDevice both fall to the default.
QImage::Format StorageFormat(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf4bit:
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    default:
        return QImage::Format_RGB32;
    }
}

// Width of the QImage in its own pixels. For 4 bits that is a count of bytes, rounded up: 5 pixels
// need 3 bytes, the last one half used.
int StorageWidth(TPixelFormat format, int width) {
    return format == pf4bit ? (width + 1) / 2 : width;
}

bool IsPaletteFormat(TPixelFormat format) {
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

// Pixel buffers of this size and more are mapped from the kernel on their own. They come zeroed, so
// no clearing pass runs over them, and they ask for 2 MB pages, so that filling a large picture takes
// a few page faults instead of thousands.
constexpr size_t kMappedPixelBytes = size_t(4) << 20;
// Must stay a power of two, because MapPixels uses it as an alignment mask.
constexpr size_t kHugePageBytes = size_t(2) << 20;

// The range that is left after MapPixels has trimmed its reservation, which is exactly what munmap
// must be given later.
struct PixelMapping {
    void* base;
    size_t length;
};

// Cleanup function handed to QImage, which calls it once the last image sharing the buffer is
// gone. It also frees the PixelMapping record itself.
void UnmapPixels(void* info) {
    auto* m = static_cast<PixelMapping*>(info);
    munmap(m->base, m->length);
    delete m;
}

// A mapping of at least bytes, starting on a 2 MB boundary; null when the kernel refuses.
PixelMapping* MapPixels(size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, since the trimming below can only cut at page boundaries. With
    // 4096-byte pages, 5,000,000 bytes become 1221 pages, or 5,001,216 bytes.
    const size_t length = (bytes + page - 1) / page * page;
    void* raw =
        mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    // The extra 2 MB reserved above guarantees an aligned start wherever the kernel places the
    // block. A start of 0x7f0000101000 moves up to 0x7f0000200000; the 0xFF000 bytes in front are
    // given back here, and the 0x101000 left over behind the picture just below.
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePageBytes;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* base = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only a hint, so its result is not checked: if it is refused, the mapping works with ordinary
    // pages.
    madvise(base, length, MADV_HUGEPAGE);
#endif
    return new PixelMapping{base, length};
}

// Storage for a picture of the given format and size. Zeroed unless zero is false, in which case the
// pixels are whatever the memory held and only the padding at the end of each row is zeroed.
QImage NewStorageImage(TPixelFormat format, int width, int height, bool zero) {
    // An empty picture is a null QImage, so code that touches rows has to test for that or loop
    // over zero rows.
    if (width <= 0 || height <= 0) return QImage();
    const QImage::Format storage = StorageFormat(format);
    const int storageWidth = StorageWidth(format, width);
    // The depth of the storage, not of the pixel format. A 4-bit row of 5 pixels is 3 storage
    // pixels of 8 bits, which DIBRowBytes pads to 4 bytes.
    const int depth = QImage::toPixelFormat(storage).bitsPerPixel();
    const int64_t rowBytes = DIBRowBytes(storageWidth, depth);
    const size_t bytes = size_t(rowBytes) * size_t(height);
    // The zero argument plays no part on this path, as fresh anonymous pages already read as zero.
    if (bytes >= kMappedPixelBytes) {
        PixelMapping* m = MapPixels(bytes);
        if (m == nullptr) throw EOutOfMemory("Out of memory");
        // From here the image owns the mapping through UnmapPixels. Copies of the QImage share it,
        // and it lives until the last of them goes.
        QImage image(static_cast<uchar*>(m->base), storageWidth, height, qsizetype(rowBytes), storage,
                     UnmapPixels, m);
        if (image.isNull()) {
            // A null image has not taken the mapping over, so it has to be released by hand before
            // throwing.
            UnmapPixels(m);
            throw EOutOfMemory("Out of memory");
        }
        return image;
    }
    // This QImage constructor leaves the pixels uninitialised, so one of the two branches below
    // must follow.
    QImage image(storageWidth, height, storage);
    if (image.isNull()) throw EOutOfMemory("Out of memory");
    if (zero) {
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    } else {
        // Bytes of a row that hold pixels. A 24-bit row of 5 pixels uses 15 of its 16 bytes, so
        // one byte per row is cleared.
        const size_t used = (size_t(storageWidth) * size_t(depth) + 7) / 8;
        if (used < size_t(rowBytes))
            for (int y = 0; y < height; ++y)
                std::memset(image.scanLine(y) + used, 0, size_t(rowBytes) - used);
    }
    return image;
}

// 0x00RRGGBB of pixel x in a row of the given format.
inline uint32_t ReadPixel(TPixelFormat format, const uint8_t* row, int x,
                          const std::vector<TRGBQuad>& colors) {
    auto fromTable = [&](unsigned index) -> uint32_t {
        // A colour table may be shorter than the format allows; an index beyond its end reads as
        // black, as in QtColorTable.
        if (index >= colors.size()) return 0;
        const TRGBQuad& q = colors[index];
        return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    };
    switch (format) {
    case pf1bit:
        // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 5.
        return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
    case pf4bit:
        // Even pixels are in the high half of the byte and odd ones in the low half, so 0x3A holds
        // 3 and then 10.
        return fromTable((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case pf8bit:
        return fromTable(row[x]);
    case pf15bit: {
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        // Each 5-bit channel lands in the top bits of its 8-bit one and the low three bits stay
        // zero, so 31 becomes 248 and 0x7FFF reads as 0xF8F8F8.
        return (((v >> 10) & 0x1F) << 19) | (((v >> 5) & 0x1F) << 11) | ((v & 0x1F) << 3);
    }
    case pf16bit: {
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        // Green has six bits here and is widened by two: 63 becomes 252, and 0xFFFF reads as
        // 0xF8FCF8.
        return (((v >> 11) & 0x1F) << 19) | (((v >> 5) & 0x3F) << 10) | ((v & 0x1F) << 3);
    }
    case pf24bit:
        return (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
    default:
        return (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 1]) << 8) | row[4 * x];
    }
}

// Writes a row of 0x00RRGGBB values in the given format; palette formats take the nearest entry.
class RowEncoder {
public:
    // The table is held by reference: it must outlive the encoder and stay unchanged while it is
    // in use, because the cached indexes depend on it. One encoder should serve all rows of a
    // picture, so that the cache pays off.
    RowEncoder(TPixelFormat format, const std::vector<TRGBQuad>& colors) : fFormat(format), fColors(colors) {}
    void Encode(const uint32_t* src, int width, uint8_t* row) {
        switch (fFormat) {
        case pf1bit:
            // The loop only sets bits, so whatever the row held before must be cleared first.
            std::memset(row, 0, size_t(width + 7) / 8);
            for (int x = 0; x < width; ++x)
                if (Index(src[x])) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
        case pf4bit:
            // Cleared for the same reason: two pixels are merged into each byte with OR. The table
            // may hold at most 16 entries, or an index would spill into the neighbouring pixel.
            std::memset(row, 0, size_t(width + 1) / 2);
            for (int x = 0; x < width; ++x) row[x >> 1] |= uint8_t(Index(src[x]) << ((x & 1) ? 0 : 4));
            break;
        case pf8bit:
            for (int x = 0; x < width; ++x) row[x] = uint8_t(Index(src[x]));
            break;
        case pf15bit:
            for (int x = 0; x < width; ++x) {
                uint32_t c = src[x];
                // Keeps the top five bits of each channel: 0xFF8000 gives 31, 16 and 0, packed as
                // 0x7E00. The low byte is stored first.
                unsigned v = ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
            }
            break;
        case pf16bit:
            for (int x = 0; x < width; ++x) {
                uint32_t c = src[x];
                // Green keeps six bits: 0xFF8000 gives 31, 32 and 0, packed as 0xFC00.
                unsigned v = ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F);
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
            }
            break;
        case pf24bit:
            for (int x = 0; x < width; ++x) {
                row[3 * x] = uint8_t(src[x]);
                row[3 * x + 1] = uint8_t(src[x] >> 8);
                row[3 * x + 2] = uint8_t(src[x] >> 16);
            }
            break;
        default:
            for (int x = 0; x < width; ++x) {
                row[4 * x] = uint8_t(src[x]);
                row[4 * x + 1] = uint8_t(src[x] >> 8);
                row[4 * x + 2] = uint8_t(src[x] >> 16);
                row[4 * x + 3] = 0;
            }
            break;
        }
    }

private:
    // Nearest table entry for a colour, remembered per distinct colour. The search walks the
    // table, so repeating it for each pixel of a large picture would be slow.
    int Index(uint32_t c) {
        auto it = fCache.find(c);
        if (it != fCache.end()) return it->second;
        int i = NearestColorIndex(fColors, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
        fCache.emplace(c, i);
        return i;
    }
    TPixelFormat fFormat;
    const std::vector<TRGBQuad>& fColors;
    std::unordered_map<uint32_t, int> fCache;
};

// Always exactly size entries: a short table is filled up with black and a longer one is cut, so
// each index a pixel can hold has a colour in Qt.
std::vector<QRgb> QtColorTable(const std::vector<TRGBQuad>& colors, int size) {
    std::vector<QRgb> table(static_cast<size_t>(size), qRgb(0, 0, 0));
    for (size_t i = 0; i < colors.size() && i < table.size(); ++i)
        table[i] = qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
    return table;
}

} // namespace

int PixelFormatBits(TPixelFormat format) {
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    // 15-bit pixels occupy two full bytes, so row sizes must be computed with 16.
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
    case pfDevice:
        return 32;
    default:
        return 0;
    }
}

int64_t DIBRowBytes(int64_t width, int bitCount) {
    // Rounds the bits up to whole 32-bit words. Five pixels of 24 bits are 120 bits, which need 4
    // words, or 16 bytes.
    return ((width * bitCount + 31) / 32) * 4;
}

int64_t ImagePixelLimit() {
    const int64_t Process = gPixelLimit.load(), Thread = ThreadPixelLimit();
    // A thread can only tighten the limit: its value counts when it is positive and below the
    // process-wide one.
    return Thread > 0 && Thread < Process ? Thread : Process;
}

void SetImagePixelLimit(int64_t pixels) {
    // Values above the cap are brought down to it, so the stored limit lies between 1 and
    // kImagePixelCap.
    gPixelLimit.store(pixels <= 0 || pixels > kImagePixelCap ? kImagePixelCap : pixels);
}

void CheckImageSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0) throw EInvalidGraphic("画像の大きさが不正です");
    // The sides are tested before the product is formed. With both at most 2^18 the product is at
    // most 2^36, so it cannot overflow 64 bits.
    if (width > kImageSideCap || height > kImageSideCap || width * height > ImagePixelLimit())
        throw EInvalidGraphic("画像が大きすぎます (" + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
}

// Gives 2, 16 or 256 entries for 1, 4 or 8 bits, and an empty table for any other bit count.
std::vector<TRGBQuad> StandardColorTable(int bits) {
    std::vector<TRGBQuad> table;
    auto add = [&](int r, int g, int b) { table.push_back(TRGBQuad{uint8_t(b), uint8_t(g), uint8_t(r), 0}); };
    if (bits == 1) {
        add(0, 0, 0);
        add(255, 255, 255);
    } else if (bits == 4) {
        // The 16 colours of the VGA palette in the order of the system's 16-colour table.
        static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                           {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto& c : vga) add(c[0], c[1], c[2]);
    } else if (bits == 8) {
        // A 6 x 6 x 6 colour cube followed by a grey ramp.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
        // The cube has 216 colours, so 40 greys fill the table. They run from 6 (255 / 41) to 248
        // (40 * 255 / 41), leaving out black and white, which the cube already holds.
        for (int i = 0; table.size() < 256; ++i) {
            int v = (i + 1) * 255 / 41;
            add(v, v, v);
        }
    }
    return table;
}

std::vector<TRGBQuad> GrayColorTable(int count) {
    std::vector<TRGBQuad> table;
    for (int i = 0; i < count; ++i) {
        // Spreads the greys evenly over 0 to 255: a count of 4 gives 0, 85, 170 and 255. A count
        // of 1 is handled apart to avoid dividing by zero.
        uint8_t v = uint8_t(count > 1 ? i * 255 / (count - 1) : 0);
        table.push_back(TRGBQuad{v, v, v, 0});
    }
    return table;
}

// An empty table answers 0, which ReadPixel then shows as black. The strict comparison below keeps
// the first of several equally near entries.
int NearestColorIndex(const std::vector<TRGBQuad>& table, uint8_t r, uint8_t g, uint8_t b) {
    int best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
        int dr = int(table[i].rgbRed) - r, dg = int(table[i].rgbGreen) - g, db = int(table[i].rgbBlue) - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
            // An exact match cannot be beaten, so the search ends.
            if (d == 0) break;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------------

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() {
    // fWork is declared after fCanvas and is therefore destroyed before it. Detaching the canvas
    // first keeps it from holding a pointer to an image that is gone.
    if (fCanvas) fCanvas->SetImage(nullptr);
}

bool TBitmap::Empty() const {
    return fWidth == 0 || fHeight == 0;
}

// Replaces the storage and the size fields only. The colour table is left alone and the canvas is
// not told, so callers must follow with SyncColorTable where there are pixels, Retarget and
// Changed.
void TBitmap::Reset(TPixelFormat format, int width, int height, bool zero) {
    CheckImageSize(width, height);
    // Both sides become zero together, so a request for 10 x 0 is stored as 0 x 0.
    if (width == 0 || height == 0) width = height = 0;
    Settle();
    // Allocation may throw, so it comes before the fields change; after a failure the old pixels,
    // format and size still belong together.
    fImage = NewStorageImage(format, width, height, zero);
    fPixelFormat = format;
    fWidth = width;
    fHeight = height;
    if (format == pf1bit) fImage.setColorTable(QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
}

void TBitmap::NewImage(TPixelFormat format, int width, int height, const std::vector<TRGBQuad>& colors) {
    StartImage(format, width, height, colors, true);
}

void TBitmap::NewImageForOverwrite(TPixelFormat format, int width, int height,
                                   const std::vector<TRGBQuad>& colors) {
    StartImage(format, width, height, colors, false);
}

void TBitmap::StartImage(TPixelFormat format, int width, int height, const std::vector<TRGBQuad>& colors,
                         bool zero) {
    // pfCustom has no bit count or layout here, so it must never reach fPixelFormat.
    if (format == pfCustom) throw EInvalidGraphic("このピクセル形式は使えません");
    Reset(format, std::max(width, 0), std::max(height, 0), zero);
    fColors.clear();
    if (IsPaletteFormat(format)) {
        size_t size = size_t(1) << PixelFormatBits(format);
        // A table that is too long is cut to what the format can index, such as 300 colours to 256
        // for 8 bits. A shorter one stays short.
        fColors = colors.empty() ? StandardColorTable(PixelFormatBits(format)) : colors;
        if (fColors.size() > size) fColors.resize(size);
    }
    SyncColorTable();
    // Runs once pixels and colours are final, since a working copy is built from both. Changed
    // comes last, so that listeners see the finished bitmap.
    Retarget();
    Changed();
}

void TBitmap::SetSize(int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width == fWidth && height == fHeight) return;
    // Must come before the old image is taken, or painting still held in the working copy would be
    // missing from the kept pixels.
    Settle();
    // Shares the pixels without copying them; once Reset has replaced fImage, this variable keeps
    // them alive.
    QImage old = fImage;
    int oldWidth = fWidth;
    int oldHeight = fHeight;
    Reset(fPixelFormat, width, height);
    if (IsPaletteFormat(fPixelFormat) && fColors.empty())
        fColors = StandardColorTable(PixelFormatBits(fPixelFormat));
    if (!old.isNull() && !fImage.isNull()) {
        int rows = std::min(oldHeight, fHeight);
        int64_t bytes = std::min(DIBRowBytes(std::min(oldWidth, fWidth), PixelFormatBits(fPixelFormat)),
                                 int64_t(fImage.bytesPerLine()));
        for (int y = 0; y < rows; ++y) std::memcpy(fImage.scanLine(y), old.constScanLine(y), size_t(bytes));
    }
    SyncColorTable();
    Retarget();
    Changed();
}

// Passes fColors on to Qt for the two formats whose storage Qt can read as indexed pixels. A 4-bit
// storage byte is a pair of pixels, so a table there would mean nothing; its colours go to the
// working copy instead.
void TBitmap::SyncColorTable() {
    if (fImage.isNull()) return;
    if (fPixelFormat == pf1bit || fPixelFormat == pf8bit) {
        std::vector<QRgb> table = QtColorTable(fColors, fPixelFormat == pf1bit ? 2 : 256);
        fImage.setColorTable(QList<QRgb>(table.begin(), table.end()));
    }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) throw EInvalidGraphic("このピクセル形式は使えません");
    if (format == fPixelFormat) return;
    Settle();
    // The colour table stays with the bitmap through true-colour formats, as its palette does.
    std::vector<TRGBQuad> newColors = fColors;
    if (IsPaletteFormat(format)) {
        size_t size = size_t(1) << PixelFormatBits(format);
        // A table too large for the new format is replaced, not cut: going from 256 colours to 4
        // bits gives the standard 16. A table that fits is kept.
        if (newColors.empty() || newColors.size() > size)
            newColors = StandardColorTable(PixelFormatBits(format));
    }
    QImage old = fImage;
    TPixelFormat oldFormat = fPixelFormat;
    // The old pixels are still indexes into the old table, while fColors is about to change.
    std::vector<TRGBQuad> oldColors = fColors;
    Reset(format, fWidth, fHeight);
    fColors = std::move(newColors);
    if (!old.isNull()) {
        // pf32bit and pfDevice differ in name only, so their rows are copied whole, fourth byte
        // included.
        bool sameLayout = PixelFormatBits(oldFormat) == 32 && PixelFormatBits(format) == 32;
        std::vector<uint32_t> line(static_cast<size_t>(fWidth));
        // Created after fColors has its final content, because the encoder refers to it rather
        // than copying it.
        RowEncoder encoder(format, fColors);
        for (int y = 0; y < fHeight; ++y) {
            if (sameLayout) {
                std::memcpy(fImage.scanLine(y), old.constScanLine(y), size_t(fWidth) * 4);
                continue;
            }
            const uint8_t* src = old.constScanLine(y);
            // Pixels pass through real colours even between two palette formats, so they are
            // matched by colour and not by index.
            for (int x = 0; x < fWidth; ++x) line[size_t(x)] = ReadPixel(oldFormat, src, x, oldColors);
            encoder.Encode(line.data(), fWidth, fImage.scanLine(y));
        }
    }
    SyncColorTable();
    Retarget();
    Changed();
}

void TBitmap::SetHandleType(TBitmapHandleType type) {
    if (type == HandleType()) return;
    // Leaving bmDDB gives pf32bit, which has the same layout as pfDevice, so no colour changes.
    // Going to bmDDB converts whatever format the bitmap has.
    SetPixelFormat(type == bmDDB ? pfDevice : pf32bit);
}

// One bit per pixel is not enough: the table must be exactly black, then white. The comparison
// includes rgbReserved, which SetColorTable clears for this to work.
bool TBitmap::Monochrome() const {
    return fPixelFormat == pf1bit && fColors.size() == 2 && fColors[0] == TRGBQuad{0, 0, 0, 0} &&
           fColors[1] == TRGBQuad{255, 255, 255, 0};
}

void TBitmap::SetMonochrome(bool value) {
    if (value == Monochrome()) return;
    if (value) {
        if (fPixelFormat != pf1bit) {
            fColors.clear();
            SetPixelFormat(pf1bit);
        }
        // A bitmap that already had 1 bit keeps its pixel indexes and only changes the two colours
        // they stand for.
        SetColorTable(StandardColorTable(1));
    } else {
        SetPixelFormat(pfDevice);
    }
}

TColor TBitmap::TransparentColor() const {
    TColor result;
    if (fTransparentColor == clDefault) {
        if (Monochrome())
            result = clWhite;
        else if (Empty())
            return TColor(-1);
        else
            result = Pixel(0, fHeight - 1);
    } else {
        result = ColorToRGB(fTransparentColor);
    }
    // Adds a marker bit in the top byte, so the result does not equal the plain colour. Users of
    // the value mask it with 0xFFFFFF, as ToImage does.
    return TColor(uint32_t(result) | 0x02000000u);
}

void TBitmap::SetTransparentColor(TColor value) {
    if (value == fTransparentColor) return;
    // Mode and colour always change together: clDefault means tmAuto, and any other value means
    // tmFixed.
    fTransparentMode = value == clDefault ? tmAuto : tmFixed;
    fTransparentColor = value;
    Changed();
}

// Works through SetTransparentColor to keep that pairing. Switching to tmFixed freezes the colour
// that tmAuto currently yields, so later changes to the bottom-left pixel no longer matter.
void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == fTransparentMode) return;
    if (value == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(TransparentColor());
}

uint8_t* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= fHeight) throw EInvalidGraphic("Scan line index out of range");
    Settle();
    // The caller may write through the pointer, so the working copy is only marked here and
    // rebuilt when the canvas next announces a change. Many row writes thus cost one rebuild.
    if (fCanvas && NeedsWorkingCopy()) fWorkStale = true;
    // If another QImage shares the pixels, as after Assign, Qt makes a private copy first, so
    // writing here does not alter the other bitmap.
    return fImage.scanLine(row);
}

const uint8_t* TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= fHeight) throw EInvalidGraphic("Scan line index out of range");
    // Reading needs settled pixels too, but it neither marks the working copy nor separates shared
    // storage.
    Settle();
    return fImage.constScanLine(row);
}

int TBitmap::BytesPerLine() const {
    return Empty() ? 0 : int(DIBRowBytes(fWidth, PixelFormatBits(fPixelFormat)));
}

void TBitmap::SetColorTable(const std::vector<TRGBQuad>& colors) {
    if (!IsPaletteFormat(fPixelFormat)) return;
    // The refresh below discards the working copy, so indexes painted on it must be stored first.
    Settle();
    size_t size = size_t(1) << PixelFormatBits(fPixelFormat);
    fColors.assign(colors.begin(), colors.begin() + std::min(colors.size(), size));
    for (auto& c : fColors) c.rgbReserved = 0;
    SyncColorTable();
    // Among the palette formats only pf4bit has a working copy. It carries its own Qt table, which
    // has to be rebuilt with the new colours.
    if (fCanvas && NeedsWorkingCopy()) RefreshWorkingCopy();
    Changed();
}

// True-colour formats answer a static empty table, so the returned reference is valid in either
// case while fColors keeps the hidden table for later.
const std::vector<TRGBQuad>& TBitmap::ColorTable() const {
    static const std::vector<TRGBQuad> none;
    return IsPaletteFormat(fPixelFormat) ? fColors : none;
}

std::vector<TPaletteEntry> TBitmap::Palette() const {
    std::vector<TPaletteEntry> entries;
    for (const auto& c : ColorTable()) entries.push_back(TPaletteEntry{c.rgbRed, c.rgbGreen, c.rgbBlue, 0});
    return entries;
}

void TBitmap::SetPalette(const std::vector<TPaletteEntry>& entries) {
    std::vector<TRGBQuad> colors;
    // Reorders from red-first entries to blue-first ones; peFlags is dropped.
    for (const auto& e : entries) colors.push_back(TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
    SetColorTable(colors);
}

TColor TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return clNone;
    Settle();
    uint32_t c = ReadPixel(fPixelFormat, fImage.constScanLine(y), x, fColors);
    // 0x00RRGGBB to 0x00BBGGRR
    return TColor(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// ------------------------------------------------------------------------------- painting

bool TBitmap::NeedsWorkingCopy() const {
    return fPixelFormat == pf4bit || fPixelFormat == pf15bit || fPixelFormat == pf16bit;
}

TCanvas* TBitmap::Canvas() {
    if (!fCanvas) {
        fCanvas = std::make_unique<TCanvas>();
        // Pixels written through ScanLine reach the working copy here, before the canvas paints
        // over outdated content. Capturing this is sound because the bitmap owns the canvas.
        fCanvas->OnChanging = [this](TObject*) {
            if (fWorkStale) RefreshWorkingCopy();
        };
        fCanvas->OnChange = [this](TObject*) {
            // Records that the copy is now ahead of the storage; Settle clears the flag when it
            // writes the painting back. Formats painted in place have nothing to bring back.
            if (NeedsWorkingCopy()) fWorkPainted = true;
            Changed();
        };
        Retarget();
    }
    return fCanvas.get();
}

// Rebuilds fWork from the storage. Painting that was not settled is lost, as the flags are simply
// cleared, so callers settle first or have just replaced the pixels. Requires an existing canvas.
void TBitmap::RefreshWorkingCopy() {
    fCanvas->ReleaseHandle();
    fWorkStale = false;
    fWorkPainted = false;
    if (Empty()) {
        fWork = QImage();
        return;
    }
    if (fPixelFormat == pf4bit) {
        QImage work(fWidth, fHeight, QImage::Format_Indexed8);
        std::vector<QRgb> table = QtColorTable(fColors, 16);
        work.setColorTable(QList<QRgb>(table.begin(), table.end()));
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* src = fImage.constScanLine(y);
            uint8_t* dst = work.scanLine(y);
            // Unpacks to one byte per pixel, which Qt can paint on; Settle packs the pixels again.
            for (int x = 0; x < fWidth; ++x) dst[x] = (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
        }
        // Assigned into the same member whose address Retarget gives the canvas, so that pointer
        // stays good across refreshes.
        fWork = work;
    } else {
        QImage work(fWidth, fHeight, QImage::Format_RGB32);
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* src = fImage.constScanLine(y);
            uint32_t* dst = reinterpret_cast<uint32_t*>(work.scanLine(y));
            // Qt expects the top byte of Format_RGB32 to be 0xFF; the DIB formats have no such
            // byte, and Settle strips it again.
            for (int x = 0; x < fWidth; ++x) dst[x] = 0xFF000000u | ReadPixel(fPixelFormat, src, x, fColors);
        }
        fWork = work;
    }
}

void TBitmap::Retarget() {
    if (!fCanvas) return;
    if (NeedsWorkingCopy()) {
        RefreshWorkingCopy();
        fCanvas->SetImage(&fWork);
    } else {
        // These formats are painted directly in the storage, so the copy is freed and its flags
        // must not linger for a later format.
        fWork = QImage();
        fWorkPainted = fWorkStale = false;
        fCanvas->SetImage(&fImage);
    }
}

// Const because reading methods need it as well; the images and flags it touches are mutable. It
// sends no OnChange, since the canvas reported the change when the painting was done.
void TBitmap::Settle() const {
    if (!fCanvas) return;
    fCanvas->ReleaseHandle();
    // Writes back only when there is painting, and only from a copy that matches the current size,
    // so the loops stay inside both images.
    if (!fWorkPainted || fWork.isNull() || fWork.size() != QSize(fWidth, fHeight)) return;
    fWorkPainted = false;
    if (fPixelFormat == pf4bit) {
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* src = fWork.constScanLine(y);
            uint8_t* dst = fImage.scanLine(y);
            for (int x = 0; x < fWidth; ++x) {
                uint8_t v = src[x] & 0x0F;
                dst[x >> 1] =
                    (x & 1) ? uint8_t((dst[x >> 1] & 0xF0) | v) : uint8_t((dst[x >> 1] & 0x0F) | (v << 4));
            }
        }
    } else {
        std::vector<uint32_t> line(static_cast<size_t>(fWidth));
        RowEncoder encoder(fPixelFormat, fColors);
        for (int y = 0; y < fHeight; ++y) {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(fWork.constScanLine(y));
            // The encoder caches by the whole value and expects 0x00RRGGBB, so the 0xFF top byte
            // goes. Colours that were not painted over survive the trip: a 5-bit 31 was widened to
            // 248 and shifts back to 31.
            for (int x = 0; x < fWidth; ++x) line[size_t(x)] = src[x] & 0xFFFFFF;
            encoder.Encode(line.data(), fWidth, fImage.scanLine(y));
        }
    }
}

// Returns the live member, not a snapshot: later edits show through the reference. A QImage copied
// from it keeps the present pixels.
const QImage& TBitmap::StorageImage() const {
    Settle();
    return fImage;
}

QImage TBitmap::ToImage() {
    if (Empty()) return QImage();
    Settle();
    QImage result;
    switch (fPixelFormat) {
    case pf32bit:
    case pfDevice:
        // A real copy, since the loop below sets the top bytes, which must not happen in the
        // storage.
        result = fImage.copy();
        for (int y = 0; y < fHeight; ++y) {
            uint32_t* p = reinterpret_cast<uint32_t*>(result.scanLine(y));
            for (int x = 0; x < fWidth; ++x) p[x] |= 0xFF000000u;
        }
        break;
    case pf1bit:
    case pf8bit:
    case pf15bit:
    case pf16bit:
    case pf24bit:
        result = fImage.convertToFormat(QImage::Format_RGB32);
        break;
    // Reached by pf4bit. Its storage is half-width packed bytes, which Qt would misread as single
    // pixels, so they are unpacked by hand.
    default: {
        result = QImage(fWidth, fHeight, QImage::Format_RGB32);
        for (int y = 0; y < fHeight; ++y) {
            const uint8_t* src = fImage.constScanLine(y);
            uint32_t* dst = reinterpret_cast<uint32_t*>(result.scanLine(y));
            for (int x = 0; x < fWidth; ++x) dst[x] = 0xFF000000u | ReadPixel(fPixelFormat, src, x, fColors);
        }
    }
    }
    if (Transparent()) {
        uint32_t key = uint32_t(TransparentColor()) & 0xFFFFFF;
        // Turns the TColor order 0x00BBGGRR into Qt's 0x00RRGGBB, so pure red goes from 0x0000FF
        // to 0xFF0000.
        uint32_t keyRgb = ((key & 0xFF) << 16) | (key & 0xFF00) | (key >> 16);
        result = result.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < fHeight; ++y) {
            uint32_t* p = reinterpret_cast<uint32_t*>(result.scanLine(y));
            for (int x = 0; x < fWidth; ++x) p[x] = (p[x] & 0xFFFFFF) == keyRgb ? 0 : (p[x] | 0xFF000000u);
        }
    }
    return result;
}

void TBitmap::AssignImage(const QImage& image) {
    if (image.isNull()) {
        // A null image empties the bitmap but leaves its pixel format as it was.
        Reset(fPixelFormat, 0, 0);
        Retarget();
        Changed();
        return;
    }
    CheckImageSize(image.width(), image.height());
    // Holds its own share of the pixels, so the argument may even be this bitmap's own
    // StorageImage, which Reset replaces below.
    QImage src = image;
    TPixelFormat format = pf32bit;
    std::vector<TRGBQuad> colors;
    if (src.format() == QImage::Format_Mono || src.format() == QImage::Format_MonoLSB) {
        // Brings MonoLSB pictures to the highest-bit-first order that ReadPixel expects.
        src = src.convertToFormat(QImage::Format_Mono);
        format = pf1bit;
    } else if (src.format() == QImage::Format_Indexed8 || src.format() == QImage::Format_Grayscale8) {
        src = src.convertToFormat(QImage::Format_Indexed8);
        format = pf8bit;
    } else {
        src = src.convertToFormat(QImage::Format_RGB32);
    }
    if (format != pf32bit) {
        for (QRgb c : src.colorTable())
            colors.push_back(TRGBQuad{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0});
        if (format == pf8bit && colors.empty()) colors = GrayColorTable();
    }
    Reset(format, src.width(), src.height());
    // Empty for 32-bit pictures, so a colour table from earlier does not survive this call.
    fColors = std::move(colors);
    size_t rowBytes = size_t(DIBRowBytes(fWidth, PixelFormatBits(format)));
    for (int y = 0; y < fHeight; ++y) {
        std::memcpy(fImage.scanLine(y), src.constScanLine(y), rowBytes);
        if (format == pf32bit) {
            uint8_t* row = fImage.scanLine(y);
            // Qt fills the fourth byte with 0xFF, while the storage keeps it zero as RowEncoder
            // does.
            for (int x = 0; x < fWidth; ++x) row[4 * x + 3] = 0;
        }
    }
    SyncColorTable();
    Retarget();
    Changed();
}

TDIBSection TBitmap::DIBSection() {
    TDIBSection section;
    Settle();
    section.Header.biWidth = fWidth;
    // A negative height marks a top-down DIB, matching Bits, which points at the top row.
    section.Header.biHeight = -fHeight;
    section.Header.biBitCount = uint16_t(PixelFormatBits(fPixelFormat));
    // Uncompressed 16-bit DIBs mean 5-5-5 by convention, so the 5-6-5 layout has to be declared as
    // bit fields; pf15bit needs no such mark.
    if (fPixelFormat == pf16bit) section.Header.biCompression = BI_BITFIELDS;
    section.Header.biSizeImage = uint32_t(int64_t(BytesPerLine()) * fHeight);
    section.Header.biClrUsed = uint32_t(ColorTable().size());
    section.ColorTable = ColorTable();
    if (!Empty()) {
        // Asking for writable bits separates shared storage first, so the pointer refers to pixels
        // of this bitmap alone. It goes stale when the image is replaced. An empty bitmap keeps a
        // null pointer and a zero stride.
        section.Bits = fImage.bits();
        section.Stride = int(fImage.bytesPerLine());
    }
    return section;
}

// ------------------------------------------------------------------------------- TGraphic

void TBitmap::Assign(TPersistent* persistent) {
    if (persistent != nullptr && dynamic_cast<TGraphic*>(persistent) == nullptr)
        return TGraphic::Assign(persistent);
    // The cast needs no check: the pointer is either null or was proved a TGraphic above.
    auto* source = static_cast<TGraphic*>(persistent);
    if (source == this) return;
    if (source == nullptr) {
        Reset(fPixelFormat, 0, 0);
        Retarget();
        Changed();
        return;
    }
    if (auto* other = dynamic_cast<TBitmap*>(source)) {
        // Both sides settle: the source so that its painting is included, this one so that its
        // canvas lets go of the pixels about to be replaced.
        other->Settle();
        Settle();
        // Shares the pixels until either bitmap writes to them. This is also what makes Equals
        // true right after an assignment.
        fImage = other->fImage;
        fPixelFormat = other->fPixelFormat;
        fWidth = other->fWidth;
        fHeight = other->fHeight;
        fColors = other->fColors;
        fTransparent = other->fTransparent;
        fTransparentMode = other->fTransparentMode;
        fTransparentColor = other->fTransparentColor;
        Retarget();
        Changed();
        return;
    }
    // Any other graphic is drawn into a 24-bit bitmap of its size over white.
    QImage image = source->ToImage();
    if (image.isNull()) {
        Reset(pf24bit, 0, 0);
        Retarget();
        Changed();
        return;
    }
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // Painting has to end before the image is shared by the assignment below.
        painter.end();
        image = flat;
    }
    AssignImage(image);
    // AssignImage yields 1, 8 or 32 bits, so this always converts, and listeners get a second
    // OnChange.
    SetPixelFormat(pf24bit);
}

bool TBitmap::Equals(TGraphic* other) {
    auto* bitmap = dynamic_cast<TBitmap*>(other);
    if (bitmap == nullptr) return false;
    if (bitmap == this) return true;
    Settle();
    bitmap->Settle();
    if (Empty() || bitmap->Empty()) return Empty() && bitmap->Empty();
    // Compares the identity of the storage, not the pixels: bitmaps filled separately with the
    // same picture are unequal. Taking a writable row gives the storage a new key, even if nothing
    // is written.
    return fImage.cacheKey() == bitmap->fImage.cacheKey();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    if (Empty()) return;
    if (fPixelFormat == pf24bit && !Transparent()) {
        // The storage itself, which block transfers convert exactly as ToImage would: its pixels
        // are shared rather than copied, and a canvas that keeps the picture scaled at the size
        // it is shown finds it again by the storage's cache key.
        Settle();
        DrawImageOnCanvas(canvas, rect, fImage);
        return;
    }
    // ToImage builds a new picture on each call, with transparent pixels already cleared.
    DrawImageOnCanvas(canvas, rect, ToImage());
}

void TBitmap::LoadFromStream(TStream* stream) {
    // Read into a temporary, so a stream that fails halfway leaves this bitmap untouched.
    TBitmap loaded;
    ReadBMP(stream, loaded);
    // Assign copies the transparency settings from its source, so the current ones are passed
    // through the temporary to survive the load.
    loaded.fTransparent = fTransparent;
    loaded.fTransparentMode = fTransparentMode;
    loaded.fTransparentColor = fTransparentColor;
    Assign(&loaded);
}

void TBitmap::SaveToStream(TStream* stream) {
    WriteBMP(stream, *this);
}

void TBitmap::ReadData(TStream* stream) {
    // The block becomes a stream of its own, from which the BMP reader takes the picture;
    // WriteData produces the matching form.
    auto block = ReadCountedBlock(stream);
    LoadFromStream(block.get());
}

void TBitmap::WriteData(TStream* stream) {
    WriteCountedBlock(stream, this);
}

} // namespace pemtrix
