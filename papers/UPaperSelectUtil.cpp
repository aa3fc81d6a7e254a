/*
 * Keeps a flat list of items drawn from a paper library and answers what a paper chooser needs:
 * each paper's genre, the makers and groups to offer, and whether a paper passes the filter.
 * Rebuild fills the items and AssignGenres then sets their genres from the group lines, so a
 * change in the library shows only after another Rebuild. The maker and group lists are computed
 * from the items on each call. Searching compares normalized text, and each item keeps its
 * normalized name once it has been made.
 */
#include "papers/UPaperSelectUtil.h"

#include "document/UStringUtil.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPapers.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pemtrix {

namespace {

bool SameText(const std::string& A, const std::string& B) {
    return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

// A linear scan that converts both strings at each step, which is why AllOf filters out repeated
// values before calling it.
bool ContainsText(const std::vector<std::string>& List, const std::string& Text) {
    return std::any_of(List.begin(), List.end(), [&](const std::string& S) { return SameText(S, Text); });
}

std::vector<std::string> Lines(TStrings* List) {
    std::vector<std::string> Out;
    if (List)
        for (int i = 0; i < List->Count(); ++i) Out.push_back(List->Strings(i));
    return Out;
}

} // namespace

TPapersUI::TPapersUI(TPapers* Library) : FLibrary(Library) {
    Rebuild();
}

// Items keep their present genres; the new numbers reach them at the next SetGenreInfo or Rebuild.
void TPapersUI::SetGenreNumbers(int UserGenre, int DefaultGenre) {
    FUserGenre = UserGenre;
    FDefaultGenre = DefaultGenre;
}

void TPapersUI::SetGenreInfo(const std::vector<std::string>& GenreNames,
                             const std::vector<std::string>& GroupGenres) {
    FGenreNames = GenreNames;
    FGroupGenres = GroupGenres;
    AssignGenres();
}

// Items are made anew, so genres set by SetGenreOfPapers and the kept search names are lost.
// Without a library the list stays empty.
void TPapersUI::Rebuild() {
    FItems.clear();
    if (!FLibrary) return;
    auto* V2 = dynamic_cast<TPapersV2*>(FLibrary);
    for (int i = 0; i < FLibrary->GetCount(); ++i) {
        const TPaperInfo* Paper = FLibrary->GetPaper(i);
        TPaperInfoUI Item;
        Item.PaperIndex = i;
        Item.PaperName = Paper->PaperName();
        Item.GroupName = Paper->GroupName();
        Item.IsUserPaper = !Paper->ReadOnly();
        Item.Genre = Item.IsUserPaper ? FUserGenre : FDefaultGenre;
        if (V2)
            if (auto Extra = V2->GetExtraPaperInfo("ExtraInfos", Item.PaperName))
                if (auto* Ex = dynamic_cast<TExPaperInfo*>(Extra.get())) {
                    Item.Company = Ex->Company;
                    Item.Purpose = Ex->Purpose;
                }
        // The caption stands in for a missing value, so papers without a maker form one entry in
        // the maker list that PaperShown can match like any other.
        if (Item.Company.empty()) Item.Company = kUnsetCaption;
        if (Item.Purpose.empty()) Item.Purpose = kUnsetCaption;
        FItems.push_back(std::move(Item));
    }
    AssignGenres();
}

void TPapersUI::AssignGenres() {
    // Many papers share a group: each group's genre is looked up once.
    std::unordered_map<std::string, int> Known;
    for (TPaperInfoUI& Item : FItems) {
        if (Item.IsUserPaper) {
            Item.Genre = FUserGenre;
            continue;
        }
        auto It = Known.find(Item.GroupName);
        if (It == Known.end()) It = Known.emplace(Item.GroupName, GenreOfGroup(Item.GroupName)).first;
        Item.Genre = It->second;
    }
}

// Groups match without regard to case, captions exactly. With genres A, B, C the line "x=C" gives
// 2 for group "X". An unlisted group or an empty caption gives the default genre; an unknown
// caption gives -1, which is no position in the genre names.
int TPapersUI::GenreOfGroup(const std::string& Group) const {
    for (const std::string& Line : FGroupGenres) {
        const size_t Eq = Line.find('=');
        if (Eq == std::string::npos || !SameText(Line.substr(0, Eq), Group)) continue;
        const std::string Caption = Line.substr(Eq + 1);
        if (Caption.empty()) break;
        const auto It = std::find(FGenreNames.begin(), FGenreNames.end(), Caption);
        return It == FGenreNames.end() ? -1 : static_cast<int>(It - FGenreNames.begin());
    }
    return FDefaultGenre;
}

// Overrides the genre of user papers too, and lasts until AssignGenres runs again.
void TPapersUI::SetGenreOfPapers(const std::vector<std::string>& Names, int Genre) {
    for (TPaperInfoUI& Item : FItems)
        if (ContainsText(Names, Item.PaperName)) Item.Genre = Genre;
}

std::vector<std::string> TPapersUI::AllOf(bool Makers, const std::string& First) const {
    std::vector<std::string> Out;
    // The library's own lists come first and set the order; values found only on items follow in
    // item order.
    if (auto* V2 = dynamic_cast<TPapersV2*>(FLibrary))
        Out = Lines(Makers ? V2->GetCompanyList() : V2->GetGroupList());
    // A value met before is in the list already, or one equal to it without regard to case.
    std::unordered_set<std::string> Met;
    for (const TPaperInfoUI& Item : FItems) {
        const std::string& Value = Makers ? Item.Company : Item.GroupName;
        if (!Met.insert(Value).second) continue;
        if (!ContainsText(Out, Value)) Out.push_back(Value);
    }
    if (!First.empty()) Out.insert(Out.begin(), First);
    return Out;
}

// Collects the exact spellings used in the genre, then puts them in the order of AllOf. Exact
// spelling matters because PaperShown compares maker and group exactly.
std::vector<std::string> TPapersUI::OfGenre(bool Makers, const std::string& First, int Genre) const {
    std::vector<std::string> Collected;
    for (const TPaperInfoUI& Item : FItems) {
        if (Item.Genre != Genre) continue;
        const std::string& Value = Makers ? Item.Company : Item.GroupName;
        if (std::find(Collected.begin(), Collected.end(), Value) == Collected.end())
            Collected.push_back(Value);
    }
    std::vector<std::string> Out;
    for (const std::string& Value : AllOf(Makers, "")) {
        const auto It = std::find(Collected.begin(), Collected.end(), Value);
        if (It == Collected.end()) continue;
        Out.push_back(*It);
        // Taking the value out keeps it from being listed twice and leaves in Collected only what
        // AllOf lacks.
        Collected.erase(It);
    }
    // What remains differs from an AllOf entry only in case: if that list has "ABC" and an item
    // "abc", "abc" is added here.
    Out.insert(Out.end(), Collected.begin(), Collected.end());
    if (!First.empty()) Out.insert(Out.begin(), First);
    return Out;
}

std::vector<std::string> TPapersUI::GetMakers(const std::string& First) const {
    return AllOf(true, First);
}
std::vector<std::string> TPapersUI::GetGroups(const std::string& First) const {
    return AllOf(false, First);
}
std::vector<std::string> TPapersUI::GetMakersOfGenre(const std::string& First, int Genre) const {
    return OfGenre(true, First, Genre);
}
std::vector<std::string> TPapersUI::GetGroupsOfGenre(const std::string& First, int Genre) const {
    return OfGenre(false, First, Genre);
}

std::string NormalizePaperSearch(const std::string& Text) {
    return StrHiraToKata(StrHanToZen(QString::fromStdString(Text).toUpper().toStdString()));
}

namespace {
// SearchKeys is a flat list of pairs, a key at an even index and its substitute after it. With
// keys "K", "V" a search for "K" also finds names containing "V". The substitute is used as it
// stands, so it must already be in normalized form.
bool NormalizedNameMatches(const std::string& NormalizedSearch, const std::string& Name,
                           const std::vector<std::string>& SearchKeys) {
    if (!NormalizedSearch.empty() && Name.find(NormalizedSearch) != std::string::npos) return true;
    for (size_t i = 0; i < SearchKeys.size(); ++i) {
        if (!SameText(SearchKeys[i], NormalizedSearch)) continue;
        // The first equal entry decides: a hit on a substitute, or on a last key without a
        // partner, ends the search without a match.
        if (i % 2 != 0 || i + 1 >= SearchKeys.size()) return false;
        const std::string& Other = SearchKeys[i + 1];
        return !Other.empty() && Name.find(Other) != std::string::npos;
    }
    return false;
}
} // namespace

bool PaperNameMatches(const std::string& NormalizedSearch, const std::string& PaperName,
                      const std::vector<std::string>& SearchKeys) {
    return NormalizedNameMatches(NormalizedSearch, NormalizePaperSearch(PaperName), SearchKeys);
}

// Index 0 or an empty text switches off the maker or group condition. The search text counts only
// while Genre is 0, and must come already normalized.
bool PaperShown(const TPaperInfoUI& Item, const TPaperFilter& F) {
    if (F.Genre != 0 && Item.Genre != F.Genre) return false;
    if (F.MakerIndex != 0 && !F.MakerText.empty() && Item.Company != F.MakerText) return false;
    if (F.GroupIndex != 0 && !F.GroupText.empty() && Item.GroupName != F.GroupText) return false;
    if (F.Genre != 0 || F.Search.empty()) return true;
    // Made on first need and kept in the item, so that repeated filtering does not normalize each
    // name again.
    if (!Item.SearchNameMade) {
        Item.SearchName = NormalizePaperSearch(Item.PaperName);
        Item.SearchNameMade = true;
    }
    return NormalizedNameMatches(F.Search, Item.SearchName, F.SearchKeys);
}

} // namespace pemtrix
