// Picture fonts of the data folder: sets of 64 glyph pictures ("A".."Z", "a".."z", "0".."9", "!",
// "?") in "Data\PicFont\01", "02", ..., each picture named by its place (00.bmp .. 63.bmp), so that
// the sorted full paths give the pictures in font and glyph order. The glyphs are rendered from the
// installed free fonts with a decoration per set, on the key colour 0xF0F0F0 that stays
// transparent. Edges are cut at half coverage, so no pixel comes near the key colour.
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"
#include "tools/datagen/DataGen.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <string>

namespace pemtrix::datagen {

namespace {

const char* const Glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?";
constexpr int PictureHeight = 144; // 20 mm at 180 dpi
const QColor Key(0xF0, 0xF0, 0xF0);

std::string BmpBytes(TBitmap& B) {
    TMemoryStream m;
    B.SaveToStream(&m);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A glyph's outline at the picture's scale, its advance centred in a picture of Width.
QPainterPath GlyphPath(const QFont& font, char c, int width) {
    QPainterPath path;
    const QFontMetricsF fm(font);
    const QString s(QChar::fromLatin1(c));
    const double x = (width - fm.horizontalAdvance(s)) / 2;
    const double y = (PictureHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    path.addText(QPointF(x, y), font, s);
    return path;
}

// The picture of one glyph: Draw paints it antialiased on transparency; every pixel then becomes
// either the key colour (coverage below half) or the painted colour at full strength.
QImage Picture(int width, const std::function<void(QPainter&)>& Draw) {
    QImage layer(width, PictureHeight, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        Draw(p);
    }
    QImage out(width, PictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = layer.pixel(x, y);
            QColor keep = qAlpha(c) < 128 ? Key : QColor(qRed(c), qGreen(c), qBlue(c));
            if (keep != Key && std::abs(keep.red() - 0xF0) < 8 && std::abs(keep.green() - 0xF0) < 8 &&
                std::abs(keep.blue() - 0xF0) < 8)
                keep = QColor(0xE0, 0xE0, 0xE0); // never mistaken for the key
            out.setPixelColor(x, y, keep);
        }
    return out;
}

int WidthOf(const QFont& font, char c) {
    const QFontMetricsF fm(font);
    return int(std::ceil(fm.horizontalAdvance(QString(QChar::fromLatin1(c))))) + 16;
}

void SaveSet(const TGenContext& ctx, const std::string& folder, const std::function<QImage(char)>& Make) {
    for (int i = 0; i < 64; ++i) {
        TBitmap b;
        b.AssignImage(Make(Glyphs[i]));
        b.SetPixelFormat(pf24bit);
        const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".bmp";
        ctx.WriteFile(ctx.Data("PicFont\\" + folder + "\\" + name), BmpBytes(b));
    }
}

QFont FontOf(const char* family, int pixels, bool bold) {
    QFont f(QString::fromUtf8(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

PEMTRIX_DATAGEN_ITEM(20, "picture fonts") {
    // 01: bold Gothic glyphs filled with a sunset gradient, with a dark outline.
    const QFont pop = FontOf("IPAPGothic", 118, true);
    SaveSet(ctx, "01", [&](char c) {
        const int w = WidthOf(pop, c);
        return Picture(w, [&](QPainter& p) {
            const QPainterPath g = GlyphPath(pop, c, w);
            QLinearGradient fill(0, 12, 0, PictureHeight - 12);
            fill.setColorAt(0, QColor(0xFF, 0xC8, 0x30));
            fill.setColorAt(1, QColor(0xE0, 0x30, 0x20));
            p.setPen(QPen(QColor(0x50, 0x20, 0x10), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(fill);
            p.drawPath(g);
        });
    });
    // 02: white Mincho glyphs on rounded tiles whose colour runs through the hues.
    const QFont tile = FontOf("IPAMincho", 100, false);
    int n = 0;
    SaveSet(ctx, "02", [&](char c) {
        const int w = std::max(WidthOf(tile, c), 96);
        const QColor hue = QColor::fromHsv((n++ * 360 / 64) % 360, 170, 200);
        return Picture(w, [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(hue);
            p.drawRoundedRect(QRectF(4, 8, w - 8, PictureHeight - 16), 18, 18);
            p.setBrush(Qt::white);
            p.drawPath(GlyphPath(tile, c, w));
        });
    });
    // 03: green glyphs with a dark shadow below and to the right.
    const QFont leaf = FontOf("Noto Sans CJK JP", 110, true);
    SaveSet(ctx, "03", [&](char c) {
        const int w = WidthOf(leaf, c) + 8;
        return Picture(w, [&](QPainter& p) {
            const QPainterPath g = GlyphPath(leaf, c, w - 8);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x20, 0x40, 0x20));
            p.drawPath(g.translated(7, 6));
            p.setBrush(QColor(0x40, 0xB0, 0x50));
            p.drawPath(g);
        });
    });
}

} // namespace pemtrix::datagen
