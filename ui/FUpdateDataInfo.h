// The holiday table update dialog: the installed table's number and date, the check of the update
// descriptor, the download, the installation over the installed table and the reload of the live
// holiday list, page by page; and the small dialog that edits the descriptor's URL.
#pragma once
#include "calendar/UHolidayDownload.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace pemtrix {

class THolidays;

class TfrmUpdateDataInfo : public QDialog {
    Q_OBJECT
public:
    enum TPage {
        QueryConnect,
        DisableConnect,
        ConnectionFailure,
        Connecting,
        QueryUpdate,
        DownLoading,
        Merging,
        Finish
    };

    // TableFile: the installed table ("$(HolidayTable)" expanded); Live: the list reloaded from it.
    TfrmUpdateDataInfo(QWidget* parent, const std::string& tableFile, THolidays* live);
    ~TfrmUpdateDataInfo() override;
    THolidayDownload& Download() { return *FDownload; }
    TPage Page() const;
    // Called after a table was installed (the main window repaints its layout view).
    std::function<void()> OnInstalled;

    // "接続" / "再接続" / "更新".
    void btnConnectClick();
    void btnAbortClick();

    QLabel *lblCurPattern, *lblLastUpdate, *lblNewPattern, *lblNewDate, *pnlUpdate, *lblStatus, *lblByte,
        *pnlFinish;
    QProgressBar* ProgressBar1;
    QPushButton *btnConnect, *btnCancel, *btnAbort;
    QStackedWidget* Notebook;

protected:
    void reject() override;

private:
    void Check();
    void Fetch();
    void Running(bool running);
    void ShowPage(TPage page);
    std::string FTableFile;
    THolidays* FLive;
    std::unique_ptr<THolidayDownload> FDownload;
    bool FRunning = false, FConnectionFailed = false;
};

class TfrmURLEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmURLEdit(QWidget* parent);
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& url);
    QLineEdit* edtURL;
    QPushButton *btnOK, *btnCancel;

private:
    std::string FURL;
};

// The main window's two commands: the update dialog over the installed table and the live list,
// and the URL dialog over the setting "HolidayUpdaterURL" (written back on OK).
void ExecuteHolidayUpdate(QWidget* parent, const std::function<void()>& onInstalled);
void ExecuteUpdaterURLEdit(QWidget* parent);

} // namespace pemtrix
