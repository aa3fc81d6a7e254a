// Picture classes: the abstract graphic, the picture that holds one graphic of any registered class,
// and the registry of picture formats by file extension and by class name.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TCanvas;
class TGraphic;
class TBitmap;

// A graphic class: the class information of a TGraphic descendant (its name is what picture data
// stores; its default factory makes empty instances).
using TGraphicClass = TClass;

class TGraphic : public TPersistent {
    PEMTRIX_CLASS(TGraphic, TPersistent)
public:
    TGraphic() = default;
    ~TGraphic() override = default;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    bool Transparent() const { return fTransparent; }
    virtual void SetTransparent(bool value);
    bool Modified() const { return fModified; }
    void SetModified(bool value);

    // Draws the graphic stretched into Rect (what TCanvas::StretchDraw and Draw call).
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;

    // The graphic as a file of its format.
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // The graphic's own part of picture data (inside component streams). By default the file image;
    // bitmaps and JPEG images put a 32-bit byte count in front.
    virtual void ReadData(TStream* stream);
    virtual void WriteData(TStream* stream);
    // A graphic held directly in a published property streams as the binary property "Data"
    // (ReadData / WriteData), written unless empty (or equal to the ancestor's graphic).
    void DefineProperties(TFiler* filer) override;

    // Same class and the same data.
    virtual bool Equals(TGraphic* other);

    // The pixels as a 32-bit image (Format_RGB32, or Format_ARGB32 where the graphic has
    // transparent parts); a null image when empty.
    virtual QImage ToImage() = 0;

    // Marks the graphic modified and fires OnChange.
    virtual void Changed();

    TNotifyEvent OnChange;

protected:
    bool fTransparent = false;
    bool fModified = false;
};

// Picture data: reads at most Count bytes of a graphic's data through a bounded copy, so that a
// reader never runs past its own part of a stream. Raises EReadError when fewer bytes remain.
std::unique_ptr<TMemoryStream> ReadBoundedBlock(TStream* stream, int64_t count);
// The rest of a stream, from its position to its end.
std::vector<uint8_t> ReadRestOfStream(TStream* stream);
// The common form of picture data of bitmaps and JPEG images: a 32-bit byte count, then the file.
std::unique_ptr<TMemoryStream> ReadCountedBlock(TStream* stream);
void WriteCountedBlock(TStream* stream, TGraphic* graphic);
// Picture data of formats found both ways: the file itself when its first Probe bytes pass IsFile,
// else a 32-bit count and the file. Loads Graphic from it.
void ReadFileOrCountedBlock(TGraphic* graphic, TStream* stream, size_t probe,
                            bool (*isFile)(const uint8_t* data, size_t size));

// Draws a 32-bit image stretched into Rect of a canvas, nearest neighbour, honouring its alpha.
void DrawImageOnCanvas(TCanvas* canvas, const TRect& rect, const QImage& image);

class TPicture : public TPersistent {
    PEMTRIX_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return fGraphic.get(); }
    // A copy of Value becomes the graphic (none for null).
    void SetGraphic(TGraphic* value);
    // The graphic as a bitmap: a graphic of another class is replaced by a new empty TBitmap.
    TBitmap* Bitmap();
    int Width() const;
    int Height() const;

    // Loads a file through the class registered for its extension (the last registration wins);
    // raises EInvalidGraphic for an unknown extension. The picture is unchanged on errors.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // A picture, a graphic or null.
    void Assign(TPersistent* source) override;
    // The binary property "Data" with the picture data, written when there is a graphic.
    void DefineProperties(TFiler* filer) override;

    // Picture data: the class name as a short string (empty for no graphic), then the graphic's data.
    // Class names resolve through the registry only.
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);

    TNotifyEvent OnChange;

    // Registry of picture formats. Extensions are given without the dot and compared without regard
    // to case; for an extension the last registration wins, and every registered class stays
    // resolvable by its name.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicClass graphicClass);
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    static void RegisterClipboardFormat(unsigned format, TGraphicClass graphicClass);
    static TGraphicClass ClipboardFormatClass(unsigned format);
    static TGraphicClass FileFormatClass(const std::string& extension);
    static TGraphicClass FindGraphicClass(const std::string& className);
    // "All (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp|..." over the formats whose class
    // derives from Base (every format for null); each extension once, with its current description.
    static std::string GraphicFilter(TGraphicClass base = nullptr);
    // "*.bmp;*.jpg" and the first extension of the classes derived from Base.
    static std::string GraphicFileMask(TGraphicClass base = nullptr);
    static std::string GraphicExtension(TGraphicClass graphicClass);

protected:
    // Fires OnChange with this picture as sender.
    virtual void Changed(TObject* sender);
    // Takes ownership of a new graphic (or none); with Notify false no change is sent.
    void ReplaceGraphic(std::unique_ptr<TGraphic> graphic, bool notify);

private:
    void HookGraphic();
    std::unique_ptr<TGraphic> fGraphic;
};

} // namespace pemtrix
