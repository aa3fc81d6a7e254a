// The creator dialog "クリエーター情報の設定" (the Japanese and English creator records of the
// document) and the product dialog "プロダクト情報の設定" (the products of the database, one of them
// the document's). The layout editor runs both from its "編集" menu.
#pragma once
#include "ui/UProductRules.h"

#include <QDialog>

#include <array>
#include <memory>

class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace pemtrix {

class TLabelData;
class TProductInfo;

class TfrmField : public QDialog {
public:
    explicit TfrmField(QWidget* Parent = nullptr);
    // Fills the fields from copies of the two creator records (the product record is not used).
    void SetInfos(TProductInfo* Product, TProductInfo* Japanese, TProductInfo* English);
    // After OK: the edited copies into the records and the database.
    void GetInfos(TProductInfo* Product, TProductInfo* Japanese, TProductInfo* English);
    QLineEdit* Field(int Page, int Item) const { return FFields[Page][Item]; }
    QTabWidget* Tabs() const { return FTabs; }

    void done(int Result) override;
    void reject() override;

private:
    void StoreModified();
    bool AnyModified() const;

    QTabWidget* FTabs = nullptr;
    std::array<std::array<QLineEdit*, TCreatorRecords::ItemCount>, 2> FFields{};
    TCreatorRecords FRecords;
};

class TfrmProduct : public QDialog {
public:
    explicit TfrmProduct(QWidget* Parent = nullptr);
    // Shows every product of the database, the document's selected (added when missing).
    void SetProduct(TProductInfo* Document);
    // After Yes or No: the fields committed, the selected product into the document's record.
    void GetProduct(TProductInfo* Document);
    QLineEdit* Field(int Item) const { return FFields[Item]; }
    QTableWidget* Grid() const { return FGrid; }
    int CurrentProductRow() const { return FCurrentRow; }
    TProductRows& Rows() { return FRows; }

    void AddProduct();
    void CopyProduct();
    void DeleteProduct();
    // Dragging grid row From (1-based) to row To, after the question.
    void MoveRow(int From, int To);
    // "閉じる": the question with Yes, No and Cancel; Yes or No closes with that result.
    void CloseDialog();
    // Commits the fields into the product shown, then shows the selected row's product.
    void ShowCurrentRow();

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void ShowProducts(int Row);
    void FillGrid();
    void SelectRow(int Row);

    QTableWidget* FGrid = nullptr;
    std::array<QLineEdit*, TProductRows::ItemCount> FFields{};
    TProductRows FRows;
    int FCurrentRow = -1;
    bool FFilling = false;
};

// What the layout editor's commands run: the creator dialog on the document's records (true after
// OK, when the field texts are to be refilled), and the product dialog (its result: mrYes refill
// the labels' product fields, mrNo take the product only, mrCancel nothing taken).
bool EditCreatorInfo(QWidget* Owner, TLabelData* Document);
int EditProductInfo(QWidget* Owner, TLabelData* Document);

} // namespace pemtrix
