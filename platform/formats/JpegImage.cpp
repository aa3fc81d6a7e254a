/*
 * Reads and writes JPEG data through libjpeg and wraps it in a graphic that can hold the
 * compressed file, a bitmap, or both. The Raw functions are the ones that call the codec: they
 * return false with a message in ErrorManager, and ReadJPEGHeader, DecodeJPEG and EncodeJPEG turn
 * that into exceptions. In the graphic, fBitmapIsSource tells which form counts. While it is
 * false, a bitmap beside fData is a decoded cache that can be dropped and made again; while it is
 * true, the bitmap is the picture and is compressed only when the file form is needed.
 */
#include "platform/formats/JpegImage.h"

#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DecodeControl.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace pemtrix {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// setjmp of the call that is running. No C++ object with a destructor lives in those frames.
struct ErrorManager {
    // Must stay the first member: libjpeg only knows this part, and the handlers cast its address
    // back to ErrorManager.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, while the codec's state is still there. The setjmp
// then returns 1, and its function destroys the codec object and returns false.
void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Drops warnings and trace messages, which libjpeg would otherwise print to stderr. Warnings do
// not stop the decoding.
void QuietMessage(j_common_ptr, int) {}

// Progressive files with thousands of scans take very long to decode; no real file has that many.
constexpr int kMaxScans = 1000;

struct ProgressGuard {
    jpeg_progress_mgr pub;
};

// Called by libjpeg during long work, including the reading of scans before the first row is
// delivered. It leaves by longjmp, so it may only be installed while the setjmp frame of RawDecode
// is active.
void ProgressMonitor(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        // A cancelled decode also stops while the scans of a progressive file are read.
        const bool cancelled = DecodeCancelled();
        // Scan 1000 still passes and 1001 stops the decoding. If both conditions hold, the cancel
        // message is the one reported.
        if (d->input_scan_number > kMaxScans || cancelled) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "%s",
                          cancelled ? kDecodeCancelledMessage : "too many scans");
            longjmp(err->jump, 1);
        }
    }
}

// The two handlers are set after jpeg_std_error, which fills in all the function pointers and
// would overwrite them.
void InitError(ErrorManager& err) {
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = QuietMessage;
}

// Called only outside the Raw functions, so the exception does not pass through libjpeg's C frames
// or skip the destroy calls.
[[noreturn]] void Fail(const char* message) {
    throw EInvalidGraphic(std::string("JPEG エラー: ") + message);
}

// What the decoder needs from the C++ side, called between setjmp and the end of decoding. These
// never throw; a failure is reported by a null row.
struct DecodeTarget {
    TBitmap* bitmap = nullptr;
    bool gray = false;
    bool cmyk = false;
    // True when the file stores ink values the other way round, with 255 for no ink.
    bool invertedCmyk = false;
    // Kept here and not as a local of RawDecode, where a longjmp would skip its destructor.
    std::vector<uint8_t> cmykRow;
    std::string error;

    // Catches the exceptions of the size check and the allocation, because one that escaped
    // through RawDecode would leave the codec object undestroyed. RawDecode copies the text from
    // error into its own message.
    bool Allocate(int width, int height, bool grayOut) noexcept {
        try {
            CheckImageSize(width, height);
            // Every row is written by the decoder (or the bitmap is emptied when decoding fails).
            if (grayOut)
                bitmap->NewImageForOverwrite(pf8bit, width, height, GrayColorTable());
            else
                bitmap->NewImageForOverwrite(pf24bit, width, height);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
};

// Header only: fills width, height, grey. False with a message on error.
bool RawHeader(const uint8_t* data, size_t size, int* width, int* height, bool* gray, ErrorManager& err) {
    jpeg_decompress_struct cinfo;
    cinfo.err = &err.pub;
    // Set before the codec object is created, since creating it can already report an error.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The bytes are not copied, so data must stay valid until the object is destroyed.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // TRUE makes a file that has only tables and no image an error. The size read here is that of
    // the file, before any scaling.
    jpeg_read_header(&cinfo, TRUE);
    *width = int(cinfo.image_width);
    *height = int(cinfo.image_height);
    *gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes into target->bitmap in a fixed order: header, size limit, options, output size,
// allocation, rows. Each way out destroys the codec object, and each failure leaves its text in
// err.message.
bool RawDecode(const uint8_t* data, size_t size, const TJPEGDecodeOptions* options, DecodeTarget* target,
               ErrorManager& err) {
    jpeg_decompress_struct cinfo;
    ProgressGuard progress;
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.pub.progress_monitor = ProgressMonitor;
    // Has to follow jpeg_create_decompress, which zeroes the structure except for the error
    // manager and client data.
    cinfo.progress = &progress.pub;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    // The whole picture's coefficients may be held (progressive files), so the full size counts.
    int64_t full = int64_t(cinfo.image_width) * cinfo.image_height;
    // The limit applies before scaling: 20000 x 20000 at 1/8 gives only 2500 x 2500, yet it counts
    // as 400 million pixels.
    if (full > ImagePixelLimit()) {
        std::snprintf(err.message, sizeof err.message, "picture too large (%u x %u)", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(options->ScaleDenominator);
    // The slower, more exact transform needs smoothing on and the fast option off.
    cinfo.dct_method = (options->Smooth && !options->FastDCT) ? JDCT_ISLOW : JDCT_IFAST;
    cinfo.do_fancy_upsampling = options->Smooth ? TRUE : FALSE;
    cinfo.do_block_smoothing = options->Smooth ? TRUE : FALSE;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so both kinds come out as CMYK and are
    // converted in the row loop.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool grayOut = options->Grayscale || cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // CMYK wins over the greyscale option, as libjpeg has no such conversion: a CMYK file decodes
    // to 24-bit colour even with Grayscale set. JCS_EXT_BGR gives the byte order of the bitmap's
    // rows, so they can be filled directly.
    if (grayOut && !cmyk)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_EXT_BGR;
    target->cmyk = cmyk;
    // Files with an Adobe marker are taken to hold inverted ink values.
    target->invertedCmyk = cmyk && cinfo.saw_Adobe_marker;
    target->gray = grayOut && !cmyk;

    // Works out the scaled size from the options above. It must run after they are set and before
    // the bitmap is allocated.
    jpeg_calc_output_dimensions(&cinfo);
    if (!target->Allocate(int(cinfo.output_width), int(cinfo.output_height), target->gray)) {
        std::snprintf(err.message, sizeof err.message, "%s", target->error.c_str());
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // For a progressive file this call reads all the scans, with ProgressMonitor watching, before
    // the first row can be fetched.
    jpeg_start_decompress(&cinfo);
    TBitmap* bitmap = target->bitmap;
    const int width = int(cinfo.output_width);
    if (cmyk) target->cmykRow.resize(size_t(width) * 4);
    // libjpeg advances output_scanline itself, by as many rows as it delivered.
    while (cinfo.output_scanline < cinfo.output_height) {
        // Checked once per batch of rows; DecodeJPEG empties the partly filled bitmap afterwards.
        if (DecodeCancelled()) {
            std::snprintf(err.message, sizeof err.message, "%s", kDecodeCancelledMessage);
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        int y = int(cinfo.output_scanline);
        if (!cmyk) {
            // Several rows per call where the bitmap's rows lie one after the other.
            JSAMPROW rows[16];
            int n = 0;
            for (; n < 16 && y + n < int(cinfo.output_height); ++n) rows[n] = bitmap->ScanLine(y + n);
            // May deliver fewer rows than offered, so the next pass starts again from
            // output_scanline. With 20 rows, the first pass offers 16 and, if all were filled, the
            // second offers 4.
            jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
            continue;
        }
        JSAMPROW line = target->cmykRow.data();
        jpeg_read_scanlines(&cinfo, &line, 1);
        uint8_t* row = bitmap->ScanLine(y);
        const uint8_t* s = target->cmykRow.data();
        for (int x = 0; x < width; ++x, s += 4) {
            unsigned c = s[0], m = s[1], yy = s[2], k = s[3];
            // After this step 255 means no ink for both kinds of file, so one formula serves them.
            if (!target->invertedCmyk) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            // Each colour is the light left by its ink, dimmed by black: c = 200 and k = 128 give
            // 200 * 128 / 255 = 100. Red comes from cyan, green from magenta and blue from yellow,
            // stored in the order blue, green, red.
            row[3 * x + 2] = uint8_t(c * k / 255);
            row[3 * x + 1] = uint8_t(m * k / 255);
            row[3 * x] = uint8_t(yy * k / 255);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Encodes rows of BGR (or grey) pixels; the output buffer is malloc'd by libjpeg.
struct EncodeSource {
    TBitmap* bitmap;
    bool gray;
};

bool RawEncode(const EncodeSource* source, int quality, bool grayscale, bool progressive, unsigned char** out,
               unsigned long* outSize, ErrorManager& err) {
    jpeg_compress_struct cinfo;
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The caller passes a null pointer and size 0, which makes libjpeg allocate the buffer and
    // enlarge it as needed.
    jpeg_mem_dest(&cinfo, out, outSize);
    TBitmap* bitmap = source->bitmap;
    cinfo.image_width = JDIMENSION(bitmap->Width());
    cinfo.image_height = JDIMENSION(bitmap->Height());
    cinfo.input_components = source->gray ? 1 : 3;
    cinfo.in_color_space = source->gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Picks its defaults from in_color_space, so that must be set before; the calls below then
    // change single settings.
    jpeg_set_defaults(&cinfo);
    // Colour rows still go in as BGR, and only their brightness is stored.
    if (grayscale && !source->gray) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Builds its scan script from the colour components, so it must follow the choice of colour
    // space.
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = bitmap->ScanLine(int(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// True only if entry i is the grey (i, i, i) for all 256 entries. The pixel bytes are then
// brightness values and can go to the encoder as they are; an inverted or shorter grey table does
// not qualify.
bool IsGrayTable(const std::vector<TRGBQuad>& colors) {
    if (colors.size() != 256) return false;
    for (size_t i = 0; i < 256; ++i)
        if (colors[i].rgbRed != i || colors[i].rgbGreen != i || colors[i].rgbBlue != i) return false;
    return true;
}

} // namespace

// Reads the header without decoding pixels. The output arguments are set only on success.
void ReadJPEGHeader(const uint8_t* data, size_t size, int& width, int& height, bool& gray) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) Fail("JPEG のデータではありません");
    ErrorManager err;
    InitError(err);
    int w = 0, h = 0;
    bool g = false;
    if (!RawHeader(data, size, &w, &h, &g, err)) Fail(err.message);
    width = w;
    height = h;
    gray = g;
}

void DecodeJPEG(const uint8_t* data, size_t size, const TJPEGDecodeOptions& options, TBitmap& bitmap) {
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) Fail("JPEG のデータではありません");
    int d = options.ScaleDenominator;
    // Checked before the bitmap is touched, so a wrong scale leaves it as it was.
    if (d != 1 && d != 2 && d != 4 && d != 8) throw EInvalidOperation("JPEG scale must be 1, 2, 4 or 8");
    ErrorManager err;
    InitError(err);
    DecodeTarget target;
    target.bitmap = &bitmap;
    if (!RawDecode(data, size, &options, &target, err)) {
        // Allocate does not clear the pixels, so after a failure some rows could hold leftover
        // memory. The caller gets an empty bitmap instead.
        bitmap.NewImage(pf24bit, 0, 0);
        Fail(err.message);
    }
}

// The bitmap passed in is not converted itself. Unless it is 24-bit or has the plain grey table, a
// 24-bit copy is encoded in its place.
std::vector<uint8_t> EncodeJPEG(TBitmap& bitmap, int quality, bool grayscale, bool progressive) {
    if (bitmap.Empty()) throw EInvalidGraphic("JPEG エラー: 空の画像は圧縮できません");
    TBitmap converted;
    TBitmap* source = &bitmap;
    // With the plain grey table a one-component file is written even if grayscale is false.
    bool gray = bitmap.PixelFormat() == pf8bit && IsGrayTable(bitmap.ColorTable());
    if (bitmap.PixelFormat() != pf24bit && !gray) {
        converted.Assign(&bitmap);
        converted.SetTransparent(false);
        converted.SetPixelFormat(pf24bit);
        source = &converted;
    }
    ErrorManager err;
    InitError(err);
    EncodeSource src{source, gray};
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    bool ok = RawEncode(&src, quality < 1 ? 1 : (quality > 100 ? 100 : quality), grayscale, progressive, &out,
                        &outSize, err);
    std::vector<uint8_t> result;
    if (ok) result.assign(out, out + outSize);
    std::free(out);
    if (!ok) Fail(err.message);
    return result;
}

// ------------------------------------------------------------------------------- TPlatformJPEGImage

TPlatformJPEGImage::TPlatformJPEGImage() = default;
TPlatformJPEGImage::~TPlatformJPEGImage() = default;

// Either form is enough: compressed data alone counts as a picture before anything is decoded.
bool TPlatformJPEGImage::Empty() const {
    return fData.empty() && (!fBitmap || fBitmap->Empty());
}

int TPlatformJPEGImage::Width() const {
    // Without a source bitmap the size comes from the header, so asking for it does not start a
    // decode.
    if (fBitmap && (fBitmapIsSource || fData.empty())) return fBitmap->Width();
    int d = ScaleDenominator();
    // Rounds up as libjpeg does when scaling: 1001 pixels at half size give (1001 + 1) / 2 = 501.
    return (fFullWidth + d - 1) / d;
}

int TPlatformJPEGImage::Height() const {
    if (fBitmap && (fBitmapIsSource || fData.empty())) return fBitmap->Height();
    int d = ScaleDenominator();
    return (fFullHeight + d - 1) / d;
}

// Drops the bitmap only when it can be decoded again. A source bitmap is the picture itself and
// stays.
void TPlatformJPEGImage::Invalidate() {
    if (!fBitmapIsSource) fBitmap.reset();
}

void TPlatformJPEGImage::SetScale(TJPEGScale value) {
    // Setting the same value again costs no new decode and sends no change notice.
    if (value == fScale) return;
    fScale = value;
    // Comes before Changed, so that a handler which draws at once does not get the bitmap of the
    // old scale.
    Invalidate();
    Changed();
}

void TPlatformJPEGImage::SetPixelFormat(TJPEGPixelFormat value) {
    if (value == fPixelFormat) return;
    fPixelFormat = value;
    Invalidate();
    Changed();
}

void TPlatformJPEGImage::SetGrayscale(bool value) {
    if (value == fGrayscale) return;
    fGrayscale = value;
    Invalidate();
    Changed();
}

void TPlatformJPEGImage::SetPerformance(TJPEGPerformance value) {
    if (value == fPerformance) return;
    fPerformance = value;
    Invalidate();
    Changed();
}

void TPlatformJPEGImage::SetSmoothing(bool value) {
    if (value == fSmoothing) return;
    fSmoothing = value;
    Invalidate();
    Changed();
}

// Clamps to 1..100, so 0 becomes 1 and 150 becomes 100. The value is used by the next Compress;
// data already compressed stays as it is, which is why nothing is invalidated here.
void TPlatformJPEGImage::SetCompressionQuality(int value) {
    fQuality = value < 1 ? 1 : (value > 100 ? 100 : value);
}

void TPlatformJPEGImage::SetData(std::vector<uint8_t> data) {
    int w = 0, h = 0;
    bool gray = false;
    // Throws on a bad header before any field changes, so the previous picture survives. Changed
    // is left to the caller.
    ReadJPEGHeader(data.data(), data.size(), w, h, gray);
    fData = std::move(data);
    fFullWidth = w;
    fFullHeight = h;
    fGrayFile = gray;
    fBitmap.reset();
    fBitmapIsSource = false;
}

// Decodes on first use and keeps the result until a setting or the data changes. The bitmap is
// stored only after DecodeJPEG succeeds, so after an error the next call tries again.
void TPlatformJPEGImage::DIBNeeded() {
    if (fBitmap || fData.empty()) return;
    auto bitmap = std::make_unique<TBitmap>();
    TJPEGDecodeOptions options;
    options.ScaleDenominator = ScaleDenominator();
    options.Grayscale = fGrayscale;
    options.Smooth = fSmoothing;
    options.FastDCT = fPerformance == jpBestSpeed;
    DecodeJPEG(fData.data(), fData.size(), options, *bitmap);
    fBitmap = std::move(bitmap);
}

// Never returns null: without data it creates an empty bitmap that can be drawn into. The graphic
// keeps ownership, and the pointer goes stale once the bitmap is replaced or dropped.
TBitmap* TPlatformJPEGImage::Bitmap() {
    DIBNeeded();
    if (!fBitmap) fBitmap = std::make_unique<TBitmap>();
    return fBitmap.get();
}

void TPlatformJPEGImage::Compress() {
    if (!fBitmap || fBitmap->Empty()) return;
    std::vector<uint8_t> data = EncodeJPEG(*fBitmap, fQuality, fGrayscale, fProgressive);
    // Moved aside because SetData resets fBitmap. This happens after encoding, so an encoder error
    // leaves the bitmap in place.
    std::unique_ptr<TBitmap> keep = std::move(fBitmap);
    SetData(std::move(data));
    // The bitmap stays as the decoded form when it is at full scale.
    if (fScale == jsFullSize) fBitmap = std::move(keep);
}

void TPlatformJPEGImage::JPEGNeeded() {
    // The second condition covers a bitmap that Bitmap() created empty and that was filled later,
    // where fBitmapIsSource is still false.
    if (fBitmapIsSource || (fData.empty() && fBitmap)) Compress();
}

void TPlatformJPEGImage::Draw(TCanvas* canvas, const TRect& rect) {
    // The first draw decodes the data, so errors beyond the header can surface here and not at
    // loading.
    TBitmap* bitmap = Bitmap();
    if (!bitmap->Empty()) bitmap->Draw(canvas, rect);
}

void TPlatformJPEGImage::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> data = ReadRestOfStream(stream);
    SetData(std::move(data));
    Changed();
}

void TPlatformJPEGImage::SaveToStream(TStream* stream) {
    // Makes data for a picture that exists only as a bitmap. A loaded file goes out byte for byte,
    // without being encoded again.
    JPEGNeeded();
    if (!fData.empty()) stream->WriteBuffer(fData.data(), int64_t(fData.size()));
}

void TPlatformJPEGImage::ReadData(TStream* stream) {
    // LoadFromStream reads to the end of its stream. The separate block keeps it from swallowing
    // what follows the picture in a component stream.
    auto block = ReadCountedBlock(stream);
    LoadFromStream(block.get());
}

void TPlatformJPEGImage::WriteData(TStream* stream) {
    WriteCountedBlock(stream, this);
}

// Another JPEG hands over its data and settings, null empties the picture but keeps the settings,
// and a graphic of another class becomes the source bitmap. What is not a graphic goes to the base
// class.
void TPlatformJPEGImage::Assign(TPersistent* persistent) {
    if (persistent != nullptr && dynamic_cast<TGraphic*>(persistent) == nullptr)
        return TGraphic::Assign(persistent);
    auto* source = static_cast<TGraphic*>(persistent);
    if (source == this) return;
    if (auto* jpeg = dynamic_cast<TPlatformJPEGImage*>(source)) {
        // May compress the source object first, so that its fData holds the current picture before
        // it is copied.
        jpeg->JPEGNeeded();
        fData = jpeg->fData;
        fFullWidth = jpeg->fFullWidth;
        fFullHeight = jpeg->fFullHeight;
        fGrayFile = jpeg->fGrayFile;
        fBitmap.reset();
        // The decoded form of the same data under the same settings is the same: it is shared
        // (its pixels are copied only when one side writes to them) instead of decoded again.
        if (jpeg->fBitmap && !jpeg->fBitmapIsSource && !jpeg->fData.empty()) {
            fBitmap = std::make_unique<TBitmap>();
            fBitmap->Assign(jpeg->fBitmap.get());
        }
        fBitmapIsSource = false;
        fScale = jpeg->fScale;
        fPixelFormat = jpeg->fPixelFormat;
        fGrayscale = jpeg->fGrayscale;
        fPerformance = jpeg->fPerformance;
        fSmoothing = jpeg->fSmoothing;
        fQuality = jpeg->fQuality;
        fProgressive = jpeg->fProgressive;
        Changed();
        return;
    }
    if (source == nullptr) {
        fData.clear();
        fFullWidth = fFullHeight = 0;
        fBitmap.reset();
        fBitmapIsSource = false;
        Changed();
        return;
    }
    auto bitmap = std::make_unique<TBitmap>();
    // Filled before any field changes, so a failed conversion leaves the old picture.
    bitmap->Assign(source);
    // Old data must go, as it would belong to a different picture. New data is made by JPEGNeeded
    // when the graphic is saved or assigned to another JPEG.
    fData.clear();
    fFullWidth = bitmap->Width();
    fFullHeight = bitmap->Height();
    fBitmap = std::move(bitmap);
    fBitmapIsSource = true;
    Changed();
}

QImage TPlatformJPEGImage::ToImage() {
    TBitmap* bitmap = Bitmap();
    return bitmap->ToImage();
}

} // namespace pemtrix
