/*
 * Runs two modal dialogs, one for a label document's Japanese and English creator records and one
 * for the products of the database. The creator dialog loads both records into fields, stores the
 * edited fields when it closes and writes the records back after OK. The product dialog pairs one
 * set of fields with a grid; ShowCurrentRow commits the fields into row FCurrentRow, then reloads
 * them from the row selected in the grid, and every action that changes the rows ends in it. Rows
 * count from 1 in FRows and FCurrentRow but from 0 in the grid. FFilling mutes the grid's handlers
 * while code changes the grid.
 */
#include "ui/FProductInfo.h"

#include "document/ULabelData.h"
#include "document/UProductInfo.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

QString U(const char* Text) {
    return QString::fromUtf8(Text);
}

// A field drawn without a border, with a one-pixel line as wide as the field just below it.
QLineEdit* UnderlinedField(QWidget* Parent, QGridLayout* Grid, int Row, const char* Label, bool InputMethod) {
    auto* L = new QLabel(U(Label), Parent);
    auto* E = new QLineEdit(Parent);
    E->setFrame(false);
    // With the attribute off, no input method composes text here, so characters such as the digits
    // of a phone number go straight into the field.
    E->setAttribute(Qt::WA_InputMethodEnabled, InputMethod);
    // The buddy link is what makes the & shortcut in the label move the focus to the field.
    L->setBuddy(E);
    auto* Line = new QFrame(Parent);
    Line->setFrameShape(QFrame::HLine);
    Line->setFixedHeight(1);
    Line->setStyleSheet("background: black");
    auto* Box = new QVBoxLayout;
    Box->setSpacing(0);
    Box->addWidget(E);
    Box->addWidget(Line);
    Grid->addWidget(L, Row, 0);
    Grid->addLayout(Box, Row, 1);
    return E;
}

// The first index is the page (0 Japanese, 1 English), the second the item number passed to
// TCreatorRecords, so the order must follow the records. The letter after & must stay unique
// within a page, or Alt with that letter no longer goes straight to one field.
constexpr const char* kCreatorLabels[2][TCreatorRecords::ItemCount] = {
    {"会社名(&C)", "部署名(&S)", "TEL(&T)", "FAX(&F)", "〒(&Z)", "住所１(&A)", "住所２(&D)", "ﾎｰﾑﾍﾟｰｼﾞ(&H)",
     "自由項目１(&1)", "自由項目２(&2)", "自由項目３(&3)"},
    {"COMPANY(&C)", "SECTION(&S)", "TEL(&T)", "FAX(&F)", "ZIP(&Z)", "ADDRESS1(&A)", "ADDRESS2(&D)",
     "HOME PAGE(&H)", "FREE ITEM1(&1)", "FREE ITEM2(&2)", "FREE ITEM3(&3)"}};
// Used for page 0 only; the constructor turns the input method off for every field of the English
// page.
constexpr bool kCreatorInputMethod[TCreatorRecords::ItemCount] = {true, true,  false, false, false, true,
                                                                  true, false, true,  true,  true};
// This table and the two after it share the item numbers of TProductRows. Reordering one alone
// would put a wrong label, input mode or column heading on a field.
constexpr const char* kProductLabels[TProductRows::ItemCount] = {
    "ﾒｲﾝﾀｲﾄﾙ(&M)", "ｻﾌﾞﾀｲﾄﾙ(&S)",   "担当者(&T)",    "ｺﾋﾟｰﾗｲﾄ(&C)",   "ﾊﾞｰｼﾞｮﾝ(&V)",
    "日付(&D)",    "自由項目1(&F)", "自由項目2(&X)", "自由項目3(&Y)", "自由項目4(&Z)"};
constexpr bool kProductInputMethod[TProductRows::ItemCount] = {true,  true, true, false, false,
                                                               false, true, true, true,  true};
constexpr const char* kProductCaptions[TProductRows::ItemCount] = {
    "メインタイトル", "サブタイトル", "担当者",    "コピーライト", "バージョン",
    "日付",           "自由項目1",    "自由項目2", "自由項目3",    "自由項目4"};

// The grid's cells: selected $808000, others $E6E6E6 (Windows colour values), edges of $808080
// with the last column's and last row's outer edge in black, text 4 pixels from the left.
class TProductCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const bool Selected = Option.state & QStyle::State_Selected;
        const QRect R = Option.rect;
        // The Windows value $808000 holds blue in its high byte, so it splits into red 0x00, green
        // 0x80, blue 0x80 for QColor.
        P->fillRect(R, Selected ? QColor(0x00, 0x80, 0x80) : QColor(0xE6, 0xE6, 0xE6));
        P->setPen(QColor(0x80, 0x80, 0x80));
        // Each cell draws just its left and top edge, and the neighbours' edges close it. The last
        // column and last row have no such neighbour, which is why they get their outer edge
        // below.
        P->drawLine(R.topLeft(), R.bottomLeft());
        P->drawLine(R.topLeft(), R.topRight());
        P->setPen(Qt::black);
        if (Index.column() == Index.model()->columnCount() - 1) P->drawLine(R.topRight(), R.bottomRight());
        if (Index.row() == Index.model()->rowCount() - 1) P->drawLine(R.bottomLeft(), R.bottomRight());
        P->drawText(R.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    Index.data().toString());
    }
};

} // namespace

// ---- the creator dialog ------------------------------------------------------------------------------

TfrmField::TfrmField(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmField");
    setWindowTitle(U("クリエーター情報の設定"));
    auto* Main = new QVBoxLayout(this);
    FTabs = new QTabWidget(this);
    FTabs->setObjectName("PageControl1");
    for (int Page = 0; Page < 2; ++Page) {
        auto* W = new QWidget;
        W->setObjectName(Page == 0 ? "tabJapanese" : "tabEnglish");
        auto* G = new QGridLayout(W);
        for (int i = 0; i < TCreatorRecords::ItemCount; ++i) {
            // TEL (item 2), for example, has the input method off on both pages, while the company
            // name (item 0) has it on page 0 only.
            FFields[Page][i] =
                UnderlinedField(W, G, i, kCreatorLabels[Page][i], Page == 0 && kCreatorInputMethod[i]);
            FFields[Page][i]->setObjectName(QString("edt%1_%2").arg(Page).arg(i));
        }
        FTabs->addTab(W, U(Page == 0 ? "日本語" : "英語"));
    }
    Main->addWidget(FTabs);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Cancel)->setText(U("キャンセル"));
    // QDialog::accept ends in the overridden done, which stores the edits. Cancel goes through the
    // overridden reject, which may ask first.
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TfrmField::reject);
    Main->addWidget(Buttons);
}

void TfrmField::SetInfos(TProductInfo*, TProductInfo* Japanese, TProductInfo* English) {
    FRecords.SetInfos(Japanese, English);
    for (int Page = 0; Page < 2; ++Page)
        for (int i = 0; i < TCreatorRecords::ItemCount; ++i) {
            FFields[Page][i]->setText(QString::fromStdString(FRecords.Field(Page, i)));
            // The flags must start clear: they decide later which fields are stored and whether
            // Cancel asks its question.
            FFields[Page][i]->setModified(false);
        }
}

void TfrmField::GetInfos(TProductInfo*, TProductInfo* Japanese, TProductInfo* English) {
    // After exec the edits are already stored by done and the flags are clear, so this finds
    // nothing new; it picks up edits made when the dialog has not been closed through done.
    StoreModified();
    FRecords.GetInfos(Japanese, English, ProductDB());
}

// The flag follows editing, not a comparison of texts: a field whose old text was typed in again
// still counts as modified.
bool TfrmField::AnyModified() const {
    for (const auto& Page : FFields)
        for (QLineEdit* E : Page)
            if (E->isModified()) return true;
    return false;
}

// Only edited fields are written, so an untouched item keeps the text its record already had.
// Clearing the flag makes a second call do nothing for that field.
void TfrmField::StoreModified() {
    for (int Page = 0; Page < 2; ++Page)
        for (int i = 0; i < TCreatorRecords::ItemCount; ++i)
            if (FFields[Page][i]->isModified()) {
                FRecords.StoreField(Page, i, FFields[Page][i]->text().toStdString());
                FFields[Page][i]->setModified(false);
            }
}

void TfrmField::reject() {
    // Esc and the window's close button arrive here as well as Cancel. Answering no to the
    // question leaves the dialog open with its edits.
    if (AnyModified() && !AppConfirm("変更がすべて無効になりますがよろしいですか？")) return;
    QDialog::reject();
}

void TfrmField::done(int Result) {
    // This runs for Cancel too, but then the edits reach only FRecords; EditCreatorInfo returns
    // before GetInfos, so the document's records stay as they were.
    StoreModified();
    QDialog::done(Result);
}

// ---- the product dialog ------------------------------------------------------------------------------

TfrmProduct::TfrmProduct(QWidget* Parent) : QDialog(Parent), FRows(ProductDB()) {
    setObjectName("frmProduct");
    setWindowTitle(U("プロダクト情報の設定"));
    auto* Main = new QVBoxLayout(this);
    auto* Fields = new QGridLayout;
    for (int i = 0; i < TProductRows::ItemCount; ++i) {
        FFields[i] = UnderlinedField(this, Fields, i, kProductLabels[i], kProductInputMethod[i]);
        FFields[i]->setObjectName(QString("edtProduct%1").arg(i));
    }
    Main->addLayout(Fields);
    FGrid = new QTableWidget(this);
    FGrid->setObjectName("StringGrid1");
    FGrid->setColumnCount(TProductRows::ItemCount);
    QStringList Heads;
    for (const char* C : kProductCaptions) Heads << U(C);
    FGrid->setHorizontalHeaderLabels(Heads);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only because edits go through the fields above, whose modified flags drive
    // the commit.
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->horizontalHeader()->setSectionsMovable(false);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FGrid->verticalHeader()->setSectionsMovable(true);
    // The table does not take ownership of a delegate; the parent given here is what deletes it.
    FGrid->setItemDelegate(new TProductCellDelegate(FGrid));
    // A row picked by the user commits the old row's fields and loads the new one. Changes made by
    // code are skipped, since the callers run ShowCurrentRow themselves once the grid is complete.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (!FFilling) ShowCurrentRow();
    });
    connect(FGrid->verticalHeader(), &QHeaderView::sectionMoved, this, [this](int Logical, int From, int To) {
        if (FFilling) return;
        // The header only reports the drag: the rows are rebuilt from the database after the move.
        FFilling = true;
        // Moving the section back keeps the header's visual order equal to the row order, which
        // the row arithmetic relies on. This move emits sectionMoved again, so FFilling must be
        // set around it.
        FGrid->verticalHeader()->moveSection(To, From);
        FFilling = false;
        (void)Logical;
        // Header positions count from 0: dragging the first row to the third place arrives as 0
        // and 2 and calls MoveRow(1, 3).
        MoveRow(From + 1, To + 1);
    });
    Main->addWidget(FGrid, 1);
    auto* Buttons = new QHBoxLayout;
    for (auto [Name, Caption, Slot] : {std::tuple{"btnAdd", "追加", &TfrmProduct::AddProduct},
                                       {"btnCopy", "複写", &TfrmProduct::CopyProduct},
                                       {"btnDelete", "削除", &TfrmProduct::DeleteProduct},
                                       {"btnClose", "閉じる", &TfrmProduct::CloseDialog}}) {
        auto* B = new QPushButton(U(Caption), this);
        B->setObjectName(Name);
        // An auto-default button would take Enter while focused. With this off, Enter reaches
        // keyPressEvent and closes through the question instead.
        B->setAutoDefault(false);
        connect(B, &QPushButton::clicked, this, Slot);
        Buttons->addWidget(B);
    }
    Main->addLayout(Buttons);
}

void TfrmProduct::SetProduct(TProductInfo* Document) {
    ShowProducts(FRows.RowOf(Document));
}

void TfrmProduct::GetProduct(TProductInfo* Document) {
    // Commits edits still in the fields and leaves FCurrentRow on the selected row, which is the
    // one copied to the document next.
    ShowCurrentRow();
    FRows.Get(FCurrentRow, Document);
}

void TfrmProduct::FillGrid() {
    // Changing the row count can move the current cell, and the handler would then commit and load
    // from a half-filled grid. The flag is simply cleared at the end, not restored, so do not call
    // this from another section that relies on FFilling.
    FFilling = true;
    const int N = FRows.Count();
    FGrid->setRowCount(N);
    for (int Row = 1; Row <= N; ++Row) {
        const TProductRows::TFields F = FRows.Fields(Row);
        for (int c = 0; c < TProductRows::ItemCount; ++c) {
            auto* Item = FGrid->item(Row - 1, c);
            // Existing cells are reused and only missing ones created; the table owns them after
            // setItem.
            if (!Item) FGrid->setItem(Row - 1, c, Item = new QTableWidgetItem);
            Item->setText(QString::fromStdString(F[c]));
        }
        FGrid->setVerticalHeaderItem(Row - 1, new QTableWidgetItem(QString::number(Row)));
    }
    FFilling = false;
}

void TfrmProduct::SelectRow(int Row) {
    FFilling = true;
    FGrid->setCurrentCell(Row - 1, 0);
    FGrid->selectRow(Row - 1);
    FFilling = false;
}

void TfrmProduct::ShowProducts(int Row) {
    // Must come before the grid is filled, because row 1 is the fallback selection just below.
    FRows.EnsureProduct();
    FillGrid();
    // A row out of range becomes the first: with 3 products, 5 turns into 1, and so does 0.
    // FCurrentRow is set before ShowCurrentRow because that method commits into it.
    FCurrentRow = Row >= 1 && Row <= FRows.Count() ? Row : 1;
    SelectRow(FCurrentRow);
    ShowCurrentRow();
}

// If FCurrentRow is 2 and the user clicks the fourth row, the field texts and flags go to row 2,
// the fields then show row 4 and FCurrentRow becomes 4. The commit must come first, since loading
// overwrites the texts.
void TfrmProduct::ShowCurrentRow() {
    TProductRows::TFields Texts;
    TProductRows::TModified Modified{};
    for (int i = 0; i < TProductRows::ItemCount; ++i) {
        Texts[i] = FFields[i]->text().toStdString();
        Modified[i] = FFields[i]->isModified();
    }
    if (FRows.Commit(FCurrentRow, Texts, Modified)) {
        // The selection is noted before the refill and set again after it, so the load below still
        // reads the row the user chose.
        const int Selected = FGrid->currentRow() + 1;
        FillGrid();
        SelectRow(Selected);
    }
    const int Selected = FGrid->currentRow() + 1;
    const TProductRows::TFields F = FRows.Fields(Selected);
    for (int i = 0; i < TProductRows::ItemCount; ++i) {
        FFields[i]->setText(QString::fromStdString(F[i]));
        FFields[i]->setModified(false);
    }
    FCurrentRow = Selected;
}

void TfrmProduct::AddProduct() {
    if (!AppConfirm("新しいプロダクト情報を最後尾に追加します。")) return;
    // Commits pending edits before the list grows and clears the modified flags, so that the
    // second call carries no edits and moves on to the new row.
    ShowCurrentRow();
    const int Row = FRows.Add();
    FillGrid();
    SelectRow(Row);
    ShowCurrentRow();
}

void TfrmProduct::CopyProduct() {
    if (!AppConfirm("選択中のプロダクト情報を最後尾に追加複写します。")) return;
    // Committing first lets the copy include text just typed, and leaves FCurrentRow on the
    // selected row that Copy is given.
    ShowCurrentRow();
    const int Row = FRows.Copy(FCurrentRow);
    FillGrid();
    SelectRow(Row);
    ShowCurrentRow();
}

void TfrmProduct::DeleteProduct() {
    if (!AppConfirm("このプロダクト情報を削除してよろしいですか？")) return;
    // Delete answers the row to select afterwards. Unlike adding and copying, nothing is committed
    // first.
    const int Row = FRows.Delete(FGrid->currentRow() + 1);
    // The deleted product's fields are dropped, never committed into another product.
    FCurrentRow = -1;
    FillGrid();
    SelectRow(Row);
    ShowCurrentRow();
}

void TfrmProduct::MoveRow(int From, int To) {
    // A row dropped where it started ends here without a question.
    if (From == To) return;
    // The commit must precede the move, because FCurrentRow is a number in the old order. A
    // refusal below therefore still leaves the edits committed.
    ShowCurrentRow();
    // "%sを%d番目に移動します。" with the name and the row.
    if (!AppConfirm(FillPattern("%sを" + std::to_string(To) + "番目に移動します。", FRows.MoveName(From))))
        return;
    FRows.Move(From, To);
    // The old number may stand for a different product after the move, and the edits are already
    // stored.
    FCurrentRow = -1;
    FillGrid();
    SelectRow(To);
    ShowCurrentRow();
}

void TfrmProduct::CloseDialog() {
    const TModalResult R = AppMessageBox("ﾗﾍﾞﾙ上のﾌﾟﾛﾀﾞｸﾄ項目を更新します", {bkYes, bkNo, bkCancel}, 0, 2);
    // Cancel falls through and leaves the dialog open; otherwise exec returns mrYes or mrNo.
    if (R == mrYes || R == mrNo) done(R);
}

void TfrmProduct::reject() {
    // QDialog::reject is not called, so Esc and the window's close button cannot bypass the
    // question.
    CloseDialog();
}

void TfrmProduct::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter || Event->key() == Qt::Key_Escape) {
        Event->accept();
        CloseDialog();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---- the layout editor's commands --------------------------------------------------------------------

bool EditCreatorInfo(QWidget* Owner, TLabelData* Document) {
    if (!Document) return false;
    TfrmField Dialog(Owner);
    Dialog.SetInfos(Document->ProductInfo(), Document->CreatorInfoJ(), Document->CreatorInfoE());
    if (Dialog.exec() != QDialog::Accepted) return false;
    Dialog.GetInfos(Document->ProductInfo(), Document->CreatorInfoJ(), Document->CreatorInfoE());
    // Set after every OK, even when no field was edited.
    Document->SetModified(true);
    return true;
}

int EditProductInfo(QWidget* Owner, TLabelData* Document) {
    if (!Document) return mrCancel;
    TfrmProduct Dialog(Owner);
    Dialog.SetProduct(Document->ProductInfo());
    const int R = Dialog.exec();
    if (R != mrYes && R != mrNo) return mrCancel;
    // The product is taken for No as well as Yes; the two differ only in the result handed to the
    // caller.
    Dialog.GetProduct(Document->ProductInfo());
    Document->SetModified(true);
    return R;
}

} // namespace pemtrix
