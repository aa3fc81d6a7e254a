// The document and template browsers and their dialogs offscreen: documents of a folder at their
// stored sheets (sheet 0 in the detailed view), the warning of an empty folder, positions from
// files kept within the file, the template library for a face with its IDs and searches, and the
// objects of a chosen template.
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "papers/FTemplateBrowsers.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

class BrowserTest : public test::TDataFolderTest {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterPapers();
        RegisterImageBrowser();
    }
    void SetUp() override {
        TDataFolderTest::SetUp();
        LastOpenChoice() = TTemplateInfo();
        LastTemplateChoice() = TTemplateInfo();
        LastTemplateTab() = 0;
        LastTemplateGenre() = 0;
    }
    static std::string Template(const std::string& Rel) {
        return fs::weakly_canonical(test::BinaryDir() + "/app/Data/Template/Cd/" + Rel).string();
    }
    // Face 0 of the template documents' paper.
    static void CdFace(TFaceInfo& F) {
        TLabelData Doc(nullptr);
        Doc.LoadFromFile(Template("Season/Spring.qvt"));
        GetFaceInfo(dynamic_cast<TPaperInfo*>(Doc.GetPaperInfo()), 0, F);
    }
};

// A document of Sheets sheets whose stored current sheet is Current.
void WriteDocument(const std::string& Path, int Sheets, int Current) {
    TLabelData Doc(nullptr);
    Doc.SetPaperInfo(PaperHooks().CreateDefaultPaper().get());
    for (int i = 1; i < Sheets; ++i) Doc.AddNewSheet();
    Doc.SetCurrentSheet(Current);
    Doc.SaveToFile(Path);
}

} // namespace

TEST_F(BrowserTest, OpenDialogListsDocumentsAtTheirStoredSheets) {
    const std::string Dir = Scratch + "/docs";
    fs::create_directories(Dir);
    WriteDocument(Dir + "/three.qvd", 3, 2);
    WriteDocument(Dir + "/one.qvd", 1, 0);
    TfrmOpenFile D;
    TfrmLabelDataBrowser* B = D.Browser();
    B->edtPath()->setText(QString::fromStdString(Dir));
    B->cbReport()->setChecked(false);
    B->Rescan();
    ASSERT_EQ(B->List().Count(), 2);
    auto* Thumbs = dynamic_cast<TfrmImageBrowser*>(B->Browser());
    ASSERT_NE(Thumbs, nullptr);
    EXPECT_EQ(Thumbs->Items()[1].Full, "three.qvd");
    Thumbs->SetSelectedIndex(1);
    const TTemplateInfo* Chosen = D.GetTemplateInfo();
    ASSERT_NE(Chosen, nullptr);
    EXPECT_EQ(Chosen->SheetNo, 2);
    EXPECT_EQ(LastOpenChoice().FileName, Dir + "/three.qvd");
    // The detailed view opens no file: every entry is a whole file at sheet 0.
    B->cbReport()->setChecked(true);
    B->Rescan();
    ASSERT_EQ(B->List().Count(), 2);
    EXPECT_EQ(Thumbs->ReportRowCount(), 2);
    Thumbs->SetSelectedIndex(1);
    ASSERT_NE(D.GetTemplateInfo(), nullptr);
    EXPECT_EQ(D.GetTemplateInfo()->SheetNo, 0);
    // An empty folder shows the warning.
    fs::create_directories(Scratch + "/none");
    B->edtPath()->setText(QString::fromStdString(Scratch + "/none"));
    B->Rescan();
    EXPECT_TRUE(B->WarningShown());
}

TEST_F(BrowserTest, PositionsFromFilesStayInsideTheFile) {
    const std::string File = Scratch + "/two.qvd";
    WriteDocument(File, 2, 1);
    struct Case {
        int Sheet, Label, WantSheet, WantLabel;
    } Cases[] = {{1, 0, 1, 0}, {99, 0, 1, 0}, {-5, 7, 0, 0}};
    for (const Case& C : Cases) {
        TTemplateInfo E;
        E.FileName = File;
        E.SheetNo = C.Sheet;
        E.LabelNo = C.Label;
        ClampTemplateEntry(E);
        EXPECT_EQ(E.SheetNo, C.WantSheet) << C.Sheet;
        EXPECT_EQ(E.LabelNo, C.WantLabel) << C.Label;
    }
    TTemplateInfo Missing;
    Missing.FileName = Scratch + "/gone.qvd";
    Missing.SheetNo = 4;
    ClampTemplateEntry(Missing);
    EXPECT_EQ(Missing.SheetNo, 0);
}

TEST_F(BrowserTest, TemplateLibraryForAFaceWithItsIDs) {
    TfrmTemplate2 D;
    TFaceInfo Cd;
    CdFace(Cd);
    D.SetFaceFilter(Cd);
    EXPECT_TRUE(D.Prepared());
    TfrmTemplateBrowser* T = D.Templates();
    ASSERT_EQ(T->cmbGenre()->count(), 3);
    EXPECT_FALSE(T->WarningShown());
    ASSERT_GT(T->List().Count(), 0);
    EXPECT_FALSE(T->pnlImageID()->isHidden());
    auto* Thumbs = dynamic_cast<TfrmImageBrowser*>(T->Browser());
    ASSERT_NE(Thumbs, nullptr);
    EXPECT_EQ(Thumbs->Items()[0].Full.substr(0, 2), "TC");
    // Searches: 3 characters keep the button off; an unknown ID is reported; a known one selects.
    T->edtImageID()->setText("TC0");
    EXPECT_FALSE(T->btnSearch()->isEnabled());
    T->edtImageID()->setText("ZZZZ");
    T->btnSearch()->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "「ZZZZ」は見つかりませんでした");
    T->edtImageID()->setText("TC06"); // 4 characters: not an ID of the list
    T->btnSearch()->click();
    EXPECT_EQ(Messages.size(), 2u);
    // The chosen template's objects, front-most first, and its face's rectangle.
    ASSERT_TRUE(T->SelectTemplate([] {
        TTemplateInfo E;
        E.FileName = Template("Pattern/Rings.qvt");
        E.LabelNo = 1;
        return E;
    }()));
    EXPECT_EQ(T->cmbGenre()->currentIndex(), 2);
    TDOList Objects;
    TRect Face;
    ASSERT_TRUE(D.GetTemplateObjects(Objects, Face));
    EXPECT_EQ(Objects.Count(), 4);
    EXPECT_GT(Face.Right - Face.Left, 0);
    EXPECT_EQ(LastTemplateTab(), 0);
    EXPECT_EQ(LastTemplateChoice().LabelNo, 1);
    Objects.FreeAll();
    // A face of another purpose has no genres.
    TFaceInfo Other;
    Other.FacePurpose = "none";
    Other.FaceRect = {0, 0, 1000, 1000};
    T->SetFace(Other);
    EXPECT_FALSE(T->cmbGenre()->isEnabled());
    EXPECT_TRUE(T->WarningShown());
    EXPECT_TRUE(T->WarningText().startsWith(QString::fromUtf8("現在のラベルに適合する")));
}
