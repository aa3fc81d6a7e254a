/*
 * Lets the user pick a ready-made style for a private copy of a calendar block. SetCalendar fills
 * the copy, the three kind buttons change its kind, and the browser is handed the copy again after
 * each of these steps. The selected style is loaded and applied when GetStyledCalendar is called,
 * not while browsing. One action decides whether the dialog may be confirmed, and both the OK
 * button and a double click go through it.
 */
#include "ui/calendar/FCalStyleSelector.h"

#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/UCalendarStyleApply.h"
#include "calendar/ULOCalendar.h"
#include "framework/UAppFrame.h"
#include "imaging/UImageBrowserOps.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace pemtrix {

TfrmCalStyleSelector::TfrmCalStyleSelector(QWidget* Parent)
    : QDialog(Parent), FSample(std::make_unique<TLOCalendar>(nullptr)) {
    setObjectName("frmCalStyleSelector");
    setWindowTitle(QStringLiteral("カレンダースタイルの選択"));
    setSizeGripEnabled(true);
    setMinimumSize(390, 230);
    resize(560, 400);
    auto* L = new QVBoxLayout(this);
    auto* Panel = MakeDockPanel(this);
    Panel->setObjectName("FormPanel1");
    L->addWidget(Panel, 1);
    FBrowser = new TfrmCalendarStyleBrowser(nullptr);
    // Closing the docked browser must not free it, because FBrowser is used until the destructor
    // deletes it.
    FBrowser->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Panel, FBrowser);

    auto* Bottom = new QHBoxLayout();
    auto* Kinds = new QGroupBox(QStringLiteral("カレンダータイプ"), this);
    auto* KL = new QHBoxLayout(Kinds);
    const char* Names[3] = {"btnCross", "btnVert", "btnHorz"};
    const char* Captions[3] = {"格子型", "縦型", "横型"};
    for (int K = 0; K < 3; ++K) {
        FKinds[K] = new QRadioButton(QString::fromUtf8(Captions[K]), Kinds);
        FKinds[K]->setObjectName(Names[K]);
        KL->addWidget(FKinds[K]);
        // clicked comes from the user alone, so the setChecked in SetCalendar does not run
        // KindClicked.
        connect(FKinds[K], &QRadioButton::clicked, this, [this, K] { KindClicked(K); });
    }
    Bottom->addWidget(Kinds);
    Bottom->addStretch();
    FOkButton = new QPushButton(QStringLiteral("OK"), this);
    FOkButton->setObjectName("btnOk");
    FOkButton->setDefault(true);
    FCancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    FCancelButton->setObjectName("btnCancel");
    Bottom->addWidget(FOkButton, 0, Qt::AlignBottom);
    Bottom->addWidget(FCancelButton, 0, Qt::AlignBottom);
    L->addLayout(Bottom);

    FOK = new QAction(QStringLiteral("OK"), this);
    FOK->setObjectName("actOK");
    FOK->setEnabled(false);
    connect(FOK, &QAction::triggered, this, [this] {
        // The enabled state can be up to one timer interval old, so the selection is read again
        // before accepting.
        UpdateOK();
        if (FOK->isEnabled()) accept();
    });
    connect(FOK, &QAction::changed, FOkButton, [this] { FOkButton->setEnabled(FOK->isEnabled()); });
    // The action was disabled before the connection above existed, so the button has to be
    // disabled by hand once.
    FOkButton->setEnabled(false);
    connect(FOkButton, &QPushButton::clicked, FOK, &QAction::trigger);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FBrowser->SetDoubleClickAction(FOK);
    // A click on a thumbnail enables OK at once; the idle pass follows every other way the
    // selection changes (keys, a new list).
    auto* Clicked = new QAction(this);
    connect(Clicked, &QAction::triggered, this, [this] { UpdateOK(); });
    FBrowser->SetSingleClickAction(Clicked);
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    connect(Idle, &QTimer::timeout, this, [this] { UpdateOK(); });
    Idle->start();
}

TfrmCalStyleSelector::~TfrmCalStyleSelector() {
    // The destructor's body runs before the members go, so the browser is deleted while the sample
    // it was given still exists.
    delete FBrowser;
}

void TfrmCalStyleSelector::UpdateOK() {
    FOK->setEnabled(FBrowser->HasSelection());
}

void TfrmCalStyleSelector::SetCalendar(TLOCalendar* Calendar) {
    // Kind changes and styling go to this copy, not to the caller's block.
    FSample->Assign(Calendar);
    FBrowser->SetCalendar(FSample.get());
    // The clamp keeps a kind outside 0 to 2 from indexing past the three buttons.
    FKinds[std::clamp(int(FSample->Kind()), 0, 2)]->setChecked(true);
    UpdateOK();
}

void TfrmCalStyleSelector::KindClicked(int Kind) {
    // The button's index is the kind's value, so the order of the buttons has to follow
    // TCalendarKind.
    FSample->SetKind(TCalendarKind(Kind));
    FBrowser->SetCalendar(FSample.get());
    UpdateOK();
}

TLOCalendar* TfrmCalStyleSelector::GetStyledCalendar() {
    const std::string File = FBrowser->HasSelection() ? FBrowser->GetSelectedFileName() : std::string();
    std::error_code Ec;
    // The overload with an error code answers false for an unreachable path instead of throwing;
    // the sample is then returned without a style.
    if (File.empty() || !std::filesystem::is_regular_file(File, Ec)) return FSample.get();
    std::string Error;
    std::unique_ptr<TLOCalendar> Style(LoadStyleCalendar(File, &Error));
    // A null style with a message is reported to the user; a null style without one leaves the
    // sample as it was, silently.
    if (Style)
        ApplyCalendarStyle(Style.get(), FSample.get());
    else if (!Error.empty())
        AppInform(Error);
    // The selector keeps ownership, so the caller has to copy the result before the dialog is
    // destroyed.
    return FSample.get();
}

} // namespace pemtrix
