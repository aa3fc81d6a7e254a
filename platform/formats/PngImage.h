// The PNG picture class of the platform, over libpng. The pixels are kept as a 32-bit image (with
// alpha when the file has any); a file loaded and not changed is written back byte for byte.
#pragma once
#include "platform/formats/Graphic.h"

#include <cstdint>
#include <vector>

namespace pemtrix {

class TPNGImage : public TGraphic {
    PEMTRIX_CLASS(TPNGImage, TGraphic)
public:
    TPNGImage();
    ~TPNGImage() override;

    bool Empty() const override { return fImage.isNull(); }
    int Width() const override { return fImage.width(); }
    int Height() const override { return fImage.height(); }
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    void Draw(TCanvas* canvas, const TRect& rect) override;
    // Reads the rest of the stream as a PNG file.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // Picture data: a 32-bit byte count and the PNG file; data that starts with the PNG signature
    // (no count) is read too.
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;
    void Assign(TPersistent* source) override;
    QImage ToImage() override { return fImage; }

    // The pixels: Format_ARGB32 when the picture has transparency, else Format_RGB32.
    const QImage& Image() const { return fImage; }
    void SetImage(const QImage& image);
    bool HasAlpha() const { return fImage.format() == QImage::Format_ARGB32; }

private:
    QImage fImage;
    std::vector<uint8_t> fData; // the file as loaded, until the pixels change
};

// Decodes a PNG file into a 32-bit image (ARGB32 with transparency, else RGB32). Refuses pictures
// beyond the pixel limit before decoding; raises EInvalidGraphic for corrupt data.
QImage DecodePNG(const uint8_t* data, size_t size);
// Encodes a 32-bit image with fixed settings (compression level 9, adaptive filters, no extra
// chunks), so the same pixels always give the same bytes. RGB32 is written as RGB, ARGB32 as RGBA.
std::vector<uint8_t> EncodePNG(const QImage& image);

} // namespace pemtrix
