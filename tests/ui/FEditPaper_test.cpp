// The paper editor offscreen over a small library, its pages run through the modal hook: the
// first page's checks in their order, its sizes and the printer's forms, the purpose it keeps, the
// page loop (Back drops a face page's edits, Back from the layout page returns to the first page,
// Finish takes the edits), the grid page's default faces and checks, the shapes a purpose offers,
// the free-faces page with its mouse, a pattern that does not read, and the selection dialog's
// edit and register commands (Cancel leaves the library as it was, OK stores the paper).
#include "ui/FEditPaper.h"

#include "document/UDrawSite.h"
#include "document/UGhost.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/UAppFrame.h"
#include "papers/UPaperEditRules.h"
#include "papers/UPaperSite.h"
#include "papers/UPapers.h"
#include "platform/print/Printers.h"
#include "tests/ui/PaperDialogTestSupport.h"
#include "ui/FEditPaperFaces.h"
#include "ui/FMain.h"
#include "ui/FPaperSelect.h"
#include "ui/UPaperDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

using V = std::vector<std::string>;
void Type(QLineEdit* Field, const char* Text) {
    Field->setText(QString::fromUtf8(Text));
}

class EditPaper : public TPaperDialogTest {
protected:
    void SetUp() override {
        TPaperDialogTest::SetUp();
        Lib = CreateApplicationPapers();
        auto Ten = MatrixPaper("10面", 2100, 2970, {100, 100, 900, 500, 100, 50, 2, 5});
        Ten->SetGroupName("OA用紙");
        Ten->SetReadOnly(true);
        Ten->FacePurpose = "CD";
        Lib->StorePaper(Ten.get());
        auto Free = FreePaper("自由", 2100, 2970,
                              {{{100, 100, 900, 600}}, {{1000, 100, 1900, 600}}, {{100, 700, 900, 1300}}});
        Free->SetGroupName("自作");
        Lib->StorePaper(Free.get());
        TExPaperInfo Ex(nullptr);
        Ex.SetPaperName("自由");
        Ex.Company = "山田紙工";
        Ex.Purpose = "ジャケット";
        Lib->SetExtraPaperInfo("ExtraInfos", &Ex);
        for (const char* Name : {"ユーザー用紙1", "ユーザー用紙2"}) {
            auto P = MatrixPaper(Name, 1000, 1000, {0, 0, 500, 500, 0, 0, 1, 1});
            P->SetGroupName("自作");
            Lib->StorePaper(P.get());
        }
    }
    void TearDown() override {
        Lib.reset();
        TPaperDialogTest::TearDown();
    }
    TPaperInfo* Paper(const std::string& Name) const {
        const int i = Lib->IndexOfPaper(Name);
        return i >= 0 ? Lib->GetPaper(i) : nullptr;
    }
    static TPrinterForm Forms() {
        std::vector<TPrinterPaper> Papers(2);
        Papers[0].DisplayName = "A4";
        Papers[0].Width = 21000;
        Papers[0].Height = 29700;
        Papers[1].DisplayName = "B5";
        Papers[1].Width = 18200;
        Papers[1].Height = 25700;
        return TPrinterForm(Papers);
    }

    std::unique_ptr<TPapersV2> Lib;
};

TEST_F(EditPaper, TheFirstPageChecksItsFieldsInOrder) {
    const TPrinterForm F = Forms();
    TfrmEditPaper10 W(nullptr, &F);
    W.Setup(Paper("10面"), Lib.get(), true);
    // The first free user name; the source's group; no maker yet.
    EXPECT_EQ(W.PaperName()->text().toStdString(), "ユーザー用紙3");
    EXPECT_EQ(W.Groups()->currentText().toStdString(), "OA用紙");
    EXPECT_EQ(W.Makers()->currentText().toStdString(), "未設定");
    EXPECT_FALSE(W.ReadOnlyBox()->isVisibleTo(&W));
    struct Case {
        const char *Name, *Maker, *Group, *Message;
    } Cases[] = {
        {"", "", "", "用紙名を入力してください"},
        {"新しい紙", "", "", "メーカー名を入力してください"},
        {"新しい紙", "山田紙工", "", "用紙の用途を入力してください"},
        {"ユーザー用紙2", "山田紙工", "OA用紙", "この用紙名は、すでに登録されています"},
        {"ユーザー用紙3", "山田紙工", "OA用紙", nullptr},
    };
    for (const Case& C : Cases) {
        Boxes.clear();
        W.setResult(0);
        W.PaperName()->setText(QString::fromUtf8(C.Name));
        W.Makers()->setCurrentText(QString::fromUtf8(C.Maker));
        W.Groups()->setCurrentText(QString::fromUtf8(C.Group));
        W.Button("btnFinish")->click();
        if (C.Message) {
            EXPECT_EQ(Boxes, V{C.Message}) << C.Name;
            EXPECT_EQ(W.result(), 0) << C.Name;
        } else {
            EXPECT_TRUE(Boxes.empty());
            EXPECT_EQ(W.result(), QDialog::Accepted);
        }
    }
    // Finish on the first page keeps the source's faces; a new paper outside the advanced mode is
    // a user paper.
    auto* Result = dynamic_cast<TMatrixPaperInfo*>(W.GetPaper());
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->PaperName(), "ユーザー用紙3");
    EXPECT_EQ(Result->FaceCountY, 5);
    EXPECT_EQ(Result->FacePurpose, "CD");
    EXPECT_FALSE(Result->ReadOnly());
    EXPECT_EQ(W.GetExPaperInfo()->Company, "山田紙工");
    EXPECT_EQ(W.GetExPaperInfo()->PaperName(), "ユーザー用紙3");
}

TEST_F(EditPaper, SizesFollowThePrintersForms) {
    const TPrinterForm F = Forms();
    TfrmEditPaper10 W(nullptr, &F);
    W.Setup(Paper("自由"), Lib.get(), false);
    EXPECT_EQ(W.Sheets()->currentText().toStdString(), "A4");
    struct Case {
        const char *Width, *Height, *Sheet;
        int PaperWidth, PaperHeight;
    } Cases[] = {
        {"297", "210", "その他", 2970, 2100},   {"210", "297", "A4", 2100, 2970},
        {"182", "257", "B5", 1820, 2570},       {"abc", "257", "B5", 1820, 2570}, // not a number: not applied
        {"182", "1001", "B5", 1820, 2570},                                        // beyond 1000 mm
        {"148.5", "257", "その他", 1485, 2570},                                   // one decimal
    };
    for (const Case& C : Cases) {
        Type(W.PaperWidth(), C.Width);
        Type(W.PaperHeight(), C.Height);
        EXPECT_EQ(W.Sheets()->currentText().toStdString(), C.Sheet) << C.Width << "x" << C.Height;
        EXPECT_EQ(W.GetPaper()->Width(), C.PaperWidth) << C.Width;
        EXPECT_EQ(W.GetPaper()->Height(), C.PaperHeight) << C.Height;
    }
    // Choosing a form sets both fields and the paper.
    W.Sheets()->setCurrentIndex(0);
    emit W.Sheets()->activated(0);
    EXPECT_EQ(W.PaperWidth()->text().toStdString(), "210");
    EXPECT_EQ(W.GetPaper()->Height(), 2970);
    // Editing keeps the name read-only; Finish keeps the faces and the stored purpose (the box is
    // not shown outside the advanced mode).
    EXPECT_TRUE(W.PaperName()->isReadOnly());
    W.Groups()->setCurrentText("ラベル");
    W.Button("btnFinish")->click();
    auto* Result = dynamic_cast<TFreePaperInfo*>(W.GetPaper());
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->GetFaceCount(), 3);
    EXPECT_EQ(Result->GroupName(), "ラベル");
    EXPECT_EQ(W.GetExPaperInfo()->Purpose, "ジャケット");
    EXPECT_EQ(W.GetExPaperInfo()->Company, "山田紙工");
}

TEST_F(EditPaper, TheAdvancedModeStoresThePurposeBoxAndTheSystemFlag) {
    TfrmMain::AdvancedPaperMode = true;
    TfrmEditPaper10 W;
    W.Setup(Paper("自由"), Lib.get(), false);
    EXPECT_TRUE(W.ReadOnlyBox()->isVisibleTo(&W));
    EXPECT_TRUE(W.ReadOnlyBox()->isChecked());
    EXPECT_EQ(W.Purposes()->currentText().toStdString(), "ジャケット");
    W.Purposes()->setCurrentText("トレイ");
    W.ReadOnlyBox()->setChecked(false);
    W.Button("btnFinish")->click();
    EXPECT_EQ(W.GetExPaperInfo()->Purpose, "トレイ");
    EXPECT_FALSE(W.GetPaper()->ReadOnly());
}

TEST_F(EditPaper, ThePageLoopGoesBackAndForth) {
    TfrmEditPaper10 W;
    W.Setup(Paper("10面"), Lib.get(), true);
    const char* Layout = "用紙の編集・登録-2/3-ラベルのレイアウト";
    const char* FreePage = "用紙の編集・登録-3/3-ラベル情報の登録(フリーラベル)";
    const char* GridPage = "用紙の編集・登録-3/3-ラベル情報の登録(繰り返しラベル)";
    // Free faces: the page's edit is lost on Back; Back from the layout page shows page 1 again.
    Steps = {Click("btnNext", [](QDialog* D) { static_cast<TfrmEditPaper20*>(D)->FreeButton()->click(); }),
             Click("btnBack", [](QDialog* D) { static_cast<TfrmEditPaper40*>(D)->AddFace(); }),
             Click("btnBack", [](QDialog* D) {
                 auto* P = static_cast<TfrmEditPaper20*>(D);
                 EXPECT_TRUE(P->FreeRadio()->isChecked());
                 EXPECT_TRUE(P->FreeButton()->isChecked());
             })};
    W.Button("btnNext")->click();
    EXPECT_EQ(Titles, (V{Layout, FreePage, Layout}));
    EXPECT_TRUE(W.isVisible());
    EXPECT_EQ(W.result(), 0);
    EXPECT_FALSE(W.IsMatrix());
    // Again: the grid this time; Finish takes the grid page's edit.
    Titles.clear();
    Steps = {Click("btnNext",
                   [](QDialog* D) { static_cast<TfrmEditPaper20*>(D)->MatrixRadio()->setChecked(true); }),
             Click("btnFinish",
                   [](QDialog* D) { Type(static_cast<TfrmEditPaper30*>(D)->Field("edtCountX"), "1"); })};
    W.Button("btnNext")->click();
    EXPECT_EQ(Titles, (V{Layout, GridPage}));
    EXPECT_EQ(W.result(), QDialog::Accepted);
    auto* Result = dynamic_cast<TMatrixPaperInfo*>(W.GetPaper());
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->FaceCountX, 1);
    EXPECT_EQ(Result->PaperName(), "ユーザー用紙3");
    // Cancel on a face page cancels the wizard.
    TfrmEditPaper10 Other;
    Other.Setup(Paper("10面"), Lib.get(), true);
    Steps = {Click("btnNext"), Click("btnCancel")};
    Other.Button("btnNext")->click();
    EXPECT_EQ(Other.result(), QDialog::Rejected);
}

TEST_F(EditPaper, TheGridPageStartsWithTheDefaultGridAndChecksTheFaces) {
    auto Empty = MatrixPaper("空", 2100, 2970, {0, 0, 0, 0, 0, 0, 0, 0});
    Empty->SetLandscape(true);
    TfrmEditPaper30 P;
    P.Setup(Empty.get(), Lib.get());
    const TMatrixPaperInfo* G = P.GetPaper();
    EXPECT_FALSE(G->Landscape());
    EXPECT_EQ((std::vector<int>{G->FaceCountX, G->FaceCountY, G->FaceWidth, G->FaceHeight, G->LeftOffset,
                                G->TopOffset, G->RightMargin, G->BottomMargin, G->CutCenter}),
              (std::vector<int>{2, 3, 700, 742, 233, 148, 233, 148, 410}));
    EXPECT_EQ(P.Field("edtFaceHeight")->text().toStdString(), "74.2");
    // An empty field and one out of range change nothing.
    Type(P.Field("edtFaceWidth"), "");
    Type(P.Field("edtCountX"), "100");
    EXPECT_EQ(G->FaceWidth, 700);
    EXPECT_EQ(G->FaceCountX, 2);
    // Outside the paper: informed, never kept.
    Type(P.Field("edtLeft"), "150");
    P.setResult(0);
    P.Button("btnFinish")->click();
    EXPECT_EQ(Boxes, V{"ラベルが用紙からはみ出しています"});
    EXPECT_EQ(P.result(), 0);
    // Overlapping bleeds: asked; No stays, Yes finishes.
    Type(P.Field("edtLeft"), "23.3");
    Type(P.Field("edtMargin"), "10");
    Boxes.clear();
    Answers = {mrNo, mrYes};
    P.Button("btnFinish")->click();
    EXPECT_EQ(P.result(), 0);
    P.Button("btnFinish")->click();
    EXPECT_EQ(Boxes,
              (V{"ラベルが重なっています。よろしいですか？", "ラベルが重なっています。よろしいですか？"}));
    EXPECT_EQ(P.result(), int(mrYesToAll));
}

TEST_F(EditPaper, APurposeOffersItsShapes) {
    // The library's default purposes: "CD" allows the disc and the ellipse, "" any shape.
    auto Grid = MatrixPaper("g", 2100, 2970, {100, 100, 500, 500, 0, 0, 1, 1});
    Grid->FaceShape = fsRoundRect;
    TfrmEditPaper30 P;
    P.Setup(Grid.get(), Lib.get());
    auto Captions = [&P] {
        V Out;
        for (int i = 0; i < P.Shapes()->count(); ++i) Out.push_back(P.Shapes()->itemText(i).toStdString());
        return Out;
    };
    auto Shown = [&P](const char* Field) { return P.Field(Field)->isVisibleTo(&P); };
    EXPECT_EQ(Captions().size(), 6u);
    EXPECT_EQ(P.Shapes()->currentText().toStdString(), "角丸ラベル");
    EXPECT_TRUE(Shown("edtRoundSize"));
    EXPECT_FALSE(Shown("edtCutCenter"));
    // The disc purpose does not offer the rounded rectangle: its first shape is chosen.
    P.Purposes()->setCurrentIndex(Lib->PurposeList()->IndexOfID("CD"));
    EXPECT_EQ(Captions(), (V{"CDラベル", "丸ラベル"}));
    EXPECT_EQ(P.GetPaper()->FacePurpose, "CD");
    EXPECT_EQ(P.GetPaper()->FaceShape, fsDoughnut);
    EXPECT_TRUE(Shown("edtCutCenter"));
    EXPECT_FALSE(Shown("edtRoundSize"));
    P.Shapes()->setCurrentIndex(1);
    EXPECT_EQ(P.GetPaper()->FaceShape, fsEllipse);
    // A purpose of any shape keeps the one chosen.
    P.Purposes()->setCurrentIndex(Lib->PurposeList()->IndexOfID(""));
    EXPECT_EQ(Captions().size(), 6u);
    EXPECT_EQ(P.Shapes()->currentText().toStdString(), "丸ラベル");
    EXPECT_EQ(P.GetPaper()->FacePurpose, "");
}

TEST_F(EditPaper, TheFreeFacesPageEditsItsFaces) {
    auto Empty = FreePaper("空", 2000, 2800, {});
    TfrmEditPaper40 P;
    P.Setup(Empty.get(), Lib.get());
    ASSERT_EQ(P.FaceCount(), 1);
    EXPECT_EQ(P.Face(0)->FaceInfo().FaceRect, (TRect{500, 1050, 1500, 1750}));
    EXPECT_EQ(P.Field("edtCutCenter")->text().toStdString(), "41");
    // The last face is never deleted; added faces become current.
    P.DeleteFace();
    EXPECT_EQ(P.FaceCount(), 1);
    P.AddFace();
    EXPECT_EQ(P.FaceCount(), 2);
    EXPECT_EQ(P.CurrentFace(), 1);
    Type(P.Field("edtLeft"), "10");
    Type(P.Field("edtFaceWidth"), "20");
    EXPECT_EQ(P.Face(1)->FaceInfo().FaceRect, (TRect{100, 1050, 300, 1750}));
    EXPECT_EQ(P.Face(0)->FaceInfo().FaceRect, (TRect{500, 1050, 1500, 1750}));
    // The mouse: a drag moves the face and makes it current; with moving forbidden it stays.
    P.resize(700, 600);
    P.show();
    QCoreApplication::processEvents();
    TDrawSite* Site = P.Site();
    auto Centre = [&](int Face) {
        const TRect B = P.Face(Face)->PixelBounds();
        return QPoint((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
    };
    auto Drag = [&](int Face, QPoint By) {
        const QPoint From = Centre(Face);
        QTest::mousePress(Site, Qt::LeftButton, {}, From);
        for (QPoint To : {From + By / 2, From + By}) {
            QMouseEvent E(QEvent::MouseMove, To, Site->mapToGlobal(To), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(Site, &E);
        }
        QTest::mouseRelease(Site, Qt::LeftButton, {}, From + By);
    };
    const TRect Before = P.Face(0)->FaceInfo().FaceRect;
    Drag(0, QPoint(0, 20));
    EXPECT_EQ(P.CurrentFace(), 0);
    const TRect Moved = P.Face(0)->FaceInfo().FaceRect;
    EXPECT_GT(Moved.Top, Before.Top);
    EXPECT_EQ(Moved.Width(), Before.Width());
    EXPECT_EQ(P.Field("edtTop")->text(), QString::number(Moved.Top / 10.0));
    P.NoMouseMove()->setChecked(true);
    Drag(0, QPoint(0, 20));
    EXPECT_EQ(P.Face(0)->FaceInfo().FaceRect, Moved);
    EXPECT_FALSE(GhostList().Dragging());
    // Finish takes the faces in their order; one outside the paper is selected and refused.
    Type(P.Field("edtLeft"), "190");
    P.Button("btnFinish")->click();
    EXPECT_EQ(Boxes, V{"ラベルが用紙からはみ出しています"});
    EXPECT_EQ(P.CurrentFace(), 0);
    Type(P.Field("edtLeft"), "50");
    P.Button("btnFinish")->click();
    EXPECT_EQ(P.result(), int(mrYesToAll));
    ASSERT_EQ(P.GetPaper()->GetFaceCount(), 2);
    EXPECT_EQ(P.GetPaper()->GetFaceRect(1), (TRect{100, 1050, 300, 1750}));
}

TEST_F(EditPaper, APatternThatDoesNotReadChangesNothing) {
    TfrmMain::AdvancedPaperMode = true;
    const std::string Junk = ScratchDir() + "/junk.qvd";
    std::ofstream(Junk) << "not a document";
    // A document of two faces, each with a rectangle.
    const std::string Good = ScratchDir() + "/pattern.qvd";
    {
        auto Two = FreePaper("two", 2100, 2970, {{{0, 0, 800, 500}}, {{0, 1000, 800, 1500}}});
        TLabelData Doc(nullptr);
        Doc.SetPaperInfo(Two.get());
        Doc.SetSeparatelyDesign(true);
        for (int Label = 0; Label < 2; ++Label) {
            TDOList L;
            auto* R = new TLORect(nullptr);
            R->SetLogBounds({10, 10, 200, 100});
            L.Add(R);
            Doc.SaveLabelObjects(Label, L);
            L.FreeAll();
        }
        Doc.SaveToFile(Good);
    }
    std::string Chosen;
    TPaperDialogHooks::ChooseFile() = [&Chosen](QWidget*, const std::string&, const std::string&,
                                                const std::string& Ext, bool Save) {
        EXPECT_EQ(Ext, "qvd");
        EXPECT_FALSE(Save);
        return Chosen;
    };
    TfrmEditPaper30 P;
    P.SetAdvanced(true);
    P.Setup(dynamic_cast<TMatrixPaperInfo*>(Paper("10面")), Lib.get());
    EXPECT_TRUE(P.Button("btnAddPattern")->isVisibleTo(&P));
    Chosen = Good;
    P.AddPattern();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(P.GetImagePaper()->LabelListCount(), 2);
    EXPECT_EQ(P.Site()->DrawObjectCount(), 2);
    Chosen = Junk;
    P.AddPattern();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(P.GetImagePaper()->LabelListCount(), 2);
    P.DeletePattern();
    EXPECT_TRUE(P.GetImagePaper()->IsEmpty());
    EXPECT_EQ(P.Site()->DrawObjectCount(), 0);
}

// The library as text: every paper's name, kind, size and faces, and its maker.
std::string Snapshot(TPapersV2* Lib) {
    std::string S;
    for (int i = 0; i < Lib->GetCount(); ++i) {
        const TPaperInfo* P = Lib->GetPaper(i);
        S += P->PaperName() + "|" + P->GroupName() + "|" + std::to_string(P->StoredWidth()) + "|" +
             std::to_string(P->GetFaceCount());
        for (int f = 0; f < P->GetFaceCount(); ++f) {
            const TRect R = P->GetFaceRect(f);
            S += "|" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right);
        }
        if (auto E = Lib->GetExtraPaperInfo("ExtraInfos", P->PaperName()))
            if (auto* Ex = dynamic_cast<TExPaperInfo*>(E.get())) S += "|" + Ex->Company + "|" + Ex->Purpose;
        S += "\n";
    }
    return S;
}

TEST_F(EditPaper, TheSelectionDialogStoresWhatTheEditorGives) {
    TfrmPaperSelect D(nullptr, Lib.get());
    D.SetPaper(Paper("10面"));
    EXPECT_TRUE(D.Button("btnNew")->isEnabled());
    EXPECT_FALSE(D.Button("btnEdit")->isEnabled()); // a system paper outside the advanced mode
    const std::string Before = Snapshot(Lib.get());
    // Cancel anywhere leaves the library as it was.
    for (std::vector<TStep> Script :
         {std::vector<TStep>{Click("btnCancel")},
          std::vector<TStep>{Click("btnNext"), Click("btnNext"), Click("btnCancel")}}) {
        Steps = Script;
        D.EditPaper(true);
        EXPECT_EQ(Snapshot(Lib.get()), Before);
    }
    // OK registers the new paper and selects it in the user genre.
    Steps = {Click("btnFinish", [](QDialog* W) {
        static_cast<TfrmEditPaper10*>(W)->Makers()->setCurrentText("山田紙工");
    })};
    D.EditPaper(true);
    const TPaperInfo* New = Paper("ユーザー用紙3");
    ASSERT_NE(New, nullptr);
    EXPECT_FALSE(New->ReadOnly());
    EXPECT_EQ(New->GetFaceCount(), 10);
    ASSERT_NE(D.GetSelectedPaper(), nullptr);
    EXPECT_EQ(D.GetSelectedPaper()->PaperName(), "ユーザー用紙3");
    EXPECT_EQ(D.GetSelectedExPaperInfo()->Company, "山田紙工");
    // Editing a user paper through the free-faces page stores the edited faces under its name.
    D.SetPaper(Paper("自由"));
    ASSERT_TRUE(D.Button("btnEdit")->isEnabled());
    const int Count = Lib->GetCount();
    Steps = {Click("btnNext"), Click("btnNext"), Click("btnFinish", [](QDialog* P) {
                 auto* Page = static_cast<TfrmEditPaper40*>(P);
                 Page->DeleteFace();
             })};
    D.EditPaper(false);
    EXPECT_EQ(Lib->GetCount(), Count);
    EXPECT_EQ(Paper("自由")->GetFaceCount(), 2);
    EXPECT_EQ(D.GetSelectedPaper()->PaperName(), "自由");
}

} // namespace
