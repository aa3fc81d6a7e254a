// Fuzz target: polygons, quadrilaterals and source rectangles of any shape. Spans must stay inside
// the window; a mapped bitmap must have its bounding box's size and only the back colour or source
// pixels; nothing may read or write outside a bitmap.
#include "imaging/UQuadMapping.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace pemtrix;

namespace {

struct Reader {
    const uint8_t* Data;
    size_t Size, At = 0;
    int Byte() { return At < Size ? Data[At++] : 0; }
    int Signed() { return int8_t(Byte()); }
};

struct SpanCheck {
    TPolyWindow Window;
};

void CheckSpan(void* userData, int y, int lx, const PolyVertex&, const PolyVertex&, int rx) {
    const auto& w = static_cast<SpanCheck*>(userData)->Window;
    if (lx > rx || lx < w.X0 || rx > w.X1 || y < w.Y0 || y > w.Y1) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};

    // A polygon of 0 to 7 vertices with coordinates on sixteenths of a pixel.
    const int count = in.Byte() % 8;
    PolyVertex vertices[8];
    for (int i = 0; i < count; ++i) {
        vertices[i].X = (in.Signed() * 256 + in.Byte()) / 16.0;
        vertices[i].Y = (in.Signed() * 256 + in.Byte()) / 16.0;
        vertices[i].A1 = in.Signed();
    }
    SpanCheck check{TPolyWindow{in.Signed(), in.Signed(), in.Signed(), in.Signed()}};
    ScanPolygon(vertices, count - 1, uint8_t(in.Byte()), &check, &CheckSpan, check.Window);

    // A small source in one of the formats, and a quadrilateral with a source rectangle.
    static const TPixelFormat formats[] = {pf1bit,  pf4bit,  pf8bit,  pf15bit,
                                           pf16bit, pf24bit, pf32bit, pfDevice};
    const TPixelFormat format = formats[in.Byte() % 8];
    const int w = in.Byte() % 9, h = in.Byte() % 9;
    TBitmap source;
    source.NewImage(format, w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < source.BytesPerLine(); ++i) source.ScanLine(y)[i] = uint8_t(in.Byte());
    source.Changed();
    TPoint p[4];
    for (TPoint& q : p) q = TPoint{in.Signed() / 2, in.Signed() / 2};
    const TRect sourceRect{in.Signed() / 8, in.Signed() / 8, in.Signed() / 8, in.Signed() / 8};
    const TColor back = 0x123456;

    TBitmap dest;
    TRect bounds;
    MapBitmapToQuad(&dest, bounds, p[0], p[1], p[2], p[3], &source, sourceRect, back);
    if (!dest.Empty()) {
        if (dest.Width() != bounds.Right - bounds.Left || dest.Height() != bounds.Bottom - bounds.Top)
            std::abort();
        std::set<TColor> allowed;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) allowed.insert(source.Pixel(x, y));
        TBitmap backOnly;
        backOnly.NewImage(dest.PixelFormat(), 1, 1, dest.ColorTable());
        backOnly.Canvas()->Brush()->SetColor(back);
        backOnly.Canvas()->FillRect(TRect{0, 0, 1, 1});
        allowed.insert(backOnly.Pixel(0, 0));
        for (int y = 0; y < dest.Height(); ++y)
            for (int x = 0; x < dest.Width(); ++x)
                if (!allowed.count(dest.Pixel(x, y))) std::abort();
    }

    const int angle = in.Signed() * 3;
    TBitmap turned;
    RotateGraphic(&source, &turned, angle, back, TSize{w, h});
    return 0;
}
