// The font of every text-bearing object. It is stored by its size in points only (never its pixel
// height), so that its height is derived again for the resolution it is used at.
#pragma once
#include "platform/graphics/Canvas.h"

namespace pemtrix {

// The largest point size a font is drawn at (a size read from a document may be anything).
constexpr int MaxFontPoints = 2000;

class TPointBasedFont : public TFont {
    PEMTRIX_CLASS(TPointBasedFont, TFont)
public:
    TPointBasedFont() = default;
    using TFont::Assign;

    // Gives dest this font with dest's own resolution: the height comes from the point size, at
    // most MaxFontPoints.
    void AssignToFont(TFont* dest) const;

protected:
    // Assign(TPersistent*) onto any font works as AssignToFont.
    void AssignTo(TPersistent* dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPointBasedFont>& p) {
        p.Int("Height", &TFont::Height, &TFont::SetHeight).Stored(false);
        p.Int("Size", &TFont::Size, &TFont::SetSize);
    }
};

} // namespace pemtrix
