// The creator and product dialogs offscreen over a scratch product database: moving rows keeps
// every product's identity (so the document's product is still found), committing edited fields,
// clearing a field, deleting without committing, never an empty database, the creator fields and
// the question before cancelling them, and Enter asking the closing question.
#include "ui/FProductInfo.h"

#include "document/ULabelData.h"
#include "document/UProductInfo.h"
#include "framework/UAppFrame.h"
#include "tests/papers/PaperTestSupport.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace pemtrix;

namespace {

class ProductDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        test::RegisterPaperClasses();
        const std::string Dir = test::ScratchDir();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Dir + "/data"));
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
        if (!ProductDB().IsOpen()) ProductDB().Open();
        TProductInfo R(nullptr);
        while (ProductDB().GetProductCount() > 0) {
            ProductDB().GetProduct(0, &R);
            ProductDB().DeleteInfo(&R);
        }
    }
    void TearDown() override { Frame.reset(); }
    // Products titled by the texts, in order.
    void MakeProducts(std::initializer_list<const char*> Titles) {
        for (const char* T : Titles) {
            TProductInfo R(nullptr);
            SetInfoText(&R, 0, T);
            ProductDB().SaveInfo(&R);
        }
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> Out;
        TProductInfo R(nullptr);
        for (int i = 0; i < ProductDB().GetProductCount(); ++i) {
            ProductDB().GetProduct(i, &R);
            Out.push_back(FirstInfoLine(&R, 0));
        }
        return Out;
    }
    std::vector<TGUID> IDs() {
        std::vector<TGUID> Out;
        TProductInfo R(nullptr);
        for (int i = 0; i < ProductDB().GetProductCount(); ++i) {
            ProductDB().GetProduct(i, &R);
            Out.push_back(R.ID());
        }
        return Out;
    }
    static void Type(QLineEdit* E, const QString& Text) {
        E->setText(Text);
        E->setModified(true);
    }

    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Boxes;
    std::vector<TModalResult> Answers;
};

TEST_F(ProductDialogs, MovingRowsKeepsEveryIdentity) {
    using V = std::vector<std::string>;
    struct Case {
        int From, To;
        V Order;
    } cases[] = {{4, 2, {"A", "D", "B", "C"}}, {1, 3, {"B", "C", "A", "D"}}, {2, 2, {"A", "B", "C", "D"}}};
    for (const Case& c : cases) {
        SetUp();
        MakeProducts({"A", "B", "C", "D"});
        TProductInfo Document(nullptr);
        ProductDB().GetProduct(c.From - 1, &Document);
        const std::vector<TGUID> Before = IDs();
        TfrmProduct D;
        D.SetProduct(&Document);
        EXPECT_EQ(D.CurrentProductRow(), c.From);
        Boxes.clear();
        D.MoveRow(c.From, c.To);
        EXPECT_EQ(Titles(), c.Order) << c.From << " to " << c.To;
        if (c.From != c.To) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0], "「" + std::string(1, char('A' + c.From - 1)) + "」を" +
                                    std::to_string(c.To) + "番目に移動します。");
        }
        std::vector<TGUID> After = IDs();
        EXPECT_TRUE(std::is_permutation(After.begin(), After.end(), Before.begin(), Before.end()));
        EXPECT_EQ(D.CurrentProductRow(), c.To);
        EXPECT_EQ(D.Grid()->item(c.To - 1, 0)->text().toStdString(), c.Order[c.To - 1]);
        // The document's product is still the same one: nothing is added when the dialog opens again.
        TfrmProduct Again;
        Again.SetProduct(&Document);
        EXPECT_EQ(ProductDB().GetProductCount(), 4);
        EXPECT_EQ(Again.CurrentProductRow(), c.To);
    }
    // Cancelled: nothing moves.
    SetUp();
    MakeProducts({"A", "B"});
    TfrmProduct D;
    D.SetProduct(nullptr);
    Answers = {mrCancel};
    D.MoveRow(2, 1);
    EXPECT_EQ(Titles(), (V{"A", "B"}));
    // An untitled product is named by its row.
    Answers = {mrCancel};
    TProductInfo Untitled(nullptr);
    ProductDB().SaveInfo(&Untitled);
    D.SetProduct(&Untitled);
    Boxes.clear();
    Answers = {mrCancel};
    D.MoveRow(3, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "3番目のプロダクト情報を1番目に移動します。");
}

TEST_F(ProductDialogs, FieldsCommitWhenTheRowChangesAndDeletingDropsThem) {
    MakeProducts({"A", "B", "C"});
    TfrmProduct D;
    D.SetProduct(nullptr);
    EXPECT_EQ(D.CurrentProductRow(), 1);
    EXPECT_EQ(D.Field(0)->text(), "A");
    // A cleared field removes the item's value entirely; an untouched field commits nothing.
    Type(D.Field(0), "");
    Type(D.Field(2), "担当");
    D.Grid()->setCurrentCell(1, 0);
    EXPECT_EQ(D.CurrentProductRow(), 2);
    EXPECT_EQ(D.Field(0)->text(), "B");
    TProductInfo R(nullptr);
    ProductDB().GetProduct(0, &R);
    EXPECT_EQ(R.Items()->Items(0)->Info()->Count(), 0);
    EXPECT_EQ(FirstInfoLine(&R, 2), "担当");
    // Typing into a field and deleting that product changes no other.
    Type(D.Field(0), "typed");
    D.DeleteProduct();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"", "C"}));
    EXPECT_EQ(D.CurrentProductRow(), 2);
    EXPECT_EQ(D.Field(0)->text(), "C");
    // The last product deleted: an empty one takes its place.
    D.DeleteProduct();
    D.DeleteProduct();
    EXPECT_EQ(ProductDB().GetProductCount(), 1);
    EXPECT_EQ(D.Grid()->rowCount(), 1);
    // Copy makes a new identity with the same items.
    Type(D.Field(1), "sub");
    D.CopyProduct();
    const std::vector<TGUID> Ids = IDs();
    ASSERT_EQ(Ids.size(), 2u);
    EXPECT_FALSE(Ids[0] == Ids[1]);
    ProductDB().GetProduct(1, &R);
    EXPECT_EQ(FirstInfoLine(&R, 1), "sub");
    EXPECT_EQ(D.CurrentProductRow(), 2);
}

TEST_F(ProductDialogs, AnEmptyDatabaseGetsAProductAndEnterAsksTheClosingQuestion) {
    TfrmProduct D;
    TProductInfo Document(nullptr);
    D.SetProduct(&Document);
    EXPECT_EQ(ProductDB().GetProductCount(), 1); // the document's record, added
    D.show();
    Answers = {mrCancel};
    QTest::keyClick(D.Field(0), Qt::Key_Return);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "ﾗﾍﾞﾙ上のﾌﾟﾛﾀﾞｸﾄ項目を更新します");
    EXPECT_TRUE(D.isVisible());
    Answers = {mrNo};
    QTest::keyClick(D.Field(0), Qt::Key_Escape);
    EXPECT_FALSE(D.isVisible());
    EXPECT_EQ(D.result(), mrNo);
    Type(D.Field(0), "title");
    D.GetProduct(&Document);
    EXPECT_EQ(FirstInfoLine(&Document, 0), "title");
}

TEST_F(ProductDialogs, CreatorFieldsStoreExactlyWhatWasTyped) {
    TLabelData Doc(nullptr);
    SetInfoText(Doc.CreatorInfoJ(), 0, "会社");
    TfrmField D;
    D.SetInfos(Doc.ProductInfo(), Doc.CreatorInfoJ(), Doc.CreatorInfoE());
    EXPECT_EQ(D.Field(0, 0)->text(), "会社");
    EXPECT_EQ(D.Field(1, 5)->text(), "");
    D.show();
    // Cancelling after a change asks; Cancel keeps the dialog open.
    Type(D.Field(1, 5), "1-2-3 Street");
    Answers = {mrCancel};
    D.reject();
    EXPECT_TRUE(D.isVisible());
    EXPECT_EQ(Boxes.back(), "変更がすべて無効になりますがよろしいですか？");
    D.accept();
    D.GetInfos(Doc.ProductInfo(), Doc.CreatorInfoJ(), Doc.CreatorInfoE());
    TStrings* Info = Doc.CreatorInfoE()->Items()->Items(5)->Info();
    ASSERT_EQ(Info->Count(), 1);
    EXPECT_EQ(Info->Strings(0), "1-2-3 Street");
    TProductInfo Stored(nullptr);
    ProductDB().GetCreatorE(&Stored);
    EXPECT_EQ(FirstInfoLine(&Stored, 5), "1-2-3 Street");
    EXPECT_EQ(FirstInfoLine(Doc.CreatorInfoJ(), 0), "会社");
}

} // namespace
