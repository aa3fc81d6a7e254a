/*
 * Builds the settings dialog with its three tabs, fills it from TEnvironmentRules::Load and stores
 * the values again only in accept. The constructor sets the controls before it connects their
 * signals, then calls UpdateControls once; after that each toggle of a connected button calls it
 * again. UpdateControls derives what is enabled or shown from the check marks alone. Clearing the
 * cache or the path history acts at once and is not undone by Cancel. LoadProxy may fill in the
 * system's proxy, and the flag it leaves is used when accept saves.
 */
#include "ui/FEnvironment.h"

#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UHistoryManager.h"
#include "framework/UMiscUtils.h"
#include "platform/streaming/Classes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace pemtrix {

namespace {

QString U(const char* Text) {
    return QString::fromUtf8(Text);
}

// Returns the widget with its own type, so that creating, naming and assigning fit into one
// expression.
template <class W> W* Named(W* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

// Joins the texts into a single label, with a line break before each text but the first.
QLabel* Lines(QWidget* Parent, const std::vector<const char*>& Texts) {
    QString All;
    for (const char* T : Texts) All += (All.isEmpty() ? "" : "\n") + U(T);
    return new QLabel(All, Parent);
}

} // namespace

TfrmEnvironment::TfrmEnvironment(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmEnvironment");
    setWindowTitle(U("環境設定"));
    // FComponents is the non-visual parent object under which the history manager is created,
    // since the dialog itself is a QDialog and not a TComponent.
    FComponents = std::make_unique<TComponent>(nullptr);
    FHistory = new THistoryManager(FComponents.get());
    FHistory->SetRegistryKey("$(CDPathHistory)");
    FHistory->SetUseAccelerator(false);
    FHistory->SetClearHistoryCaption("履歴の消去");

    auto* Main = new QVBoxLayout(this);
    FTabs = Named(new QTabWidget(this), "PageControl1");
    Main->addWidget(FTabs);

    // ---- tab 0: data disc, hints, print method ----
    auto* Page0 = Named(new QWidget, "tabEnvironment");
    auto* L0 = new QVBoxLayout(Page0);
    auto* Disc = new QGroupBox(U("CD-ROMの場所"), Page0);
    auto* DL = new QGridLayout(Disc);
    // The two place buttons exclude each other because they share the group box as parent; the
    // hint and proxy pairs work the same way.
    FAutoSearch = Named(new QRadioButton(U("自動検索(&A)"), Disc), "rbAutoSearch");
    FAutoSearch->setToolTip(U("「Pemtrix」のCDをすべてのﾄﾞﾗｲﾌﾞから検索します"));
    FManual = Named(new QRadioButton(U("指定(&S)"), Disc), "rbManual");
    FManual->setToolTip(U("「Pemtrix」のCDのﾄﾞﾗｲﾌﾞやﾌｫﾙﾀﾞを指定します"));
    FPath = Named(new QLineEdit(Disc), "edtCDPath");
    FPath->setToolTip(FManual->toolTip());
    FHistoryButton = Named(new QToolButton(Disc), "btnHistory");
    FHistoryButton->setText(U("▼"));
    FBrowse = Named(new QPushButton(U("参照(&R)..."), Disc), "btnBrowse");
    DL->addWidget(FAutoSearch, 0, 0);
    DL->addWidget(FManual, 1, 0);
    DL->addWidget(FPath, 1, 1);
    DL->addWidget(FHistoryButton, 1, 2);
    DL->addWidget(FBrowse, 1, 3);
    L0->addWidget(Disc);
    auto* Hints = new QGroupBox(U("ヒント"), Page0);
    auto* HL = new QHBoxLayout(Hints);
    FShowHint = Named(new QRadioButton(U("ヒントを表示する(&H)"), Hints), "rbShowHint");
    FHideHint = Named(new QRadioButton(U("ヒントを表示しない(&O)"), Hints), "rbHideHint");
    HL->addWidget(FShowHint);
    HL->addWidget(FHideHint);
    L0->addWidget(Hints);
    auto* Print = new QGroupBox(U("印刷方法"), Page0);
    auto* PL = new QVBoxLayout(Print);
    auto* PB = new QHBoxLayout;
    FBanding = new QButtonGroup(this);
    FBandingPages = Named(new QStackedWidget(Print), "nbBanding");
    // The position in this table is at once the button id, the page in FBandingPages and the value
    // stored as Banding, so reordering the entries would change the meaning of stored settings.
    const std::pair<const char*, std::vector<const char*>> Methods[] = {
        {"高速印刷(&F)",
         {"プリンタへの転送データを減らし最も高速で印刷します。ただし、",
          "お使いのプリンタやドライバによっては、イラストや装飾文字等が",
          "正しく印刷されなかったり、処理時間が長くなる場合があります。"}},
        {"標準印刷(&N)",
         {"印字品質と印刷速度のバランスの良い印刷方式です。",
          "プリンタの解像度よりも低いDPIで印刷しますが、ほとんどの場合",
          "充分な品質で印字することができます。"}},
        {"高精細印刷(&Q)",
         {"プリンタの解像度に合わせた、一番きれいな印刷方法です。",
          "高解像度のプリンタをお使いの場合は、データの転送量が",
          "とても多くなりますので印刷に時間がかかります。"}},
    };
    // The button and its explanation are added in the same pass, which keeps id and page index
    // equal: button 1 shows page 1.
    for (int Tag = 0; Tag < 3; ++Tag) {
        auto* B = new QRadioButton(U(Methods[Tag].first), Print);
        B->setObjectName(QString("rbBanding%1").arg(Tag));
        FBanding->addButton(B, Tag);
        PB->addWidget(B);
        FBandingPages->addWidget(Lines(FBandingPages, Methods[Tag].second));
    }
    PL->addLayout(PB);
    PL->addWidget(FBandingPages);
    L0->addWidget(Print);
    L0->addStretch();
    FTabs->addTab(Page0, U("環境設定"));

    // ---- tab 1: proxy ----
    auto* Page1 = Named(new QWidget, "tabInternet");
    auto* L1 = new QVBoxLayout(Page1);
    FNoProxy = Named(new QRadioButton(U("プロキシ サーバーを使用しない(&P)"), Page1), "rbNoProxy");
    FUseProxy = Named(new QRadioButton(U("プロキシ サーバーを使用する(&X)"), Page1), "rbUseProxy");
    L1->addWidget(FNoProxy);
    L1->addWidget(FUseProxy);
    auto* Proxy = Named(new QWidget(Page1), "pnlProxy");
    auto* XL = new QGridLayout(Proxy);
    FAddressLabel = new QLabel(U("アドレス(&E)"), Proxy);
    FAddress = Named(new QLineEdit(Proxy), "edtProxyAddress");
    FPortLabel = new QLabel(U("ポート(&T)"), Proxy);
    FPort = Named(new QLineEdit(Proxy), "edtProxyPort");
    FUseAccount = Named(new QCheckBox(U("アカウント名とパスワードを使用する(&U)"), Proxy), "cbUseAccount");
    FAccountLabel = new QLabel(U("アカウント名(&N)"), Proxy);
    FAccount = Named(new QLineEdit(Proxy), "edtAccount");
    FPasswordLabel = new QLabel(U("パスワード(&W)"), Proxy);
    FPassword = Named(new QLineEdit(Proxy), "edtPassword");
    FPassword->setEchoMode(QLineEdit::Password);
    // The labels' accelerators lead to their fields (a label without one shows its "&").
    FAddressLabel->setBuddy(FAddress);
    FPortLabel->setBuddy(FPort);
    FAccountLabel->setBuddy(FAccount);
    FPasswordLabel->setBuddy(FPassword);
    XL->addWidget(FAddressLabel, 0, 0);
    XL->addWidget(FAddress, 0, 1);
    XL->addWidget(FPortLabel, 0, 2);
    XL->addWidget(FPort, 0, 3);
    XL->addWidget(FUseAccount, 1, 0, 1, 4);
    XL->addWidget(FAccountLabel, 2, 0);
    XL->addWidget(FAccount, 2, 1, 1, 3);
    XL->addWidget(FPasswordLabel, 3, 0);
    XL->addWidget(FPassword, 3, 1, 1, 3);
    L1->addWidget(Proxy);
    L1->addStretch();
    FTabs->addTab(Page1, U("インターネット設定"));

    // ---- tab 2: cache ----
    auto* Page2 = Named(new QWidget, "tabCache");
    auto* L2 = new QVBoxLayout(Page2);
    L2->addWidget(Lines(Page2, {"素材や写真・イラストなど一度読み込んだファイルをハード",
                                "ディスクに保存しておき、次回から高速に表示する機能です。"}));
    auto* OnOff = new QHBoxLayout;
    FCacheOn = Named(new QRadioButton(U("キャッシュ機能を使用する(&U)"), Page2), "rbCacheOn");
    FCacheOff = Named(new QRadioButton(U("キャッシュ機能を使用しない(&N)"), Page2), "rbCacheOff");
    // All four radio buttons of this tab have the same parent and would exclude one another. The
    // two groups split them into on/off and unlimited/limited, so that choosing a size does not
    // clear the on/off choice.
    auto* OnOffGroup = new QButtonGroup(this);
    OnOffGroup->addButton(FCacheOn);
    OnOffGroup->addButton(FCacheOff);
    OnOff->addWidget(FCacheOn);
    OnOff->addWidget(FCacheOff);
    L2->addLayout(OnOff);
    auto* Size = new QHBoxLayout;
    FUnlimited = Named(new QRadioButton(U("無制限(&M)"), Page2), "rbUnlimited");
    FLimited = Named(new QRadioButton(U("最大サイズを指定する(&L)"), Page2), "rbLimited");
    auto* SizeGroup = new QButtonGroup(this);
    SizeGroup->addButton(FUnlimited);
    SizeGroup->addButton(FLimited);
    FCacheSize = Named(new QSpinBox(Page2), "edtCacheSize");
    // A stored limit of 0 means unlimited, and the lower bound of 10 keeps the box from producing
    // it.
    FCacheSize->setRange(10, 9999);
    FCacheSize->setSingleStep(10);
    FCacheSize->setToolTip(U("10～9999までの値を指定してください"));
    FCacheUnit = new QLabel(U("MB(&B)"), Page2);
    FCacheUnit->setBuddy(FCacheSize);
    Size->addWidget(FUnlimited);
    Size->addWidget(FLimited);
    Size->addWidget(FCacheSize);
    Size->addWidget(FCacheUnit);
    L2->addLayout(Size);
    auto* ClearRow = new QHBoxLayout;
    auto* Clear = Named(new QPushButton(U("クリア"), Page2), "btnClearCache");
    ClearRow->addWidget(Clear);
    ClearRow->addWidget(new QLabel(U("キャッシュに格納されている現在までの情報をすべて削除します"), Page2));
    L2->addLayout(ClearRow);
    L2->addStretch();
    FTabs->addTab(Page2, U("キャッシュ設定"));

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    Buttons->button(QDialogButtonBox::Cancel)->setText(U("キャンセル"));
    Buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    // accept is virtual, so the OK button reaches the override below, which saves before it closes
    // the dialog.
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Main->addWidget(Buttons);

    // A cancelled folder dialog gives an empty string, which Browse takes as no change.
    FolderChooser = [this](const std::string& Start) {
        return QFileDialog::getExistingDirectory(this, U("パスの選択"), QString::fromStdString(Start),
                                                 QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly)
            .toStdString();
    };
    // Does nothing when there is no main data module.
    ClearCache = [] {
        if (TdataMain* M = dataMain()) M->ResetImageCache();
    };

    // ---- opening ----
    const TEnvironmentValues V = TEnvironmentRules::Load();
    SetStartTab(false);
    (V.ShowHint ? FShowHint : FHideHint)->setChecked(true);
    // The value is kept apart from the buttons. If Load returned 5, no button would be checked,
    // page 2 would show, and accept would write 5 back unless the user clicked a method.
    FBandingValue = V.Banding;
    if (QAbstractButton* B = FBanding->button(V.Banding)) B->setChecked(true);
    FBandingPages->setCurrentIndex(std::clamp(V.Banding, 0, 2));
    // An empty path stands for the automatic search. Choosing the manual button but leaving the
    // field empty therefore reopens as automatic search.
    FPath->setText(QString::fromStdString(V.CDPath));
    (V.CDPath.empty() ? FAutoSearch : FManual)->setChecked(true);
    (V.CacheEnabled ? FCacheOn : FCacheOff)->setChecked(true);
    (V.CacheLimit == 0 ? FUnlimited : FLimited)->setChecked(true);
    // With no limit stored, the box stays at its minimum of 10, ready for the user to choose a
    // limit.
    if (V.CacheLimit != 0) FCacheSize->setValue(V.CacheLimit);
    LoadProxy(V);

    // The casts give the braced list one element type, which the loop needs. When a choice moves
    // within a pair both buttons emit toggled, so UpdateControls runs twice, with the second run
    // settling the final state.
    for (QAbstractButton* B :
         {static_cast<QAbstractButton*>(FAutoSearch), static_cast<QAbstractButton*>(FManual),
          static_cast<QAbstractButton*>(FNoProxy), static_cast<QAbstractButton*>(FUseProxy),
          static_cast<QAbstractButton*>(FUseAccount), static_cast<QAbstractButton*>(FCacheOn),
          static_cast<QAbstractButton*>(FCacheOff), static_cast<QAbstractButton*>(FUnlimited),
          static_cast<QAbstractButton*>(FLimited)})
        connect(B, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    // Only a click changes FBandingValue, so it keeps the loaded value until then.
    connect(FBanding, &QButtonGroup::idClicked, this, [this](int Id) {
        FBandingValue = Id;
        FBandingPages->setCurrentIndex(Id);
    });
    connect(FBrowse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(FHistoryButton, &QToolButton::clicked, this, [this] { ShowHistory(); });
    // The cache is cleared at the click, whether the dialog later ends with OK or Cancel.
    connect(Clear, &QPushButton::clicked, this, [this] {
        if (ClearCache) ClearCache();
        AppInform("キャッシュの内容をクリアしました");
    });
    ExpandObjectTreeMacros(this);
    // None of the handlers saw the values loaded above, so the first state of the controls is set
    // here.
    UpdateControls();
}

TfrmEnvironment::~TfrmEnvironment() = default;

// Only the first two tabs can be chosen for the start; the cache tab is reached by the user alone.
void TfrmEnvironment::SetStartTab(bool Internet) {
    FTabs->setCurrentIndex(Internet ? 1 : 0);
}

// Shows the stored proxy settings. When neither an address nor a port is stored, the system's
// proxy is offered in the fields instead.
void TfrmEnvironment::LoadProxy(const TEnvironmentValues& V) {
    (V.NoProxy ? FNoProxy : FUseProxy)->setChecked(true);
    FAddress->setText(QString::fromStdString(V.ProxyAddress));
    FPort->setText(QString::fromStdString(V.ProxyPort));
    FUseAccount->setChecked(V.UseAccount);
    FAccount->setText(QString::fromStdString(V.Account));
    FPassword->setText(QString::fromStdString(V.Password));
    // Cleared first, so that the flag is true only when the fields were really filled from the
    // system.
    FAutoFilled = false;
    // The system's text is parsed only when both stored fields are empty; a stored port without an
    // address is enough to leave the fields as they are. Host and port stay in members, because
    // accept passes them on for comparison with what the fields then hold.
    if (V.ProxyAddress.empty() && V.ProxyPort.empty() &&
        TEnvironmentRules::ParseSystemProxy(TEnvironmentRules::SystemProxyText(), FSystemHost, FSystemPort)) {
        FAddress->setText(QString::fromStdString(FSystemHost));
        FPort->setText(QString::number(FSystemPort));
        FAutoFilled = true;
    }
}

// Works from the check marks only and keeps no state of its own, so it can be called at any time
// after the widgets exist and as often as needed.
void TfrmEnvironment::UpdateControls() {
    const bool Manual = FManual->isChecked();
    for (QWidget* W : {static_cast<QWidget*>(FPath), static_cast<QWidget*>(FHistoryButton),
                       static_cast<QWidget*>(FBrowse)}) {
        W->setEnabled(Manual);
        W->setVisible(Manual);
    }
    // Must follow the loop, which has just enabled the button: with an empty history there would
    // be nothing to choose.
    if (Manual) FHistoryButton->setEnabled(FHistory->GetItems()->Count() > 0);
    const bool Proxy = FUseProxy->isChecked();
    for (QWidget* W : {static_cast<QWidget*>(FAddressLabel), static_cast<QWidget*>(FAddress),
                       static_cast<QWidget*>(FPortLabel), static_cast<QWidget*>(FPort),
                       static_cast<QWidget*>(FUseAccount)})
        W->setEnabled(Proxy);
    // The account fields need both choices. With the proxy off, a checked account box stays
    // checked but its fields are disabled, and accept still saves the check mark and the texts.
    const bool Account = Proxy && FUseAccount->isChecked();
    for (QWidget* W : {static_cast<QWidget*>(FAccountLabel), static_cast<QWidget*>(FAccount),
                       static_cast<QWidget*>(FPasswordLabel), static_cast<QWidget*>(FPassword)})
        W->setEnabled(Account);
    const bool Cache = FCacheOn->isChecked();
    FUnlimited->setEnabled(Cache);
    FLimited->setEnabled(Cache);
    // The size counts only when the cache is on and limited, so turning the cache off disables the
    // box without losing its number.
    FCacheSize->setEnabled(Cache && FLimited->isChecked());
    FCacheUnit->setEnabled(Cache && FLimited->isChecked());
}

void TfrmEnvironment::Browse() {
    if (!FolderChooser) return;
    // The chooser starts from the path now in the field. An empty answer leaves that path alone.
    const std::string Folder = FolderChooser(FPath->text().toStdString());
    if (!Folder.empty()) FPath->setText(QString::fromStdString(Folder));
}

void TfrmEnvironment::ShowHistory() {
    QMenu Menu(this);
    TStrings* Items = FHistory->GetItems();
    for (int i = 0; i < Items->Count(); ++i) {
        const QString Entry = QString::fromStdString(Items->Strings(i));
        // Entry is captured by value, because the action runs inside exec, after the loop variable
        // is gone.
        Menu.addAction(Entry, this, [this, Entry] { FPath->setText(Entry); });
    }
    Menu.addSeparator();
    // UpdateControls must follow the clearing, so that the history button is disabled once the
    // list is empty.
    Menu.addAction(U("履歴の消去"), this, [this] {
        FHistory->Clear();
        UpdateControls();
    });
    // Opens at the button's upper right corner. exec returns only after the menu has closed, so
    // the local menu outlives its actions.
    Menu.exec(FHistoryButton->mapToGlobal(QPoint(FHistoryButton->width(), 0)));
}

// Collects the values from the controls and saves them. Fields that are disabled are read as well,
// so their contents are kept for the next opening.
void TfrmEnvironment::accept() {
    TEnvironmentValues V;
    // Starts from the stored limit, so that CacheLimitFromText below is given a defined value to
    // work on; the unlimited choice replaces it with 0.
    V.CacheLimit = ReadSettingInt(kSettingCacheLimit, kDefaultCacheLimit);
    V.Banding = FBandingValue;
    V.CDPath = FAutoSearch->isChecked() ? std::string() : FPath->text().toStdString();
    // Only a path given by hand enters the history; the automatic search leaves V.CDPath empty.
    if (!V.CDPath.empty()) FHistory->Add(V.CDPath);
    V.ShowHint = FShowHint->isChecked();
    V.CacheEnabled = FCacheOn->isChecked();
    if (FUnlimited->isChecked())
        V.CacheLimit = 0;
    else
        TEnvironmentRules::CacheLimitFromText(FCacheSize->cleanText().trimmed().toStdString(), V.CacheLimit);
    V.NoProxy = FNoProxy->isChecked();
    V.ProxyAddress = FAddress->text().toStdString();
    V.ProxyPort = FPort->text().toStdString();
    V.UseAccount = FUseAccount->isChecked();
    V.Account = FAccount->text().toStdString();
    V.Password = FPassword->text().toStdString();
    // The second argument tells Save how to treat the proxy address. It is worked out from the
    // auto-fill flag, the present fields and the system's host and port, so that a proposal the
    // user never touched can be told from an address typed in.
    TEnvironmentRules::Save(V,
                            TEnvironmentRules::KeepStoredProxyAddress(FAutoFilled, V.NoProxy, V.ProxyAddress,
                                                                      V.ProxyPort, FSystemHost, FSystemPort));
    TEnvironmentRules::ApplyShowHint(V.ShowHint);
    // Comes last, because it ends exec with Accepted; by then the values are saved.
    QDialog::accept();
}

// Returns true only when the dialog ended through accept, that is, after the settings were saved.
// The tab is chosen before exec, which does not return until the dialog closes.
bool ShowEnvironmentDialog(QWidget* Owner, bool Internet) {
    TfrmEnvironment Dialog(Owner);
    Dialog.SetStartTab(Internet);
    return Dialog.exec() == QDialog::Accepted;
}

} // namespace pemtrix
