// The maintenance commands over a small library offscreen, their editors run through the modal
// hook: the update stamp and a date that does not parse, the merge (the system file refused by its
// canonical path, a damaged file changing nothing, a library's system papers merged), every paper
// made a system paper, the group and maker lists, the paper order (only the names, each once), the
// purpose editor (new IDs, masks, moves), the purpose check, clearing purposes and the group file.
#include "ui/FPaperSelectExFunc.h"

#include "framework/UAppFrame.h"
#include "papers/UPapers.h"
#include "tests/ui/PaperDialogTestSupport.h"
#include "ui/FMain.h"
#include "ui/FPaperSelect.h"
#include "ui/UPaperDialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

using V = std::vector<std::string>;
std::string Text(QPlainTextEdit* M) {
    return M->toPlainText().toStdString();
}

class ExFunc : public TPaperDialogTest {
protected:
    void SetUp() override {
        TPaperDialogTest::SetUp();
        TPaperDialogHooks::ChooseFile() = [this](QWidget*, const std::string& Title,
                                                 const std::string& Filter, const std::string&, bool) {
            Chooser.push_back(Title + "|" + Filter);
            return Chosen;
        };
        Lib = CreateApplicationPapers(); // "A4", a system paper of group 定型
        Add(*Lib, "CD", "CDラベル", false, "Old");
        Add(*Lib, "はがき", "OA", false, "cd");
        F.SetLibrary(Lib.get());
        F.OnReset = [this] { ++Resets; };
    }
    void TearDown() override {
        Lib.reset();
        TPaperDialogTest::TearDown();
    }
    static void Add(TPapersV2& L, const std::string& Name, const std::string& Group, bool System,
                    const std::string& Purpose) {
        auto P = MatrixPaper(Name, 1200, 1200, {100, 100, 1000, 1000, 0, 0, 1, 1});
        P->SetGroupName(Group);
        P->SetReadOnly(System);
        P->FacePurpose = Purpose;
        L.StorePaper(P.get());
    }
    V Names() const {
        V Out;
        for (int i = 0; i < Lib->GetCount(); ++i) Out.push_back(Lib->GetPaper(i)->PaperName());
        return Out;
    }
    std::string Maker(const std::string& Paper, std::string* Purpose = nullptr) const {
        auto E = Lib->GetExtraPaperInfo("ExtraInfos", Paper);
        auto* Ex = dynamic_cast<TExPaperInfo*>(E.get());
        if (Purpose) *Purpose = Ex ? Ex->Purpose : "-";
        return Ex ? Ex->Company : "-";
    }
    void SetMaker(const std::string& Paper, const std::string& Company, const std::string& Purpose) {
        TExPaperInfo Ex(nullptr);
        Ex.SetPaperName(Paper);
        Ex.Company = Company;
        Ex.Purpose = Purpose;
        Lib->SetExtraPaperInfo("ExtraInfos", &Ex);
    }

    std::unique_ptr<TPapersV2> Lib;
    TframePaperSelectExFunc F{nullptr};
    std::vector<std::string> Chooser;
    std::string Chosen;
    int Resets = 0;
};

TEST_F(ExFunc, TheMenuHoldsTheCommandsInOrder) {
    V Captions;
    for (QAction* A : F.Menu()->actions()) Captions.push_back(A->text().toStdString());
    EXPECT_EQ(Captions, (V{"更新情報(&U)...", "用紙情報のマージ(&M)...", "全てをシステム用紙に(&R)...",
                           "グループ編集(&G)...", "用紙メーカー編集(&M)..", "用途IDの編集(&P)...",
                           "用紙順の変更(&O)...", "すべての用紙用途の削除(&A)...", "用途情報の最適化",
                           "グループ名の出力"}));
    EXPECT_EQ(F.MenuButton()->text().toStdString(), "拡張機能...");
    // The selection dialog shows the frame only in the advanced mode.
    TfrmPaperSelect D(nullptr, Lib.get());
    D.SelectGenre(0, true);
    EXPECT_FALSE(D.ExFunc()->isVisibleTo(&D));
    TfrmMain::AdvancedPaperMode = true;
    D.SelectGenre(0, true);
    EXPECT_TRUE(D.ExFunc()->isVisibleTo(&D));
    TfrmMain::AdvancedPaperMode = false;
}

TEST_F(ExFunc, TheUpdateStampTakesOnlyADateThatParses) {
    struct Case {
        const char* Text;
        bool Parses;
        int Y, M, D, h, n, s;
    } Cases[] = {
        {"2026/12/19 13:05:07", true, 2026, 12, 19, 13, 5, 7},
        {"2026/1/2", true, 2026, 1, 2, 0, 0, 0},
        {"2026/2/30", false},
        {"2026/12/19 25:00", false},
        {"昨日", false},
        {"", false},
        {"2026-12-19", false},
    };
    for (const Case& C : Cases) {
        TDateTime Value = -1;
        EXPECT_EQ(TfrmPaperUpdateInfo::ParseDateTime(C.Text, Value), C.Parses) << C.Text;
        if (C.Parses) EXPECT_DOUBLE_EQ(Value, EncodeDateTime(C.Y, C.M, C.D, C.h, C.n, C.s, 0)) << C.Text;
    }
    // A bad date keeps the dialog open with the message; a good one writes the stamp.
    Steps = {[this](QDialog* D) {
        auto* U = static_cast<TfrmPaperUpdateInfo*>(D);
        U->NumberField()->setText("42");
        U->TimeField()->setText("2026/13/01");
        U->Button("btnOK")->click();
        EXPECT_EQ(Boxes, V{"日付・時間の指定が正しくありません"});
        EXPECT_EQ(U->result(), 0);
        U->TimeField()->setText("2026/12/01 09:30");
        U->Button("btnOK")->click();
        return U->result();
    }};
    F.UpdateInfo();
    EXPECT_EQ(Lib->GetUpdateInfo()->PPRNo, 42);
    EXPECT_DOUBLE_EQ(Lib->GetUpdateInfo()->LastUpdate, EncodeDateTime(2026, 12, 1, 9, 30, 0, 0));
}

TEST_F(ExFunc, MergingTakesTheSystemPapersOfAnotherLibrary) {
    const std::string Source = Dir + "/update.ppr";
    {
        TPapersV2 Other(Source, false);
        Other.AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
        Other.AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
        Add(Other, "新製品", "OA", true, "");
        Add(Other, "私の紙", "OA", false, "");
        Other.SetModified();
        Other.Commit();
    }
    const V Before = Names();
    // The system paper file itself, named through a link, is refused.
    const std::string System = ExpandMacros("$(SystemPaperInfo)");
    std::filesystem::create_directories(std::filesystem::path(System).parent_path());
    std::filesystem::copy_file(Source, System, std::filesystem::copy_options::overwrite_existing);
    const std::string Link = Dir + "/link.ppr";
    std::filesystem::create_symlink(System, Link);
    Chosen = Link;
    F.MergePapers();
    EXPECT_EQ(Boxes, V{"このファイルは、現在の保存先です"});
    EXPECT_EQ(Chooser, V{"用紙情報ファイルの選択|ppr(*.ppr)|*.ppr|All Files|*.*"});
    // A file that is no library: a message, nothing changed.
    const std::string Junk = Dir + "/junk.ppr";
    std::ofstream(Junk) << std::string(4096, 'x');
    Chosen = Junk;
    Boxes.clear();
    F.MergePapers();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Names(), Before);
    EXPECT_EQ(Resets, 0);
    std::filesystem::remove(System);
    Chosen = Source;
    Boxes.clear();
    F.MergePapers();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_GE(Lib->IndexOfPaper("新製品"), 0);
    EXPECT_EQ(Lib->IndexOfPaper("私の紙"), -1);
    EXPECT_EQ(Resets, 1);
}

TEST_F(ExFunc, EveryPaperBecomesASystemPaperOnlyOnOK) {
    Answers = {mrCancel, mrOk};
    F.SetAllSystemPaper();
    EXPECT_FALSE(Lib->GetPaper(Lib->IndexOfPaper("CD"))->ReadOnly());
    F.SetAllSystemPaper();
    EXPECT_EQ(Boxes, (V{"すべての用紙をシステム用紙にします", "すべての用紙をシステム用紙にします"}));
    for (int i = 0; i < Lib->GetCount(); ++i) EXPECT_TRUE(Lib->GetPaper(i)->ReadOnly());
    EXPECT_EQ(Names(), (V{"A4", "CD", "はがき"}));
    EXPECT_EQ(Resets, 2);
}

TEST_F(ExFunc, GroupsAndMakersAreEditedAsLines) {
    Lib->GetGroupList()->Add("OA");
    Lib->GetGroupList()->Add("封筒");
    // The stored groups first, in their order, then those of papers the list lacks.
    EXPECT_EQ(F.GroupList(), (V{"OA", "封筒", "定型", "CDラベル"}));
    SetMaker("CD", "山田紙工", "");
    V Offered;
    Steps = {[&Offered](QDialog* D) {
                 auto* E = static_cast<TfrmStringsEditor*>(D);
                 EXPECT_EQ(E->windowTitle().toStdString(), "frmEditPaperGroup");
                 Offered = E->GetLines();
                 E->Memo()->setPlainText("ラベル\nOA\n");
                 return int(QDialog::Accepted);
             },
             [](QDialog* D) {
                 auto* E = static_cast<TfrmStringsEditor*>(D);
                 EXPECT_EQ(E->windowTitle().toStdString(), "frmEditPaperMaker");
                 EXPECT_EQ(E->GetLines(), (V{"未設定", "山田紙工"}));
                 E->Memo()->setPlainText("山田紙工\n鈴木");
                 return int(QDialog::Accepted);
             },
             [](QDialog* D) {
                 static_cast<TfrmStringsEditor*>(D)->Memo()->setPlainText("捨てられる");
                 return int(QDialog::Rejected);
             }};
    F.EditGroup();
    EXPECT_EQ(Offered, (V{"OA", "封筒", "定型", "CDラベル"}));
    EXPECT_EQ(Lib->GetGroupList()->Text(), "ラベル\r\nOA\r\n");
    F.EditMaker();
    EXPECT_EQ(Lib->GetCompanyList()->Text(), "山田紙工\r\n鈴木\r\n");
    F.EditGroup();
    EXPECT_EQ(Lib->GetGroupList()->Text(), "ラベル\r\nOA\r\n");
    EXPECT_EQ(Resets, 2);
    // The group file: the same list, one name a line.
    Chosen = Dir + "/groups.txt";
    F.SaveGroupList();
    std::ifstream In(Chosen);
    std::stringstream S;
    S << In.rdbuf();
    EXPECT_EQ(S.str(), "ラベル\nOA\n定型\nCDラベル\n");
}

TEST_F(ExFunc, ThePaperOrderTakesOnlyTheNamesEachOnce) {
    struct Case {
        const char* Typed;
        V Order;
        bool Refused;
    } Cases[] = {
        {"はがき\nA4\nCD\n\n  \n", {"はがき", "A4", "CD"}, false}, // trailing blank lines dropped
        {"はがき\nA4\n", {"はがき", "A4", "CD"}, true},            // one missing
        {"はがき\nA4\nA4\nCD", {"はがき", "A4", "CD"}, true},      // one twice
        {"はがき\na4\nCD", {"はがき", "A4", "CD"}, true},          // letter case counts
        {"CD\nはがき\nA4", {"CD", "はがき", "A4"}, false},
    };
    for (const Case& C : Cases) {
        Boxes.clear();
        Steps = {[&C](QDialog* D) {
            static_cast<TfrmStringsEditor*>(D)->Memo()->setPlainText(QString::fromUtf8(C.Typed));
            return int(QDialog::Accepted);
        }};
        F.ChangeOrder();
        EXPECT_EQ(Names(), C.Order) << C.Typed;
        EXPECT_EQ(Boxes, C.Refused ? V{"Bad paper name"} : V{}) << C.Typed;
    }
}

TEST_F(ExFunc, ThePurposeEditorEditsACopy) {
    TfrmEditPurpose E(nullptr, Lib.get());
    const int Count = E.List()->Count();
    ASSERT_EQ(Count, 5);
    EXPECT_EQ(E.IDField()->text().toStdString(), "CD");
    auto Checks = [&E] {
        std::string S;
        for (int i = 0; i < E.Shapes()->count(); ++i)
            S += E.Shapes()->item(i)->checkState() == Qt::Checked ? '1' : '0';
        return S;
    };
    EXPECT_EQ(Checks(), "011000"); // the disc and the ellipse
    // All six checked is stored as any shape, and shows all six again.
    for (int i = 0; i < 6; ++i) E.Shapes()->item(i)->setCheckState(Qt::Checked);
    EXPECT_TRUE(E.List()->GetItem(0)->ShapeMask().Empty());
    E.Select(1);
    E.Select(0);
    EXPECT_EQ(Checks(), "111111");
    // New IDs take the first free number; the display name follows it.
    E.IDField()->setText("NewID1");
    emit E.IDField()->textEdited("NewID1");
    E.AddItem();
    EXPECT_EQ(E.List()->GetItem(Count)->ID(), "NewID2");
    EXPECT_EQ(E.List()->GetItem(Count)->DisplayName(), "新規用途2");
    EXPECT_EQ(E.Items()->currentRow(), Count);
    emit E.NameField()->textEdited("トレイ");
    EXPECT_EQ(E.Items()->item(Count)->text().toStdString(), "トレイ");
    // Moves stop at the ends; deleting the last moves the selection back.
    E.MoveItem(1);
    EXPECT_EQ(E.Items()->currentRow(), Count);
    E.MoveItem(-1);
    EXPECT_EQ(E.List()->GetItem(Count - 1)->ID(), "NewID2");
    EXPECT_EQ(E.Items()->currentRow(), Count - 1);
    E.Select(Count);
    E.DeleteItem();
    EXPECT_EQ(E.Items()->currentRow(), Count - 1);
    // The library keeps its list until the frame stores the copy on OK.
    EXPECT_EQ(Lib->PurposeList()->GetItem(0)->ID(), "CD");
    Steps = {[](QDialog* D) {
        auto* P = static_cast<TfrmEditPurpose*>(D);
        P->AddItem();
        return int(QDialog::Accepted);
    }};
    F.EditPurpose();
    EXPECT_GE(Lib->PurposeList()->IndexOfID("NewID1"), 0);
}

TEST_F(ExFunc, TheCheckListsPurposesTheListLacks) {
    auto Free =
        FreePaper("自由", 2100, 2970,
                  {{{0, 0, 100, 100}, fsRect, 0, "MOSquare"}, {{200, 0, 300, 100}, fsRect, 0, "Gone"}});
    Lib->StorePaper(Free.get());
    TfrmCheckPurpose C(nullptr, Lib.get());
    C.Button("btnCheck")->click();
    // "cd" is "CD" without regard to case; the stored IDs are read as they are.
    EXPECT_EQ(Text(C.Memo()), "CD:[Old]\n自由:[Gone]");
}

TEST_F(ExFunc, ClearingPurposesAsksFirst) {
    SetMaker("CD", "山田紙工", "ジャケット");
    Answers = {mrCancel};
    F.DelAllPurpose();
    std::string Purpose;
    Maker("CD", &Purpose);
    EXPECT_EQ(Purpose, "ジャケット");
    F.DelAllPurpose();
    EXPECT_EQ(Maker("CD", &Purpose), "山田紙工");
    EXPECT_EQ(Purpose, "");
    EXPECT_EQ(Boxes, (V{"すべての用紙用途を削除します", "すべての用紙用途を削除します"}));
}

} // namespace
