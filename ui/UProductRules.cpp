/*
 * Edits creator and product records as single lines of text per item. TCreatorRecords works on two
 * records of its own, filled by SetInfos and written back by GetInfos, so edits reach the document
 * only then. TProductRows keeps no rows: each call reads or writes the database, with rows counted
 * from 1 and database indexes from 0. Its methods that look up or delete a row make sure that at
 * least one product remains.
 */
#include "ui/UProductRules.h"

#include "document/UProductInfo.h"

#include <algorithm>
#include <vector>

namespace pemtrix {

std::string FirstInfoLine(const TProductInfo* Record, int Item) {
    // A missing record or item reads as empty text, so callers need no check of their own.
    if (!Record || Item < 0 || Item >= Record->Items()->Count()) return {};
    TStrings* Info = Record->Items()->Items(Item)->Info();
    return Info->Count() > 0 ? Info->Strings(0) : std::string();
}

void SetInfoText(TProductInfo* Record, int Item, const std::string& Text) {
    // The item list grows until Item exists: storing item 3 in an empty record creates items 0 to
    // 3. The new text replaces all lines of the item, and an empty text leaves it with none.
    if (!Record || Item < 0) return;
    while (Record->Items()->Count() <= Item) Record->Items()->Add();
    TStrings* Info = Record->Items()->Items(Item)->Info();
    Info->Clear();
    if (!Text.empty()) Info->Add(Text);
}

// ---- creator records -------------------------------------------------------------------------------

TCreatorRecords::TCreatorRecords() {
    for (auto& R : FRecords) {
        R = std::make_unique<TProductInfo>(nullptr);
        R->MakeCreatorCaptions();
    }
}

TCreatorRecords::~TCreatorRecords() = default;

void TCreatorRecords::SetInfos(const TProductInfo* Japanese, const TProductInfo* English) {
    const TProductInfo* From[2] = {Japanese, English};
    for (int Page = 0; Page < 2; ++Page) {
        // A null source leaves that page's record as it was. The captions are made again
        // afterwards, whatever the source brought with it.
        if (From[Page]) FRecords[Page]->Assign(const_cast<TProductInfo*>(From[Page]));
        FRecords[Page]->MakeCreatorCaptions();
    }
}

std::string TCreatorRecords::Field(int Page, int Item) const {
    // The mask keeps the index inside the two records: page 0 is Japanese, page 1 English, and 2
    // wraps to 0.
    return FirstInfoLine(FRecords[Page & 1].get(), Item);
}

void TCreatorRecords::StoreField(int Page, int Item, const std::string& Text) {
    SetInfoText(FRecords[Page & 1].get(), Item, Text);
}

void TCreatorRecords::GetInfos(TProductInfo* Japanese, TProductInfo* English, TProductDB& DB) {
    TProductInfo* To[2] = {Japanese, English};
    for (int Page = 0; Page < 2; ++Page) {
        // A null target is passed over, but its page is still saved when the database is open.
        if (To[Page]) To[Page]->Assign(FRecords[Page].get());
        if (DB.IsOpen()) DB.SaveInfo(FRecords[Page].get());
    }
}

// ---- product rows ------------------------------------------------------------------------------------

void TProductRows::EnsureProduct() {
    if (FDB.GetProductCount() > 0) return;
    TProductInfo Empty(nullptr);
    FDB.SaveInfo(&Empty);
}

int TProductRows::Count() const {
    return FDB.GetProductCount();
}

int TProductRows::RowOf(TProductInfo* Document) {
    int Index = FDB.IndexOfProduct(Document);
    // A product the database does not know is saved first, so that the document's own product gets
    // a row.
    if (Index < 0 && Document) {
        FDB.SaveInfo(Document);
        Index = FDB.IndexOfProduct(Document);
    }
    EnsureProduct();
    // Index 0 is row 1. Row 1 is also the fallback, and EnsureProduct has just made sure that it
    // exists.
    return Index >= 0 && Index < Count() ? Index + 1 : 1;
}

TProductRows::TFields TProductRows::Fields(int Row) const {
    TFields Out;
    if (Row < 1 || Row > Count()) return Out;
    TProductInfo R(nullptr);
    FDB.GetProduct(Row - 1, &R);
    for (int i = 0; i < ItemCount; ++i) Out[i] = FirstInfoLine(&R, i);
    return Out;
}

bool TProductRows::Commit(int Row, const TFields& Texts, const TModified& Modified) {
    if (Row < 1 || Row > Count()) return false;
    TProductInfo R(nullptr);
    FDB.GetProduct(Row - 1, &R);
    bool Changed = false;
    for (int i = 0; i < ItemCount; ++i)
        if (Modified[i] && Texts[i] != FirstInfoLine(&R, i)) {
            // Only fields that were edited and differ are written, because SetInfoText would cut
            // an item of several lines down to the one line shown.
            SetInfoText(&R, i, Texts[i]);
            Changed = true;
        }
    if (Changed) FDB.SaveInfo(&R);
    return Changed;
}

int TProductRows::Add() {
    TProductInfo Empty(nullptr);
    FDB.SaveInfo(&Empty);
    // Relies on a new record being placed last, so the count is its row.
    return Count();
}

int TProductRows::Copy(int Row) {
    if (Row < 1 || Row > Count()) return Add();
    TProductInfo Source(nullptr), Copy(nullptr);
    FDB.GetProduct(Row - 1, &Source);
    // Only the items are taken over, not the whole record, so that the copy is saved as a row of
    // its own and not over the source.
    Copy.SetItems(Source.Items());
    FDB.SaveInfo(&Copy);
    return Count();
}

int TProductRows::Delete(int Row) {
    if (Row >= 1 && Row <= Count()) {
        TProductInfo R(nullptr);
        FDB.GetProduct(Row - 1, &R);
        FDB.DeleteInfo(&R);
    }
    EnsureProduct();
    // Gives the row to select next: deleting row 5 of 5 gives 4, and deleting row 2 gives 2, now
    // the following product. EnsureProduct must come first, since clamp needs an upper limit of at
    // least 1.
    return std::clamp(Row, 1, Count());
}

void TProductRows::Move(int From, int To) {
    const int N = Count();
    if (From < 1 || From > N || To < 1 || To > N || From == To) return;
    // Every product from the first row concerned on is read, deleted and written again in the new
    // order: records are written by identity, so each keeps its own and a document's link holds.
    const int First = std::min(From, To) - 1;
    std::vector<std::unique_ptr<TProductInfo>> Records;
    for (int i = First; i < N; ++i) {
        Records.push_back(std::make_unique<TProductInfo>(nullptr));
        FDB.GetProduct(i, Records.back().get());
    }
    // Positions in Records are relative to First. Moving row 4 to row 2 gives First 1, so the
    // record is taken from position 2 and inserted at 0.
    auto Moved = std::move(Records[size_t(From - 1 - First)]);
    Records.erase(Records.begin() + (From - 1 - First));
    Records.insert(Records.begin() + (To - 1 - First), std::move(Moved));
    // All records go out before the first is saved again; the new order comes from the order of
    // these saves.
    for (const auto& R : Records) FDB.DeleteInfo(R.get());
    for (const auto& R : Records) FDB.SaveInfo(R.get());
}

std::string TProductRows::MoveName(int Row) const {
    // The name is the first item's text in brackets, or the row number when that text is empty.
    const std::string Title = Fields(Row)[0];
    if (!Title.empty()) return "「" + Title + "」";
    return std::to_string(Row) + "番目のプロダクト情報";
}

void TProductRows::Get(int Row, TProductInfo* Document) const {
    if (!Document || Row < 1 || Row > Count()) return;
    FDB.GetProduct(Row - 1, Document);
}

} // namespace pemtrix
