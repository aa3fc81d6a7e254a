// The page and tool dialogs offscreen: the month field wraps into the year, names are refused by
// the document's names, invalid position fields and grid sizes keep the old values, the grid's
// shape follows its visibility, and the mode dialogs remember the last click of the run.
#include "ui/FLayoutDialogs.h"

#include "document/RegisterDocument.h"
#include "document/UGrid.h"
#include "document/ULabelData.h"
#include "framework/UAppFrame.h"
#include "framework/controls/Exspined.h"
#include "imaging/RegisterImaging.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace pemtrix;

namespace {

// Drives each dialog directly through its fields, buttons and click handlers, then checks what it
// shows, returns or writes to the document or grid. Every test gets a new application frame with
// its own scratch folder. Message boxes are answered with mrOk at once and their texts gathered in
// Boxes, so a refusal can be checked as a text plus a result that is not Accepted.
class LayoutDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
    }
    void SetUp() override {
        Dir = test::ScratchDir();
        // Set before the frame is made, so that settings looked up through this variable come from
        // the scratch folder and not from the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(M);
            return mrOk;
        };
    }
    std::string Dir;
    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Boxes;
};

} // namespace

TEST_F(LayoutDialogs, DateMonthWrapsWithinTheYearRange) {
    TfrmSheetDate d;
    EXPECT_EQ(d.windowTitle(), "カレンダー年月の設定");
    // The first two rows stand at the ends of the range, 2150/12 and 1990/1, where a step outwards
    // changes nothing. The others cross a year: three steps back from 2024/1 pass 2023/12 and
    // 2023/11 and end at 2023/10.
    struct {
        int Y, M, Steps, WantY, WantM;
    } cases[] = {
        {2150, 12, 1, 2150, 12}, {1990, 1, -1, 1990, 1}, {2024, 12, 1, 2025, 1}, {2024, 1, -3, 2023, 10}};
    for (auto c : cases) {
        d.SetYear(c.Y);
        d.SetMonth(c.M);
        d.MonthEdit()->stepBy(c.Steps);
        EXPECT_EQ(d.Year(), c.WantY) << c.Y << "/" << c.M;
        EXPECT_EQ(d.Month(), c.WantM) << c.Y << "/" << c.M;
    }
    d.SetYear(3000); // the field keeps its range
    EXPECT_EQ(d.Year(), 2150);
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(LayoutDialogs, SheetNamesAreRefusedWhateverTheirCase) {
    TLabelData doc(nullptr);
    doc.SetSheetName("Cover");
    doc.AddNewSheet();
    // The added sheet is now the current one, so this names the second sheet while the first keeps
    // "Cover".
    doc.SetSheetName("2月");
    TfrmSheetName d;
    d.SetDocument(&doc);
    EXPECT_EQ(d.Edit()->text(), "2月");
    EXPECT_TRUE(d.OkButton()->isEnabled());
    d.OkClick(); // its own unchanged name
    EXPECT_EQ(Boxes, std::vector<std::string>{"指定されたシート名はすでに存在します"});
    // Differs from the first sheet's name only in case and is still refused, which adds a second
    // box.
    d.Edit()->setText("COVER");
    d.OkClick();
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_NE(d.result(), QDialog::Accepted);
    // An empty name gets no message; the OK button is disabled instead.
    d.Edit()->clear();
    EXPECT_FALSE(d.OkButton()->isEnabled());
    d.Edit()->setText("Back");
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(doc.SheetName(), "Back");
    EXPECT_EQ(d.Edit()->maxLength(), 50);
}

TEST_F(LayoutDialogs, SheetPositionForAddingAndMoving) {
    TLabelData doc(nullptr);
    doc.AddNewSheet();
    doc.AddNewSheet();
    TfrmSheetPos d;
    // With true, for adding, the dialog opens at the last position, so Down is off. Three clicks
    // on Up are enough to reach 0, and a click on a disabled button does nothing.
    d.SetDocument(&doc, true);
    EXPECT_FALSE(d.DownButton()->isEnabled());
    for (int i = 0; i < 3; ++i) d.UpButton()->click();
    EXPECT_EQ(d.GetPosition(), 0);
    EXPECT_FALSE(d.UpButton()->isEnabled());
    doc.SetCurrentSheet(0);
    // With false, for moving, it starts from the current sheet, here the first, so only Down is
    // enabled.
    d.SetDocument(&doc, false);
    EXPECT_EQ(d.GetPosition(), 0);
    EXPECT_FALSE(d.UpButton()->isEnabled());
    EXPECT_TRUE(d.DownButton()->isEnabled());
}

TEST_F(LayoutDialogs, InvalidPositionFieldsKeepTheOldValues) {
    TfrmPositionProperty d;
    d.SetPage(0);
    // The fields show a tenth of the stored value: -50 appears as "-5", and "30.5" typed below is
    // read back as 305. Each field falls back alone, so the valid top is taken although width and
    // height are refused.
    d.LoadRect(-50, 120, 400, 300);
    EXPECT_EQ(d.Field("esLeft")->text(), "-5");
    d.Field("esWidth")->setText("abc");
    d.Field("esHeight")->setText("99999");
    d.Field("esTop")->setText("30.5");
    int l, t, w, h;
    d.GetRect(l, t, w, h);
    EXPECT_EQ(l, -50);
    EXPECT_EQ(t, 305);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    d.SetPage(1);
    d.LoadLine(10, 20, 30, 40);
    d.Field("esEndX")->setText("");
    // Read as a number this would give -10; the loaded 20 comes back instead, just as the emptied
    // end field gives back 30.
    d.Field("esStartY")->setText("-1");
    int sx, sy, ex, ey;
    d.GetLine(sx, sy, ex, ey);
    EXPECT_EQ(sx, 10);
    EXPECT_EQ(sy, 20);
    EXPECT_EQ(ex, 30);
    EXPECT_EQ(ey, 40);
}

TEST_F(LayoutDialogs, GridDialogRoundTrip) {
    TGrid grid;
    grid.SetVisible(false);
    grid.SetEnabled(true);
    grid.SetSize(0); // a document may bring one
    grid.SetLineShape(true);
    TfrmGrid d;
    d.LoadFromGrid(&grid);
    // The shape buttons are disabled while the grid is hidden, yet they still show the loaded
    // shape.
    EXPECT_FALSE(d.Shape(1)->parentWidget()->isEnabled());
    EXPECT_TRUE(d.Shape(1)->isChecked());
    d.chkVisible()->setChecked(true);
    EXPECT_TRUE(d.Shape(1)->parentWidget()->isEnabled());
    d.chkVisible()->setChecked(false);
    TGrid out;
    d.StoreToGrid(&out);
    EXPECT_FALSE(out.Visible());
    EXPECT_TRUE(out.Enabled());
    EXPECT_TRUE(out.LineShape()); // kept while the shape was disabled
    EXPECT_EQ(out.Size(), 10);    // the field's lowest value stands for the bad size
    d.esSize()->setText("junk");
    grid.SetSize(50);
    // Loading renews the value that bad input falls back to: the junk typed after it stores 50,
    // not the 10 from before.
    d.LoadFromGrid(&grid);
    d.esSize()->setText("junk");
    d.StoreToGrid(&out);
    EXPECT_EQ(out.Size(), 50);
}

TEST_F(LayoutDialogs, ModeDialogsRememberTheLastClickOfTheRun) {
    // The remembered mode outlives each dialog, so it is set here to keep the first check
    // independent of earlier tests.
    RememberedAlignMode() = 0;
    {
        TfrmAlign d;
        EXPECT_TRUE(d.ModeButton(0)->isChecked());
        d.ModeButton(6)->click();
        EXPECT_EQ(d.ShownPage(), 6);
        // The mode is remembered at the click, so cancelling the dialog does not lose it.
        d.reject();
    }
    TfrmAlign again;
    EXPECT_TRUE(again.ModeButton(6)->isChecked());
    EXPECT_EQ(again.ShownPage(), 6);
    // A remembered 7 is not taken up; the dialog opens on mode 0.
    RememberedLocationMode() = 7;
    TfrmLocation loc;
    EXPECT_TRUE(loc.ModeButton(0)->isChecked());
    loc.ModeButton(4)->click();
    // The button is found by its object name, so renaming it would make findChild return null
    // here.
    loc.findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(loc.Result(), 4);
    EXPECT_EQ(loc.windowTitle(), "位置合わせ");
}
