// The photo frames and the background frames of the data folder, drawn here, with their catalogues
// "Data\Illust\IlstFram.dat" and "Data\BackGrnd\BackFram.dat".
//
// A photo frame is laid over a picture: its photo window is the key colour 0xF0F0F0 (the picture
// shows through), what lies outside a shaped frame is 0x607090 (cut away), and everything is drawn
// without smoothing so that no pixel comes near either key. Its blurred-edge variant is a grey-level
// mask, white where the picture shows and fading to black at the window's edge.
//
// A background frame is a grey-level picture stretched over the paper face: where it is bright the
// frame colour shows over the background, where it is black the background does. Its blurred-edge
// variant fades the same shape.
#include "imaging/UGRResample.h"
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
constexpr int kFrameW = 320, kFrameH = 240;
constexpr int kBackW = 210, kBackH = 297; // an A4 face, upright
const QColor kSeeThrough(0xF0, 0xF0, 0xF0);
const QColor kCutOut(0x90, 0x70, 0x60); // the colour value 0x607090

using TPathFn = std::function<QPainterPath(double W, double H)>;

std::string BitmapFile(const QImage& Image, TPixelFormat Format) {
    TBitmap b;
    b.AssignImage(Image);
    b.SetPixelFormat(Format);
    return BmpBytes(b);
}

QPainterPath Ellipse(double X, double Y, double W, double H) {
    QPainterPath p;
    p.addEllipse(QRectF(X, Y, W, H));
    return p;
}

QPainterPath Rounded(double X, double Y, double W, double H, double R) {
    QPainterPath p;
    p.addRoundedRect(QRectF(X, Y, W, H), R, R);
    return p;
}

QPainterPath Rect(double X, double Y, double W, double H) {
    QPainterPath p;
    p.addRect(QRectF(X, Y, W, H));
    return p;
}

QPainterPath Cloud(double W, double H) {
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    for (auto [x, y, r] :
         {std::tuple{0.3, 0.55, 0.22}, {0.5, 0.42, 0.27}, {0.72, 0.55, 0.21}, {0.5, 0.64, 0.2}})
        p.addEllipse(QPointF(W * x, H * y), W * r * 0.9, H * r * 1.1);
    return p.simplified();
}

QPainterPath HeartWindow(double W, double H) {
    QPainterPath p;
    p.moveTo(W * 0.5, H * 0.9);
    p.cubicTo(W * 0.02, H * 0.55, W * 0.08, H * 0.06, W * 0.5, H * 0.26);
    p.cubicTo(W * 0.92, H * 0.06, W * 0.98, H * 0.55, W * 0.5, H * 0.9);
    return p;
}

QPainterPath StarWindow(double W, double H, double Inner) {
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? Inner : 0.48, a = -Pi / 2 + i * Pi / 5;
        const QPointF q(W / 2 + r * W * std::cos(a), H * 0.53 + r * H * std::sin(a));
        i == 0 ? p.moveTo(q) : p.lineTo(q);
    }
    p.closeSubpath();
    return p;
}

QPainterPath Flower(double W, double H) {
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 6; ++i) {
        const double a = i * Pi / 3;
        p.addEllipse(QPointF(W / 2 + W * 0.2 * std::cos(a), H / 2 + H * 0.2 * std::sin(a)), W * 0.17,
                     H * 0.22);
    }
    p.addEllipse(QPointF(W / 2, H / 2), W * 0.22, H * 0.28);
    return p.simplified();
}

// A plain photo frame: the band (Outer, or the whole picture) in Band with a pattern of Accent
// dots, the window Window in the see-through key.
QImage PhotoFrame(const QPainterPath& Window, const QPainterPath* Outer, QColor Band, QColor Accent) {
    QImage img(kFrameW, kFrameH, QImage::Format_RGB32);
    img.fill(Outer ? kCutOut : Band);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    if (Outer) {
        p.setBrush(Band);
        p.drawPath(*Outer);
        p.setClipPath(*Outer);
    }
    p.setBrush(Accent);
    for (int y = 6; y < kFrameH; y += 16)
        for (int x = (y / 16) % 2 ? 14 : 6; x < kFrameW; x += 16) p.drawEllipse(QRect(x - 3, y - 3, 6, 6));
    p.setClipping(false);
    p.setBrush(Accent.darker(130));
    p.drawPath(Window); // a rim around the window
    p.setBrush(kSeeThrough);
    QTransform inset;
    const QRectF b = Window.boundingRect();
    inset.translate(b.center().x(), b.center().y());
    inset.scale((b.width() - 8) / b.width(), (b.height() - 8) / b.height());
    inset.translate(-b.center().x(), -b.center().y());
    p.drawPath(inset.map(Window));
    return img;
}

// A grey-level mask of W x H: Shape white on black, blurred by Blur pixels (none for 0).
QImage Mask(int W, int H, const QPainterPath& Shape, int Blur, bool Inverted) {
    QImage img(W, H, QImage::Format_Grayscale8);
    img.fill(Inverted ? Qt::white : Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Inverted ? Qt::black : Qt::white);
    p.drawPath(Shape);
    p.end();
    if (Blur <= 0) return img;
    TBitmap b;
    b.AssignImage(img);
    b.SetPixelFormat(pf8bit);
    GaussianBlurBitmap(&b, Blur);
    return b.StorageImage().convertToFormat(QImage::Format_Grayscale8);
}

struct TFrameSpec {
    std::string Name;
    QPainterPath Window;
    bool Shaped; // the band follows the window's shape, cut away outside
    QColor Band, Accent;
    bool Plain, Shaded;
};

void WritePhotoFrames(const TGenContext& ctx, const std::string& Folder,
                      const std::vector<TFrameSpec>& Frames) {
    for (const TFrameSpec& f : Frames) {
        QPainterPath outer;
        if (f.Shaped) {
            const QRectF b = f.Window.boundingRect();
            QTransform grow;
            grow.translate(b.center().x(), b.center().y());
            grow.scale((b.width() + 36) / b.width(), (b.height() + 36) / b.height());
            grow.translate(-b.center().x(), -b.center().y());
            outer = grow.map(f.Window);
        }
        ctx.WriteFile(
            ctx.Data(Folder + "\\" + f.Name + ".bmp"),
            BitmapFile(PhotoFrame(f.Window, f.Shaped ? &outer : nullptr, f.Band, f.Accent), pf24bit));
        if (f.Shaded)
            ctx.WriteFile(ctx.Data(Folder + "\\" + f.Name + "S.bmp"),
                          BitmapFile(Mask(kFrameW, kFrameH, f.Window, 14, false), pf8bit));
    }
}

// The catalogue line of a frame: "listed,plain,shaded" with the items it has.
std::string FrameLine(int No, const std::string& Name, bool Plain, bool Shaded) {
    std::string line = "File" + std::to_string(No) + "=" + Name + ".bmp";
    if (Plain && !Shaded) return line + "," + Name + ".bmp\r\n";
    if (Plain || Shaded) line += "," + (Plain ? Name + ".bmp" : std::string());
    if (Shaded) line += "," + Name + "S.bmp";
    return line + "\r\n";
}

} // namespace

PEMTRIX_DATAGEN_ITEM(20, "photo frames") {
    const double w = kFrameW, h = kFrameH;
    // Entries with both pictures, one with a single item, one whose plain item is empty.
    const std::vector<TFrameSpec> simple = {
        {"Oval", Ellipse(w * 0.12, h * 0.12, w * 0.76, h * 0.76), false, QColor(250, 225, 230),
         QColor(230, 150, 170), true, true},
        {"Round", Rounded(w * 0.1, h * 0.12, w * 0.8, h * 0.76, 28), false, QColor(220, 235, 250),
         QColor(120, 160, 220), true, true},
        {"Square", Rect(w * 0.1, h * 0.12, w * 0.8, h * 0.76), false, QColor(235, 225, 200),
         QColor(150, 110, 60), false, false},
        {"Cloud", Cloud(w, h), true, QColor(245, 250, 255), QColor(160, 200, 240), false, true},
    };
    const std::vector<TFrameSpec> cute = {
        {"Heart", HeartWindow(w, h), true, QColor(250, 200, 210), QColor(220, 60, 100), true, true},
        {"Star", StarWindow(w, h, 0.22), true, QColor(255, 240, 150), QColor(230, 170, 20), true, false},
        {"Flower", Flower(w, h), true, QColor(230, 245, 210), QColor(110, 170, 70), true, true},
    };
    WritePhotoFrames(ctx, "Illust\\Frame\\Simple", simple);
    WritePhotoFrames(ctx, "Illust\\Frame\\Cute", cute);
    std::string cat = "[シンプル]\r\nFolder=Data\\Illust\\Frame\\Simple\r\n";
    int n = 0;
    for (const TFrameSpec& f : simple) cat += FrameLine(++n, f.Name, f.Plain, f.Shaded);
    cat += "\r\n[かわいい]\r\nFolder=Data\\Illust\\Frame\\Cute\r\n";
    n = 0;
    for (const TFrameSpec& f : cute) cat += FrameLine(++n, f.Name, f.Plain, f.Shaded);
    ctx.WriteText(ctx.Data("Illust\\IlstFram.dat"), cat);
}

PEMTRIX_DATAGEN_ITEM(20, "background frames") {
    const double w = kBackW, h = kBackH;
    struct TBack {
        std::string Name;
        QPainterPath Inside; // what stays background (black)
        bool Plain, Shaded;
    };
    QPainterPath arch;
    arch.moveTo(w * 0.1, h * 0.92);
    arch.lineTo(w * 0.1, h * 0.35);
    arch.arcTo(QRectF(w * 0.1, h * 0.08, w * 0.8, h * 0.54), 180, -180);
    arch.lineTo(w * 0.9, h * 0.92);
    arch.closeSubpath();
    QPainterPath corners = Rect(w * 0.06, h * 0.06, w * 0.88, h * 0.88);
    for (auto [x, y] : {std::pair{0.06, 0.06}, {0.94, 0.06}, {0.06, 0.94}, {0.94, 0.94}})
        corners -= Ellipse(w * x - 28, h * y - 28, 56, 56);
    QPainterPath lace = Rect(w * 0.08, h * 0.08, w * 0.84, h * 0.84);
    for (double x = w * 0.08; x <= w * 0.92; x += 21) {
        lace -= Ellipse(x - 8, h * 0.08 - 8, 16, 16);
        lace -= Ellipse(x - 8, h * 0.92 - 8, 16, 16);
    }
    for (double y = h * 0.08; y <= h * 0.92; y += 21) {
        lace -= Ellipse(w * 0.08 - 8, y - 8, 16, 16);
        lace -= Ellipse(w * 0.92 - 8, y - 8, 16, 16);
    }
    const std::vector<TBack> first = {
        {"Line", Rect(w * 0.07, h * 0.07, w * 0.86, h * 0.86), true, true},
        {"Corner", corners, true, true},
        {"Arch", arch, false, false},
        {"Lace", lace, false, true},
    };
    const std::vector<TBack> second = {
        {"Oval", Ellipse(w * 0.08, h * 0.1, w * 0.84, h * 0.8), true, true},
        {"Wide", Rect(w * 0.16, h * 0.14, w * 0.68, h * 0.72), true, false},
    };
    const auto write = [&](const std::string& Folder, const std::vector<TBack>& Backs, const char* Caption) {
        std::string cat = std::string("[") + Caption + "]\r\nFolder=Data\\BackGrnd\\" + Folder + "\r\n";
        int n = 0;
        for (const TBack& b : Backs) {
            ctx.WriteFile(ctx.Data("BackGrnd\\" + Folder + "\\" + b.Name + ".bmp"),
                          BitmapFile(Mask(kBackW, kBackH, b.Inside, 0, true), pf8bit));
            if (b.Shaded)
                ctx.WriteFile(ctx.Data("BackGrnd\\" + Folder + "\\" + b.Name + "S.bmp"),
                              BitmapFile(Mask(kBackW, kBackH, b.Inside, 10, true), pf8bit));
            cat += FrameLine(++n, b.Name, b.Plain, b.Shaded);
        }
        return cat;
    };
    const std::string cat =
        write("Frame\\Simple", first, "シンプル") + "\r\n" + write("Frame\\Round", second, "まるみ");
    ctx.WriteText(ctx.Data("BackGrnd\\BackFram.dat"), cat);
}

} // namespace pemtrix::datagen
