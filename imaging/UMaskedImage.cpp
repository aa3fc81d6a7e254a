/*
 * Draws bitmaps with one colour see-through. A one-bit mask marks the pixels of that colour, and
 * mask and picture together give a 32-bit image with alpha, which is what gets drawn.
 * TSafetyBitmap owns the object that holds both; two dirty flags put off each step until it is
 * needed, and a change to the bitmap sets them again. Loading replaces the pixels but keeps the
 * transparency settings.
 */
#include "imaging/UMaskedImage.h"

#include "imaging/UDIB.h"
#include "imaging/UZLIB.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>

namespace pemtrix {

namespace {

// Without an application object there is no main thread to compare with, and the caller counts as
// being on it.
bool OnMainThread() {
    auto* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
bool MaskBit(const uint8_t* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Keeps the transparency settings of a bitmap across a load.
struct TransparencyState {
    bool Transparent;
    TTransparentMode Mode;
    TColor Color;
    explicit TransparencyState(const TBitmap& b)
        : Transparent(b.Transparent()), Mode(b.TransparentMode()),
          Color(TColor(uint32_t(b.TransparentColor()) & 0xFFFFFF)) {}
    void ApplyTo(TBitmap& b) const {
        // The old colour returns only in fixed mode; in automatic mode it belongs to the old image
        // and must not be forced on the new one.
        if (Mode == tmFixed)
            b.SetTransparentColor(Color);
        else
            b.SetTransparentMode(tmAuto);
        b.SetTransparent(Transparent);
    }
};

} // namespace

// ------------------------------------------------------------------------------- masks

void BuildMaskBitmap(TGraphic* graphic, TBitmap* bitmap, TColor transparentColor) {
    const int w = graphic->Width(), h = graphic->Height();
    bitmap->SetTransparent(false);
    bitmap->SetPixelFormat(pf1bit);
    // In the mask 0, black, marks pixels to draw and 1, white, the see-through ones.
    bitmap->SetColorTable({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
    bitmap->SetSize(w, h);
    if (w <= 0 || h <= 0) return;
    // Resizing keeps old pixels: start from an all-opaque mask.
    for (int y = 0; y < h; ++y) std::memset(bitmap->ScanLine(y), 0, size_t(bitmap->BytesPerLine()));
    const uint32_t c = uint32_t(ColorToRGB(transparentColor)) & 0xFFFFFF;
    // A TColor has red in its lowest byte, so 0x0000FF gives r = 255, while the pixel rows
    // compared below begin with blue.
    const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
    // Only ever sets bits, which is why the rows are zeroed beforehand. x = 10 sets 0x20 in byte
    // 1.
    auto setRow = [&](int y, auto isKey) {
        uint8_t* m = bitmap->ScanLine(y);
        for (int x = 0; x < w; ++x)
            if (isKey(x)) m[x >> 3] |= uint8_t(0x80 >> (x & 7));
    };
    auto* source = dynamic_cast<TBitmap*>(graphic);
    const TPixelFormat pf = source ? source->PixelFormat() : pfCustom;
    if (pf == pf8bit) {
        const auto& table = source->ColorTable();
        if (table.empty()) {
            bitmap->Changed();
            return;
        }
        // The nearest entry may be merely similar, hence the exact check after it. From then on
        // comparing indexes is enough, with no colour lookup per pixel.
        const int index = NearestColorIndex(table, r, g, b);
        const TRGBQuad& e = table[size_t(index)];
        if (e.rgbRed != r || e.rgbGreen != g || e.rgbBlue != b) { // no exact match: all opaque
            bitmap->Changed();
            return;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = source->ScanLine(y);
            setRow(y, [&](int x) { return p[x] == index; });
        }
    } else if (pf == pf24bit) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = source->ScanLine(y);
            setRow(y, [&](int x) { return p[3 * x] == b && p[3 * x + 1] == g && p[3 * x + 2] == r; });
        }
    } else if (pf == pf32bit || pf == pfDevice) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = source->ScanLine(y);
            setRow(y, [&](int x) { return p[4 * x] == b && p[4 * x + 1] == g && p[4 * x + 2] == r; });
        }
    } else if (source) {
        // 1, 4, 15 and 16 bits: pixel by pixel, channels widened as the display does.
        for (int y = 0; y < h; ++y)
            setRow(y, [&](int x) { return (uint32_t(source->Pixel(x, y)) & 0xFFFFFF) == c; });
    } else {
        // Another graphic: its pixels as drawn.
        const QImage image = graphic->ToImage().convertToFormat(QImage::Format_RGB32);
        const uint32_t key = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        for (int y = 0; y < h && y < image.height(); ++y) {
            const auto* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            // The top byte carries no colour in this format, so it is set to 0xFF on both sides.
            // Pixels beyond the drawn image stay opaque.
            setRow(y, [&](int x) { return x < image.width() && (p[x] | 0xFF000000u) == key; });
        }
    }
    bitmap->Changed();
}

void TMaskedImage::Assign(TMaskedImage* source) {
    FMaskDirty = source->FMaskDirty;
    FImageDirty = source->FImageDirty;
}

void TMaskedImage::Invalidate() {
    FMaskDirty = true;
    FImageDirty = true;
}

// Takes the flags together with the mask and the image they describe, so a copy of a prepared
// bitmap can draw without building them again.
void TMaskedImageNT::Assign(TMaskedImage* source) {
    TMaskedImage::Assign(source);
    if (auto* other = dynamic_cast<TMaskedImageNT*>(source)) {
        FMask.Assign(&other->FMask);
        FDrawImage = other->FDrawImage;
    }
}

// The colour counts only while the mask is dirty; a mask given through SetMask is kept whatever
// colour is passed, until Invalidate.
void TMaskedImageNT::BuildMask(TGraphic* graphic, TColor transparentColor) {
    if (!FMaskDirty) return;
    // Built aside, so that FMask and its flag stay as they were if the building throws.
    TBitmap mask;
    BuildMaskBitmap(graphic, &mask, transparentColor);
    FMask.Assign(&mask);
    FMaskDirty = false;
}

void TMaskedImageNT::Prepare(TBitmap* bitmap, TColor transparentColor) {
    // The mask has to be current first, since the image is cut out with it.
    BuildMask(bitmap, transparentColor);
    if (!FImageDirty) return;
    // Read through a 24-bit view that shares a 24-bit picture's pixels.
    TBitmap image;
    image.Assign(bitmap);
    image.SetTransparent(false);
    image.SetPixelFormat(pf24bit);
    const TBitmap& pixels = image;
    // A mask from SetMask may differ in size from the picture; pixels it does not cover are drawn
    // opaque.
    const int w = std::min(image.Width(), FMask.Width()), h = std::min(image.Height(), FMask.Height());
    QImage draw(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* p = pixels.ScanLine(y);
        const uint8_t* m = y < h ? FMask.ScanLine(y) : nullptr;
        auto* d = reinterpret_cast<uint32_t*>(draw.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) {
            const bool key = m && x < w && MaskBit(m, x);
            // See-through pixels become 0, alpha included. The others get full alpha and their
            // bytes are turned round: 0x10, 0x20, 0x30 in the row give 0xFF302010.
            d[x] = key ? 0u
                       : 0xFF000000u | uint32_t(p[3 * x + 2]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x];
        }
    }
    FDrawImage = draw;
    FImageDirty = false;
}

// Gives the image as Prepare last left it, with see-through pixels in white because 24 bits have
// no room for alpha.
void TMaskedImageNT::GetMaskedImage(TBitmap* bitmap) const {
    bitmap->NewImage(pf24bit, FDrawImage.width(), FDrawImage.height());
    for (int y = 0; y < FDrawImage.height(); ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(FDrawImage.constScanLine(y));
        uint8_t* d = bitmap->ScanLine(y);
        for (int x = 0; x < FDrawImage.width(); ++x, d += 3) {
            const uint32_t c = s[x] >> 24 == 0 ? 0xFFFFFFu : s[x];
            d[0] = uint8_t(c);
            d[1] = uint8_t(c >> 8);
            d[2] = uint8_t(c >> 16);
        }
    }
    bitmap->Changed();
}

void TMaskedImageNT::Draw(TCanvas* canvas, const TRect& rect) {
    // Nothing is drawn before Prepare has made an image.
    if (FDrawImage.isNull()) return;
    DrawImageOnCanvas(canvas, rect, FDrawImage);
}

// Marked as current so that BuildMask does not replace it, while the dirty image makes the next
// Prepare cut with the new mask.
void TMaskedImageNT::SetMask(TBitmap* mask) {
    FMask.Assign(mask);
    FMaskDirty = false;
    FImageDirty = true;
}

void TMaskedImageNT::GetMask(TBitmap* bitmap) {
    bitmap->Assign(&FMask);
}

// ------------------------------------------------------------------------------- TSafetyBitmap

TSafetyBitmap::TSafetyBitmap() : FMaskedImage(std::make_unique<TMaskedImageNT>()) {}
TSafetyBitmap::~TSafetyBitmap() = default;

void TSafetyBitmap::CommonAssign(TPersistent* source) {
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (bitmap && bitmap != this && Equals(bitmap)) {
        // The same image: only the transparency settings.
        SetTransparent(bitmap->Transparent());
        SetTransparentMode(bitmap->TransparentMode());
        if (bitmap->TransparentMode() == tmFixed) SetTransparentColor(bitmap->TransparentColor());
        return;
    }
    TBitmap::Assign(source);
}

void TSafetyBitmap::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TSafetyBitmap*>(source)) {
        if (other == this) return;
        // While this is set, Changed does not invalidate, since the source's mask and image are
        // taken over right after. It must be lowered on failure too, or later changes would leave
        // a stale mask in use.
        FAssigning = true;
        try {
            CommonAssign(source);
        } catch (...) {
            FAssigning = false;
            throw;
        }
        FAssigning = false;
        FMaskedImage->Assign(other->FMaskedImage.get());
        return;
    }
    CommonAssign(source);
}

void TSafetyBitmap::Changed() {
    TBitmap::Changed();
    if (!FAssigning && FMaskedImage) FMaskedImage->Invalidate();
}

void TSafetyBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    if (Empty()) return;
    if (Transparent()) {
        // Prepare works only when a flag is dirty, so repeated drawing reuses the same image.
        FMaskedImage->Prepare(this, TransparentColor());
        FMaskedImage->Draw(canvas, rect);
        return;
    }
    TBitmap::Draw(canvas, rect);
}

void TSafetyBitmap::LoadFromStream(TStream* stream) {
    const TransparencyState keep(*this);
    TBitmap loaded;
    // TDIB is used on the main thread only; a loader thread unpacks a compressed stream itself, or
    // reads a plain one directly, into a TBitmap.
    if (OnMainThread()) {
        TDIB dib;
        dib.LoadFromStream(stream);
        dib.AssignTo(&loaded);
    } else {
        TMemoryStream inflated;
        if (ReadZLIBCompressed(stream, &inflated))
            loaded.LoadFromStream(&inflated);
        else
            loaded.LoadFromStream(stream);
    }
    // Put on the loaded bitmap first, because the assignment below would otherwise bring that
    // one's settings along. Loading aside also leaves this bitmap untouched when reading raises.
    keep.ApplyTo(loaded);
    TBitmap::Assign(&loaded);
}

void TSafetyBitmap::ReadData(TStream* stream) {
    // The data comes as a counted block, and loading from that block keeps the reader within it.
    auto block = ReadCountedBlock(stream);
    LoadFromStream(block.get());
}

void TSafetyBitmap::LoadFromClipboardFormat(unsigned format, const QByteArray& data) {
    if (format != CF_DIB) throw EInvalidGraphic("Unsupported clipboard format");
    TMemoryStream s;
    // Data that begins with "BM" has its file header already and is passed on as it is.
    if (!data.startsWith("BM")) {
        // A DIB has no file header: one that is all zero apart from "BM" goes in front, and the
        // bits are found behind the colour table.
        const uint8_t header[14] = {'B', 'M'};
        s.WriteBuffer(header, 14);
    }
    s.WriteBuffer(data.constData(), data.size());
    s.SetPosition(0);
    LoadFromStream(&s);
}

// Works for an opaque bitmap too: the mask is built from its transparent colour whether or not
// Transparent is set.
void ExtractMaskBitmap(TSafetyBitmap* safetyBitmap, TBitmap* bitmap) {
    safetyBitmap->MaskedImage()->BuildMask(safetyBitmap, safetyBitmap->TransparentColor());
    safetyBitmap->MaskedImage()->GetMask(bitmap);
}

// The mask lasts until the bitmap next changes, as Changed then marks it dirty.
void AssignMaskBitmap(TSafetyBitmap* safetyBitmap, TBitmap* mask) {
    safetyBitmap->MaskedImage()->SetMask(mask);
}

void PrepareMaskedImage(TSafetyBitmap* safetyBitmap) {
    // An opaque bitmap is drawn without a mask, so building one would be wasted work.
    if (safetyBitmap->Transparent())
        safetyBitmap->MaskedImage()->Prepare(safetyBitmap, safetyBitmap->TransparentColor());
}

} // namespace pemtrix
