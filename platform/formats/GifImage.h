// The GIF picture class of the platform, over giflib: every frame of an animation is kept (and
// written back), the first one is drawn.
#pragma once
#include "platform/formats/Graphic.h"
#include "platform/graphics/Bitmap.h"

#include <cstdint>
#include <vector>

namespace pemtrix {

struct TGIFFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // Width x Height colour indices, top row first
    std::vector<TRGBQuad> Colors; // local colour table; empty means the global one
    int TransparentIndex = -1;    // -1 for none
    int Delay = 0;                // hundredths of a second
    int Disposal = 0;             // 0..3 as in the file
};

class TGIFImage : public TGraphic {
    PEMTRIX_CLASS(TGIFImage, TGraphic)
public:
    TGIFImage();
    ~TGIFImage() override;

    bool Empty() const override { return fFrames.empty(); }
    int Width() const override { return fWidth; }
    int Height() const override { return fHeight; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    // Draws the first frame.
    void Draw(TCanvas* canvas, const TRect& rect) override;
    // Reads the rest of the stream as a GIF file.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // From another GIF: all its frames. From any other graphic: one frame of at most 256 colours
    // (palette bitmaps keep their table; others are quantised; transparent parts get their own
    // index).
    void Assign(TPersistent* source) override;
    // The first frame on the logical screen; Format_ARGB32 when any of it is transparent.
    QImage ToImage() override;

    const std::vector<TGIFFrame>& Frames() const { return fFrames; }
    const std::vector<TRGBQuad>& GlobalColors() const { return fGlobalColors; }
    int BackgroundIndex() const { return fBackground; }
    // Loop count of an animation (0 = for ever), -1 when the file gives none.
    int LoopCount() const { return fLoopCount; }

private:
    void Clear();
    int fWidth = 0, fHeight = 0;
    std::vector<TRGBQuad> fGlobalColors;
    int fBackground = 0;
    int fLoopCount = -1;
    std::vector<TGIFFrame> fFrames;
    std::vector<uint8_t> fData; // the file as loaded, until the picture changes
};

} // namespace pemtrix
