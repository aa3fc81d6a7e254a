/*
 * Asks how to print and keeps the answers in one shared TPrintChoices. The dialog reads them on
 * its first show and writes them back when the print is started, after the paper check has passed;
 * FillPrintSpec later copies them into the settings of the actual print. Offsets are stored in
 * tenths of a millimetre and shown in millimetres.
 */
#include "papers/FPrintPaper.h"

#include "document/ULabelData.h"
#include "framework/UMiscUtils.h"
#include "papers/FPrinterSetup.h"
#include "papers/UPaperInfo.h"
#include "papers/UPrintSite.h"
#include "papers/UPrinterUtil.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <cstdlib>

namespace pemtrix {

// The object is created on the first call and handed out by reference, so whatever a caller writes
// is seen by the next print.
TPrintChoices& PrintChoices() {
    static TPrintChoices choices;
    return choices;
}

bool FillPrintSpec(TPrintSpec& Spec) {
    const TPrintChoices& c = PrintChoices();
    Spec.Copies = c.Copies;
    Spec.Offset = TPoint{c.LeftOffset, c.TopOffset};
    Spec.AllFaces = !c.FaceSelection;
    // Byte i of FaceFlags stands for face i, so the bytes 1, 0, 1 print faces 0 and 2 but not face
    // 1. Faces past the end of the string keep what Spec already held.
    if (c.FaceSelection)
        for (size_t i = 0; i < c.FaceFlags.size(); ++i) Spec.SetFacePrinted(int(i), c.FaceFlags[i] != 0);
    Spec.AllSheets = c.AllSheets;
    Spec.SpoolEachSheet = c.SpoolEachSheet;
    return Spec.SpoolEachSheet;
}

bool PaperSizesMatch(TSize PrinterPaper, int Width, int Height) {
    // The limit is inclusive: 2100 x 2970 matches 2075 x 3000, as the differences are 25 and 30,
    // but a width of 2065 is 35 off and fails. Sides are not swapped, so the same paper turned by
    // 90 degrees does not match.
    return std::abs(PrinterPaper.cx - Width) <= 30 && std::abs(PrinterPaper.cy - Height) <= 30;
}

bool DecideSpoolEachSheet(bool AllSheets, int SheetCount, bool Spooled) {
    // The setting is read only after these tests pass, so a single sheet or an unspooled printer
    // gives false whatever it says.
    if (!AllSheets || SheetCount <= 1 || !Spooled) return false;
    return ReadSettingBool("SpoolEachSheet", true);
}

// The reference lets a caller replace the action. The button looks it up at each click, so a
// replacement also reaches a dialog that is already open, and an empty function makes the button
// do nothing.
std::function<void(QWidget* Owner)>& PrinterSetupAction() {
    static std::function<void(QWidget*)> action = [](QWidget* Owner) { RunPrinterSetup(Owner); };
    return action;
}

namespace {

// A spin edit of tenths shown in millimetres with one decimal, in steps of 1 mm.
QDoubleSpinBox* TenthsSpinEdit(QWidget* Parent, const char* Name, const QString& Hint) {
    auto* spin = new QDoubleSpinBox(Parent);
    spin->setObjectName(QString::fromLatin1(Name));
    spin->setDecimals(1);
    // One decimal in this range gives -999 to 999 in the stored tenths.
    spin->setRange(-99.9, 99.9);
    spin->setSingleStep(1.0);
    spin->setToolTip(Hint);
    return spin;
}

int Tenths(const QDoubleSpinBox* Spin) {
    // The value is a binary fraction, so ten times it may fall just short of a whole number;
    // rounding keeps 2.3 mm at 23 and -0.5 mm at -5.
    return int(std::lround(Spin->value() * 10));
}

QLabel* Caption(QWidget* Parent, const QString& Text, QWidget* Buddy, const QRect& Rect) {
    auto* label = new QLabel(Text, Parent);
    // Buddy may be null, as for the unit labels; otherwise the & key in the text moves the focus
    // to it.
    label->setBuddy(Buddy);
    label->setGeometry(Rect);
    return label;
}

} // namespace

TfrmPrintPaper::TfrmPrintPaper(TLabelData* Document, QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FDocument(Document) {
    setObjectName(QStringLiteral("frmPrintPaper"));
    setWindowTitle(QStringLiteral("カレンダーの印刷"));
    setProperty("HelpContext", HelpContext);
    // At 254 dpi a dot is 0.1 mm, the unit PaperSizesMatch compares in. Both queries run when
    // printing is started, not here, so a printer set-up made from this dialog counts.
    PrinterPaper = [] { return PaperSizeAt(254); };
    PrinterSpooled = [] { return PrinterTarget().IsSpooled(); };

    GroupBox2 = new QGroupBox(QStringLiteral("印刷位置微調整"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 8, 405, 92);
    spnTopMargin = TenthsSpinEdit(GroupBox2, "spnTopMargin",
                                  QStringLiteral("プラスの指定で全体の印刷位置を下にずらします"));
    spnTopMargin->setGeometry(110, 24, 90, 24);
    Caption(GroupBox2, QStringLiteral("上から(&T)"), spnTopMargin, QRect(16, 24, 90, 24));
    Caption(GroupBox2, QStringLiteral("mm"), nullptr, QRect(206, 24, 30, 24));
    spnLeftMargin = TenthsSpinEdit(GroupBox2, "spnLeftMargin",
                                   QStringLiteral("プラスの指定で全体の印刷位置を右にずらします"));
    spnLeftMargin->setGeometry(110, 56, 90, 24);
    Caption(GroupBox2, QStringLiteral("左から(&L)"), spnLeftMargin, QRect(16, 56, 90, 24));
    Caption(GroupBox2, QStringLiteral("mm"), nullptr, QRect(206, 56, 30, 24));

    GroupBox4 = new QGroupBox(QStringLiteral("印刷部数(1～99)(&B)"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(8, 108, 405, 60);
    spnCount = new QSpinBox(GroupBox4);
    spnCount->setObjectName(QStringLiteral("spnCount"));
    spnCount->setRange(1, 99);
    spnCount->setValue(1);
    spnCount->setGeometry(110, 24, 90, 24);
    Caption(GroupBox4, QStringLiteral("部"), nullptr, QRect(206, 24, 30, 24));

    GroupBox5 = new QGroupBox(QStringLiteral("印刷するカレンダー"), this);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    GroupBox5->setGeometry(8, 176, 405, 84);
    rbCurrentSheet = new QRadioButton(QStringLiteral("編集中のカレンダー(&C)"), GroupBox5);
    rbCurrentSheet->setObjectName(QStringLiteral("rbCurrentSheet"));
    rbCurrentSheet->setGeometry(16, 24, 380, 24);
    rbCurrentSheet->setChecked(true);
    rbAllSheet = new QRadioButton(QStringLiteral("すべてのカレンダー（全ページ）(&A)"), GroupBox5);
    rbAllSheet->setObjectName(QStringLiteral("rbAllSheet"));
    rbAllSheet->setGeometry(16, 52, 380, 24);

    btnStart = new QPushButton(QStringLiteral("印刷開始"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setGeometry(8, 276, 128, 32);
    btnStart->setDefault(true);
    connect(btnStart, &QPushButton::clicked, this, &TfrmPrintPaper::btnStartClick);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(146, 276, 128, 32);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnSetup = new QPushButton(QStringLiteral("プリンタ設定..."), this);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    btnSetup->setGeometry(284, 276, 128, 32);
    btnSetup->setToolTip(QStringLiteral("プリンタの設定ダイアログを開きます"));
    // Without auto-default, Enter still means btnStart while this button has the focus.
    btnSetup->setAutoDefault(false);
    connect(btnSetup, &QPushButton::clicked, this, [this] {
        if (PrinterSetupAction()) PrinterSetupAction()(this);
    });

    SetupStandardForm(this);
    setFixedSize(421, 318);
}

void TfrmPrintPaper::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (FLoaded) return;
    FLoaded = true;
    const TPrintChoices& c = PrintChoices();
    spnCount->setValue(c.Copies);
    // Tenths() is the inverse on the way back: 25 is shown as 2.5 and stored as 25 again.
    spnTopMargin->setValue(c.TopOffset / 10.0);
    spnLeftMargin->setValue(c.LeftOffset / 10.0);
    rbCurrentSheet->setChecked(!c.AllSheets);
    rbAllSheet->setChecked(c.AllSheets);
}

bool TfrmPrintPaper::CheckPaperSize() {
    auto* paper = dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo());
    // A document whose paper is not a TPaperInfo has nothing to compare and passes without a
    // question. On a mismatch only Yes gives true.
    if (!paper || PaperSizesMatch(PrinterPaper(), paper->Width(), paper->Height())) return true;
    return AppMessageBox("現在のプリンタ設定では、印刷するカレンダーと用紙のサイズが異なります。\n\r"
                         "このまま印刷しますか?",
                         {bkYes, bkNo}, 0, 1) == mrYes;
}

void TfrmPrintPaper::btnStartClick() {
    // The check comes before the first write, so a refusal leaves the remembered choices as they
    // were.
    if (!CheckPaperSize()) return; // the dialog stays open with its values
    // FaceSelection and FaceFlags have no control in this dialog and keep their values.
    TPrintChoices& c = PrintChoices();
    c.Copies = spnCount->value();
    c.TopOffset = Tenths(spnTopMargin);
    c.LeftOffset = Tenths(spnLeftMargin);
    c.AllSheets = !rbCurrentSheet->isChecked();
    // AllSheets has to be stored before this line, which reads it back. With 12 sheets on a
    // spooling printer the setting decides; with the current sheet alone the result is false.
    c.SpoolEachSheet = DecideSpoolEachSheet(c.AllSheets, FDocument->GetSheetCount(), PrinterSpooled());
    done(mrOk);
}

} // namespace pemtrix
