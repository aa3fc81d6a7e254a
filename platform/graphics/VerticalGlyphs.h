// The vertical-writing forms of glyphs: what a face draws for a character when text is set in
// columns (the OpenType 'vert' and 'vrt2' substitutions: brackets that open downward, a vertical
// prolonged sound mark, small kana moved to the upper right, ...). The "@" faces draw them.
#pragma once
#include <QFont>
#include <QGlyphRun>

namespace pemtrix {

// True for the characters that stand upright in vertical writing (CJK ideographs and kana, Hangul,
// full-width forms); the others lie on their side.
bool IsUprightInVertical(char32_t c);

// A glyph run of the character's vertical form in the font's own face, positioned with its
// horizontal origin at (0, 0) on the baseline. False when the face has no glyph for the
// character or no vertical form of it (draw the character itself then).
bool VerticalGlyphRun(const QFont& font, char32_t ch, QGlyphRun& run);

} // namespace pemtrix
