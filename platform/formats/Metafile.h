// Metafiles: pictures made of drawing calls. A metafile is either recorded through a
// TMetafileCanvas, or read from an enhanced metafile (EMF) or a placeable Windows metafile (WMF);
// both are kept as a recording that replays through any canvas, stretched to the rectangle drawn
// into. Files that were read are written back unchanged.
#pragma once
#include "platform/formats/Graphic.h"
#include "platform/graphics/Canvas.h"

#include <QPicture>
#include <cstdint>
#include <memory>
#include <vector>

namespace pemtrix {

class TMetafile : public TGraphic {
    PEMTRIX_CLASS(TMetafile, TGraphic)
public:
    TMetafile();
    ~TMetafile() override;

    bool Empty() const override { return !FPicture; }
    // Size in pixels of the screen.
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    // Size in 0.01 mm.
    int MMWidth() const;
    int MMHeight() const;
    void SetMMWidth(int value);
    void SetMMHeight(int value);
    bool Enhanced() const { return FEnhanced; }
    void SetEnhanced(bool value) { FEnhanced = value; }
    void Clear();

    void Draw(TCanvas* canvas, const TRect& rect) override;
    // Reads an enhanced metafile or a placeable metafile; raises EInvalidGraphic for other or
    // corrupt data.
    void LoadFromStream(TStream* stream) override;
    // The file as read; a recorded metafile is written as an enhanced metafile.
    void SaveToStream(TStream* stream) override;
    // Picture data: a 32-bit count and the file; the file without a count is read too.
    void ReadData(TStream* stream) override;
    void WriteData(TStream* stream) override;
    void Assign(TPersistent* source) override;
    bool Equals(TGraphic* other) override;
    // Rendered on transparent pixels at the metafile's size.
    QImage ToImage() override;

    // The recording, in its own units, and the rectangle of it that the picture covers.
    const QPicture* Recording() const { return FPicture.get(); }
    QRectF Frame() const { return FFrame; }

private:
    friend class TMetafileCanvas;
    void SetRecording(std::shared_ptr<const QPicture> picture, QRectF frame, int width, int height);
    std::vector<uint8_t> EncodeEMF();

    std::shared_ptr<const QPicture> FPicture;
    QRectF FFrame;
    int FWidth = 0, FHeight = 0;
    bool FEnhanced = true;
    std::vector<uint8_t> FData; // the file as read
};

// Records drawing into a metafile: the metafile gets the recording when the canvas is destroyed.
// Coordinates are pixels of the reference device (the screen when none is given).
class TMetafileCanvas : public TCanvas {
public:
    TMetafileCanvas(TMetafile* metafile, HDC referenceDevice);
    ~TMetafileCanvas() override;

private:
    TMetafile* FMetafile;
    QPicture FRecording;
    int FDpi;
};

// Plays the records of an enhanced metafile onto a canvas whose device units are the reference
// device's pixels. Answers false when the data is not an enhanced metafile; records that do not fit
// their stated sizes end the playback.
bool PlayEnhMetaFile(TCanvas* canvas, const uint8_t* data, size_t size);
// The same for the records of a Windows metafile (after any placeable header).
bool PlayMetaFile(TCanvas* canvas, const uint8_t* data, size_t size);

} // namespace pemtrix
