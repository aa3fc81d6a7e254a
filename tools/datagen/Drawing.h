// Drawing helpers shared by the generator's picture items: a bitmap's file bytes and a few shapes
// drawn on a square of side S.
#pragma once
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <string>

namespace pemtrix::datagen {

inline std::string BmpBytes(TBitmap& B) {
    TMemoryStream m;
    B.SaveToStream(&m);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A star of Points points, its outer radius 0.42 S, its inner radius Inner S.
inline QPainterPath Star(double S, int Points, double Inner) {
    const double pi = std::numbers::pi;
    QPainterPath path;
    for (int i = 0; i < 2 * Points; ++i) {
        const double r = (i % 2 ? Inner : 0.42) * S, a = -pi / 2 + i * pi / Points;
        const QPointF q(S / 2 + r * std::cos(a), S / 2 + r * std::sin(a));
        i == 0 ? path.moveTo(q) : path.lineTo(q);
    }
    path.closeSubpath();
    return path;
}

inline QPainterPath Heart(double S) {
    QPainterPath path;
    path.moveTo(S * 0.5, S * 0.86);
    path.cubicTo(S * 0.05, S * 0.55, S * 0.08, S * 0.14, S * 0.5, S * 0.3);
    path.cubicTo(S * 0.92, S * 0.14, S * 0.95, S * 0.55, S * 0.5, S * 0.86);
    return path;
}

} // namespace pemtrix::datagen
