/*
 * Decodes PNG bytes into 32-bit QImages, encodes them back, and wraps both in a graphic class that
 * loads, saves, draws and assigns pictures. fImage holds the pixels and fData the PNG bytes they
 * belong to. Loading fills both, so a later save writes the loaded bytes back unchanged; setting
 * an image empties fData, and the next save encodes the pixels and keeps the result. libpng
 * reports encoding errors by longjmp, and they become exceptions one level up.
 */
#include "platform/PngImage.h"

#include "platform/Bitmap.h"
#include "platform/SysUtils.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace pemtrix {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Fail(const std::string& message) { throw EInvalidGraphic("PNG エラー: " + message); }

struct WriteState {
    std::vector<uint8_t>* out;
    char message[200];
};

void WriteBytes(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    // The text is copied, cut to 199 characters, before the jump abandons libpng's own frames.
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// No C++ object with a destructor lives in this frame: png_longjmp may leave it.
bool RawEncode(const QImage* image, WriteState* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // png and info are set before setjmp and not changed again before the cleanup, so both hold
    // defined values when an error in the calls below jumps back here.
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
    // QImage keeps a 32-bit pixel as one integer, which a little-endian machine stores as blue,
    // green, red, alpha; PNG wants red first.
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte of RGB32
    for (int y = 0; y < image->height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image->constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QImage DecodePNG(const uint8_t* data, size_t size) {
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) Fail("PNG のデータではありません");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) Fail(image.message);
    // Read before format is overwritten below, since PNG_FORMAT_BGRA itself carries the alpha
    // flag.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The begin call has allocated state inside image, so a refused size must release it before
    // the exception goes on.
    try {
        CheckImageSize(image.width, image.height);
    } catch (...) {
        png_image_free(&image);
        throw;
    }
    QImage result(int(image.width), int(image.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull()) {
        png_image_free(&image);
        throw EOutOfMemory("Out of memory");
    }
    image.format = PNG_FORMAT_BGRA;
    // libpng releases the image state here on success and on failure alike, so no png_image_free
    // is needed.
    if (!png_image_finish_read(&image, nullptr, result.bits(), png_int_32(result.bytesPerLine()), nullptr))
        Fail(image.message);
    return result;
}

std::vector<uint8_t> EncodePNG(const QImage& source) {
    if (source.isNull()) Fail("空の画像は保存できません");
    // The conversion also undoes premultiplied alpha, because PNG stores straight alpha. RawEncode
    // relies on getting one of these two four-byte layouts.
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
    if (image.isNull()) fImage = QImage();
    else {
        CheckImageSize(image.width(), image.height());
        fImage = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                         : image.convertToFormat(QImage::Format_RGB32);
    }
    // The old bytes no longer match the pixels; an empty fData makes SaveToStream encode again.
    fData.clear();
    fTransparent = HasAlpha();
    Changed();
}

void TPNGImage::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> data = ReadRestOfStream(stream);
    // A decoding error is thrown before anything is assigned, so a failed load leaves the old
    // picture in place.
    fImage = DecodePNG(data.data(), data.size());
    fData = std::move(data);
    fTransparent = HasAlpha();
    Changed();
}

void TPNGImage::SaveToStream(TStream* stream) {
    if (Empty()) return;
    if (fData.empty()) fData = EncodePNG(fImage);
    stream->WriteBuffer(fData.data(), int64_t(fData.size()));
}

// Accepts two layouts. It peeks at eight bytes and rewinds: a PNG signature means bare data up to
// the end of the stream, anything else is read as a counted block.
void TPNGImage::ReadData(TStream* stream) {
    uint8_t head[8] = {0};
    const int64_t start = stream->Position();
    const int64_t got = stream->Read(head, 8);
    stream->SetPosition(start);
    if (got == 8 && std::memcmp(head, kSignature, 8) == 0) {
        LoadFromStream(stream);
        return;
    }
    auto block = ReadCountedBlock(stream);
    LoadFromStream(block.get());
}

void TPNGImage::WriteData(TStream* stream) { WriteCountedBlock(stream, this); }

void TPNGImage::Assign(TPersistent* persistent) {
    // Null passes this test and ends as an empty image at the bottom; an object that is not a
    // graphic goes to the base class.
    if (persistent != nullptr && dynamic_cast<TGraphic*>(persistent) == nullptr) return TGraphic::Assign(persistent);
    auto* source = static_cast<TGraphic*>(persistent);
    if (source == this) return;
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
