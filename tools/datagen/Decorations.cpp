// Pictures of decoration lines, drawn here: six motifs that tile along a line (on the key colour
// 0xF0F0F0, which stays transparent).
#include "platform/graphics/Bitmap.h"
#include "tools/datagen/DataGen.h"
#include "tools/datagen/Drawing.h"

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

} // namespace pemtrix::datagen
