// The pictures of the paper dialogs and of the sheet window's command buttons in "Images.res":
//   PAPERGROUP      the genre pictures of the paper selection, 2 x 11 cells of 32 x 32: column 0
//                   normal on white, column 1 selected on navy; row = genre (rows 0 and 1 empty);
//   BTNMATRIXPAPER  the paper editor's layout buttons, 4 cells of 48 x 48 (normal, hot, pressed,
//   BTNFREEPAPER    disabled): a sheet of equal labels in rows, and of labels placed freely;
//   ILCOMMANDON     the main window's command pictures, 9 x 2 cells of 24 x 24 (new, open, save,
//                   print, template at 0..4, the layout view at 16), unless another item drew it.
#include "tools/datagen/DataGen.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <functional>

namespace pemtrix::datagen {

namespace {

using TDraw = std::function<void(QPainter&, const QColor& Ink, const QColor& Fill)>;

const QColor kNavy(0, 0, 128);
const QColor kFace(0xF0, 0xF0, 0xF0);

// A disc with its centre hole.
void Disc(QPainter& P, const QRectF& R, const QColor& Ink, const QColor& Fill) {
    P.setPen(QPen(Ink, 1.2));
    P.setBrush(Fill);
    P.drawEllipse(R);
    const QPointF C = R.center();
    P.setBrush(Qt::NoBrush);
    P.drawEllipse(C, R.width() * 0.18, R.height() * 0.18);
}

// The nine genre pictures, drawn into a 32 x 32 cell.
const TDraw kGenres[9] = {
    // CD-R and DVD labels: a printed disc.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        Disc(P, QRectF(3, 3, 26, 26), Ink, QColor(0x9C, 0xD3, 0xF4));
        P.setPen(QPen(QColor(0xE0, 0x40, 0x40), 2));
        P.drawArc(QRectF(7, 7, 18, 18), 30 * 16, 100 * 16);
    },
    // CD cases: a jewel case with a disc inside.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(QColor(0xD8, 0xE8, 0xF0));
        P.drawRect(QRectF(3.5, 4.5, 25, 23));
        P.drawLine(QPointF(7.5, 4.5), QPointF(7.5, 27.5));
        Disc(P, QRectF(10, 8, 16, 16), Ink, QColor(0xF4, 0xE0, 0x9C));
    },
    // Direct printing: a printer with a disc tray.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(QColor(0xC8, 0xC8, 0xD0));
        P.drawRoundedRect(QRectF(3.5, 11.5, 25, 11), 2, 2);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(8.5, 5.5, 15, 6));
        Disc(P, QRectF(10, 19, 12, 12), Ink, QColor(0x9C, 0xD3, 0xF4));
    },
    // Audio: a cassette tape.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(QColor(0xF0, 0xB0, 0x60));
        P.drawRoundedRect(QRectF(3.5, 8.5, 25, 16), 2, 2);
        P.setBrush(Qt::white);
        P.drawEllipse(QPointF(11, 15), 3, 3);
        P.drawEllipse(QPointF(21, 15), 3, 3);
        P.drawLine(QPointF(8, 22), QPointF(24, 22));
    },
    // Video: a video cassette.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(QColor(0x50, 0x50, 0x58));
        P.drawRect(QRectF(2.5, 9.5, 27, 14));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(9.5, 12.5, 13, 5));
        P.drawEllipse(QPointF(7, 17), 2.5, 2.5);
        P.drawEllipse(QPointF(25, 17), 2.5, 2.5);
    },
    // Memory cards: a card with its contacts.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(QColor(0x60, 0x80, 0xC8));
        const QPolygonF Card({QPointF(8.5, 3.5), QPointF(24.5, 3.5), QPointF(24.5, 28.5), QPointF(8.5, 28.5),
                              QPointF(8.5, 9.5), QPointF(12.5, 3.5)});
        P.drawPolygon(Card);
        P.setBrush(QColor(0xF0, 0xD0, 0x40));
        for (int i = 0; i < 4; ++i) P.drawRect(QRectF(11.5 + i * 3.2, 5.5, 1.8, 4));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(11.5, 14.5, 10, 10));
    },
    // Office: a sheet of labels in rows.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(6.5, 2.5, 19, 27));
        P.setBrush(QColor(0xF4, 0xE0, 0x9C));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c) P.drawRect(QRectF(8.5 + c * 8.5, 4.5 + r * 6, 6.5, 4.5));
    },
    // Other papers: a sheet with a folded corner.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(Qt::white);
        P.drawPolygon(QPolygonF({QPointF(7.5, 3.5), QPointF(19.5, 3.5), QPointF(25.5, 9.5),
                                 QPointF(25.5, 28.5), QPointF(7.5, 28.5)}));
        P.drawPolyline(QPolygonF({QPointF(19.5, 3.5), QPointF(19.5, 9.5), QPointF(25.5, 9.5)}));
        P.setBrush(QColor(0xB0, 0xD8, 0x90));
        P.drawEllipse(QRectF(11, 13, 10, 10));
    },
    // The user's own papers: a sheet and a pencil.
    [](QPainter& P, const QColor& Ink, const QColor&) {
        P.setPen(QPen(Ink, 1.2));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 3.5, 18, 25));
        P.setBrush(QColor(0xF0, 0xC0, 0x40));
        P.drawPolygon(
            QPolygonF({QPointF(27, 8), QPointF(30, 11), QPointF(16, 25), QPointF(12, 27), QPointF(13, 22)}));
    },
};

QImage PaperGroup() {
    QImage I(64, 352, QImage::Format_RGB32);
    I.fill(Qt::white);
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing);
    for (int Row = 0; Row < 11; ++Row) {
        P.fillRect(32, Row * 32, 32, 32, kNavy);
        if (Row < 2) continue;
        for (int Col = 0; Col < 2; ++Col) {
            P.save();
            P.translate(Col * 32, Row * 32);
            const QColor Ink = Col == 0 ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white);
            kGenres[Row - 2](P, Ink, Col == 0 ? QColor(Qt::white) : kNavy);
            P.restore();
        }
    }
    return I;
}

// The four states of a 48 x 48 layout button around the picture of a sheet.
QImage LayoutButton(const std::function<void(QPainter&, const QColor& Label)>& Labels) {
    QImage I(192, 48, QImage::Format_RGB32);
    I.fill(kFace);
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing);
    for (int State = 0; State < 4; ++State) {
        P.save();
        P.translate(State * 48 + (State == 2 ? 1 : 0), State == 2 ? 1 : 0);
        if (State == 1) P.fillRect(1, 1, 46, 46, QColor(0xE0, 0xEC, 0xF8));
        const bool Disabled = State == 3;
        const QColor Ink = Disabled ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x30, 0x30, 0x30);
        P.setPen(QPen(Ink, 1));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(11.5, 4.5, 25, 39));
        P.setPen(QPen(Ink, 0.8));
        Labels(P, Disabled ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xAF, 0xE7, 0xFF));
        P.restore();
    }
    return I;
}

QImage MatrixPaperButton() {
    return LayoutButton([](QPainter& P, const QColor& Label) {
        P.setBrush(Label);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c) P.drawRect(QRectF(14.5 + c * 10.5, 8.5 + r * 11.5, 8.5, 9.5));
    });
}

QImage FreePaperButton() {
    return LayoutButton([](QPainter& P, const QColor& Label) {
        P.setBrush(Label);
        P.drawEllipse(QRectF(14.5, 7.5, 15, 15));
        P.drawRect(QRectF(15.5, 26.5, 18, 6));
        P.drawRoundedRect(QRectF(25.5, 14.5, 9, 9), 2, 2);
        P.drawRect(QRectF(14.5, 35.5, 8, 5));
    });
}

// The command pictures: 24 x 24 cells, 9 to a row.
QImage CommandPictures() {
    QImage I(216, 48, QImage::Format_RGB32);
    I.fill(kFace);
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing);
    const QColor Ink(0x30, 0x30, 0x30);
    auto Cell = [&](int Index, const std::function<void()>& Draw) {
        P.save();
        P.translate((Index % 9) * 24, (Index / 9) * 24);
        P.setPen(QPen(Ink, 1));
        Draw();
        P.restore();
    };
    auto Page = [&] {
        P.setBrush(Qt::white);
        P.drawPolygon(QPolygonF({QPointF(5.5, 2.5), QPointF(14.5, 2.5), QPointF(18.5, 6.5),
                                 QPointF(18.5, 21.5), QPointF(5.5, 21.5)}));
    };
    Cell(0, [&] { // new
        Page();
        P.setBrush(QColor(0xF0, 0xD0, 0x40));
        P.drawEllipse(QPointF(16, 6), 3.5, 3.5);
    });
    Cell(1, [&] { // open
        P.setBrush(QColor(0xF0, 0xC8, 0x60));
        P.drawPolygon(QPolygonF({QPointF(2.5, 6.5), QPointF(9.5, 6.5), QPointF(11.5, 8.5), QPointF(20.5, 8.5),
                                 QPointF(20.5, 19.5), QPointF(2.5, 19.5)}));
        P.setBrush(QColor(0xF8, 0xE0, 0x90));
        P.drawPolygon(
            QPolygonF({QPointF(5.5, 11.5), QPointF(22.5, 11.5), QPointF(19.5, 19.5), QPointF(2.5, 19.5)}));
    });
    Cell(2, [&] { // save
        P.setBrush(QColor(0x40, 0x60, 0xB0));
        P.drawRect(QRectF(3.5, 3.5, 17, 17));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(7.5, 3.5, 9, 6));
        P.drawRect(QRectF(6.5, 13.5, 11, 7));
    });
    Cell(3, [&] { // print
        P.setBrush(Qt::white);
        P.drawRect(QRectF(7.5, 2.5, 9, 7));
        P.setBrush(QColor(0xB8, 0xB8, 0xC0));
        P.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(6.5, 14.5, 11, 7));
    });
    Cell(4, [&] { // template
        Page();
        P.setBrush(QColor(0xAF, 0xE7, 0xFF));
        P.drawRect(QRectF(7.5, 8.5, 9, 5));
        P.drawRect(QRectF(7.5, 15.5, 9, 3));
    });
    Cell(16, [&] { // the layout view
        Page();
        P.setBrush(QColor(0xF0, 0xC0, 0x40));
        P.drawPolygon(QPolygonF(
            {QPointF(20, 6), QPointF(22.5, 8.5), QPointF(12, 19), QPointF(8.5, 20.5), QPointF(10, 16)}));
    });
    return I;
}

} // namespace

// Late, so that a command pack drawn by another item stays the one stored.
PEMTRIX_DATAGEN_ITEM(kImagesResOrder - 10, "paper pictures") {
    (void)ctx;
    ImagesRes().AddBitmap("PAPERGROUP", PaperGroup());
    ImagesRes().AddBitmap("BTNMATRIXPAPER", MatrixPaperButton());
    ImagesRes().AddBitmap("BTNFREEPAPER", FreePaperButton());
    if (!ImagesRes().Has("ILCOMMANDON")) ImagesRes().AddBitmap("ILCOMMANDON", CommandPictures());
}

} // namespace pemtrix::datagen
