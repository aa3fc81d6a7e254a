/*
 * Lets the user choose queue, paper and orientation for the shared Printer() object. The
 * constructor shows the printer's present state, FillPapers reloads the paper list whenever
 * another queue is picked, and Apply writes the three choices on OK. Reading another queue's
 * papers means switching the shared printer for a moment, so FillPapers puts the former queue and
 * paper back before it returns.
 */
#include "papers/FPrinterSetup.h"

#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "platform/base/ScopeExit.h"
#include "platform/print/Printers.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace pemtrix {

namespace {

// An EPrinter becomes an empty name, which FillPapers takes to mean that no queue is chosen yet.
std::string ChosenPrinter() {
    try {
        return Printer().PrinterName();
    } catch (const EPrinter&) {
        return std::string();
    }
}

// Gives the position in the printer layer's list, or -1 for a name that is not there.
int IndexOfPrinter(const std::string& Name) {
    const auto& names = Printer().Printers();
    const auto it = std::find(names.begin(), names.end(), Name);
    return it == names.end() ? -1 : int(it - names.begin());
}

} // namespace

TfrmPrinterSetup::TfrmPrinterSetup(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmPrinterSetup"));
    setWindowTitle(QStringLiteral("プリンタの設定"));
    auto* form = new QFormLayout(this);
    cbPrinter = new QComboBox(this);
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    cbPaper = new QComboBox(this);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    rbPortrait = new QRadioButton(QStringLiteral("縦(&P)"), this);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape = new QRadioButton(QStringLiteral("横(&A)"), this);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(rbPortrait);
    orientation->addWidget(rbLandscape);
    form->addRow(QStringLiteral("プリンタ名(&N)"), cbPrinter);
    form->addRow(QStringLiteral("用紙サイズ(&Z)"), cbPaper);
    form->addRow(QStringLiteral("印刷の向き"), orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Apply runs before accept, so a failure shows its message and leaves the dialog open for
        // another choice.
        try {
            Apply();
            accept();
        } catch (const Exception& e) {
            AppMessageBox(e.Message(), {bkOK}, 0, 0);
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TPrinter& printer = Printer();
    const std::string current = ChosenPrinter();
    for (const std::string& name : printer.Printers()) cbPrinter->addItem(QString::fromStdString(name));
    // A name that is not in the list changes nothing, and the first entry stays selected.
    cbPrinter->setCurrentText(QString::fromStdString(current));
    (printer.Orientation() == poLandscape ? rbLandscape : rbPortrait)->setChecked(true);
    FillPapers();
    // Connected only now, so filling the list and selecting the current queue do not each reload
    // the papers; the call above does it once.
    connect(cbPrinter, &QComboBox::currentIndexChanged, this, [this] { FillPapers(); });
    SetupStandardForm(this);
}

void TfrmPrinterSetup::FillPapers() {
    cbPaper->clear();
    const std::string name = cbPrinter->currentText().toStdString();
    if (name.empty() || IndexOfPrinter(name) < 0) return;
    TPrinter& printer = Printer();
    // Lists the papers of whichever queue the printer is on when it runs, so another queue must be
    // selected first. The item shows the display name but carries Name as its data, which is what
    // Apply hands to SetPaper.
    auto fill = [&] {
        const std::string paper = printer.Paper().Name;
        for (const TPrinterPaper& p : printer.Papers()) {
            cbPaper->addItem(QString::fromStdString(p.DisplayName.empty() ? p.Name : p.DisplayName),
                             QString::fromStdString(p.Name));
            if (p.Name == paper) cbPaper->setCurrentIndex(cbPaper->count() - 1);
        }
    };
    const std::string chosen = ChosenPrinter();
    try {
        if (name == chosen) {
            fill();
            return;
        }
        // Another queue's papers are read by choosing it for a moment; the printer's own choice of
        // queue and paper comes back.
        std::string paper;
        if (!chosen.empty()) paper = printer.Paper().Name;
        // Set up before the switch, so the way back is also taken when fill raises. The queue
        // returns first because the remembered paper belongs to it.
        ScopeExit back([&] {
            printer.SetPrinterIndex(IndexOfPrinter(chosen));
            if (!paper.empty()) printer.SetPaper(paper);
        });
        printer.SetPrinterIndex(IndexOfPrinter(name));
        fill();
    } catch (const EPrinter&) {
        // a queue that cannot be read offers no papers
    }
}

void TfrmPrinterSetup::Apply() {
    TPrinter& printer = Printer();
    const std::string name = cbPrinter->currentText().toStdString();
    const int index = IndexOfPrinter(name);
    // An empty printer list leaves the name empty and ends here too, before any setting is
    // touched.
    if (index < 0) throw EPrinter(Format("プリンタ「%s」が見つかりません", {name}));
    // The queue goes first, as paper and orientation are then set on it. With no paper listed, its
    // paper is left alone.
    printer.SetPrinterIndex(index);
    if (cbPaper->currentIndex() >= 0) printer.SetPaper(cbPaper->currentData().toString().toStdString());
    printer.SetOrientation(rbLandscape->isChecked() ? poLandscape : poPortrait);
}

bool RunPrinterSetup(QWidget* Owner) {
    TfrmPrinterSetup dialog(Owner);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace pemtrix
