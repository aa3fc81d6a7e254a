/*
 * Reads and writes the canvas's pixels directly, applying two- and three-operand raster operations
 * bit by bit. The transfer calls map logical corners to device rectangles whose negative sizes
 * mean mirroring, then hand them to Blt, which clips, prepares source and pattern and combines
 * them with the destination. PixelTarget hides the image format behind one value space, colours or
 * palette indices, so the same arithmetic serves each target; MergeLayer uses it too. Changes are
 * bracketed by Changing and Changed, and FlushPainter comes before the pixel access. Canvases
 * without an image go through a QPainter, which approximates the operations its engine cannot do.
 */
#include "platform/graphics/Canvas.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/formats/Graphic.h"
#include "platform/graphics/CanvasInternal.h"
#include "platform/graphics/ScaledSources.h"

namespace pemtrix {

using namespace canvas_internal;

// ---------------------------------------------------------------------------------------------
// Raster-operation arithmetic.

namespace {

constexpr TColor CLR_INVALID = static_cast<TColor>(0xFFFFFFFF);

TColor ColorOf(QRgb c) {
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// ROP2: the code minus one is a truth table over (pen, destination): bit 3 = P&D, bit 2 = P&~D,
// bit 1 = ~P&D, bit 0 = ~P&~D.
inline uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
    // For code 7, t is 6 (binary 0110), which joins P&~D and ~P&D into P^D. For code 13, t is 12
    // (1100), which joins P&D and P&~D into P. The complements also set bits above the pixel
    // value, so the caller has to mask the result.
    const int t = rop2 - 1;
    uint32_t r = 0;
    if (t & 8) r |= p & d;
    if (t & 4) r |= p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 1) r |= ~p & ~d;
    return r;
}

// ROP3: the table byte is indexed by (P << 2 | S << 1 | D).
inline uint32_t Rop3(uint8_t t, uint32_t p, uint32_t s, uint32_t d) {
    // These shortcuts give what the loop below would give for the same byte. The results with ~
    // carry set bits above the pixel value, which the caller cuts off with the target's value
    // mask.
    switch (t) { // the common ones
    case 0xCC:
        return s;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x33:
        return ~s;
    case 0xBB:
        return ~s | d;
    case 0x55:
        return ~d;
    case 0xF0:
        return p;
    case 0x5A:
        return p ^ d;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFFFF;
    default:
        break;
    }
    uint32_t r = 0;
    // Each set bit adds one combination of the operands. For 0x88 bits 3 and 7 are set: ~P&S&D and
    // P&S&D, together S&D.
    for (int i = 0; i < 8; ++i) {
        if (!(t & (1 << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}
// Moves the table entries for S = 1 onto those for S = 0; the source matters only if they differ.
// 0xCC gives 0x33 against 0x00, so it needs a source; 0x5A gives 0x12 on both sides, so it does
// not.
inline bool RopUsesSource(uint8_t t) {
    return ((t >> 2) & 0x33) != (t & 0x33);
}
// The high half of the table is P = 1, the low half P = 0. 0xF0 compares 0xF with 0 and needs the
// pattern; 0xCC compares 0xC with 0xC and does not.
inline bool RopUsesPattern(uint8_t t) {
    return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Access to one target image's pixels as colours or as palette indices.
class PixelTarget {
public:
    // Keeps a reference, so the image must outlive this object, and takes format and colour table
    // once, so neither may change meanwhile. An indexed image without a table gets a grey ramp: 0
    // and 255 at one bit per pixel, 0 to 255 at eight.
    explicit PixelTarget(QImage& img) : FImg(img), FKind(KindOf(img.format())) {
        if (FKind == PixKind::Index) {
            FTable = img.colorTable();
            FIndexMask = img.depth() == 1 ? 1u : 0xFFu;
            if (FTable.isEmpty()) {
                for (uint32_t i = 0; i <= FIndexMask; ++i) {
                    const int v = FIndexMask == 1 ? int(i) * 255 : int(i);
                    FTable.append(qRgb(v, v, v));
                }
            }
        }
    }
    PixKind Kind() const { return FKind; }
    bool Indexed() const { return FKind == PixKind::Index || FKind == PixKind::Gray8; }
    uint32_t Mask() const { return FKind == PixKind::Gray8 ? 0xFFu : FIndexMask; }
    // The palette index (or grey level) nearest to a colour.
    uint32_t Nearest(QRgb c) {
        // The plain mean of the channels, not a weighted brightness: pure red gives 255 / 3 = 85.
        if (FKind == PixKind::Gray8) return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
        // The key leaves out alpha, so colours that differ only there share an entry. Entries last
        // as long as this object, which spares the table search for colours that come back.
        auto it = FCache.find(c & 0xFFFFFF);
        if (it != FCache.end()) return it->second;
        uint32_t best = 0;
        int bestD = INT32_MAX;
        // Entries beyond what the pixel depth can store are not considered. The strict comparison
        // below lets the lowest index win among equally near entries, so duplicates in the table
        // resolve the same way each time.
        for (int i = 0; i < FTable.size() && i <= int(FIndexMask); ++i) {
            const int dr = qRed(c) - qRed(FTable[i]), dg = qGreen(c) - qGreen(FTable[i]),
                      db = qBlue(c) - qBlue(FTable[i]);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = uint32_t(i);
            }
        }
        FCache.emplace(c & 0xFFFFFF, best);
        return best;
    }
    // Row-based access: the row pointer is taken once per row (a write access detaches the image
    // and checks that every time); y is needed only for formats reached through QImage itself.
    const uchar* ConstRow(int y) const { return FImg.constScanLine(y); }
    uchar* Row(int y) { return FImg.scanLine(y); }
    uint32_t GetIndex(const uchar* row, int x) const {
        switch (FImg.format()) {
        case QImage::Format_Mono:
            // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1, bit 5. In
            // the LSB format below the same pixel is bit 2.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case QImage::Format_MonoLSB:
            return (row[x >> 3] >> (x & 7)) & 1;
        default:
            return row[x];
        }
    }
    // In the one-bit formats only the addressed bit changes and the other seven pixels of the byte
    // stay. Higher bits of v are ignored there, and in the eight-bit formats the cast drops what
    // is above 255.
    void SetIndex(uchar* row, int x, uint32_t v) {
        switch (FImg.format()) {
        case QImage::Format_Mono:
            if (v & 1)
                row[x >> 3] |= uchar(0x80 >> (x & 7));
            else
                row[x >> 3] &= uchar(~(0x80 >> (x & 7)));
            break;
        case QImage::Format_MonoLSB:
            if (v & 1)
                row[x >> 3] |= uchar(1 << (x & 7));
            else
                row[x >> 3] &= uchar(~(1 << (x & 7)));
            break;
        default:
            row[x] = uchar(v);
            break;
        }
    }
    // Returns 0xRRGGBB with the alpha byte cleared, so that colours can be compared and combined
    // as plain numbers. Premultiplied pixels come back as stored, without being divided by their
    // alpha.
    QRgb GetRgb(const uchar* row, int x, int y) const {
        switch (FKind) {
        case PixKind::Rgb32:
            return reinterpret_cast<const QRgb*>(row)[x] & 0xFFFFFF;
        case PixKind::Rgb24:
            return qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]) & 0xFFFFFF;
        case PixKind::Bgr24:
            return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]) & 0xFFFFFF;
        case PixKind::Gray8:
            return qRgb(row[x], row[x], row[x]) & 0xFFFFFF;
        case PixKind::Index: {
            const uint32_t i = GetIndex(row, x);
            // An index past the end of a short colour table reads as black.
            return (int(i) < FTable.size() ? FTable[int(i)] : 0) & 0xFFFFFF;
        }
        default:
            return FImg.pixel(x, y) & 0xFFFFFF;
        }
    }
    // A colour into a row of one of the formats a painter draws on.
    template <PixKind K> static void PutRgb(uchar* row, int x, QRgb c) {
        if constexpr (K == PixKind::Rgb32) {
            // Alpha is forced to 255, since a raster result has it cleared and would otherwise
            // leave a transparent pixel in an ARGB image.
            reinterpret_cast<QRgb*>(row)[x] = 0xFF000000u | (c & 0xFFFFFF);
        } else if constexpr (K == PixKind::Rgb24) {
            row[3 * x] = uchar(qRed(c));
            row[3 * x + 1] = uchar(qGreen(c));
            row[3 * x + 2] = uchar(qBlue(c));
        } else {
            static_assert(K == PixKind::Bgr24);
            row[3 * x] = uchar(qBlue(c));
            row[3 * x + 1] = uchar(qGreen(c));
            row[3 * x + 2] = uchar(qRed(c));
        }
    }
    void SetRgb(uchar* row, int x, int y, QRgb c) {
        switch (FKind) {
        case PixKind::Rgb32:
            PutRgb<PixKind::Rgb32>(row, x, c);
            break;
        case PixKind::Rgb24:
            PutRgb<PixKind::Rgb24>(row, x, c);
            break;
        case PixKind::Bgr24:
            PutRgb<PixKind::Bgr24>(row, x, c);
            break;
        case PixKind::Gray8:
        case PixKind::Index:
            // A palette target cannot hold an arbitrary colour, so the nearest entry is stored and
            // reading the pixel back may give a different colour.
            SetIndex(row, x, Nearest(c));
            break;
        default:
            FImg.setPixel(x, y, 0xFF000000u | c);
            break;
        }
    }
    // These two fetch the row on each call and suit single pixels; loops should take the row once
    // and use the overloads above.
    QRgb GetRgb(int x, int y) const { return GetRgb(ConstRow(y), x, y); }
    void SetRgb(int x, int y, QRgb c) { SetRgb(Row(y), x, y, c); }
    // Value space of the raster operations: colours for colour targets, indices otherwise.
    uint32_t Get(const uchar* row, int x, int y) const {
        if (FKind == PixKind::Gray8) return row[x];
        return FKind == PixKind::Index ? GetIndex(row, x) : GetRgb(row, x, y);
    }
    // v is in the value space of Get and ValueOf: an index for indexed and grey targets, a colour
    // otherwise. It is not matched against the palette again.
    void Set(uchar* row, int x, int y, uint32_t v) {
        if (FKind == PixKind::Gray8)
            row[x] = uchar(v);
        else if (FKind == PixKind::Index)
            SetIndex(row, x, v & FIndexMask);
        else
            SetRgb(row, x, y, v);
    }
    // A colour in the value space.
    uint32_t ValueOf(QRgb c) { return Indexed() ? Nearest(c) : (c & 0xFFFFFF); }
    // The bits that count in a raster result. On a colour target ~0x0000FF is 0xFFFFFF00, and
    // masking brings it back to 0xFFFF00.
    uint32_t ValueMask() const { return Indexed() ? Mask() : 0xFFFFFFu; }

private:
    QImage& FImg;
    PixKind FKind;
    QList<QRgb> FTable;
    // 1 for one-bit images and 0xFF for eight-bit ones; it also bounds the palette search.
    uint32_t FIndexMask = 0xFF;
    std::unordered_map<uint32_t, uint32_t> FCache;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// A layer merged into the target image by raster operation.

void TCanvas::MergeLayer(const QImage& layer, const QPoint& at, int rop2, const QRegion& visible) {
    // Needs an image target and a layer of 32-bit premultiplied pixels, since the rows below are
    // read as QRgb and then unpremultiplied. The layer's top left pixel lands at the given point.
    PixelTarget t(*FImage);
    const uint32_t vm = t.ValueMask();
    const QRegion area = visible.intersected(QRect(at, layer.size()));
    QRgb lastSrc = 0;
    // lastSrc and lastVal start as a matching pair for black, so a black first pixel already finds
    // its right value.
    uint32_t lastVal = t.ValueOf(0);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y - at.y()));
            uchar* row = nullptr; // taken at the row's first write
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb s = src[x - at.x()];
                if (qAlpha(s) < 128) continue; // not covered (or less than half covered by text)
                if (!row) row = t.Row(y);
                // Dividing by alpha restores the full colour of a partly covered edge pixel, which
                // is then merged whole rather than blended.
                const QRgb c = qUnpremultiply(s) & 0xFFFFFF;
                if (c != lastSrc) {
                    lastSrc = c;
                    lastVal = t.ValueOf(c);
                }
                t.Set(row, x, y, Rop2(rop2, lastVal, t.Get(row, x, y)) & vm);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Pixels.

TColor TCanvas::Pixel(int x, int y) {
    RequireHandle();
    if (!FImage) return CLR_INVALID;
    const TPoint d = LPtoDP(TPoint{x, y});
    // The pixel access below has no bounds test of its own and relies on this one. A point outside
    // the visible region gives the same invalid colour as a canvas without an image.
    if (!VisibleRegion().contains(QPoint(d.X, d.Y))) return CLR_INVALID;
    PixelTarget t(*FImage);
    return ColorOf(t.GetRgb(d.X, d.Y));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    RequireHandle();
    if (!FImage) return;
    const TPoint d = LPtoDP(TPoint{x, y});
    // Returns before Changing, so a point that is not visible raises no change notification.
    if (!VisibleRegion().contains(QPoint(d.X, d.Y))) return;
    Changing();
    FlushPainter();
    PixelTarget t(*FImage);
    t.SetRgb(d.X, d.Y, RgbOf(c));
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Block transfers.

bool TCanvas::BitBlt(int x, int y, int w, int h, TCanvas* src, int sx, int sy, uint32_t rop) {
    // Equal logical sizes do not guarantee equal device sizes, because the two canvases may map
    // differently; so even this call may scale or mirror.
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool TCanvas::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, uint32_t rop) {
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool TCanvas::StretchBlt(int x, int y, int w, int h, TCanvas* src, int sx, int sy, int sw, int sh,
                         uint32_t rop) {
    // The third byte of the code is the truth table: SRCCOPY, 0x00CC0020, gives 0xCC.
    const uint8_t table = static_cast<uint8_t>(rop >> 16);
    // An operation that ignores the source works with any src, null included.
    if (!RopUsesSource(table)) return PatBlt(x, y, w, h, rop);
    if (src) src->RequireHandle();
    // Only a canvas backed by an image can be read as a source.
    if (!src || !src->FImage) return false;
    if (src != this) src->FlushPainter();
    // Both corners are mapped rather than the size, so an axis that runs backwards gives a
    // negative extent, which Blt turns into mirroring. The far corner is cut to the int range
    // instead of overflowing.
    const TPoint a = src->LPtoDP(TPoint{sx, sy}), b = src->LPtoDP(TPoint{AddCut(sx, sw), AddCut(sy, sh)});
    const QRect dst = DeviceBox(Dev(x, y), Dev(AddCut(x, w), AddCut(y, h)));
    const QRect from = DeviceBox(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
    // Within one canvas the rectangles may overlap. Without the copy, moving a block one pixel to
    // the right would read pixels already overwritten and smear its first column.
    if (src == this) {
        const QImage copy = FImage->copy();
        return Blt(dst, &copy, from, rop);
    }
    return Blt(dst, src->FImage, from, rop);
}

bool TCanvas::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh,
                         uint32_t rop) {
    const QRect dst = DeviceBox(Dev(x, y), Dev(AddCut(x, w), AddCut(y, h)));
    // Source coordinates are image pixels here and pass through no canvas mapping; only the
    // destination is mapped.
    const QRect from = DeviceBox(QPointF(sx, sy), QPointF(AddCut(sx, sw), AddCut(sy, sh)));
    // Compares the pixel data and not the objects, because QImage copies share their data. A
    // source that shares the target's pixels is copied first, as for a canvas drawing onto itself.
    if (FImage && src.constBits() == FImage->constBits()) {
        const QImage copy = src.copy();
        return Blt(dst, &copy, from, rop);
    }
    return Blt(dst, &src, from, rop);
}

bool TCanvas::PatBlt(int x, int y, int w, int h, uint32_t rop) {
    const QRect dst = DeviceBox(Dev(x, y), Dev(AddCut(x, w), AddCut(y, h)));
    // There is no source to give, so a code that needs one fails.
    if (RopUsesSource(static_cast<uint8_t>(rop >> 16))) return false;
    return Blt(dst, nullptr, QRect(), rop);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* src, const TRect& source) {
    // Right and bottom are exclusive: edges 10 and 20 make a width of 10. Reversed edges give a
    // negative size and so a mirrored copy.
    StretchBlt(dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top, src, source.Left,
               source.Top, source.Right - source.Left, source.Bottom - source.Top, FCopyMode);
}

namespace {
// The source rectangle as 32-bit colours (monochrome sources through the text and background
// colours), mirrored as the signs of the two rectangles ask. Parts outside the source are black.
QImage SourceColours(const QImage& src, QRect sr, bool flipX, bool flipY, QRgb text, QRgb bk) {
    // The copy has the full size of sr even where sr reaches past the source; QImage fills that
    // part with zeros.
    QImage part = src.copy(sr);
    QImage out;
    if (part.depth() == 1) {
        out = QImage(part.size(), QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            // Set bits take the background colour and clear bits the text colour. Blt uses the
            // inverse rule for one-bit targets, where the background colour becomes 1.
            for (int x = 0; x < part.width(); ++x) row[x] = part.pixelIndex(x, y) ? bk : text;
        }
        // Outside the source: treat as 0 bits.
        const QRect inside = sr.intersected(src.rect()).translated(-sr.topLeft());
        // The zero bits that pad the copy came out in the text colour above, so they are
        // overwritten with black here. The rectangle is moved to the copy's own coordinates first,
        // and the loop is skipped when the source covers everything.
        if (inside != QRect(QPoint(0, 0), sr.size()))
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    if (!inside.contains(x, y)) out.setPixel(x, y, 0xFF000000);
    } else if (part.format() == QImage::Format_ARGB32 ||
               part.format() == QImage::Format_ARGB32_Premultiplied) {
        // The bytes as they are: block transfers do not blend.
        out = part;
        out.reinterpretAsFormat(QImage::Format_RGB32);
    } else {
        out = part.convertToFormat(QImage::Format_RGB32);
    }
    if (flipX || flipY) out = out.mirrored(flipX, flipY);
    return out;
}
} // namespace

// Returns false when a needed source is missing or empty or no painter is available, and true when
// there is simply nothing visible to paint. Both rectangles are in device or image pixels and may
// have negative sizes.
bool TCanvas::Blt(QRect dst, const QImage* src, QRect srcRect, uint32_t rop) {
    RequireHandle();
    const uint8_t table = static_cast<uint8_t>(rop >> 16);
    const bool useS = RopUsesSource(table), useP = RopUsesPattern(table);
    if (useS && (!src || src->isNull())) return false;
    bool flipX = false, flipY = false;
    if (dst.width() < 0) {
        // A rectangle at left 100 with width -20 becomes left 80 with width 20, and the flip is
        // remembered.
        dst = QRect(dst.left() + dst.width(), dst.top(), -dst.width(), dst.height());
        flipX = !flipX;
    }
    if (dst.height() < 0) {
        dst = QRect(dst.left(), dst.top() + dst.height(), dst.width(), -dst.height());
        flipY = !flipY;
    }
    if (useS) {
        if (srcRect.width() < 0) {
            srcRect =
                QRect(srcRect.left() + srcRect.width(), srcRect.top(), -srcRect.width(), srcRect.height());
            // Toggled rather than set: when source and destination both run backwards the two
            // flips cancel and the picture is not mirrored.
            flipX = !flipX;
        }
        if (srcRect.height() < 0) {
            srcRect =
                QRect(srcRect.left(), srcRect.top() + srcRect.height(), srcRect.width(), -srcRect.height());
            flipY = !flipY;
        }
        if (srcRect.isEmpty()) return false;
    }
    if (dst.isEmpty()) return true;
    const QRegion vis = VisibleRegion().intersected(dst);
    if (vis.isEmpty()) return true;
    // From here on each return has to call Changed first, including the failing one.
    Changing();
    const bool halftone = FState.StretchMode == HALFTONE;
    const QRgb textRgb = RgbOf(FState.TextColor), bkRgbSource = RgbOf(FState.BkColor);
    QImage S, stretched;
    const qint64 dstArea = qint64(dst.width()) * dst.height();
    const bool smaller = dstArea < qint64(srcRect.width()) * srcRect.height();
    // Up to 64 Mi pixels, 256 MiB at four bytes each, the source is brought to the full target
    // size in advance. Larger targets, and enlargements without halftone, are sampled in the pixel
    // loops below, which touch only the visible part. The text and background colours belong to
    // the key because a monochrome source is coloured with them.
    if (useS && FImage && srcRect.size() != dst.size() && dstArea <= 64ll * 1024 * 1024 &&
        (halftone || smaller)) {
        // Image targets read the source at the target's size: smoothly scaled with halftone, else
        // pixel by pixel. A source shown smaller than it is is kept at that size for the next paint.
        stretched = ScaledSource(
            {src->cacheKey(), srcRect, dst.size(), flipX, flipY, halftone, textRgb, bkRgbSource}, [&] {
                // Each pixel's colour depends on that pixel alone, so a picture read pixel by pixel
                // is sampled first and only what is shown is converted.
                if (!halftone && !flipX && !flipY && src->depth() >= 8 && src->rect().contains(srcRect))
                    return SourceColours(NearestSample(*src, srcRect, dst.size()),
                                         QRect(QPoint(0, 0), dst.size()), false, false, textRgb, bkRgbSource);
                // Here the source rectangle is converted before scaling: smoothing mixes
                // neighbouring pixels, and mirroring and the black outside the source must already
                // be in place.
                const QImage part = SourceColours(*src, srcRect, flipX, flipY, textRgb, bkRgbSource);
                return halftone ? part.scaled(dst.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                : NearestSample(part, part.rect(), dst.size());
            });
    } else if (useS) {
        // S keeps the source's size, already mirrored; the scaling is left to drawImage or to the
        // pixel loops.
        S = SourceColours(*src, srcRect, flipX, flipY, textRgb, bkRgbSource);
    }

    if (!FImage) {
        // Other devices: what their painter can do.
        QPainter* p = ActivePainter();
        if (!p) {
            Changed();
            return false;
        }
        p->save();
        // dst is already in device pixels, so the canvas's own mapping must not apply a second
        // time; only the base transform of an external painter stays.
        p->setWorldTransform(FExternal ? FExternalBase : QTransform());
        // Set after the transform, because QPainter reads the region in the current coordinates.
        // It narrows whatever clip the painter already has.
        if (FState.HasClip) p->setClipRegion(FState.Clip, Qt::IntersectClip);
        p->setRenderHint(QPainter::SmoothPixmapTransform, halftone);
        // Only the raster engine gets the true bitwise modes. Others get blend modes that agree
        // for black and white: Multiply by white keeps the destination and by black gives black,
        // just as AND does. An engine with neither keeps its current mode.
        const bool raster = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster;
        const bool blend = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::BlendModes);
        auto mode = [&](QPainter::CompositionMode r, QPainter::CompositionMode b) {
            if (raster)
                p->setCompositionMode(r);
            else if (blend)
                p->setCompositionMode(b);
        };
        QImage img = S;
        switch (rop) {
        case NOTSRCCOPY:
            img.invertPixels();
            break;
        case SRCAND:
            mode(QPainter::RasterOp_SourceAndDestination, QPainter::CompositionMode_Multiply);
            break;
        case SRCPAINT:
            mode(QPainter::RasterOp_SourceOrDestination, QPainter::CompositionMode_Lighten);
            break;
        case MERGEPAINT:
            // MERGEPAINT is ~S | D, so the source is inverted first and then combined as for
            // SRCPAINT.
            img.invertPixels();
            mode(QPainter::RasterOp_SourceOrDestination, QPainter::CompositionMode_Lighten);
            break;
        case SRCINVERT:
            mode(QPainter::RasterOp_SourceXorDestination, QPainter::CompositionMode_Difference);
            break;
        default:
            break;
        }
        // The image is null exactly when the operation needs no source; what remains is a fill.
        if (!img.isNull()) {
            p->drawImage(QRectF(dst), img);
        } else {
            const QBrush brush = DeviceBrush(FBrush);
            switch (table) {
            case 0x00:
                p->fillRect(dst, Qt::black);
                break;
            case 0xFF:
                p->fillRect(dst, Qt::white);
                break;
            case 0x55:
                // Difference with white gives 255 minus the destination, so 40 becomes 215, the
                // same as inverting its bits.
                mode(QPainter::RasterOp_NotDestination, QPainter::CompositionMode_Difference);
                p->fillRect(dst, Qt::white);
                break;
            case 0x5A:
                mode(QPainter::RasterOp_SourceXorDestination, QPainter::CompositionMode_Difference);
                p->setBrushOrigin(FState.BrushOrg.X, FState.BrushOrg.Y);
                p->fillRect(dst, brush);
                break;
            default:
                p->setBrushOrigin(FState.BrushOrg.X, FState.BrushOrg.Y);
                p->fillRect(dst, brush);
                break;
            }
        }
        p->restore();
        Changed();
        return true;
    }

    // Image targets: exact pixel loops over the visible part.
    const QRect vb = vis.boundingRect();
    // The brush is painted into an image that covers just the visible bounds, giving the loops a
    // pattern colour for each pixel.
    QImage pattern;
    if (useP) {
        pattern = QImage(vb.size(), QImage::Format_RGB32);
        pattern.fill(RgbOf(FState.BkColor));
        QPainter pp(&pattern);
        // Lets the painter work in device coordinates, so the pattern stays aligned to the brush
        // origin whichever part is visible.
        pp.translate(-vb.topLeft());
        pp.setBrushOrigin(FState.BrushOrg.X, FState.BrushOrg.Y);
        const int savedMode = FState.BkMode;
        // The background mode is switched to opaque only while the brush is made, then put back,
        // so the canvas state is unchanged afterwards.
        FState.BkMode = OPAQUE;
        const QBrush brush = DeviceBrush(FBrush);
        FState.BkMode = savedMode;
        // Without a brush the pattern stays the plain background colour filled in above.
        if (brush.style() != Qt::NoBrush) pp.fillRect(vb, brush);
    }
    FlushPainter();
    PixelTarget t(*FImage);
    const uint32_t vm = t.ValueMask();
    const bool monoTarget = t.Kind() == PixKind::Index && FImage->depth() == 1;
    const QRgb bkRgb = RgbOf(FState.BkColor) & 0xFFFFFF;
    auto sourceValue = [&](QRgb c) -> uint32_t {
        c &= 0xFFFFFF;
        // An exact match, not the nearest palette entry: a colour that is merely close to the
        // background becomes 0.
        if (monoTarget) return c == bkRgb ? 1u : 0u; // colour to monochrome: background is 1
        return t.ValueOf(c);
    };
    std::vector<int> mapX;
    if (useS && stretched.isNull()) {
        mapX.resize(static_cast<size_t>(vb.width()));
        for (int x = 0; x < vb.width(); ++x) {
            const int64_t rel = int64_t(x + vb.left() - dst.left());
            // Takes the source column under the centre of each target pixel: 2 columns spread over
            // 4 give 0, 0, 1, 1, and equal widths give each column itself. The offset counts from
            // dst and not from the visible part, so clipping does not shift the picture. 64 bits
            // keep the product from overflowing.
            mapX[size_t(x)] = int(std::clamp<int64_t>((2 * rel + 1) * S.width() / (2 * int64_t(dst.width())),
                                                      0, S.width() - 1));
        }
    }
    const bool kept = !stretched.isNull();
    auto sourceRow = [&](int y) -> const QRgb* {
        // The prepared image already has the target's size, so a row is found by its offset from
        // dst alone.
        if (kept) return reinterpret_cast<const QRgb*>(stretched.constScanLine(y - dst.top()));
        const int64_t rel = int64_t(y - dst.top());
        const int syy = int(
            std::clamp<int64_t>((2 * rel + 1) * S.height() / (2 * int64_t(dst.height())), 0, S.height() - 1));
        return reinterpret_cast<const QRgb*>(S.constScanLine(syy));
    };
    auto sourceAt = [&](const QRgb* srow, int x) {
        return kept ? srow[x - dst.left()] : srow[mapX[size_t(x - vb.left())]];
    };
    // Skips the palette lookup and the read of the destination, neither of which a copy to a
    // colour target needs. Other targets take the general loop, where colours become indices.
    if (useS && !useP && table == 0xCC && PaintableFormat(FImage->format())) {
        // A plain copy onto a colour target: each source colour is the value written.
        auto copy = [&](auto put) {
            for (const QRect& r : vis)
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const QRgb* srow = sourceRow(y);
                    uchar* row = t.Row(y);
                    for (int x = r.left(); x <= r.right(); ++x) put(row, x, sourceAt(srow, x));
                }
        };
        switch (t.Kind()) {
        case PixKind::Rgb32:
            copy([](uchar* row, int x, QRgb c) { PixelTarget::PutRgb<PixKind::Rgb32>(row, x, c); });
            break;
        case PixKind::Rgb24:
            copy([](uchar* row, int x, QRgb c) { PixelTarget::PutRgb<PixKind::Rgb24>(row, x, c); });
            break;
        // PaintableFormat above lets through only three kinds, so this is Bgr24.
        default:
            copy([](uchar* row, int x, QRgb c) { PixelTarget::PutRgb<PixKind::Bgr24>(row, x, c); });
            break;
        }
        Changed();
        return true;
    }
    // One-entry caches of the last colour's target value. Each starts filled for a real colour
    // (opaque white), so no pixel can be mistaken for an empty cache.
    QRgb lastS = 0xFFFFFFFF;
    uint32_t lastSV = useS ? sourceValue(lastS) : 0;
    QRgb lastP = 0xFFFFFFFF;
    uint32_t lastPV = useP ? t.ValueOf(lastP & 0xFFFFFF) : 0;
    for (const QRect& r : vis) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* srow = useS ? sourceRow(y) : nullptr;
            const QRgb* prow =
                useP ? reinterpret_cast<const QRgb*>(pattern.constScanLine(y - vb.top())) : nullptr;
            uchar* row = t.Row(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                // An operand that is not used stays 0; its value cannot matter, since the truth
                // table gives the same result for either value.
                uint32_t sv = 0, pv = 0;
                if (useS) {
                    const QRgb c = sourceAt(srow, x);
                    if (c != lastS) {
                        lastS = c;
                        lastSV = sourceValue(c);
                    }
                    sv = lastSV;
                }
                if (useP) {
                    const QRgb c = prow[x - vb.left()];
                    if (c != lastP) {
                        lastP = c;
                        lastPV = t.ValueOf(c & 0xFFFFFF);
                    }
                    pv = lastPV;
                }
                // The destination is read just before it is written, and the mask removes the high
                // bits that complements set.
                t.Set(row, x, y, Rop3(table, pv, sv, t.Get(row, x, y)) & vm);
            }
        }
    }
    Changed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pictures.

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(TRect{x, y, x + graphic->Width(), y + graphic->Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic) return;
    // Monochrome pictures draw black on white whatever the text colours are.
    const TColor text = SetTextColor(clBlack), bk = SetBkColor(clWhite);
    // With these colours SourceColours turns set bits white and clear bits black.
    graphic->Draw(this, r);
    // The setters returned the previous colours, which are put back so that drawing a picture
    // leaves the canvas's colours as they were.
    SetTextColor(text);
    SetBkColor(bk);
}

} // namespace pemtrix
