// The print dialog: copies, a shift of the whole print, which sheets; it checks that the printer's
// paper matches the document's, and remembers the choices for the next print of the run.
#pragma once
#include "framework/UAppFrame.h"
#include "platform/base/Types.h"

#include <QDialog>

#include <functional>
#include <string>

class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QPushButton;
class QSpinBox;

namespace pemtrix {

class TLabelData;
class TPrintSpec;

// The print choices of the run; they are not kept in the settings.
struct TPrintChoices {
    int Copies = 1;
    int TopOffset = 0;  // 0.1 mm; positive moves the print down
    int LeftOffset = 0; // 0.1 mm; positive moves the print right
    bool FaceSelection = false;
    std::string FaceFlags; // one byte per face; non-zero prints it
    bool AllSheets = false;
    bool SpoolEachSheet = false;
};
TPrintChoices& PrintChoices();

// Fills the print settings from the remembered choices; answers SpoolEachSheet.
bool FillPrintSpec(TPrintSpec& Spec);

// Whether the printer's paper (0.1 mm) is the document paper of Width x Height (0.1 mm, as it lies)
// within 3 mm on both sides.
bool PaperSizesMatch(TSize PrinterPaper, int Width, int Height);
// One job per sheet only for all sheets of a document of more than one sheet on a printer that
// spools, and then as the setting "SpoolEachSheet" says.
bool DecideSpoolEachSheet(bool AllSheets, int SheetCount, bool Spooled);

// What the set-up button runs: the main window's printer set-up; by default the printer set-up
// dialog of the printer layer.
std::function<void(QWidget* Owner)>& PrinterSetupAction();

class TfrmPrintPaper : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 5014;

    TfrmPrintPaper(TLabelData* Document, QWidget* Owner = nullptr);

    // The printer's paper at 254 dpi and whether it spools; by default the current printer's.
    std::function<TSize()> PrinterPaper;
    std::function<bool()> PrinterSpooled;

    // True when the papers match, else the user's answer to the question whether to print anyway.
    bool CheckPaperSize();

    QGroupBox* GroupBox2;
    QDoubleSpinBox* spnTopMargin; // mm with one decimal: 0.1 mm steps of the value
    QDoubleSpinBox* spnLeftMargin;
    QGroupBox* GroupBox4;
    QSpinBox* spnCount;
    QGroupBox* GroupBox5;
    QRadioButton* rbCurrentSheet;
    QRadioButton* rbAllSheet;
    QPushButton* btnStart;
    QPushButton* btnCancel;
    QPushButton* btnSetup;

protected:
    // The remembered choices on the first show only: showing again after the printer set-up keeps
    // what the user typed.
    void showEvent(QShowEvent* Event) override;

private:
    void btnStartClick();

    TLabelData* FDocument;
    bool FLoaded = false;
};

} // namespace pemtrix
