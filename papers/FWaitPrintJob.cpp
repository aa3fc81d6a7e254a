/*
 * Holds the caller in a modal dialog until a spooled print job is printed or deleted, or the user
 * decides otherwise. Showing the dialog starts a timer whose ticks query the job; a finished job
 * closes it with mrOk, the two buttons with mrAll or mrAbort. WaitPrintJob turns that result into
 * a small code.
 */
#include "papers/FWaitPrintJob.h"

#include "framework/UMiscUtils.h"
#include "imaging/UMiscPictureUtils.h"
#include "papers/UPrinterUtil.h"
#include "platform/graphics/Canvas.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace pemtrix {

TfrmWaitPrintJob::TfrmWaitPrintJob(QWidget* Owner, int JobID)
    : QDialog(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FJobID(JobID) {
    setObjectName(QStringLiteral("frmWaitPrintJob"));
    // The printer handle is fetched anew at each query, not kept from construction.
    StatusQuery = [](int ID) { return GetPrintJobStatus(CurrentPrinterHandle(), ID); };
    Panel1 = new QLabel(QStringLiteral("スプールされたページの印刷完了を待っています．．．"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(8, 8, 316, 44);
    BitBtn1 = new QPushButton(QStringLiteral("残りページをすべてスプール"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 64, 200, 30);
    // Otherwise Enter could press the button and end the wait.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrAll); });
    BitBtn3 = new QPushButton(QStringLiteral("印刷中止"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(216, 64, 108, 30);
    BitBtn3->setAutoDefault(false);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(mrAbort); });
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(PollInterval);
    connect(Timer1, &QTimer::timeout, this, &TfrmWaitPrintJob::Poll);
    SetupStandardForm(this);
    setFixedSize(332, 102);
}

void TfrmWaitPrintJob::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // The first query comes one PollInterval after showing, not at once.
    Timer1->start();
}

void TfrmWaitPrintJob::Poll() {
    // The buttons close the dialog without stopping the timer, so a late tick must not overwrite
    // their result.
    if (!isVisible()) return;
    // Preset so that a throwing query counts as a deleted job and ends the wait with mrOk.
    uint32_t status = JOB_STATUS_DELETED;
    try {
        status = StatusQuery(FJobID);
    } catch (...) {
        // A spooler that cannot be asked has no job to wait for.
    }
    if (status & (JOB_STATUS_PRINTED | JOB_STATUS_DELETED)) {
        Timer1->stop();
        done(mrOk);
    }
}

void TfrmWaitPrintJob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(&painter);
    TileDialogPattern(&canvas, TRect{0, 0, width(), height()});
}

// Results other than mrAbort and mrAll give 0, as mrOk does.
uint8_t WaitJobAnswer(TModalResult Result) {
    if (Result == mrAbort) return 1;
    if (Result == mrAll) return 2;
    return 0;
}

uint8_t WaitPrintJob(QWidget* Owner, int JobID) {
    TfrmWaitPrintJob dialog(Owner, JobID);
    return WaitJobAnswer(dialog.exec());
}

} // namespace pemtrix
