/*
 * Holds what all graphics share (change notices, files, property data, drawing), the registry that
 * maps file extensions, clipboard formats and class names to graphic classes, and TPicture, which
 * owns one graphic of any class. TPicture finds a class in the registry, creates the object, loads
 * it and only then swaps it in, so a failed load keeps the old graphic. Changes in the owned
 * graphic travel through its OnChange to the picture's OnChange. In a stream a picture is its
 * graphic's class name followed by the graphic's own data. Later registrations win over earlier
 * ones.
 */
#include "platform/formats/Graphic.h"

#include "platform/base/SysUtils.h"
#include "platform/formats/GifImage.h"
#include "platform/formats/IconImage.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/Metafile.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <QPainter>

namespace pemtrix {

// Setting the value it already has raises no change notice.
void TGraphic::SetTransparent(bool value) {
    if (value == fTransparent) return;
    fTransparent = value;
    Changed();
}

// Setting true goes through Changed and notifies every time; setting false clears the flag
// silently.
void TGraphic::SetModified(bool value) {
    if (value)
        Changed();
    else
        fModified = false;
}

// The flag is set before the handler runs, so the handler already sees the graphic as modified.
void TGraphic::Changed() {
    fModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

// The file is created before anything is saved, so a graphic that writes nothing when empty, such
// as TGIFImage, leaves a file of 0 bytes.
void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

// Without an ancestor the data is written unless the graphic is empty. With one, it is written
// when the two differ, which includes an empty graphic whose ancestor is not.
void TGraphic::DefineProperties(TFiler* filer) {
    bool hasData = !Empty();
    if (auto* ancestor = dynamic_cast<TGraphic*>(filer->Ancestor())) hasData = !Equals(ancestor);
    filer->DefineBinaryProperty(
        "Data", [this](TStream* stream) { ReadData(stream); }, [this](TStream* stream) { WriteData(stream); },
        hasData);
}

void TGraphic::ReadData(TStream* stream) {
    LoadFromStream(stream);
}
void TGraphic::WriteData(TStream* stream) {
    SaveToStream(stream);
}

// Compares the saved forms byte for byte, so both graphics are written out in full. Different
// classes are never equal, and two empty graphics of the same class are, without saving either.
bool TGraphic::Equals(TGraphic* other) {
    if (other == this) return true;
    if (other == nullptr || other->ClassType() != ClassType()) return false;
    if (Empty() || other->Empty()) return Empty() && other->Empty();
    TMemoryStream a, b;
    SaveToStream(&a);
    other->SaveToStream(&b);
    return a.Size() == b.Size() && std::memcmp(a.Memory(), b.Memory(), size_t(a.Size())) == 0;
}

// The count usually comes from the data itself, so it is checked against what is left before
// memory is taken for it. The block comes back positioned at its start, and a count of 0 gives an
// empty block.
std::unique_ptr<TMemoryStream> ReadBoundedBlock(TStream* stream, int64_t count) {
    const int64_t remaining = stream->Size() - stream->Position();
    if (count < 0 || count > remaining) throw EReadError("Stream read error");
    auto block = std::make_unique<TMemoryStream>();
    if (count > 0) block->CopyFrom(stream, count);
    block->SetPosition(0);
    return block;
}

// A position behind the end gives a negative count and is treated as nothing left.
std::vector<uint8_t> ReadRestOfStream(TStream* stream) {
    const int64_t count = stream->Size() - stream->Position();
    std::vector<uint8_t> data(static_cast<size_t>(count > 0 ? count : 0));
    if (!data.empty()) stream->ReadBuffer(data.data(), int64_t(data.size()));
    return data;
}

// The count is 4 bytes in the machine's byte order, as WriteCountedBlock stores it. Being
// unsigned, it stays positive when widened.
std::unique_ptr<TMemoryStream> ReadCountedBlock(TStream* stream) {
    uint32_t count = 0;
    stream->ReadBuffer(&count, 4);
    return ReadBoundedBlock(stream, int64_t(count));
}

// The graphic is saved to memory first because its size has to stand before its data. A graphic
// that saves nothing becomes a count of 0.
void WriteCountedBlock(TStream* stream, TGraphic* graphic) {
    TMemoryStream data;
    graphic->SaveToStream(&data);
    if (data.Size() > int64_t(UINT32_MAX)) throw EWriteError("Stream write error");
    uint32_t count = uint32_t(data.Size());
    stream->WriteBuffer(&count, 4);
    if (count > 0) stream->WriteBuffer(data.Memory(), count);
}

// Tells a bare file from a counted block by peeking at the first bytes. The position is put back
// before either path, as both must start at the first byte. When fewer than probe bytes exist,
// isFile is not asked and the data is read as a counted block.
void ReadFileOrCountedBlock(TGraphic* graphic, TStream* stream, size_t probe,
                            bool (*isFile)(const uint8_t* data, size_t size)) {
    std::vector<uint8_t> head(probe, 0);
    const int64_t start = stream->Position();
    const int64_t got = stream->Read(head.data(), int64_t(probe));
    stream->SetPosition(start);
    if (got == int64_t(probe) && isFile(head.data(), probe)) {
        graphic->LoadFromStream(stream);
        return;
    }
    auto block = ReadCountedBlock(stream);
    graphic->LoadFromStream(block.get());
}

void DrawImageOnCanvas(TCanvas* canvas, const TRect& rect, const QImage& image) {
    if (canvas == nullptr || image.isNull()) return;
    // An opaque image goes through StretchBlt with the canvas copy mode. A mirrored rectangle
    // simply passes negative sizes.
    if (!image.hasAlphaChannel()) {
        canvas->StretchBlt(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, image, 0, 0,
                           image.width(), image.height(), canvas->CopyMode());
        return;
    }
    // Transparent parts keep what is there: nearest neighbour, in device pixels.
    const TRect device = canvas->LPtoDP(rect);
    canvas->PaintDirect([&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // QRect includes its second corner, hence the - 1: edges 10 and 20 give pixels 10 to 19, a
        // width of 10. normalized() loses the direction of a mirrored rectangle, so the image
        // itself is flipped when right lies before left or bottom before top.
        QRect target(QPoint(device.Left, device.Top), QPoint(device.Right - 1, device.Bottom - 1));
        painter.drawImage(target.normalized(),
                          image.mirrored(device.Right < device.Left, device.Bottom < device.Top));
    });
}

// ------------------------------------------------------------------------------- registry

namespace {

// Several entries may share an extension; the last one is in force.
struct FileFormat {
    std::string Extension; // lower case, no dot
    std::string Description;
    TGraphicClass Class;
};

struct ClipboardFormat {
    unsigned Format;
    TGraphicClass Class;
};

// Lock guards both lists and is not recursive. Functions that take it must not call each other
// while holding it, which is why CurrentFormats hands out a copy.
struct Registry {
    std::mutex Lock;
    std::vector<FileFormat> Files;
    std::vector<ClipboardFormat> Clipboard;
};

// Changes only ASCII letters, so the result does not depend on the locale and UTF-8 bytes stay
// intact.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Removes one leading dot at most, so ".JPG" and "jpg" both become "jpg".
std::string NormalExtension(const std::string& extension) {
    std::string e = Lower(extension);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return e;
}

// Built on first use, which C++ makes thread-safe for a local static. It is not deleted, so it can
// still be used while other static objects are being destroyed.
Registry& TheRegistry() {
    static Registry* registry = [] {
        auto* r = new Registry;
        // The order shows in the file filter and decides what GraphicExtension answers: "jpg"
        // comes before "jpeg" and "wmf" before "emf".
        r->Files.push_back({"bmp", "Bitmaps", TBitmap::StaticClass()});
        r->Files.push_back({"jpg", "JPEG Image File", TPlatformJPEGImage::StaticClass()});
        r->Files.push_back({"jpeg", "JPEG Image File", TPlatformJPEGImage::StaticClass()});
        r->Files.push_back({"png", "Portable Network Graphics", TPNGImage::StaticClass()});
        r->Files.push_back({"gif", "GIF Image", TGIFImage::StaticClass()});
        r->Files.push_back({"wmf", "Metafiles", TMetafile::StaticClass()});
        r->Files.push_back({"emf", "Enhanced Metafiles", TMetafile::StaticClass()});
        r->Files.push_back({"ico", "Icons", TIcon::StaticClass()});
        return r;
    }();
    return *registry;
}

} // namespace

namespace {
// Checked at registration because NewGraphic calls CreateDefault and casts the result without
// looking.
void CheckGraphicClass(TGraphicClass graphicClass) {
    if (graphicClass == nullptr || graphicClass->CreateDefault == nullptr ||
        !graphicClass->InheritsFrom(TGraphic::StaticClass()))
        throw EInvalidGraphic("Only graphic classes that can be created are registered");
}
// The caller owns the new object. SetGraphic also comes here with classes that need not be
// registered, and those must have a CreateDefault as well.
TGraphic* NewGraphic(TGraphicClass graphicClass) {
    return static_cast<TGraphic*>(graphicClass->CreateDefault());
}
} // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
    CheckGraphicClass(graphicClass);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // An older entry for the same extension stays in the list and takes effect again when this
    // class is unregistered.
    r.Files.push_back({NormalExtension(extension), description, graphicClass});
}

// Removes every entry of exactly this class; classes derived from it stay. An extension it had
// taken over falls back to the registration before it.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    std::erase_if(r.Files, [&](const FileFormat& f) { return f.Class == graphicClass; });
    std::erase_if(r.Clipboard, [&](const ClipboardFormat& f) { return f.Class == graphicClass; });
}

void TPicture::RegisterClipboardFormat(unsigned format, TGraphicClass graphicClass) {
    CheckGraphicClass(graphicClass);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Clipboard.push_back({format, graphicClass});
}

TGraphicClass TPicture::ClipboardFormatClass(unsigned format) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // Searched from the end so that the latest registration of a format wins.
    for (auto it = r.Clipboard.rbegin(); it != r.Clipboard.rend(); ++it)
        if (it->Format == format) return it->Class;
    return nullptr;
}

TGraphicClass TPicture::FileFormatClass(const std::string& extension) {
    const std::string e = NormalExtension(extension);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (auto it = r.Files.rbegin(); it != r.Files.rend(); ++it)
        if (it->Extension == e) return it->Class;
    return nullptr;
}

// Used to recreate a graphic from the name in a stream. Case is ignored, file formats are searched
// before clipboard formats, and a class registered in neither gives nullptr.
TGraphicClass TPicture::FindGraphicClass(const std::string& className) {
    const std::string name = Lower(className);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (auto it = r.Files.rbegin(); it != r.Files.rend(); ++it)
        if (Lower(it->Class->Name) == name) return it->Class;
    for (auto it = r.Clipboard.rbegin(); it != r.Clipboard.rend(); ++it)
        if (Lower(it->Class->Name) == name) return it->Class;
    return nullptr;
}

namespace {
// Each extension once, in the order of its first registration, with the class and description
// of its last registration; only those whose class derives from Base.
std::vector<FileFormat> CurrentFormats(TGraphicClass base) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    std::vector<FileFormat> result;
    for (const FileFormat& f : r.Files) {
        auto same = std::find_if(result.begin(), result.end(),
                                 [&](const FileFormat& g) { return g.Extension == f.Extension; });
        // Overwriting in place keeps the first position: after bmp, jpg and a new bmp the list is
        // the new bmp, then jpg.
        if (same != result.end())
            *same = f;
        else
            result.push_back(f);
    }
    // Filtered only after merging, so an extension now held by a class outside base disappears and
    // does not fall back to its older class. A null base keeps everything.
    if (base != nullptr)
        std::erase_if(result, [&](const FileFormat& f) { return !f.Class->InheritsFrom(base); });
    return result;
}
} // namespace

// Builds pairs of description and mask separated by "|". For TMetafile the built-in entries give
// "Metafiles (*.wmf)|*.wmf|Enhanced Metafiles (*.emf)|*.emf", with the combined entry for
// "*.wmf;*.emf" in front.
std::string TPicture::GraphicFilter(TGraphicClass base) {
    std::vector<FileFormat> formats = CurrentFormats(base);
    std::string descriptions, masks;
    for (const FileFormat& f : formats) {
        if (!descriptions.empty()) {
            descriptions += '|';
            masks += ';';
        }
        descriptions += f.Description + " (*." + f.Extension + ")|*." + f.Extension;
        masks += "*." + f.Extension;
    }
    // The combined entry appears only with two or more formats. With none the filter is an empty
    // string.
    if (formats.size() > 1) descriptions = "すべて (" + masks + ")|" + masks + "|" + descriptions;
    return descriptions;
}

std::string TPicture::GraphicFileMask(TGraphicClass base) {
    std::string masks;
    for (const FileFormat& f : CurrentFormats(base)) masks += (masks.empty() ? "*." : ";*.") + f.Extension;
    return masks;
}

// Answers the first extension currently held by exactly this class, or an empty string when it
// holds none.
std::string TPicture::GraphicExtension(TGraphicClass graphicClass) {
    for (const FileFormat& f : CurrentFormats(nullptr))
        if (f.Class == graphicClass) return f.Extension;
    return std::string();
}

// ------------------------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// The handler captures this picture and replaces whatever OnChange the graphic had. It has to be
// set again for each new graphic.
void TPicture::HookGraphic() {
    if (fGraphic) fGraphic->OnChange = [this](TObject* sender) { Changed(sender); };
}

// The old graphic is destroyed here, so pointers to it end with this call. The new one is hooked
// only now, so notices from its loading do not reach the picture and listeners get the single one
// below.
void TPicture::ReplaceGraphic(std::unique_ptr<TGraphic> graphic, bool notify) {
    fGraphic = std::move(graphic);
    HookGraphic();
    if (notify) Changed(this);
}

// Listeners get the picture as the sender, whichever object reported the change.
void TPicture::Changed(TObject* sender) {
    if (OnChange) OnChange(this);
}

// Takes a copy, so the caller keeps value. The copy is finished before the old graphic is
// replaced, and a failing Assign changes nothing. Passing the picture's own graphic does nothing.
void TPicture::SetGraphic(TGraphic* value) {
    if (value == fGraphic.get()) return;
    std::unique_ptr<TGraphic> copy;
    if (value != nullptr) {
        copy.reset(NewGraphic(value->ClassType()));
        copy->Assign(value);
    }
    ReplaceGraphic(std::move(copy), true);
}

// Asking for the bitmap while another kind of graphic, or none, is held replaces it with an empty
// bitmap and notifies; the previous picture is lost.
TBitmap* TPicture::Bitmap() {
    if (dynamic_cast<TBitmap*>(fGraphic.get()) == nullptr) ReplaceGraphic(std::make_unique<TBitmap>(), true);
    return static_cast<TBitmap*>(fGraphic.get());
}

int TPicture::Width() const {
    return fGraphic ? fGraphic->Width() : 0;
}
int TPicture::Height() const {
    return fGraphic ? fGraphic->Height() : 0;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    std::string ext;
    size_t dot = fileName.find_last_of('.');
    size_t slash = fileName.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.b/photo" has its dot at 1 and its
    // slash at 3, so the extension stays empty.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = fileName.substr(dot + 1);
    TGraphicClass cls = FileFormatClass(ext);
    if (cls == nullptr) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    std::unique_ptr<TGraphic> graphic(NewGraphic(cls));
    // Loaded before the swap, so an exception here leaves the current graphic in place.
    graphic->LoadFromFile(fileName);
    ReplaceGraphic(std::move(graphic), true);
}

void TPicture::SaveToFile(const std::string& fileName) {
    if (fGraphic) fGraphic->SaveToFile(fileName);
}

// Another picture hands over its graphic, which may be null and then empties this one.
void TPicture::Assign(TPersistent* source) {
    if (source == nullptr)
        SetGraphic(nullptr);
    else if (auto* picture = dynamic_cast<TPicture*>(source))
        SetGraphic(picture->Graphic());
    else if (auto* graphic = dynamic_cast<TGraphic*>(source))
        SetGraphic(graphic);
    else
        TPersistent::Assign(source);
}

void TPicture::DefineProperties(TFiler* filer) {
    bool hasData = fGraphic != nullptr;
    if (auto* ancestor = dynamic_cast<TPicture*>(filer->Ancestor())) {
        TGraphic* theirs = ancestor->Graphic();
        // When either side has no graphic, comparing the pointers is enough: two nulls are equal
        // and one null is a difference. Equals is reached only with two graphics.
        hasData =
            theirs == nullptr || fGraphic == nullptr ? theirs != fGraphic.get() : !fGraphic->Equals(theirs);
    }
    filer->DefineBinaryProperty(
        "Data", [this](TStream* stream) { ReadData(stream); }, [this](TStream* stream) { WriteData(stream); },
        hasData);
}

// Reads one length byte, the class name and then the graphic's data. A length of 0 stands for a
// picture without a graphic.
void TPicture::ReadData(TStream* stream) {
    uint8_t length = 0;
    stream->ReadBuffer(&length, 1);
    std::string name(length, '\0');
    if (length > 0) stream->ReadBuffer(name.data(), length);
    std::unique_ptr<TGraphic> graphic;
    // A name that is not registered leaves the data behind it unread and the picture without a
    // graphic.
    if (TGraphicClass cls = FindGraphicClass(name)) {
        graphic.reset(NewGraphic(cls));
        graphic->ReadData(stream);
    }
    ReplaceGraphic(std::move(graphic), true);
}

void TPicture::WriteData(TStream* stream) {
    std::string name = fGraphic ? fGraphic->ClassName() : std::string();
    // The length has to fit into one byte. The same limited value is used for the name below, so
    // the byte and the characters that follow always agree.
    uint8_t length = uint8_t(std::min<size_t>(name.size(), 255));
    stream->WriteBuffer(&length, 1);
    if (length > 0) stream->WriteBuffer(name.data(), length);
    if (fGraphic) fGraphic->WriteData(stream);
}

} // namespace pemtrix
