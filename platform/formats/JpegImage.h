// The JPEG picture class of the platform, over libjpeg-turbo: decoding at full, 1/2, 1/4 and 1/8 scale
// into a 24-bit (or, for grey output, 8-bit) bitmap, fast or smooth, and encoding with a quality.
// Its stream class name is "TJPEGImage", the name that picture data of JPEG images carries.
#pragma once
#include "platform/formats/Graphic.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pemtrix {

enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum TJPEGPixelFormat { jf24Bit, jf8Bit };
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };

class TPlatformJPEGImage : public TGraphic {
    // The class information by hand: the stream name is the JPEG class name of picture data.
public:
    using inherited = TGraphic;
    static TClass StaticClass() {
        static const TClassInfo info = detail::MakeClassInfo<TPlatformJPEGImage, TGraphic>("TJPEGImage");
        return &info;
    }
    TClass ClassType() const override { return StaticClass(); }
    friend struct detail::ClassAccess;

private:
public:
    TPlatformJPEGImage();
    ~TPlatformJPEGImage() override;

    // Size at the current scale (from the header; nothing is decoded for it).
    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // A JPEG image cannot be resized.
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    void Draw(TCanvas* canvas, const TRect& rect) override;
    // Reads the rest of the stream as a JPEG file; the header is checked at once.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // Picture data: a 32-bit byte count, then the JPEG file.
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;
    // From another JPEG image: its data and settings. From any other graphic: its pixels, compressed
    // when the data is next needed.
    void Assign(TPersistent* source) override;
    QImage ToImage() override;

    // Decoding settings; a change drops the decoded bitmap and sends OnChange.
    TJPEGScale Scale() const { return fScale; }
    void SetScale(TJPEGScale value);
    // Output is always 24 bits per pixel (grey output 8 bits); the setting is kept for callers.
    TJPEGPixelFormat PixelFormat() const { return fPixelFormat; }
    void SetPixelFormat(TJPEGPixelFormat value);
    // Grey output: an 8-bit bitmap with a grey colour table (a grey file decodes so anyway).
    bool Grayscale() const { return fGrayscale; }
    void SetGrayscale(bool value);
    // Best speed: the fast integer DCT.
    TJPEGPerformance Performance() const { return fPerformance; }
    void SetPerformance(TJPEGPerformance value);
    // Smoothing on: the exact DCT with smooth (fancy) upsampling of the colour planes; off: the fast
    // DCT with plain upsampling.
    bool Smoothing() const { return fSmoothing; }
    void SetSmoothing(bool value);
    // 1..100 for Compress.
    int CompressionQuality() const { return fQuality; }
    void SetCompressionQuality(int value);
    bool ProgressiveEncoding() const { return fProgressive; }
    void SetProgressiveEncoding(bool value) { fProgressive = value; }

    // The decoded pixels at the current settings (decoded on first use; owned by the image).
    TBitmap* Bitmap();
    void DIBNeeded();
    // Makes sure compressed data exists (compressing the bitmap when needed).
    void JPEGNeeded();
    // Compresses the bitmap into new data at the current quality.
    void Compress();
    // The compressed file bytes (empty until loaded or compressed).
    const std::vector<uint8_t>& Data() const { return fData; }
    // Size of the picture at full scale.
    int FullWidth() const { return fFullWidth; }
    int FullHeight() const { return fFullHeight; }
    bool GrayFile() const { return fGrayFile; }

private:
    void SetData(std::vector<uint8_t> data);
    void Invalidate();
    int ScaleDenominator() const { return 1 << int(fScale); }

    std::vector<uint8_t> fData;
    int fFullWidth = 0, fFullHeight = 0;
    bool fGrayFile = false;
    std::unique_ptr<TBitmap> fBitmap;
    bool fBitmapIsSource = false; // the bitmap came from Assign and the data has to follow it
    TJPEGScale fScale = jsFullSize;
    TJPEGPixelFormat fPixelFormat = jf24Bit;
    bool fGrayscale = false;
    TJPEGPerformance fPerformance = jpBestQuality;
    bool fSmoothing = true;
    int fQuality = 90;
    bool fProgressive = false;
};

// Decoding settings for the plain functions below.
struct TJPEGDecodeOptions {
    int ScaleDenominator = 1; // 1, 2, 4 or 8
    bool Grayscale = false;
    bool Smooth = true;   // exact DCT and fancy upsampling
    bool FastDCT = false; // the fast DCT even when smooth
};
// Reads the header: full size and whether the file is grey. Raises EInvalidGraphic.
void ReadJPEGHeader(const uint8_t* data, size_t size, int& width, int& height, bool& gray);
// Decodes into Bitmap (24-bit, or 8-bit grey). Refuses pictures beyond the pixel limit before
// decoding. Raises EInvalidGraphic for corrupt data.
void DecodeJPEG(const uint8_t* data, size_t size, const TJPEGDecodeOptions& options, TBitmap& bitmap);
// Encodes a bitmap (any format; converted to 24 bits first when needed).
std::vector<uint8_t> EncodeJPEG(TBitmap& bitmap, int quality, bool grayscale, bool progressive);

} // namespace pemtrix
