// The wait between the jobs of a print of one job per sheet: a small window that asks the spooler
// every half second whether the job has been printed or dropped, and closes when it has; its
// buttons spool the remaining sheets without waiting or stop the print.
#pragma once
#include "framework/UAppFrame.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace pemtrix {

class TfrmWaitPrintJob : public QDialog {
    Q_OBJECT
public:
    static constexpr int PollInterval = 500; // ms

    TfrmWaitPrintJob(QWidget* Owner, int JobID);

    // The job's spooler status bits; by default the current printer's. A failure counts as a job
    // that is gone.
    std::function<uint32_t(int JobID)> StatusQuery;

    QLabel* Panel1;
    QPushButton* BitBtn1; // spools the remaining sheets: mrAll
    QPushButton* BitBtn3; // stops the print: mrAbort
    QTimer* Timer1;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    // No way out but the answer of the spooler or of a button.
    void reject() override {}

private:
    void Poll();
    int FJobID;
};

// The answer of the print site's wait from the wait dialog's result: 1 (stop) for mrAbort, 2 (go
// on without waiting) for mrAll, 0 (go on) otherwise.
uint8_t WaitJobAnswer(TModalResult Result);
// Shows the wait dialog for the job over Owner until it closes; answers as WaitJobAnswer.
uint8_t WaitPrintJob(QWidget* Owner, int JobID);

} // namespace pemtrix
