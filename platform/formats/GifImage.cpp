/*
 * Decodes and encodes GIF data in memory through giflib, and turns any other graphic into a
 * one-frame indexed picture. Loading parses into local variables and sets the object's fields only
 * when the whole file has been accepted, so a refused file leaves the old picture in place. The
 * loaded bytes stay in fData and saving writes them back unchanged; only a picture without such
 * bytes is encoded from its frames, and the result is then kept there. Code that alters the frames
 * must therefore also clear or replace fData. Errors leave as EInvalidGraphic, and small holder
 * objects free the giflib handles and maps on the way out.
 */
#include "platform/formats/GifImage.h"

#include "platform/base/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <gif_lib.h>

namespace pemtrix {

namespace {

[[noreturn]] void Fail(int error) {
    const char* text = GifErrorString(error);
    throw EInvalidGraphic(std::string("GIF エラー: ") + (text != nullptr ? text : "不正なデータです"));
}
[[noreturn]] void Fail(const std::string& text) {
    throw EInvalidGraphic("GIF エラー: " + text);
}

// The state behind ReadMemory. pos stays at or below size, which the unsigned subtraction size -
// pos relies on.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Called by giflib whenever it needs input. At the end of the data it returns fewer bytes than
// asked for, down to 0, which giflib treats as a read error. A negative length counts as 0.
int ReadMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    size_t n = std::min(size_t(length < 0 ? 0 : length), r->size - r->pos);
    if (n > 0) std::memcpy(buffer, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

// Appends to the vector that was handed to EGifOpen as user data and reports the full length as
// written.
int WriteMemory(GifFileType* gif, const GifByteType* buffer, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), buffer, buffer + length);
    return length;
}

// A missing map gives an empty table, which in a frame means that the global table applies.
// TRGBQuad is filled in the order blue, green, red, reserved.
std::vector<TRGBQuad> FromMap(const ColorMapObject* map) {
    std::vector<TRGBQuad> colors;
    if (map == nullptr) return colors;
    for (int i = 0; i < map->ColorCount; ++i)
        colors.push_back(TRGBQuad{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
    return colors;
}

// A colour map of a power-of-two size (2 to 256) holding Colors, padded with black.
ColorMapObject* ToMap(const std::vector<TRGBQuad>& colors) {
    // giflib accepts only map sizes that are powers of two. Five colours take the size from 2 to 4
    // to 8, leaving entries 5 to 7 black; colours beyond 256 are dropped.
    int size = 2;
    while (size < int(colors.size()) && size < 256) size *= 2;
    std::vector<GifColorType> entries(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colors.size() && i < entries.size(); ++i)
        entries[i] = GifColorType{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue};
    // The map is a separate copy on the heap that the caller has to free, which MapHolder does.
    return GifMakeMapObject(size, entries.data());
}

// Closes a reading or writing handle however the function is left.
struct GifCloser {
    // Setting this to null disarms the closer, as SaveToStream does before it closes the handle
    // itself.
    GifFileType* gif = nullptr;
    bool writing = false;
    // The result is ignored because this also runs while an exception from Fail is on its way,
    // when a second one must not be thrown.
    ~GifCloser() {
        if (gif == nullptr) return;
        int err = 0;
        if (writing)
            EGifCloseFile(gif, &err);
        else
            DGifCloseFile(gif, &err);
    }
};

// giflib copies the maps it is given for the screen and for images, so the ones made by ToMap
// remain ours and are freed here. A null map is allowed.
struct MapHolder {
    ColorMapObject* map = nullptr;
    ~MapHolder() { GifFreeMapObject(map); }
};

} // namespace

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

// Raises no change notice and leaves fTransparent alone; the caller sets the flag and calls
// Changed when the new state is complete.
void TGIFImage::Clear() {
    fWidth = fHeight = 0;
    fGlobalColors.clear();
    fBackground = 0;
    fLoopCount = -1;
    fFrames.clear();
    fData.clear();
}

// Takes everything up to the end of the stream, including bytes behind the GIF trailer, and keeps
// them all for saving. A GIF embedded in a longer stream must first be cut out, for example with
// ReadBoundedBlock.
void TGIFImage::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> data = ReadRestOfStream(stream);

    // giflib keeps a pointer to the reader, so it is declared before the closer and is destroyed
    // after the handle has been closed.
    MemoryReader reader{data.data(), data.size(), 0};
    int error = 0;
    GifCloser closer;
    closer.gif = DGifOpen(&reader, ReadMemory, &error);
    if (closer.gif == nullptr) Fail(error);
    GifFileType* gif = closer.gif;

    // Everything is collected in locals until the last check has passed.
    std::vector<TGIFFrame> frames;
    std::vector<TRGBQuad> global = FromMap(gif->SColorMap);
    int screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    int loopCount = -1;
    int64_t pixels = 0;
    // A graphics control block comes before the image it describes. Its values wait here until the
    // next image takes them and resets them, so an image without its own block gets the defaults.
    GraphicsControlBlock pending{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool done = false;
    while (!done) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) Fail(gif->Error);
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
            const GifImageDesc& desc = gif->Image;
            if (desc.Width <= 0 || desc.Height <= 0) Fail("フレームの大きさが不正です");
            // Both this check and the running total come before the pixel buffer is allocated, so
            // the sizes declared in the file cannot ask for more than the limit.
            CheckImageSize(desc.Width, desc.Height);
            // All frames together stay within the limit too.
            pixels += int64_t(desc.Width) * desc.Height;
            if (pixels > ImagePixelLimit()) Fail("フレームが多すぎます");
            TGIFFrame frame;
            frame.Left = desc.Left;
            frame.Top = desc.Top;
            frame.Width = desc.Width;
            frame.Height = desc.Height;
            frame.Colors = FromMap(desc.ColorMap);
            frame.TransparentIndex = pending.TransparentColor;
            frame.Delay = pending.DelayTime;
            frame.Disposal = pending.DisposalMode;
            pending = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            frame.Pixels.assign(size_t(desc.Width) * size_t(desc.Height), 0);
            // Rows arrive in file order, and the argument only chooses where the next one is
            // stored. Each row must be read exactly once.
            auto readRow = [&](int row) {
                if (DGifGetLine(gif, frame.Pixels.data() + size_t(row) * size_t(desc.Width), desc.Width) ==
                    GIF_ERROR)
                    Fail(gif->Error);
            };
            if (desc.Interlace) {
                // Interlaced rows come in four passes and are put back in picture order here. With
                // a height of 10 the passes hold rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5,
                // 7 and 9. A start row at or past the height just makes that pass empty.
                static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int row = start[pass]; row < desc.Height; row += step[pass]) readRow(row);
            } else {
                for (int row = 0; row < desc.Height; ++row) readRow(row);
            }
            frames.push_back(std::move(frame));
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
            bool netscape = false;
            // block[0] is the length of the sub-block and its data begins at block[1]. A control
            // block shorter than 4 bytes is ignored and pending keeps its values.
            if (block != nullptr && code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &pending);
            if (block != nullptr && code == APPLICATION_EXT_FUNC_CODE && block[0] == 11 &&
                std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0)
                netscape = true;
            // All sub-blocks are read, even those of unknown extensions, because the next record
            // only begins after the last one. giflib sets block to null there.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
                if (netscape && block != nullptr && block[0] >= 3 && block[1] == 1) {
                    // The count is stored low byte first: 0x2C, 0x01 gives 44 + 256 = 300.
                    // Clearing the flag makes the first matching sub-block of the extension count.
                    loopCount = block[2] | (block[3] << 8);
                    netscape = false;
                }
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
            done = true;
            break;
        // Any other record type ends the reading like a trailer, and the frames read so far are
        // kept.
        default:
            done = true;
            break;
        }
    }
    if (frames.empty()) Fail("フレームがありません");
    // Without a usable screen size the screen becomes the smallest one from the origin that holds
    // every frame. Frames spanning 10 to 30 and 0 to 25 give a width of 30.
    if (screenWidth <= 0 || screenHeight <= 0) {
        screenWidth = screenHeight = 0;
        for (const auto& f : frames) {
            screenWidth = std::max(screenWidth, f.Left + f.Width);
            screenHeight = std::max(screenHeight, f.Top + f.Height);
        }
    }
    // Covers the size from the file as well as the computed one, since ToImage allocates an image
    // of the whole screen.
    CheckImageSize(screenWidth, screenHeight);

    fWidth = screenWidth;
    fHeight = screenHeight;
    fGlobalColors = std::move(global);
    fBackground = gif->SBackGroundColor;
    fLoopCount = loopCount;
    fFrames = std::move(frames);
    fData = std::move(data);
    const TGIFFrame& first = fFrames.front();
    // The picture counts as transparent when its first frame names a transparent index or leaves
    // part of the screen uncovered, as a 90-pixel-wide frame does on a 100-pixel-wide screen.
    fTransparent = first.TransparentIndex >= 0 || first.Left > 0 || first.Top > 0 ||
                   first.Left + first.Width < fWidth || first.Top + first.Height < fHeight;
    Changed();
}

QImage TGIFImage::ToImage() {
    if (Empty()) return QImage();
    QImage image(fWidth, fHeight, QImage::Format_ARGB32);
    // Zero is fully transparent in this format. The loop skips uncovered and transparent pixels
    // and relies on this fill for them.
    image.fill(0);
    const TGIFFrame& f = fFrames.front();
    const std::vector<TRGBQuad>& colors = f.Colors.empty() ? fGlobalColors : f.Colors;
    bool anyTransparent = false;
    for (int y = 0; y < fHeight; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < fWidth; ++x) {
            // Position inside the frame. Walking over the screen and not over the frame cuts off
            // whatever part of the frame sticks out.
            int fx = x - f.Left, fy = y - f.Top;
            if (fx < 0 || fy < 0 || fx >= f.Width || fy >= f.Height) {
                anyTransparent = true;
                continue;
            }
            int index = f.Pixels[size_t(fy) * size_t(f.Width) + size_t(fx)];
            if (index == f.TransparentIndex) {
                anyTransparent = true;
                continue;
            }
            // The table may be shorter than the indices used; such an index gets a default
            // TRGBQuad and does not read past the end.
            TRGBQuad c = size_t(index) < colors.size() ? colors[size_t(index)] : TRGBQuad{};
            row[x] = 0xFF000000u | (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
        }
    }
    // An image without an alpha channel lets DrawImageOnCanvas take its StretchBlt path, which
    // honours the canvas copy mode.
    return anyTransparent ? image : image.convertToFormat(QImage::Format_RGB32);
}

void TGIFImage::Draw(TCanvas* canvas, const TRect& rect) {
    if (!Empty()) DrawImageOnCanvas(canvas, rect, ToImage());
}

// An empty picture writes nothing at all. Encoding happens when fData is empty, as it is after
// Assign from another kind of graphic.
void TGIFImage::SaveToStream(TStream* stream) {
    if (Empty()) return;
    if (fData.empty()) {
        std::vector<uint8_t> out;
        int error = 0;
        GifCloser closer;
        closer.writing = true;
        closer.gif = EGifOpen(&out, WriteMemory, &error);
        if (closer.gif == nullptr) Fail(error);
        GifFileType* gif = closer.gif;
        // Must come before the screen descriptor, because the version is written together with it.
        // The extensions used below belong to GIF89a, which true selects.
        EGifSetGifVersion(gif, true);
        MapHolder global;
        if (!fGlobalColors.empty()) global.map = ToMap(fGlobalColors);
        if (EGifPutScreenDesc(gif, fWidth, fHeight, 8, fBackground, global.map) == GIF_ERROR)
            Fail(gif->Error);
        // A negative count means no loop extension. Otherwise the bytes mirror what LoadFromStream
        // reads: 300 is written as 1, 0x2C, 0x01. It goes before the first image.
        if (fLoopCount >= 0) {
            const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            const GifByteType loop[] = {1, GifByteType(fLoopCount & 0xFF), GifByteType(fLoopCount >> 8)};
            if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
                EGifPutExtensionBlock(gif, sizeof app, app) == GIF_ERROR ||
                EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR ||
                EGifPutExtensionTrailer(gif) == GIF_ERROR)
                Fail(gif->Error);
        }
        for (const TGIFFrame& f : fFrames) {
            // Written directly before the image descriptor, since a control block applies to the
            // image that follows it.
            GraphicsControlBlock gcb{f.Disposal, false, f.Delay, f.TransparentIndex};
            GifByteType ext[4];
            size_t n = EGifGCBToExtension(&gcb, ext);
            if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_ERROR) Fail(gif->Error);
            MapHolder local;
            if (!f.Colors.empty()) local.map = ToMap(f.Colors);
            if (EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, false, local.map) == GIF_ERROR)
                Fail(gif->Error);
            // EGifPutLine takes a writable buffer and may change it, so each row goes through a
            // copy and the frame stays untouched.
            std::vector<GifPixelType> row(static_cast<size_t>(f.Width));
            for (int y = 0; y < f.Height; ++y) {
                std::memcpy(row.data(), f.Pixels.data() + size_t(y) * size_t(f.Width), size_t(f.Width));
                if (EGifPutLine(gif, row.data(), f.Width) == GIF_ERROR) Fail(gif->Error);
            }
        }
        // The closer is disarmed first, or the handle would be closed twice. Closing explicitly
        // matters because it writes the trailer, so out is complete only afterwards and a failure
        // here has to be reported.
        closer.gif = nullptr;
        if (EGifCloseFile(gif, &error) == GIF_ERROR) Fail(error);
        fData = std::move(out);
    }
    stream->WriteBuffer(fData.data(), int64_t(fData.size()));
}

// Null is accepted and empties the picture. Objects that are not graphics go to the inherited
// method.
void TGIFImage::Assign(TPersistent* persistent) {
    if (persistent != nullptr && dynamic_cast<TGraphic*>(persistent) == nullptr)
        return TGraphic::Assign(persistent);
    auto* source = static_cast<TGraphic*>(persistent);
    if (source == this) return;
    // The stored bytes are copied with the frames, so the copy saves exactly the same file.
    if (auto* gif = dynamic_cast<TGIFImage*>(source)) {
        fWidth = gif->fWidth;
        fHeight = gif->fHeight;
        fGlobalColors = gif->fGlobalColors;
        fBackground = gif->fBackground;
        fLoopCount = gif->fLoopCount;
        fFrames = gif->fFrames;
        fData = gif->fData;
        fTransparent = gif->fTransparent;
        Changed();
        return;
    }
    // Also drops the old file bytes, which makes the next save encode the new frame.
    Clear();
    QImage image = source != nullptr ? source->ToImage() : QImage();
    if (image.isNull()) {
        fTransparent = false;
        Changed();
        return;
    }
    const int w = image.width(), h = image.height();
    TGIFFrame frame;
    frame.Width = w;
    frame.Height = h;
    frame.Pixels.resize(size_t(w) * size_t(h));
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    // Indices and table are taken over as they are. A transparent bitmap goes the other way, since
    // this branch sets no transparent index. Rows are copied one by one, w bytes each, whatever
    // the spacing of the bitmap's scan lines.
    if (bitmap != nullptr && bitmap->PixelFormat() == pf8bit && !bitmap->Transparent()) {
        fGlobalColors = bitmap->ColorTable();
        for (int y = 0; y < h; ++y)
            std::memcpy(frame.Pixels.data() + size_t(y) * w, bitmap->ScanLine(y), size_t(w));
    } else {
        image = image.convertToFormat(QImage::Format_ARGB32);
        const bool transparent = image.hasAlphaChannel();
        // One index is held back so that the transparent colour added below still fits into 256
        // entries.
        const int room = transparent ? 255 : 256;
        // Pictures of few colours keep them exactly; others are quantised.
        std::unordered_map<uint32_t, int> exact;
        // Gives each colour the next index at its first appearance, counting only pixels with an
        // alpha of 128 or more. The break leaves the inner loop, and the condition on exact.size()
        // then ends the outer one.
        for (int y = 0; y < h && int(exact.size()) <= room; ++y) {
            const uint32_t* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if ((p[x] >> 24) >= 128 && exact.emplace(p[x] & 0xFFFFFF, int(exact.size())).second &&
                    int(exact.size()) > room)
                    break;
        }
        if (int(exact.size()) <= room) {
            // The indices run from 0 without gaps, so the loop below fills every entry.
            fGlobalColors.resize(exact.size());
            for (const auto& [c, i] : exact)
                fGlobalColors[size_t(i)] = TRGBQuad{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
            for (int y = 0; y < h; ++y) {
                const uint32_t* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    // Colours found only in transparent pixels are missing from the map. They get
                    // 0 for now and the key index in the last pass.
                    auto it = exact.find(p[x] & 0xFFFFFF);
                    frame.Pixels[size_t(y) * w + size_t(x)] = it != exact.end() ? uint8_t(it->second) : 0;
                }
            }
        } else {
            // GifQuantizeBuffer wants the three channels as separate arrays.
            std::vector<GifByteType> r(static_cast<size_t>(w) * h), g(r.size()), b(r.size());
            for (int y = 0; y < h; ++y) {
                const uint32_t* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    size_t i = size_t(y) * w + size_t(x);
                    r[i] = GifByteType(p[x] >> 16);
                    g[i] = GifByteType(p[x] >> 8);
                    b[i] = GifByteType(p[x]);
                }
            }
            // Goes in as the highest number of colours allowed and comes back as the number in
            // use. Only that many are copied, so the key index follows directly behind them.
            int mapSize = room;
            std::vector<GifColorType> map(256);
            if (GifQuantizeBuffer(unsigned(w), unsigned(h), &mapSize, r.data(), g.data(), b.data(),
                                  frame.Pixels.data(), map.data()) == GIF_ERROR)
                Fail("色を減らせませんでした");
            for (int i = 0; i < mapSize; ++i)
                fGlobalColors.push_back(TRGBQuad{map[i].Blue, map[i].Green, map[i].Red, 0});
        }
        if (transparent) {
            // The first free index, at most 255. The test below uses the same limit of 128 as the
            // counting pass, so each pixel is either counted as a colour or given the key. A fully
            // transparent picture has no colours, its key is 0 and the table ends up with one
            // entry.
            int key = int(fGlobalColors.size());
            bool used = false;
            for (int y = 0; y < h; ++y) {
                const uint32_t* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    if ((p[x] >> 24) < 128) {
                        frame.Pixels[size_t(y) * w + size_t(x)] = uint8_t(key);
                        used = true;
                    }
            }
            // Without a transparent pixel nothing is added and the frame keeps -1.
            if (used) {
                fGlobalColors.push_back(TRGBQuad{255, 255, 255, 0});
                frame.TransparentIndex = key;
            }
        }
    }
    fWidth = w;
    fHeight = h;
    fFrames.push_back(std::move(frame));
    fTransparent = fFrames.front().TransparentIndex >= 0;
    Changed();
}

} // namespace pemtrix
