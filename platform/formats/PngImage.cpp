/*
 * Decodes and encodes PNG data in memory through libpng, and builds the picture class on top.
 * Loading reads the rest of the stream, decodes it and keeps both the pixels and the file bytes;
 * saving writes those bytes, encoding first only when there are none. libpng reports errors by a
 * long jump, so RawEncode and RawDecode hold the C calls and return false with a text in the state
 * struct, and EncodePNG and DecodePNG turn that into an exception once libpng is released. fImage
 * and fData must change together, or a save would write an older picture.
 */
#include "platform/formats/PngImage.h"

#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DecodeControl.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace pemtrix {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Fail(const std::string& message) {
    throw EInvalidGraphic("PNG エラー: " + message);
}

struct WriteState {
    std::vector<uint8_t>* out;
    char message[200];
};

void WriteBytes(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

// Given to libpng because its default flush would treat the io pointer as a FILE.
void FlushNothing(png_structp) {}

// Must not return to libpng, hence the jump. The text is copied, cut to 199 characters, because it
// is read after the png struct is destroyed.
void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// No C++ object with a destructor lives in this frame: png_longjmp may leave it.
bool RawEncode(const QImage* image, WriteState* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // Errors raised by later libpng calls come back here. png and info are set before setjmp and
    // not changed afterwards, so both are still valid for the cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, WriteBytes, FlushNothing);
    const bool alpha = image->format() == QImage::Format_ARGB32;
    png_set_IHDR(png, info, png_uint_32(image->width()), png_uint_32(image->height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte of RGB32
    for (int y = 0; y < image->height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image->constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct ReadState {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[200];
};

void ReadBytes(png_structp png, png_bytep out, size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap. With size 100 and pos 90, a request
    // for 12 bytes exceeds the 10 left and ends the decoding.
    if (length > state->size - state->pos) png_error(png, "PNG のデータが途中で終わっています");
    std::memcpy(out, state->data + state->pos, length);
    state->pos += length;
}

void OnReadError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Where the pixels go; called inside the libpng frame, so it never throws.
struct DecodeTarget {
    QImage image;
    // A failure becomes text in the caller's buffer, so running out of memory also reaches the
    // user of DecodePNG as EInvalidGraphic.
    bool Allocate(int width, int height, bool alpha, char* message, size_t messageSize) noexcept {
        try {
            CheckImageSize(width, height);
            image = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (image.isNull()) throw EOutOfMemory("Out of memory");
            return true;
        } catch (const std::exception& e) {
            std::snprintf(message, messageSize, "%s", e.what());
            return false;
        }
    }
};

// Reads 8-bit BGRA (or BGRX) rows whatever the file's colour type and depth. No C++ object with a
// destructor lives in this frame: png_longjmp may leave it.
bool RawDecode(ReadState* state, DecodeTarget* target) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnReadError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, state, ReadBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    // A tRNS chunk gives transparency to files whose colour type has no alpha bit, such as palette
    // images; png_set_expand below turns it into a full alpha channel.
    const bool alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The range test comes first so that the casts to int cannot overflow.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        !target->Allocate(int(width), int(height), alpha, state->message, sizeof state->message)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Without alpha a row would have three bytes per pixel; the filler makes it four, the pixel
    // size of the RGB32 scan lines.
    if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Gives 7 passes for an interlaced file and 1 otherwise. Each pass runs over all rows and adds
    // to the pixels of the passes before, so the image must stay untouched between them.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            // Polled every 16 rows: a height of 40 checks at rows 0, 16 and 32 of each pass.
            // Cancelling takes the ordinary error path, so the structs are released.
            if (y % 16 == 0 && DecodeCancelled()) png_error(png, kDecodeCancelledMessage);
            png_read_row(png, target->image.scanLine(int(y)), nullptr);
        }
    // Reads the chunks after the pixels, so a file cut off behind its last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

QImage DecodePNG(const uint8_t* data, size_t size) {
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) Fail("PNG のデータではありません");
    ReadState state{data, size, 0, {0}};
    DecodeTarget target;
    if (!RawDecode(&state, &target)) Fail(state.message);
    return target.image;
}

std::vector<uint8_t> EncodePNG(const QImage& source) {
    if (source.isNull()) Fail("空の画像は保存できません");
    // Both formats hold colours not multiplied by alpha, as PNG stores them.
    QImage image = source.hasAlphaChannel() ? source.convertToFormat(QImage::Format_ARGB32)
                                            : source.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> out;
    WriteState state{&out, {0}};
    if (!RawEncode(&image, &state)) Fail(state.message);
    return out;
}

TPNGImage::TPNGImage() = default;
TPNGImage::~TPNGImage() = default;

void TPNGImage::Draw(TCanvas* canvas, const TRect& rect) {
    if (!Empty()) DrawImageOnCanvas(canvas, rect, fImage);
}

void TPNGImage::SetImage(const QImage& image) {
    if (image.isNull())
        fImage = QImage();
    else {
        CheckImageSize(image.width(), image.height());
        fImage = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                         : image.convertToFormat(QImage::Format_RGB32);
    }
    // Dropping the old file bytes makes the next save encode the new pixels.
    fData.clear();
    fTransparent = HasAlpha();
    Changed();
}

void TPNGImage::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> data = ReadRestOfStream(stream);
    // Decoding comes before fData is replaced: if it raises, the previous picture and its bytes
    // remain as a matching pair.
    fImage = DecodePNG(data.data(), data.size());
    fData = std::move(data);
    fTransparent = HasAlpha();
    Changed();
}

void TPNGImage::SaveToStream(TStream* stream) {
    if (Empty()) return;
    // The encoded bytes are kept, so further saves of unchanged pixels skip the encoding.
    if (fData.empty()) fData = EncodePNG(fImage);
    stream->WriteBuffer(fData.data(), int64_t(fData.size()));
}

void TPNGImage::ReadData(TStream* stream) {
    ReadFileOrCountedBlock(this, stream, 8,
                           [](const uint8_t* head, size_t) { return std::memcmp(head, kSignature, 8) == 0; });
}

void TPNGImage::WriteData(TStream* stream) {
    WriteCountedBlock(stream, this);
}

void TPNGImage::Assign(TPersistent* persistent) {
    // Null passes this test and ends in SetImage with a null image, which clears the picture.
    if (persistent != nullptr && dynamic_cast<TGraphic*>(persistent) == nullptr)
        return TGraphic::Assign(persistent);
    auto* source = static_cast<TGraphic*>(persistent);
    if (source == this) return;
    // Copying fData too lets the copy save the same file bytes; any other graphic is rendered to
    // pixels and encoded when saved.
    if (auto* png = dynamic_cast<TPNGImage*>(source)) {
        fImage = png->fImage;
        fData = png->fData;
        fTransparent = png->fTransparent;
        Changed();
        return;
    }
    SetImage(source != nullptr ? source->ToImage() : QImage());
}

} // namespace pemtrix
