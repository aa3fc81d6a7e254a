// The printer set-up: the queue from the printer layer's list of CUPS queues, its paper and the
// orientation. Confirming keeps the choice for the jobs that follow; cancelling changes nothing.
#pragma once
#include <QDialog>

class QComboBox;
class QRadioButton;

namespace pemtrix {

class TfrmPrinterSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrinterSetup(QWidget* Owner = nullptr);

    QComboBox* cbPrinter;
    QComboBox* cbPaper;
    QRadioButton* rbPortrait;
    QRadioButton* rbLandscape;

    // Makes the choice the printer's.
    void Apply();

private:
    // The papers of the queue chosen in the list, the printer's paper selected when it has it.
    void FillPapers();
};

// Runs the set-up over Owner; true when it was confirmed.
bool RunPrinterSetup(QWidget* Owner);

} // namespace pemtrix
