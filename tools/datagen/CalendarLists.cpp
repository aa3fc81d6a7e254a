// The calendar's index lists and their pictures: the stamp list (sixteen genres of four stamps),
// the schedule-mark list (twenty-four marks) and the year/month list (two picture fonts of the
// digits, 年 and 月, and two sets of twelve month pictures). Every picture is drawn here, without
// smoothing, on the key colour 0xF0F0F0 and stored losslessly as a compressed 24-bit bitmap that
// says 180 dpi, the resolution the pictures are designed at.
#include "tools/datagen/DataGen.h"

#include "imaging/UZLIB.h"
#include "platform/streaming/Classes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix::datagen {

namespace {

// Three data items at the end walk fixed tables of drawing functions, strokes and colours, and
// write one picture file per entry plus one text list naming them. A picture starts in Draw as an
// RGB32 image filled with this colour, is painted by shapes that cover one another in call order,
// and then goes through BmpBytes and CompressedBitmap to become the stored bytes. Table order
// matters, since it sets the order of the lists and, for stamps, glyphs and months, the number in
// the file name. The tables are constant, so no state passes from one picture to the next.
const QColor kKey(0xF0, 0xF0, 0xF0);
// 180 dots per inch divided by 0.0254 metres per inch is 7086.6, rounded up.
constexpr int kPelsPerMeter = 7087; // 180 dpi

// ---- pictures -----------------------------------------------------------------------------------

void PutLE(std::string& s, uint32_t v, int n) {
    // Lowest byte first whatever the byte order of the host, so 54 in four bytes becomes 36 00 00
    // 00 in hex.
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A 24-bit bottom-up BMP file of the image.
std::string BmpBytes(const QImage& image) {
    // The row cast below reads each pixel as a 32-bit QRgb, which holds only for a 32-bit format
    // such as this one.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // BMP rows are padded to a multiple of four bytes: a 90-pixel stamp has 270 bytes of colour
    // and a stride of 272, while 48, 60 and 240 pixels need no padding.
    const int stride = (w * 3 + 3) & ~3;
    std::string s = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, and is also the offset of the
    // pixels written two fields later. A 90 x 90 stamp gives 54 + 272 * 90 = 24534 bytes.
    PutLE(s, uint32_t(54 + stride * h), 4);
    PutLE(s, 0, 4);
    PutLE(s, 54, 4);
    PutLE(s, 40, 4);
    PutLE(s, uint32_t(w), 4);
    // A positive height declares the rows bottom-up, so it has to agree with the loop below, which
    // starts at the last image row.
    PutLE(s, uint32_t(h), 4);
    PutLE(s, 1, 2);
    PutLE(s, 24, 2);
    PutLE(s, 0, 4);
    PutLE(s, uint32_t(stride * h), 4);
    PutLE(s, kPelsPerMeter, 4);
    PutLE(s, kPelsPerMeter, 4);
    PutLE(s, 0, 4);
    PutLE(s, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::string line;
        for (int x = 0; x < w; ++x) {
            // BMP stores a pixel as blue, green, red; another order would swap the colours without
            // any error.
            line += char(qBlue(row[x]));
            line += char(qGreen(row[x]));
            line += char(qRed(row[x]));
        }
        // The line holds w * 3 bytes, never more than the stride, so this only appends zero bytes
        // and cuts nothing off.
        line.resize(size_t(stride), '\0');
        s += line;
    }
    return s;
}

// The bitmap in the compressed container (".cbm").
std::string CompressedBitmap(const QImage& image) {
    const std::string bmp = BmpBytes(image);
    TCustomMemoryStream in(bmp.data(), int64_t(bmp.size()));
    TMemoryStream out;
    ZLIBCompressStream(&in, &out, TCompressionLevel::clMax);
    // The length is passed explicitly because compressed data may contain zero bytes, at which a
    // plain C string would end.
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

// A picture of W x H on the key colour, drawn by Draw with a painter that does not smooth edges
// (a smoothed edge would mix the key colour into the picture).
template <class F> QImage Draw(int W, int H, F DrawFn) {
    QImage img(W, H, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before any drawing; whatever DrawFn
    // leaves untouched keeps the key colour.
    img.fill(kKey);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    DrawFn(p);
    return img;
}

// Sets both brush and pen on every call, so it does not depend on what was drawn before, but it
// also leaves them set for whatever follows. A width of 0 means no outline, and the line colour is
// then ignored. The explicit NoPen is needed because Qt draws a pen of width 0 as a one-pixel
// line.
void Shape(QPainter& p, const QPainterPath& path, QColor fill, QColor line, double width) {
    p.setBrush(fill);
    p.setPen(width > 0 ? QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
    p.drawPath(path);
}

// Starts at the bottom tip, curves up the left lobe to the notch and comes back down a mirrored
// right lobe, so the path ends where it began. For Heart(45, 46, 34) the tip is at y = 80 and the
// notch at y = 30.7.
QPainterPath Heart(double cx, double cy, double r) {
    QPainterPath p;
    p.moveTo(cx, cy + r);
    p.cubicTo(cx - r * 1.6, cy - r * 0.1, cx - r * 0.9, cy - r * 1.3, cx, cy - r * 0.45);
    p.cubicTo(cx + r * 0.9, cy - r * 1.3, cx + r * 1.6, cy - r * 0.1, cx, cy + r);
    return p;
}

// Alternates outer and inner corners, points * 2 in all, with inner given as a fraction of r. The
// angle starts at -90 degrees, which is straight up because y grows downwards; five points give a
// step of 36 degrees. An inner value near 1 flattens the star towards a plain disc-like polygon,
// as StampBall uses it.
QPainterPath Star(double cx, double cy, double r, int points = 5, double inner = 0.45) {
    QPainterPath p;
    for (int i = 0; i < points * 2; ++i) {
        const double a = -M_PI / 2 + i * M_PI / points;
        const double rr = i % 2 ? r * inner : r;
        const QPointF pt(cx + rr * std::cos(a), cy + rr * std::sin(a));
        // The first corner must be a move, because a line on an empty path would start at the
        // origin.
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

QPainterPath Polygon(const std::vector<QPointF>& pts) {
    QPainterPath p;
    p.addPolygon(QPolygonF(QVector<QPointF>(pts.begin(), pts.end())));
    // addPolygon leaves the outline open; without closing it the edge from the last point back to
    // the first would be missing when a pen is used.
    p.closeSubpath();
    return p;
}

QPainterPath Ellipse(double cx, double cy, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

// Takes the left and top edges followed by width and height, not the right and bottom edges. A
// round of 0 gives square corners.
QPainterPath Box(double l, double t, double w, double h, double round = 0) {
    QPainterPath p;
    if (round > 0)
        p.addRoundedRect(QRectF(l, t, w, h), round, round);
    else
        p.addRect(QRectF(l, t, w, h));
    return p;
}

// ---- stamps -------------------------------------------------------------------------------------

constexpr int kStamp = 90;

// Main colours the large parts of a stamp and Second the details, so one drawing function yields
// four colourings.
struct TVariant {
    QColor Main, Second;
};
// The position here becomes the number in the file name: entry 1, blue with white, is Heart2.cbm,
// Star2.cbm and so on. Reordering the entries changes the pictures behind existing names.
const TVariant kVariants[4] = {
    {QColor(0xE8, 0x3A, 0x4A), QColor(0xFF, 0xD2, 0x3C)},
    {QColor(0x2E, 0x86, 0xDE), QColor(0xFF, 0xFF, 0xFF)},
    {QColor(0x3C, 0xB0, 0x4C), QColor(0xFF, 0x8C, 0x1A)},
    {QColor(0x9B, 0x4D, 0xCA), QColor(0xFF, 0xB6, 0xD9)},
};
const QColor kInk(0x30, 0x30, 0x30);

using TStampDraw = void (*)(QPainter&, const TVariant&);

void StampHeart(QPainter& p, const TVariant& v) {
    Shape(p, Heart(45, 46, 34), v.Main, kInk, 3);
    Shape(p, Heart(34, 36, 8), v.Second, kInk, 0);
}
void StampStar(QPainter& p, const TVariant& v) {
    Shape(p, Star(45, 48, 40), v.Main, kInk, 3);
    Shape(p, Star(45, 50, 15), v.Second, kInk, 0);
}
// Six petals 60 degrees apart, the first centred at (67, 45). The centre is drawn last to cover
// the place where the petals' inner edges meet.
void StampFlower(QPainter& p, const TVariant& v) {
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        Shape(p, Ellipse(45 + 22 * std::cos(a), 45 + 22 * std::sin(a), 15, 15), v.Main, kInk, 2);
    }
    Shape(p, Ellipse(45, 45, 14, 14), v.Second, kInk, 2);
}
void StampCake(QPainter& p, const TVariant& v) {
    Shape(p, Box(14, 44, 62, 36, 6), v.Main, kInk, 3);
    Shape(p, Box(14, 54, 62, 8), v.Second, kInk, 0);
    // Candles start at x = 26, 43 and 60 and are 6 wide, so the flame centres at 29 + i * 17 sit
    // over their middles.
    for (int i = 0; i < 3; ++i) {
        Shape(p, Box(26 + i * 17, 24, 6, 20), QColor(0xFF, 0xFF, 0xFF), kInk, 2);
        Shape(p, Ellipse(29 + i * 17, 17, 4, 6), QColor(0xFF, 0x8C, 0x1A), kInk, 0);
    }
}
void StampNote(QPainter& p, const TVariant& v) {
    Shape(p, Ellipse(28, 68, 14, 10), v.Main, kInk, 3);
    Shape(p, Ellipse(66, 60, 14, 10), v.Main, kInk, 3);
    // drawLine uses the painter's current pen, which the note heads left at width 3, so the stems
    // set their own.
    p.setPen(QPen(kInk, 5));
    p.drawLine(41, 66, 41, 16);
    p.drawLine(79, 58, 79, 10);
    Shape(p, Polygon({{41, 14}, {79, 8}, {79, 22}, {41, 28}}), v.Second, kInk, 3);
}
// Each ray has its tip at radius 42 and its base corners at radius 26, 0.2 radians to either side.
// The disc comes last: with half of its 3-pixel outline it reaches radius 26.5 and hides the
// bases.
void StampSun(QPainter& p, const TVariant& v) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        Shape(p,
              Polygon({{45 + 26 * std::cos(a - 0.2), 45 + 26 * std::sin(a - 0.2)},
                       {45 + 42 * std::cos(a), 45 + 42 * std::sin(a)},
                       {45 + 26 * std::cos(a + 0.2), 45 + 26 * std::sin(a + 0.2)}}),
              v.Second, kInk, 2);
    }
    Shape(p, Ellipse(45, 45, 25, 25), v.Main, kInk, 3);
}
void StampUmbrella(QPainter& p, const TVariant& v) {
    QPainterPath canopy;
    canopy.moveTo(8, 46);
    // Qt angles run counter-clockwise from three o'clock, so starting at 180 with a sweep of -180
    // goes from the left end over the top to the right. The rectangle's middle height is 10 + 36 =
    // 46, which makes the arc begin exactly at the moveTo point.
    canopy.arcTo(QRectF(8, 10, 74, 72), 180, -180);
    canopy.closeSubpath();
    Shape(p, canopy, v.Main, kInk, 3);
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(45, 46, 45, 76);
    // drawArc counts in sixteenths of a degree, unlike arcTo. The positive sweep runs from the
    // left through the bottom and ends at (45, 75), on the handle's lower end.
    p.drawArc(QRectF(33, 68, 12, 14), 180 * 16, 180 * 16);
    for (int i = 0; i < 3; ++i) Shape(p, Ellipse(14 + i * 30, 84 - (i % 2) * 6, 3, 5), v.Second, kInk, 1);
}
// The five spots are 72 degrees apart; at radius 30 with a size of 7 they reach 37 and stay inside
// the ball's radius of 38.
void StampBall(QPainter& p, const TVariant& v) {
    Shape(p, Ellipse(45, 45, 38, 38), QColor(0xFF, 0xFF, 0xFF), kInk, 3);
    Shape(p, Star(45, 45, 14, 5, 0.8), v.Main, kInk, 2);
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / 5;
        Shape(p, Ellipse(45 + 30 * std::cos(a), 45 + 30 * std::sin(a), 7, 7), v.Main, kInk, 0);
    }
}
void StampGift(QPainter& p, const TVariant& v) {
    Shape(p, Box(14, 36, 62, 44, 3), v.Main, kInk, 3);
    Shape(p, Box(10, 28, 70, 12, 3), v.Main, kInk, 3);
    // The ribbon spans y = 28 to 80, the full height of lid and body together, so it must follow
    // both.
    Shape(p, Box(40, 28, 10, 52), v.Second, kInk, 0);
    Shape(p, Ellipse(36, 20, 10, 8), v.Second, kInk, 2);
    Shape(p, Ellipse(54, 20, 10, 8), v.Second, kInk, 2);
}
void StampBell(QPainter& p, const TVariant& v) {
    QPainterPath bell;
    bell.moveTo(16, 70);
    bell.cubicTo(26, 62, 20, 16, 45, 14);
    bell.cubicTo(70, 16, 64, 62, 74, 70);
    bell.closeSubpath();
    Shape(p, bell, v.Main, kInk, 3);
    // The clapper goes before the rim, whose bar from y = 66 to 72 then covers its upper part.
    Shape(p, Ellipse(45, 74, 8, 8), v.Second, kInk, 2);
    Shape(p, Box(12, 66, 66, 6, 3), v.Second, kInk, 2);
}
void StampCar(QPainter& p, const TVariant& v) {
    Shape(p, Polygon({{10, 62}, {10, 44}, {26, 42}, {36, 26}, {62, 26}, {72, 42}, {82, 46}, {82, 62}}),
          v.Main, kInk, 3);
    Shape(p, Polygon({{38, 30}, {60, 30}, {67, 42}, {31, 42}}), QColor(0xCF, 0xEE, 0xFF), kInk, 2);
    Shape(p, Ellipse(28, 64, 10, 10), kInk, kInk, 0);
    Shape(p, Ellipse(66, 64, 10, 10), kInk, kInk, 0);
    Shape(p, Ellipse(28, 64, 4, 4), v.Second, kInk, 0);
    Shape(p, Ellipse(66, 64, 4, 4), v.Second, kInk, 0);
}
void StampHouse(QPainter& p, const TVariant& v) {
    Shape(p, Box(20, 44, 50, 36), v.Second, kInk, 3);
    Shape(p, Polygon({{10, 46}, {45, 12}, {80, 46}}), v.Main, kInk, 3);
    Shape(p, Box(38, 58, 14, 22), v.Main, kInk, 2);
}
void StampTree(QPainter& p, const TVariant& v) {
    Shape(p, Box(39, 62, 12, 22), QColor(0x8B, 0x5A, 0x2B), kInk, 2);
    // The foliage reaches down to y = 66 and overlaps the trunk, which starts at 62, so no gap
    // shows between them.
    Shape(p, Polygon({{45, 6}, {72, 40}, {60, 40}, {80, 66}, {10, 66}, {30, 40}, {18, 40}}), v.Main, kInk, 3);
    Shape(p, Star(45, 12, 8), v.Second, kInk, 1);
}
void StampFish(QPainter& p, const TVariant& v) {
    Shape(p, Polygon({{62, 45}, {84, 28}, {84, 62}}), v.Second, kInk, 3);
    // The body ends at x = 70 and covers the tail's point at x = 62, which joins the two.
    Shape(p, Ellipse(40, 45, 30, 20), v.Main, kInk, 3);
    Shape(p, Ellipse(24, 40, 4, 4), kInk, kInk, 0);
}
void StampBalloon(QPainter& p, const TVariant& v) {
    p.setPen(QPen(kInk, 2));
    // The string starts inside the balloon, whose lower edge is at y = 66, so the balloon and its
    // knot painted afterwards hide the upper end.
    p.drawLine(45, 64, 40, 88);
    Shape(p, Ellipse(45, 36, 26, 30), v.Main, kInk, 3);
    Shape(p, Polygon({{40, 70}, {50, 70}, {45, 64}}), v.Main, kInk, 2);
    Shape(p, Ellipse(36, 24, 5, 8), v.Second, kInk, 0);
}
void StampClock(QPainter& p, const TVariant& v) {
    Shape(p, Ellipse(45, 45, 38, 38), v.Main, kInk, 3);
    Shape(p, Ellipse(45, 45, 30, 30), QColor(0xFF, 0xFF, 0xFF), kInk, 2);
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(45, 45, 45, 24);
    p.drawLine(45, 45, 60, 52);
    // Drawn after the hands to cover the point where they meet.
    Shape(p, Ellipse(45, 45, 3, 3), v.Second, kInk, 0);
}

// Section is both the key in the index lines and the name of the section listing the files; Folder
// is the directory under Stamps and also the prefix of the file names. Draw receives the variant,
// so a new row produces its four pictures without further code.
struct TGenre {
    const char *Section, *Caption, *Folder;
    TStampDraw Draw;
};
const TGenre kGenres[] = {
    {"Heart", "ハート", "Heart", StampHeart},
    {"Star", "星", "Star", StampStar},
    {"Flower", "花", "Flower", StampFlower},
    {"Birthday", "誕生日", "Birthday", StampCake},
    {"Music", "音楽", "Music", StampNote},
    {"Sunny", "晴れ", "Sunny", StampSun},
    {"Rain", "雨", "Rain", StampUmbrella},
    {"Sports", "スポーツ", "Sports", StampBall},
    {"Present", "プレゼント", "Present", StampGift},
    {"Bell", "ベル", "Bell", StampBell},
    {"Car", "乗り物", "Car", StampCar},
    {"House", "家", "House", StampHouse},
    {"Tree", "木", "Tree", StampTree},
    {"Fish", "魚", "Fish", StampFish},
    {"Balloon", "風船", "Balloon", StampBalloon},
    {"Clock", "時計", "Clock", StampClock},
};

// ---- schedule marks -----------------------------------------------------------------------------

constexpr int kMark = 48;

// File serves as both the list entry and the name on disk, so it must be unique in the table. Draw
// is a plain function pointer, which means the lambdas in the table cannot capture anything.
struct TMark {
    const char* File;
    void (*Draw)(QPainter&);
};

const QColor kRed(0xE0, 0x20, 0x20), kBlue(0x20, 0x50, 0xD0), kGreen(0x20, 0x9A, 0x3A),
    kOrange(0xF0, 0x8A, 0x10);

// The centre is fixed at (24, 24), the middle of a 48-pixel mark. The pen straddles the radius: r
// = 19 with w = 4 covers 17 to 21 and leaves 3 pixels to the edge.
void Ring(QPainter& p, QColor c, double r, double w) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, w));
    p.drawEllipse(QPointF(24, 24), r, r);
}

const TMark kMarks[] = {
    {"circle.cbm", [](QPainter& p) { Ring(p, kRed, 19, 4); }},
    {"dot.cbm", [](QPainter& p) { Shape(p, Ellipse(24, 24, 18, 18), kRed, kRed, 0); }},
    {"double.cbm",
     [](QPainter& p) {
         Ring(p, kRed, 20, 3);
         Ring(p, kRed, 12, 3);
     }},
    {"triangle.cbm",
     [](QPainter& p) {
         // Hollow marks with sharp corners set the pen themselves, because Shape would round the
         // joins.
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
         p.drawPath(Polygon({{24, 5}, {44, 41}, {4, 41}}));
     }},
    {"triangle2.cbm",
     [](QPainter& p) {
         Shape(p, Polygon({{24, 5}, {44, 41}, {4, 41}}), kBlue, kBlue, 0);
     }},
    {"down.cbm",
     [](QPainter& p) {
         Shape(p, Polygon({{4, 7}, {44, 7}, {24, 43}}), kGreen, kGreen, 0);
     }},
    {"square.cbm",
     [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kGreen, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
         p.drawRect(7, 7, 34, 34);
     }},
    {"square2.cbm", [](QPainter& p) { Shape(p, Box(7, 7, 34, 34), kGreen, kGreen, 0); }},
    {"diamond.cbm",
     [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kOrange, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
         p.drawPath(Polygon({{24, 3}, {45, 24}, {24, 45}, {3, 24}}));
     }},
    {"diamond2.cbm",
     [](QPainter& p) {
         Shape(p, Polygon({{24, 3}, {45, 24}, {24, 45}, {3, 24}}), kOrange, kOrange, 0);
     }},
    {"star.cbm",
     [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kOrange, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
         p.drawPath(Star(24, 26, 21));
     }},
    {"star2.cbm", [](QPainter& p) { Shape(p, Star(24, 26, 21), kOrange, kOrange, 0); }},
    {"cross.cbm",
     [](QPainter& p) {
         p.setPen(QPen(kBlue, 6, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(9, 9, 39, 39);
         p.drawLine(39, 9, 9, 39);
     }},
    {"plus.cbm",
     [](QPainter& p) {
         p.setPen(QPen(kRed, 6, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(24, 6, 24, 42);
         p.drawLine(6, 24, 42, 24);
     }},
    {"check.cbm",
     [](QPainter& p) {
         p.setPen(QPen(kGreen, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.setBrush(Qt::NoBrush);
         p.drawPolyline(QPolygonF({QPointF(7, 26), QPointF(19, 39), QPointF(42, 9)}));
     }},
    {"heart.cbm", [](QPainter& p) { Shape(p, Heart(24, 25, 18), kRed, kRed, 0); }},
    {"flag.cbm",
     [](QPainter& p) {
         p.setPen(QPen(kInk, 3));
         p.drawLine(10, 4, 10, 44);
         Shape(p, Polygon({{11, 5}, {42, 14}, {11, 24}}), kRed, kRed, 0);
     }},
    {"exclaim.cbm",
     [](QPainter& p) {
         Shape(p, Box(19, 4, 10, 28, 4), kRed, kRed, 0);
         Shape(p, Ellipse(24, 40, 5, 5), kRed, kRed, 0);
     }},
    {"underline.cbm", [](QPainter& p) { Shape(p, Box(2, 38, 44, 6), kBlue, kBlue, 0); }},
    {"bluering.cbm", [](QPainter& p) { Ring(p, kBlue, 19, 4); }},
    {"greenring.cbm", [](QPainter& p) { Ring(p, kGreen, 19, 4); }},
    {"half.cbm",
     [](QPainter& p) {
         Ring(p, kOrange, 19, 3);
         QPainterPath half;
         half.moveTo(24, 5);
         // From 90 degrees, the top at (24, 5), a sweep of 180 runs counter-clockwise down the
         // left side to (24, 43). Closing the path adds the vertical diameter, so the left half is
         // filled.
         half.arcTo(QRectF(5, 5, 38, 38), 90, 180);
         half.closeSubpath();
         Shape(p, half, kOrange, kOrange, 0);
     }},
    {"hexagon.cbm",
     [](QPainter& p) {
         // The first corner lies at angle 0, at (44, 24), so the hexagon points left and right and
         // is flat at the top and bottom.
         std::vector<QPointF> pts;
         for (int i = 0; i < 6; ++i)
             pts.emplace_back(24 + 20 * std::cos(i * M_PI / 3), 24 + 20 * std::sin(i * M_PI / 3));
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kGreen, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
         p.drawPath(Polygon(pts));
     }},
    {"square3.cbm",
     [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kRed, 3));
         p.drawRect(5, 5, 38, 38);
         p.drawRect(13, 13, 22, 22);
     }},
};

// ---- picture fonts and month pictures ------------------------------------------------------------

// Strokes of the characters on a grid 4 wide and 6 high (年 and 月 6 x 6): polylines, each a list
// of points.
using TStrokes = std::vector<std::vector<QPointF>>;
// The table is built on the first call and kept, so the returned reference stays valid for the
// rest of the run. Characters are compared as whole UTF-8 strings, since each takes several bytes.
const TStrokes& Strokes(const std::string& ch) {
    static const std::vector<std::pair<std::string, TStrokes>> table = {
        {"０", {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}}},
        {"１", {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
        {"２", {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 6}, {4, 6}}}},
        {"３", {{{0, 0}, {4, 0}, {4, 6}, {0, 6}}, {{1, 3}, {4, 3}}}},
        {"４", {{{0, 0}, {0, 3}, {4, 3}}, {{3, 1}, {3, 6}}}},
        {"５", {{{4, 0}, {0, 0}, {0, 3}, {4, 3}, {4, 6}, {0, 6}}}},
        {"６", {{{4, 0}, {0, 0}, {0, 6}, {4, 6}, {4, 3}, {0, 3}}}},
        {"７", {{{0, 1}, {0, 0}, {4, 0}, {4, 6}}}},
        {"８", {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}, {{0, 3}, {4, 3}}}},
        {"９", {{{4, 3}, {0, 3}, {0, 0}, {4, 0}, {4, 6}, {0, 6}}}},
        {"年",
         {{{1.5, 0}, {0.5, 2}},
          {{1.2, 1}, {5.5, 1}},
          {{1.2, 2.6}, {5, 2.6}},
          {{1.2, 2.6}, {1.2, 4.2}},
          {{0, 4.2}, {6, 4.2}},
          {{3.2, 1}, {3.2, 6}}}},
        {"月",
         {{{1.5, 0.2}, {1.5, 5}, {0.5, 6}},
          {{1.5, 0.2}, {5, 0.2}, {5, 6}, {4, 6}},
          {{1.5, 2}, {5, 2}},
          {{1.5, 3.8}, {5, 3.8}}}},
    };
    for (const auto& [c, s] : table)
        if (c == ch) return s;
    // An unknown character yields an empty stroke list, and DrawStrokes then draws nothing and
    // reports no error.
    static const TStrokes none;
    return none;
}

// Must agree with the stroke table: a character drawn on the six-column grid but not named here
// would be scaled as if it had four columns and run past its rectangle.
bool Wide(const std::string& ch) {
    return ch == "年" || ch == "月";
}

// The strokes of a character into the rectangle (a margin of one stroke width kept).
void DrawStrokes(QPainter& p, const std::string& ch, const QRectF& r, QColor color, double width,
                 Qt::PenCapStyle cap) {
    const double cols = Wide(ch) ? 6 : 4, rows = 6;
    // The margin is taken off both sides before scaling, because half the pen width lies outside
    // the stroke's centre line. A digit in a 70-wide rectangle with width 16 gets (70 - 32) / 4 =
    // 9.5 pixels per column, so its centre lines run from 16 to 54 and its ink from 8 to 62. The
    // two axes scale separately, so a glyph stretches to fit its rectangle.
    const double sx = (r.width() - 2 * width) / cols, sy = (r.height() - 2 * width) / rows;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width, Qt::SolidLine, cap, cap == Qt::RoundCap ? Qt::RoundJoin : Qt::MiterJoin));
    // Each inner list is a polyline of its own, which lifts the pen between strokes; ８ is a closed
    // frame followed by a separate middle bar.
    for (const std::vector<QPointF>& line : Strokes(ch)) {
        QPolygonF poly;
        for (const QPointF& pt : line)
            poly << QPointF(r.left() + width + pt.x() * sx, r.top() + width + pt.y() * sy);
        p.drawPolyline(poly);
    }
}

// The order is relied on in three places: MonthDigits uses a digit's value as the index, the glyph
// files c0 to c11 are numbered by it, and the index line of each picture font spells the
// characters in the same sequence.
const char* const kCharacters[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９", "年", "月"};

// Cap also decides the corners, since DrawStrokes pairs round caps with round joins and other caps
// with mitred ones.
struct TPictureFont {
    const char *Section, *Folder;
    QColor Outline, Fill;
    Qt::PenCapStyle Cap;
};
const TPictureFont kFonts[] = {
    {"PopFont", "PopFont", QColor(0x80, 0x10, 0x30), QColor(0xFF, 0x5A, 0x7A), Qt::RoundCap},
    {"BlockFont", "BlockFont", QColor(0x10, 0x30, 0x70), QColor(0x4A, 0x9A, 0xFF), Qt::SquareCap},
};

// One glyph: 60 x 90 pixels (年 and 月 90 x 90), an outline stroke under a narrower fill stroke.
QImage Glyph(const TPictureFont& f, const std::string& ch) {
    // Both widths give 15 pixels for each grid column, 90 / 6 and 60 / 4.
    const int w = Wide(ch) ? 90 : 60;
    return Draw(w, 90, [&](QPainter& p) {
        DrawStrokes(p, ch, QRectF(2, 2, w - 4, 86), f.Outline, 16, f.Cap);
        DrawStrokes(p, ch, QRectF(2, 2, w - 4, 86), f.Fill, 9, f.Cap);
    });
}

// The month's number as full-width digits.
std::vector<std::string> MonthDigits(int month) {
    // Month 10 becomes "１" and "０". The subtraction below is valid only for digits, so the month
    // must not be negative.
    const std::string n = std::to_string(month);
    std::vector<std::string> out;
    for (char c : n) out.push_back(kCharacters[c - '0']);
    return out;
}

// Indexed by month - 1, so both month pictures need a month from 1 to 12.
const QColor kSeason[12] = {
    QColor(0x3A, 0x6E, 0xC8), QColor(0xC8, 0x3A, 0x6E), QColor(0xF0, 0x7A, 0xA0), QColor(0xE8, 0x60, 0x90),
    QColor(0x3C, 0xA0, 0x50), QColor(0x50, 0x70, 0xB0), QColor(0x20, 0x90, 0xD0), QColor(0xF0, 0x90, 0x10),
    QColor(0xB0, 0x70, 0x30), QColor(0xD0, 0x60, 0x20), QColor(0xA0, 0x40, 0x20), QColor(0x20, 0x70, 0x40),
};

// Month pictures of 240 x 180: the month's number and 月 on a rounded plate (set 1), or in white
// on a seasonal disc with a motif (set 2).
QImage MonthPlate(int month) {
    return Draw(240, 180, [&](QPainter& p) {
        // The 8-pixel border straddles the box edge and reaches 2 pixels from the picture's sides,
        // so it is not clipped.
        Shape(p, Box(6, 6, 228, 168, 24), QColor(0xFF, 0xFF, 0xFF), kSeason[month - 1], 8);
        const std::vector<std::string> digits = MonthDigits(month);
        // One digit occupies x = 40 to 110 and 月 then 118 to 188. Two digits start further left,
        // at 14 and 88, which puts 月 at 166 to 236.
        double x = digits.size() == 1 ? 40 : 14;
        for (const std::string& d : digits) {
            DrawStrokes(p, d, QRectF(x, 30, 70, 120), kSeason[month - 1], 16, Qt::RoundCap);
            x += 74;
        }
        // This rectangle is shorter than the digits' but ends at the same y = 150, so 月 stands low
        // beside the number.
        DrawStrokes(p, "月", QRectF(x + 4, 70, 70, 80), kInk, 10, Qt::RoundCap);
    });
}

QImage MonthSeason(int month) {
    return Draw(240, 180, [&](QPainter& p) {
        Shape(p, Ellipse(120, 90, 84, 84), kSeason[month - 1], kInk, 4);
        // The number of stars equals the month. They start at the top and go clockwise in steps of
        // 30 degrees, so December closes the ring. The orbit is an ellipse of 100 by 80 because
        // the picture is wider than high; the top star, centred at y = 10 with radius 9, just
        // fits.
        for (int i = 0; i < month; ++i) {
            const double a = -M_PI / 2 + i * 2 * M_PI / 12;
            Shape(p, Star(120 + 100 * std::cos(a), 90 + 80 * std::sin(a), 9), QColor(0xFF, 0xD2, 0x3C), kInk,
                  1);
        }
        const std::vector<std::string> digits = MonthDigits(month);
        // Both cases are centred on x = 120: one digit covers 92 to 148, two cover 62 to 118 and
        // 122 to 178.
        double x = digits.size() == 1 ? 92 : 62;
        for (const std::string& d : digits) {
            DrawStrokes(p, d, QRectF(x, 45, 56, 90), QColor(0xFF, 0xFF, 0xFF), 13, Qt::RoundCap);
            x += 60;
        }
    });
}

} // namespace

// The list has an index section with one line per genre, such as "Heart,ハート,Heart", and then a
// section per genre with its four file names. Both loops read the same table, which keeps the
// section names equal to the index keys.
PEMTRIX_DATAGEN_ITEM(20, "calendar stamps") {
    std::string list = "[INDEX]\r\n";
    for (const TGenre& g : kGenres)
        list += std::string(g.Section) + "," + g.Caption + "," + g.Folder + "\r\n";
    list += "\r\n";
    for (const TGenre& g : kGenres) {
        list += "[" + std::string(g.Section) + "]\r\n";
        for (int i = 0; i < 4; ++i) {
            // File numbers start at 1 while the variants are indexed from 0. The list holds only
            // the bare name; the folder comes from the genre's index line.
            const std::string file = std::string(g.Folder) + std::to_string(i + 1) + ".cbm";
            list += file + "\r\n";
            ctx.WriteFile(
                ctx.Data(std::string("Stamps\\") + g.Folder + "\\" + file),
                CompressedBitmap(Draw(kStamp, kStamp, [&](QPainter& p) { g.Draw(p, kVariants[i]); })));
        }
    }
    // Written after all the pictures it names, so an exception thrown while making one leaves this
    // list unwritten.
    ctx.WriteText(ctx.Data("Stamps\\Stamp.lst"), list);
}

// Marks need no index: a single section lists the file names, and the pictures lie in the same
// folder as the list.
PEMTRIX_DATAGEN_ITEM(20, "calendar schedule marks") {
    std::string list = "[ScheduleStyle]\r\n";
    for (const TMark& m : kMarks) {
        list += std::string(m.File) + "\r\n";
        ctx.WriteFile(ctx.Data(std::string("SchStyle\\") + m.File),
                      CompressedBitmap(Draw(kMark, kMark, m.Draw)));
    }
    ctx.WriteText(ctx.Data("SchStyle\\SchStyle.lst"), list);
}

// Two index sections come first, one for the glyph fonts and one for the month sets, followed by a
// section of file names for each of the four entries.
PEMTRIX_DATAGEN_ITEM(20, "calendar year and month pictures") {
    std::string list = "[PictureFont]\r\n";
    std::string chars;
    // A character's position in this string is the number of its file: ０ is c0.cbm, 年 is c10.cbm
    // and 月 is c11.cbm.
    for (const char* c : kCharacters) chars += c;
    for (const TPictureFont& f : kFonts)
        list += std::string(f.Section) + "," + f.Folder + "," + chars + "\r\n";
    // These names are literals and have to match the folder names chosen in the month loop below,
    // which also serve as its section names.
    list += "\r\n[PictureNumber]\r\nMonthPlate,MonthPlate\r\nMonthSeason,MonthSeason\r\n\r\n";
    for (const TPictureFont& f : kFonts) {
        list += "[" + std::string(f.Section) + "]\r\n";
        // The count equals the size of kCharacters; a character added there must be matched here,
        // or it would appear in the index line without a picture.
        for (int i = 0; i < 12; ++i) {
            const std::string file = "c" + std::to_string(i) + ".cbm";
            list += file + "\r\n";
            ctx.WriteFile(ctx.Data(std::string("YrMnth\\") + f.Folder + "\\" + file),
                          CompressedBitmap(Glyph(f, kCharacters[i])));
        }
    }
    for (int set = 0; set < 2; ++set) {
        const char* folder = set == 0 ? "MonthPlate" : "MonthSeason";
        list += "[" + std::string(folder) + "]\r\n";
        // Counts from 1, unlike the glyph loop, so the file number is the month itself: m1.cbm is
        // January and m12.cbm December.
        for (int m = 1; m <= 12; ++m) {
            const std::string file = "m" + std::to_string(m) + ".cbm";
            list += file + "\r\n";
            ctx.WriteFile(ctx.Data(std::string("YrMnth\\") + folder + "\\" + file),
                          CompressedBitmap(set == 0 ? MonthPlate(m) : MonthSeason(m)));
        }
    }
    ctx.WriteText(ctx.Data("YrMnth\\YrMnth.lst"), list);
}

} // namespace pemtrix::datagen
