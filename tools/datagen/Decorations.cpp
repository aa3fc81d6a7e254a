// Pictures of decoration lines and shade figures, drawn here: six motifs that tile along a line
// (on the key colour 0xF0F0F0, which stays transparent), and six soft mask shapes (white shape on
// black) each with a blurred-edge variant, listed in the shade catalogue.
#include "imaging/UGRResample.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"
#include "tools/datagen/DataGen.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace pemtrix::datagen {

namespace {

constexpr double Pi = std::numbers::pi;

std::string BmpBytes(TBitmap& B) {
    TMemoryStream m;
    B.SaveToStream(&m);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A motif of W x H on the key colour, drawn without smoothing so that no pixel comes near the key.
QImage Motif(int W, int H, const std::function<void(QPainter&)>& Draw) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    Draw(p);
    return img;
}

void SaveMotif(const TGenContext& ctx, const std::string& name, const QImage& img) {
    TBitmap b;
    b.AssignImage(img);
    b.SetPixelFormat(pf24bit);
    ctx.WriteFile(ctx.Data("Illust\\DecoLine\\" + name), BmpBytes(b));
}

// A white shape on black, of Size x Size, with a margin around it.
QImage Shape(int Size, const std::function<QPainterPath(double S)>& Path) {
    QImage img(Size, Size, QImage::Format_Grayscale8);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(Path(Size));
    return img;
}

QPainterPath Star(double S, int Points, double Inner) {
    QPainterPath path;
    for (int i = 0; i < 2 * Points; ++i) {
        const double r = (i % 2 ? Inner : 0.42) * S, a = -Pi / 2 + i * Pi / Points;
        const QPointF q(S / 2 + r * std::cos(a), S / 2 + r * std::sin(a));
        i == 0 ? path.moveTo(q) : path.lineTo(q);
    }
    path.closeSubpath();
    return path;
}

QPainterPath Heart(double S) {
    QPainterPath path;
    path.moveTo(S * 0.5, S * 0.86);
    path.cubicTo(S * 0.05, S * 0.55, S * 0.08, S * 0.14, S * 0.5, S * 0.3);
    path.cubicTo(S * 0.92, S * 0.14, S * 0.95, S * 0.55, S * 0.5, S * 0.86);
    return path;
}

} // namespace

PEMTRIX_DATAGEN_ITEM(20, "decoration lines") {
    const int w = 60, h = 20;
    SaveMotif(ctx, "Deco01.bmp", Motif(w, h, [](QPainter& p) { // a wave
                  QPolygon wave;
                  for (int x = 0; x <= 60; ++x)
                      wave << QPoint(x, int(std::lround(10 + 6 * std::sin(x * 2 * Pi / 30))));
                  p.setPen(QPen(QColor(0x30, 0x60, 0xC0), 3));
                  p.drawPolyline(wave);
              }));
    SaveMotif(ctx, "Deco02.bmp", Motif(w, h, [](QPainter& p) { // a chain of rings
                  p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
                  for (int x = 0; x < 60; x += 15) p.drawEllipse(QRect(x + 1, 3, 13, 13));
              }));
    SaveMotif(ctx, "Deco03.bmp", Motif(w, h, [](QPainter& p) { // a zigzag
                  p.setPen(QPen(QColor(0x20, 0x90, 0x40), 3));
                  QPolygon z;
                  for (int x = 0; x <= 60; x += 10) z << QPoint(x, (x / 10) % 2 ? 4 : 16);
                  p.drawPolyline(z);
              }));
    SaveMotif(ctx, "Deco04.bmp", Motif(w, h, [](QPainter& p) { // dots, large and small
                  p.setPen(Qt::NoPen);
                  p.setBrush(QColor(0xE0, 0x80, 0x10));
                  for (int x = 0; x < 60; x += 20) {
                      p.drawEllipse(QRect(x + 2, 4, 12, 12));
                      p.drawEllipse(QRect(x + 16, 8, 4, 4));
                  }
              }));
    SaveMotif(ctx, "Deco05.bmp", Motif(w, h, [](QPainter& p) { // hearts
                  p.setPen(Qt::NoPen);
                  p.setBrush(QColor(0xE0, 0x50, 0x90));
                  for (int x = 0; x < 60; x += 20) {
                      QPainterPath heart = Heart(18);
                      heart.translate(x + 1, 1);
                      p.drawPath(heart);
                  }
              }));
    SaveMotif(ctx, "Deco06.bmp", Motif(w, h, [](QPainter& p) { // a vine with leaves
                  p.setPen(QPen(QColor(0x30, 0x70, 0x20), 2));
                  p.drawLine(0, 10, 59, 10);
                  p.setPen(Qt::NoPen);
                  p.setBrush(QColor(0x40, 0xA0, 0x30));
                  for (int x = 0; x < 60; x += 15) {
                      const bool up = (x / 15) % 2 == 0;
                      p.drawEllipse(QRect(x + 3, up ? 2 : 10, 9, 8));
                  }
              }));
}

PEMTRIX_DATAGEN_ITEM(20, "shade figures") {
    const int size = 180;
    // A circle, a rounded square, a heart, a star, a diamond and a cloud.
    const std::function<QPainterPath(double)> shapes[] = {
        [](double S) {
            QPainterPath p;
            p.addEllipse(QRectF(S * 0.1, S * 0.1, S * 0.8, S * 0.8));
            return p;
        },
        [](double S) {
            QPainterPath p;
            p.addRoundedRect(QRectF(S * 0.1, S * 0.1, S * 0.8, S * 0.8), S * 0.15, S * 0.15);
            return p;
        },
        [](double S) { return Heart(S); },
        [](double S) { return Star(S, 5, 0.18); },
        [](double S) {
            QPainterPath p;
            p.moveTo(S / 2, S * 0.08);
            p.lineTo(S * 0.92, S / 2);
            p.lineTo(S / 2, S * 0.92);
            p.lineTo(S * 0.08, S / 2);
            p.closeSubpath();
            return p;
        },
        [](double S) {
            QPainterPath p;
            p.setFillRule(Qt::WindingFill);
            for (auto [x, y, r] :
                 {std::tuple{0.32, 0.55, 0.2}, {0.5, 0.42, 0.24}, {0.7, 0.55, 0.19}, {0.5, 0.62, 0.18}})
                p.addEllipse(QPointF(S * x, S * y), S * r, S * r);
            return p;
        },
    };
    std::string catalogue = "[基本図形]\r\nFolder=Data\\Shade\\Basic\r\n";
    int n = 0;
    for (const auto& path : shapes) {
        ++n;
        const std::string plain = "Shade" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".bmp";
        const std::string soft = "Shade" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "S.bmp";
        TBitmap b;
        b.AssignImage(Shape(size, path));
        b.SetPixelFormat(pf8bit);
        ctx.WriteFile(ctx.Data("Shade\\Basic\\" + plain), BmpBytes(b));
        GaussianBlurBitmap(&b, 12); // the blurred edge
        ctx.WriteFile(ctx.Data("Shade\\Basic\\" + soft), BmpBytes(b));
        catalogue += "File" + std::to_string(n) + "=" + plain + "," + plain + "," + soft + "\r\n";
    }
    ctx.WriteText(ctx.Data("Shade\\Shade.dat"), catalogue);
}

} // namespace pemtrix::datagen
