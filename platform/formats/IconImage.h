// The icon picture class of the platform: icon files (one or more images of 1 to 32 bits per pixel,
// with AND masks, or PNG-compressed) and bare icon images as icon resources hold them. The largest
// image is drawn; the file is written back as it was read.
#pragma once
#include "platform/formats/Graphic.h"

#include <cstdint>
#include <vector>

namespace pemtrix {

class TIcon : public TGraphic {
    PEMTRIX_CLASS(TIcon, TGraphic)
public:
    TIcon();
    ~TIcon() override;

    bool Empty() const override { return fImage.isNull(); }
    int Width() const override { return fImage.width(); }
    int Height() const override { return fImage.height(); }
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    void Draw(TCanvas* canvas, const TRect& rect) override;
    // An icon file, or a bare icon image (a DIB of twice the icon's height with its AND mask, or a
    // PNG), from the position to the end of the stream.
    void LoadFromStream(TStream* stream) override;
    // Always an icon file.
    void SaveToStream(TStream* stream) override;
    // Picture data: a 32-bit byte count and the icon file; an icon file without the count is read too.
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;
    void Assign(TPersistent* source) override;
    QImage ToImage() override { return fImage; }

    // How many images the file holds.
    int ImageCount() const { return fCount; }

private:
    QImage fImage;              // Format_ARGB32
    std::vector<uint8_t> fData; // the icon file
    int fCount = 0;
};

// Decodes one icon image (DIB with AND mask, or PNG) into a 32-bit image with alpha.
QImage DecodeIconImage(const uint8_t* data, size_t size);

} // namespace pemtrix
