// Raster operations on plain bitmap rows: a separable filtered resize (area average when reducing,
// linear or cubic interpolation when enlarging) and a recursive Gaussian blur. Every byte of a pixel
// is its own channel: 8-, 24- and 32-bit bitmaps; other formats are left alone.
#pragma once

#include "platform/base/Types.h"
#include "platform/graphics/Bitmap.h"

namespace pemtrix {

enum { rfLinear = 1, rfCubic = 2 };

// Resizes all of Source into Dest, which keeps its size and takes Source's pixel format.
void ResizeToBitmap(TBitmap* Dest, TBitmap* Source, int Filter);
// The same for a rectangle that lies wholly inside Source.
void ResizeFiltered(TBitmap* Dest, TBitmap* Source, const TRect& SourceRect, int Filter);

// Blurs Rect in place: down the columns with RadiusY, then along the rows with RadiusX. A radius
// below 1 skips its direction.
void GaussianBlur(TBitmap* Bitmap, const TRect& Rect, int RadiusY, int RadiusX);
void GaussianBlurBitmap(TBitmap* Bitmap, int Radius);

// The fourth-order recursive approximation of a Gaussian of the given sigma: forward (n), backward
// (m) and feedback (d) coefficients, and the steady-state edge terms of both directions.
struct TDericheCoefficients {
    double n[5], m[5], d[5], ep[5], em[5];
};
TDericheCoefficients DericheCoefficients(double sigma);
// The sigma at which the Gaussian falls to 1/255 at distance radius + 1.
double BlurSigma(int radius);

} // namespace pemtrix
