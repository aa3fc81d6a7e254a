// Path recording helpers shared by the geometry tests.
#pragma once
#include "platform/graphics/Canvas.h"

#include <QImage>
#include <cmath>
#include <functional>
#include <vector>

namespace pemtrix::test {

struct TRecordedPath {
    std::vector<TPoint> Points;
    std::vector<uint8_t> Types;
};

// Runs draw between BeginPath and EndPath on a scratch canvas (logical = device units) and answers
// the path it made.
inline TRecordedPath RecordPath(const std::function<void(TCanvas*)>& draw, TCanvas** canvasOut = nullptr) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas canvas(&img);
    canvas.BeginPath();
    draw(&canvas);
    canvas.EndPath();
    TRecordedPath p;
    canvas.GetPath(p.Points, p.Types);
    return p;
}

inline double Dist(TPoint a, double x, double y) {
    return std::hypot(a.X - x, a.Y - y);
}

} // namespace pemtrix::test
