/*
 * Shows a busy popup while a document prints and runs the print behind it. PrintWithBusyPopup
 * hands the form to a TModalPopup, fills a TPrintSpec from the remembered choices and lets
 * TPrintSite print to the target, reporting to the popup's bar. Closing the popup calls Abort on
 * that same target, which must therefore outlive the form.
 */
#include "papers/FPrinting.h"

#include "framework/UMiscUtils.h"
#include "framework/UPhasedProgress.h"
#include "papers/FPrintPaper.h"
#include "papers/UModalPopup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <memory>

namespace pemtrix {

QImage PrintingPicture() {
    QImage image(455, 121, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 121);
    sky.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    sky.setColorAt(1, QColor(0xC8, 0xDC, 0xF0));
    // A new QImage has undefined pixels, so the gradient covers the whole picture before anything
    // else is drawn.
    p.fillRect(image.rect(), sky);

    // A printer with a sheet coming out of it.
    p.setPen(QPen(QColor(0x40, 0x48, 0x58), 2));
    p.setBrush(QColor(0xF8, 0xF8, 0xF8));
    p.drawRect(QRectF(38, 10, 44, 30)); // the sheet going in
    p.setBrush(QColor(0x90, 0x9C, 0xB0));
    QPainterPath body;
    body.addRoundedRect(QRectF(16, 34, 88, 40), 6, 6);
    p.drawPath(body);
    p.setBrush(QColor(0x50, 0xC0, 0x60));
    p.drawEllipse(QPointF(92, 46), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(30, 62, 60, 26)); // the sheet coming out
    p.setPen(QPen(QColor(0xD0, 0x40, 0x40), 2));
    // Gives three lines, at y = 68, 74 and 80, inside the sheet that spans 62 to 88.
    for (int y = 68; y <= 80; y += 6) p.drawLine(QPointF(36, y), QPointF(84, y));

    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x30, 0x60));
    // The text starts at x = 124, clear of the printer body that ends at 104; the line below it
    // ends at y = 86, above the bar at 95.
    p.drawText(QRect(124, 14, 320, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("印刷しています"));
    font.setPixelSize(14);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(126, 58, 320, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PRINTING"));
    return image;
}

TfrmPrinting::TfrmPrinting(QWidget* Owner, TPrintTarget& Target)
    : QWidget(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FTarget(Target) {
    setObjectName(QStringLiteral("frmPrinting"));
    setWindowTitle(QStringLiteral("印刷中です。少しお待ちください．．．"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QImage picture = PrintingPicture();
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->setGeometry(0, 0, picture.width(), picture.height());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar ends at x = 451 and y = 116, within the 455 x 121 picture.
    ProgressBar1->setGeometry(5, 95, 446, 21);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    QPalette bar = ProgressBar1->palette();
    bar.setColor(QPalette::Base, QColor(0xD7, 0xD7, 0xD7));
    bar.setColor(QPalette::Window, QColor(0xD7, 0xD7, 0xD7));
    ProgressBar1->setPalette(bar);
    ProgressBar1->setAutoFillBackground(true);
    SetupStandardForm(this);
    setFixedSize(picture.size()); // the client area is the picture
}

void TfrmPrinting::closeEvent(QCloseEvent* Event) {
    FModalResult = mrCancel;
    FTarget.Abort();
    // Ignoring the event keeps the popup on screen; it is taken down when PrintWithBusyPopup
    // leaves its scope.
    Event->ignore();
}

void PrintWithBusyPopup(TLabelData* Document, QWidget* Owner, const std::string& Title,
                        const TWaitJobEvent& OnWaitJob, TPrintTarget& Target) {
    auto form = std::make_unique<TfrmPrinting>(Owner, Target);
    // The plain pointer is taken before the move, which leaves form null; the progress object
    // needs it to reach the bar.
    TfrmPrinting* busy = form.get();
    TModalPopup popup(std::move(form), Qt::WaitCursor);
    Target.SetTitle(Title);
    // Declared after popup, so progress, spec and site are destroyed before the form that owns the
    // bar, also when Print raises.
    TSTDPhasedProgress progress(busy->ProgressBar1);
    TPrintSpec spec;
    // The returned flag is not needed here, because spec carries SpoolEachSheet itself.
    FillPrintSpec(spec);
    TPrintSite site(Document, &progress, &spec, Target);
    site.OnWaitJob = OnWaitJob;
    site.Print();
}

} // namespace pemtrix
