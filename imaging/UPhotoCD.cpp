/*
 * Reads the three uncompressed base pictures at the front of a Photo CD image file and delivers
 * them as DIBs, BMP streams or bitmaps. TPCDImage keeps the needed bytes in memory along with the
 * chosen resolution, format and transform, and LoadImage decodes afresh from these on each call.
 * TPCDAccess wraps it and turns its result codes into exceptions or False. An image must be open
 * before its settings can be changed, and a successful open resets them. TPCDBitmap takes the same
 * path for Photo CD data but passes a stored BMP to the plain bitmap reader.
 */
#include "imaging/UPhotoCD.h"

#include "imaging/UDIB.h"
#include "platform/streaming/Classes.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pemtrix {

namespace {

constexpr size_t kSector = 2048;

// Where each base resolution lies: its first sector and size.
struct TBase {
    size_t Sector;
    int Width, Height;
    // One luma byte for each pixel and two chroma planes of a quarter of the size: 768 x 512 takes
    // 589,824 bytes.
    size_t Bytes() const { return size_t(Width) * Height * 3 / 2; }
    size_t End() const { return Sector * kSector + Bytes(); }
};
// The index is the resolution number and also the bit number in the availability mask; entry 0 is
// only a placeholder.
constexpr TBase kBases[4] = {{0, 0, 0}, {4, 192, 128}, {23, 384, 256}, {96, 768, 512}};

uint8_t Clamp(double v) {
    // Limited before the conversion, as a value outside 0 to 255 would not fit the byte.
    return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Photo YCC to RGB: the luma and chroma scales of the format, then the range 0..346 brought to 0..255.
void YccToRgb(int y, int c1, int c2, uint8_t rgb[3]) {
    // With c1 = 156 and c2 = 137 both chroma terms vanish and the result is grey: y = 100 gives
    // 100 in all three channels, and y = 255 gives 255.3, cut to 255.
    const double L = 1.3584 * y, C1 = 2.2179 * (c1 - 156), C2 = 1.8215 * (c2 - 137);
    constexpr double scale = 255.0 / 346.0;
    rgb[0] = Clamp((L + C2) * scale);
    rgb[1] = Clamp((L - 0.194 * C1 - 0.509 * C2) * scale);
    rgb[2] = Clamp((L + C1) * scale);
}

// The 256-colour table: the 6 x 6 x 6 cube, then 40 greys between its levels.
std::vector<TRGBQuad> PaletteTable() {
    std::vector<TRGBQuad> t;
    // Red is the outermost loop, so a cube colour has index 36r + 6g + b. NearestIndex computes
    // its index in the same order; change both together.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                t.push_back(TRGBQuad{uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 0});
    for (int k = 1; k <= 40; ++k) {
        // Rounded steps of 255 / 41, from 6 to 249. Black and white are left out, since the cube
        // has them.
        const uint8_t v = uint8_t((k * 255 + 20) / 41);
        t.push_back(TRGBQuad{v, v, v, 0});
    }
    return t;
}

// The nearest entry of that table: the nearest cube colour (each channel rounded) or the nearest
// grey, whichever lies closer.
uint8_t NearestIndex(const uint8_t rgb[3], const std::vector<TRGBQuad>& table) {
    int cube = 0, dc = 0;
    for (int c = 0; c < 3; ++c) {
        // Rounds to the nearest of the six levels 51 apart: 127 gives level 2 (102), 128 gives
        // level 3 (153).
        const int level = (rgb[c] * 5 + 127) / 255;
        cube = cube * 6 + level;
        dc += (rgb[c] - level * 51) * (rgb[c] - level * 51);
    }
    const int mean = (rgb[0] + rgb[1] + rgb[2] + 1) / 3;
    int grey = 216, dg = 1 << 30;
    for (int k = 216; k < 256; ++k) {
        const int v = table[size_t(k)].rgbRed;
        int d = 0;
        for (int c = 0; c < 3; ++c) d += (rgb[c] - v) * (rgb[c] - v);
        if (d < dg) {
            dg = d;
            grey = k;
        }
        // The greys rise with k, and the distance to a grey grows with its distance from the mean,
        // so no grey after the first one above the mean can be nearer.
        if (v > mean) break;
    }
    // A tie goes to the cube. For (128, 128, 128) the cube offers 153 at distance 3 x 25 x 25 =
    // 1875 and the greys offer 131 at 27, so the answer is index 236.
    return uint8_t(dg < dc ? grey : cube);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (8 * k));
}
uint32_t Get32(const uint8_t* p) {
    // The top byte is made unsigned before the shift, because 0x80 and above would not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

} // namespace

size_t PCDBytesNeeded() {
    // The largest picture also lies last, so its end, 196,608 + 589,824 = 786,432 bytes, covers
    // the other two.
    return kBases[3].End();
}

// ---- the reader ---------------------------------------------------------------------------------

uint16_t TPCDImage::Open(const std::string& fileName) {
    Close();
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) return pcdCannotOpen;
    const QByteArray bytes = file.read(qint64(PCDBytesNeeded()));
    return OpenBytes(bytes.toStdString());
}

uint16_t TPCDImage::OpenBytes(std::string bytes) {
    // Closing first means that a failed open leaves no image open, not the previous one.
    Close();
    if (bytes.size() > PCDBytesNeeded()) bytes.resize(PCDBytesNeeded());
    // The length is tested first, since compare throws when its start lies past the end of the
    // string. kPCDHeadBytes must also reach beyond offset 0xE02, which is read below.
    if (bytes.size() < kPCDHeadBytes || bytes.compare(kSector, 7, "PCD_IPI") != 0) return pcdNotPhotoCD;
    // A file cut short keeps the resolutions that are complete. The pictures end at 45,056,
    // 194,560 and 786,432 bytes, so 200,000 bytes give resolutions 1 and 2, a mask of 6.
    uint32_t available = 0;
    for (int r = 1; r <= 3; ++r)
        if (kBases[r].End() <= bytes.size()) available |= 1u << r;
    if (!available) return pcdNotPhotoCD;
    // The quarter turns the picture needs to stand upright, as the pack stores them.
    static const int kUpright[4] = {0, 4, 3, 7};
    // In the terms of LoadImage, 4 is a quarter turn counterclockwise, 3 a half turn (both flips)
    // and 7 a quarter turn clockwise.
    fStoredTransform = kUpright[uint8_t(bytes[0xE02]) & 3];
    fData = std::move(bytes);
    fResolutions = available;
    fOpen = true;
    fTransform = fStoredTransform;
    fFormat = kPCDFormatRGB;
    // Starts at the lowest resolution present; the mask is not zero here, so the search ends.
    fResolution = 1;
    while (!(fResolutions & (1u << fResolution))) ++fResolution;
    return pcdOK;
}

void TPCDImage::Close() {
    fOpen = false;
    fData.clear();
    fResolutions = 0;
}

uint16_t TPCDImage::SetFormat(int format) {
    if (!fOpen) return pcdNotOpen;
    if (format != kPCDFormatGrey && format != kPCDFormatRGB && format != kPCDFormatPalette)
        return pcdBadValue;
    fFormat = format;
    return pcdOK;
}

uint16_t TPCDImage::SetResolution(int resolution) {
    if (!fOpen) return pcdNotOpen;
    if (resolution < 1 || resolution > 3) return pcdBadValue;
    // A valid number can still be missing from a file that was cut short, which has its own result
    // code.
    if (!(fResolutions & (1u << resolution))) return pcdNotAvailable;
    fResolution = resolution;
    return pcdOK;
}

uint16_t TPCDImage::SetTransform(int transform) {
    if (!fOpen) return pcdNotOpen;
    if (transform < 0 || transform > kPCDTransformMax) return pcdBadValue;
    fTransform = transform;
    return pcdOK;
}

uint16_t TPCDImage::LoadImage(std::vector<uint8_t>& dib) const {
    // Emptied first, so that a failed call does not leave an earlier picture in the buffer.
    dib.clear();
    if (!fOpen) return pcdNotOpen;
    const TBase& base = kBases[fResolution];
    // Open only keeps resolutions whose rows lie inside the file.
    if (base.End() > fData.size()) return pcdNotAvailable;
    const auto* src = reinterpret_cast<const uint8_t*>(fData.data()) + base.Sector * kSector;
    const int w = base.Width, h = base.Height;
    const bool turn = fTransform & 4;
    const int outW = turn ? h : w, outH = turn ? w : h;
    const int bits = fFormat == kPCDFormatRGB ? 24 : 8;
    const std::vector<TRGBQuad> table = fFormat == kPCDFormatPalette ? PaletteTable()
                                        : fFormat == kPCDFormatGrey  ? std::vector<TRGBQuad>(256)
                                                                     : std::vector<TRGBQuad>();
    std::vector<TRGBQuad> colours = table;
    if (fFormat == kPCDFormatGrey)
        for (int i = 0; i < 256; ++i) colours[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    const int64_t rowBytes = DIBRowBytes(outW, bits);
    const size_t head = NewPackedDIB(dib, outW, outH, bits, colours, uint32_t(colours.size()));
    uint8_t* bitsOut = dib.data() + head;
    // Rows are stored in pairs: two luma rows of w bytes, then half a row of each chroma plane.
    // With w = 768, row 5 belongs to pair 2 at offset 4608; its luma starts at 5376 and the chroma
    // rows at 6144 and 6528.
    const size_t pairBytes = size_t(w) * 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* pair = src + size_t(y / 2) * pairBytes;
        const uint8_t* luma = pair + size_t(y % 2) * size_t(w);
        const uint8_t* c1 = pair + 2 * size_t(w);
        const uint8_t* c2 = c1 + size_t(w) / 2;
        for (int x = 0; x < w; ++x) {
            // Turned first (the top row becomes the left column, read bottom up), then mirrored.
            int ox = turn ? y : x, oy = turn ? w - 1 - x : y;
            // Both flips work on output coordinates, after the turn, and so use the output's
            // height and width.
            if (fTransform & 1) oy = outH - 1 - oy;
            if (fTransform & 2) ox = outW - 1 - ox;
            // The DIB is stored bottom up: output row 0 is the last row in memory.
            uint8_t* row = bitsOut + int64_t(outH - 1 - oy) * rowBytes;
            if (fFormat == kPCDFormatGrey) {
                // The luma scale of YccToRgb without its chroma terms, so grey output does not
                // read the chroma planes.
                row[ox] = Clamp(1.3584 * luma[x] * 255.0 / 346.0);
                continue;
            }
            uint8_t rgb[3];
            // One chroma sample serves a block of 2 x 2 pixels: x is halved here, and both rows of
            // a pair share the chroma rows.
            YccToRgb(luma[x], c1[x / 2], c2[x / 2], rgb);
            if (bits == 24) {
                row[3 * ox] = rgb[2];
                row[3 * ox + 1] = rgb[1];
                row[3 * ox + 2] = rgb[0];
            } else {
                row[ox] = NearestIndex(rgb, table);
            }
        }
    }
    return pcdOK;
}

// ---- the access object --------------------------------------------------------------------------

namespace {
std::string Message(const char* pattern, int value) {
    std::string s = pattern;
    // The pattern must contain "%d"; without it replace would throw for a position out of range.
    const size_t at = s.find("%d");
    return s.replace(at, 2, std::to_string(value));
}
} // namespace

bool TPCDAccess::Opened() {
    // Common end of both ways to open. The reader's code stays in fResult when the answer is
    // False.
    if (fResult != pcdOK) return false;
    // The lowest resolution the image holds, full colour (no screen here has 8 bits or fewer).
    int lowest = 0;
    while (lowest < 9 && !IsResolutionAvailable(lowest)) ++lowest;
    fImage.SetResolution(lowest);
    fImage.SetFormat(kPCDFormatRGB);
    return true;
}

bool TPCDAccess::Open(const std::string& fileName) {
    if (!Close()) return false;
    fResult = fImage.Open(fileName);
    return Opened();
}

bool TPCDAccess::OpenBytes(std::string bytes) {
    if (!Close()) return false;
    fResult = fImage.OpenBytes(std::move(bytes));
    return Opened();
}

bool TPCDAccess::Close() {
    fImage.Close();
    return true;
}

int TPCDAccess::GetFormat() {
    if (!IsOpen()) throw EPCDError(Message("cannot get Format from PCD(%d)", pcdNotOpen));
    return fImage.Format();
}

void TPCDAccess::SetFormat(int format) {
    if ((fResult = fImage.SetFormat(format)) != pcdOK)
        throw EPCDError(Message("cannot set Format from PCD(%d)", fResult));
}

int TPCDAccess::GetResolution() {
    if (!IsOpen()) throw EPCDError(Message("cannot get Resolution from PCD(%d)", pcdNotOpen));
    return fImage.Resolution();
}

void TPCDAccess::SetResolution(int resolution) {
    // Closing clears the mask of resolutions, so a closed image is refused here already and not by
    // the reader below.
    if (!IsResolutionAvailable(resolution))
        throw EPCDError(Message("cannot support specified Resolution(%d)", resolution));
    if ((fResult = fImage.SetResolution(resolution)) != pcdOK)
        throw EPCDError(Message("cannot set Resolution from PCD(%d)", fResult));
}

int TPCDAccess::GetTransform() {
    if (!IsOpen()) throw EPCDError(Message("cannot get Transform from PCD(%d)", pcdNotOpen));
    return fImage.Transform();
}

void TPCDAccess::SetTransform(int transform) {
    if ((fResult = fImage.SetTransform(transform)) != pcdOK)
        throw EPCDError(Message("cannot set Transform to PCD(%d)", fResult));
}

bool TPCDAccess::IsResolutionAvailable(int resolution) const {
    // The range test comes first because a shift by a negative count or by 32 and more is
    // undefined.
    return resolution >= 0 && resolution < 32 && (fImage.Resolutions() & (1u << resolution));
}

bool TPCDAccess::LoadDIB(TStream* stream) {
    std::vector<uint8_t> dib;
    if ((fResult = fImage.LoadImage(dib)) != pcdOK) return false;
    WritePackedDIBAsBMP(std::move(dib), stream);
    return true;
}

bool TPCDAccess::LoadBitmap(TBitmap& bitmap) {
    TMemoryStream stream;
    if (!LoadDIB(&stream)) return false;
    // Writing left the position at the end of the stream.
    stream.SetPosition(0);
    // Qualified so that no override runs: TPCDBitmap overrides this reader and itself calls
    // LoadBitmap.
    bitmap.TBitmap::LoadFromStream(&stream);
    return true;
}

// Tracks two lengths: bitsStart is where the pixels begin in the DIB, and written is how much of
// the header and table goes into the file. They differ when a table is left out. The DIB is taken
// by value because its header may be changed.
void WritePackedDIBAsBMP(std::vector<uint8_t> dib, TStream* stream) {
    if (dib.size() < 12) throw EPCDError("invalid DIB");
    const uint32_t headerSize = Get32(dib.data());
    uint64_t tableBytes = 0;
    uint64_t written = 0;
    if (headerSize == 12) {
        const int bits = dib[10] | dib[11] << 8;
        // The 12-byte header goes with table entries of 3 bytes, so 8 bits a pixel means 768
        // bytes.
        tableBytes = 3 * uint64_t(bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0);
        written = 12 + tableBytes;
    } else if (headerSize == 40 && dib.size() >= 40) {
        const int bits = dib[14] | dib[15] << 8;
        const uint32_t used = Get32(dib.data() + 32);
        if (used) {
            tableBytes = 4 * uint64_t(used);
            // Above 8 bits the pixels do not index the table, so it is dropped and its count set
            // to 0 to match. With 24 bits and 16 entries the pixels are taken from offset 104 of
            // the DIB and land at 54 in the file.
            if (bits > 8) {
                Put32(dib, 32, 0);
                written = 40;
            } else {
                written = 40 + tableBytes;
            }
        } else {
            // A count of 0 stands for the full table of the depth, 1024 bytes at 8 bits.
            tableBytes = 4 * uint64_t(bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0);
            written = 40 + tableBytes;
        }
    } else {
        throw EPCDError("invalid DIB");
    }
    const uint64_t bitsStart = headerSize + tableBytes;
    // The sums are 64-bit, so a huge entry count cannot wrap round. The test must precede the
    // subtraction, which would otherwise go below zero.
    if (bitsStart > dib.size()) throw EPCDError("invalid DIB");
    const uint64_t bitsBytes = dib.size() - bitsStart;
    uint8_t file[14] = {'B', 'M'};
    const uint64_t size = 14 + written + bitsBytes;
    // Little-endian file size at offset 2 and pixel offset at 10; the bytes between them stay 0.
    for (int k = 0; k < 4; ++k) {
        file[2 + k] = uint8_t(size >> (8 * k));
        file[10 + k] = uint8_t((14 + written) >> (8 * k));
    }
    stream->WriteBuffer(file, 14);
    stream->WriteBuffer(dib.data(), int64_t(written));
    stream->WriteBuffer(dib.data() + bitsStart, int64_t(bitsBytes));
}

// ---- the picture class --------------------------------------------------------------------------

void TPCDBitmap::LoadFromStream(TStream* stream) {
    const int64_t start = stream->Position();
    char magic[2] = {};
    const int64_t got = stream->Read(magic, 2);
    // The two bytes were only a peek; both readers need the stream at its start.
    stream->SetPosition(start);
    // Bitmap data of a stored picture of this class.
    if (got == 2 && magic[0] == 'B' && magic[1] == 'M') {
        TBitmap::LoadFromStream(stream);
        return;
    }
    const int64_t available = std::max<int64_t>(0, stream->Size() - start);
    std::string bytes(size_t(std::min<int64_t>(available, int64_t(PCDBytesNeeded()))), '\0');
    // Cut to what was really read, so that zero filler does not count as picture data when
    // OpenBytes works out the resolutions.
    bytes.resize(size_t(stream->Read(bytes.data(), int64_t(bytes.size()))));
    TPCDAccess access;
    // Data that does not open leaves the bitmap as it was, without an exception from here.
    if (access.OpenBytes(std::move(bytes))) access.LoadBitmap(*this);
}

} // namespace pemtrix
