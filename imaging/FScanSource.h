// The windows of the scanner side of an acquisition: the selection box that lists the devices, and
// the source's dialog that sets the device's options and starts a scan, showing its progress.
#pragma once
#include "imaging/UScanDevice.h"

#include <QDialog>

#include <string>
#include <vector>

class QFormLayout;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pemtrix {

// The list of devices ("vendor model (name)"), the current source preselected; double-click or OK
// chooses.
class TfrmScanSelect : public QDialog {
    Q_OBJECT
public:
    TfrmScanSelect(const std::vector<TScanDeviceInfo>& devices, const std::string& current, QWidget* parent);
    // The chosen entry, -1 for none.
    int ItemIndex() const;
    QListWidget* lstSources;
    QPushButton *btnOK, *btnCancel;
};

// The source's dialog: one field per settable option of the device (its objectName the option's
// name), the scan button, the progress bar and the close button, which cancels a running scan.
// Scan and close reach the served component as source messages; closing the window asks to close.
class TfrmScanSource : public QDialog {
    Q_OBJECT
public:
    TfrmScanSource(TScanDevice* device, QWidget* parent);
    // Rebuilds the fields from the device's options and values.
    void LoadOptions();
    QPushButton *btnScan, *btnClose;
    QProgressBar* prgScan;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Apply(const TScanOption& option, const std::string& text);
    void Poll();
    void CloseClicked();
    TScanDevice* fDevice;
    QWidget* fFields;
    QFormLayout* fLayout;
    QTimer* fTimer;
};

} // namespace pemtrix
