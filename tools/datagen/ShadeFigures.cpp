// The shade figures: grey-level masks (a white shape on black) of two genres, each shape with a
// blurred-edge variant where it has one, the catalogue "Shade\Shade.dat" and the search IDs
// "Shade\Shade.ids" (four characters per listed file).
#include "imaging/UGRResample.h"
#include "platform/graphics/Bitmap.h"
#include "tools/datagen/DataGen.h"
#include "tools/datagen/Drawing.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace pemtrix::datagen {

namespace {

using TShapePath = std::function<QPainterPath(double S)>;

// A white shape on black, of Size x Size, with a margin around it.
QImage Shape(int Size, const TShapePath& Path) {
    // One byte per pixel; antialiasing leaves grey levels along the edge even in the plain
    // variant. The path receives the size in pixels, so the shapes are given as fractions of it.
    QImage img(Size, Size, QImage::Format_Grayscale8);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(Path(Size));
    return img;
}

// A shape's place in Shapes gives its file number and ID, so a shape put in the middle renumbers
// those after it.
struct TShadeGenre {
    const char* Caption;
    const char* Folder;                              // below "Shade"
    const char* Prefix;                              // of the file names and the IDs
    std::vector<std::pair<TShapePath, bool>> Shapes; // with a blurred-edge variant or not
};

QPainterPath Ellipse(double S, double X, double Y, double W, double H) {
    QPainterPath p;
    p.addEllipse(QRectF(S * X, S * Y, S * W, S * H));
    return p;
}

std::vector<TShadeGenre> Genres() {
    std::vector<TShadeGenre> genres;
    genres.push_back({"基本図形", "Basic", "Shade", {}});
    auto& basic = genres.back().Shapes;
    basic.push_back({[](double S) { return Ellipse(S, 0.1, 0.1, 0.8, 0.8); }, true});
    basic.push_back({[](double S) {
                         QPainterPath p;
                         p.addRoundedRect(QRectF(S * 0.1, S * 0.1, S * 0.8, S * 0.8), S * 0.15, S * 0.15);
                         return p;
                     },
                     true});
    basic.push_back({[](double S) { return Heart(S); }, true});
    basic.push_back({[](double S) { return Star(S, 5, 0.18); }, true});
    basic.push_back({[](double S) {
                         QPainterPath p;
                         p.moveTo(S / 2, S * 0.08);
                         p.lineTo(S * 0.92, S / 2);
                         p.lineTo(S / 2, S * 0.92);
                         p.lineTo(S * 0.08, S / 2);
                         p.closeSubpath();
                         return p;
                     },
                     true});
    basic.push_back(
        {[](double S) {
             QPainterPath p;
             // The circles overlap; the default odd-even rule would leave black holes where two of
             // them meet.
             p.setFillRule(Qt::WindingFill);
             for (auto [x, y, r] :
                  {std::tuple{0.32, 0.55, 0.2}, {0.5, 0.42, 0.24}, {0.7, 0.55, 0.19}, {0.5, 0.62, 0.18}})
                 p.addEllipse(QPointF(S * x, S * y), S * r, S * r);
             return p;
         },
         true});
    // Adding a genre can move the vector's elements, so the reference basic must not be used from
    // here on.
    genres.push_back({"飾り図形", "Fancy", "Fancy", {}});
    auto& fancy = genres.back().Shapes;
    // A flower of six petals round a centre.
    fancy.push_back({[](double S) {
                         QPainterPath p;
                         p.setFillRule(Qt::WindingFill);
                         p.addEllipse(QPointF(S / 2, S / 2), S * 0.16, S * 0.16);
                         for (int i = 0; i < 6; ++i) {
                             // The upright petal reaches down to 0.44 S, inside the centre disc
                             // that begins at 0.34 S, so no gap is left between them.
                             QPainterPath petal = Ellipse(S, 0.4, 0.08, 0.2, 0.36);
                             QTransform t;
                             // Qt applies the last call to the points first: the centre moves to
                             // the origin, the petal turns by 60 degrees times i, and the centre
                             // moves back.
                             t.translate(S / 2, S / 2);
                             t.rotate(60.0 * i);
                             t.translate(-S / 2, -S / 2);
                             p.addPath(t.map(petal));
                         }
                         return p;
                     },
                     true});
    // A crescent moon: a disc less a shifted disc.
    fancy.push_back(
        {[](double S) {
             // The second disc lies up and to the right, so the crescent is left at the lower
             // left.
             return Ellipse(S, 0.12, 0.12, 0.76, 0.76).subtracted(Ellipse(S, 0.3, 0.04, 0.7, 0.7));
         },
         true});
    // A wide oval, as a portrait frame; drawn plain only.
    fancy.push_back({[](double S) { return Ellipse(S, 0.04, 0.2, 0.92, 0.6); }, false});
    // An eight-pointed sparkle.
    fancy.push_back({[](double S) { return Star(S, 8, 0.24); }, true});
    return genres;
}

} // namespace

// Pictures, catalogue and IDs come from the same loop, which keeps their numbers in step. The two
// texts are gathered over both genres and written once at the end.
PEMTRIX_DATAGEN_ITEM(20, "shade figures") {
    const int size = 180;
    std::string catalogue, ids = "; シェード図形の検索 ID: フォルダーごとに、一覧のファイル名 = ID\n";
    for (const TShadeGenre& g : Genres()) {
        const std::string folder = std::string("Shade\\") + g.Folder;
        catalogue += std::string("[") + g.Caption + "]\r\nFolder=Data\\" + folder + "\r\n";
        ids += "[Data\\" + folder + "]\n";
        // Numbering starts again at 1 in each genre; the prefix keeps the names and IDs apart.
        int n = 0;
        for (const auto& [path, soft] : g.Shapes) {
            ++n;
            char base[32], id[8];
            std::snprintf(base, sizeof base, "%s%02d", g.Prefix, n);
            // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so "Shade" and 3
            // give "SH03". The ID has four characters as long as a genre has at most 99 shapes.
            std::snprintf(id, sizeof id, "%c%c%02d", g.Prefix[0], g.Prefix[1] & ~0x20, n);
            const std::string plain = std::string(base) + ".bmp", shaded = std::string(base) + "S.bmp";
            TBitmap b;
            b.AssignImage(Shape(size, path));
            b.SetPixelFormat(pf8bit);
            ctx.WriteFile(ctx.Data(folder + "\\" + plain), BmpBytes(b));
            // The plain file is named twice and the blurred one follows if there is one:
            // "Shade01.bmp,Shade01.bmp,Shade01S.bmp", but "Fancy03.bmp,Fancy03.bmp" for the oval.
            std::string entry = plain + "," + plain;
            if (soft) {
                // Blurs the bitmap in place, so the plain file has to be written before this.
                GaussianBlurBitmap(&b, 12); // the blurred edge
                ctx.WriteFile(ctx.Data(folder + "\\" + shaded), BmpBytes(b));
                entry += "," + shaded;
            }
            catalogue += "File" + std::to_string(n) + "=" + entry + "\r\n";
            // The key is the plain name without its extension, as in "Shade01=SH01"; the blurred
            // variant gets no ID of its own.
            ids += std::string(base) + "=" + id + "\n";
        }
    }
    ctx.WriteText(ctx.Data("Shade\\Shade.dat"), catalogue);
    ctx.WriteText(ctx.Data("Shade\\Shade.ids"), ids);
}

} // namespace pemtrix::datagen
