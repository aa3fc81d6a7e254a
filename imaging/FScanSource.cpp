/*
 * Provides two scanner dialogs: one picks a device from a list, the other edits a device's options
 * and starts scans. The option fields are built from what the device reports, and after an edit
 * has been sent to it they are built anew. Scanning and closing are not carried out here but
 * posted as messages to the TWAIN manager, which a timer then polls for progress and the end of
 * the transfer. Button, Escape and window frame share one closing path, so the dialog never hides
 * itself.
 */
#include "imaging/FScanSource.h"

#include "imaging/UTwain.h"
#include "platform/base/Codec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Default stream formatting drops trailing zeros, so 300.0 becomes "300" and 2.50 becomes "2.5".
std::string NumberText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

TfrmScanSelect::TfrmScanSelect(const std::vector<TScanDeviceInfo>& devices, const std::string& current,
                               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmScanSelect"));
    setWindowTitle(QStringLiteral("取込み元の選択"));
    lstSources = new QListWidget(this);
    lstSources->setObjectName(QStringLiteral("lstSources"));
    for (const auto& d : devices) lstSources->addItem(Q(d.Vendor + " " + d.Model + " (" + d.Name + ")"));
    // Preselects the device whose Name equals current, else the first one; -1 means an empty list.
    int row = devices.empty() ? -1 : 0;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].Name == current) row = int(i);
    lstSources->setCurrentRow(row);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Set by hand because the row was selected before currentRowChanged was connected.
    btnOK->setEnabled(row >= 0);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstSources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(lstSources, &QListWidget::currentRowChanged, this, [this](int r) { btnOK->setEnabled(r >= 0); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstSources);
    layout->addLayout(buttons);
    resize(420, 240);
}

// Rows follow the order of the devices given to the constructor, so the result indexes that
// vector; it is -1 when nothing is selected.
int TfrmScanSelect::ItemIndex() const {
    return lstSources->currentRow();
}

// ---- the source's dialog ------------------------------------------------------------------------

TfrmScanSource::TfrmScanSource(TScanDevice* device, QWidget* parent) : QDialog(parent), fDevice(device) {
    setObjectName(QStringLiteral("frmScanSource"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(false);
    // The product name is held in code page 932 and is converted for the title; an empty name
    // gives the general title instead.
    const TTwIdentity& source = TwainManager().SourceIdentity();
    setWindowTitle(source.ProductName[0] ? QString::fromStdString(Cp932ToUtf8(source.ProductName))
                                         : QStringLiteral("スキャナ"));
    fFields = new QWidget(this);
    fLayout = new QFormLayout(fFields);
    prgScan = new QProgressBar(this);
    prgScan->setObjectName(QStringLiteral("prgScan"));
    prgScan->setRange(0, 100);
    prgScan->setValue(0);
    btnScan = new QPushButton(QStringLiteral("スキャン"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnScan, &QPushButton::clicked, this, [this] {
        // Options are locked for the length of the scan, and the close button becomes the cancel
        // button. Poll undoes all of this when the manager is no longer transferring.
        btnScan->setEnabled(false);
        fFields->setEnabled(false);
        btnClose->setText(QStringLiteral("中止"));
        prgScan->setValue(0);
        // The timer is created further down in the constructor; that is in time, as this lambda
        // runs only on a click.
        fTimer->start();
        TwainManager().PostSourceMessage(MSG_XFERREADY);
    });
    connect(btnClose, &QPushButton::clicked, this, &TfrmScanSource::CloseClicked);
    fTimer = new QTimer(this);
    fTimer->setInterval(100);
    connect(fTimer, &QTimer::timeout, this, &TfrmScanSource::Poll);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(prgScan, 1);
    buttons->addWidget(btnScan);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fFields);
    layout->addLayout(buttons);
    // Comes last because it fills the layout created above.
    LoadOptions();
}

// Rebuilds the rows from the device's current options. Removing a row also deletes its widgets, so
// pointers to fields do not survive this call, and it must not run inside a field's own signal.
void TfrmScanSource::LoadOptions() {
    while (fLayout->rowCount() > 0) fLayout->removeRow(0);
    if (!fDevice) return;
    for (const TScanOption& o : fDevice->Options()) {
        // Inactive options, read-only ones and those of other kinds get no field.
        if (!o.Active || !o.Settable || o.Kind == TScanOption::okOther) continue;
        const std::string value = fDevice->OptionText(o);
        QWidget* field = nullptr;
        // A list of values comes before the kind: an integer option with fixed Words becomes a
        // combo box, not a spin box.
        if (!o.Strings.empty() || !o.Words.empty()) {
            auto* box = new QComboBox(fFields);
            for (const auto& s : o.Strings) box->addItem(Q(s));
            for (double w : o.Words) box->addItem(Q(NumberText(w)));
            // The box is not editable, so this selects an entry only if its text equals the value
            // exactly.
            box->setCurrentText(Q(value));
            connect(box, &QComboBox::textActivated, this,
                    [this, o](const QString& text) { Apply(o, text.toStdString()); });
            field = box;
        } else if (o.Kind == TScanOption::okBool) {
            auto* check = new QCheckBox(fFields);
            // Switches travel as the texts "yes" and "no" in both directions.
            check->setChecked(value == "yes");
            connect(check, &QCheckBox::clicked, this, [this, o](bool on) { Apply(o, on ? "yes" : "no"); });
            field = check;
        } else if (o.Kind == TScanOption::okInt && o.HasRange) {
            auto* spin = new QSpinBox(fFields);
            // The limits are doubles and are clamped first, since converting one beyond the int
            // range is undefined.
            spin->setRange(int(std::max(o.Min, -2147483647.0)), int(std::min(o.Max, 2147483647.0)));
            if (o.Quant > 0) spin->setSingleStep(int(o.Quant));
            spin->setValue(std::atoi(value.c_str()));
            // Sent when editing ends, by Enter or loss of focus, so that half-typed numbers stay
            // here. The option is captured by copy because the loop's reference is gone by then.
            connect(spin, &QSpinBox::editingFinished, this,
                    [this, o, spin] { Apply(o, std::to_string(spin->value())); });
            field = spin;
        } else if (o.Kind == TScanOption::okFixed && o.HasRange) {
            auto* spin = new QDoubleSpinBox(fFields);
            // Set before range and value, which the spin box rounds to this many decimals.
            spin->setDecimals(2);
            spin->setRange(o.Min, o.Max);
            if (o.Quant > 0) spin->setSingleStep(o.Quant);
            spin->setValue(std::atof(value.c_str()));
            connect(spin, &QDoubleSpinBox::editingFinished, this,
                    [this, o, spin] { Apply(o, NumberText(spin->value())); });
            field = spin;
        } else {
            // A number without value list or range, or a kind not handled above, gets no row.
            continue;
        }
        field->setObjectName(Q(o.Name));
        field->setToolTip(Q(o.Description));
        fLayout->addRow(Q(o.Title.empty() ? o.Name : o.Title), field);
    }
}

void TfrmScanSource::Apply(const TScanOption& option, const std::string& text) {
    // Filled by the device but not evaluated, as the fields are reloaded after each change anyway.
    bool reload = false;
    fDevice->SetOptionText(option, text, &reload);
    // The device may round or refuse the value, or change other options: show what it holds now,
    // after the field's own signal has returned.
    QTimer::singleShot(0, this, [this] { LoadOptions(); });
}

void TfrmScanSource::Poll() {
    const TTwainManager& manager = TwainManager();
    const int64_t expected = manager.Progress().Expected, received = manager.Progress().Received;
    // Without an expected size the bar stays where it is, which also avoids dividing by zero.
    // 300000 of 1200000 bytes show 25; the cap keeps surplus data at 100.
    if (expected > 0) prgScan->setValue(int(std::min<int64_t>(100, received * 100 / expected)));
    // Finished and cancelled transfers both end here, the one place that unlocks the fields again.
    if (!manager.Transferring()) {
        fTimer->stop();
        btnScan->setEnabled(true);
        fFields->setEnabled(true);
        btnClose->setText(QStringLiteral("閉じる"));
    }
}

void TfrmScanSource::CloseClicked() {
    TTwainManager& manager = TwainManager();
    // During a transfer the click only cancels and the dialog stays open for another scan.
    // Otherwise the manager is asked to close the source.
    if (manager.Transferring())
        manager.CancelTransfer();
    else
        manager.PostSourceMessage(MSG_CLOSEDSREQ);
}

void TfrmScanSource::closeEvent(QCloseEvent* event) {
    // The window must not close on its own, as the manager has to end the source session first.
    event->ignore();
    CloseClicked();
}

// QDialog calls this on Escape; without the override the dialog would hide while the source stayed
// open.
void TfrmScanSource::reject() {
    CloseClicked();
}

} // namespace pemtrix
