// The paper change of the open document, reached from the sheet window's sheet menu and the layout
// editor's calendar menu: OK after the question gives the current sheet the chosen paper (the
// sheet window then shows its faces), an answer other than Yes keeps the dialog open and changes
// nothing, and Cancel leaves the document as it was.
#include "ui/UPaperChange.h"

#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/objects/ULORect.h"
#include "framework/DMain.h"
#include "papers/UPaperSite.h"
#include "papers/UPapers.h"
#include "papers/UPapersServices.h"
#include "tests/ui/PaperDialogTestSupport.h"
#include "ui/FMain.h"
#include "ui/FPaperSelect.h"
#include "ui/FSheet.h"

#include <QAction>
#include <QMenu>

using namespace pemtrix;
using namespace pemtrix::test;
using V = std::vector<std::string>;

namespace {

class PaperChange : public TPaperDialogTest {
protected:
    void SetUp() override {
        TPaperDialogTest::SetUp();
        RegisterPapersServices();
        DataModuleServices().Papers.CreatePapers();
        auto Two = MatrixPaper("2面", 2100, 2970, {100, 100, 1900, 1300, 0, 100, 1, 2});
        Two->SetGroupName("自作");
        ApplicationPapers()->StorePaper(Two.get());
        Main = std::make_unique<TfrmMain>();
        Main->NewDocument();
        // One rectangle on the only face of the default paper.
        TDOList List;
        auto* R = new TLORect(nullptr);
        R->SetLogBounds({100, 100, 500, 400});
        List.Add(R);
        Main->Document()->SaveLabelObjects(0, List);
        List.FreeAll();
        Main->Document()->SetModified(false);
    }
    void TearDown() override {
        Main.reset();
        DataModuleServices().Papers.FreePapers();
        TPaperDialogTest::TearDown();
    }
    TPaperInfo* DocumentPaper() const { return dynamic_cast<TPaperInfo*>(Main->Document()->GetPaperInfo()); }
    // Chooses the paper in the dialog and presses OK.
    static TStep Choose(const char* Name) {
        return Click("btnOK", [Name](QDialog* D) {
            auto* Select = static_cast<TfrmPaperSelect*>(D);
            TPapersV2* Lib = ApplicationPapers();
            Select->SetPaper(Lib->GetPaper(Lib->IndexOfPaper(Name)));
        });
    }
    std::unique_ptr<TfrmMain> Main;
};

TEST_F(PaperChange, TheSheetWindowChangesThePaperAfterTheQuestion) {
    Main->actSheetExecute();
    auto* Sheet = dynamic_cast<TfrmSheet*>(Main->View());
    ASSERT_NE(Sheet, nullptr);
    QMenu* Menu = Sheet->findChild<QMenu*>("popupSheet");
    ASSERT_NE(Menu, nullptr);
    QAction* Change = Main->Action("actChangePaper");
    ASSERT_TRUE(Menu->actions().contains(Change));
    const std::string Before = DocumentPaper()->PaperName();
    // Cancel, then No to the question: the document keeps its paper.
    Steps = {Click("btnCancel")};
    Change->trigger();
    Answers = {mrNo};
    Steps = {Choose("2面")};
    Change->trigger();
    EXPECT_EQ(Boxes, V{"選択されたラベルに入りきらないデータは位置関係が変わります\r\nよろしいですか？"});
    EXPECT_EQ(DocumentPaper()->PaperName(), Before);
    EXPECT_FALSE(Main->Document()->IsModified());
    // Yes: the sheet takes the paper and the window shows its two faces.
    Answers = {mrYes};
    Steps = {Choose("2面")};
    Change->trigger();
    EXPECT_EQ(Titles.back(), "用紙の選択");
    EXPECT_EQ(DocumentPaper()->PaperName(), "2面");
    EXPECT_EQ(DocumentPaper()->GetFaceCount(), 2);
    EXPECT_TRUE(Main->Document()->IsModified());
    EXPECT_TRUE(Main->Document()->LabelHasObjects(0));
    EXPECT_EQ(CountFaceObjects(Sheet->Site()), 2);
}

TEST_F(PaperChange, TheLayoutEditorOffersTheCommand) {
    ASSERT_TRUE(Main->View()->IsLayoutView());
    QMenu* Menu = Main->View()->findChild<QMenu*>("popupCalendar");
    ASSERT_NE(Menu, nullptr);
    ASSERT_TRUE(Menu->actions().contains(Main->Action("actChangePaper")));
    Answers = {mrYes};
    Steps = {Choose("2面")};
    EXPECT_TRUE(ChangeDocumentPaper(Main.get()));
    EXPECT_EQ(DocumentPaper()->PaperName(), "2面");
    EXPECT_TRUE(Main->Document()->LabelHasObjects(0));
}

} // namespace
