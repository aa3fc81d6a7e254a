// The photo library and the backgrounds of the data folder: pictures drawn here, and their
// catalogues "Data\Photos\Photos.dat" and "Data\BackGrnd\BackGrnd.dat".
#include "tools/datagen/DataGen.h"

#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace pemtrix::datagen {

namespace {

// Photos are 4:3. All coordinates in the drawing functions below are absolute pixels chosen for
// this size, so changing it means moving the motifs too.
constexpr int kPhotoW = 480, kPhotoH = 360;
// Two pixels per millimetre: 210 x 297 mm gives 420 x 594.
constexpr int kBackW = 420, kBackH = 594; // an A4 page, upright
// The key colour of pictures drawn with a transparent background.
const QColor kKey(0xF0, 0xF0, 0xF0);

// Encodes at quality 85. The string is only a byte container for WriteFile, and may hold zero
// bytes.
std::string Jpeg(const QImage& Image) {
    TBitmap B;
    B.AssignImage(Image.convertToFormat(QImage::Format_RGB32));
    const auto Bytes = EncodeJPEG(B, 85, false, false);
    return std::string(Bytes.begin(), Bytes.end());
}

// Used for the illustrations because PNG is lossless: the key colour comes back exactly, where
// JPEG could shift it near the outlines.
std::string Png(const QImage& Image) {
    const auto Bytes = EncodePNG(Image.convertToFormat(QImage::Format_RGB32));
    return std::string(Bytes.begin(), Bytes.end());
}

// The common frame of the pictures: makes the image, lets Draw paint on it and returns it. Draw is
// called before the return, so lambdas may capture by reference.
QImage Canvas(int W, int H, const std::function<void(QPainter&)>& Draw, bool Smooth = true) {
    QImage I(W, H, QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before anything is painted.
    I.fill(Qt::white);
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing, Smooth);
    Draw(P);
    return I;
}

// Fills its whole rectangle from the top edge down to H, so it has to be painted before the things
// that stand in front of it.
void Sky(QPainter& P, int W, int H, QColor Top, QColor Bottom) {
    QLinearGradient G(0, 0, 0, H);
    G.setColorAt(0, Top);
    G.setColorAt(1, Bottom);
    P.fillRect(0, 0, W, H, G);
}

void Sun(QPainter& P, QPointF At, double R, QColor C) {
    // The gradient reaches 1.6 R and stays solid up to 0.6 of that, about 0.96 R, then fades out.
    // With R = 28 the disc is solid to about 27 pixels and the glow ends near 45.
    QRadialGradient G(At, R * 1.6);
    G.setColorAt(0, C);
    G.setColorAt(0.6, C);
    G.setColorAt(1, QColor(C.red(), C.green(), C.blue(), 0));
    P.setPen(Qt::NoPen);
    P.setBrush(G);
    P.drawEllipse(At, R * 1.6, R * 1.6);
}

// Draws a filled hill silhouette from its wavy top down to H. Ridges hide what was painted before,
// so the far one has to come first.
void Ridge(QPainter& P, int W, int H, double Base, double Height, int Peaks, QColor C, unsigned Seed) {
    // The standard fixes the output of mt19937 for a seed, so a ridge gets the same roughness in
    // each run. A distribution class would not give that across standard libraries.
    std::mt19937 R(Seed);
    QPolygonF Poly;
    Poly << QPointF(0, H);
    // The sine part lies between 0 and 1 and the roughness between 0 and 6, so the top stays
    // between Base - Height - 6 and Base. Peaks counts half waves: 3 gives one and a half waves
    // over the width. Seed also shifts the phase, which keeps two ridges from running parallel.
    for (int X = 0; X <= W; X += 8)
        Poly << QPointF(X, Base - Height * (0.5 + 0.5 * std::sin(X * Peaks * 3.14159 / W + Seed)) -
                               double(R() % 7));
    // Closes the shape at the lower right corner; without it the fill would cut slantwise across
    // the hill.
    Poly << QPointF(W, H);
    P.setPen(Qt::NoPen);
    P.setBrush(C);
    P.drawPolygon(Poly);
}

void Flower(QPainter& P, QPointF At, double R, int Petals, QColor Petal, QColor Heart) {
    // The stem is drawn first, so that the petals and the heart cover its upper end. It is 3 R
    // long, which Bouquet's positions leave room for.
    P.setPen(QPen(QColor(40, 120, 40), R / 5));
    P.drawLine(At, At + QPointF(0, R * 3));
    P.setPen(Qt::NoPen);
    P.setBrush(Petal);
    for (int K = 0; K < Petals; ++K) {
        // Saved and restored for each petal, as the rotations would otherwise add up and the
        // origin would wander off.
        P.save();
        P.translate(At);
        P.rotate(360.0 * K / Petals);
        // A petal reaches from 0.1 R to 1.7 R from the centre, so a flower is much wider than R
        // suggests. The heart of 0.35 R hides the inner ends.
        P.drawEllipse(QPointF(R * 0.9, 0), R * 0.8, R * 0.38);
        P.restore();
    }
    P.setBrush(Heart);
    P.drawEllipse(At, R * 0.35, R * 0.35);
}

// ---- photos ----

QImage Mountain() {
    return Canvas(kPhotoW, kPhotoH, [](QPainter& P) {
        Sky(P, kPhotoW, kPhotoH, QColor(70, 130, 210), QColor(200, 225, 245));
        Sun(P, {380, 80}, 28, QColor(255, 250, 220));
        // The far ridge has its top between 114 and 230 and the near one between 224 and 290, so
        // the green hills cover its foot.
        Ridge(P, kPhotoW, kPhotoH, 230, 110, 3, QColor(110, 120, 150), 3);
        Ridge(P, kPhotoW, kPhotoH, 290, 60, 5, QColor(60, 110, 70), 8);
    });
}

QImage Sea() {
    return Canvas(kPhotoW, kPhotoH, [](QPainter& P) {
        // The sky ends at the horizon at 200, where the water gradient starts; the two numbers
        // must stay equal.
        Sky(P, kPhotoW, 200, QColor(120, 180, 240), QColor(230, 240, 250));
        QLinearGradient G(0, 200, 0, kPhotoH);
        G.setColorAt(0, QColor(30, 100, 170));
        G.setColorAt(1, QColor(20, 60, 110));
        P.fillRect(0, 200, kPhotoW, kPhotoH - 200, G);
        P.setPen(QPen(QColor(220, 235, 250), 2));
        // Y grows by 18, so Y / 18 goes up by one per row and every other row is shifted by 30,
        // half the wave spacing: row 215 starts at 30, row 233 at 0. Angles are in sixteenths of a
        // degree, so 180 * 16 is the upper half of the ellipse.
        for (int Y = 215; Y < kPhotoH; Y += 18)
            for (int X = (Y / 18 % 2) * 30; X < kPhotoW; X += 60) P.drawArc(X, Y, 40, 10, 0, 180 * 16);
    });
}

QImage Sunset() {
    return Canvas(kPhotoW, kPhotoH, [](QPainter& P) {
        Sky(P, kPhotoW, kPhotoH, QColor(60, 40, 110), QColor(250, 150, 60));
        Sun(P, {240, 250}, 45, QColor(255, 200, 90));
        // Painted after the sun, whose lower part disappears behind it: near the middle the ridge
        // stands at about 270, while the sun's centre is at 250.
        Ridge(P, kPhotoW, kPhotoH, 300, 30, 2, QColor(40, 25, 40), 5);
    });
}

QImage Forest() {
    return Canvas(kPhotoW, kPhotoH, [](QPainter& P) {
        Sky(P, kPhotoW, kPhotoH, QColor(160, 200, 230), QColor(235, 245, 230));
        P.fillRect(0, 280, kPhotoW, 80, QColor(90, 140, 60));
        P.setPen(Qt::NoPen);
        for (int K = 0; K < 12; ++K) {
            // Fixed arithmetic stands in for chance. X steps by 40 plus 0, 7 or 14, and H lies
            // between 120 and 189, for example 120, 157, 124 for the first three trees. The last
            // tree is at 474, partly cut off by the right edge.
            const double X = 20 + K * 40 + (K % 3) * 7, H = 120 + (K * 37) % 70;
            P.setBrush(QColor(90, 60, 30));
            // The trunk runs from 270 to 295 and the crown, drawn next, ends at 275, so the two
            // overlap and leave no gap.
            P.drawRect(QRectF(X - 5, 290 - 20, 10, 25));
            P.setBrush(QColor(30, 90 + (K * 13) % 60, 40));
            P.drawPolygon(QPolygonF({QPointF(X, 280 - H), QPointF(X - 28, 275), QPointF(X + 28, 275)}));
        }
    });
}

QImage Bouquet(QColor Petal, QColor Heart, QColor Back, int Petals) {
    // The colours and the petal count are captured by value.
    return Canvas(kPhotoW, kPhotoH, [=](QPainter& P) {
        Sky(P, kPhotoW, kPhotoH, Back.lighter(130), Back);
        const QPointF Places[] = {{150, 130}, {300, 110}, {230, 200}, {370, 210}, {100, 240}};
        // R cycles through 30, 38 and 46. A factor of 100 leaves the petal colour as it is and
        // each further flower is darker, up to 132 for the fifth.
        for (size_t K = 0; K < std::size(Places); ++K)
            Flower(P, Places[K], 30 + double(K % 3) * 8, Petals, Petal.darker(100 + int(K) * 8), Heart);
    });
}

// Illustrations on the key colour: drawn without smoothing so that the key stays exact.
QImage Illustration(const std::function<void(QPainter&)>& Draw) {
    return Canvas(
        kPhotoW, kPhotoH,
        [&](QPainter& P) {
            // Replaces the white of Canvas by the key colour. A motif must not use this exact grey
            // itself, or those parts would count as background too.
            P.fillRect(0, 0, kPhotoW, kPhotoH, kKey);
            Draw(P);
        },
        false);
}

QImage Cat() {
    return Illustration([](QPainter& P) {
        P.setPen(QPen(Qt::black, 3));
        P.setBrush(QColor(230, 150, 60));
        // Body first, then the head over it, and the ears and eyes last, as each shape covers the
        // one before it.
        P.drawEllipse(QPointF(240, 230), 110, 90);
        P.drawEllipse(QPointF(240, 130), 70, 60);
        P.drawPolygon(QPolygonF({QPointF(185, 100), QPointF(195, 40), QPointF(225, 85)}));
        P.drawPolygon(QPolygonF({QPointF(295, 100), QPointF(285, 40), QPointF(255, 85)}));
        P.setBrush(Qt::black);
        P.drawEllipse(QPointF(215, 125), 7, 10);
        P.drawEllipse(QPointF(265, 125), 7, 10);
    });
}

QImage Bird() {
    return Illustration([](QPainter& P) {
        P.setPen(QPen(Qt::black, 3));
        P.setBrush(QColor(70, 140, 220));
        P.drawEllipse(QPointF(230, 190), 120, 75);
        P.drawEllipse(QPointF(330, 140), 50, 45);
        P.setBrush(QColor(250, 200, 40));
        // The beak starts at 375, just inside the head, which ends at 380, so no background shows
        // between them.
        P.drawPolygon(QPolygonF({QPointF(375, 130), QPointF(430, 145), QPointF(375, 158)}));
        P.setBrush(QColor(40, 90, 170));
        P.drawPolygon(QPolygonF({QPointF(170, 170), QPointF(260, 120), QPointF(250, 220)}));
    });
}

QImage Fish() {
    return Illustration([](QPainter& P) {
        P.setPen(QPen(Qt::black, 3));
        P.setBrush(QColor(240, 90, 90));
        P.drawEllipse(QPointF(220, 180), 140, 80);
        // The tail's tip at 350 lies inside the body, which ends at 360.
        P.drawPolygon(QPolygonF({QPointF(350, 180), QPointF(430, 110), QPointF(430, 250)}));
        // Pure white differs from the key colour of 0xF0, so the eye is part of the fish and not
        // background.
        P.setBrush(Qt::white);
        P.drawEllipse(QPointF(140, 160), 18, 18);
    });
}

// ---- backgrounds ----

QImage Scatter(QColor Top, QColor Bottom, QColor Spot, unsigned Seed, int Count, double Size) {
    return Canvas(kBackW, kBackH, [=](QPainter& P) {
        Sky(P, kBackW, kBackH, Top, Bottom);
        // The seed gives each background its own scatter, so the callers pass a different one for
        // each picture.
        std::mt19937 R(Seed);
        P.setPen(Qt::NoPen);
        for (int K = 0; K < Count; ++K) {
            QColor C = Spot;
            // Alpha lies between 120 and 239, so the spots stay translucent and show each other
            // where they overlap.
            C.setAlpha(120 + int(R() % 120));
            P.setBrush(C);
            // Between 0.5 and 1.49 times Size: for a Size of 9, half widths from 4.5 to about
            // 13.4. The ellipse is 0.7 times as high as it is wide.
            const double S = Size * (0.5 + (R() % 100) / 100.0);
            P.drawEllipse(QPointF(R() % kBackW, R() % kBackH), S, S * 0.7);
        }
    });
}

QImage DotTile(QColor Back, QColor Dot) {
    // Small because it is repeated over the page: the catalogue marks its folder with Tile. Dots
    // of radius 9 at 16 and 48 keep clear of the edges, so no dot is cut at a seam, and the
    // staggered pattern carries on from tile to tile.
    return Canvas(64, 64, [=](QPainter& P) {
        P.fillRect(0, 0, 64, 64, Back);
        P.setPen(Qt::NoPen);
        P.setBrush(Dot);
        P.drawEllipse(QPointF(16, 16), 9, 9);
        P.drawEllipse(QPointF(48, 48), 9, 9);
    });
}

QImage Stripes(QColor A, QColor B, int Width, bool Slanted) {
    return Canvas(kBackW, kBackH, [=](QPainter& P) {
        P.fillRect(0, 0, kBackW, kBackH, A);
        P.setPen(Qt::NoPen);
        P.setBrush(B);
        // Starts a page height to the left because a slanted stripe moves right by kBackH on its
        // way down: one starting at -594 arrives at 0 at the bottom. Starting at 0 would leave the
        // lower left corner empty. The gap is as wide as the stripe, so a Width of 24 repeats
        // every 48 pixels.
        for (int X = -kBackH; X < kBackW + kBackH; X += 2 * Width)
            P.drawPolygon(QPolygonF({QPointF(X, 0), QPointF(X + Width, 0),
                                     QPointF(X + Width + (Slanted ? kBackH : 0), kBackH),
                                     QPointF(X + (Slanted ? kBackH : 0), kBackH)}));
    });
}

QImage Plain(QColor C) {
    return Canvas(kBackW, kBackH, [=](QPainter& P) { P.fillRect(0, 0, kBackW, kBackH, C); });
}

// A landscape of one month: sky, hills and a lake, all in the month's own hue (30 degrees apart),
// so that a printed calendar shows which month's photo it got.
QImage MonthScene(int Month) {
    // Month has to be 1 to 12: January gets hue 0 and December 330, within the 0 to 359 that
    // fromHsv accepts.
    const int Hue = (Month - 1) * 30;
    return Canvas(kPhotoW, kPhotoH, [=](QPainter& P) {
        Sky(P, kPhotoW, kPhotoH, QColor::fromHsv(Hue, 150, 235), QColor::fromHsv(Hue, 60, 250));
        // The sun moves left by 12 pixels a month, from 348 in January to 216 in December, a
        // second mark besides the hue.
        Sun(P, {360.0 - Month * 12, 80}, 26, QColor::fromHsv(Hue, 30, 255));
        Ridge(P, kPhotoW, kPhotoH, 240, 100, 2 + Month % 3, QColor::fromHsv(Hue, 200, 170), unsigned(Month));
        // The added 20 gives the near ridge another seed than the far one, so their outlines
        // differ.
        Ridge(P, kPhotoW, kPhotoH, 300, 50, 4, QColor::fromHsv(Hue, 230, 120), unsigned(Month + 20));
    });
}

} // namespace

PEMTRIX_DATAGEN_ITEM(20, "photos") {
    for (int M = 1; M <= 12; ++M) {
        char Name[32];
        // Two digits with a leading zero, 01.jpg to 12.jpg, exactly as the Months section of the
        // catalogue lists them.
        std::snprintf(Name, sizeof Name, "Photos\\Months\\%02d.jpg", M);
        ctx.WriteFile(ctx.Data(Name), Jpeg(MonthScene(M)));
    }
    // Adds the common folder and encodes as JPEG, so it does not suit pictures that rely on the
    // key colour.
    const auto Photo = [&](const std::string& Path, const QImage& I) {
        ctx.WriteFile(ctx.Data("Photos\\" + Path), Jpeg(I));
    };
    Photo("Scenery\\Mountain.jpg", Mountain());
    Photo("Scenery\\Sea.jpg", Sea());
    Photo("Scenery\\Sunset.jpg", Sunset());
    Photo("Scenery\\Forest.jpg", Forest());
    Photo("Flowers\\Sakura.jpg",
          Bouquet(QColor(250, 190, 210), QColor(250, 240, 120), QColor(120, 170, 90), 5));
    Photo("Flowers\\Tulip.jpg", Bouquet(QColor(230, 60, 60), QColor(90, 40, 30), QColor(160, 200, 240), 6));
    Photo("Flowers\\Sunflower.jpg",
          Bouquet(QColor(250, 200, 30), QColor(110, 70, 20), QColor(90, 150, 220), 12));
    Photo("Flowers\\Morning.jpg",
          Bouquet(QColor(110, 90, 220), QColor(250, 250, 250), QColor(200, 230, 200), 5));
    // Written directly as PNG instead of through Photo; the Animals section is the one marked
    // Transparent=1.
    ctx.WriteFile(ctx.Data("Photos\\Animals\\Cat.png"), Png(Cat()));
    ctx.WriteFile(ctx.Data("Photos\\Animals\\Bird.png"), Png(Bird()));
    ctx.WriteFile(ctx.Data("Photos\\Animals\\Fish.png"), Png(Fish()));
    // Each number under Index names a section further down, and each section lists its folder and
    // files. The names must match the files written above, so a new picture needs both a call and
    // a line here. V2Index keeps its own order, Flowers before Scenery, and should not be sorted
    // to match Index.
    ctx.WriteText(ctx.Data("Photos\\Photos.dat"), "; 写真集のカタログ\r\n"
                                                  "[Index]\r\n"
                                                  "1=Scenery\r\n"
                                                  "2=Flowers\r\n"
                                                  "3=Animals\r\n"
                                                  "4=Months\r\n"
                                                  "\r\n"
                                                  "; 旧版の写真番号のフォルダー順\r\n"
                                                  "[V2Index]\r\n"
                                                  "1=Flowers\r\n"
                                                  "2=Scenery\r\n"
                                                  "\r\n"
                                                  "[Scenery]\r\n"
                                                  "Caption=風景\r\n"
                                                  "Folder=Scenery\\\r\n"
                                                  "1=Mountain.jpg\r\n"
                                                  "2=Sea.jpg\r\n"
                                                  "3=Sunset.jpg\r\n"
                                                  "4=Forest.jpg\r\n"
                                                  "\r\n"
                                                  "[Flowers]\r\n"
                                                  "Caption=花\r\n"
                                                  "Folder=Flowers\\\r\n"
                                                  "1=Sakura.jpg\r\n"
                                                  "2=Tulip.jpg\r\n"
                                                  "3=Sunflower.jpg\r\n"
                                                  "4=Morning.jpg\r\n"
                                                  "\r\n"
                                                  "[Animals]\r\n"
                                                  "Caption=動物のイラスト\r\n"
                                                  "Transparent=1\r\n"
                                                  "Folder=Animals\\\r\n"
                                                  "1=Cat.png\r\n"
                                                  "2=Bird.png\r\n"
                                                  "3=Fish.png\r\n"
                                                  "\r\n"
                                                  "[Months]\r\n"
                                                  "Caption=季節の風景\r\n"
                                                  "Folder=Months\\\r\n"
                                                  "1=01.jpg\r\n2=02.jpg\r\n3=03.jpg\r\n4=04.jpg\r\n"
                                                  "5=05.jpg\r\n6=06.jpg\r\n7=07.jpg\r\n8=08.jpg\r\n"
                                                  "9=09.jpg\r\n10=10.jpg\r\n11=11.jpg\r\n12=12.jpg\r\n");
}

// Writes the pictures and the catalogue that points to their folders; a folder renamed in one
// place must be renamed in the other.
PEMTRIX_DATAGEN_ITEM(20, "backgrounds") {
    const auto Back = [&](const std::string& Path, const QImage& I) {
        ctx.WriteFile(ctx.Data("BackGrnd\\" + Path), Jpeg(I));
    };
    Back("Season\\Spring\\Spring01.jpg",
         Scatter(QColor(255, 235, 240), QColor(250, 200, 215), QColor(255, 170, 200), 1, 60, 9));
    Back("Season\\Spring\\Spring02.jpg",
         Scatter(QColor(235, 250, 225), QColor(200, 235, 180), QColor(255, 240, 120), 2, 40, 12));
    Back("Season\\Summer\\Summer01.jpg",
         Scatter(QColor(90, 170, 240), QColor(220, 240, 255), QColor(255, 255, 255), 3, 25, 30));
    Back("Season\\Summer\\Summer02.jpg",
         Scatter(QColor(40, 130, 200), QColor(150, 220, 230), QColor(240, 250, 255), 4, 70, 6));
    Back("Season\\Autumn\\Autumn01.jpg",
         Scatter(QColor(250, 225, 170), QColor(230, 150, 80), QColor(200, 60, 30), 5, 80, 10));
    Back("Season\\Autumn\\Autumn02.jpg",
         Scatter(QColor(240, 210, 150), QColor(180, 120, 60), QColor(250, 190, 40), 6, 60, 12));
    Back("Season\\Winter\\Winter01.jpg",
         Scatter(QColor(200, 220, 245), QColor(245, 250, 255), QColor(255, 255, 255), 7, 120, 5));
    Back("Season\\Winter\\Winter02.jpg",
         Scatter(QColor(60, 80, 130), QColor(150, 170, 210), QColor(255, 255, 255), 8, 150, 4));
    // The file names without extension are also used in BackGrnd.ids, as are Cream, Sky and Grey
    // below, so renaming one of them means changing that list too.
    Back("Pattern\\Dots\\Dots01.jpg", DotTile(QColor(255, 250, 235), QColor(240, 120, 120)));
    Back("Pattern\\Dots\\Dots02.jpg", DotTile(QColor(230, 245, 255), QColor(80, 140, 220)));
    Back("Pattern\\Stripes\\Stripes01.jpg", Stripes(QColor(255, 255, 255), QColor(180, 220, 180), 24, false));
    Back("Pattern\\Stripes\\Stripes02.jpg", Stripes(QColor(250, 240, 220), QColor(230, 190, 140), 18, true));
    Back("Plain\\Cream.jpg", Plain(QColor(250, 245, 225)));
    Back("Plain\\Sky.jpg", Plain(QColor(215, 235, 250)));
    Back("Plain\\Grey.jpg", Plain(QColor(225, 225, 225)));
    // Sections list folders, not single files. Season and Pattern split into subgenres, each with
    // a caption and a folder, while the Plain pictures lie directly in the genre's folder. Only
    // Dots carries the Tile mark, because the other pictures are drawn at full page size.
    ctx.WriteText(ctx.Data("BackGrnd\\BackGrnd.dat"), "; 背景集のカタログ: 用途ごとに一つの節\r\n"
                                                      "[Season]\r\n"
                                                      "Caption=季節\r\n"
                                                      "Genre=Data\\BackGrnd\\Season\r\n"
                                                      "SubGenre1=春,Data\\BackGrnd\\Season\\Spring\r\n"
                                                      "SubGenre2=夏,Data\\BackGrnd\\Season\\Summer\r\n"
                                                      "SubGenre3=秋,Data\\BackGrnd\\Season\\Autumn\r\n"
                                                      "SubGenre4=冬,Data\\BackGrnd\\Season\\Winter\r\n"
                                                      "\r\n"
                                                      "[Pattern]\r\n"
                                                      "Caption=模様\r\n"
                                                      "Genre=Data\\BackGrnd\\Pattern\r\n"
                                                      "SubGenre1=水玉,Data\\BackGrnd\\Pattern\\Dots,Tile\r\n"
                                                      "SubGenre2=縞,Data\\BackGrnd\\Pattern\\Stripes\r\n"
                                                      "\r\n"
                                                      "[Plain]\r\n"
                                                      "Caption=無地\r\n"
                                                      "Genre=Data\\BackGrnd\\Plain\r\n");
}

} // namespace pemtrix::datagen
