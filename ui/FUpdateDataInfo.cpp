/*
 * Runs the holiday table update as a dialog whose current page is also its state: the connect
 * button checks for an update or fetches it depending on the page shown. Check asks the download
 * object for a newer version; Fetch then downloads, installs and reports. Both set the running
 * state at the start and clear it at the end, which swaps the cancel and abort buttons. A second
 * small dialog edits the URL setting that each check reads afresh.
 */
#include "ui/FUpdateDataInfo.h"

#include "calendar/UYearMonthDay.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "platform/controls/ButtonKinds.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The page must already have a layout, as NewPage gives it, because the label is added to it here.
QLabel* Text(QWidget* page, const char* text, const char* name = nullptr) {
    auto* label = new QLabel(QString::fromUtf8(text), page);
    if (name) label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    page->layout()->addWidget(label);
    return label;
}

// A page's index is its place in the order of these calls, and Page and ShowPage cast that index
// to and from TPage. The calls in the constructor therefore have to follow the order of the enum.
QWidget* NewPage(QStackedWidget* book, const char* name) {
    auto* page = new QWidget(book);
    page->setObjectName(name);
    new QVBoxLayout(page);
    book->addWidget(page);
    return page;
}

// A label whose caption is a pattern with one "%s", filled.
void Fill(QLabel* label, const char* pattern, const std::string& value) {
    label->setText(Q(FillPattern(pattern, value)));
}

} // namespace

TfrmUpdateDataInfo::TfrmUpdateDataInfo(QWidget* parent, const std::string& tableFile, THolidays* live)
    : QDialog(parent), FTableFile(tableFile), FLive(live), FDownload(std::make_unique<THolidayDownload>()) {
    setObjectName("frmUpdateDataInfo");
    setWindowTitle(QStringLiteral("休日情報の自動更新"));
    auto* heading = new QLabel(QStringLiteral("インターネット経由で最新の休日情報に更新します"), this);
    heading->setGeometry(12, 8, 373, 24);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    Notebook->setGeometry(12, 40, 373, 200);
    Text(NewPage(Notebook, "QueryConnect"), "インターネットに接続してよろしいですか？");
    Text(NewPage(Notebook, "DisableConnect"), "現在の環境では、インターネットに接続できません。");
    Text(NewPage(Notebook, "ConnectionFailure"), "アップデートファイルの取得に失敗しました");
    Text(NewPage(Notebook, "Connecting"), "更新情報を取得中...");
    QWidget* query = NewPage(Notebook, "QueryUpdate");
    lblCurPattern = Text(query, "", "lblCurPattern");
    lblLastUpdate = Text(query, "", "lblLastUpdate");
    lblNewPattern = Text(query, "", "lblNewPattern");
    lblNewDate = Text(query, "", "lblNewDate");
    pnlUpdate = Text(query, "更新しますか？", "pnlUpdate");
    QWidget* loading = NewPage(Notebook, "DownLoading");
    lblStatus = Text(loading, "", "lblStatus");
    Text(loading, "ダウンロード状況：");
    lblByte = Text(loading, "", "lblByte");
    ProgressBar1 = new QProgressBar(loading);
    ProgressBar1->setObjectName("ProgressBar1");
    loading->layout()->addWidget(ProgressBar1);
    Text(loading, "インターネットに接続中...");
    Text(NewPage(Notebook, "Merging"), "休日情報更新中...");
    // The finish text starts out as the error message and is replaced after a successful
    // installation, so a failed one needs no branch of its own.
    pnlFinish = Text(NewPage(Notebook, "Finish"), "更新の途中でエラーが発生しました", "pnlFinish");
    btnConnect = new QPushButton(QStringLiteral("接続"), this);
    btnConnect->setObjectName("btnConnect");
    btnConnect->setDefault(true);
    btnConnect->setGeometry(196, 252, 92, 28);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(294, 252, 92, 28);
    btnAbort = new QPushButton(QStringLiteral("キャンセル"), this);
    btnAbort->setObjectName("btnAbort");
    // Lies exactly over btnCancel; Running shows one of the two at a time.
    btnAbort->setGeometry(294, 252, 92, 28);
    btnAbort->hide();
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });
    setFixedSize(397, 292);
    SetupStandardForm(this);

    const TTableVersion installed = ReadTableVersion(FTableFile);
    Fill(lblCurPattern, "現在のパターン番号：%s", FormatPatternNumber(installed.Version));
    Fill(lblLastUpdate, "最終更新日：%s", FormatUpdateDate(installed.Date));
    // Without a network the dialog opens on a page that has no way forward: the connect button is
    // disabled and the user can just leave.
    const bool network = IsNetworkAvailable();
    ShowPage(network ? QueryConnect : DisableConnect);
    btnConnect->setEnabled(network);
}

TfrmUpdateDataInfo::~TfrmUpdateDataInfo() = default;

TfrmUpdateDataInfo::TPage TfrmUpdateDataInfo::Page() const {
    return TPage(Notebook->currentIndex());
}

// Repaints at once because callers go straight on to lengthy work; the Merging page, for one,
// would otherwise not appear before Install is done.
void TfrmUpdateDataInfo::ShowPage(TPage page) {
    Notebook->setCurrentIndex(page);
    Notebook->repaint();
}

void TfrmUpdateDataInfo::Running(bool running) {
    FRunning = running;
    btnAbort->setVisible(running);
    btnCancel->setVisible(!running);
}

// The page decides the action. On ConnectionFailure the button starts over with Check, even when
// it was the download that failed, so the version is asked for again before another fetch.
void TfrmUpdateDataInfo::btnConnectClick() {
    if (FRunning) return;
    if (Page() == QueryUpdate)
        Fetch();
    else if (Page() == QueryConnect || Page() == ConnectionFailure)
        Check();
}

void TfrmUpdateDataInfo::Check() {
    THolidayDownload& d = *FDownload;
    // Proxy and URL are read at every check, so settings changed since the last try take effect on
    // a reconnect.
    ApplyProxySettings(d.HTTP(), ReadProxySettings());
    d.UpdaterURL = ReadSettingString("HolidayUpdaterURL", kDefaultHolidayUpdaterURL);
    FConnectionFailed = false;
    d.OnConnectionFailed = [this] { FConnectionFailed = true; };
    // A failed Fetch leaves its handlers on the same download object. They are removed here so
    // that a new check doesn't drive the progress page.
    d.OnPacketRecieved = nullptr;
    d.OnConnect = nullptr;
    d.OnFailure = nullptr;
    d.OnSuccess = nullptr;
    ShowPage(Connecting);
    btnConnect->setEnabled(false);
    Running(true);
    const bool ok = d.CheckUpdate();
    bool enable = true;
    if (ok) {
        // A check can succeed without finding anything newer; a zero version or date stands for
        // that. The same page is shown then, but without the two new values and with the update
        // button disabled.
        if (d.Version() != 0 && d.Date() != 0) {
            Fill(lblNewPattern, "最新のパターン番号：%s", FormatPatternNumber(d.Version()));
            Fill(lblNewDate, "最新のファイル日付：%s", FormatUpdateDate(d.Date()));
            lblNewPattern->show();
            lblNewDate->show();
            pnlUpdate->setText(QStringLiteral("更新しますか？"));
        } else {
            pnlUpdate->setText(QStringLiteral("新しい更新情報はありません"));
            lblNewPattern->hide();
            lblNewDate->hide();
            enable = false;
        }
        ShowPage(QueryUpdate);
        btnConnect->setText(QStringLiteral("更新"));
    } else {
        ShowPage(ConnectionFailure);
        btnConnect->setText(QStringLiteral("再接続"));
    }
    btnConnect->setEnabled(enable);
    Running(false);
}

// Reached from the QueryUpdate page, after a check that found an update. When it ends on Finish
// the connect button stays disabled, leaving the close button; a failed download enables it again
// as a reconnect.
void TfrmUpdateDataInfo::Fetch() {
    THolidayDownload& d = *FDownload;
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    lblByte->clear();
    btnConnect->setEnabled(false);
    Running(true);
    ShowPage(DownLoading);
    auto progress = [this, &d] {
        lblByte->setText(QString("%1/%2").arg(d.BytesRecieved()).arg(d.BytesTotal()));
        // QProgressBar treats a range of 0 to 0 as a busy indicator, hence the lower limit of 1.
        // With 500 bytes received and a total of 0 the maximum is 1 and the value is cut to 1, a
        // full bar.
        ProgressBar1->setMaximum(std::max(1, d.BytesTotal()));
        ProgressBar1->setValue(std::min(d.BytesRecieved(), ProgressBar1->maximum()));
    };
    d.OnConnect = [this, progress] {
        lblStatus->setText(QStringLiteral("接続開始"));
        progress();
    };
    d.OnPacketRecieved = [this, progress] {
        lblStatus->setText(QStringLiteral("受信中..."));
        progress();
    };
    d.OnFailure = [this] { ShowPage(ConnectionFailure); };
    d.OnSuccess = [this] { lblStatus->setText(QStringLiteral("受信終了")); };
    if (d.Download()) {
        ShowPage(Merging);
        // The table is installed and the live list handed over in one call; OnInstalled runs after
        // that, so its receiver can draw from the new state.
        if (d.Install(FTableFile, FLive)) {
            pnlFinish->setText(QStringLiteral("更新処理を終了しました"));
            if (OnInstalled) OnInstalled();
        }
        ShowPage(Finish);
        btnCancel->setText(QStringLiteral("閉じる"));
    } else {
        ShowPage(ConnectionFailure);
        btnConnect->setText(QStringLiteral("再接続"));
        btnConnect->setEnabled(true);
    }
    Running(false);
}

void TfrmUpdateDataInfo::btnAbortClick() {
    // Abort just asks the download to end. Fetch or Check is still on the call stack and does the
    // page change and the button reset when its call returns.
    if (AppMessageBox("中断しますか？", {bkOK, bkCancel}, 0, 1) == mrOk) FDownload->Abort();
}

// QDialog sends Escape and the window's close here. btnCancel calls done directly, which is enough
// because it is hidden during a run.
void TfrmUpdateDataInfo::reject() {
    // Closing the window ends a running transfer first; the wait returns, then the window closes.
    if (FRunning) FDownload->Abort();
    done(mrCancel);
}

TfrmURLEdit::TfrmURLEdit(QWidget* parent) : QDialog(parent) {
    setObjectName("frmURLEdit");
    setWindowTitle(QStringLiteral("休日情報アップデートファイルのURLの変更"));
    auto* label = new QLabel(QStringLiteral("URL:"), this);
    label->setGeometry(8, 12, 40, 22);
    edtURL = new QLineEdit(this);
    edtURL->setObjectName("edtURL");
    edtURL->setGeometry(48, 12, 380, 22);
    label->setBuddy(edtURL);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnOK->setGeometry(244, 44, 88, 26);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(340, 44, 88, 26);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // FURL follows each edit, so URL() can be read after the dialog has closed without asking the
    // field.
    connect(edtURL, &QLineEdit::textChanged, this, [this](const QString& t) { FURL = t.toStdString(); });
    setFixedSize(436, 78);
    SetupStandardForm(this);
}

void TfrmURLEdit::SetURL(const std::string& url) {
    FURL = url;
    edtURL->setText(Q(url));
}

void ExecuteHolidayUpdate(QWidget* parent, const std::function<void()>& onInstalled) {
    TfrmUpdateDataInfo dialog(parent, ExpandMacros("$(HolidayTable)"), HolidayData);
    dialog.OnInstalled = onInstalled;
    dialog.exec();
}

void ExecuteUpdaterURLEdit(QWidget* parent) {
    TfrmURLEdit dialog(parent);
    // Falls back to the same default as Check, so the field shows the address that is really in
    // use while none is stored. Cancel leaves the setting untouched.
    dialog.SetURL(ReadSettingString("HolidayUpdaterURL", kDefaultHolidayUpdaterURL));
    if (dialog.exec() == mrOk) WriteSettingString("HolidayUpdaterURL", dialog.URL());
}

} // namespace pemtrix
