// The busy popup of printing (a picture with a progress bar; closing it stops the job being
// printed) and the print of a document behind it once the print dialog has been confirmed.
#pragma once
#include "framework/UAppFrame.h"
#include "papers/UPrintSite.h"

#include <QImage>
#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;

namespace pemtrix {

class TLabelData;

// The popup's picture, 455 x 121, with room at (5, 95) for the progress bar.
QImage PrintingPicture();

class TfrmPrinting : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrinting(QWidget* Owner, TPrintTarget& Target = PrinterTarget());

    QLabel* Image1;
    QProgressBar* ProgressBar1;
    // mrCancel once the user has closed the popup.
    TModalResult ModalResult() const { return FModalResult; }

protected:
    // Stops the job being printed; the popup stays until the print is over.
    void closeEvent(QCloseEvent* Event) override;

private:
    TPrintTarget& FTarget;
    TModalResult FModalResult = mrNone;
};

// Prints the document as the remembered print choices say, under the busy popup over Owner with
// the hourglass: the job titled Title, the popup's bar showing the progress, OnWaitJob answering
// the waits between the jobs of one job per sheet. The popup goes when printing is over, also when
// it fails (the failure travels on).
void PrintWithBusyPopup(TLabelData* Document, QWidget* Owner, const std::string& Title,
                        const TWaitJobEvent& OnWaitJob, TPrintTarget& Target = PrinterTarget());

} // namespace pemtrix
