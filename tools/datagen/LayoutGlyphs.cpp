// The layout editor's button glyphs in "Images.res": "LAYOUTGLYPHS", one strip of 24 x 24 cells
// in the order of kLayoutGlyphNames (ui/ULayoutGlyphs.h), and "SHRINKUPDOWN", the shape panel's
// collapse arrows (down, up) as two 12 x 12 cells. The top-left pixel of each strip is the key
// colour that shows the background.
#include "tools/datagen/DataGen.h"
#include "ui/ULayoutGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace pemtrix::datagen {

namespace {

// The key must not be a colour a flattened glyph can take.
const QColor kKey(255, 0, 255);
const QColor kInk(40, 40, 40);
const QColor kBlue(40, 90, 200);
const QColor kRed(210, 40, 40);

using TDraw = std::function<void(QPainter&)>;

// A stroke reaches half of W to either side of its path, and the round cap carries it the same
// distance past the end points. A line ending at 21 with width 2 therefore marks up to 22, which
// matters for shapes near a cell's edge.
QPen Ink(const QColor& C, double W = 1.6) {
    QPen P(C, W);
    P.setCapStyle(Qt::RoundCap);
    P.setJoinStyle(Qt::RoundJoin);
    return P;
}

// Leaves its pen and the white brush set on the painter, so a caller that draws something else
// afterwards has to choose its own.
void Page(QPainter& p, const QRectF& R) {
    p.setPen(Ink(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(R);
}

// The bar at y 9 runs through the centre of the lens, (9, 9), and serves as the minus sign. Plus
// adds the upright stroke through the same point, which turns it into a plus.
void Lens(QPainter& p, bool Plus) {
    p.setPen(Ink(kInk, 2));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (Plus) p.drawLine(QPointF(9, 6), QPointF(9, 12));
}

// The two squares overlap from 9 to 15 in both directions. Front is painted second and covers that
// area, so the stacking comes from the paint order and BlueOnTop only decides which square gets
// the blue.
void Stack(QPainter& p, bool BlueOnTop) {
    const QRectF Back(3, 3, 12, 12), Front(9, 9, 12, 12);
    p.setPen(Ink(kInk, 1.2));
    p.setBrush(BlueOnTop ? QColor(200, 200, 200) : kBlue);
    p.drawRect(Back);
    p.setBrush(BlueOnTop ? kBlue : QColor(200, 200, 200));
    p.drawRect(Front);
    if (!BlueOnTop) {
        // The blue square sits behind: its hidden corner is drawn over again.
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 3, 6, 6));
    }
}

// The table is built on the first call and kept. Strip looks the keys up by exact text, so a key
// must be spelled just as in kLayoutGlyphNames, odd spellings included. The order of entries here
// has no effect on the strip. The functions draw in cell coordinates, 0 to 24, and rely on Strip
// for the offset.
const std::map<std::string, TDraw>& Glyphs() {
    static const std::map<std::string, TDraw> glyphs = {
        {"btnRectangle",
         [](QPainter& p) {
             p.setPen(Ink(kInk));
             p.setBrush(QColor(120, 170, 240));
             p.drawRect(QRectF(4, 6, 16, 12));
         }},
        {"btnCircle",
         [](QPainter& p) {
             p.setPen(Ink(kInk));
             p.setBrush(QColor(240, 170, 120));
             p.drawEllipse(QRectF(4, 4, 16, 16));
         }},
        {"btnLine",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 2));
             p.drawLine(QPointF(4, 20), QPointF(20, 4));
         }},
        {"btnCurve",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 2));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
             // o'clock. The circle has its centre at (20, 20) and radius 16, so a quarter turn
             // starting at 90 degrees runs from (20, 4) to (4, 20) and stays inside the cell
             // although the rectangle reaches 36.
             p.drawArc(QRectF(4, 4, 32, 32), 90 * 16, 90 * 16);
         }},
        {"btnSelect",
         [](QPainter& p) {
             QPainterPath a;
             a.moveTo(7, 3);
             a.lineTo(7, 19);
             a.lineTo(11, 15);
             a.lineTo(14, 21);
             a.lineTo(16, 20);
             a.lineTo(13, 14);
             a.lineTo(18, 14);
             a.closeSubpath();
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(Qt::white);
             p.drawPath(a);
         }},
        {"btnShade",
         [](QPainter& p) {
             // The gradient runs between x 4 and 20, the left and right edges of the rectangle
             // below, so the full range from dark to white is visible.
             QLinearGradient g(4, 0, 20, 0);
             g.setColorAt(0, QColor(30, 30, 30));
             g.setColorAt(1, Qt::white);
             p.setPen(Ink(kInk, 1));
             p.setBrush(g);
             p.drawRect(QRectF(4, 5, 16, 14));
         }},
        {"btnAutoSize",
         [](QPainter& p) {
             Page(p, QRectF(6, 3, 12, 18));
             p.setPen(Ink(kBlue, 1.6));
             // dx and dy point from a corner of the cell towards its middle. For {22, 2, -1, 1}
             // the two strokes run from (22, 2) to (18, 2) and to (22, 6), which makes a corner
             // bracket.
             for (auto [x, y, dx, dy] :
                  {std::tuple{2, 2, 1, 1}, {22, 2, -1, 1}, {2, 22, 1, -1}, {22, 22, -1, -1}}) {
                 p.drawLine(QPointF(x, y), QPointF(x + 4 * dx, y));
                 p.drawLine(QPointF(x, y), QPointF(x, y + 4 * dy));
             }
         }},
        {"btnMagnifyDisp", [](QPainter& p) { Lens(p, true); }},
        {"btnReduceDisp", [](QPainter& p) { Lens(p, false); }},
        {"btnBringToFront", [](QPainter& p) { Stack(p, true); }},
        {"btnSendToBack", [](QPainter& p) { Stack(p, false); }},
        {"btnBrushColor",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(QColor(250, 210, 60));
             p.drawRect(QRectF(3, 3, 18, 12));
             p.setBrush(kRed);
             p.drawRect(QRectF(3, 17, 18, 4));
         }},
        {"btnPenColor",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(QColor(230, 200, 150));
             QPainterPath pen;
             pen.moveTo(16, 2);
             pen.lineTo(20, 6);
             pen.lineTo(9, 17);
             pen.lineTo(4, 18);
             pen.lineTo(5, 13);
             pen.closeSubpath();
             p.drawPath(pen);
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawRect(QRectF(3, 19, 18, 3));
         }},
        {"btnPrint",
         [](QPainter& p) {
             Page(p, QRectF(7, 2, 10, 8));
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(QColor(180, 180, 180));
             p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
             // Drawn after the body so that the outgoing sheet lies over its lower edge, while the
             // body itself covers the foot of the sheet above.
             Page(p, QRectF(6, 15, 12, 7));
         }},
        {"btnSave",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(kBlue);
             p.drawRect(QRectF(3, 3, 18, 18));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(7, 3, 10, 7));
             p.setBrush(QColor(200, 200, 200));
             p.drawRect(QRectF(6, 14, 12, 7));
         }},
        {"btnNew",
         [](QPainter& p) {
             Page(p, QRectF(5, 2, 14, 20));
             p.setPen(Ink(QColor(230, 170, 0), 2));
             p.drawLine(QPointF(16, 3), QPointF(22, 9));
             p.drawLine(QPointF(22, 3), QPointF(16, 9));
             p.drawLine(QPointF(19, 2), QPointF(19, 10));
         }},
        {"btnCalednarSchdule",
         [](QPainter& p) {
             Page(p, QRectF(3, 4, 18, 17));
             // The band is inset by 0.6, half the page's pen width of 1.2, so that it fills up to
             // the outline without painting over it.
             p.fillRect(QRectF(3.6, 4.6, 16.8, 4), kRed);
             p.setPen(Ink(kInk, 1.6));
             for (int y : {12, 15, 18}) p.drawLine(QPointF(6, y), QPointF(18, y));
         }},
        {"btnCalendarDate",
         [](QPainter& p) {
             Page(p, QRectF(3, 4, 18, 17));
             p.fillRect(QRectF(3.6, 4.6, 16.8, 4), kBlue);
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 4; ++c) p.drawRect(QRectF(5.5 + c * 4, 10.5 + r * 3.3, 2, 2));
         }},
        {"btnBackGround",
         [](QPainter& p) {
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x)
                     p.fillRect(QRectF(3 + x * 6, 3 + y * 6, 6, 6),
                                (x + y) % 2 ? QColor(120, 190, 120) : QColor(230, 245, 220));
             p.setPen(Ink(kInk, 1));
             // Without this the frame could be filled with a brush and hide the squares painted
             // before it.
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(3, 3, 18, 18));
         }},
        {"btnPhoto",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(QColor(150, 200, 255));
             p.drawRect(QRectF(2, 4, 20, 16));
             QPainterPath hill;
             hill.moveTo(3, 19);
             hill.lineTo(9, 11);
             hill.lineTo(13, 15);
             hill.lineTo(16, 12);
             hill.lineTo(21, 19);
             hill.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(60, 150, 60));
             p.drawPath(hill);
             p.setBrush(QColor(255, 210, 0));
             p.drawEllipse(QRectF(15, 6, 4, 4));
         }},
        {"btnText",
         [](QPainter& p) {
             p.setPen(Ink(kInk, 2.4));
             p.drawLine(QPointF(5, 5), QPointF(19, 5));
             p.drawLine(QPointF(12, 5), QPointF(12, 20));
         }},
        {"btnIllust",
         [](QPainter& p) {
             QPainterPath star;
             for (int i = 0; i < 10; ++i) {
                 // Starts at the top and advances 36 degrees a step, alternating radius 10 for the
                 // tips and 4 for the notches. Point 0 is (12, 3), and the lowest tips come to
                 // about y 21, which is why the centre is at 13 rather than 12.
                 const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 4.0 : 10.0;
                 const QPointF pt(12 + r * std::cos(a), 13 + r * std::sin(a));
                 if (i == 0)
                     star.moveTo(pt);
                 else
                     star.lineTo(pt);
             }
             star.closeSubpath();
             p.setPen(Ink(kInk, 1.2));
             p.setBrush(QColor(255, 200, 40));
             p.drawPath(star);
         }},
    };
    return glyphs;
}

// Glyphs are drawn antialiased on transparency, then flattened: covered pixels take their colour
// over the button face, the rest the key colour.
QImage Flatten(const QImage& Drawn) {
    QImage img(Drawn.size(), QImage::Format_RGB32);
    const QColor face(240, 240, 240);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = Drawn.pixelColor(x, y);
            // Alpha below 96 of 255, about 38 percent, counts as uncovered. Faint edge pixels thus
            // become pure key colour instead of a blend with it, which would no longer match the
            // key and would show as a coloured fringe.
            if (c.alpha() < 96) {
                img.setPixelColor(x, y, kKey);
                continue;
            }
            // The image is not premultiplied, so the colour is weighted by alpha here, once. Ink
            // of 40 at half coverage gives about 40 * 0.5 + 240 * 0.5 = 140.
            const double a = c.alphaF();
            img.setPixelColor(x, y,
                              QColor(int(c.red() * a + face.red() * (1 - a)),
                                     int(c.green() * a + face.green() * (1 - a)),
                                     int(c.blue() * a + face.blue() * (1 - a))));
        }
    return img;
}

// Cell i holds the glyph of name i, so reordering the names moves the pictures with them. The
// first glyph must leave its top-left pixel uncovered, since that pixel tells the reader the key
// colour.
QImage Strip() {
    const int n = int(std::size(kLayoutGlyphNames));
    QImage img(kLayoutGlyphSize * n, kLayoutGlyphSize, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and pixels no glyph touches must have alpha 0 to become
    // the key.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < n; ++i) {
        auto it = Glyphs().find(kLayoutGlyphNames[i]);
        // A name without a drawing stops the item instead of leaving a blank cell in the strip.
        if (it == Glyphs().end())
            throw std::runtime_error(std::string("no glyph for ") + kLayoutGlyphNames[i]);
        // Saving and restoring keeps the offset from adding up from cell to cell, and drops the
        // clip, pen and brush a glyph leaves behind.
        p.save();
        p.translate(i * kLayoutGlyphSize, 0);
        // Set after the translation, so the rectangle is in cell coordinates and keeps strokes out
        // of the neighbouring cells.
        p.setClipRect(0, 0, kLayoutGlyphSize, kLayoutGlyphSize);
        it->second(p);
        p.restore();
    }
    p.end();
    return Flatten(img);
}

QImage Arrows() {
    QImage img(24, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(10, 4), QPointF(6, 9)}));
    // The second cell starts at x 12, so 14 to 22 here is the same 2 to 10 span as the first
    // arrow, with the tip above the base.
    p.drawPolygon(QPolygonF({QPointF(14, 8), QPointF(22, 8), QPointF(18, 3)}));
    p.end();
    return Flatten(img);
}

} // namespace

// Only adds to the resource set in memory, so its order has to stay below kImagesResOrder, at
// which the file is written.
PEMTRIX_DATAGEN_ITEM(100, "layout editor glyphs") {
    (void)ctx;
    ImagesRes().AddBitmap("LAYOUTGLYPHS", Strip());
    ImagesRes().AddBitmap("SHRINKUPDOWN", Arrows());
}

} // namespace pemtrix::datagen
