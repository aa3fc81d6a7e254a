// The schedule editor and its file dialogs: the date rules as tables, the working copy against the
// files on a temporary schedule folder, and the preview block on an offscreen site.
#include "ui/calendar/FScheduleEditor.h"
#include "ui/calendar/FSelectScheduleFile.h"
#include "ui/calendar/UScheduleRules.h"

#include "calendar/UCalIndexList.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/ULOCalendar.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "framework/UAppFrame.h"
#include "framework/UScaler.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "tests/calendar/calfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

// Builds a table date without any range check, so impossible days such as 31 April can be handed
// to CheckedDay below.
TScheduleDate D(int y, int m, int d) {
    return {y, m, d};
}

// Each row fixes one of three outcomes. Not refused with no Show means the box makes the step
// itself; refused with a Show means the editor jumps to that date instead; refused without one
// means the step would leave 1990 to 2150 and nothing moves.
TEST(ScheduleRules, DayAndMonthSteps) {
    struct Case {
        TScheduleDate From;
        bool Month;
        int Steps;
        bool Refused;
        std::optional<TScheduleDate> Show;
    } const cases[] = {
        {D(2005, 3, 10), false, 1, false, std::nullopt},   // inside the month: the box steps
        {D(2005, 12, 31), false, 1, true, D(2006, 1, 1)},  // past the year's end
        {D(2005, 2, 28), false, 1, true, D(2005, 3, 1)},   // February's last day
        {D(2004, 3, 1), false, -1, true, D(2004, 2, 29)},  // a leap year's February
        {D(2005, 1, 1), false, -1, true, D(2004, 12, 31)}, // into the previous year
        {D(1990, 1, 1), false, -1, true, std::nullopt},    // not before 1990
        {D(2150, 12, 31), false, 1, true, std::nullopt},   // not beyond 2150
        {D(2005, 1, 31), true, -1, true, D(2004, 12, 31)}, // month below 1
        {D(2005, 12, 15), true, 1, true, D(2006, 1, 15)},  // month above 12
        {D(2005, 3, 31), true, 1, false, std::nullopt},    // April: the box steps, the check shortens
        {D(1990, 1, 5), true, -1, true, std::nullopt},     // not before 1990
        {D(2150, 12, 5), true, 1, true, std::nullopt},     // not beyond 2150
    };
    for (const Case& c : cases) {
        const TStepResult r = c.Month ? StepMonth(c.From, c.Steps) : StepDay(c.From, c.Steps);
        SCOPED_TRACE(testing::Message() << c.From.Year << "-" << c.From.Month << "-" << c.From.Day
                                        << (c.Month ? " month " : " day ") << c.Steps);
        EXPECT_EQ(r.Refused, c.Refused);
        EXPECT_EQ(r.Show, c.Show);
    }
    // A day past the end of its month is cut back to the last one. This is the second half of the
    // step from 31 March to April, which StepMonth lets through unshortened.
    EXPECT_EQ(CheckedDay(D(2005, 4, 31)), D(2005, 4, 30));
    EXPECT_EQ(CheckedDay(D(2005, 2, 30)), D(2005, 2, 28));
}

TEST(ScheduleRules, StampAndMarkCodes) {
    // The code splits into hundreds and remainder: 1503 is genre 15, thumbnail 3. Genres are
    // offered from 14, so genre 15 is combo index 1. The second argument bounds the genre from
    // above, which is why 1603 fails with 16.
    const auto sel = StampSelectionOf(1503, 16);
    ASSERT_TRUE(sel.has_value());
    EXPECT_EQ(sel->ComboIndex, 1);
    EXPECT_EQ(sel->Thumbnail, 3);
    EXPECT_FALSE(StampSelectionOf(503, 16).has_value());  // genres below 14 are not offered
    EXPECT_FALSE(StampSelectionOf(1603, 16).has_value()); // no such genre
    EXPECT_FALSE(StampSelectionOf(-1, 16).has_value());
    // The way back has to match the split above: (1 + 14) * 100 + 3 = 1503.
    EXPECT_EQ(StampCode(1, 3), 1503);
    // Marks are stored as 20 plus their index, so 22 gives 2 and index 0 gives 20. Codes that are
    // not offered, and the -1 of an item without a mark, give -1 rather than an empty optional.
    EXPECT_EQ(MarkSelectionOf(22), 2);
    EXPECT_EQ(MarkSelectionOf(5), -1);
    EXPECT_EQ(MarkSelectionOf(-1), -1);
    EXPECT_EQ(MarkCode(0), 20);
}

TEST(ScheduleRules, NamesOfScheduleFiles) {
    // Only the schedule extension counts as one. The ".x" belongs to the name and must survive,
    // while a name already ending in ".sch" does not get it twice.
    EXPECT_EQ(ScheduleFileNameOf("abc.x"), "abc.x.sch");
    EXPECT_EQ(ScheduleFileNameOf("abc.sch"), "abc.sch");
    EXPECT_EQ(ScheduleFileNameOf("家族"), "家族.sch");
    // The extension is recognised in any case, so a file named by another system is still listed
    // without it.
    EXPECT_EQ(ScheduleEntryOf("Work.SCH"), "Work");
    // Each entry pairs the name shown in the list with the file name on disk. A new name clashes
    // if it matches with or without its extension, whatever its case.
    const std::vector<TScheduleEntry> entries{{"Work", "Work.SCH"}, {"家族", "家族.sch"}};
    EXPECT_TRUE(ScheduleNameTaken(entries, "work"));
    EXPECT_TRUE(ScheduleNameTaken(entries, "WORK.sch"));
    EXPECT_TRUE(ScheduleNameTaken(entries, "家族"));
    EXPECT_FALSE(ScheduleNameTaken(entries, "work2"));
    // One forbidden character per string, each between two letters, so that a failure names the
    // character that slipped through.
    for (const char* bad : {"a/b", "a\\b", "a<b", "a>b", "a*b", "a?b", "a\"b", "a|b", "a:b", "a;b"})
        EXPECT_TRUE(HasForbiddenScheduleNameChar(bad)) << bad;
    // Blanks, dots and Japanese characters stay allowed.
    EXPECT_FALSE(HasForbiddenScheduleNameChar("予定 2027.x"));
}

// Appends an item that has a text but neither mark nor icon, both being -1. The item is allocated
// here and handed to the schedule; callers do not delete it.
TCalScheduleItem* Add(TCalSchedule& S, int y, int m, int d, const std::string& text) {
    auto* item = new TCalScheduleItem(nullptr);
    item->SetDate(y, m, d);
    item->SetDescription(text);
    item->SetHowToDisplay(-1);
    item->SetIcon(-1);
    S.AddItem(item);
    return item;
}

// The schedule may hold several items for one day, and the commit works on the first of them.
// Position matters: the changed item must stay at index 0 and the second item of 10 March must be
// left alone.
TEST(ScheduleRules, ACommitReplacesTheItemOfItsDayInPlace) {
    TCalSchedule s(nullptr);
    Add(s, 2005, 3, 10, "first");
    Add(s, 2005, 3, 10, "second");
    Add(s, 2005, 3, 11, "other");
    TCalScheduleItem w(nullptr);
    w.SetDate(2005, 3, 10);
    w.SetDescription("changed");
    w.SetHowToDisplay(-1);
    w.SetIcon(1500);
    CommitScheduleItem(s, w);
    ASSERT_EQ(s.ItemCount(), 3);
    EXPECT_EQ(s.GetItem(0)->Description(), "changed");
    EXPECT_EQ(s.GetItem(0)->Icon(), 1500);
    EXPECT_EQ(s.GetItem(1)->Description(), "second");
    // An empty working item removes its day's first item; a new day gets a copy.
    TCalScheduleItem empty(nullptr);
    // With no description and -1 for mark and icon, this item counts as empty, and committing it
    // means removal.
    empty.SetDate(2005, 3, 11);
    empty.SetHowToDisplay(-1);
    empty.SetIcon(-1);
    CommitScheduleItem(s, empty);
    EXPECT_EQ(s.IndexOfDate(2005, 3, 11), -1);
    w.SetDate(2005, 4, 1);
    CommitScheduleItem(s, w);
    // Removing 11 March left two items, so the new day is appended at index 2.
    ASSERT_EQ(s.IndexOfDate(2005, 4, 1), 2);
    // The working item lives on the stack and is reused by the caller, so the schedule must hold
    // an object of its own.
    EXPECT_NE(s.GetItem(2), &w);
    // An empty item for a day that has none must neither add nor remove anything.
    empty.SetDate(2005, 5, 5);
    CommitScheduleItem(s, empty);
    EXPECT_EQ(s.ItemCount(), 3);
}

// A frame of its own with the schedule folder in the scratch area, the program's schedule, scripted
// message boxes and a preview template with one cross-kind block.
class ScheduleDialogs : public ::testing::Test {
protected:
    // The order matters: the configuration path is redirected before the frame is built, the frame
    // and its macros exist before a setting is written, and the schedule exists before the hook
    // can hand it out.
    void SetUp() override {
        RegisterCalendarOnce();
        // The static initialiser runs the registration once per process, however many tests use
        // the fixture.
        static const bool papers = (RegisterPapers(), true);
        (void)papers;
        Dir = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        // The trailing slash is part of the value, since tests append bare file names to it. The
        // folder itself is not created here, so a test can start without one.
        Folder = Dir + "/schedules/";
        Frame = std::make_unique<TAppFrame>();
        // The folder macro written with backslashes, as the program's own folder macros are.
        std::string Macro = Folder;
        std::replace(Macro.begin(), Macro.end(), '/', '\\');
        Frame->SetMacro(
            std::vector<std::string>{"SysRegistryKey=Pemtrix\\ScheduleTest", "ScheduleFilePath=" + Macro});
        // Message boxes never wait for a user: the text is recorded and the next scripted answer
        // is taken from the front. Once the answers run out, the reply is mrOk.
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Boxes.push_back(M);
            if (Answers.empty()) return mrOk;
            const TModalResult R = Answers.front();
            Answers.erase(Answers.begin());
            return R;
        };
        WriteSettingString("ScheduleFileName", "");
        Shared = std::make_unique<TCalSchedule>(nullptr);
        // The hook lends the pointer and the fixture keeps ownership. It looks Shared up at each
        // call, not when it is installed.
        CalendarHooks().ScheduleProvider = [this] { return Shared.get(); };
    }
    void TearDown() override {
        // The hook outlives the fixture and its lambda captures this, so it is cleared before the
        // schedule it hands out is destroyed.
        CalendarHooks().ScheduleProvider = nullptr;
        Shared.reset();
        Frame.reset();
    }
    // The schedule file Name holding the items (text per day of March 2005).
    void WriteFile(const std::string& Name, std::initializer_list<std::pair<int, const char*>> Items) {
        TCalSchedule s(nullptr);
        for (auto [day, text] : Items) Add(s, 2005, 3, day, text);
        QDir().mkpath(QString::fromStdString(Folder));
        // SaveCurrentSchedule writes to whichever file the setting names. The setting is therefore
        // pointed at Name for the save and put back afterwards, leaving the test's current file as
        // it was.
        const std::string previous = ReadSettingString("ScheduleFileName", "");
        WriteSettingString("ScheduleFileName", Name);
        SaveCurrentSchedule(&s);
        WriteSettingString("ScheduleFileName", previous);
    }
    // The texts of a file's items.
    std::vector<std::string> Texts(const std::string& Name) {
        // Loads into a schedule of its own, with the same switch of the setting as WriteFile, so
        // that checking a file does not disturb Shared.
        TCalSchedule s(nullptr);
        const std::string previous = ReadSettingString("ScheduleFileName", "");
        WriteSettingString("ScheduleFileName", Name);
        LoadCurrentSchedule(&s);
        WriteSettingString("ScheduleFileName", previous);
        std::vector<std::string> out;
        for (int i = 0; i < s.ItemCount(); ++i) out.push_back(s.GetItem(i)->Description());
        return out;
    }
    std::string Template() {
        const std::string path = Dir + "/Schedule.qvt";
        TLabelData doc(nullptr);
        auto paper = MakeDefaultPaper();
        doc.SetPaperInfo(paper.get());
        auto* block = new TLOCalendar(nullptr);
        block->SetKind(ckCross);
        block->SetLogBounds(TRect{100, 100, 1900, 1500});
        // The block is saved for January 2005, a month the tests do not ask for, so a different
        // month in the preview comes from the editor.
        block->SetYear(2005);
        block->SetMonth(1);
        TDOList list;
        list.Add(block);
        doc.SaveLabelObjects(0, list);
        // The list does not free its objects by itself. The block goes before the document is
        // written, so SaveLabelObjects must already have taken what it needs from it.
        list.FreeAll();
        doc.SaveToFile(path);
        return path;
    }

    std::string Dir, Folder;
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TCalSchedule> Shared;
    // Message texts in the order they were shown.
    std::vector<std::string> Boxes;
    // Replies for the coming message boxes, used up from the front.
    std::vector<TModalResult> Answers;
};

TEST_F(ScheduleDialogs, AnEmptyFolderGetsTheFirstFileWithTheProgramsSchedule) {
    Add(*Shared, 2005, 3, 3, "shared");
    // The constructor alone does the work: it creates the file, saves the program's schedule into
    // it and makes it current. No button is pressed.
    TfrmSelectScheduleFile dlg;
    ASSERT_EQ(dlg.lstScheduleFile()->count(), 1);
    EXPECT_EQ(dlg.lstScheduleFile()->item(0)->text(), QStringLiteral("マイスケジュール"));
    EXPECT_EQ(ReadSettingString("ScheduleFileName", ""), "マイスケジュール.sch");
    EXPECT_EQ(Texts("マイスケジュール.sch"), std::vector<std::string>{"shared"});
    EXPECT_FALSE(dlg.btnDel()->isEnabled()); // a single file cannot be deleted
}

TEST_F(ScheduleDialogs, AddingRefusesANameTakenInAnyCaseAndNamesFilesWithSch) {
    WriteFile("Work.SCH", {{1, "work"}});
    WriteSettingString("ScheduleFileName", "Work.SCH");
    // Shared now holds the item of Work.SCH, which makes the later check for an empty schedule
    // meaningful.
    LoadCurrentSchedule(Shared.get());
    TfrmSelectScheduleFile dlg;
    ASSERT_EQ(dlg.lstScheduleFile()->count(), 1);
    EXPECT_EQ(dlg.lstScheduleFile()->item(0)->text(), QStringLiteral("Work"));

    // AskName stands in for the name prompt, so Add runs without opening a modal dialog.
    dlg.AskName = [] { return std::optional<std::string>("work"); };
    dlg.Add();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "スケジュールファイル「work」はすでにあります。別の名前を付けてください");
    EXPECT_EQ(dlg.lstScheduleFile()->count(), 1);

    // A dotted name keeps its dot: "abc.x" is kept as "abc.x.sch", current at once, and the
    // program's schedule is the new file's (empty), not the previous file's.
    dlg.AskName = [] { return std::optional<std::string>("abc.x"); };
    dlg.Add();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Folder + "abc.x.sch")));
    EXPECT_EQ(ReadSettingString("ScheduleFileName", ""), "abc.x.sch");
    EXPECT_EQ(Shared->ItemCount(), 0);
    EXPECT_EQ(dlg.lstScheduleFile()->currentItem()->text(), QStringLiteral("abc.x"));
    EXPECT_TRUE(dlg.btnDel()->isEnabled());
    // Switching to the new file must not save the emptied schedule over the previous one.
    EXPECT_EQ(Texts("Work.SCH"), std::vector<std::string>{"work"});

    // A name the file system refuses creates nothing and keeps the current file.
    dlg.AskName = [] { return std::optional<std::string>(std::string(300, 'n')); };
    // None of the 300 letters is forbidden, so the refusal comes from creating the file: common
    // file systems limit a name to 255 bytes.
    dlg.Add();
    EXPECT_EQ(ReadSettingString("ScheduleFileName", ""), "abc.x.sch");
    EXPECT_EQ(dlg.lstScheduleFile()->count(), 2);
    EXPECT_EQ(Boxes.back(), "スケジュールファイル「" + std::string(300, 'n') + "」を作成できませんでした。");
}

TEST_F(ScheduleDialogs, DeletingTheCurrentFilePointsTheSettingAtTheSelectedEntry) {
    WriteFile("a.sch", {{1, "a"}});
    WriteFile("b.sch", {{2, "b"}});
    WriteSettingString("ScheduleFileName", "b.sch");
    LoadCurrentSchedule(Shared.get());
    TfrmSelectScheduleFile dlg;
    // The dialog opens with the current file selected, here the second row.
    ASSERT_EQ(dlg.lstScheduleFile()->currentRow(), 1);
    Answers = {mrCancel};
    dlg.Delete();
    EXPECT_EQ(Boxes.back(), "スケジュールファイル「b」を削除してもよろしですか？");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Folder + "b.sch")));
    // Selects b explicitly, so the second attempt does not depend on the selection left by the
    // cancelled one.
    dlg.lstScheduleFile()->setCurrentRow(1);
    Answers = {mrOk};
    dlg.Delete();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder + "b.sch")));
    EXPECT_EQ(ReadSettingString("ScheduleFileName", ""), "a.sch");
    // The program's schedule has to follow the setting. If it still held b's item, a later save
    // would write that into a.sch.
    ASSERT_EQ(Shared->ItemCount(), 1);
    EXPECT_EQ(Shared->GetItem(0)->Description(), "a");
    EXPECT_FALSE(dlg.btnDel()->isEnabled());
}

TEST_F(ScheduleDialogs, TheAddDialogRefusesForbiddenCharactersAndNeedsAName) {
    TfrmAddScheduleFile dlg;
    EXPECT_FALSE(dlg.btnOk()->isEnabled());
    dlg.edtFileName()->setText("ok");
    EXPECT_TRUE(dlg.btnOk()->isEnabled());
    dlg.edtFileName()->setText("a:b");
    // The check runs on each text change and clears the field itself. That second change must not
    // bring up another message, hence exactly one box.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], ScheduleNameCharsMessage);
    EXPECT_TRUE(dlg.edtFileName()->text().isEmpty());
    EXPECT_FALSE(dlg.btnOk()->isEnabled());
}

TEST_F(ScheduleDialogs, TypedCommentsStayInTheWorkingCopyUntilOK) {
    WriteFile("s.sch", {{1, "first"}});
    WriteSettingString("ScheduleFileName", "s.sch");
    LoadCurrentSchedule(Shared.get());
    {
        TfrmScheduleEditor ed(nullptr, Template());
        ed.SetDate(2005, 3, 10);
        ed.BecomeActive();
        QTest::keyClicks(ed.edComment(), "meeting");
        // Changing the day first commits the typed fields to 10 March in the working copy, then
        // loads those of 11 March, which has no item and so shows an empty comment.
        ed.edDay()->setValue(11);
        EXPECT_EQ(ed.DateShown(), D(2005, 3, 11));
        EXPECT_TRUE(ed.edComment()->text().isEmpty());
        const int i = ed.WorkingSchedule()->IndexOfDate(2005, 3, 10);
        ASSERT_GE(i, 0);
        EXPECT_EQ(ed.WorkingSchedule()->GetItem(i)->Description(), "meeting");
        // The preview paints the working copy.
        ASSERT_NE(ed.PreviewBlock(), nullptr);
        // Compares pointers: the block must paint the editor's own schedule, not an equal copy or
        // the program's one.
        EXPECT_EQ(ed.PreviewBlock()->UsrSchedule(), ed.WorkingSchedule());
        ed.reject();
    }
    EXPECT_EQ(Texts("s.sch"), std::vector<std::string>{"first"}); // Cancel writes nothing
    {
        TfrmScheduleEditor ed(nullptr, Template());
        ed.SetDate(2005, 3, 1);
        ed.BecomeActive();
        ed.edComment()->clear(); // clearing every field removes the day's item
        ed.edDay()->setValue(10);
        ed.edComment()->insert(QStringLiteral("会議"));
        // A click goes the way a user's would, through the signals a bare setChecked would not all
        // send.
        ed.cbHoliday()->click();
        // No date change follows the last input, so accept itself must commit the fields of 10
        // March before it writes the file.
        ed.accept();
        EXPECT_EQ(ed.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Texts("s.sch"), std::vector<std::string>{"会議"});
    ASSERT_EQ(Shared->ItemCount(), 1); // the program's schedule is read again from the file
    EXPECT_TRUE(Shared->GetItem(0)->AsHoliday());
}

TEST_F(ScheduleDialogs, DateBoxesRollOverAndTheSearchFindsScheduledDays) {
    WriteFile("s.sch", {{5, "five"}, {20, "twenty"}});
    WriteSettingString("ScheduleFileName", "s.sch");
    // Shared was not loaded here, so the days found below show that the editor reads its working
    // copy from the current file.
    TfrmScheduleEditor ed(nullptr, Template());
    ed.SetDate(2005, 12, 31);
    ed.BecomeActive();
    // stepBy is what the arrows of a spin box call, so the roll-over rules apply. A box limited to
    // the month would otherwise stop at 31.
    ed.edDay()->stepBy(1);
    EXPECT_EQ(ed.DateShown(), D(2006, 1, 1));
    ed.edMonth()->stepBy(-1);
    EXPECT_EQ(ed.DateShown(), D(2005, 12, 1));
    ed.SetDate(2005, 3, 31);
    // The box takes the step to April and the day is then shortened from 31 to 30.
    ed.edMonth()->stepBy(1);
    EXPECT_EQ(ed.DateShown(), D(2005, 4, 30));
    ed.SetDate(1990, 1, 1);
    ed.edDay()->stepBy(-1);
    EXPECT_EQ(ed.DateShown(), D(1990, 1, 1));

    ed.SetDate(2005, 3, 10);
    // The search starts strictly after the date shown. From 10 March it reaches the 20th; from the
    // 20th it finds nothing, reports that and leaves the date alone.
    ed.GoNext(true);
    EXPECT_EQ(ed.DateShown(), D(2005, 3, 20));
    EXPECT_EQ(ed.edComment()->text(), QStringLiteral("twenty"));
    ed.GoNext(true);
    EXPECT_EQ(Boxes.back(), "これ以降にスケジュールは設定されていません");
    EXPECT_EQ(ed.DateShown(), D(2005, 3, 20));
    // Backwards the 20th itself is skipped as well, so the next hit is the 5th.
    ed.GoNext(false);
    EXPECT_EQ(ed.DateShown(), D(2005, 3, 5));
    ed.GoNext(false);
    EXPECT_EQ(Boxes.back(), "これ以前にスケジュールは設定されていません");
}

TEST_F(ScheduleDialogs, AClickBeforeDayOnePicksThePreviousMonthsDay) {
    WriteSettingString("ScheduleFileName", "s.sch");
    TfrmScheduleEditor ed(nullptr, Template());
    ed.SetDate(2005, 3, 10);
    ASSERT_NE(ed.Site(), nullptr);
    TLOCalendar* block = ed.PreviewBlock();
    // March 2005 begins on a Tuesday: the first row's first cell is a day of February.
    const TRect cell = block->GetFirstDateCellRect();
    // The middle of the cell leaves room for rounding when the point is converted to pixels.
    const TPoint centre{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
    int y = 0, m = 0, d = 0;
    // The block is asked which day lies there, so the test holds whichever weekday starts the row:
    // 27 February for Sunday, 28 for Monday.
    block->DateAtPoint(centre.X, centre.Y, y, m, d);
    ASSERT_EQ(m, 2) << "the first cell should lie in February";
    // DayPicked expects client pixels as a mouse event would give them, not the block's logical
    // coordinates.
    const TPoint pixel = ed.Site()->LogToClient(centre);
    ed.DayPicked(pixel.X, pixel.Y);
    EXPECT_EQ(ed.DateShown(), D(2005, 2, d));
    // Picking a day outside the month turns the preview to that day's month and moves the
    // highlight with it.
    EXPECT_EQ(block->Month(), 2);
    int hy = 0, hm = 0, hd = 0;
    ASSERT_TRUE(block->HighlightDate(hy, hm, hd));
    EXPECT_EQ(D(hy, hm, hd), D(2005, 2, d));
}

TEST_F(ScheduleDialogs, AFileSwitchLeavesEveryFileWithWhatItHeld) {
    WriteFile("a.sch", {{1, "a"}});
    WriteFile("b.sch", {{2, "b"}});
    WriteSettingString("ScheduleFileName", "a.sch");
    LoadCurrentSchedule(Shared.get());
    {
        TfrmScheduleEditor ed(nullptr, Template());
        ed.SetDate(2005, 3, 9);
        ed.BecomeActive();
        QTest::keyClicks(ed.edComment(), "typed in a");
        // The file dialog adds a file and is cancelled: the current file changed all the same.
        ed.ChooseScheduleFile = [this] {
            TfrmSelectScheduleFile dlg;
            dlg.AskName = [] { return std::optional<std::string>("c"); };
            dlg.Add();
            dlg.reject();
            return false;
        };
        // The callback returns false, yet the setting now names c.sch. The editor must notice that
        // itself, drop the text typed for a.sch and load the new file; otherwise an OK would store
        // a's items in c.
        ed.SelectScheduleFile();
        EXPECT_EQ(ed.WorkingSchedule()->ItemCount(), 0);
        EXPECT_FALSE(ed.Active());
        ed.reject(); // cancel the editor
    }
    EXPECT_EQ(ReadSettingString("ScheduleFileName", ""), "c.sch");
    // Shutting down saves the program's schedule into the current file.
    SaveCurrentSchedule(Shared.get());
    EXPECT_EQ(Texts("a.sch"), std::vector<std::string>{"a"});
    EXPECT_EQ(Texts("b.sch"), std::vector<std::string>{"b"});
    EXPECT_TRUE(Texts("c.sch").empty());
}

TEST_F(ScheduleDialogs, AnUnreadableCurrentFileKeepsTheEditorClosed) {
    QDir().mkpath(QString::fromStdString(Folder));
    { std::ofstream(Folder + "bad.sch") << "not a schedule"; }
    WriteSettingString("ScheduleFileName", "bad.sch");
    // Execute loads the current file before showing anything, so a failed load returns false
    // without a modal dialog that would block the test.
    EXPECT_FALSE(TfrmScheduleEditor::Execute(nullptr, 2005, 3));
    EXPECT_EQ(Boxes.size(), 1u); // the loader's message, and no editor
    // The damaged file is kept aside, not overwritten.
    QFile kept(QString::fromStdString(Folder + "bad.sch.damaged"));
    // The loader keeps the bytes unchanged under the old name plus ".damaged", so a later save to
    // bad.sch cannot destroy them.
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not a schedule"));
}

} // namespace
