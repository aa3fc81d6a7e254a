// The model behind the paper selection dialog: one plain record per paper of the library with its
// maker, group, purpose and genre, the maker and group lists the dialog offers, the four tests that
// decide which papers its list shows, and the normalised search text.
#pragma once
#include <string>
#include <vector>

namespace pemtrix {

class TPapers;
class TStrings;

// The caption of a maker or purpose a paper does not name.
constexpr const char* kUnsetCaption = "未設定";

struct TPaperInfoUI {
    std::string PaperName;
    // The name as NormalizePaperSearch gives it, made at the first search that needs it.
    mutable std::string SearchName;
    mutable bool SearchNameMade = false;
    std::string Company;   // maker, from the paper's "ExtraInfos"; "未設定" when empty or absent
    std::string GroupName; // the paper's use
    std::string Purpose;   // from "ExtraInfos"; "未設定" when empty or absent
    int Genre = 0;
    int PaperIndex = 0;
    bool IsUserPaper = false; // not ReadOnly
};

class TPapersUI {
public:
    explicit TPapersUI(TPapers* Library);

    void SetGenreNumbers(int UserGenre, int DefaultGenre);
    // Copies the genre captions and the group map (lines group=genre caption), then assigns genres.
    void SetGenreInfo(const std::vector<std::string>& GenreNames,
                      const std::vector<std::string>& GroupGenres);
    void Rebuild();
    void AssignGenres();
    // The genre of a system paper's group: its caption's index (-1 when the caption is no genre)
    // when the map has a value for the group (names without regard to case), else the default.
    int GenreOfGroup(const std::string& Group) const;
    // The genre of every paper whose name is in Names (without regard to case).
    void SetGenreOfPapers(const std::vector<std::string>& Names, int Genre);

    // All makers or groups: the library's list in its order, then each paper's not yet there
    // (without regard to case), First in front when not empty.
    std::vector<std::string> GetMakers(const std::string& First) const;
    std::vector<std::string> GetGroups(const std::string& First) const;
    // Those of the papers of one genre, in the order of the lists above, First in front.
    std::vector<std::string> GetMakersOfGenre(const std::string& First, int Genre) const;
    std::vector<std::string> GetGroupsOfGenre(const std::string& First, int Genre) const;

    int Count() const { return static_cast<int>(FItems.size()); }
    const TPaperInfoUI& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    int UserGenre() const { return FUserGenre; }
    int DefaultGenre() const { return FDefaultGenre; }

private:
    std::vector<std::string> AllOf(bool Makers, const std::string& First) const;
    std::vector<std::string> OfGenre(bool Makers, const std::string& First, int Genre) const;

    TPapers* FLibrary;
    std::vector<TPaperInfoUI> FItems;
    int FUserGenre = 0x7FFFFFFF;
    int FDefaultGenre = -1;
    std::vector<std::string> FGenreNames, FGroupGenres;
};

// The search text and a paper's name in the form they are compared in: upper case, half-width
// characters as full-width ones (a voiced mark joins its kana), hiragana as katakana.
std::string NormalizePaperSearch(const std::string& Text);
// Whether the normalised search text occurs in the normalised name; else, when it equals (without
// regard to case) an entry at an even position of the search-key pairs, whether the entry after it
// occurs there. The first equal entry decides; an empty text to look for never occurs.
bool PaperNameMatches(const std::string& NormalizedSearch, const std::string& PaperName,
                      const std::vector<std::string>& SearchKeys);

// What the dialog's list is filtered by.
struct TPaperFilter {
    int Genre = 0; // 0: the search genre
    int MakerIndex = 0;
    std::string MakerText;
    int GroupIndex = 0;
    std::string GroupText;
    std::string Search; // normalised
    std::vector<std::string> SearchKeys;
};
// The four tests: genre, maker and group (case-sensitive, index 0 or an empty text passes), and
// the search (only in genre 0).
bool PaperShown(const TPaperInfoUI& Item, const TPaperFilter& Filter);

} // namespace pemtrix
