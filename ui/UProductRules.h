// The rules of the creator and product dialogs that need no window: the creator records being
// edited with their fields, and the product list of the database with the rows the dialog shows
// (row = product index + 1), the commit of edited fields, adding, copying, deleting and moving.
#pragma once
#include <array>
#include <memory>
#include <string>

namespace pemtrix {

class TProductDB;
class TProductInfo;

// A field's text: the first line of the item's value, empty when the item has none.
std::string FirstInfoLine(const TProductInfo* Record, int Item);
// Item := exactly Text as its only line (no line for an empty text).
void SetInfoText(TProductInfo* Record, int Item, const std::string& Text);

class TCreatorRecords {
public:
    static constexpr int ItemCount = 11;
    TCreatorRecords();
    ~TCreatorRecords();
    // Copies of the two records (page 0 Japanese, 1 English).
    void SetInfos(const TProductInfo* Japanese, const TProductInfo* English);
    std::string Field(int Page, int Item) const;
    void StoreField(int Page, int Item, const std::string& Text);
    // The working copies into the records, and both into the database (by identity).
    void GetInfos(TProductInfo* Japanese, TProductInfo* English, TProductDB& DB);

private:
    std::unique_ptr<TProductInfo> FRecords[2];
};

class TProductRows {
public:
    static constexpr int ItemCount = 10;
    using TFields = std::array<std::string, ItemCount>;
    using TModified = std::array<bool, ItemCount>;

    explicit TProductRows(TProductDB& DB) : FDB(DB) {}
    // The database never lacks a product: an empty one is added when it has none.
    void EnsureProduct();
    int Count() const;
    // The row of the document's record, which is added to the database when it is not there.
    int RowOf(TProductInfo* Document);
    TFields Fields(int Row) const;
    // Every modified field whose text differs from its item's first line replaces the value;
    // true when the product changed (it is then written back). Nothing for a row that is no product.
    bool Commit(int Row, const TFields& Texts, const TModified& Modified);
    // A new empty product at the end; its row.
    int Add();
    // A copy of the row's items at the end under a new identity; its row.
    int Copy(int Row);
    // Deletes the row's product (an empty one is added when none is left); the row to select.
    int Delete(int Row);
    // The row's product goes to row To, the others close up; every identity is kept.
    void Move(int From, int To);
    // "「main title」", or "%d番目のプロダクト情報" with the row when the title is empty.
    std::string MoveName(int Row) const;
    // The product of the row into the document's record.
    void Get(int Row, TProductInfo* Document) const;

private:
    TProductDB& FDB;
};

} // namespace pemtrix
