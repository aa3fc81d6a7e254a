// The wizard host's background tile "FILLBACKORANGE" of "Images.res": fine warm sand, 64 x 64,
// light enough for black captions, repeating without a seam.
#include "tools/datagen/DataGen.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace pemtrix::datagen {

namespace {

QImage SandTile() {
    constexpr int Side = 64;
    constexpr double Pi = 3.14159265358979;
    QImage I(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            // Whole periods across the tile keep its edges matching.
            const double Ripple =
                3 * std::sin(2 * Pi * (x + 2 * y) / Side) + 2 * std::sin(2 * Pi * 3 * x / Side);
            const unsigned Hash = unsigned(x * 73856093u) ^ unsigned(y * 19349663u);
            const int Grain = int((Hash >> 7) % 9) - 4;
            const int V = int(Ripple) + Grain;
            I.setPixel(
                x, y,
                qRgb(std::clamp(246 + V, 0, 255), std::clamp(228 + V, 0, 255), std::clamp(196 + V, 0, 255)));
        }
    return I;
}

} // namespace

PEMTRIX_DATAGEN_ITEM(100, "wizard background") {
    (void)ctx;
    if (!ImagesRes().Has("FILLBACKORANGE")) ImagesRes().AddBitmap("FILLBACKORANGE", SandTile());
}

} // namespace pemtrix::datagen
