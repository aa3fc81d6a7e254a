/*
 * Finds the glyph a font substitutes for a character in vertical text and answers it as a run of
 * one glyph. VerticalGlyphRun takes the QRawFont, finds or builds the matching HarfBuzz face and
 * has it shape the character with the vertical features on. Faces and their answers, including "no
 * substitute", stay cached for the life of the process under one lock. When it answers false, the
 * caller's run is untouched.
 */
#include "platform/graphics/VerticalGlyphs.h"

#include <QRawFont>
#include <hb.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace pemtrix {

namespace {

// One face as HarfBuzz sees it, with its tables read through Qt (the same font file Qt draws).
struct TShapingFace {
    QRawFont Raw;
    hb_face_t* Face = nullptr;
    hb_font_t* Font = nullptr;
    std::unordered_map<char32_t, quint32> Vertical; // character -> vertical glyph (0: none)

    // The HarfBuzz objects are released in the body, while Raw, which their table callback reads
    // through a pointer, still exists.
    ~TShapingFace() {
        if (Font) hb_font_destroy(Font);
        if (Face) hb_face_destroy(Face);
    }
};

hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t tag, void* userData) {
    const QRawFont* raw = static_cast<const QRawFont*>(userData);
    // A tag packs four characters with the first in the highest byte: 0x47535542 becomes "GSUB".
    char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    auto* data = new QByteArray(raw->fontTable(name));
    if (data->isEmpty()) {
        delete data;
        return nullptr;
    }
    // The blob points into the byte array without copying it, so the array lives on the heap and
    // is deleted by the callback when HarfBuzz drops the blob.
    return hb_blob_create(data->constData(), static_cast<unsigned>(data->size()), HB_MEMORY_MODE_READONLY,
                          data, [](void* p) { delete static_cast<QByteArray*>(p); });
}

using TFaceKey = std::tuple<QString, QString, int, int>; // family, style, weight, style (italic)

std::mutex gLock;
std::map<TFaceKey, std::unique_ptr<TShapingFace>> gFaces;

TShapingFace* FaceFor(const QRawFont& raw) {
    // The pixel size is not part of the key, so one entry serves a face at every size.
    const TFaceKey key{raw.familyName(), raw.styleName(), raw.weight(), int(raw.style())};
    auto it = gFaces.find(key);
    if (it != gFaces.end()) return it->second.get();
    auto f = std::make_unique<TShapingFace>();
    f->Raw = raw;
    // The face keeps this pointer to Raw. Moving the unique_ptr into the map leaves the struct at
    // its address, so the pointer stays good.
    f->Face = hb_face_create_for_tables(ReferenceTable, &f->Raw, nullptr);
    hb_face_set_upem(f->Face, hb_face_get_upem(f->Face));
    f->Font = hb_font_create(f->Face);
    TShapingFace* p = f.get();
    gFaces.emplace(key, std::move(f));
    return p;
}

// The glyph the vertical features substitute for the character, 0 when they change nothing.
quint32 ShapeVertical(TShapingFace& f, char32_t ch) {
    auto it = f.Vertical.find(ch);
    if (it != f.Vertical.end()) return it->second;
    const QList<quint32> nominal = f.Raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
    quint32 result = 0;
    if (nominal.size() == 1 && nominal[0] != 0) {
        hb_buffer_t* buf = hb_buffer_create();
        const uint32_t cp = ch;
        hb_buffer_add_utf32(buf, &cp, 1, 0, 1);
        hb_buffer_guess_segment_properties(buf);
        // Guessing fills in the script and language; the direction is then forced to top to
        // bottom, whatever was guessed.
        hb_buffer_set_direction(buf, HB_DIRECTION_TTB);
        static const hb_feature_t features[] = {
            {HB_TAG('v', 'e', 'r', 't'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
            {HB_TAG('v', 'r', 't', '2'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        };
        hb_shape(f.Font, buf, features, 2);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        // The character's usual glyph means the features changed nothing, and several glyphs
        // cannot be answered as one number; both leave the result at 0.
        if (count == 1 && info[0].codepoint != 0 && info[0].codepoint != nominal[0])
            result = info[0].codepoint;
        hb_buffer_destroy(buf);
    }
    // Zero is stored too, so a character without a vertical form is shaped only once per face.
    f.Vertical.emplace(ch, result);
    return result;
}

} // namespace

// Fullwidth 0xFF21 answers true, while halfwidth Katakana such as 0xFF71 falls between the ranges
// and answers false.
bool IsUprightInVertical(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

bool VerticalGlyphRun(const QFont& font, char32_t ch, QGlyphRun& run) {
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || !raw.supportsCharacter(uint(ch))) return false;
    quint32 glyph;
    {
        // The lock covers shaping as well as the lookup, because ShapeVertical writes to the
        // face's own cache.
        std::lock_guard<std::mutex> g(gLock);
        TShapingFace* f = FaceFor(raw);
        if (!f->Face || !f->Font) return false;
        glyph = ShapeVertical(*f, ch);
    }
    if (glyph == 0) return false;
    run = QGlyphRun();
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    return true;
}

} // namespace pemtrix
