// Pictures drawn smaller than they are, kept at the size they were shown: a screen repaints a
// page far more often than its pictures change, and scaling a large photo down smoothly on every
// paint costs far more than the paint itself. An entry is found again only for the same pixels
// (the image's cache key changes with every write to it), the same source part, mirroring,
// colours and target size, so what it gives is exactly what scaling again would give.
#pragma once
#include <QImage>
#include <QRect>

#include <functional>

namespace pemtrix::canvas_internal {

struct TScaledSourceKey {
    qint64 Image = 0;
    QRect Part;
    QSize Size;
    bool FlipX = false, FlipY = false, Smooth = false;
    QRgb Text = 0, Back = 0;
    bool operator==(const TScaledSourceKey&) const = default;
};

// Source pixel of each pixel of a target Size, the centre of the target pixel taken to the
// source: what unsmoothed block transfers read.
QImage NearestSample(const QImage& Source, QSize Size);

// The scaled picture of Key, made by Make when it is not kept. Only pictures shown smaller than
// their source part are kept, at most a few and at most 64 megabytes of them together.
QImage ScaledSource(const TScaledSourceKey& Key, const std::function<QImage()>& Make);

} // namespace pemtrix::canvas_internal
