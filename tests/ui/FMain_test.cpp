// The main window offscreen with a scripted message box and injected file choosers: new, open
// (good and bad files), save, save as, a failed save, the save question, export by filter type
// (checked with ImageMagick's identify), the chooser loop and the menus; print through the print
// dialog to a queue of a private CUPS scheduler (read back with pdfinfo and pdftoppm).
#include "ui/FMain.h"

#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULORect.h"
#include "framework/DMain.h"
#include "framework/UHistoryManager.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UColorSpec.h"
#include "papers/FPrintPaper.h"
#include "papers/FPrinterSetup.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "papers/UPapersServices.h"
#include "papers/UPrintSite.h"
#include "platform/print/Printers.h"
#include "tests/cupsfixture.h"
#include "tests/document/fpctext.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace pemtrix;
namespace fs = std::filesystem;

namespace {

// One message box as the window asked for it. The boxes are kept so that a test can check wording
// and buttons after the command has returned.
struct TBox {
    std::string Message;
    std::vector<TBitBtnKind> Buttons;
};

// Runs the real window with its dialogs replaced by queues: a test fills Answers, SaveNames or
// OpenNames beforehand, triggers a command, then reads Boxes and Titles. An empty queue acts as
// the user cancelling, so an unexpected dialog ends quietly and still leaves its trace.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterImaging();
        RegisterDocument();
        RegisterPapers();
        RegisterPapersServices();
    }
    void SetUp() override {
        Dir = test::ScratchDir();
        // Set before the application frame is built, so that lookups of the user's configuration
        // and data folders from here on land in the scratch folder and not in the real ones.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Dir + "/data"));
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        // Records the box first, then takes the next scripted answer. Without one, a box with a
        // single button is acknowledged with mrOk and a question is answered with mrCancel, the
        // choice that changes nothing.
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>& B, int, int) {
            Boxes.push_back({M, B});
            if (Answers.empty()) return B.size() == 1 ? mrOk : mrCancel;
            TModalResult R = Answers.front();
            Answers.erase(Answers.begin());
            return R;
        };
        // The papers come before the window because the NewDocument call at the end of SetUp puts
        // its document on one of them.
        DataModuleServices().Papers.CreatePapers();
        Main = std::make_unique<TfrmMain>();
        // An empty name means the dialog was cancelled, and Index is then left as it came in. The
        // title is recorded in either case, so Titles.size() counts how often the dialog was
        // shown.
        Main->SaveChooser = [this](const std::string& Title, const std::string&, int& Index) {
            Titles.push_back(Title);
            if (SaveNames.empty()) return std::string();
            // The binding copies the pair. A reference would dangle once the front element is
            // erased on the next line.
            auto [Name, Filter] = SaveNames.front();
            SaveNames.erase(SaveNames.begin());
            Index = Filter;
            return Name;
        };
        Main->OpenChooser = [this] {
            std::string Name = OpenNames.empty() ? std::string() : OpenNames.front();
            if (!OpenNames.empty()) OpenNames.erase(OpenNames.begin());
            return Name;
        };
        // Last, once the hooks are in place, so that whatever the window asks while making its
        // first document reaches the scripts above.
        Main->NewDocument();
    }
    void TearDown() override {
        // The reverse of SetUp: the window goes first, while the papers and the frame it was built
        // on still exist.
        Main.reset();
        DataModuleServices().Papers.FreePapers();
        Frame.reset();
    }

    // Puts one red rectangle of 40 x 30 mm on the current face.
    void AddRectangle() {
        // Lengths are in tenths of a millimetre: 100 is 10 mm from the page's corner, 400 x 300 is
        // 40 x 30 mm. The export and print tests measure their output against these numbers.
        auto* Rect = new TLORect(nullptr);
        Rect->SetLeft(100);
        Rect->SetTop(100);
        Rect->SetWidth(400);
        Rect->SetHeight(300);
        TColorSpec Fill;
        // Red is the low byte of the colour value, so 0x0000FF is pure red; the export test reads
        // it back as srgb(255,0,0).
        Fill.SetColor(0x0000FF);
        Rect->SetFillColor(&Fill);
        Rect->SetFillInside(true);
        TDOList List;
        List.Add(Rect);
        // The rectangle is freed with List straight afterwards; what remains is what the document
        // stored for the face, and tests fetch it again with LoadLabelObjects.
        Main->Document()->SaveLabelObjects(Main->Document()->CurrentLabelNo(), List);
        List.FreeAll();
        // Set by hand because the objects were stored directly. The save question depends on this
        // flag, and the save tests watch it being cleared or kept.
        Main->Document()->SetModified(true);
    }
    std::string Title() { return Main->windowTitle().toStdString(); }

    std::string Dir;
    std::unique_ptr<TAppFrame> Frame;
    std::unique_ptr<TfrmMain> Main;
    std::vector<TBox> Boxes;
    std::vector<TModalResult> Answers;
    std::vector<std::pair<std::string, int>> SaveNames;
    std::vector<std::string> OpenNames, Titles;
};

} // namespace

TEST_F(MainWindowTest, ANewDocumentIsBlankOnTheDefaultPaperInTheLayoutView) {
    EXPECT_EQ(Main->objectName(), "frmMain");
    EXPECT_EQ(Main->menuWidget(), nullptr);
    EXPECT_EQ(Title(), "PemtrixVer.3 - 新規作成");
    ASSERT_NE(Main->View(), nullptr);
    EXPECT_TRUE(Main->View()->IsLayoutView());
    auto* Paper = dynamic_cast<TPaperInfo*>(Main->Document()->GetPaperInfo());
    ASSERT_NE(Paper, nullptr);
    EXPECT_EQ(Paper->PaperName(), "A4");
    EXPECT_FALSE(Main->IsModified());
    // An unknown default paper name takes paper 0; the landscape setting is applied.
    WriteSettingString("DefaultPaperName", "no such paper");
    WriteSettingBool("DefaultLandScape", true);
    // The first document is unmodified, so no question comes in between. The settings were written
    // after the window was built, which shows that they are read when a document is made.
    Main->NewDocument();
    // Fetched again, since the earlier pointer belonged to the document that has just been
    // replaced.
    Paper = dynamic_cast<TPaperInfo*>(Main->Document()->GetPaperInfo());
    EXPECT_EQ(Paper->PaperName(), "A4");
    EXPECT_TRUE(Paper->Landscape());
    // The actions carry their captions and short-cuts.
    struct Case {
        const char* Name;
        const char* Caption;
        const char* Keys;
    } Cases[] = {{"actNew", "新規作成(&N)...", "Ctrl+N"},   {"actOpen", "開く(&O)...", "Ctrl+O"},
                 {"actSave", "保存(&S)", "Ctrl+S"},         {"actSaveAs", "名前を付けて保存(&A)...", ""},
                 {"actExport", "他形式保存(&H)...", ""},    {"actPrint", "印刷(&P)...", "Ctrl+P"},
                 {"actExit", "PemtrixVer.3の終了(&X)", ""}, {"actHelp", "PemtrixVer.3の使い方(&C)", ""},
                 {"actAbout", "バージョン情報(&A)...", ""}, {"actLayout", "ラベル表示(&L)", ""}};
    for (const Case& C : Cases) {
        QAction* A = Main->Action(C.Name);
        // Stops the test here, because the checks below dereference the action.
        ASSERT_NE(A, nullptr) << C.Name;
        EXPECT_EQ(A->text().toStdString(), C.Caption);
        EXPECT_EQ(A->shortcut().toString().toStdString(), C.Keys) << C.Name;
    }
}

TEST_F(MainWindowTest, SaveAsThenSaveWritesTheDocumentAndOpeningItBringsItBack) {
    AddRectangle();
    const std::string File = Dir + "/カレンダー.qvd";
    SaveNames = {{File, 1}};
    Main->Action("actSave")->trigger(); // no file yet: the save dialog
    // The streamed part is evaluated only when the check fails, so Boxes[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(Boxes.empty()) << Boxes[0].Message;
    ASSERT_TRUE(fs::exists(File));
    EXPECT_EQ(Title(), "PemtrixVer.3 - カレンダー.qvd");
    EXPECT_FALSE(Main->IsModified());
    // The newest entry of a history stands first. The folder history keeps the path with its
    // closing slash.
    EXPECT_EQ(Main->hmOpenFile()->GetItems()->Strings(0), File);
    EXPECT_EQ(Main->hmFileFolder()->GetItems()->Strings(0), Dir + "/");
    // Saving again needs no dialog.
    Main->Document()->SetModified(true);
    // SaveNames is used up by now: had the dialog been shown again, it would have counted as
    // cancelled, Titles would have grown and the document would have stayed modified.
    Main->Action("actSave")->trigger();
    EXPECT_EQ(Titles.size(), 1u);
    EXPECT_FALSE(Main->IsModified());

    Main->NewDocument();
    EXPECT_EQ(Title(), "PemtrixVer.3 - 新規作成");
    ASSERT_TRUE(Main->OpenDocument(File));
    EXPECT_EQ(Title(), "PemtrixVer.3 - カレンダー.qvd");
    TDOList List;
    Main->Document()->LoadLabelObjects(Main->Document()->CurrentLabelNo(), List, true);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0)->ClassName(), "TLORect");
    // The loaded objects belong to the caller and have to be freed here; the list does not do it
    // by itself in these tests.
    List.FreeAll();
    // Through the open chooser as well.
    OpenNames = {File};
    Main->Action("actOpen")->trigger();
    EXPECT_EQ(Title(), "PemtrixVer.3 - カレンダー.qvd");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(MainWindowTest, FilesThatAreNotDocumentsAreRefusedAndTheOpenDocumentStays) {
    AddRectangle();
    const std::string Good = Dir + "/good.qvd";
    SaveNames = {{Good, 1}};
    Main->Action("actSaveAs")->trigger();
    ASSERT_TRUE(fs::exists(Good));
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything tries to open it.
    std::ofstream(Dir + "/text.qvd") << "not a document";
    {
        std::ifstream In(Good, std::ios::binary);
        std::string Bytes((std::istreambuf_iterator<char>(In)), {});
        // The first half of a genuine document: it begins correctly and breaks off later, so a
        // look at the start of the file is not enough to refuse it.
        std::ofstream(Dir + "/damaged.qvd", std::ios::binary) << Bytes.substr(0, Bytes.size() / 2);
    }
    // Opening a FIFO for reading normally blocks until a writer turns up. Code that opens the path
    // without looking at its type would hang here instead of failing.
    ASSERT_EQ(::mkfifo((Dir + "/fifo.qvd").c_str(), 0600), 0);
    fs::create_directories(Dir + "/folder.qvd");
    for (const std::string Name : {"text.qvd", "damaged.qvd", "fifo.qvd", "folder.qvd", "missing.qvd"}) {
        SCOPED_TRACE(Name);
        Boxes.clear();
        TLabelData* Before = Main->Document();
        EXPECT_FALSE(Main->OpenDocument(Dir + "/" + Name));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Message, "指定されたファイルは「PemtrixVer.3」のデータではありません");
        EXPECT_EQ(Boxes[0].Buttons, std::vector<TBitBtnKind>{bkOK});
        // The same object as before, not merely an equal one: a refused file must not replace the
        // document and then restore it. The history must not gain the bad name either.
        EXPECT_EQ(Main->Document(), Before);
        EXPECT_EQ(Title(), "PemtrixVer.3 - good.qvd");
        EXPECT_EQ(Main->hmOpenFile()->GetItems()->IndexOf(Dir + "/" + Name), -1);
    }
    EXPECT_EQ(Main->hmOpenFile()->GetItems()->Strings(0), Good);
}

TEST_F(MainWindowTest, AFailedSaveSaysSoAndKeepsTheDocumentModified) {
    AddRectangle();
    // A file in a folder that does not exist cannot be written.
    SaveNames = {{Dir + "/none/x.qvd", 1}};
    Main->Action("actSaveAs")->trigger();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Message, "データの保存に失敗しました");
    EXPECT_TRUE(Main->IsModified());
    // The save question after it: Yes saves, fails again, and the caller stays.
    Boxes.clear();
    Answers = {mrYes};
    // Yes is used up by the question, and the failure message that follows gets the default
    // answer. The false result tells the caller not to discard the document.
    EXPECT_FALSE(Main->ConfirmSave());
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Message, "データが修正されています\r\n保存しますか？");
    EXPECT_EQ(Boxes[0].Buttons, (std::vector<TBitBtnKind>{bkYes, bkNo, bkCancel}));
    EXPECT_EQ(Boxes[1].Message, "データの保存に失敗しました");
}

TEST_F(MainWindowTest, TheSaveQuestionOnADocumentNeverSaved) {
    AddRectangle();
    struct Case {
        TModalResult Answer;
        std::vector<std::pair<std::string, int>> Save;
        // What ConfirmSave returns: whether the caller may go on and drop the document. No goes on
        // without saving, while Yes followed by a cancelled save dialog counts as a cancel.
        bool GoOn;
    } Cases[] = {
        {mrCancel, {}, false}, {mrNo, {}, true}, {mrYes, {}, false}, // the save dialog is cancelled
    };
    for (const Case& C : Cases) {
        Answers = {C.Answer};
        SaveNames = C.Save;
        EXPECT_EQ(Main->ConfirmSave(), C.GoOn) << C.Answer;
        // None of the three cases saves, so the flag stays set; without it the next pass would not
        // be asked anything.
        EXPECT_TRUE(Main->IsModified());
    }
    Answers = {mrYes};
    SaveNames = {{Dir + "/asked.qvd", 1}};
    EXPECT_TRUE(Main->ConfirmSave());
    EXPECT_TRUE(fs::exists(Dir + "/asked.qvd"));
    // New and open are abandoned when the question is cancelled.
    AddRectangle();
    // One cancel for the new document and one for the open. Even opening the file that is already
    // open asks first while there are changes.
    Answers = {mrCancel, mrCancel};
    Main->NewDocument();
    EXPECT_EQ(Title(), "PemtrixVer.3 - asked.qvd");
    EXPECT_FALSE(Main->OpenDocument(Dir + "/asked.qvd"));
    EXPECT_TRUE(Main->IsModified());
}

TEST_F(MainWindowTest, ExportWritesTheTypeOfTheChosenFilterAtScreenResolution) {
    AddRectangle();
    struct Case {
        const char* Name;
        int Filter;
        // The format name that identify prints. In the last case the name ends in .bmp but filter
        // 2 is chosen, and the content is JPEG: the filter decides, not the extension.
        const char* Type;
    } Cases[] = {{"face.bmp", 1, "BMP3"}, {"face.jpg", 2, "JPEG"}, {"typed.bmp", 2, "JPEG"}};
    for (const Case& C : Cases) {
        const std::string File = Dir + "/" + C.Name;
        SaveNames = {{File, C.Filter}};
        Main->Action("actExport")->trigger();
        ASSERT_TRUE(fs::exists(File)) << C.Name;
        int Status = 0;
        const std::string Out = test::CommandOutput("identify -format '%m %w %h' '" + File + "'", &Status);
        ASSERT_EQ(Status, 0) << Out;
        // An A4 face of 2100 x 2970 tenths of a millimetre at 96 dpi: 794 x 1123.
        const int Dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        // An inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest pixel. At 96
        // dpi the width is (201600 + 127) / 254 = 794 and the height (285120 + 127) / 254 = 1123.
        const int W = (2100 * Dpi + 127) / 254, H = (2970 * Dpi + 127) / 254;
        EXPECT_EQ(Out, std::string(C.Type) + " " + std::to_string(W) + " " + std::to_string(H)) << C.Name;
    }
    EXPECT_EQ(Titles.back(), "他形式保存");
    // The red rectangle is in the picture where it was put: 10 mm in, 40 x 30 mm.
    int Status = 0;
    // At 96 dpi the rectangle covers about 38 to 189 pixels across and 38 to 151 down, so
    // (113,113) lies inside it and (20,20) on blank paper. The BMP is used because JPEG
    // compression may shift colours.
    const std::string Pixel = test::CommandOutput(
        "convert '" + Dir + "/face.bmp' -format '%[pixel:p{113,113}] %[pixel:p{20,20}]' info:", &Status);
    EXPECT_EQ(Pixel, "srgb(255,0,0) srgb(255,255,255)");
}

TEST_F(MainWindowTest, TheChooserLoopAndTheMenus) {
    // Open cancelled, then exit: the window closes.
    int Shown = 0;
    std::vector<int> Choices = {1, 2};
    // Choice 0 is a new calendar, 1 is open and 2 is exit. at() throws if the loop asks more often
    // than the test has choices for, so a loop that fails to end is noticed.
    Main->StartUpChooser = [&] { return Choices.at(size_t(Shown++)); };
    Main->show();
    Main->RunStartUpSelect();
    // OpenNames is empty, so the open behind choice 1 is cancelled and the chooser comes up a
    // second time.
    EXPECT_EQ(Shown, 2);
    EXPECT_FALSE(Main->isVisible());
    // A new calendar ends the loop at once.
    Shown = 0;
    Choices = {0};
    // Stands in for the wizard and hands over a finished document, which the window then works on
    // for the rest of the test.
    Main->RunWizard = [] {
        auto Made = std::make_unique<TLabelData>(nullptr);
        Made->SetPaperInfo(PaperHooks().CreateDefaultPaper().get());
        return Made;
    };
    Main->RunStartUpSelect();
    EXPECT_EQ(Shown, 1);

    // The menus bring their items up to date when they are about to show. Emitting the signal does
    // that without popping up a menu, which would wait for the user.
    emit Main->popupFile()->aboutToShow();
    QMenu* Recent = Main->popupFile()->findChild<QMenu*>("menuRecent");
    ASSERT_NE(Recent, nullptr);
    EXPECT_FALSE(Recent->isEnabled());
    emit Main->popupHelp()->aboutToShow();
    EXPECT_FALSE(Main->Action("actAdvancedPaper")->isVisible());
    WriteSettingBool("EnableSpecialMenu", true);
    AddRectangle();
    SaveNames = {{Dir + "/recent.qvd", 1}};
    // The save puts a file into the history, which is what enables the recent files menu at the
    // next update. The special commands appear at that update too, because their setting was
    // written in between.
    Main->Action("actSave")->trigger();
    emit Main->popupFile()->aboutToShow();
    emit Main->popupHelp()->aboutToShow();
    EXPECT_TRUE(Recent->isEnabled());
    EXPECT_TRUE(Main->Action("actAdvancedPaper")->isVisible());
    EXPECT_TRUE(Main->Action("actAdvancedURL")->isVisible());
    const std::vector<std::string> FileMenu = [&] {
        std::vector<std::string> Names;
        for (QAction* A : Main->popupFile()->actions())
            Names.push_back(A->isSeparator() ? "-"
                            : A->menu()      ? "menuRecent"
                                             : A->objectName().toStdString());
        return Names;
    }();
    EXPECT_EQ(FileMenu, (std::vector<std::string>{"actNew", "actOpen", "menuRecent", "actSave", "-",
                                                  "actSaveAs", "actExport", "-", "actEnvironment", "-",
                                                  "actPrinterSetup", "actPrint", "-", "actExit"}));
}

// Files of the preceding version open converted, unmodified; one the converter refuses half-way
// shows the message and the open document stays.
TEST_F(MainWindowTest, OldDocumentsOpenConvertedAndRefusedOnesLeaveTheOpenDocument) {
    // A test fixture borrowed as a helper. TestBody is pure virtual in a Google Test fixture, so
    // it needs an empty body before an object can be made, and SetUp has to be called by hand.
    struct : test::FpcTextStreams {
        void TestBody() override {}
    } Fpc;
    Fpc.SetUp();
    const std::string Page = "object Page: TDrawSite\n  LogWidth = 2100\n  LogHeight = 2970\n"
                             "  object r: TCOExRect\n    Left = 10\n    Top = 20\n    Right = 110\n"
                             "    Bottom = 70\n  end\nend\n";
    std::ofstream(Dir + "/old.qvt", std::ios::binary) << Fpc.Binary(Page);
    ASSERT_TRUE(Main->OpenDocument(Dir + "/old.qvt"));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Title(), "PemtrixVer.3 - old.qvt");
    EXPECT_FALSE(Main->IsModified());
    TDOList List;
    Main->Document()->LoadLabelObjects(0, List, true);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0)->ClassName(), "TLORect");
    // The old object's Right and Bottom are edges, not sizes: 10, 20, 110, 70 is a rectangle of
    // 100 x 50 that keeps its place after the conversion.
    EXPECT_EQ(static_cast<TLORect*>(List.Items(0))->LogRect(), (TRect{10, 20, 110, 70}));
    List.FreeAll();

    // The second object is of a current class: the page is refused after the first was read.
    const std::string Refused = "object Page: TDrawSite\n  LogWidth = 2100\n  LogHeight = 2970\n"
                                "  object r: TCOExRect\n    Right = 5\n  end\n"
                                "  object x: TLORect\n    Left = 1\n  end\nend\n";
    std::ofstream(Dir + "/refused.qvt", std::ios::binary) << Fpc.Binary(Refused);
    const std::string Bytes = Fpc.Binary(Page);
    // Without its last 8 bytes the stream breaks off before its end, although the object in it is
    // one the converter accepts.
    std::ofstream(Dir + "/cut.qvt", std::ios::binary) << Bytes.substr(0, Bytes.size() - 8);
    for (const char* Name : {"refused.qvt", "cut.qvt"}) {
        SCOPED_TRACE(Name);
        Boxes.clear();
        TLabelData* Before = Main->Document();
        EXPECT_FALSE(Main->OpenDocument(Dir + "/" + Name));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Message, "指定されたファイルは「PemtrixVer.3」のデータではありません");
        EXPECT_EQ(Main->Document(), Before);
        EXPECT_EQ(Title(), "PemtrixVer.3 - old.qvt");
    }
}
namespace {

// The main window printing to the default queue of a scheduler of its own.
class MainWindowPrintTest : public MainWindowTest {
protected:
    // Static functions are hidden, not overridden, so the registrations of the base class run only
    // because they are called here by name.
    static void SetUpTestSuite() {
        MainWindowTest::SetUpTestSuite();
        Cups = std::make_unique<test::CupsServer>();
        Cups->AddQueue("pdf", true);
    }
    // Ends the scheduler after the last test of the suite instead of leaving it to the destruction
    // of statics at exit.
    static void TearDownTestSuite() { Cups.reset(); }
    void SetUp() override {
        MainWindowTest::SetUp();
        // The printer object and the print choices outlive a single test. The list is read again
        // so that it contains the suite's queue, and the choices go back to their defaults so that
        // no test inherits a copy count.
        Printer().Refresh();
        Printer().SetPrinterIndex(-1);
        PrintChoices() = TPrintChoices{};
    }

    // Runs the print command; Answer acts on the print dialog once it is up.
    void Print(const std::function<void(TfrmPrintPaper*)>& Answer) {
        bool Seen = false;
        // Posted before the command is triggered, because trigger() does not return until the
        // dialog closes; the timer fires inside the dialog's own event loop. The captured
        // references stay valid for the same reason.
        QTimer::singleShot(0, [&] {
            auto* Dialog = qobject_cast<TfrmPrintPaper*>(QApplication::activeModalWidget());
            Seen = Dialog != nullptr;
            // If another modal window is up it is closed, so that its event loop ends and the test
            // fails on Seen instead of hanging.
            if (Dialog)
                Answer(Dialog);
            else if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
        });
        Main->Action("actPrint")->trigger();
        EXPECT_TRUE(Seen) << "no print dialog";
    }
    // Waits for the queue's Count-th document.
    static std::string Received(size_t Count) {
        // The scheduler handles jobs in the background, so the result is polled: 300 rounds of 100
        // ms, about 30 seconds. Count starts at 1. On a timeout the test is marked failed and the
        // name returned is empty.
        for (int i = 0; i < 300; ++i) {
            const auto Files = Cups->Received("pdf");
            if (Files.size() >= Count) return Files[Count - 1];
            QThread::msleep(100);
        }
        ADD_FAILURE() << "nothing printed: " << Cups->Log();
        return {};
    }

    static std::unique_ptr<test::CupsServer> Cups;
};
std::unique_ptr<test::CupsServer> MainWindowPrintTest::Cups;

} // namespace

TEST_F(MainWindowPrintTest, PrintSendsTheCurrentFaceUnderTheDocumentsTitleAndCancelPrintsNothing) {
    AddRectangle();
    SaveNames = {{Dir + "/暦.qvd", 1}};
    Main->Action("actSave")->trigger();
    // The queue is shared by the tests of the suite, so the checks below compare with the counts
    // taken here and not with fixed numbers.
    const size_t Before = Cups->Received("pdf").size();
    const size_t JobsBefore = Printer().Jobs("pdf", true).size();

    // A known starting value: cancelling has to leave it alone, and printing has to move it on.
    Main->Document()->LastPrint = 1;
    Print([](TfrmPrintPaper* D) { D->btnCancel->click(); });
    EXPECT_EQ(Main->Document()->LastPrint, 1);
    EXPECT_EQ(Printer().Jobs("pdf", true).size(), JobsBefore);

    Print([](TfrmPrintPaper* D) {
        D->spnCount->setValue(2);
        D->btnStart->click();
    });
    EXPECT_TRUE(Boxes.empty()) << Boxes[0].Message;
    EXPECT_GT(Main->Document()->LastPrint, 1);
    EXPECT_EQ(TPrintSite::PrintingDocument(), nullptr);
    auto Jobs = Printer().Jobs("pdf", true);
    ASSERT_EQ(Jobs.size(), JobsBefore + 1);
    // The order of the returned jobs is not relied upon; the highest ID belongs to the job sent
    // last.
    std::sort(Jobs.begin(), Jobs.end(), [](auto& A, auto& B) { return A.Id < B.Id; });
    EXPECT_EQ(Jobs.back().Title, "暦.qvd - PemtrixVer.3");
    const std::string Pdf = Received(Before + 1);
    ASSERT_FALSE(Pdf.empty());
    const std::string Info = test::RunProgram({"pdfinfo", Pdf});
    EXPECT_NE(Info.find("Pages:           2\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << Info;
    // Both copies carry the red 40 x 30 mm rectangle (with its outline) 10 mm from the page's
    // corner, at 127 dpi (five pixels a millimetre).
    for (int Page : {1, 2}) {
        SCOPED_TRACE(Page);
        const std::string Png = Dir + "/page" + std::to_string(Page);
        int Status = -1;
        // At 127 dpi a millimetre is 127 / 25.4 = 5 pixels. With -singlefile the output is named
        // Png plus ".png" with no page number, which is the name loaded below.
        test::RunProgram({"pdftoppm", "-r", "127", "-png", "-singlefile", "-f", std::to_string(Page), "-l",
                          std::to_string(Page), Pdf, Png},
                         &Status);
        ASSERT_EQ(Status, 0);
        const QImage Image(QString::fromStdString(Png + ".png"));
        ASSERT_FALSE(Image.isNull());
        QRect Inked;
        // Grows a bounding box around each pixel that is clearly not paper. White has lightness
        // 255 and pure red 127, so the limit of 200 takes in the fill as well as the dark outline.
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Image.pixelColor(x, y).lightness() < 200) Inked |= QRect(x, y, 1, 1);
        // 10 mm is 50 pixels, 40 mm is 200 and 30 mm is 150. The tolerance leaves room for the
        // outline and smoothed edges, and is doubled for the sizes because both edges can shift.
        EXPECT_NEAR(Inked.left(), 50, 4);
        EXPECT_NEAR(Inked.top(), 50, 4);
        EXPECT_NEAR(Inked.width(), 200, 8);
        EXPECT_NEAR(Inked.height(), 150, 8);
        const QColor Centre = Image.pixelColor(Inked.center());
        EXPECT_TRUE(Centre.red() > 240 && Centre.green() < 16 && Centre.blue() < 16)
            << Centre.name().toStdString();
    }
}

TEST_F(MainWindowPrintTest, ThePrintDialogsSetUpButtonRunsThePrinterSetUpOfTheMainWindow) {
    bool SetupShown = false;
    Print([&](TfrmPrintPaper* D) {
        // Queued before the click for the same reason as in Print: the click returns only when the
        // set-up dialog has closed. Whatever modal window is on top is closed, so control comes
        // back and Cancel can end the print dialog.
        QTimer::singleShot(0, [&] {
            auto* Setup = qobject_cast<TfrmPrinterSetup*>(QApplication::activeModalWidget());
            SetupShown = Setup != nullptr;
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
        });
        D->btnSetup->click();
        D->btnCancel->click();
    });
    EXPECT_TRUE(SetupShown);
}
