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

// The pixel of Part of Source under the centre of each pixel of a target Size, in Source's own
// format: what unsmoothed block transfers read. Part lies inside Source, whose pixels are whole
// bytes.
QImage NearestSample(const QImage& Source, QRect Part, QSize Size);

// The scaled picture of Key, made by Make when it is not kept. Only pictures shown smaller than
// their source part are kept, at most 256 and at most 64 megabytes of them together: enough for
// every face's photo of a sheet, which a repaint draws one after another.
QImage ScaledSource(const TScaledSourceKey& Key, const std::function<QImage()>& Make);

// Drops every kept picture, so that the next paint scales afresh.
void ForgetScaledSources();

} // namespace pemtrix::canvas_internal
