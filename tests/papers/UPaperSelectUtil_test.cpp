// The paper list model: genres of system and user papers, the maker and group lists, and the
// search as one table of cases (half-width katakana, hiragana, lower-case Latin, voiced marks,
// empty texts, search-key pairs, case-sensitive maker and group, the search genre only), with the
// normalisation checked against ICU's uconv.
#include "papers/UPaperSelectUtil.h"

#include "papers/UExtraPaperInfo.h"
#include "papers/UPapers.h"
#include "tests/papers/PaperTestSupport.h"

#include <QString>
#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// A genre's number is its index here: 0 is the search, 1 the recently used papers, 9 the rest and
// 10 the user's own. The numbers in the tests below depend on this order.
const std::vector<std::string> kGenres = {"★検索★",    "★最近使った用紙★",   "CD-R・DVDラベル",
                                          "CDケース",  "ダイレクトプリント", "AV オーディオ",
                                          "AV ビデオ", "AV メモリーカード",  "OA",
                                          "その他",    "ユーザー定義"};

// A library of six papers and the list model built over it. Each paper stands for one way of
// getting a genre, a maker or a group, and the tests read the model back through Item and Shown.
class PaperModel : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaperClasses();
        Lib = CreateApplicationPapers(); // "A4", a system paper without extra information
        // The groups CD and cd lead to genre 2 through the same map entry, so the map is read
        // without regard to case.
        Add("ガイドラベル", "CD", true, "Acme");
        Add("Ａ４用紙", "OA用紙", true, "Acme");
        Add("ディスクラベル", "cd", true, "Bright");
        // This group is mapped to a genre name that kGenres doesn't contain, which gives genre -1.
        // The empty maker leaves the paper without extra information.
        Add("ＢＢ紙", "謎", true, "");
        // A user paper goes to genre 10 even though its group CD is mapped to genre 2.
        Add("自作", "CD", false, "Me");
        // A maker that no paper has, to tell the library's own list from the makers found on
        // papers.
        Lib->GetCompanyList()->Add("Unused");
        Lib->GetGroupList()->Add("OA用紙");
        UI = std::make_unique<TPapersUI>(Lib.get());
        // The user genre comes first, then the one for papers whose group has no map entry, such
        // as A4.
        UI->SetGenreNumbers(10, 9);
        UI->SetGenreInfo(kGenres, {"CD=CD-R・DVDラベル", "OA用紙=OA", "謎=存在しない"});
    }
    void Add(const std::string& Name, const std::string& Group, bool System, const std::string& Maker) {
        auto P = MatrixPaper(Name, 2100, 2970, {0, 0, 1000, 1000, 0, 0, 1, 1});
        P->SetGroupName(Group);
        P->SetReadOnly(System);
        // P is destroyed when Add returns, so the library has to hold its own copy of the paper.
        Lib->StorePaper(P.get());
        if (!Maker.empty()) {
            TExPaperInfo Ex(nullptr);
            // The extra information is tied to its paper by name alone, so both must be stored
            // under the same one.
            Ex.SetPaperName(Name);
            Ex.Company = Maker;
            Lib->SetExtraPaperInfo("ExtraInfos", &Ex);
        }
    }
    // Throws for an unknown name, which fails the test with that name instead of reading an entry
    // that doesn't exist.
    const TPaperInfoUI& Item(const std::string& Name) {
        for (int i = 0; i < UI->Count(); ++i)
            if (UI->Items(i).PaperName == Name) return UI->Items(i);
        throw std::runtime_error("no " + Name);
    }
    // Keeps the model's order, A4 first and then the order of the Add calls; the expected lists
    // rely on it.
    std::vector<std::string> Shown(const TPaperFilter& F) {
        std::vector<std::string> Out;
        for (int i = 0; i < UI->Count(); ++i)
            if (PaperShown(UI->Items(i), F)) Out.push_back(UI->Items(i).PaperName);
        return Out;
    }
    // UI works on Lib through a plain pointer. Members are destroyed in reverse order, so Lib must
    // stay declared before UI to outlive it.
    std::unique_ptr<TPapersV2> Lib;
    std::unique_ptr<TPapersUI> UI;
};

TEST_F(PaperModel, GenresMakersAndGroups) {
    struct Case {
        const char* Name;
        int Genre;
        const char* Company;
        const char* Purpose;
        bool User;
    } cases[] = {
        {"A4", 9, "未設定", "未設定", false},      {"ガイドラベル", 2, "Acme", "未設定", false},
        {"Ａ４用紙", 8, "Acme", "未設定", false},  {"ディスクラベル", 2, "Bright", "未設定", false},
        {"ＢＢ紙", -1, "未設定", "未設定", false}, {"自作", 10, "Me", "未設定", true},
    };
    for (const Case& c : cases) {
        const TPaperInfoUI& I = Item(c.Name);
        EXPECT_EQ(I.Genre, c.Genre) << c.Name;
        EXPECT_EQ(I.Company, c.Company) << c.Name;
        EXPECT_EQ(I.Purpose, c.Purpose) << c.Name;
        EXPECT_EQ(I.IsUserPaper, c.User) << c.Name;
    }
    using V = std::vector<std::string>;
    // The given text comes first, then the library's own makers, then those of the papers as they
    // first appear. A4 brings 未設定, and ＢＢ紙 doesn't repeat it.
    EXPECT_EQ(UI->GetMakers("すべてのメーカー"),
              (V{"すべてのメーカー", "Unused", "未設定", "Acme", "Bright", "Me"}));
    // Only makers of papers in genre 2 are listed, so Unused is left out.
    EXPECT_EQ(UI->GetMakersOfGenre("すべてのメーカー", 2), (V{"すべてのメーカー", "Acme", "Bright"}));
    // Groups compare without regard to case: "cd" is "CD" in the all-groups list.
    EXPECT_EQ(UI->GetGroups(""), (V{"OA用紙", "定型", "CD", "謎"}));
    // Within a genre CD and cd stay apart, which suits the filter: it compares groups with case,
    // and one merged entry would miss papers of the other spelling.
    EXPECT_EQ(UI->GetGroupsOfGenre("すべての用途", 2), (V{"すべての用途", "CD", "cd"}));
    UI->SetGenreOfPapers({"ａ４用紙", "自作"}, 1);
    EXPECT_EQ(Item("自作").Genre, 1);
    // Names compare without regard to case, full-width letters included, as the platform does.
    EXPECT_EQ(Item("Ａ４用紙").Genre, 1);
    // Works the genres out again from the groups and the user flag, which undoes the move to genre
    // 1.
    UI->AssignGenres();
    EXPECT_EQ(Item("自作").Genre, 10);
}

TEST_F(PaperModel, TheSearchAndTheFilters) {
    // Entries pair up as 0-1, 2-3 and 4-5. A search equal to the first of a pair is also tried as
    // the second: cc becomes ＣＣ at index 2, so ガイド at index 3 is looked for. They are already in
    // normalised form, as the search text is when compared.
    const std::vector<std::string> Keys = {"ＡＡ", "ＢＢ", "ＣＣ", "ガイド", "ＸＹＺ", ""};
    struct Case {
        const char* Search;
        int Genre, MakerIndex;
        const char* Maker;
        int GroupIndex;
        const char* Group;
        std::vector<std::string> Shown;
    } cases[] = {
        {"ｶﾞｲﾄﾞ", 0, 0, "", 0, "", {"ガイドラベル"}},  // half-width katakana, voiced mark joined
        {"がいど", 0, 0, "", 0, "", {"ガイドラベル"}}, // hiragana
        {"a4", 0, 0, "", 0, "", {"A4", "Ａ４用紙"}},   // lower-case Latin, full-width capitals
        {"", 0, 0, "", 0, "", {"A4", "ガイドラベル", "Ａ４用紙", "ディスクラベル", "ＢＢ紙", "自作"}},
        {"xyz", 0, 0, "", 0, "", {}},              // an empty alternative finds nothing
        {"cc", 0, 0, "", 0, "", {"ガイドラベル"}}, // an even entry: its pair is looked for
        {"aa", 0, 0, "", 0, "", {"ＢＢ紙"}},
        {"bb", 0, 0, "", 0, "", {"ＢＢ紙"}}, // found as it is; odd entries never pair
        {"ガイド", 0, 0, "", 0, "", {"ガイドラベル"}},
        {"", 0, 1, "Acme", 0, "", {"ガイドラベル", "Ａ４用紙"}}, // maker, case-sensitive
        {"", 0, 1, "acme", 0, "", {}},
        {"", 0, 0, "Acme", 0, "", {"A4", "ガイドラベル", "Ａ４用紙", "ディスクラベル", "ＢＢ紙", "自作"}},
        {"", 0, 0, "", 1, "cd", {"ディスクラベル"}}, // group, case-sensitive
        {"", 2, 0, "", 0, "", {"ガイドラベル", "ディスクラベル"}},
        {"zzz", 2, 0, "", 0, "", {"ガイドラベル", "ディスクラベル"}}, // the search applies in genre 0 only
        {"", 2, 1, "", 0, "", {"ガイドラベル", "ディスクラベル"}},    // an empty maker text passes
    };
    // Index 0 for maker or group means no choice, and the text beside it is ignored: Acme at index
    // 0 still shows all six papers, ＢＢ紙 with its genre -1 included.
    for (const Case& c : cases) {
        TPaperFilter F;
        F.Genre = c.Genre;
        F.MakerIndex = c.MakerIndex;
        F.MakerText = c.Maker;
        F.GroupIndex = c.GroupIndex;
        F.GroupText = c.Group;
        // The filter expects a normalised search text. The names are normalised for the comparison
        // too, since a4 becomes full-width Ａ４ and still finds the half-width A4.
        F.Search = NormalizePaperSearch(c.Search);
        F.SearchKeys = Keys;
        EXPECT_EQ(Shown(F), c.Shown) << "search \"" << c.Search << "\" genre " << c.Genre << " maker "
                                     << c.Maker;
    }
    // Bb at an odd place gives no second try even where the next entry would match.
    EXPECT_FALSE(
        PaperNameMatches(NormalizePaperSearch("bb"), "ガイドラベル", {"ＡＡ", "ＢＢ", "ガイド", "x"}));
    EXPECT_TRUE(PaperNameMatches(NormalizePaperSearch("aa"), "ＢＢ紙", {"ＡＡ", "ＢＢ", "ガイド", "x"}));
}

// (Blanks are left out: the program's half-to-full conversion keeps a blank as it is.)
TEST(PaperSearch, NormalisationAgreesWithICU) {
    for (const char* Text : {"ｶﾞｲﾄﾞ", "がいど", "a4label", "ﾊﾟﾝﾌﾚｯﾄ", "ＣＤケース", "ぱんふ", "Ab-12"}) {
        // The ICU transforms change width and kana but not case, so the capitals have to be made
        // beforehand.
        const std::string Upper = QString::fromUtf8(Text).toUpper().toStdString();
        int Status = 0;
        // The text stands between single quotes in a shell command, so a sample must not contain
        // one. printf '%s' adds no newline, which would otherwise end up in the comparison.
        std::string Icu = CommandOutput(
            "printf '%s' '" + Upper + "' | uconv -x 'Halfwidth-Fullwidth; Hiragana-Katakana'", &Status);
        // The status is that of uconv, the last command of the pipe. The test ends here if it
        // fails, as there is nothing to compare with.
        ASSERT_EQ(Status, 0) << "uconv (icu-devtools) failed";
        EXPECT_EQ(NormalizePaperSearch(Text), Icu) << Text;
    }
}

} // namespace

#include "papers/UPaperSelectRules.h"
#include "papers/UPrinterForm.h"
#include "platform/print/Printers.h"

namespace {

// An old name goes through V1 and the result through V2, without regard to case: Old A4 becomes A4
// (v2), then A4. If V2 has no entry, the text up to the first blank is dropped: Card becomes 名刺
// v2, then v2. A name without a blank stays.
TEST(PaperSelectRules, OldNamesFitQuestionsAndColumns) {
    const std::vector<std::string> V1 = {"Old A4=A4 (v2)", "Card=名刺 v2"},
                                   V2 = {"A4 (v2)=A4", "Label 10=10面ラベル"};
    struct Case {
        const char* Name;
        const char* Mapped;
    } cases[] = {{"Old A4", "A4"},   {"old a4", "A4"},       {"Card", "v2"},  {"Label 10", "10面ラベル"},
                 {"Maker A4", "A4"}, {"NoBlank", "NoBlank"}, {"a b c", "b c"}};
    for (const Case& c : cases)
        EXPECT_EQ(TPaperSelectRules::MapOldPaperName(c.Name, V1, V2), c.Mapped) << c.Name;
    EXPECT_EQ(TPaperSelectRules::MapName("cd", {"CD=CD2"}), "CD2");
    // A name without an entry comes back unchanged.
    EXPECT_EQ(TPaperSelectRules::MapName("DVD", {"CD=CD2"}), "DVD");

    // New and Old are face counts, and Holding lists the old faces with objects on them. Going
    // from 4 faces to 2 loses faces 2 and 3, so objects on face 3 bring the question about
    // deletion, even if face 0 has some too. Objects only on faces that remain bring the milder
    // one about positions, and no objects bring none.
    struct Fit {
        int New, Old;
        std::vector<int> Holding;
        const char* Start; // of the question, "" for none
    } fits[] = {
        {2, 4, {3}, "選択された用紙に入りきらないラベルデータは削除されます"},
        {2, 4, {0, 3}, "選択された用紙に入りきらないラベルデータは削除されます"},
        {2, 4, {1}, "選択されたラベルに入りきらないデータは位置関係が変わります"},
        {4, 4, {2}, "選択されたラベルに入りきらないデータは位置関係が変わります"},
        {6, 4, {}, ""},
    };
    for (const Fit& f : fits) {
        const std::string Q = TPaperSelectRules::FitQuestion(f.New, f.Old, [&](int i) {
            return std::find(f.Holding.begin(), f.Holding.end(), i) != f.Holding.end();
        });
        // An empty Start matches the beginning of any text, so the case without a question is
        // checked in full below.
        EXPECT_EQ(Q.substr(0, std::string(f.Start).size()), f.Start);
        if (*f.Start)
            EXPECT_EQ(Q.substr(Q.size() - std::string("\r\nよろしいですか？").size()),
                      "\r\nよろしいですか？");
        else
            EXPECT_EQ(Q, "");
    }

    TPrinterPaper A4{"iso_a4_210x297mm", "A4", 21000, 29700};
    // The printer's paper is in 1/100 mm and the forms in 0.1 mm, so 21000 x 29700 is found by a
    // sheet of 2100 x 2970.
    const TPrinterForm Forms({A4});
    auto Grid = MatrixPaper("g", 2100, 2970, {0, 0, 100, 100, 0, 0, 2, 5});
    EXPECT_EQ(TPaperSelectRules::FaceCountText(Grid.get()), "2x5");
    EXPECT_EQ(TPaperSelectRules::SizeText(Grid.get(), Forms), "A4");
    // Landscape swaps the sides, and as the form search respects orientation, the A4 form no
    // longer matches and the size is written out.
    Grid->SetLandscape(true);
    EXPECT_EQ(TPaperSelectRules::SizeText(Grid.get(), Forms), "297x210mm");
    auto Free =
        FreePaper("f", 1485, 1000, {{{0, 0, 10, 10}, fsRect, 0, ""}, {{20, 0, 30, 10}, fsRect, 0, ""}});
    EXPECT_EQ(TPaperSelectRules::FaceCountText(Free.get()), "2");
    // No form has this size. Tenths appear only where needed: 1485 gives 148.5, 1000 gives 100.
    EXPECT_EQ(TPaperSelectRules::SizeText(Free.get(), Forms), "148.5x100mm");

    // Ordinal UTF-16 order: capitals before small letters, katakana after hiragana.
    EXPECT_LT(TPaperSelectRules::CompareText("B", "a"), 0);
    // あ is U+3042 and ア is U+30A2; a comparison by language rules could treat them as nearly
    // equal.
    EXPECT_LT(TPaperSelectRules::CompareText("あ", "ア"), 0);
    EXPECT_EQ(TPaperSelectRules::CompareText("x", "x"), 0);
    EXPECT_GT(TPaperSelectRules::CompareText("10", "1"), 0);

    // Numbers are tried from 1 up until one is free, so the gap at 3 is filled although 4 is
    // taken.
    const std::vector<std::string> Taken = {"ユーザー用紙1", "ユーザー用紙2", "ユーザー用紙4"};
    EXPECT_EQ(TPaperSelectRules::NewUserPaperName([&](const std::string& N) {
                  return std::find(Taken.begin(), Taken.end(), N) != Taken.end();
              }),
              "ユーザー用紙3");
}

} // namespace
