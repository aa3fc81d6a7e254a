// The layout editor offscreen in the main window, on a calendar of three sheets: tab switches
// store and come back, pages are added where the dialog says and refused at twelve, a deleted
// page takes its unsaved edits with it, the date reaches every block and undo gives back the pair
// and the name, paper items and guides never reach the document, menu inserts, arrows, snapping
// in a mouse drag, zoom, undo across the commands, and the shortcuts.
#include "ui/FLayout.h"

#include "calendar/RegisterCalendar.h"
#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/UDrawSiteAction.h"
#include "document/UGhost.h"
#include "document/UGrid.h"
#include "document/UGuide.h"
#include "document/ULOCreator.h"
#include "document/ULabelData.h"
#include "document/UUniversalGhost.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULORect.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "papers/UPapersServices.h"
#include "tests/testsupport.h"
#include "tests/ui/layouteditor.h"
#include "ui/FLayoutDialogs.h"
#include "ui/FMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

using namespace pemtrix;
using pemtrix::test::BoundsOf;
using pemtrix::test::LayoutEditorTest;

// The fixture opens the editor on a calendar of three sheets, so the tabs stand for sheets 0 to 2
// and the last one reads "3月".
TEST_F(LayoutEditorTest, FormAndTabs) {
    EXPECT_EQ(Layout->objectName(), "frmLayout");
    EXPECT_EQ(Site->objectName(), "DrawSite1");
    EXPECT_TRUE(Site->isVisible());
    QTabBar* tabs = Layout->TabControl1();
    EXPECT_EQ(tabs->shape(), QTabBar::RoundedSouth);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), "3月");
    // The name is streamed into each check, so a missing action is reported by its name and the
    // loop still goes on to the others.
    for (const char* name : {"actText", "actCalendar", "actAddSheet", "actCopySheet", "DSACalendarUndo1",
                             "DSACut1", "act400", "actAutoScale", "actGrid"})
        EXPECT_NE(Layout->Action(name), nullptr) << name;
    EXPECT_EQ(Layout->Action("actAddSheet")->text(), "ページの追加(&A)...");
    EXPECT_EQ(Layout->Action("actCopySheet")->text(), "ページの複写(&O)...");
}

// An edit lives in the draw site until something stores it. StoredCount reads the sheet and Labels
// the site, so 0 before the switch and 1 after it show that the switch itself did the storing.
TEST_F(LayoutEditorTest, ATabSwitchStoresTheEditsAndComesBackToThem) {
    AddRect({100, 100, 500, 400});
    EXPECT_TRUE(Layout->IsSiteModified());
    EXPECT_EQ(StoredCount(0), 0);
    Layout->TabControl1()->setCurrentIndex(1);
    EXPECT_EQ(Main->Document()->CurrentSheetNo(), 1);
    EXPECT_EQ(StoredCount(0), 1);
    EXPECT_EQ(Labels(), 0);
    // The record of the added rectangle belongs to sheet 0. It must not stay undoable while sheet
    // 1 is shown, so the switch leaves an empty undo list.
    EXPECT_FALSE(UndoList().CanUndo());
    Layout->TabControl1()->setCurrentIndex(0);
    EXPECT_EQ(Labels(), 1);
    // Loading the stored rectangle back into the site must not count as an edit, or every visit to
    // a page would mark it as changed.
    EXPECT_FALSE(Layout->IsSiteModified());
}

TEST_F(LayoutEditorTest, PagesAreAddedWhereChosenAndRefusedAtTwelve) {
    AddRect({100, 100, 500, 400});
    Main->Document()->SetCurrentSheet(0);
    // RunModal takes the place of the dialog's modal loop: it gets the dialog, works its controls
    // and answers the result code, so the action runs to its end without waiting for a user.
    Layout->RunModal = [](QDialog* D) {
        auto* pos = dynamic_cast<TfrmSheetPos*>(D);
        if (!pos) return int(QDialog::Rejected);
        // The position starts behind the last of the three sheets, at 3, where Down has nowhere to
        // go. Two clicks on Up take it from 3 to 2 to 1.
        EXPECT_FALSE(pos->DownButton()->isEnabled());
        pos->UpButton()->click();
        pos->UpButton()->click(); // the copy goes to index 1
        return int(QDialog::Accepted);
    };
    Layout->Action("actAddSheet")->trigger();
    TLabelData* doc = Main->Document();
    ASSERT_EQ(doc->GetSheetCount(), 4);
    EXPECT_EQ(doc->CurrentSheetNo(), 1);
    EXPECT_EQ(doc->SheetName(), "1月"); // named by its month, not as a copy
    EXPECT_EQ(Layout->TabControl1()->count(), 4);
    EXPECT_EQ(Layout->TabControl1()->currentIndex(), 1);
    // The rectangle was still unsaved when the page was added. It is found in the source sheet 0
    // and in the new sheet 1 as well, so the edits are stored before the page is duplicated.
    EXPECT_EQ(StoredCount(1), 1);
    EXPECT_EQ(StoredCount(0), 1);

    // From here each dialog is accepted untouched. The loop goes from 4 sheets to 12 in eight
    // copies and relies on every trigger adding one page.
    Layout->RunModal = [](QDialog*) { return int(QDialog::Accepted); };
    while (doc->GetSheetCount() < 12) Layout->Action("actCopySheet")->trigger();
    // Emptied so that the comparison below sees just the message of the thirteenth attempt and
    // nothing from the pages added before.
    Boxes.clear();
    Layout->Action("actCopySheet")->trigger();
    EXPECT_EQ(doc->GetSheetCount(), 12);
    EXPECT_EQ(Boxes, std::vector<std::string>{"作成できるページは12枚までです"});
    // The document refuses a thirteenth sheet by itself too.
    EXPECT_FALSE(doc->CopySheet());
    EXPECT_FALSE(doc->AddNewSheet());
}

TEST_F(LayoutEditorTest, DeletingAPageDropsItsUnsavedEdits) {
    Layout->TabControl1()->setCurrentIndex(1);
    AddRect({100, 100, 500, 400});
    // Answers scripts the reply to the confirmation box. Cancel has to leave all three sheets, and
    // only the second round with OK deletes one.
    Answers = {mrCancel};
    Layout->Action("actDelSheet")->trigger();
    EXPECT_EQ(Main->Document()->GetSheetCount(), 3);
    Answers = {mrOk};
    Layout->Action("actDelSheet")->trigger();
    EXPECT_EQ(Boxes.back(), "「2月」ページを削除しますか？");
    TLabelData* doc = Main->Document();
    ASSERT_EQ(doc->GetSheetCount(), 2);
    EXPECT_EQ(Layout->TabControl1()->count(), 2);
    EXPECT_FALSE(Layout->IsSiteModified());
    // The remaining sheets are the former first and third. A sum of 0 shows that the rectangle was
    // dropped with its page and not stored into a neighbour when the current sheet changed.
    EXPECT_EQ(StoredCount(0) + StoredCount(1), 0);
    EXPECT_EQ(Labels(), 0);
}

TEST_F(LayoutEditorTest, ADateChangeReachesEveryBlockAndUndoRestoresPairAndName) {
    auto* block = new TLOCalendar(nullptr);
    block->SetLogBounds({100, 100, 700, 700});
    ASSERT_TRUE(InsertDrawObject(Site, block, false, false));
    auto* heading = new TLOYearMonth(nullptr);
    heading->SetLogBounds({800, 100, 1200, 300});
    ASSERT_TRUE(InsertDrawObject(Site, heading, false, false));
    // Clears the selection, so the checks below prove that the new date goes to the blocks on the
    // page whether or not they are selected.
    Site->SelectAll(false);
    // A name given by hand, unlike the "1月" that the month alone would yield. If undo merely
    // derived the name from the restored month, it would not come back to "表紙".
    Main->Document()->SetSheetName("表紙");
    Layout->RunModal = [](QDialog* D) {
        auto* date = dynamic_cast<TfrmSheetDate*>(D);
        EXPECT_NE(date, nullptr);
        if (!date) return int(QDialog::Rejected);
        // The dialog must open with the document's own pair, because accepting it unchanged has to
        // count as no change further down.
        EXPECT_EQ(date->Year(), 2026);
        EXPECT_EQ(date->Month(), 1);
        date->SetYear(2030);
        date->SetMonth(7);
        return int(QDialog::Accepted);
    };
    Layout->Action("actSheetDate")->trigger();
    TLabelData* doc = Main->Document();
    EXPECT_EQ(block->Year(), 2030);
    EXPECT_EQ(block->Month(), 7);
    EXPECT_EQ(heading->Year(), 2030);
    EXPECT_EQ(heading->Month(), 7);
    EXPECT_EQ(doc->SheetName(), "7月");
    EXPECT_EQ(Layout->TabControl1()->tabText(0), "7月");
    EXPECT_EQ(UndoList().UndoCaption(), "年月設定の変更");
    // One step has to bring back the document's pair, the blocks, the sheet name and the tab's
    // caption together, since the whole change is a single record.
    UndoList().Undo();
    EXPECT_EQ(doc->Year(), 2026);
    EXPECT_EQ(doc->Month(), 1);
    EXPECT_EQ(block->Month(), 1);
    EXPECT_EQ(doc->SheetName(), "表紙");
    EXPECT_EQ(Layout->TabControl1()->tabText(0), "表紙");
    UndoList().Redo();
    EXPECT_EQ(doc->SheetName(), "7月");
    EXPECT_EQ(heading->Year(), 2030);
    // The same pair again makes no record.
    const int records = UndoList().Count();
    // The untouched dialog answers 2030 and 7, which the document already holds after the redo, so
    // the number of records must stay the same.
    Layout->RunModal = [](QDialog* D) { return int(QDialog::Accepted); };
    Layout->Action("actSheetDate")->trigger();
    EXPECT_EQ(UndoList().Count(), records);
}

TEST_F(LayoutEditorTest, PaperItemsAndGuidesNeverReachTheDocument) {
    TLabelData* doc = Main->Document();
    doc->Guide()->SetPos(0, {500, 0});
    doc->Guide()->SetEnabled(true);
    // Rebuilding the site puts the guide back to position 0 and switches it off, so the 500 set
    // above does not outlive the reload.
    Layout->RebuildFromSheet();
    EXPECT_EQ(doc->Guide()->GetPos(0).X, 0);
    EXPECT_FALSE(doc->Guide()->Enabled());
    auto* paper = new TLORect(Site);
    // The negative layer group marks the rectangle as a paper item. The site then holds it beside
    // the ordinary one added below, but StoreToSheet takes just the ordinary one, hence the count
    // of 1.
    paper->SetLayerGroup(-50);
    paper->SetLogBounds({0, 0, 100, 100});
    Site->AddDrawObject(paper);
    AddRect({100, 100, 500, 400});
    Layout->StoreToSheet();
    EXPECT_EQ(StoredCount(0), 1);
}

TEST_F(LayoutEditorTest, MenuInsertsTakeTheDefaultsUntilTheirDialogsExist) {
    for (const char* name : {"actCalendar", "actAddYear", "actAddMonth", "actText"}) {
        const int before = Labels();
        Layout->Action(name)->trigger();
        EXPECT_EQ(Labels(), before + 1) << name;
    }
    // Searches all the site's objects instead of looking at the last one, because three more
    // inserts followed the calendar block.
    bool block = false;
    for (int i = 0; i < Site->DrawObjectCount(); ++i)
        block = block || dynamic_cast<TLOCalendar*>(Site->DrawObjects(i));
    EXPECT_TRUE(block);
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
    // A shape waits for its rectangle to be dragged out; Esc ends the wait.
    Layout->Action("actRect")->trigger();
    // While the ghost list is busy the site is waiting for the drag. Choosing the select tool is
    // the way this test ends the wait, and no object has been added by then.
    EXPECT_TRUE(GhostListBusy());
    Layout->Action("actSelectTool")->trigger();
    EXPECT_FALSE(GhostListBusy());
}

TEST_F(LayoutEditorTest, ArrowsMoveMovableObjectsInsideThePageWithoutUndo) {
    TLORect* rect = AddRect({100, 100, 500, 400});
    TLORect* locked = AddRect({600, 600, 800, 800});
    // Selected along with the other rectangle but not movable, so the arrow keys have to pass it
    // over and leave its left edge at 600.
    locked->SetMovable(false);
    rect->SetSelected(true);
    locked->SetSelected(true);
    const int records = UndoList().Count();
    Site->setFocus();
    // Each row starts from where the previous one left the rectangle. A plain arrow moves it 10
    // units, which is 1 mm, and one with Shift 1 unit: Left goes 100, 90, 90, 91, 91 and Top 100,
    // 100, 110, 110, 109.
    struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Left, Top;
    } cases[] = {{Qt::Key_Left, Qt::NoModifier, 90, 100},
                 {Qt::Key_Down, Qt::NoModifier, 90, 110},
                 {Qt::Key_Right, Qt::ShiftModifier, 91, 110},
                 {Qt::Key_Up, Qt::ShiftModifier, 91, 109}};
    for (auto c : cases) {
        QTest::keyClick(Site, c.Key, c.Mods);
        EXPECT_EQ(rect->Left(), c.Left);
        EXPECT_EQ(rect->Top(), c.Top);
    }
    EXPECT_EQ(locked->Left(), 600);
    EXPECT_EQ(UndoList().Count(), records);
    // The centre stops 1 mm inside the page.
    Layout->MoveSelection(-100000, 0);
    // The sum is twice the horizontal centre. With a width of 400 the rectangle stops at Left =
    // -190, since (-190 - 190 + 400) / 2 = 10: it may hang over the page's edge, but its centre
    // stays inside.
    EXPECT_EQ((rect->Left() + rect->Left() + rect->Width()) / 2, 10);
}

TEST_F(LayoutEditorTest, ADragSnapsACornerToTheGrid) {
    TLabelData* doc = Main->Document();
    doc->Grid()->SetEnabled(true);
    doc->Grid()->SetSize(50);
    Layout->SetZoom(100);
    // None of the four edges is a multiple of the grid size 50, so an edge found on the grid
    // afterwards got there by the snap.
    TLORect* rect = AddRect({103, 107, 503, 407});
    Site->SelectAll(false);
    // The drag asks this hook for the snapped position. Checking it first tells a missing hook
    // apart from a wrong snap.
    ASSERT_TRUE(static_cast<bool>(SnapProvider));
    // The point lies inside the rectangle, 103 to 503 across and 107 to 407 down, so the press
    // takes hold of it though nothing is selected.
    const TPoint from = Site->LogToClient({300, 250});
    QTest::mousePress(Site, Qt::LeftButton, {}, QPoint(from.X, from.Y));
    // The pointer travels in ten small steps as in a real drag and ends 40 pixels right and 30
    // down, exactly where the button is released, so the release adds no further move.
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(Site, QPoint(from.X + 4 * i, from.Y + 3 * i));
    QTest::mouseRelease(Site, Qt::LeftButton, {}, QPoint(from.X + 40, from.Y + 30));
    EXPECT_NE(rect->Left(), 103);
    // The corner of the moved bounds nearest to a grid line decides.
    const TRect b = BoundsOf(rect);
    EXPECT_TRUE(b.Left % 50 == 0 || b.Right % 50 == 0) << b.Left << ".." << b.Right;
    EXPECT_TRUE(b.Top % 50 == 0 || b.Bottom % 50 == 0) << b.Top << ".." << b.Bottom;
    EXPECT_EQ(UndoList().UndoCaption(), "移動");
}

TEST_F(LayoutEditorTest, ZoomStepsAndTheRememberedScale) {
    EXPECT_TRUE(Layout->AutoZoom());
    // The automatic fit follows the window's size.
    QApplication::processEvents();
    // Read only after the pending events have run, because the fit depends on the size the layout
    // gives the scroll box.
    const int large = Site->Scaler()->Scale();
    Main->resize(700, 500);
    QApplication::processEvents();
    const int fit = Site->Scaler()->Scale();
    EXPECT_LT(fit, large);
    EXPECT_LE(Site->height(), Layout->ExScrollBox1()->viewport()->height());
    Layout->Magnify();
    EXPECT_FALSE(Layout->AutoZoom());
    // Magnify leaves the automatic fit and steps on from the scale that fit had reached. The
    // expected value comes from MagnifiedScale, as the fit itself varies with the window.
    EXPECT_EQ(Site->Scaler()->Scale(), MagnifiedScale(fit));
    Layout->SetZoom(25);
    Layout->Reduce();
    // 25 is the bottom of the range, so a further Reduce leaves it as it is.
    EXPECT_EQ(Site->Scaler()->Scale(), 25);
    Layout->SetZoom(150);
    EXPECT_TRUE(Layout->Action("act150")->isChecked());
    Main->actLayoutExecute(); // a new editor
    QApplication::processEvents();
    // Layout still points to the former editor. The checks have to go through the view that the
    // main window holds now, which must have taken over the 150.
    auto* again = dynamic_cast<TfrmLayout*>(Main->View());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->DrawSite1()->Scaler()->Scale(), 150);
    EXPECT_TRUE(again->Action("act150")->isChecked());
}

TEST_F(LayoutEditorTest, UndoAcrossTheCommandsToDepthTen) {
    TLORect* a = AddRect({100, 100, 300, 300});
    TLORect* b = AddRect({600, 500, 700, 900});
    Site->SelectAll(false);
    a->SetSelected(true);
    b->SetSelected(true);
    // Aligns the left edges: b comes from 600 to the 100 of a. The undo step for "位置合わせ" looks for
    // the 600 again.
    Layout->AlignSelection(0);
    EXPECT_EQ(BoundsOf(b).Left, BoundsOf(a).Left);
    Layout->ColorChosen(true, 0x00FF00, false);
    EXPECT_EQ(a->FillColor()->Color(), 0x00FF00);
    Trigger("DSABringToFront1");
    Layout->AdjustPositions(5);
    Trigger("DSASendToBack1");
    Site->SelectAll(false);
    a->SetSelected(true);
    Trigger("DSACopy1");
    Trigger("DSACalendarPaste1");
    EXPECT_EQ(Labels(), 3);
    // The count falls from 3 to 2, so the paste left exactly one object selected for the cut to
    // take.
    Trigger("DSACut1");
    EXPECT_EQ(Labels(), 2);
    Layout->RunModal = [](QDialog* D) {
        if (auto* date = dynamic_cast<TfrmSheetDate*>(D)) date->SetMonth(7);
        return int(QDialog::Accepted);
    };
    Layout->Action("actSheetDate")->trigger();
    TLabelData* doc = Main->Document();
    EXPECT_EQ(doc->Month(), 7);
    // Two adds, the alignment, the colour, to front, the position change, to back, the paste, the
    // cut and the date make ten. The copy changes nothing on the page and leaves no record.
    ASSERT_EQ(UndoList().Count(), 10);
    // Listed from the newest record to the oldest. Each check runs after its own undo and so
    // describes the page as it was before that command.
    struct {
        const char* Caption;
        std::function<bool()> AfterUndo;
    } steps[] = {
        {"年月設定の変更", [&] { return doc->Month() == 1 && doc->SheetName() == "1月"; }},
        {"切り取り", [&] { return Labels() == 3; }},
        {"貼り付け", [&] { return Labels() == 2; }},
        {"最背面", [&] { return Labels() == 2; }},
        {"設定変更", [&] { return a->Left() == 100; }},
        {"最前面", [&] { return Labels() == 2; }},
        {"設定変更", [&] { return a->FillColor()->Color() != 0x00FF00; }},
        {"位置合わせ", [&] { return b->Left() == 600; }},
        {"追加", [&] { return Labels() == 1; }},
        {"追加", [&] { return Labels() == 0; }},
    };
    for (auto& step : steps) {
        ASSERT_TRUE(UndoList().CanUndo());
        EXPECT_EQ(UndoList().UndoCaption(), step.Caption);
        UndoList().Undo();
        EXPECT_TRUE(step.AfterUndo()) << step.Caption;
        EXPECT_EQ(UndoList().RedoCaption(), step.Caption);
    }
    EXPECT_FALSE(UndoList().CanUndo());
    // Ten redos replay the whole list, so the end state has to match the one before the undoing:
    // two objects, month 7 and the chosen colour.
    for (int i = 0; i < 10; ++i) UndoList().Redo();
    EXPECT_EQ(Labels(), 2);
    EXPECT_EQ(doc->Month(), 7);
    EXPECT_EQ(a->FillColor()->Color(), 0x00FF00);
    // Storing back clears the list.
    Layout->StoreToSheet();
    EXPECT_FALSE(UndoList().CanUndo());
}

TEST_F(LayoutEditorTest, ShortcutsByFocus) {
    QApplication::setActiveWindow(Main.get());
    // Shortcuts reach only the active window, and activation arrives through the event loop, so
    // the test waits for it before it sends any key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    // The rows form one sequence. The two objects are selected, deleted, brought back with the
    // scroll box focused, removed again by redo and restored once more, so the label count runs 2,
    // 0, 2, 0, 2, 2. A SelectedAfter of -1 leaves the selection unchecked after an undo.
    struct {
        QKeyCombination Key;
        const char* Focus;
        int LabelsAfter;
        int SelectedAfter;
    } cases[] = {
        {Qt::CTRL | Qt::Key_A, "site", 2, 2},    {Qt::Key_Delete, "site", 0, 0},
        {Qt::CTRL | Qt::Key_Z, "scroll", 2, -1}, {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "main", 0, 0},
        {Qt::CTRL | Qt::Key_Z, "main", 2, -1},   {Qt::CTRL | Qt::Key_A, "scroll", 2, 2},
    };
    AddRect({100, 100, 300, 300});
    AddRect({600, 500, 700, 900});
    Site->SelectAll(false);
    for (auto c : cases) {
        QWidget* focus = std::string(c.Focus) == "site"     ? static_cast<QWidget*>(Site)
                         : std::string(c.Focus) == "scroll" ? static_cast<QWidget*>(Layout->ExScrollBox1())
                                                            : static_cast<QWidget*>(Main.get());
        focus->setFocus();
        QApplication::processEvents();
        // Brings every action's enabled state in line with the current selection and undo list. A
        // disabled QAction does not react to its shortcut, so a stale state would swallow the key.
        for (QAction* a : Layout->actions())
            if (auto* d = dynamic_cast<TDrawSiteActionBase*>(a)) d->UpdateAction();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Main.get(), c.Key.key(),
                        c.Key.keyboardModifiers());
        EXPECT_EQ(Labels(), c.LabelsAfter) << c.Focus << " " << c.Key.toCombined();
        TDOList selected;
        Site->GetDrawObjects(selected, true);
        if (c.SelectedAfter >= 0)
            EXPECT_EQ(selected.Count(), c.SelectedAfter) << c.Focus << " " << c.Key.toCombined();
    }
    // Enter gives the scroll box the focus.
    Site->setFocus();
    QTest::keyClick(Site, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Layout->ExScrollBox1());
}

TEST_F(LayoutEditorTest, ThePageShowsItsFrameGridAndPrintableArea) {
    TLabelData* doc = Main->Document();
    doc->Grid()->SetVisible(true);
    doc->Grid()->SetLineShape(false);
    doc->Grid()->SetSize(100);
    Layout->SetZoom(100);
    Site->Invalidate();
    Site->repaint();
    QApplication::processEvents();
    const QImage shot = Main->grab().toImage();
    shot.save(QString::fromStdString(Dir + "/layout.png"));
    // Converted to a format without alpha so that the pixels compare directly with opaque colours.
    const QImage page = Site->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grid's dots in blue at every 10 mm, white between them; the page's frame at its edge.
    const TPoint dot = Site->LogToClient({1000, 1000});
    // With a grid of 100 units, 1000 is a multiple in both directions and carries a dot, while
    // 1050 lies halfway to the next one and must stay paper white.
    const TPoint between = Site->LogToClient({1050, 1050});
    EXPECT_EQ(QColor(page.pixel(dot.X, dot.Y)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(page.pixel(between.X, between.Y)), QColor(255, 255, 255));
    // Column 0 about halfway down is the page's left edge. Any colour but white will do, as the
    // check is for the frame's presence and not its shade.
    const QColor edge(page.pixel(0, page.height() / 2 + 1));
    EXPECT_NE(edge, QColor(255, 255, 255));
    EXPECT_GT(shot.width(), page.width());
}

TEST_F(LayoutEditorTest, DroppedPicturesArePlacedAndOtherFilesRefused) {
    // Twice as wide as high, so the width and height of the placed object show whether the
    // proportions were kept.
    QImage picture(180, 90, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string png = Dir + "/drop.png", text = Dir + "/drop.txt";
    ASSERT_TRUE(picture.save(QString::fromStdString(png)));
    FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_TRUE(Layout->DropFile(png));
    ASSERT_EQ(Labels(), 1);
    // The newest object is the last in the site's list, behind any that were there before the
    // drop.
    auto* image = dynamic_cast<TLOImage*>(Site->DrawObjects(Site->DrawObjectCount() - 1));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->Selected());
    EXPECT_GT(image->Width(), 0);
    EXPECT_EQ(image->Width(), 2 * image->Height());
    EXPECT_EQ(UndoList().UndoCaption(), "追加");
    // One file exists but holds no picture, the other does not exist. Both are refused by the
    // return value, and the count stays at 1.
    EXPECT_FALSE(Layout->DropFile(text));
    EXPECT_FALSE(Layout->DropFile(Dir + "/missing.png"));
    EXPECT_EQ(Labels(), 1);
}
