// The new-calendar wizard offscreen over the generated data folder: each page alone with a
// recording service (type page dates, a refused month count, the missing catalogue; style page;
// photo page sheets, dates and photos), the year/month dialog, and the whole road through the host
// by its buttons.
#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/RegisterCalendar.h"
#include "calendar/ULOCalendar.h"
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/objects/ULOCalObj.h"
#include "framework/UAppFrame.h"
#include "framework/UPhasedProgress.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UImageData.h"
#include "papers/PapersRegistration.h"
#include "tests/ui/datafolder.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"
#include "ui/FWizard.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// Stands in for the wizard host so that a page can run alone. It stores the two actions a page
// hands over, counts requests to move on, and owns the TWizardData that pages read and fill.
// Finish and Next stay null until a page attaches, and then point to whatever was registered last.
class TRecordingService : public ICalWizService {
public:
    explicit TRecordingService(QDate Today) {
        // The date is captured by value, so the dates a page derives come from the test's fixed
        // day and not from the clock.
        FData.Today = [Today] { return Today; };
    }
    void SetFinishAction(QAction* A) override { Finish = A; }
    void SetNextAction(QAction* A) override { Next = A; }
    // Only counts and does not trigger Next, so a test can see that a page asked to move on
    // without the request having further effects.
    void PressNext() override { ++Presses; }
    TPhasedProgress* GetProgress() override { return nullptr; }
    TWizardData& Data() override { return FData; }
    QAction *Finish = nullptr, *Next = nullptr;
    int Presses = 0;
    TWizardData FData;
};

class WizardTest : public test::TDataFolderTest {
protected:
    // GoogleTest runs this once, ahead of the suite's first test, so the registrations are in
    // place before any test loads a document.
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterCalendar();
        RegisterPapers();
        RegisterImageBrowser();
    }
    // The calendars of face 0 of the current sheet.
    static std::vector<std::pair<int, int>> Dates(TLabelData* Doc) {
        TDOList L;
        Doc->LoadLabelObjects(0, L, false);
        std::vector<std::pair<int, int>> V;
        for (TDrawObject* O : L.Vector())
            if (auto* C = dynamic_cast<TLOCalendar*>(O)) V.emplace_back(C->Year(), C->Month());
        // V holds plain year and month numbers, so the result stays valid after the objects in the
        // list are released here.
        L.FreeAll();
        return V;
    }
};

// Loads entry Index of paper section Section through a type page, as the user would.
std::unique_ptr<TLabelData> TypeDocument(TRecordingService& S, int Section, int Index) {
    TfrmWizType Page(nullptr);
    // The page lives on the stack. With this attribute set, Qt would call delete on it when it
    // closes.
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.AttachService(&S);
    // Attaching comes first because it hands over the actions; S.Next is null before it.
    Page.SelectPaperSection(Section);
    Page.Browser()->SetSelectedIndex(Index);
    // Nothing here runs an event loop, so the enabled state is refreshed by hand after the
    // selection. Triggering a disabled QAction does nothing, hence the check before the trigger.
    Page.UpdateActions();
    EXPECT_TRUE(S.Next->isEnabled());
    S.Next->trigger();
    EXPECT_FALSE(ActionFailed(S.Next));
    // Moves ownership to the caller and leaves the service's document null. Callers that want the
    // wizard to hold it assign it back, and attach their own page before using S.Next again, since
    // this page is destroyed on return.
    return std::move(S.Data().Document);
}

} // namespace

TEST_F(WizardTest, TypePageListsSectionsAndDatesTheNextMonth) {
    struct Case {
        QDate Today;
        // The expected date is the month after Today: 15 March 2026 gives April 2026, while 3
        // December 2026 carries over into January 2027.
        int Year, Month;
    } Cases[] = {{QDate(2026, 3, 15), 2026, 4}, {QDate(2026, 12, 3), 2027, 1}};
    for (const Case& C : Cases) {
        TRecordingService S(C.Today);
        TfrmWizType Page(nullptr);
        Page.setAttribute(Qt::WA_DeleteOnClose, false);
        Page.AttachService(&S);
        ASSERT_NE(S.Finish, nullptr);
        EXPECT_EQ(Page.EntryCount(), 3); // section A4 at the start
        EXPECT_FALSE(Page.WarningShown());
        Page.UpdateActions();
        EXPECT_FALSE(S.Next->isEnabled()); // nothing selected yet
        ASSERT_EQ(Page.Browser()->Items().size(), 3u);
        EXPECT_EQ(Page.Browser()->Items()[1].Full, "2か月2");
        Page.Browser()->SetSelectedIndex(0);
        Page.UpdateActions();
        ASSERT_TRUE(S.Finish->isEnabled());
        S.Finish->trigger();
        ASSERT_NE(S.Data().Document, nullptr);
        TLabelData* Doc = S.Data().Document.get();
        EXPECT_EQ(Doc->Year(), C.Year);
        EXPECT_EQ(Doc->Month(), C.Month);
        EXPECT_EQ(Doc->SheetName(), std::to_string(C.Month) + "月");
        EXPECT_EQ(Dates(Doc), (std::vector<std::pair<int, int>>{{C.Year, C.Month}}));
        EXPECT_EQ(S.Data().ChosenType.PhotoGroup, 3);
        // A double click asks the host for Next.
        Page.Browser()->ItemDoubleClicked();
        EXPECT_EQ(S.Presses, 1);
    }
    // An empty section shows the warning; the sample design starts at its A4 section.
    TRecordingService S(QDate(2026, 3, 15));
    TfrmWizType Page(nullptr);
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.AttachService(&S);
    Page.PaperButton(6)->click(); // CD case
    EXPECT_EQ(Page.EntryCount(), 0);
    EXPECT_TRUE(Page.WarningShown());
    // The button is found by its object name; if that name changes, findChild returns null and
    // this line dereferences it.
    Page.findChild<QToolButton*>("btnSample")->click();
    EXPECT_EQ(Page.EntryCount(), 1);
    EXPECT_TRUE(Page.PaperButton(7)->isChecked());
}

TEST_F(WizardTest, TypePageWithoutCatalogueOrWithAForeignMonthCount) {
    const std::string Root = test::ScratchDir();
    // The pages below read from this folder, which holds no catalogue yet. The first block
    // therefore has to run before the catalogue is written further down.
    UseProgramFolder(Root);
    {
        TRecordingService S(QDate(2026, 3, 15));
        TfrmWizType Page(nullptr);
        Page.setAttribute(Qt::WA_DeleteOnClose, false);
        Page.AttachService(&S);
        EXPECT_TRUE(Page.WarningShown());
        EXPECT_EQ(Page.EntryCount(), 0);
    }
    // A catalogue document whose month count is 0 is refused when it is taken.
    fs::create_directories(Root + "/Data/Wizard/A4");
    {
        TLabelData Bad(nullptr);
        // Starts from a valid generated document and changes only its month count, so the refusal
        // can be put down to that value. It is read from the build folder because the program
        // folder now points to the scratch area.
        Bad.LoadFromFile(test::BinaryDir() + "/app/Data/Wizard/A4/Cal01.qvd");
        Bad.SetMonthCount(0);
        Bad.SaveToFile(Root + "/Data/Wizard/A4/Bad.qvd");
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the page reads it. Entry "Bad", the folder A4 and the extension qvd together
    // lead to the document saved above.
    std::ofstream(Root + "/Data/Wizard/Wizard.dat")
        << "[Settings]\nDefaultExt=qvd\n[A4]\nDefaultFolder=A4\n1=Bad\n";
    TRecordingService S(QDate(2026, 3, 15));
    TfrmWizType Page(nullptr);
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.AttachService(&S);
    ASSERT_EQ(Page.EntryCount(), 1);
    Page.Browser()->SetSelectedIndex(0);
    Page.UpdateActions();
    // Kept to compare identity: a refused document must not replace the one the service already
    // holds.
    const TLabelData* Before = S.Data().Document.get();
    S.Next->trigger();
    EXPECT_TRUE(ActionFailed(S.Next));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("のデータではありません"), std::string::npos);
    EXPECT_EQ(S.Data().Document.get(), Before);
}

TEST_F(WizardTest, StylePageAppliesAStyleToTheMainCalendars) {
    TRecordingService S(QDate(2026, 3, 15));
    S.Data().Document = TypeDocument(S, 0, 0);
    TfrmWizStyle Page(nullptr);
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.resize(600, 400);
    Page.show();
    Page.AttachService(&S);
    ASSERT_EQ(Page.MainCalendars().size(), 1u);
    TfrmCalendarStyleBrowser* Styles = Page.StyleBrowser();
    ASSERT_FALSE(Styles->WarningShown());
    ASSERT_EQ(Styles->Captions().size(), 4u);
    EXPECT_EQ(Styles->Captions()[2], "やわらか3");
    auto* Browser = dynamic_cast<TfrmImageBrowser*>(Styles->Browser());
    ASSERT_NE(Browser, nullptr);
    Browser->SetSelectedIndex(1);
    // The handler is called directly after the selection is set, so the test does not depend on a
    // simulated mouse click.
    Page.StyleClicked();
    TDOList L;
    Page.PageDocument()->LoadLabelObjects(0, L, false);
    // Points into L, so it may be used only until L.FreeAll() below.
    TLOCalendar* C = nullptr;
    for (TDrawObject* O : L.Vector())
        if (auto* Cal = dynamic_cast<TLOCalendar*>(O)) C = Cal;
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->lnColor(), 0x8A6D3Bu); // the second style's line colour
    EXPECT_EQ(C->Year(), 2026);
    EXPECT_EQ(C->Month(), 4);
    EXPECT_EQ(C->Left(), 150); // its place kept
    L.FreeAll();
    // Next hands the styled document over to the wizard. That is why the page still shows the new
    // line colour after the selection is cleared below.
    S.Next->trigger();
    EXPECT_FALSE(ActionFailed(S.Next));
    // No selection again: the page goes back to the wizard's document.
    Browser->SetSelectedIndex(-1);
    Page.StyleClicked();
    TDOList L2;
    Page.PageDocument()->LoadLabelObjects(0, L2, false);
    for (TDrawObject* O : L2.Vector())
        if (auto* Cal = dynamic_cast<TLOCalendar*>(O)) EXPECT_EQ(Cal->lnColor(), 0x8A6D3Bu);
    L2.FreeAll();
}

TEST_F(WizardTest, PhotoPageMakesTheSheetsAndFillsThePhotos) {
    struct Case {
        // Entry 0 has one month per sheet, so a year takes 12 sheets. Entry 1 has two, so it takes
        // 6 sheets, starting at months 1, 3, 5 and so on.
        int Entry, Sheets;
        std::vector<int> Months;
    } Cases[] = {
        {0, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {1, 6, {1, 3, 5, 7, 9, 11}},
    };
    for (const Case& C : Cases) {
        TRecordingService S(QDate(2026, 3, 15));
        S.Data().Document = TypeDocument(S, 0, C.Entry);
        TfrmWizPhoto Page(nullptr);
        Page.setAttribute(Qt::WA_DeleteOnClose, false);
        Page.AttachService(&S);
        TLabelData* Doc = Page.PageDocument();
        ASSERT_EQ(Doc->GetSheetCount(), C.Sheets);
        for (int i = 0; i < C.Sheets; ++i) {
            // Year, Month and SheetName answer for the current sheet, so it has to be switched
            // before they are read.
            Doc->SetCurrentSheet(i);
            EXPECT_EQ(Doc->Year(), 2027) << i;
            EXPECT_EQ(Doc->Month(), C.Months[size_t(i)]) << i;
            EXPECT_EQ(Doc->SheetName(), std::to_string(C.Months[size_t(i)]) + "月");
        }
        Doc->SetCurrentSheet(0);
        ASSERT_EQ(Page.Browser()->Items().size(), size_t(C.Sheets));
        // Without a photo list the photos follow the months (and the offset of the second photo).
        for (const TWizPhotoInfo& I : Page.Photos().Items) {
            char Want[32];
            // MonthIndex counts from 0, hence the + 1. Index 2 with offset 1 gives 2 + 1 + 1 = 4
            // and so "/Months/04.jpg", which is 14 characters long, the length compared at the end
            // of the ID.
            std::snprintf(Want, sizeof Want, "/Months/%02d.jpg", I.MonthIndex + I.MonthOffset + 1);
            const std::string ID = I.Image->Picture()->ImageID();
            EXPECT_TRUE(ID.size() > 14 && ID.compare(ID.size() - 14, 14, Want) == 0) << ID << " " << Want;
        }
        // Both entries need twelve photos: 12 sheets with one each, or 6 sheets with two each.
        EXPECT_EQ(Page.Photos().Items.size(), size_t(C.Entry == 0 ? 12 : 12));
        S.Finish->trigger();
        ASSERT_FALSE(ActionFailed(S.Finish));
        TLabelData* Out = S.Data().Document.get();
        // The last sheet is checked in the finished document, which shows that the photos reached
        // the later sheets too.
        Out->SetCurrentSheet(C.Sheets - 1);
        TDOList L;
        Out->LoadLabelObjects(0, L, true);
        int Photos = 0;
        for (TDrawObject* O : L.Vector())
            if (auto* P = dynamic_cast<TLOCalendarPhoto*>(O)) {
                ++Photos;
                EXPECT_FALSE(P->ImageData()->Picture()->Graphic() == nullptr);
                EXPECT_EQ(P->ImageSource(), isOnePoint);
            }
        EXPECT_EQ(Photos, C.Entry == 0 ? 1 : 2);
        L.FreeAll();
    }
}

TEST_F(WizardTest, ChangingDatesKeepsOrResetsAndRefills) {
    TRecordingService S(QDate(2026, 3, 15));
    S.Data().Document = TypeDocument(S, 0, 0);
    TfrmWizPhoto Page(nullptr);
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.AttachService(&S);
    // Replaces running the dialog: the function fills in the fields, confirms, and returns whether
    // the dialog accepted them.
    Page.RunDatesDialog = [](TfrmChangeMonthAndCount& D) {
        D.rbSerial()->setChecked(true);
        D.edtStartYear()->setValue(2026);
        D.edtStartMonth()->setValue(11);
        D.edtCount()->setValue(3);
        D.OkClicked();
        return D.result() == QDialog::Accepted;
    };
    Page.ChangeDates();
    TLabelData* Doc = Page.PageDocument();
    ASSERT_EQ(Doc->GetSheetCount(), 3);
    // Three months from November 2026 cross the year end, so the last sheet must carry both the
    // new month and the new year.
    const std::pair<int, int> Want[] = {{2026, 11}, {2026, 12}, {2027, 1}};
    for (int i = 0; i < 3; ++i) {
        Doc->SetCurrentSheet(i);
        EXPECT_EQ(Dates(Doc), (std::vector<std::pair<int, int>>{Want[i]}));
    }
    ASSERT_EQ(Page.Photos().Items.size(), 3u);
    // No photo was changed singly here, so the date change refills them: the first sheet is now
    // November and takes 11.jpg.
    EXPECT_NE(Page.Photos().Items[0].Image->Picture()->ImageID().find("/Months/11.jpg"), std::string::npos);
}

TEST_F(WizardTest, YearMonthDialogRules) {
    int Y = 2150, M = 12;
    // December 2150 is the upper limit, so a step forward leaves both values as they were.
    TMonthCountRules::StepStart(Y, M, 1);
    EXPECT_EQ(Y, 2150);
    EXPECT_EQ(M, 12);
    Y = 2026, M = 1;
    TMonthCountRules::StepStart(Y, M, -1);
    EXPECT_EQ(Y, 2025);
    EXPECT_EQ(M, 12);
    std::vector<QDate> D;
    ASSERT_TRUE(TMonthCountRules::SerialDates(2026, 11, 3, 1, D));
    EXPECT_EQ(D, (std::vector<QDate>{QDate(2026, 11, 1), QDate(2026, 12, 1), QDate(2027, 1, 1)}));
    // Twelve months from June 2150 would end in May 2151.
    EXPECT_FALSE(TMonthCountRules::SerialDates(2150, 6, 12, 1, D)); // runs past 2150
    EXPECT_FALSE(TMonthCountRules::CanAdd(12));
    EXPECT_TRUE(TMonthCountRules::CanAdd(11));
    // The last remaining month cannot be deleted even when it is selected; with two months,
    // deletion still needs a selection, and -1 means none.
    EXPECT_FALSE(TMonthCountRules::CanDelete(1, 0));
    EXPECT_FALSE(TMonthCountRules::CanDelete(2, -1));

    // The dialog on a one-sheet document: monthly page buttons, the wrap of the start month and a
    // refusal that keeps the dialog open.
    TLabelData Doc(nullptr);
    // Placed on the last permitted month so that the step up and the serial range below both hit
    // the limit.
    Doc.SetYear(2150);
    Doc.SetMonth(12);
    TfrmChangeMonthAndCount Dlg;
    Dlg.SetDocument(&Doc);
    EXPECT_EQ(Dlg.lstMonths()->count(), 1);
    EXPECT_EQ(Dlg.lstMonths()->item(0)->text(), QString::fromUtf8("2150年12月"));
    EXPECT_FALSE(Dlg.btnDelete()->isEnabled());
    EXPECT_TRUE(Dlg.btnAdd()->isEnabled());
    // One month plus eleven added makes twelve, the most CanAdd allows, so Add becomes disabled.
    for (int i = 0; i < 11; ++i) Dlg.btnAdd()->click();
    EXPECT_EQ(Dlg.lstMonths()->count(), 12);
    EXPECT_FALSE(Dlg.btnAdd()->isEnabled());
    EXPECT_TRUE(Dlg.btnDelete()->isEnabled());
    Dlg.edtStartMonth()->stepUp(); // 12 -> 13 wraps, but not beyond 2150
    EXPECT_EQ(Dlg.edtStartMonth()->value(), 12);
    EXPECT_EQ(Dlg.edtStartYear()->value(), 2150);
    Dlg.rbSerial()->setChecked(true);
    // Two months from December 2150 would need January 2151, so OK must be refused with a message.
    Dlg.edtCount()->setValue(2);
    Dlg.OkClicked();
    EXPECT_NE(Dlg.result(), QDialog::Accepted);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "年月・枚数を正しく指定してください");
}

TEST_F(WizardTest, TheWholeRoadThroughTheHostButtons) {
    TfrmWizBase Wizard(nullptr, [] { return QDate(2026, 3, 15); });
    Wizard.show();
    EXPECT_EQ(Wizard.windowTitle(), QString::fromUtf8("カレンダータイプの選択"));
    EXPECT_FALSE(Wizard.btnPrevious()->isEnabled());
    Wizard.UpdateCommands();
    EXPECT_FALSE(Wizard.btnNext()->isEnabled());
    // Valid only while this page is shown. Moving through the wizard recreates pages, so the
    // pointer is not used after the Next click.
    auto* Type = dynamic_cast<TfrmWizType*>(Wizard.Page());
    ASSERT_NE(Type, nullptr);
    Type->Browser()->SetSelectedIndex(0);
    Wizard.UpdateCommands();
    ASSERT_TRUE(Wizard.btnNext()->isEnabled());
    Wizard.btnNext()->click();
    EXPECT_EQ(Wizard.PageIndex(), 1);
    EXPECT_EQ(Wizard.windowTitle(), QString::fromUtf8("カレンダースタイルの選択"));
    // Each new page needs its state carried to the buttons before the click, because click() on a
    // disabled button does nothing. No style is chosen here, which shows that the style page can
    // be passed without one.
    Wizard.UpdateCommands();
    Wizard.btnNext()->click();
    ASSERT_EQ(Wizard.PageIndex(), 2);
    Wizard.UpdateCommands();
    // The last page: Next finishes, the Finish button (carrying Next) is hidden.
    EXPECT_EQ(Wizard.btnNext()->text(), QString::fromUtf8("完了"));
    EXPECT_TRUE(Wizard.btnFinish()->isHidden());
    // Back and forth recreates the pages from the wizard's document.
    Wizard.btnPrevious()->click();
    EXPECT_EQ(Wizard.PageIndex(), 1);
    Wizard.UpdateCommands();
    Wizard.btnNext()->click();
    Wizard.UpdateCommands();
    // The click before this one returned to the photo page; this one finishes the wizard.
    Wizard.btnNext()->click();
    EXPECT_EQ(Wizard.result(), QDialog::Accepted);
    auto Doc = Wizard.TakeDocument();
    ASSERT_NE(Doc, nullptr);
    ASSERT_EQ(Doc->GetSheetCount(), 12);
    // Sheets count from 0 and start at January 2027, so sheet 11 is December 2027. Going back and
    // forth must not have added sheets or moved the dates.
    Doc->SetCurrentSheet(11);
    EXPECT_EQ(Doc->Year(), 2027);
    EXPECT_EQ(Doc->Month(), 12);
}

TEST_F(WizardTest, ChangingPhotosAllFromASetThenOneKeepsThemThroughADateChange) {
    TRecordingService S(QDate(2026, 3, 15));
    S.Data().Document = TypeDocument(S, 0, 0);
    TfrmWizPhoto Page(nullptr);
    Page.setAttribute(Qt::WA_DeleteOnClose, false);
    Page.AttachService(&S);
    ASSERT_TRUE(Page.btnChangePhotos()->isEnabled());
    Page.RunPhotosDialog = [](TfrmChangePhoto& D) {
        EXPECT_EQ(D.CopyCount(), 12);
        // All from the transparent animal set: with the month key, copy i takes file (month of i);
        // the set has three files, so only the first three months change.
        PickerRunner() = [](QDialog& Dlg) {
            // A cast to a reference throws std::bad_cast when another kind of dialog arrives, so
            // opening the wrong picker cannot go unnoticed.
            auto& Sets = dynamic_cast<TfrmCalPhotoSetSelector&>(Dlg);
            Sets.Photos()->ShowGenre(2);
            return int(QDialog::Accepted);
        };
        D.ChangeAll();
        // Taking a whole set does not count as an individual change; only the single choice
        // further down sets the flag.
        EXPECT_FALSE(D.IndividuallyChanged);
        EXPECT_EQ(D.ChosenPhotoSet, 2);
        EXPECT_NE(D.Copy(0)->Picture()->ImageID().find("Animals"), std::string::npos);
        EXPECT_EQ(D.Copy(0)->TransparentColor(), 0xF0F0F0u);
        // Copy 5 stands for June, beyond the set's three files, so it keeps its earlier photo.
        EXPECT_NE(D.Copy(5)->Picture()->ImageID().find("Months"), std::string::npos);
        // Then one photo singly, from the photo picker's collection.
        PickerRunner() = [](QDialog& Dlg) {
            auto& P = dynamic_cast<TfrmCalendarPhoto&>(Dlg);
            P.Photos()->ShowGenre(0);
            P.Photos()->Browser()->SetSelectedIndex(1);
            P.Accept();
            return Dlg.result();
        };
        // ChangeSelected works on the selected item; index 4 is May, the same item checked after
        // the dialog closes.
        D.Browser()->SetSelectedIndex(4);
        D.ChangeSelected();
        EXPECT_TRUE(D.IndividuallyChanged);
        D.OkClicked();
        // The runner is shared state that outlives this dialog, so it is cleared to keep the
        // lambda from answering pickers opened later.
        PickerRunner() = nullptr;
        return true;
    };
    Page.ChangePhotos();
    EXPECT_TRUE(Page.PhotosChangedIndividually);
    EXPECT_EQ(S.Data().ChosenType.PhotoGroup, 3); // the old set stays
    // A copy of the ID, so that it can still be compared after the date change.
    const std::string Chosen = Page.Photos().Items[4].Image->Picture()->ImageID();
    EXPECT_NE(Chosen.find("Scenery"), std::string::npos);
    // A later date change keeps the photos.
    Page.RunDatesDialog = [](TfrmChangeMonthAndCount& D) {
        D.rbSerial()->setChecked(true);
        D.edtStartYear()->setValue(2027);
        D.edtStartMonth()->setValue(1);
        D.edtCount()->setValue(12);
        D.OkClicked();
        return D.result() == QDialog::Accepted;
    };
    // The new dates again give twelve months from January 2027, so item 4 is still May. Since a
    // photo was changed individually, the refill seen with untouched photos must not happen.
    Page.ChangeDates();
    EXPECT_EQ(Page.Photos().Items[4].Image->Picture()->ImageID(), Chosen);
}
