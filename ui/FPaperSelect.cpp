/*
 * Builds and runs a modal paper chooser over a shared paper library. Choices flow one way: the
 * genre row fills the maker and group boxes (UpdateFilters), these and the search text decide the
 * rows (RefreshPaperList), and the selected row drives the preview and the buttons
 * (SelectionChanged). Rows carry library indices, so code that stores or deletes a paper has to
 * rebuild the model and refill the list before those indices are used again. Orientation is
 * written straight into the library's own paper object. SetPaper and EditPaper both finish by
 * finding the paper's genre and its row.
 */
#include "ui/FPaperSelect.h"

#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UHistoryManager.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPaperSelectRules.h"
#include "papers/UPaperSite.h"
#include "papers/UPapers.h"
#include "papers/UPapersServices.h"
#include "platform/streaming/Classes.h"
#include "ui/FEditPaper.h"
#include "ui/FMain.h"
#include "ui/FPaperSelectExFunc.h"
#include "ui/UPaperDialogs.h"
#include "ui/UPaperPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pemtrix {

namespace {

// The position in this table is the genre number everywhere: the row in the genre list, the
// picture row in the delegate and the number given to the model. Rows 0 (search) and 1 (recently
// used) get their own branches in UpdateFilters, and ShowGenreOfPaper accepts 2 to 9 for read-only
// papers, so inserting or moving a name means changing those places as well.
const std::vector<std::string> kGenreNames = {"★検索★",    "★最近使った用紙★",   "CD-R・DVDラベル",
                                              "CDケース",  "ダイレクトプリント", "AV オーディオ",
                                              "AV ビデオ", "AV メモリーカード",  "OA",
                                              "その他",    "ユーザー定義"};
// Positions in kGenreNames: 10 is the last entry, for the user's own papers, and 9 is the one
// before it, which takes papers whose group leads to no usable genre.
constexpr int kUserGenre = 10, kDefaultGenre = 9;
constexpr const char* kAllMakers = "すべてのメーカー";
constexpr const char* kAllGroups = "すべての用途";

QString U(const std::string& Text) {
    return QString::fromStdString(Text);
}

// Rows compare by their text with an ordinal comparison; the dialog sorts them itself.
class TPaperRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& Other) const override {
        // Each column is compared as text, the face count included. An item outside a tree has no
        // sort column and falls back to column 0.
        const int Column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return TPaperSelectRules::CompareText(text(Column).toStdString(), Other.text(Column).toStdString()) <
               0;
    }
};

// The genre list: white items, navy when selected or focused, with the genre's picture from
// "PAPERGROUP" (column 0 normal, 1 selected; row = item) for the genres 2 to 10.
class TGenreDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        // Focus counts like selection, so the current row stays navy even when it is merely
        // focused.
        const bool Marked = Option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        const QRect R = Option.rect;
        P->save();
        P->fillRect(R, Marked ? QColor(0, 0, 128) : QColor(Qt::white));
        int X = R.left();
        if (const int Item = Index.row(); Item >= 2) {
            // The picture has 2 columns and 11 rows, counted row by row: genre 2 uses cell 4
            // normally and 5 when marked, genre 10 uses cells 20 and 21, the last two.
            const QPixmap Icon = ResourcePictureCell("PAPERGROUP", 2, 11, 2 * Item + (Marked ? 1 : 0));
            // The 32-pixel picture gets the same margin on the left as above it: 0 in a row 32
            // high, 4 in a row 40 high. X advances even when the picture is missing, so the
            // captions of genres 2 to 10 stay aligned.
            X += (R.height() - 32) / 2;
            if (!Icon.isNull()) P->drawPixmap(X, R.top() + (R.height() - 32) / 2, Icon);
            X += 32;
        }
        P->setPen(Marked ? QColor(Qt::white) : QColor(Qt::black));
        P->drawText(QRect(X + 4, R.top(), R.right() - X - 4, R.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    Index.data(Qt::DisplayRole).toString());
        P->restore();
    }
};

// Clearing drops the current choice, so a caller that wants to keep it must read it beforehand, as
// UpdateFilters does.
void SetItems(QComboBox* Box, const std::vector<std::string>& Items) {
    Box->clear();
    for (const std::string& S : Items) Box->addItem(U(S));
}

} // namespace

TfrmPaperSelect::TfrmPaperSelect(QWidget* Parent, TPapersV2* Library)
    : QDialog(Parent), FLibrary(Library ? Library : ApplicationPapers()) {
    setObjectName("frmPaperSelect");
    setWindowTitle(U("用紙の選択"));
    setMinimumSize(600, 510);
    // Owner of both histories, which is why they are created with plain new and not deleted here.
    FComponents = std::make_unique<TComponent>(nullptr);
    FUsedPapers = new THistoryManager(FComponents.get());
    FUsedPapers->SetRegistryKey("$(UsedPaperHistory)");
    FUsedPapers->SetLimit(20);
    FUsedPapers->SetUseAccelerator(false);
    FSearchHistory = new THistoryManager(FComponents.get());
    FSearchHistory->SetRegistryKey("$(FindPaperHistory)");
    FSearchHistory->SetUseAccelerator(false);

    // These tables are read once from the library. FGroupMap has to be loaded before SetGenreInfo
    // hands it to the model below.
    FSearchKeys = Global("SearchExtKeyInfo");
    FGroupMap = Global("GenreInfo");
    FV1ToV2 = Global("V1ToV2PaperInfo");
    FV2ToV3 = Global("V2ToV3PaperInfo");
    FModel = std::make_unique<TPapersUI>(FLibrary);
    FModel->SetGenreNumbers(kUserGenre, kDefaultGenre);
    FModel->SetGenreInfo(kGenreNames, FGroupMap);

    auto* Main = new QGridLayout(this);
    auto* Left = new QVBoxLayout;
    Left->addWidget(new QLabel(U("用紙ジャンル(&J)"), this));
    FGenres = new QListWidget(this);
    FGenres->setObjectName("lstGenre");
    FGenres->setToolTip(U("用紙の検索や履歴の表示もできます"));
    for (const std::string& G : kGenreNames) {
        auto* Item = new QListWidgetItem(U(G), FGenres);
        Item->setSizeHint(QSize(0, 32));
    }
    QPalette P = FGenres->palette();
    P.setColor(QPalette::Highlight, QColor(0, 0, 128));
    P.setColor(QPalette::HighlightedText, Qt::white);
    FGenres->setPalette(P);
    FGenres->setItemDelegate(new TGenreDelegate(FGenres));
    // Reacts to clicks by the user; setCurrentRow called from code does not come through here, so
    // such code calls UpdateFilters itself.
    connect(FGenres, &QListWidget::itemClicked, this, [this] { UpdateFilters(true); });
    Left->addWidget(FGenres, 1);
    FSearchFrame = new QGroupBox(U("用紙名の検索"), this);
    FSearchFrame->setObjectName("frameSearchPaper");
    auto* SL = new QHBoxLayout(FSearchFrame);
    FSearchBox = new QComboBox(FSearchFrame);
    FSearchBox->setObjectName("cmbSearch");
    FSearchBox->setEditable(true);
    FSearchBox->setMaxVisibleItems(10);
    FSearchBox->setToolTip(U("検索する文字列を入力して下さい"));
    auto* SearchButton = new QPushButton(U("検索"), FSearchFrame);
    SearchButton->setObjectName("btnSearch");
    connect(SearchButton, &QPushButton::clicked, this,
            [this] { Search(FSearchBox->currentText().toStdString()); });
    SL->addWidget(FSearchBox, 1);
    SL->addWidget(SearchButton);
    FSearchFrame->hide();
    Left->addWidget(FSearchFrame);
    Main->addLayout(Left, 0, 0, 2, 1);

    auto* Filters = new QGridLayout;
    Filters->addWidget(new QLabel(U("用紙メーカー(&M)"), this), 0, 0);
    FMakers = new QComboBox(this);
    FMakers->setObjectName("lstMaker");
    FMakers->setMaxVisibleItems(20);
    FMakers->setToolTip(U("CD-Rメディアメーカーも用紙メーカーに含みます"));
    Filters->addWidget(FMakers, 0, 1);
    Filters->addWidget(new QLabel(U("用途(&G)"), this), 0, 2);
    FGroups = new QComboBox(this);
    FGroups->setObjectName("cmbGroup");
    FGroups->setMaxVisibleItems(20);
    FGroups->setToolTip(U("ラベルの用途やダイレクトプリントに使うプリンタを選んで下さい"));
    Filters->addWidget(FGroups, 0, 3);
    // The activated signal is sent for the user's choices and not for setCurrentIndex. Code can
    // therefore set both boxes in turn and refresh the list once afterwards.
    for (QComboBox* Box : {FMakers, FGroups})
        connect(Box, qOverload<int>(&QComboBox::activated), this, [this] {
            RefreshPaperList();
            if (FList->topLevelItemCount() > 0) FList->setCurrentItem(FList->topLevelItem(0));
        });
    Filters->addWidget(new QLabel(U("用紙名(&N)"), this), 1, 0);
    FList = new QTreeWidget(this);
    FList->setObjectName("ListView1");
    FList->setRootIsDecorated(false);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHeaderLabels({U("用紙名"), U("面数"), U("用紙サイズ"), U("用途"), U("メーカー名")});
    for (auto [Column, Width] : {std::pair{0, 80}, {1, 46}, {2, 100}, {3, 130}, {4, 130}})
        FList->setColumnWidth(Column, Width);
    // Sorting stays disabled in the list, so a header click does nothing by itself and
    // SortByColumn does the work.
    FList->header()->setSectionsClickable(true);
    connect(FList->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { SortByColumn(Column); });
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    Filters->addWidget(FList, 2, 0, 1, 4);
    Main->addLayout(Filters, 0, 1);

    auto* Right = new QVBoxLayout;
    Right->addWidget(new QLabel(U("用紙イメージ"), this));
    QWidget* Panel = nullptr;
    FPreview = CreatePaperPreview(this, 160, 160, &Panel);
    FPreviewPanel = Panel;
    Right->addWidget(Panel, 1);
    auto* Settings = new QGroupBox(U("設定"), this);
    auto* SetL = new QHBoxLayout(Settings);
    auto* Orientation = new QLabel(U("用紙方向(&D)"), Settings);
    SetL->addWidget(Orientation);
    FPortrait = new QRadioButton(U("縦長"), Settings);
    FPortrait->setObjectName("rbPortrait");
    Orientation->setBuddy(FPortrait);
    FLandscape = new QRadioButton(U("横長"), Settings);
    FLandscape->setObjectName("rbLandscape");
    // Checked before the toggled handlers are connected: SelectionChanged would otherwise run now
    // and reach UpdateButtons, whose buttons have not been created yet.
    FPortrait->setChecked(true);
    SetL->addWidget(FPortrait);
    SetL->addWidget(FLandscape);
    for (QRadioButton* R : {FPortrait, FLandscape})
        connect(R, &QRadioButton::toggled, this, [this](bool On) {
            // One switch of orientation fires toggled for both radio buttons; reacting just to the
            // one turned on updates the preview once.
            if (On) SelectionChanged();
        });
    Right->addWidget(Settings);
    auto* Options = new QGroupBox(U("オプション"), this);
    auto* OL = new QHBoxLayout(Options);
    FDefault = new QCheckBox(U("標準の用紙にする(&S)"), Options);
    FDefault->setObjectName("cbDefault");
    OL->addWidget(FDefault);
    Right->addWidget(Options);
    Main->addLayout(Right, 0, 2);

    auto* Buttons = new QHBoxLayout;
    for (auto [Name, Caption] : {std::pair{"btnDelete", "用紙削除"},
                                 {"btnEdit", "用紙編集"},
                                 {"btnNew", "新規登録"},
                                 {"btnOK", "OK"},
                                 {"btnCancel", "キャンセル"}}) {
        auto* B = new QPushButton(U(Caption), this);
        // Button() finds the buttons again by these object names, so they must match the strings
        // used there.
        B->setObjectName(Name);
        // In a QDialog a focused auto-default button takes over the Enter key; switching that off
        // here leaves Enter to OK.
        B->setAutoDefault(false);
        Buttons->addWidget(B);
    }
    // Stays hidden until SetPaper has been given a paper.
    Button("btnDelete")->hide();
    FExFunc = new TframePaperSelectExFunc(this);
    FExFunc->SetLibrary(FLibrary);
    FExFunc->OnReset = [this] {
        FModel->Rebuild();
        UpdateFilters(true);
    };
    // Position 3 lies after delete, edit and new (0 to 2) and so puts the frame just before OK.
    Buttons->insertWidget(3, FExFunc);
    connect(Button("btnEdit"), &QPushButton::clicked, this, [this] { EditPaper(false); });
    connect(Button("btnNew"), &QPushButton::clicked, this, [this] { EditPaper(true); });
    Button("btnOK")->setDefault(true);
    connect(Button("btnOK"), &QPushButton::clicked, this, [this] { accept(); });
    connect(Button("btnCancel"), &QPushButton::clicked, this, [this] { reject(); });
    connect(Button("btnDelete"), &QPushButton::clicked, this, [this] { DeleteSelectedPaper(); });
    Main->addLayout(Buttons, 1, 1, 1, 2);
    // The labels' accelerators lead to their controls.
    const std::pair<const char*, QWidget*> Buddies[] = {{"用紙ジャンル(&J)", FGenres},
                                                        {"用紙メーカー(&M)", FMakers},
                                                        {"用途(&G)", FGroups},
                                                        {"用紙名(&N)", FList}};
    // Labels are matched by their exact caption, so a caption changed above must be changed in the
    // Buddies table too or its accelerator stops leading anywhere.
    for (QLabel* L : findChildren<QLabel*>())
        for (auto [Caption, Target] : Buddies)
            if (L->text() == QString::fromUtf8(Caption)) L->setBuddy(Target);
    ExpandObjectTreeMacros(this);
    // The list is still empty here, so this disables OK, new, edit and delete. Rows first appear
    // through SelectGenre, SetPaper, Search or a click on a genre.
    UpdateButtons();
    FList->setFocus();
}

// Members such as FModel are destroyed before QWidget's destructor deletes the child widgets, so a
// selection signal sent at that point would run SelectionChanged on a half-destroyed dialog.
TfrmPaperSelect::~TfrmPaperSelect() {
    // The list's selection must not reach the preview while the dialog goes.
    FList->blockSignals(true);
}

// Returns null for an unknown name, while the callers here use the result unchecked.
QPushButton* TfrmPaperSelect::Button(const char* Name) const {
    return findChild<QPushButton*>(Name);
}

// Gives an empty table when there is no library.
std::vector<std::string> TfrmPaperSelect::Global(const char* Name) const {
    TStringList Lines;
    if (FLibrary) ReadPaperGlobalInfo(FLibrary, Name, &Lines);
    std::vector<std::string> Out;
    for (int i = 0; i < Lines.Count(); ++i) Out.push_back(Lines.Strings(i));
    return Out;
}

// ---- genres, filters and the list -------------------------------------------------------------

void TfrmPaperSelect::SelectGenre(int Genre, bool Refill) {
    // Out-of-range numbers are pulled to the nearest row: -1 selects 0 and 99 selects 10.
    FGenres->setCurrentRow(std::clamp(Genre, 0, static_cast<int>(kGenreNames.size()) - 1));
    UpdateFilters(Refill);
}

// Refills the maker and group boxes for the current genre, keeping the previous choices where the
// new lists still contain them. With Refill false the paper list is left as it was, for callers
// such as Search and ShowGenreOfPaper that adjust the boxes first and then call RefreshPaperList
// themselves.
void TfrmPaperSelect::UpdateFilters(bool Refill) {
    // With no row chosen currentRow is -1, which is treated as the search genre 0.
    const int Genre = std::max(0, FGenres->currentRow());
    FSearchFrame->setVisible(Genre == 0);
    const QString Maker = FMakers->currentText(), Group = FGroups->currentText();
    // Recently used papers are no fixed genre: the names in the history are put into genre 1 on
    // top of the normal assignment, so this has to follow AssignGenres.
    if (Genre == 1) {
        std::vector<std::string> Used;
        TStrings* Items = FUsedPapers->GetItems();
        for (int i = 0; i < Items->Count(); ++i) Used.push_back(Items->Strings(i));
        FModel->AssignGenres();
        FModel->SetGenreOfPapers(Used, 1);
    } else {
        FModel->AssignGenres();
    }
    // A search covers the papers of all genres, so its boxes are not limited to one genre.
    if (Genre == 0) {
        SetItems(FMakers, FModel->GetMakers(kAllMakers));
        SetItems(FGroups, FModel->GetGroups(kAllGroups));
    } else {
        SetItems(FMakers, FModel->GetMakersOfGenre(kAllMakers, Genre));
        SetItems(FGroups, FModel->GetGroupsOfGenre(kAllGroups, Genre));
    }
    for (auto [Box, Text] : {std::pair{FMakers, Maker}, {FGroups, Group}}) {
        Box->setEnabled(Box->count() > 0);
        // findText gives -1 for a choice the new genre lacks, and max turns that into the first
        // entry.
        if (Box->count() > 0) Box->setCurrentIndex(std::max(0, Box->findText(Text)));
    }
    if (Refill) {
        RefreshPaperList();
        if (FList->topLevelItemCount() > 0) FList->setCurrentItem(FList->topLevelItem(0));
        FList->setFocus();
    }
}

// Rebuilds the rows from the current genre, boxes and search text. It leaves nothing selected;
// callers pick a row afterwards.
void TfrmPaperSelect::RefreshPaperList() {
    TPaperFilter F;
    F.Genre = std::max(0, FGenres->currentRow());
    F.MakerIndex = FMakers->currentIndex();
    F.MakerText = FMakers->currentText().toStdString();
    F.GroupIndex = FGroups->currentIndex();
    F.GroupText = FGroups->currentText().toStdString();
    F.Search = FSearch;
    F.SearchKeys = FSearchKeys;
    // Without blocking, clearing the list could run SelectionChanged in the middle of the refill.
    // The single call at the end brings preview and buttons in line with the empty selection.
    FList->blockSignals(true);
    FList->clear();
    FList->setSortingEnabled(false);
    for (int i = 0; i < FModel->Count(); ++i) {
        const TPaperInfoUI& Item = FModel->Items(i);
        if (!PaperShown(Item, F)) continue;
        const TPaperInfo* Paper = FLibrary->GetPaper(Item.PaperIndex);
        auto* Row = new TPaperRow(FList);
        // The library index, not the row number, travels with the row; SelectedIndex and
        // DeleteSelectedPaper read it back, so it holds good until the library's papers change.
        Row->setData(0, Qt::UserRole, Item.PaperIndex);
        Row->setText(0, U(Item.PaperName));
        Row->setText(1, U(TPaperSelectRules::FaceCountText(Paper)));
        Row->setText(2, U(TPaperSelectRules::SizeText(Paper, FForms)));
        Row->setText(3, U(Item.GroupName));
        Row->setText(4, U(Item.Company));
    }
    FList->blockSignals(false);
    SelectionChanged();
}

void TfrmPaperSelect::SortByColumn(int Column) {
    // A second click on the same column sorts descending and resets the memory to -1, so a third
    // sorts ascending again. Clicking column 2 three times gives ascending, descending, ascending.
    const bool Descending = Column == FSortedColumn;
    FList->sortItems(Column, Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    FSortedColumn = Descending ? -1 : Column;
}

// Returns the library index of the selected paper, or -1 when no row is selected.
int TfrmPaperSelect::SelectedIndex() const {
    const auto Items = FList->selectedItems();
    return Items.isEmpty() ? -1 : Items.front()->data(0, Qt::UserRole).toInt();
}

void TfrmPaperSelect::SelectionChanged() {
    const int Index = SelectedIndex();
    FPreview->setVisible(Index >= 0);
    if (Index >= 0 && Index < FLibrary->GetCount()) {
        TPaperInfo* Paper = FLibrary->GetPaper(Index);
        // This changes the library's own paper, not a copy, and comes before SetPaperInfo so that
        // the preview receives the paper already turned.
        Paper->SetLandscape(FLandscape->isChecked());
        FPreview->SetPaperInfo(Paper);
        auto Images = FLibrary->GetExtraPaperInfo("PaperImages", Paper->PaperName());
        // A paper without stored images yields a null cast and is shown without decoration.
        if (auto* I = dynamic_cast<TImagePaperInfo*>(Images.get())) ShowPaperImageObjects(FPreview, Paper, I);
    }
    UpdateButtons();
}

void TfrmPaperSelect::UpdateButtons() {
    const int Index = SelectedIndex();
    Button("btnOK")->setEnabled(Index >= 0);
    // A new paper starts from a copy of the selected one, so this command needs a selection too.
    Button("btnNew")->setEnabled(Index >= 0);
    if (FExFunc) FExFunc->setVisible(TfrmMain::AdvancedPaperMode);
    // Read-only papers can be edited or deleted solely in the advanced paper mode.
    const bool Editable = Index >= 0 && Index < FLibrary->GetCount() &&
                          (!FLibrary->GetPaper(Index)->ReadOnly() || TfrmMain::AdvancedPaperMode);
    Button("btnEdit")->setEnabled(Editable);
    Button("btnDelete")->setEnabled(Editable);
}

// ---- the paper given ------------------------------------------------------------------------------

int TfrmPaperSelect::MapToLibraryPaper(TPaperInfo* Paper) {
    // Returns the index of the library paper that replaces the given one, or -1 when the given
    // paper is to be used itself. A hit counts only if the names are exactly equal.
    if (const int i = FLibrary->IndexOfPaper(Paper->PaperName());
        i >= 0 && FLibrary->GetPaper(i)->PaperName() == Paper->PaperName())
        return -1; // the library has it under its own name
    // The renaming tables are tried for read-only papers; a user's own paper keeps its name even
    // if an old table happens to list it.
    if (Paper->ReadOnly()) {
        const std::string Mapped = TPaperSelectRules::MapOldPaperName(Paper->PaperName(), FV1ToV2, FV2ToV3);
        const int i = FLibrary->IndexOfPaper(Mapped);
        if (i >= 0 && FLibrary->GetPaper(i)->PaperName() == Mapped) return i;
    }
    // Changes the object passed in, which is why SetPaper hands over its private copy.
    Paper->SetGroupName(TPaperSelectRules::MapName(Paper->GroupName(), Global("V2ToV3GroupInfo")));
    return -1;
}

void TfrmPaperSelect::ShowGenreOfPaper(const TPaperInfo* Paper) {
    int Genre = kUserGenre;
    if (Paper->ReadOnly()) {
        Genre = FModel->GenreOfGroup(Paper->GroupName());
        // Genre 5 stays 5, while 1 or 10 becomes 9: a read-only paper never lands in the search,
        // recent or user genre.
        if (Genre < 2 || Genre > 9) Genre = kDefaultGenre;
    }
    FGenres->setCurrentRow(Genre);
    // The boxes must hold this genre's entries before the maker and group can be looked up in
    // them, and the list is refreshed once both are set.
    UpdateFilters(false);
    std::string Maker = kUnsetCaption;
    if (auto Extra = FLibrary->GetExtraPaperInfo("ExtraInfos", Paper->PaperName()))
        if (auto* Ex = dynamic_cast<TExPaperInfo*>(Extra.get()); Ex && !Ex->Company.empty())
            Maker = Ex->Company;
    if (const int g = FGroups->findText(U(Paper->GroupName())); g >= 0) FGroups->setCurrentIndex(g);
    if (const int m = FMakers->findText(U(Maker)); m >= 0) FMakers->setCurrentIndex(m);
    RefreshPaperList();
}

// Searches the rows currently shown, so a library paper hidden by the filters gives -1.
int TfrmPaperSelect::FindRow(const std::string& Name) const {
    // Case-sensitive, as the library's own lookup: "A4" never selects a paper named "a4".
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (FList->topLevelItem(i)->text(0).toStdString() == Name) return i;
    return -1;
}

void TfrmPaperSelect::SetPaper(TPaperInfo* Given) {
    if (!Given || !FLibrary) return;
    // Works on a copy because the mapping may change the group name and the storing below turns
    // the paper for a moment; the caller's paper stays untouched.
    std::unique_ptr<TComponent> Copy = CopyComponent(Given);
    auto* Paper = dynamic_cast<TPaperInfo*>(Copy.get());
    if (!Paper) return;
    if (const int Mapped = MapToLibraryPaper(Paper); Mapped >= 0) {
        Copy = CopyComponent(FLibrary->GetPaper(Mapped));
        Paper = static_cast<TPaperInfo*>(Copy.get());
    }
    // Qt ignores unchecking the checked button of an exclusive group. For a landscape paper the
    // first call therefore changes nothing and the second switches both; for a portrait one the
    // first does the work.
    FPortrait->setChecked(!Paper->Landscape());
    FLandscape->setChecked(Paper->Landscape());
    ShowGenreOfPaper(Paper);
    int Row = FindRow(Paper->PaperName());
    // No row means the paper is added to the library, stored upright with its orientation put back
    // on the copy afterwards. The model must be rebuilt before the second lookup can find it.
    if (Row < 0) {
        const bool Landscape = Paper->Landscape();
        Paper->SetLandscape(false);
        FLibrary->StorePaper(Paper);
        Paper->SetLandscape(Landscape);
        FModel->Rebuild();
        ShowGenreOfPaper(Paper);
        Row = FindRow(Paper->PaperName());
    }
    if (Row >= 0) {
        FList->setCurrentItem(FList->topLevelItem(Row));
        FList->scrollToItem(FList->topLevelItem(Row));
    }
    Button("btnDelete")->show();
    UpdateButtons();
}

// A null document is remembered as well: the selection then stays as it is and accept asks no fit
// question.
void TfrmPaperSelect::SetLabelData(TLabelData* Document) {
    FDocument = Document;
    if (Document) SetPaper(dynamic_cast<TPaperInfo*>(Document->GetPaperInfo()));
}

// Const for the dialog, yet it writes the chosen orientation into the library's paper. Gives null
// when nothing is selected.
TPaperInfo* TfrmPaperSelect::GetSelectedPaper() const {
    const int Index = SelectedIndex();
    if (Index < 0 || Index >= FLibrary->GetCount()) return nullptr;
    TPaperInfo* Paper = FLibrary->GetPaper(Index);
    Paper->SetLandscape(FLandscape->isChecked());
    return Paper;
}

std::unique_ptr<TExPaperInfo> TfrmPaperSelect::GetSelectedExPaperInfo() const {
    const TPaperInfo* Paper = GetSelectedPaper();
    if (!Paper) return nullptr;
    auto Info = FLibrary->GetExtraPaperInfo("ExtraInfos", Paper->PaperName());
    // The type is checked before release, so an object of another type is still freed by Info.
    if (!dynamic_cast<TExPaperInfo*>(Info.get())) return nullptr;
    return std::unique_ptr<TExPaperInfo>(static_cast<TExPaperInfo*>(Info.release()));
}

std::unique_ptr<TImagePaperInfo> TfrmPaperSelect::GetSelectedImagePaperInfo() const {
    const TPaperInfo* Paper = GetSelectedPaper();
    if (!Paper) return nullptr;
    auto Info = FLibrary->GetExtraPaperInfo("PaperImages", Paper->PaperName());
    if (!dynamic_cast<TImagePaperInfo*>(Info.get())) return nullptr;
    return std::unique_ptr<TImagePaperInfo>(static_cast<TImagePaperInfo*>(Info.release()));
}

// ---- commands ----------------------------------------------------------------------------------------

void TfrmPaperSelect::Search(const std::string& Text) {
    // An empty text is not added to the history but still runs, with an empty search text.
    if (!Text.empty()) FSearchHistory->Add(Text);
    FSearchBox->clear();
    TStrings* Items = FSearchHistory->GetItems();
    for (int i = 0; i < Items->Count(); ++i) FSearchBox->addItem(U(Items->Strings(i)));
    // Clearing the box also removed the typed text, so it is put back; the box shows it as typed
    // while the filter uses the normalized form.
    FSearchBox->setCurrentText(U(Text));
    FSearch = NormalizePaperSearch(Text);
    UpdateFilters(false);
    // UpdateFilters has just restored the earlier maker and group, which would narrow the search,
    // so both go back to their first entry. A disabled box is an empty one.
    if (FMakers->isEnabled()) FMakers->setCurrentIndex(0);
    if (FGroups->isEnabled()) FGroups->setCurrentIndex(0);
    RefreshPaperList();
    if (FList->topLevelItemCount() > 0) FList->setCurrentItem(FList->topLevelItem(0));
}

void TfrmPaperSelect::DeleteSelectedPaper() {
    const auto Items = FList->selectedItems();
    if (Items.isEmpty()) return;
    if (!AppConfirm(
            FillPattern("「%s」を削除します。よろしいですか？", Items.front()->text(0).toStdString())))
        return;
    // Read before the refill, which deletes the row items and with them what Items points to.
    const QString Maker = FMakers->currentText(), Group = FGroups->currentText();
    const int Row = FList->indexOfTopLevelItem(Items.front());
    FLibrary->DeletePaper(Items.front()->data(0, Qt::UserRole).toInt());
    FModel->Rebuild();
    UpdateFilters(true);
    // If the maker still has an entry, the selection stays near the deleted row: deleting row 4 of
    // 5 leaves 4 rows and selects min(4, 3) = 3. If the maker has gone, the first row chosen by
    // UpdateFilters stays selected.
    if (const int m = FMakers->findText(Maker); m >= 0) {
        FMakers->setCurrentIndex(m);
        if (const int g = FGroups->findText(Group); g >= 0) FGroups->setCurrentIndex(g);
        RefreshPaperList();
        if (const int n = FList->topLevelItemCount(); n > 0)
            FList->setCurrentItem(FList->topLevelItem(std::min(Row, n - 1)));
    }
}

int TfrmPaperSelect::exec() {
    // QDialog's own exec returns as soon as the dialog is hidden, which EditPaper does while the
    // editor is open.
    return ExecUntilDone(this);
}

void TfrmPaperSelect::EditPaper(bool IsNew) {
    const TPaperInfo* Selected = GetSelectedPaper();
    if (!Selected) return;
    // The editor gets a clone, so cancelling leaves the library's paper unchanged.
    std::unique_ptr<TPaperInfo> Source = ClonePaper(Selected);
    const std::string OldName = Source->PaperName();
    TfrmEditPaper10 Wizard(this, &FForms);
    Wizard.Setup(Source.get(), FLibrary, IsNew);
    const bool Shown = isVisible();
    if (Shown) hide();
    const int Result = RunPaperDialog(&Wizard);
    // Shown again before the result is examined, so that cancelling also brings the dialog back.
    if (Shown) show();
    if (Result != QDialog::Accepted) return;
    TPaperInfo* Paper = Wizard.GetPaper();
    FLibrary->StorePaper(Paper);
    // A renamed paper was stored under its new name, so the old entry is removed. Its index is
    // looked up after StorePaper, since storing may have moved it.
    if (!IsNew && Paper->PaperName() != OldName)
        if (const int Old = FLibrary->IndexOfPaper(OldName); Old >= 0) FLibrary->DeletePaper(Old);
    FLibrary->SetExtraPaperInfo("ExtraInfos", Wizard.GetExPaperInfo());
    // Outside the advanced mode the images already stored are left alone.
    if (Wizard.AdvancedMode()) FLibrary->SetExtraPaperInfo("PaperImages", Wizard.GetImagePaperInfo());
    FModel->Rebuild();
    const std::string Name = Paper->PaperName();
    // Storing and deleting may have shifted the indices, so the paper is found again by name.
    const int Index = FLibrary->IndexOfPaper(Name);
    if (Index < 0) return;
    ShowGenreOfPaper(FLibrary->GetPaper(Index));
    if (const int Row = FindRow(Name); Row >= 0) {
        FList->setCurrentItem(FList->topLevelItem(Row));
        FList->scrollToItem(FList->topLevelItem(Row));
    }
}

// Reached from OK and from a double click on a row, so both go through the same checks. Without a
// selected paper the dialog stays open.
void TfrmPaperSelect::accept() {
    TPaperInfo* Paper = GetSelectedPaper();
    if (!Paper) return;
    if (FDocument && CheckFit) {
        auto* Current = dynamic_cast<TPaperInfo*>(FDocument->GetPaperInfo());
        const std::string Question =
            TPaperSelectRules::FitQuestion(Paper->GetFaceCount(), Current ? Current->GetFaceCount() : 0,
                                           [this](int i) { return FDocument->LabelHasObjects(i); });
        // Any answer but yes returns to the dialog before a setting or the history has been
        // touched.
        if (!Question.empty() && AppMessageBox(Question, {bkYes, bkNo}, 0, 1) != mrYes) return;
    }
    SeparatelyDesign = true;
    if (FDefault->isChecked()) {
        WriteSettingString(kSettingPaperName, Paper->PaperName());
        WriteSettingBool(kSettingDesign, true);
        WriteSettingBool(kSettingLandscape, Paper->Landscape());
    }
    // Feeds the recently used genre, which UpdateFilters fills from this history.
    FUsedPapers->Add(Paper->PaperName());
    QDialog::accept();
}

} // namespace pemtrix
