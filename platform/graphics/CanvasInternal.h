// Internals shared by the sources of the canvas (Canvas*.cpp): colour conversion, rounding, painted
// bounds and the pixel formats that painting reaches directly.
#pragma once
#include "platform/graphics/Canvas.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace pemtrix::canvas_internal {

inline QRgb RgbOf(TColor c) {
    const uint32_t v = static_cast<uint32_t>(ColorToRGB(c));
    return qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

inline int RoundInt(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2147483648.0, 2147483647.0);
    return static_cast<int>(std::lround(v));
}

// Truncated to an int, cut to the range an int holds (NaN as 0).
inline int TruncInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// a + b, cut to the range an int holds (a far-off corner of a logical rectangle).
inline int AddCut(int a, int b) {
    return TruncInt(double(a) + b);
}

// The device rectangle from corner a to corner b (b outside it), in whole pixels. Far off the
// device its size and far side are cut so that QRect's int width and height still hold them.
inline QRect DeviceBox(QPointF a, QPointF b) {
    const auto size = [](double d) { return TruncInt(std::clamp(d, -2147483646.0, 2147483646.0)); };
    const int x = TruncInt(a.x()), y = TruncInt(a.y());
    return QRect(QPoint(x, y), QPoint(TruncInt(double(x) + size(b.x() - a.x()) - 1),
                                      TruncInt(double(y) + size(b.y() - a.y()) - 1)));
}

// Painted bounds in whole device pixels, grown by a margin. Coordinates far off the device are
// cut to a range that an int rectangle holds; Render keeps only the visible part anyway.
inline QRect PaintBounds(const QRectF& r, int margin) {
    static constexpr double kFar = 1 << 30;
    const auto cut = [](double v) { return std::clamp(v, -kFar, kFar); };
    return QRectF(QPointF(cut(r.left()), cut(r.top())), QPointF(cut(r.right()), cut(r.bottom())))
        .toAlignedRect()
        .adjusted(-margin, -margin, margin, margin);
}

enum class PixKind { Rgb32, Rgb24, Bgr24, Gray8, Index, Other };

inline PixKind KindOf(QImage::Format f) {
    switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return PixKind::Rgb32;
    case QImage::Format_RGB888:
        return PixKind::Rgb24;
    case QImage::Format_BGR888:
        return PixKind::Bgr24;
    case QImage::Format_Grayscale8:
        return PixKind::Gray8;
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return PixKind::Index;
    default:
        return PixKind::Other;
    }
}

inline bool PaintableFormat(QImage::Format f) {
    const PixKind k = KindOf(f);
    return k == PixKind::Rgb32 || k == PixKind::Rgb24 || k == PixKind::Bgr24;
}

// What text drawing on a canvas works out once and uses again: the device font of the canvas
// font, and the glyph runs of single characters (its own, or those it shares with other canvases).
struct TDeviceFont {
    TLogFont Log;
    int PixelsPerInch = 0;
    double ScaleX = 0, ScaleY = 0;
    unsigned Faces = 0; // the face resolver's generation
    QFont Font;
    double Ascent = 0, Descent = 0;
};

class TTextCache {
public:
    // The device font of the last font asked for, when it is this one.
    const TDeviceFont* Font(const TFont& font, double scaleX, double scaleY, unsigned faces) const {
        if (!FHasFont || FFont.Log != font.LogFont() || FFont.PixelsPerInch != font.PixelsPerInch() ||
            FFont.ScaleX != scaleX || FFont.ScaleY != scaleY || FFont.Faces != faces)
            return nullptr;
        return &FFont;
    }
    const TDeviceFont& SetFont(const TDeviceFont& font) {
        FFont = font;
        FHasFont = true;
        return FFont;
    }

    TGlyphRunCache& GlyphRuns();
    void ShareGlyphRuns(std::shared_ptr<TGlyphRunCache> runs) { FRuns = std::move(runs); }

private:
    bool FHasFont = false;
    TDeviceFont FFont;
    std::shared_ptr<TGlyphRunCache> FRuns;
};

} // namespace pemtrix::canvas_internal

namespace pemtrix {

// The glyph runs of single characters by device font (shaping a character anew for each drawing
// call costs more than drawing it). The font is the whole key: it holds the resolved family, the
// pixel size that the mapping gives and the rendering strategy.
class TGlyphRunCache {
public:
    // The runs' baseline is at y = 0.
    QList<QGlyphRun> Runs(const QFont& font, char32_t c, Qt::LayoutDirection direction);

    struct TRunKey {
        QFont Font;
        char32_t Char;
        Qt::LayoutDirection Direction;
        bool operator==(const TRunKey& o) const {
            return Char == o.Char && Direction == o.Direction && Font == o.Font;
        }
    };

private:
    std::mutex FLock; // a shared cache may serve canvases on several threads
    QHash<TRunKey, QList<QGlyphRun>> FRuns;
};

inline size_t qHash(const TGlyphRunCache::TRunKey& k, size_t seed = 0) {
    return ::qHash(k.Font, seed) ^ ::qHash(uint32_t(k.Char), seed) ^ size_t(k.Direction);
}

} // namespace pemtrix
