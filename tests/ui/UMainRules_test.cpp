// The main window's rules without a window: the save question, titles, the default paper, the
// chooser loop, the export type, the menu states, the filters and the files that may be opened.
#include "tests/testsupport.h"
#include "ui/UMainRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pemtrix;

// An unmodified document passes without a question. After Yes the save runs and the modified state
// is read again, since the save callback returns nothing; a document still modified stops the
// action. No goes on without saving, so the outcome column is irrelevant there. Cancel and a form
// closed without an answer both stop.
TEST(MainRules, ConfirmSaveAcrossModifiedAnswersAndSaveOutcomes) {
    enum TSave { Saved, Failed, Cancelled };
    struct Case {
        bool Modified;
        TModalResult Answer;
        TSave Outcome;
        bool GoOn;
        bool Asked, SaveRan;
    } Cases[] = {
        {false, mrYes, Saved, true, false, false},   {true, mrYes, Saved, true, true, true},
        {true, mrYes, Failed, false, true, true},    {true, mrYes, Cancelled, false, true, true},
        {true, mrNo, Saved, true, true, false},      {true, mrNo, Failed, true, true, false},
        {true, mrCancel, Saved, false, true, false}, {true, mrCancel, Cancelled, false, true, false},
        {true, mrNone, Saved, false, true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Modified << " " << C.Answer << " " << C.Outcome);
        bool Modified = C.Modified, Asked = false, SaveRan = false;
        // The state is passed as a callable, not as a value, because it must be read both before
        // the question and after the save.
        const bool GoOn = TMainRules::ConfirmSave([&] { return Modified; },
                                                  [&] {
                                                      Asked = true;
                                                      return C.Answer;
                                                  },
                                                  [&] {
                                                      SaveRan = true;
                                                      // A failed or cancelled save leaves the document
                                                      // modified.
                                                      if (C.Outcome == Saved) Modified = false;
                                                  });
        EXPECT_EQ(GoOn, C.GoOn);
        EXPECT_EQ(Asked, C.Asked);
        EXPECT_EQ(SaveRan, C.SaveRan);
    }
}

// The title takes the file name without its folder, and an empty path is shown as a new document.
TEST(MainRules, TitlesAndFolders) {
    struct Case {
        const char* Format;
        const char* File;
        const char* Title;
    } Cases[] = {
        {"PemtrixVer.3 - %s", "", "PemtrixVer.3 - 新規作成"},
        {"PemtrixVer.3 - %s", "/home/u/カレンダー/2027年.qvd", "PemtrixVer.3 - 2027年.qvd"},
        {"%s - PemtrixVer.3", "plain.qvd", "plain.qvd - PemtrixVer.3"},
        // Only the first "%s" is the name; a name holding "%s" is not read as a pattern.
        {"%s (%s)", "/a/%s.qvd", "%s.qvd (%s)"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TMainRules::FormatDocumentTitle(C.Format, C.File), C.Title) << C.File;
    // The folder keeps its trailing slash, so a file name can be appended directly; a bare name
    // has no folder and gives an empty string.
    EXPECT_EQ(TMainRules::FolderOf("/home/u/a.qvd"), "/home/u/");
    EXPECT_EQ(TMainRules::FolderOf("/a.qvd"), "/");
    EXPECT_EQ(TMainRules::FolderOf("a.qvd"), "");
}

// Names are compared exactly: "a4" finds entry 3 and not "A4" at 0, and a trailing blank prevents
// a match.
TEST(MainRules, DefaultPaperIsTheNamedOneElsePaperZero) {
    const std::vector<std::string> Names = {"A4", "はがき", "L判", "a4"};
    struct Case {
        const char* Wanted;
        int Index;
    } Cases[] = {{"はがき", 1}, {"L判", 2}, {"a4", 3}, {"A4", 0}, {"", 0}, {"B5", 0}, {"はがき ", 0}};
    for (const Case& C : Cases)
        EXPECT_EQ(TMainRules::DefaultPaperIndex(Names, C.Wanted), C.Index) << C.Wanted;
    // An empty list also answers 0, so the index is no proof that a paper exists; check the list
    // before using it.
    EXPECT_EQ(TMainRules::DefaultPaperIndex({}, "A4"), 0);
}

// Choice 0 runs the wizard, 1 opens a file, 2 leaves and 3 starts a blank document. A failed
// action brings the chooser back, as does an unknown number such as -1 or 7, which calls nothing.
// In {0, 1, 0} wizard and open fail and the second wizard succeeds, giving "WOW".
TEST(MainRules, ChooserRepeatsUntilAChoiceSucceedsOrExit) {
    struct Case {
        std::vector<int> Choices;
        std::vector<bool> Outcomes; // of the wizard, open and blank calls in turn
        int Last;
        std::string Calls;
    } Cases[] = {
        {{0}, {true}, 0, "W"},     {{0, 1, 0}, {false, false, true}, 0, "WOW"},
        {{1, 2}, {false}, 2, "O"}, {{2}, {}, 2, ""},
        {{3}, {true}, 3, "B"},     {{-1, 7, 1}, {true}, 1, "O"},
    };
    for (const Case& C : Cases) {
        size_t Shown = 0, Done = 0;
        std::string Calls;
        // Both lists are read with at(), so a loop that runs once too often throws instead of
        // reading past the end or spinning forever.
        auto Outcome = [&](char Kind) {
            Calls += Kind;
            return C.Outcomes.at(Done++);
        };
        const int Last =
            TMainRules::RunStartUpChooser([&] { return C.Choices.at(Shown++); }, [&] { return Outcome('W'); },
                                          [&] { return Outcome('O'); }, [&] { return Outcome('B'); });
        EXPECT_EQ(Last, C.Last) << C.Calls;
        EXPECT_EQ(Calls, C.Calls);
        // Every prepared choice must be used up, which catches a loop that stops too early.
        EXPECT_EQ(Shown, C.Choices.size()) << C.Calls;
    }
}

// The filter index counts from 1 in the order of ExportFilter, bitmap before JPEG, so reordering
// that filter would change the type written. In the menu states each output depends on one input:
// a recent count above 0 enables the list, Special shows the advanced entry and Advanced checks
// it, even while it is hidden.
TEST(MainRules, ExportTypeFollowsTheFilterAndMenusFollowTheirStates) {
    EXPECT_EQ(TMainRules::ExportTypeOf(1), TExportType::Bmp);
    EXPECT_EQ(TMainRules::ExportTypeOf(2), TExportType::Jpeg);
    EXPECT_STREQ(TMainRules::ExportExtensionOf(1), "bmp");
    EXPECT_STREQ(TMainRules::ExportExtensionOf(2), "jpg");
    struct Case {
        int Recent;
        bool Special, Advanced;
        bool RecentEnabled, Visible, Checked;
    } Cases[] = {{0, false, false, false, false, false},
                 {1, false, true, true, false, true},
                 {3, true, false, true, true, false},
                 {0, true, true, false, true, true}};
    for (const Case& C : Cases) {
        const TMenuState M = TMainRules::MenuState(C.Recent, C.Special, C.Advanced);
        EXPECT_EQ(M.RecentEnabled, C.RecentEnabled);
        EXPECT_EQ(M.AdvancedVisible, C.Visible);
        EXPECT_EQ(M.AdvancedPaperChecked, C.Checked);
    }
}

TEST(MainRules, FiltersBecomeDialogFilters) {
    // The first "%s" takes the application name, the other two the document extension.
    const std::string Filter =
        TMainRules::DocumentFilter("%sデータ(*.%s)|*.%s|すべてのファイル(*.*)|*.*", "PemtrixVer.3");
    EXPECT_EQ(Filter, "PemtrixVer.3データ(*.qvd)|*.qvd|すべてのファイル(*.*)|*.*");
    // Qt wants each description followed by its patterns in parentheses. The parenthesised pattern
    // already in the description is dropped first, or it would appear twice.
    EXPECT_EQ(TMainRules::DialogFilters(Filter),
              (QStringList{"PemtrixVer.3データ (*.qvd)", "すべてのファイル (*.*)"}));
    EXPECT_EQ(TMainRules::DialogFilters(TMainRules::ExportFilter),
              (QStringList{"ビットマップ (*.bmp)", "JPEG イメージファイル (*.jpg)"}));
    // Semicolons between patterns become blanks, the separator Qt expects.
    EXPECT_EQ(TMainRules::DialogFilters("Pictures|*.png;*.jpg"), (QStringList{"Pictures (*.png *.jpg)"}));
}

// What counts is the kind of file behind the path, after following links: the link to the document
// passes and the link to the fifo does not. Opening a fifo for reading can block until a writer
// appears, which would freeze the program.
TEST(MainRules, OnlyRegularFilesAreOpened) {
    namespace fs = std::filesystem;
    const std::string Dir = test::ScratchDir();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is linked and checked.
    std::ofstream(Dir + "/doc.qvd") << "x";
    ASSERT_EQ(::mkfifo((Dir + "/fifo").c_str(), 0600), 0);
    fs::create_symlink(Dir + "/doc.qvd", Dir + "/link.qvd");
    fs::create_symlink(Dir + "/fifo", Dir + "/link-to-fifo");
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string SocketPath = Dir + "/sock";
    // The address field has a small fixed size; snprintf keeps within it and ends the text with a
    // zero.
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", SocketPath.c_str());
    // Binding is what creates the socket's entry in the directory; without it the path would only
    // repeat the missing-file case.
    ASSERT_EQ(::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    struct Case {
        std::string Path;
        bool Openable;
    } Cases[] = {{Dir + "/doc.qvd", true}, {Dir + "/link.qvd", true},      {Dir, false},
                 {Dir + "/fifo", false},   {Dir + "/link-to-fifo", false}, {SocketPath, false},
                 {"/dev/null", false},     {Dir + "/missing.qvd", false},  {"", false}};
    for (const Case& C : Cases) EXPECT_EQ(TMainRules::IsOpenableFile(C.Path), C.Openable) << C.Path;
    ::close(Socket);
}
