// The template command and the layout editor's creator and product commands, offscreen on the
// editor's three-sheet calendar: a template chosen from saved files replaces the face's objects,
// fitted from its face onto the current one with its field texts filled; a template of the
// preceding version is converted on the way; a damaged one is reported and changes nothing; the
// question before replacing a face with objects; the creator and product dialogs refill the
// field texts of their kinds as one undo step, and the product's No refills nothing.
#include "document/UProductInfo.h"
#include "document/objects/ULOText.h"
#include "imaging/UImageBrowserOps.h"
#include "papers/FTemplateBrowsers.h"
#include "papers/UPaperInfo.h"
#include "tests/document/fpctext.h"
#include "tests/ui/layouteditor.h"
#include "ui/FImageBrowser.h"
#include "ui/FProductInfo.h"
#include "ui/UProductRules.h"
#include "ui/UTemplateCommand.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
using pemtrix::test::BoundsOf;

namespace {

const char* const kReplace =
    "このラベルのデータをすべて削除してからテンプレートを呼出します。\r\nよろしいですか？";
const char* const kNotADocument = "指定されたファイルは「PemtrixVer.3」のデータではありません";

class LayoutCommandsTest : public test::LayoutEditorTest {
protected:
    static void SetUpTestSuite() {
        LayoutEditorTest::SetUpTestSuite();
        RegisterImageBrowser();
    }
    void SetUp() override {
        LayoutEditorTest::SetUp();
        LastTemplateChoice() = TTemplateInfo();
        LastTemplateTab() = 0;
        Templates = Dir + "/templates";
        std::filesystem::create_directories(Templates);
    }
    static TLOText* Field(TFieldType Kind, int No, const std::string& Text) {
        auto* T = new TLOText(nullptr);
        T->SetFieldType(Kind);
        T->SetFieldNo(No);
        T->Text()->SetText(Text);
        return T;
    }
    // The text's lines, each ended by "\n".
    static std::string TextOf(TDrawObject* O) {
        auto* T = dynamic_cast<TLOText*>(O);
        std::string Out;
        if (T)
            for (int i = 0; i < T->Text()->Count(); ++i) Out += T->Text()->Strings(i) + "\n";
        return Out;
    }
    // A template document on a one-face paper of W x H holding Objects, top-most first (it frees
    // them).
    void WriteTemplate(const std::string& Name, int W, int H, std::vector<TDrawObject*> Objects) {
        TLabelData Doc(nullptr);
        TFreePaperInfo Paper(nullptr);
        Paper.SetPaperName("template");
        Paper.SetWidth(W);
        Paper.SetHeight(H);
        Paper.Faces()->AddFace()->SetRect(TRect{0, 0, W, H});
        Doc.SetPaperInfo(&Paper);
        TDOList List;
        for (TDrawObject* O : Objects) List.Add(O);
        Doc.SaveLabelObjects(0, List);
        List.FreeAll();
        Doc.SaveToFile(Templates + "/" + Name);
    }
    // Runs the command; the dialog, once up, chooses File from the saved files (none: cancels).
    bool Call(const std::string& File) {
        Shown = false;
        return CallTemplate(Main.get(), [this, File](TfrmTemplate2& D) {
            Shown = true;
            if (File.empty()) return int(QDialog::Rejected);
            D.tabs()->setCurrentIndex(1);
            TfrmLabelDataBrowser* B = D.Files();
            B->edtPath()->setText(QString::fromStdString(Templates));
            B->Rescan();
            for (int i = 0; i < B->List().Count(); ++i)
                if (std::filesystem::path(B->List().Items(i).FileName).filename() == File)
                    B->Browser()->SetSelectedIndex(i);
            EXPECT_TRUE(B->HasSelection()) << File;
            return int(QDialog::Accepted);
        });
    }
    // The label objects on the site, bottom-most first.
    std::vector<TDrawObject*> Objects() {
        std::vector<TDrawObject*> Out;
        for (int i = 0; i < Site->DrawObjectCount(); ++i)
            if (Site->DrawObjects(i)->LayerGroup() != -50) Out.push_back(Site->DrawObjects(i));
        return Out;
    }
    std::string Templates;
    bool Shown = false;
};

} // namespace

TEST_F(LayoutCommandsTest, ATemplateReplacesTheFaceFittedOntoIt) {
    EXPECT_TRUE(Main->Action("actTemplate")->isEnabled());
    SetInfoText(Main->Document()->CreatorInfoJ(), 0, "暦工房");
    // A template face half as large as A4's both ways: everything on it doubles.
    auto* Rect = new TLORect(nullptr);
    Rect->SetLogBounds(TRect{100, 200, 400, 300});
    auto* Name = Field(ftCreatorJapanese, 1, "");
    Name->SetLogBounds(TRect{500, 600, 900, 700});
    const auto Doubled = [](TRect R) { return TRect{2 * R.Left, 2 * R.Top, 2 * R.Right, 2 * R.Bottom}; };
    const TRect RectWant = Doubled(BoundsOf(Rect)), NameWant = Doubled(BoundsOf(Name));
    WriteTemplate("half.qvt", 1050, 1485, {Rect, Name});
    // The face holds an object: the question comes first, and No leaves it without a dialog.
    TLORect* Old = AddRect(TRect{10, 10, 50, 50});
    Answers = {mrNo};
    EXPECT_FALSE(Call("half.qvt"));
    EXPECT_FALSE(Shown);
    ASSERT_EQ(Boxes, std::vector<std::string>{kReplace});
    EXPECT_EQ(Objects(), std::vector<TDrawObject*>{Old});

    Boxes.clear();
    Answers = {mrYes};
    ASSERT_TRUE(Call("half.qvt"));
    EXPECT_EQ(Boxes, std::vector<std::string>{kReplace});
    // Bottom-most first, as the template stacked them.
    const auto Now = Objects();
    ASSERT_EQ(Now.size(), 2u);
    EXPECT_EQ(Now[0]->ClassName(), "TLOText");
    EXPECT_EQ(Now[1]->ClassName(), "TLORect");
    EXPECT_EQ(BoundsOf(Now[0]), NameWant);
    EXPECT_EQ(BoundsOf(Now[1]), RectWant);
    EXPECT_EQ(TextOf(Now[0]), "暦工房\n");
    // The face's objects in the document are the template's, and the document is modified.
    EXPECT_EQ(StoredCount(0), 2);
    EXPECT_TRUE(Main->IsModified());
    EXPECT_EQ(LastTemplateTab(), 1);
}

TEST_F(LayoutCommandsTest, AVersion2TemplateIsConvertedAndADamagedOneChangesNothing) {
    struct : test::FpcTextStreams {
        void TestBody() override {}
    } Fpc;
    Fpc.SetUp();
    const std::string Page = "object Page: TDrawSite\n  LogWidth = 1050\n  LogHeight = 1485\n"
                             "  object r: TCOExRect\n    Left = 10\n    Top = 20\n    Right = 110\n"
                             "    Bottom = 70\n  end\nend\n";
    const std::string Bytes = Fpc.Binary(Page);
    std::ofstream(Templates + "/old.qvt", std::ios::binary) << Bytes;
    std::ofstream(Templates + "/cut.qvt", std::ios::binary) << Bytes.substr(0, Bytes.size() - 8);

    // An empty face takes the converted page without a question, fitted from the page's size.
    ASSERT_TRUE(Call("old.qvt"));
    EXPECT_TRUE(Boxes.empty());
    auto Now = Objects();
    ASSERT_EQ(Now.size(), 1u);
    EXPECT_EQ(Now[0]->ClassName(), "TLORect");
    // The page of 1050 x 1485 is half the face both ways: the rectangle from (10, 20)-(110, 70)
    // doubles (its line's width is kept, so its outline grows by less than its rectangle).
    const TRect Got = BoundsOf(Now[0]);
    EXPECT_NEAR((Got.Left + Got.Right) / 2, 120, 1);
    EXPECT_NEAR((Got.Top + Got.Bottom) / 2, 90, 1);
    EXPECT_NEAR(Got.Right - Got.Left, 200, 8);
    EXPECT_NEAR(Got.Bottom - Got.Top, 100, 8);

    // The damaged file: the message, and the face, the document and the undo list as they were.
    Main->StoreLayoutView();
    Main->Document()->SetModified(false);
    GetDOInterface<IDOEncloseBounds>(Now[0])->MoveBy(100, 0);
    const TRect Moved = BoundsOf(Now[0]);
    Site->SetModified(true);
    const int Records = UndoList().Count();
    Answers = {mrYes};
    EXPECT_FALSE(Call("cut.qvt"));
    EXPECT_EQ(Boxes, (std::vector<std::string>{kReplace, kNotADocument}));
    Now = Objects();
    ASSERT_EQ(Now.size(), 1u);
    EXPECT_EQ(BoundsOf(Now[0]), Moved);
    EXPECT_TRUE(Site->Modified());
    EXPECT_FALSE(Main->Document()->IsModified());
    EXPECT_EQ(UndoList().Count(), Records);
}

TEST_F(LayoutCommandsTest, CreatorAndProductCommandsRefillTheirFieldsAsOneStep) {
    QMenu* Edit = Layout->Menu("popupEdit");
    ASSERT_NE(Edit, nullptr);
    std::vector<std::string> Texts;
    for (QAction* A : Edit->actions())
        if (!A->isSeparator()) Texts.push_back(A->text().toStdString());
    ASSERT_GE(Texts.size(), 2u);
    EXPECT_EQ(Texts[Texts.size() - 2], "クリエーター情報の編集(&C)...");
    EXPECT_EQ(Texts.back(), "プロダクト情報の編集(&P)...");

    if (!ProductDB().IsOpen()) ProductDB().Open();
    TLabelData* Doc = Main->Document();
    TLOText* Creator = Field(ftCreatorJapanese, 1, "old company");
    TLOText* English = Field(ftCreatorEnglish, 2, "old section");
    TLOText* Product = Field(ftProduct, 1, "old title");
    TLOText* Plain = Field(ftProduct, 0, "plain");
    for (TLOText* T : {Creator, English, Product, Plain})
        ASSERT_TRUE(InsertDrawObject(Site, T, false, false));
    const int Records = UndoList().Count();

    // Types into the dialog that comes up, then closes it as Close says.
    const auto Run = [](const char* Command, TfrmLayout* L, const std::function<void(QDialog*)>& Close) {
        QTimer::singleShot(0, [Close] {
            auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(D, nullptr);
            Close(D);
        });
        L->Action(Command)->trigger();
    };
    const auto Type = [](QLineEdit* E, const char* Text) {
        E->setText(QString::fromUtf8(Text));
        E->setModified(true);
    };
    Run("actCreatorInfo", Layout, [&](QDialog* D) {
        auto* F = dynamic_cast<TfrmField*>(D);
        ASSERT_NE(F, nullptr);
        Type(F->Field(0, 0), "暦工房");
        Type(F->Field(1, 1), "Sales");
        F->accept();
    });
    EXPECT_EQ(FirstInfoLine(Doc->CreatorInfoJ(), 0), "暦工房");
    EXPECT_EQ(TextOf(Creator), "暦工房\n");
    EXPECT_EQ(TextOf(English), "Sales\n");
    EXPECT_EQ(TextOf(Product), "old title\n");
    EXPECT_EQ(TextOf(Plain), "plain\n");
    ASSERT_EQ(UndoList().Count(), Records + 1);
    EXPECT_EQ(UndoList().UndoCaption(), "設定変更");
    UndoList().Undo();
    EXPECT_EQ(TextOf(Creator), "old company\n");
    EXPECT_EQ(TextOf(English), "old section\n");
    UndoList().Redo();

    // The product: No takes the product into the document and leaves the labels; Yes refills.
    struct Case {
        TModalResult Answer;
        const char* Typed;
        const char* Label;
    } Cases[] = {{mrNo, "題名一", "old title\n"}, {mrYes, "題名二", "題名二\n"}};
    for (const Case& C : Cases) {
        Answers = {C.Answer};
        Run("actProductInfo", Layout, [&](QDialog* D) {
            auto* P = dynamic_cast<TfrmProduct*>(D);
            ASSERT_NE(P, nullptr);
            Type(P->Field(0), C.Typed);
            P->CloseDialog();
        });
        EXPECT_EQ(FirstInfoLine(Doc->ProductInfo(), 0), C.Typed);
        EXPECT_EQ(TextOf(Product), C.Label);
    }
    EXPECT_EQ(UndoList().Count(), Records + 2);
    EXPECT_EQ(TextOf(Plain), "plain\n");
}
