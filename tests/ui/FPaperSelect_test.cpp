// The paper selection dialog offscreen over a small library: an old paper name mapped onto the
// library's paper, a name found only with its own case (a copy is stored, the other paper stays),
// the genres and the recently used papers, the search, sorting by a column twice and a third
// time, deleting, and the question on OK when labels will not fit.
#include "ui/FPaperSelect.h"

#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/UAppFrame.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperSelectRules.h"
#include "papers/UPapers.h"
#include "tests/papers/PaperTestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

class PaperSelect : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPaperClasses();
        const std::string Dir = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(M);
            if (Answers.empty()) return mrOk;
            const TModalResult R = Answers.front();
            Answers.erase(Answers.begin());
            return R;
        };
        Lib = CreateApplicationPapers(); // A4, group 定型
        Add("a4", "OA用紙", true, {0, 0, 500, 500, 0, 0, 2, 2});
        Add("10面", "OA用紙", true, {0, 0, 500, 500, 0, 0, 2, 5});
        Add("CDラベル", "CD", true, {0, 0, 1000, 1000, 0, 0, 1, 2});
        Add("自作", "CD", false, {0, 0, 1000, 1000, 0, 0, 1, 1});
        TStringList Genres, Old;
        Genres.Add("OA用紙=OA");
        Genres.Add("CD=CD-R・DVDラベル");
        WritePaperGlobalInfo(Lib.get(), "GenreInfo", &Genres);
        Old.Add("旧10面=10面");
        WritePaperGlobalInfo(Lib.get(), "V2ToV3PaperInfo", &Old);
    }
    void TearDown() override {
        Lib.reset();
        Frame.reset();
    }
    void Add(const std::string& Name, const std::string& Group, bool System, const test::TGrid& G) {
        auto P = MatrixPaper(Name, 2100, 2970, G);
        P->SetGroupName(Group);
        P->SetReadOnly(System);
        Lib->StorePaper(P.get());
    }
    static std::vector<std::string> Rows(TfrmPaperSelect& D, int Column = 0) {
        std::vector<std::string> Out;
        for (int i = 0; i < D.List()->topLevelItemCount(); ++i)
            Out.push_back(D.List()->topLevelItem(i)->text(Column).toStdString());
        return Out;
    }
    static std::string Selected(TfrmPaperSelect& D) {
        return D.GetSelectedPaper() ? D.GetSelectedPaper()->PaperName() : std::string();
    }

    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TPapersV2> Lib;
    std::vector<std::string> Boxes;
    std::vector<TModalResult> Answers;
};

using V = std::vector<std::string>;

TEST_F(PaperSelect, GivenPapersAreFoundMappedOrStored) {
    {
        // An older name maps onto the library's paper, shown in its genre.
        TfrmPaperSelect D(nullptr, Lib.get());
        auto Old = MatrixPaper("旧10面", 2100, 2970, {0, 0, 500, 500, 0, 0, 2, 5});
        Old->SetReadOnly(true);
        Old->SetLandscape(true);
        D.SetPaper(Old.get());
        EXPECT_EQ(Selected(D), "10面");
        EXPECT_EQ(Rows(D), (V{"a4", "10面"}));
        EXPECT_EQ(Rows(D, 1), (V{"2x2", "2x5"}));
        EXPECT_EQ(D.Groups()->currentText().toStdString(), "OA用紙");
        EXPECT_EQ(Lib->GetCount(), 5);
    }
    // "A4" is found as "A4", never as "a4"; a paper the library lacks is stored and selected.
    TfrmPaperSelect D(nullptr, Lib.get());
    auto Upper = MatrixPaper("A4", 2100, 2970, {0, 0, 2100, 2970, 0, 0, 1, 1});
    Upper->SetReadOnly(true);
    D.SetPaper(Upper.get());
    EXPECT_EQ(Selected(D), "A4");
    auto Mine = MatrixPaper("手作り", 1000, 1000, {0, 0, 100, 100, 0, 0, 1, 1});
    D.SetPaper(Mine.get());
    EXPECT_EQ(Selected(D), "手作り");
    EXPECT_EQ(Lib->GetCount(), 6);
    EXPECT_GE(Lib->IndexOfPaper("a4"), 0);
    EXPECT_EQ(Rows(D), (V{"自作", "手作り"})); // the user genre
    EXPECT_TRUE(D.Button("btnDelete")->isEnabled());
    D.DeleteSelectedPaper();
    EXPECT_EQ(Boxes.back(), "「手作り」を削除します。よろしいですか？");
    EXPECT_EQ(Lib->IndexOfPaper("手作り"), -1);
}

TEST_F(PaperSelect, GenresSearchAndSorting) {
    TfrmPaperSelect D(nullptr, Lib.get());
    D.SelectGenre(8, true);
    EXPECT_EQ(Rows(D), (V{"a4", "10面"}));
    D.SelectGenre(9, true);
    EXPECT_EQ(Rows(D), (V{"A4"}));
    // Sorting by "面数": ascending, descending, then ascending again.
    D.SelectGenre(0, true);
    V Ascending = Rows(D, 1);
    ASSERT_EQ(Ascending.size(), 5u);
    std::sort(Ascending.begin(), Ascending.end(), [](const std::string& A, const std::string& B) {
        return TPaperSelectRules::CompareText(A, B) < 0;
    });
    const V Descending(Ascending.rbegin(), Ascending.rend());
    for (const V* Expected : std::initializer_list<const V*>{&Ascending, &Descending, &Ascending}) {
        D.SortByColumn(1);
        EXPECT_EQ(Rows(D, 1), *Expected);
    }
    D.Search("ａ４");
    EXPECT_EQ(Rows(D), (V{"A4", "a4"}));
    D.Search("");
    EXPECT_EQ(Rows(D).size(), 5u);
    // OK records the paper as recently used; genre 1 then lists only it.
    D.SelectGenre(3, true);
    D.SelectGenre(2, true);
    ASSERT_EQ(Rows(D), (V{"CDラベル"}));
    D.accept();
    TfrmPaperSelect Again(nullptr, Lib.get());
    Again.SelectGenre(1, true);
    EXPECT_EQ(Rows(Again), (V{"CDラベル"}));
    Again.SelectGenre(2, true);
    EXPECT_EQ(Rows(Again), (V{"CDラベル"}));
}

TEST_F(PaperSelect, OKAsksWhenLabelsWillNotFit) {
    TLabelData Doc(nullptr);
    auto Four = MatrixPaper("10面", 2100, 2970, {0, 0, 500, 500, 0, 0, 2, 5});
    Four->SetReadOnly(true);
    Four->SetGroupName("OA用紙");
    Doc.SetPaperInfo(Four.get());
    Doc.SetSeparatelyDesign(true);
    TDOList List;
    List.Add(new TLORect(nullptr));
    Doc.SaveLabelObjects(3, List);
    List.FreeAll();
    TfrmPaperSelect D(nullptr, Lib.get());
    D.CheckFit = true;
    D.SetLabelData(&Doc);
    EXPECT_EQ(Selected(D), "10面");
    D.SelectGenre(8, true); // "a4": 4 faces, label 3 still fits
    ASSERT_EQ(Selected(D), "a4");
    Answers = {mrNo};
    D.accept();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "選択されたラベルに入りきらないデータは位置関係が変わります\r\nよろしいですか？");
    EXPECT_FALSE(D.SeparatelyDesign);
    D.SelectGenre(9, true); // "A4": 1 face, label 3 is dropped
    Answers = {mrYes};
    D.accept();
    EXPECT_EQ(Boxes.back(), "選択された用紙に入りきらないラベルデータは削除されます\r\nよろしいですか？");
    EXPECT_TRUE(D.SeparatelyDesign);
}

} // namespace
