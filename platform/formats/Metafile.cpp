/*
 * Plays Windows metafiles, both enhanced and 16-bit, onto a canvas and keeps the result as a Qt
 * recording that can be drawn at any size. Loading reads the bytes, runs one of the two record
 * players against a canvas that records into a QPicture, and then stores the picture, its frame,
 * the pixel size and the original bytes together. Drawing replays the recording and does not parse
 * the file again. The original bytes serve saving: whatever makes them stale clears them, and the
 * next save then encodes the picture afresh as an enhanced metafile holding one bitmap. A metafile
 * canvas fills the same fields by another route, handing over its recording when it is destroyed.
 */
#include "platform/formats/Metafile.h"

#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <QPainter>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <variant>

namespace pemtrix {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kMaxFile = 256u << 20;  // a metafile beyond this is refused
constexpr size_t kMaxRecords = 4u << 20; // records played at most
constexpr size_t kMaxObjects = 65536;    // object table entries

// Little-endian reads inside a bounded buffer; out-of-range reads answer 0.
struct Bytes {
    // A view without ownership: the buffer has to outlive it. The players make one view per
    // record, so an offset taken from a record cannot reach into the next one.
    const uint8_t* p;
    size_t n;
    uint32_t U32(size_t o) const {
        // The second test catches an offset so large that adding 4 wraps round to a small number,
        // which the first test alone would let through.
        if (o + 4 > n || o + 4 < o) return 0;
        return uint32_t(p[o]) | uint32_t(p[o + 1]) << 8 | uint32_t(p[o + 2]) << 16 | uint32_t(p[o + 3]) << 24;
    }
    int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
    uint16_t U16(size_t o) const {
        if (o + 2 > n || o + 2 < o) return 0;
        return uint16_t(p[o] | p[o + 1] << 8);
    }
    int16_t I16(size_t o) const { return static_cast<int16_t>(U16(o)); }
    uint8_t U8(size_t o) const { return o < n ? p[o] : 0; }
    // The length is compared with what is left after the offset, not added to it, so a huge length
    // from the file cannot overflow the check. With n = 100, offset 90 and length 10 pass, and
    // length 11 fails.
    bool Has(size_t o, size_t len) const { return o <= n && len <= n - o; }
};

// Drawing objects of a metafile's object table.
struct PenObj {
    // When ext is set, extFlags carries the complete style word of the file and style is not used
    // on selection; otherwise style counts and extFlags is 0.
    TPenStyle style;
    int width;
    TColor color;
    uint32_t extFlags;
    bool ext;
};
struct BrushObj {
    TBrushStyle style;
    TColor color;
};
using Obj = std::variant<std::monostate, PenObj, BrushObj, TLogFont>;

// The numbers are the GDI hatch codes 0 to 5. Code 5 and any unknown code share the default, the
// diagonal cross.
TBrushStyle HatchStyle(uint32_t hatch) {
    switch (hatch) {
    case 0:
        return TBrushStyle::bsHorizontal;
    case 1:
        return TBrushStyle::bsVertical;
    case 2:
        return TBrushStyle::bsFDiagonal;
    case 3:
        return TBrushStyle::bsBDiagonal;
    case 4:
        return TBrushStyle::bsCross;
    default:
        return TBrushStyle::bsDiagCross;
    }
}

// Colours are cut to their low 24 bits, so a stray high byte in the file does not reach TColor.
// Pattern styles keep just the colour field and paint as a solid brush.
BrushObj MakeBrush(uint32_t style, uint32_t color, uint32_t hatch) {
    if (style == 1) return {TBrushStyle::bsClear, 0};                     // BS_NULL
    if (style == 2) return {HatchStyle(hatch), TColor(color & 0xFFFFFF)}; // BS_HATCHED
    return {TBrushStyle::bsSolid, TColor(color & 0xFFFFFF)};              // solid and patterns
}

// Masks the style word first, because an extended pen packs its type, end cap and join into the
// same number. Unknown styles become solid lines.
TPenStyle PenStyleOf(uint32_t s) {
    switch (s & PS_STYLE_MASK) {
    case PS_DASH:
        return TPenStyle::psDash;
    case PS_DOT:
        return TPenStyle::psDot;
    case PS_DASHDOT:
        return TPenStyle::psDashDot;
    case PS_DASHDOTDOT:
        return TPenStyle::psDashDotDot;
    case PS_NULL:
        return TPenStyle::psClear;
    case PS_INSIDEFRAME:
        return TPenStyle::psInsideFrame;
    case PS_ALTERNATE:
        return TPenStyle::psAlternate;
    default:
        return TPenStyle::psSolid;
    }
}

// Copies a table entry into the matching tool of the canvas, so the entry can be deleted later
// without disturbing what is selected. An empty entry matches none of the branches and leaves the
// canvas as it was.
void SelectInto(TCanvas* c, const Obj& o) {
    if (const auto* pen = std::get_if<PenObj>(&o)) {
        if (pen->ext) {
            c->Pen()->SetExtStyle(pen->extFlags, pen->width, pen->color);
        } else {
            c->Pen()->SetCosmetic();
            c->Pen()->SetStyle(pen->style);
            c->Pen()->SetWidth(pen->width);
            c->Pen()->SetColor(pen->color);
        }
    } else if (const auto* brush = std::get_if<BrushObj>(&o)) {
        c->Brush()->SetColor(brush->color);
        c->Brush()->SetStyle(brush->style);
    } else if (const auto* font = std::get_if<TLogFont>(&o)) {
        c->Font()->SetLogFont(*font);
    }
}

// Stock objects (index with the high bit set).
void SelectStock(TCanvas* c, uint32_t index) {
    // The high bit marks a stock object and is masked off first: 0x80000005 becomes 5, the empty
    // brush. Stock pens have width 0 and go through SelectInto like objects from the file.
    switch (index & 0x7FFFFFFF) {
    case 0:
        SelectInto(c, BrushObj{TBrushStyle::bsSolid, clWhite});
        break;
    case 1:
        SelectInto(c, BrushObj{TBrushStyle::bsSolid, 0xC0C0C0});
        break;
    case 2:
        SelectInto(c, BrushObj{TBrushStyle::bsSolid, 0x808080});
        break;
    case 3:
        SelectInto(c, BrushObj{TBrushStyle::bsSolid, 0x404040});
        break;
    case 4:
        SelectInto(c, BrushObj{TBrushStyle::bsSolid, clBlack});
        break;
    case 5:
        SelectInto(c, BrushObj{TBrushStyle::bsClear, 0});
        break;
    case 6:
        SelectInto(c, PenObj{TPenStyle::psSolid, 0, clWhite, 0, false});
        break;
    case 7:
        SelectInto(c, PenObj{TPenStyle::psSolid, 0, clBlack, 0, false});
        break;
    case 8:
        SelectInto(c, PenObj{TPenStyle::psClear, 0, clBlack, 0, false});
        break;
    default: {
        TLogFont lf; // the system fonts
        lf.lfHeight = -12;
        lf.lfFaceName = "System";
        SelectInto(c, lf);
        break;
    }
    }
}

// A device-independent bitmap (info header and bits) as an image; null when it does not decode.
QImage DecodeDIB(const Bytes& b, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits) {
    // All four numbers come from the file, so both ranges are checked before a byte is copied.
    // Twelve bytes is the smallest bitmap header there is, the old core header.
    if (!b.Has(offBmi, cbBmi) || !b.Has(offBits, cbBits) || cbBmi < 12) return QImage();
    TMemoryStream file;
    const uint32_t size = uint32_t(14 + cbBmi + cbBits);
    // Metafiles store a bitmap without the 14-byte file header, so one is put in front and the
    // normal bitmap loader does the decoding. The pixel offset follows from the header size: a
    // 40-byte header with 256 colours of 4 bytes is 1064 bytes, which puts the pixels at 14 + 1064
    // = 1078.
    const uint32_t bitsAt = uint32_t(14 + cbBmi);
    const uint8_t head[14] = {
        'B', 'M', uint8_t(size),   uint8_t(size >> 8),   uint8_t(size >> 16),   uint8_t(size >> 24),  0, 0,
        0,   0,   uint8_t(bitsAt), uint8_t(bitsAt >> 8), uint8_t(bitsAt >> 16), uint8_t(bitsAt >> 24)};
    file.WriteBuffer(head, 14);
    file.WriteBuffer(b.p + offBmi, int64_t(cbBmi));
    file.WriteBuffer(b.p + offBits, int64_t(cbBits));
    file.SetPosition(0);
    // A bitmap that raises an Exception while loading costs just its own record: the caller sees a
    // null image, skips the drawing, and playback goes on.
    try {
        TBitmap bmp;
        bmp.LoadFromStream(&file);
        return bmp.ToImage();
    } catch (const Exception&) {
        return QImage();
    }
}

// The eight bytes of a font description after its sizes: italic, underline, strike-out, charset,
// precisions, quality, pitch and family.
void FontFlags(TLogFont& lf, const Bytes& r, size_t at) {
    // Both metafile kinds store these bytes in the same order, so one function serves both and
    // only the start offset differs. The two precision bytes at offsets 4 and 5 are passed over.
    lf.lfItalic = r.U8(at);
    lf.lfUnderline = r.U8(at + 1);
    lf.lfStrikeOut = r.U8(at + 2);
    lf.lfCharSet = r.U8(at + 3);
    lf.lfQuality = r.U8(at + 6);
    lf.lfPitchAndFamily = r.U8(at + 7);
}

// Builds a clip region from a region data block: a 32-byte header with the rectangle count at
// offset 8, then 16 bytes per rectangle. An empty block in copy mode means that clipping is
// removed; in other modes it changes nothing.
void ClipRegionFromRects(TCanvas* c, const Bytes& b, size_t at, uint32_t cb, int mode) {
    if (cb == 0) {
        if (mode == RGN_COPY) c->SelectClipRgn(nullptr);
        return;
    }
    if (cb < 32 || !b.Has(at, cb)) return;
    const uint32_t count = b.U32(at + 8);
    // Dividing the available bytes, and not multiplying the count, keeps a huge count from
    // overflowing. A block of 64 bytes has room for (64 - 32) / 16 = 2 rectangles; a count of 3
    // drops the whole record.
    if (count > (cb - 32) / 16) return;
    QRegion rgn;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = at + 32 + size_t(i) * 16;
        const int l = b.I32(o), t = b.I32(o + 4), r = b.I32(o + 8), bo = b.I32(o + 12);
        // Rectangles without area, or with swapped edges, add nothing to the region.
        if (r > l && bo > t) rgn += QRect(l, t, r - l, bo - t);
    }
    const TRegion region(rgn);
    c->ExtSelectClipRgn(&region, mode);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Enhanced metafile records.

bool PlayEnhMetaFile(TCanvas* c, const uint8_t* data, size_t size) {
    // Walks the records in file order and turns each known type into a canvas call. The return
    // value tells whether the header was accepted, not whether playback reached the end: a damaged
    // record stops the loop, and what was drawn up to there stays.
    const Bytes b{data, size};
    if (size < 88 || b.U32(0) != 1 || b.U32(40) != kEmfSignature) return false;
    // Object indexes are chosen by the file and may have gaps, so a map is used: a very large
    // index costs one entry and not a table of that length.
    std::map<uint32_t, Obj> objects;
    size_t pos = 0;
    for (size_t count = 0; count < kMaxRecords && pos + 8 <= size; ++count) {
        const uint32_t type = b.U32(pos), rs = b.U32(pos + 4);
        // A size below 8 could not hold the type and size fields, and a size of 0 would keep the
        // loop on the same record. Comparing with size - pos cannot underflow, since the loop
        // condition has just checked pos.
        if (rs < 8 || rs % 4 != 0 || rs > size - pos) break; // a record that does not fit ends playback
        const Bytes r{data + pos, rs};
        pos += rs;
        auto pointsL = [&](size_t at, uint32_t n) {
            std::vector<TPoint> pts;
            // The count is checked against the record before memory is used for it. With a record
            // of 44 bytes and points at 28, (44 - 28) / 8 allows 2 points; a larger count gives an
            // empty list.
            if (at > rs || n > (rs - at) / 8) return pts;
            for (uint32_t i = 0; i < n; ++i) pts.push_back(TPoint{r.I32(at + 8 * i), r.I32(at + 8 * i + 4)});
            return pts;
        };
        // The compact form of the same list, with 16-bit coordinates and so 4 bytes a point.
        auto points16 = [&](size_t at, uint32_t n) {
            std::vector<TPoint> pts;
            if (at > rs || n > (rs - at) / 4) return pts;
            for (uint32_t i = 0; i < n; ++i) pts.push_back(TPoint{r.I16(at + 4 * i), r.I16(at + 4 * i + 2)});
            return pts;
        };
        // The kinds are the record types 2 to 6 of the 32-bit forms. The 16-bit forms 85 to 89 are
        // brought to the same numbers by subtracting 83, so 86 becomes 3, a polygon.
        auto poly = [&](int kind, const std::vector<TPoint>& pts) {
            const int n = static_cast<int>(pts.size());
            switch (kind) {
            case 2:
                c->PolyBezier(pts.data(), n);
                break;
            case 3:
                c->Polygon(pts.data(), n);
                break;
            case 4:
                c->Polyline(pts.data(), n);
                break;
            case 5:
                c->PolyBezierTo(pts.data(), n);
                break;
            case 6:
                c->PolylineTo(pts.data(), n);
                break;
            }
        };
        // Draws several polygons or polylines from one record: the number of shapes at 24, the
        // total of points at 28, one count per shape from 32, then the points of the shapes in one
        // run.
        auto polyPoly = [&](bool wide, bool polygon) {
            const uint32_t nPolys = r.U32(24), total = r.U32(28);
            if (rs < 32 || nPolys == 0 || nPolys > (rs - 32) / 4) return;
            const size_t at = 32 + size_t(nPolys) * 4;
            std::vector<TPoint> pts = wide ? pointsL(at, total) : points16(at, total);
            // The point readers answer an empty list when the points do not fit, so a size that
            // differs from the total means a damaged record.
            if (pts.size() != total) return;
            std::vector<int> counts;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < nPolys; ++i) {
                // The cap keeps the conversion to int from turning negative, and the 64-bit sum
                // cannot wrap. Since the counts must add up to the total exactly, the drawing
                // calls below do not step past the end of the points.
                counts.push_back(static_cast<int>(std::min<uint32_t>(r.U32(32 + 4 * i), 1u << 30)));
                sum += counts.back();
            }
            if (sum != total) return;
            if (polygon) {
                c->PolyPolygon(pts.data(), counts.data(), static_cast<int>(nPolys));
            } else {
                size_t k = 0;
                for (int n : counts) {
                    c->Polyline(pts.data() + k, n);
                    k += size_t(n);
                }
            }
        };
        // Field offsets count from the start of the record, so the first field after type and size
        // is at 8. Polygon and polyline records have a bounding rectangle there, which is why
        // their count is at 24 and their points begin at 28. Fields beyond a short record read as
        // 0.
        switch (type) {
        case 1:
            break; // header
        case 14:
            return true;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            poly(int(type), pointsL(28, r.U32(24)));
            break;
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
            poly(int(type) - 83, points16(28, r.U32(24)));
            break;
        case 7:
            polyPoly(true, false);
            break;
        case 8:
            polyPoly(true, true);
            break;
        case 90:
            polyPoly(false, false);
            break;
        case 91:
            polyPoly(false, true);
            break;
        case 9:
            c->SetWindowExt(r.I32(8), r.I32(12));
            break;
        case 10:
            c->SetWindowOrg(r.I32(8), r.I32(12));
            break;
        case 11:
            c->SetViewportExt(r.I32(8), r.I32(12));
            break;
        case 12:
            c->SetViewportOrg(r.I32(8), r.I32(12));
            break;
        case 13:
            c->SetBrushOrigin(TPoint{r.I32(8), r.I32(12)});
            break;
        case 15:
            c->SetPixel(r.I32(8), r.I32(12), TColor(r.U32(16) & 0xFFFFFF));
            break;
        case 17:
            c->SetMapMode(r.I32(8));
            break;
        case 18:
            c->SetBkMode(r.I32(8));
            break;
        case 19:
            c->SetPolyFillMode(r.I32(8));
            break;
        case 20:
            c->SetROP2(r.I32(8));
            break;
        case 21:
            c->SetStretchBltMode(r.I32(8));
            break;
        case 22:
            c->SetTextAlign(r.U32(8));
            break;
        case 24:
            c->SetTextColor(TColor(r.U32(8) & 0xFFFFFF));
            break;
        case 25:
            c->SetBkColor(TColor(r.U32(8) & 0xFFFFFF));
            break;
        case 26:
            c->OffsetClipRgn(r.I32(8), r.I32(12));
            break;
        case 27:
            c->MoveTo(r.I32(8), r.I32(12));
            break;
        case 29:
            c->ExcludeClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
            break;
        case 30:
            c->IntersectClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
            break;
        case 33:
            c->SaveDC();
            break;
        case 34:
            c->RestoreDC(r.I32(8));
            break;
        case 37: {
            // An index that was not created, or was deleted, selects nothing, and the previous
            // tool stays in use.
            const uint32_t h = r.U32(8);
            if (h & 0x80000000u)
                SelectStock(c, h);
            else if (auto it = objects.find(h); it != objects.end())
                SelectInto(c, it->second);
            break;
        }
        case 38:
            if (objects.size() < kMaxObjects)
                objects[r.U32(8)] =
                    PenObj{PenStyleOf(r.U32(12)), r.I32(16), TColor(r.U32(24) & 0xFFFFFF), 0, false};
            break;
        case 95: {
            const uint32_t flags = r.U32(28);
            if (objects.size() < kMaxObjects) {
                // A geometric pen keeps its full style word and its width, so SelectInto can apply
                // it through SetExtStyle. Other extended pens are reduced to an ordinary pen of
                // width 0 with the same dash style and colour.
                if ((flags & PS_TYPE_MASK) == PS_GEOMETRIC)
                    objects[r.U32(8)] =
                        PenObj{PenStyleOf(flags), int(r.U32(32)), TColor(r.U32(40) & 0xFFFFFF), flags, true};
                else
                    objects[r.U32(8)] = PenObj{PenStyleOf(flags), 0, TColor(r.U32(40) & 0xFFFFFF), 0, false};
            }
            break;
        }
        case 39:
            if (objects.size() < kMaxObjects) objects[r.U32(8)] = MakeBrush(r.U32(12), r.U32(16), r.U32(20));
            break;
        case 93:
        case 94:
            // Pattern brushes are not decoded. A solid grey brush takes their index, so a later
            // selection of it finds a brush and does not go on painting with the one before.
            if (objects.size() < kMaxObjects) objects[r.U32(8)] = BrushObj{TBrushStyle::bsSolid, clGray};
            break;
        case 40:
            objects.erase(r.U32(8));
            break;
        case 42:
            c->Ellipse(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
            break;
        case 43:
            c->Rectangle(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
            break;
        case 44:
            c->RoundRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20), r.I32(24), r.I32(28));
            break;
        case 45:
        case 46:
        case 47:
        case 55: {
            // The four record types share one layout: the bounding box of the ellipse, then the
            // start point and the end point. Only the call differs.
            const int v[8] = {r.I32(8),  r.I32(12), r.I32(16), r.I32(20),
                              r.I32(24), r.I32(28), r.I32(32), r.I32(36)};
            if (type == 45)
                c->Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            else if (type == 46)
                c->Chord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            else if (type == 47)
                c->Pie(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            else
                c->ArcTo(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            break;
        }
        case 54:
            c->LineTo(r.I32(8), r.I32(12));
            break;
        case 57:
            c->SetArcDirection(r.I32(8));
            break;
        case 59:
            c->BeginPath();
            break;
        case 60:
            c->EndPath();
            break;
        case 61:
            c->CloseFigure();
            break;
        case 62:
            c->FillPath();
            break;
        case 63:
            c->StrokeAndFillPath();
            break;
        case 64:
            c->StrokePath();
            break;
        case 65:
            c->FlattenPath();
            break;
        case 66:
            c->WidenPath();
            break;
        case 67:
            c->SelectClipPath(r.I32(8));
            break;
        case 68:
            c->AbortPath();
            break;
        case 75:
            // The region data starts at 16, after its byte count at 8 and the combine mode at 12.
            ClipRegionFromRects(c, r, 16, r.U32(8), r.I32(12));
            break;
        case 82: {
            // The font description takes 92 bytes after the index: 28 bytes of sizes and flags,
            // then 32 UTF-16 units of face name. It runs from 12 to 104, with the name at 40.
            if (rs < 12 + 92 || objects.size() >= kMaxObjects) break;
            TLogFont lf;
            lf.lfHeight = r.I32(12);
            lf.lfWidth = r.I32(16);
            lf.lfEscapement = r.I32(20);
            lf.lfOrientation = r.I32(24);
            lf.lfWeight = r.I32(28);
            FontFlags(lf, r, 32);
            std::u16string face;
            // The name ends at a zero unit or after 32 units, whichever comes first, so a name
            // that fills its field needs no terminator.
            for (size_t i = 0; i < 32; ++i) {
                const char16_t ch = r.U16(40 + 2 * i);
                if (!ch) break;
                face.push_back(ch);
            }
            lf.lfFaceName = Utf16ToUtf8(face);
            objects[r.U32(8)] = lf;
            break;
        }
        case 84: { // EXTTEXTOUTW
            if (rs < 76) break;
            const int x = r.I32(36), y = r.I32(40);
            const uint32_t n = r.U32(44), offStr = r.U32(48), options = r.U32(52), offDx = r.U32(72);
            // The string offset counts from the start of the record. The first test bounds the
            // count before the byte length is worked out, and the second checks the actual range.
            if (n > rs / 2 || !r.Has(offStr, size_t(n) * 2)) break;
            std::u16string text;
            for (uint32_t i = 0; i < n; ++i) text.push_back(char16_t(r.U16(offStr + 2 * i)));
            const std::string utf8 = Utf16ToUtf8(text);
            const TRect rect{r.I32(56), r.I32(60), r.I32(64), r.I32(68)};
            // Advances are per UTF-16 unit; the canvas wants one per character.
            std::vector<int> dx;
            // A character beyond the basic plane takes two UTF-16 units, and the advance of its
            // second unit is added to the first. For a plain letter and one such pair with
            // advances 10, 7 and 0, the canvas gets 10 and 7. An offset of 0, or a table that does
            // not fit, leaves the spacing to the font.
            if (offDx && r.Has(offDx, size_t(n) * 4)) {
                for (uint32_t i = 0; i < n; ++i) {
                    const char16_t u = text[i];
                    if (u >= 0xDC00 && u <= 0xDFFF && !dx.empty())
                        dx.back() += r.I32(offDx + 4 * i);
                    else
                        dx.push_back(r.I32(offDx + 4 * i));
                }
            }
            // The rectangle has a meaning only when the options ask for an opaque background or
            // clipping, so otherwise a null pointer is passed.
            c->ExtTextOut(x, y, options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr, utf8,
                          dx.empty() ? nullptr : dx.data());
            break;
        }
        case 76:
        case 77:
        case 81: {
            int xd, yd, cxd, cyd, xs, ys, cxs, cys;
            uint32_t rop, offBmi, cbBmi, offBits, cbBits;
            // Type 81 orders its fields differently from 76 and 77: the source rectangle comes
            // before the bitmap offsets and the target size comes last. The shared variables let
            // the decoding and drawing below serve the three types.
            if (type == 81) {
                if (rs < 80) break;
                xd = r.I32(24);
                yd = r.I32(28);
                xs = r.I32(32);
                ys = r.I32(36);
                cxs = r.I32(40);
                cys = r.I32(44);
                offBmi = r.U32(48);
                cbBmi = r.U32(52);
                offBits = r.U32(56);
                cbBits = r.U32(60);
                rop = r.U32(68);
                cxd = r.I32(72);
                cyd = r.I32(76);
            } else {
                if (rs < (type == 76 ? 100u : 108u)) break;
                xd = r.I32(24);
                yd = r.I32(28);
                cxd = r.I32(32);
                cyd = r.I32(36);
                rop = r.U32(40);
                xs = r.I32(44);
                ys = r.I32(48);
                offBmi = r.U32(84);
                cbBmi = r.U32(88);
                offBits = r.U32(92);
                cbBits = r.U32(96);
                // Type 76 copies without scaling and has no source size, so the target size stands
                // for it. Type 77 carries the source size in its last 8 bytes, hence the larger
                // minimum of 108.
                cxs = type == 77 ? r.I32(100) : cxd;
                cys = type == 77 ? r.I32(104) : cyd;
            }
            // A record without a bitmap header has no source picture: the raster operation works
            // with the brush alone.
            if (cbBmi == 0) {
                c->PatBlt(xd, yd, cxd, cyd, rop);
                break;
            }
            const QImage img = DecodeDIB(r, offBmi, cbBmi, offBits, cbBits);
            if (img.isNull()) break;
            // STRETCHDIBITS sources count rows from the bottom of the bitmap.
            if (type == 81) ys = img.height() - ys - cys;
            c->StretchBlt(xd, yd, cxd, cyd, img, xs, ys, cxs, cys, rop);
            break;
        }
        default:
            break; // comments, palettes, world transforms and the rest are not drawn
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Windows metafile records.

bool PlayMetaFile(TCanvas* c, const uint8_t* data, size_t size) {
    // The 16-bit counterpart of the player above: sizes are counted in 16-bit words and objects
    // have no stored index. As there, true means that the header was accepted, even if a damaged
    // record ended playback early.
    const Bytes b{data, size};
    size_t pos = 0;
    // A placeable file has a 22-byte header in front of the standard one. Here it is just skipped;
    // LoadFromStream takes the bounds and the resolution from it.
    if (b.U32(0) == kPlaceableKey) pos = 22;
    const uint16_t kind = b.U16(pos), headerWords = b.U16(pos + 2);
    // The standard header gives its own length as 9 words, which is 18 bytes. On a buffer too
    // short for it the reads answer 0, and the test fails.
    if ((kind != 1 && kind != 2) || headerWords != 9 || !b.Has(pos, 18)) return false;
    pos += 18;
    std::vector<Obj> objects(std::min<size_t>(b.U16(pos - 18 + 10), kMaxObjects));
    // A create record does not name its handle: the object goes into the lowest free slot, and the
    // file counts on that rule. An object that is skipped at creation would shift the handles that
    // follow. When the table is full the object is dropped.
    auto place = [&](Obj o) {
        for (Obj& slot : objects)
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(o);
                return;
            }
    };
    for (size_t count = 0; count < kMaxRecords && pos + 6 <= size; ++count) {
        const uint64_t words = b.U32(pos);
        const uint16_t fn = b.U16(pos + 4);
        // Three words are the record's own size and function fields, so nothing shorter is valid
        // and the loop moves forward on each pass. The word count is held in 64 bits, so doubling
        // it does not wrap.
        if (words < 3 || words * 2 > size - pos) break;
        const Bytes r{data + pos, size_t(words * 2)};
        pos += size_t(words * 2);
        auto p = [&](int i) { return r.I16(6 + 2 * size_t(i)); }; // parameter i
        auto points = [&](int at, int n) {
            std::vector<TPoint> pts;
            // The start is given as a parameter index and not as a byte offset. Three points from
            // parameter 1 need 6 + 2 + 12 = 20 bytes; if the record is shorter, or the count is
            // negative, the list is empty.
            if (n < 0 || size_t(6 + 2 * at + 4 * size_t(n)) > r.n) return pts;
            for (int i = 0; i < n; ++i) pts.push_back(TPoint{p(at + 2 * i), p(at + 2 * i + 1)});
            return pts;
        };
        switch (fn) {
        case 0x0000:
            return true;
        case 0x0201:
            c->SetBkColor(TColor(r.U32(6) & 0xFFFFFF));
            break;
        case 0x0102:
            c->SetBkMode(p(0));
            break;
        case 0x0103:
            c->SetMapMode(p(0));
            break;
        case 0x0104:
            c->SetROP2(p(0));
            break;
        case 0x0106:
            c->SetPolyFillMode(p(0));
            break;
        case 0x0107:
            c->SetStretchBltMode(p(0));
            break;
        case 0x0209:
            c->SetTextColor(TColor(r.U32(6) & 0xFFFFFF));
            break;
        case 0x012E:
            // Parameters are read as signed numbers; the cast keeps a set top bit from spreading
            // into the upper half of the flags.
            c->SetTextAlign(uint16_t(p(0)));
            break;
        // Parameters are stored in reverse order of the GDI call, so y comes before x. A rectangle
        // 10, 20, 110, 70 is stored as 70, 110, 20, 10, and its left edge is parameter 3.
        case 0x020B:
            c->SetWindowOrg(p(1), p(0));
            break;
        case 0x020C:
            c->SetWindowExt(p(1), p(0));
            break;
        case 0x020D:
            c->SetViewportOrg(p(1), p(0));
            break;
        case 0x020E:
            c->SetViewportExt(p(1), p(0));
            break;
        case 0x020F:
            c->OffsetWindowOrg(p(1), p(0));
            break;
        case 0x0211:
            c->OffsetViewportOrg(p(1), p(0));
            break;
        case 0x0213:
            c->LineTo(p(1), p(0));
            break;
        case 0x0214:
            c->MoveTo(p(1), p(0));
            break;
        case 0x0415:
            c->ExcludeClipRect(p(3), p(2), p(1), p(0));
            break;
        case 0x0416:
            c->IntersectClipRect(p(3), p(2), p(1), p(0));
            break;
        case 0x0418:
            c->Ellipse(p(3), p(2), p(1), p(0));
            break;
        case 0x041B:
            c->Rectangle(p(3), p(2), p(1), p(0));
            break;
        case 0x061C:
            c->RoundRect(p(5), p(4), p(3), p(2), p(1), p(0));
            break;
        case 0x0817:
            c->Arc(p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0));
            break;
        case 0x081A:
            c->Pie(p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0));
            break;
        case 0x0830:
            c->Chord(p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0));
            break;
        case 0x001E:
            c->SaveDC();
            break;
        case 0x0127:
            c->RestoreDC(p(0));
            break;
        case 0x061D:
            c->PatBlt(p(5), p(4), p(3), p(2), r.U32(6));
            break;
        case 0x0324:
            c->Polygon(points(1, p(0)));
            break;
        case 0x0325:
            c->Polyline(points(1, p(0)));
            break;
        case 0x0538: {
            const int n = p(0);
            // The counts have to fit before they are read. Both n and each count are at most
            // 32767, so the total stays below 1,073,676,290 and fits an int. Negative counts are
            // taken as 0.
            if (n <= 0 || size_t(6 + 2 * size_t(n)) > r.n) break;
            std::vector<int> counts;
            int total = 0;
            for (int i = 0; i < n; ++i) {
                counts.push_back(std::max<int>(0, p(1 + i)));
                total += counts.back();
            }
            // The points follow the counts directly, so they begin at parameter 1 + n.
            std::vector<TPoint> pts = points(1 + n, total);
            if (int(pts.size()) == total && total > 0) c->PolyPolygon(pts.data(), counts.data(), n);
            break;
        }
        case 0x0521:
        case 0x0A32: {
            int x, y, n, at;
            uint16_t options = 0;
            TRect rect{};
            if (fn == 0x0521) {
                n = p(0);
                at = 8;
                // The string sits between its length and its position and is padded to an even
                // number of bytes. Five characters from 8 take 6 bytes, which puts y at 14 and x
                // at 16.
                const size_t after = size_t(8 + ((n + 1) & ~1));
                y = r.I16(after);
                x = r.I16(after + 2);
            } else {
                y = p(0);
                x = p(1);
                n = p(2);
                options = uint16_t(p(3));
                at = 14;
                // The rectangle is in the record only when one of these options is set, and it
                // then pushes the text from 14 to 22. Unlike most coordinates here, it is stored
                // in the order left, top, right, bottom.
                if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                    rect = TRect{p(4), p(5), p(6), p(7)};
                    at = 22;
                }
            }
            // This check covers both layouts, including a negative length, before the bytes are
            // turned into a string. The text is taken as code page 932.
            if (n <= 0 || !r.Has(size_t(at), size_t(n))) break;
            const std::string text =
                Cp932ToUtf8(std::string(reinterpret_cast<const char*>(r.p + at), size_t(n)));
            c->ExtTextOut(x, y, options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr, text);
            break;
        }
        case 0x012D: {
            const uint16_t h = uint16_t(p(0));
            if (h < objects.size()) SelectInto(c, objects[h]);
            break;
        }
        case 0x01F0: {
            const uint16_t h = uint16_t(p(0));
            // Empties the slot without moving the others, so the remaining handles stay valid and
            // the next created object takes the lowest gap.
            if (h < objects.size()) objects[h] = std::monostate{};
            break;
        }
        case 0x02FA:
            // The width is a point whose y part, parameter 2, is passed over; the colour therefore
            // starts at byte 12.
            place(PenObj{PenStyleOf(uint16_t(p(0))), p(1), TColor(r.U32(12) & 0xFFFFFF), 0, false});
            break;
        case 0x02FC:
            place(MakeBrush(uint16_t(p(0)), r.U32(8), uint16_t(p(3))));
            break;
        case 0x0142:
        case 0x01F9:
        case 0x00F7:
        case 0x06FF:
            // Pattern brushes, palettes and regions are not built, but each takes a slot in the
            // table. Without the placeholder, the handles of later objects would no longer match
            // the ones the file selects.
            place(BrushObj{TBrushStyle::bsSolid, clGray});
            break;
        case 0x02FB: {
            TLogFont lf;
            lf.lfHeight = p(0);
            lf.lfWidth = p(1);
            lf.lfEscapement = p(2);
            lf.lfOrientation = p(3);
            lf.lfWeight = p(4);
            FontFlags(lf, r, 16);
            std::string face;
            // Stops at the end of the record, after 32 bytes or at a zero byte. The name starts at
            // 24, right after the eight flag bytes at 16.
            for (size_t i = 24; i < r.n && i < 24 + 32 && r.U8(i); ++i) face.push_back(char(r.U8(i)));
            lf.lfFaceName = Cp932ToUtf8(face);
            place(lf);
            break;
        }
        case 0x0F43: { // STRETCHDIB: rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            const uint32_t rop = r.U32(6);
            const int sh = p(3), sw = p(4), sy = p(5), sx = p(6), dh = p(7), dw = p(8), dy = p(9), dx = p(10);
            // Eleven 16-bit parameters come first, so the bitmap header begins at 6 + 22 = 28.
            const size_t dib = 6 + 2 * 11;
            if (!r.Has(dib, 40)) break;
            const uint32_t hs = r.U32(dib);
            const int bits = r.U16(dib + 14);
            const uint32_t used = r.U32(dib + 32);
            // The record does not store the length of header and colour table, so it is worked
            // out. With 8 bits and a colour count of 0, the table is full: 256 entries, and 40 +
            // 256 * 4 = 1064 bytes before the pixels. Above 8 bits no table is counted.
            const size_t colors = bits <= 8 ? (used ? used : (1u << bits)) : 0;
            const size_t cbBmi = size_t(hs) + colors * 4;
            if (hs < 40 || cbBmi > r.n - dib) break;
            const QImage img = DecodeDIB(r, dib, cbBmi, dib + cbBmi, r.n - dib - cbBmi);
            // The source rows count from the bottom of the bitmap and the image counts from the
            // top, so the start row is mirrored as in the enhanced player.
            if (!img.isNull()) c->StretchBlt(dx, dy, dw, dh, img, sx, img.height() - sy - sh, sw, sh, rop);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TMetafile.

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Clear() {
    FPicture.reset();
    FData.clear();
    FFrame = QRectF();
    FWidth = FHeight = 0;
    Changed();
}

// Changes the nominal size while the recording and its frame stay, so the picture is stretched
// when it is next drawn at that size. The file bytes still describe the old size and are dropped;
// the next save encodes new ones.
void TMetafile::SetWidth(int value) {
    if (value < 0 || value == FWidth) return;
    FWidth = value;
    FData.clear();
    Changed();
}
void TMetafile::SetHeight(int value) {
    if (value < 0 || value == FHeight) return;
    FHeight = value;
    FData.clear();
    Changed();
}
// The unit is 0.01 mm, of which an inch has 2540. At 96 dots per inch, 96 pixels give 2540.
int TMetafile::MMWidth() const {
    return MulDiv(FWidth, 2540, ScreenPixelsPerInch());
}
int TMetafile::MMHeight() const {
    return MulDiv(FHeight, 2540, ScreenPixelsPerInch());
}
void TMetafile::SetMMWidth(int value) {
    SetWidth(MulDiv(value, ScreenPixelsPerInch(), 2540));
}
void TMetafile::SetMMHeight(int value) {
    SetHeight(MulDiv(value, ScreenPixelsPerInch(), 2540));
}

// Sets just the picture and its geometry. The callers are responsible for the file bytes, the kind
// and the change notification, which they handle after this call.
void TMetafile::SetRecording(std::shared_ptr<const QPicture> picture, QRectF frame, int width, int height) {
    FPicture = std::move(picture);
    FFrame = frame;
    FWidth = width;
    FHeight = height;
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
    // The frame is a divisor below, so an empty one ends here, as does a metafile without a
    // recording.
    if (!canvas || !FPicture || FFrame.width() <= 0 || FFrame.height() <= 0) return;
    const TRect d = canvas->LPtoDP(rect);
    // A second reference keeps the recording alive for the whole playback, even if the metafile is
    // given another picture meanwhile.
    const std::shared_ptr<const QPicture> pic = FPicture;
    const QRectF frame = FFrame;
    // The edges are widened to double before subtracting, so extreme coordinates do not overflow.
    // A frame of 200 by 100 drawn into 400 by 100 gives the scales 2 and 1.
    const double sx = (double(d.Right) - d.Left) / frame.width(),
                 sy = (double(d.Bottom) - d.Top) / frame.height();
    const double ax = std::abs(sx), ay = std::abs(sy);
    canvas->PaintDirect([&](QPainter& p) {
        p.translate(d.Left, d.Top);
        if (ax > 0 && ay > 0 && std::max(ax, ay) > 100 * std::min(ax, ay)) {
            // Qt's glyph cache fails on text scaled far more one way than the other: the picture
            // is played at the smaller scale into a layer, which is then stretched.
            const double s = std::min(ax, ay), w = std::ceil(frame.width() * s),
                         h = std::ceil(frame.height() * s);
            // Limits the layer before it is allocated; a picture beyond a million or so pixels on
            // one side is not drawn.
            if (w > 1 << 20 || h > 1 << 20) return;
            QImage layer(QSize(int(w), int(h)), QImage::Format_ARGB32_Premultiplied);
            if (layer.isNull()) return;
            layer.fill(Qt::transparent);
            {
                // The painter has its own block so that it has finished with the layer before the
                // layer is drawn.
                QPainter lp(&layer);
                lp.scale(s, s);
                lp.translate(-frame.left(), -frame.top());
                lp.drawPicture(0, 0, *pic);
            }
            p.drawImage(QRectF(0, 0, frame.width() * sx, frame.height() * sy), layer);
            return;
        }
        p.scale(sx, sy);
        // The translation comes after the scale, so it is in frame units: it moves the frame's top
        // left corner to the corner of the target.
        p.translate(-frame.left(), -frame.top());
        p.drawPicture(0, 0, *pic);
    });
}

QImage TMetafile::ToImage() {
    if (Empty() || FWidth <= 0 || FHeight <= 0) return QImage();
    CheckImageSize(FWidth, FHeight);
    QImage img(FWidth, FHeight, QImage::Format_ARGB32);
    // The image starts fully transparent, so places the picture does not cover stay transparent.
    // The canvas lives in an inner block and has let go of the image before it is returned.
    img.fill(0);
    {
        TCanvas c(&img);
        Draw(&c, TRect{0, 0, FWidth, FHeight});
    }
    return img;
}

void TMetafile::LoadFromStream(TStream* stream) {
    const int64_t left = stream->Size() - stream->Position();
    // The whole rest of the stream is taken as the file, so a caller with data behind the metafile
    // has to pass a bounded stream, as ReadData does for counted data.
    if (left <= 0 || uint64_t(left) > kMaxFile) throw EInvalidGraphic("Invalid metafile");
    std::vector<uint8_t> data(static_cast<size_t>(left));
    stream->ReadBuffer(data.data(), left);
    const Bytes b{data.data(), data.size()};
    const int dpi = ScreenPixelsPerInch();
    auto picture = std::make_shared<QPicture>();
    QRectF frame;
    int width = 0, height = 0;
    bool enhanced;
    {
        // Everything is worked out in local variables, and the members are set after the block. If
        // the file is refused, the exception leaves the metafile with its former picture.
        TCanvas c;
        c.SetDevice(picture.get());
        // The leading 1 alone is not enough to tell an enhanced file, so the signature at 40 is
        // checked as well. Anything else is tried as a 16-bit metafile.
        if (b.n >= 88 && b.U32(0) == 1 && b.U32(40) == kEmfSignature) {
            enhanced = true;
            const int fl = b.I32(24), ft = b.I32(28), fr = b.I32(32), fb = b.I32(36);
            const int devX = b.I32(72), devY = b.I32(76), mmX = b.I32(80), mmY = b.I32(84);
            // The device sizes are divisors below. The differences are checked in 64 bits because
            // they are passed on as int, and edges far apart on both sides of 0 would overflow it.
            if (fr < fl || fb < ft || devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0 ||
                int64_t(fr) - fl > INT32_MAX || int64_t(fb) - ft > INT32_MAX)
                throw EInvalidGraphic("Invalid metafile");
            // The frame (0.01 mm) in pixels of the reference device, where the records draw.
            const double px = double(devX) / (mmX * 100.0), py = double(devY) / (mmY * 100.0);
            frame = QRectF(QPointF(fl * px, ft * py), QPointF(fr * px, fb * py));
            width = MulDiv(fr - fl, dpi, 2540);
            height = MulDiv(fb - ft, dpi, 2540);
            // Text sizes in the file refer to the reference device, so the canvas takes over its
            // resolution: 1920 pixels over 508 mm, or 20 inches, is 96 dots per inch.
            c.SetDeviceCaps(LOGPIXELSX, RoundHalfAway(devX / (mmX / 25.4)));
            c.SetDeviceCaps(LOGPIXELSY, RoundHalfAway(devY / (mmY / 25.4)));
            PlayEnhMetaFile(&c, data.data(), data.size());
        } else {
            enhanced = false;
            int l = 0, t = 0, r = 0, bo = 0, inch = 0;
            if (b.U32(0) == kPlaceableKey && b.n >= 22) {
                l = b.I16(6);
                t = b.I16(8);
                r = b.I16(10);
                bo = b.I16(12);
                inch = b.U16(14);
            }
            const size_t at = b.U32(0) == kPlaceableKey ? 22 : 0;
            // A file cut off inside its header also ends here, because reads past the end answer
            // 0.
            if ((b.U16(at) != 1 && b.U16(at) != 2) || b.U16(at + 2) != 9)
                throw EInvalidGraphic("Invalid metafile");
            if (inch <= 0 || r == l || bo == t) {
                // Without a placeable header: logical units taken as pixels of a 1000 x 1000 area.
                l = t = 0;
                r = bo = 1000;
                inch = dpi;
            }
            // Bounds are in logical units with inch units to the inch: a width of 1440 at 1440
            // units, shown at 96 dots, is 96 pixels. The absolute value accepts bounds with
            // swapped edges.
            width = MulDiv(std::abs(r - l), dpi, inch);
            height = MulDiv(std::abs(bo - t), dpi, inch);
            frame = QRectF(0, 0, std::max(1, width), std::max(1, height));
            // This mapping has to stand before playback, so that files which set no window of
            // their own fill the frame. Records in the file can still replace it.
            c.SetMapMode(MM_ANISOTROPIC);
            c.SetWindowOrg(std::min(l, r), std::min(t, bo));
            c.SetWindowExt(std::abs(r - l), std::abs(bo - t));
            c.SetViewportExt(std::max(1, width), std::max(1, height));
            PlayMetaFile(&c, data.data(), data.size());
        }
        // Ends the recording before the picture is handed to the metafile.
        c.ReleaseHandle();
    }
    FEnhanced = enhanced;
    SetRecording(picture, frame, width, height);
    FData = std::move(data);
    Changed();
}

std::vector<uint8_t> TMetafile::EncodeEMF() {
    // A recorded metafile goes out as one picture record: its pixels at the screen resolution.
    const int w = std::max(1, FWidth), h = std::max(1, FHeight);
    // The format has no transparency, so uncovered places are saved as white.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TCanvas c(&img);
        Draw(&c, TRect{0, 0, w, h});
    }
    // Bitmap rows are padded to a multiple of 4 bytes. For 5 by 2 pixels a row is 15 bytes, padded
    // to 16; the pixels take 32, the bitmap record 80 + 40 + 32 = 152, and the file 88 + 152 + 20
    // = 260.
    const uint32_t stride = uint32_t((w * 3 + 3) & ~3);
    const uint32_t bitsSize = stride * uint32_t(h);
    const uint32_t headerSize = 88, recSize = 80 + 40 + bitsSize, eofSize = 20;
    const uint32_t total = headerSize + recSize + eofSize;
    std::vector<uint8_t> out;
    out.reserve(total);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const int dpi = ScreenPixelsPerInch();
    const int mmW = MulDiv(w, 2540, dpi), mmH = MulDiv(h, 2540, dpi);
    // Header: bounds, frame, signature, version, size, records, handles, description, palette,
    // reference device in pixels and millimetres.
    u32(1);
    // The order and width of the writes below are the file format itself: each field's offset
    // results from what was written before it. The frame is in 0.01 mm, the reference device size
    // in whole millimetres.
    u32(headerSize);
    u32(0);
    u32(0);
    u32(uint32_t(w - 1));
    u32(uint32_t(h - 1));
    u32(0);
    u32(0);
    u32(uint32_t(mmW));
    u32(uint32_t(mmH));
    u32(kEmfSignature);
    u32(0x10000);
    u32(total);
    // Three records follow from the structure: header, bitmap and end. The handle count of 1
    // stands for the reserved entry, as no objects are created.
    u32(3);
    u16(1);
    u16(0);
    u32(0);
    u32(0);
    u32(0);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u32(uint32_t(MulDiv(w, 254, dpi * 10)));
    u32(uint32_t(MulDiv(h, 254, dpi * 10)));
    // STRETCHDIBITS over the whole picture.
    u32(81);
    u32(recSize);
    u32(0);
    u32(0);
    u32(uint32_t(w - 1));
    u32(uint32_t(h - 1));
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    u32(uint32_t(w));
    u32(uint32_t(h));
    // The bitmap header lies at 80 and is 40 bytes long, so the pixels start at 120. These offsets
    // count from the start of the record and have to change together with its fields.
    u32(80);
    u32(40);
    u32(120);
    u32(bitsSize);
    u32(0);
    u32(SRCCOPY);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(24);
    u32(0);
    u32(bitsSize);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // The positive height in the bitmap header means that the bottom row comes first, and 24-bit
    // pixels are stored as blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.push_back(uint8_t(qBlue(row[x])));
            out.push_back(uint8_t(qGreen(row[x])));
            out.push_back(uint8_t(qRed(row[x])));
        }
        for (uint32_t k = uint32_t(w) * 3; k < stride; ++k) out.push_back(0);
    }
    u32(14);
    u32(eofSize);
    u32(0);
    u32(16);
    // The end record repeats its own size as its last field, which lets a reader find its start
    // from the end of the file.
    u32(eofSize);
    return out;
}

void TMetafile::SaveToStream(TStream* stream) {
    // An empty metafile writes no bytes. Otherwise the loaded bytes go out unchanged, in their
    // original format; encoded ones are kept, so a second save does not render again.
    if (Empty()) return;
    if (FData.empty()) FData = EncodeEMF();
    stream->WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMetafile::ReadData(TStream* stream) {
    const int64_t start = stream->Position();
    uint32_t head = 0;
    // Picture data may or may not have a byte count in front, and the first four bytes decide. An
    // enhanced file starts with 1, a placeable one with its key, and a plain 16-bit one with 1 or
    // 2 in the low word, for example 0x00090001. A count such as 260 matches none of these.
    if (stream->Read(&head, 4) == 4 && head != 1 && head != kPlaceableKey && (head & 0xFFFF) != 1 &&
        (head & 0xFFFF) != 2) {
        // A count in front of the file.
        auto block = ReadBoundedBlock(stream, int64_t(head));
        LoadFromStream(block.get());
        return;
    }
    // The four bytes were part of the file, so the stream goes back before loading. A stream with
    // fewer than four bytes also comes here and is refused by the loader.
    stream->SetPosition(start);
    LoadFromStream(stream);
}

void TMetafile::WriteData(TStream* stream) {
    WriteCountedBlock(stream, this);
}

void TMetafile::Assign(TPersistent* source) {
    if (auto* m = dynamic_cast<TMetafile*>(source)) {
        if (m == this) return;
        // The recording is shared and not copied; it is constant, so neither metafile can alter
        // the other's picture. Resizing one changes just its own size and bytes.
        FPicture = m->FPicture;
        FFrame = m->FFrame;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        FEnhanced = m->FEnhanced;
        FData = m->FData;
        Changed();
        return;
    }
    if (source == nullptr) {
        Clear();
        return;
    }
    TGraphic::Assign(source);
}

bool TMetafile::Equals(TGraphic* other) {
    auto* m = dynamic_cast<TMetafile*>(other);
    if (!m) return false;
    // Sharing one recording at the same size is enough, without looking at the bytes. Otherwise
    // the files are compared, and two metafiles without bytes do not count as equal on that
    // ground.
    if (m == this || (FPicture == m->FPicture && FWidth == m->FWidth && FHeight == m->FHeight)) return true;
    return !FData.empty() && FData == m->FData;
}

// ---------------------------------------------------------------------------------------------
// TMetafileCanvas.

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice) : FMetafile(metafile) {
    // Sets the canvas up to record at the resolution of the reference device, or of the screen if
    // there is none. FDpi, the vertical resolution, is used again in the destructor to convert
    // sizes.
    FDpi = referenceDevice ? referenceDevice->GetDeviceCaps(LOGPIXELSY) : ScreenPixelsPerInch();
    SetDevice(&FRecording);
    SetDeviceCaps(LOGPIXELSX, referenceDevice ? referenceDevice->GetDeviceCaps(LOGPIXELSX) : FDpi);
    SetDeviceCaps(LOGPIXELSY, FDpi);
    SetDeviceCaps(TECHNOLOGY, referenceDevice ? referenceDevice->GetDeviceCaps(TECHNOLOGY) : DT_RASDISPLAY);
    Font()->SetPixelsPerInch(FDpi);
}

TMetafileCanvas::~TMetafileCanvas() {
    // The metafile gets its picture here, so the canvas has to be destroyed before the metafile is
    // drawn or saved, and the metafile must still exist then. Releasing first ends the recording,
    // which has to be complete before it is measured and copied.
    ReleaseHandle();
    if (!FMetafile) return;
    int w = FMetafile->Width(), h = FMetafile->Height();
    QRectF frame;
    if (w > 0 && h > 0) {
        // The size given before recording, in the reference device's pixels.
        frame =
            QRectF(0, 0, double(w) * FDpi / ScreenPixelsPerInch(), double(h) * FDpi / ScreenPixelsPerInch());
    } else {
        const QRect b = FRecording.boundingRect();
        // Without a given size, the frame runs from the origin to the far edge of what was drawn;
        // the 1 is added because QRect's right and bottom are the last pixels inside. With nothing
        // drawn it is 1 by 1. The size is then converted back to screen pixels.
        frame = QRectF(0, 0, std::max(1, b.right() + 1), std::max(1, b.bottom() + 1));
        w = MulDiv(int(frame.width()), ScreenPixelsPerInch(), FDpi);
        h = MulDiv(int(frame.height()), ScreenPixelsPerInch(), FDpi);
    }
    FMetafile->SetRecording(std::make_shared<QPicture>(FRecording), frame, w, h);
    // Bytes of an earlier picture would otherwise be written by the next save in place of the new
    // recording.
    FMetafile->FData.clear();
    FMetafile->FEnhanced = true;
    FMetafile->Changed();
}

} // namespace pemtrix
