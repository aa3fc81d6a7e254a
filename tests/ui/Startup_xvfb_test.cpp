// The program as a new user starts it: on a display of the test's own (96 dpi) with a private CUPS
// scheduler whose default queue keeps PDFs, and private home and XDG folders, it comes up into the
// main window with the start-up chooser over it, and "終了" ends it; it opens a ready-made calendar
// of its data folder, prints it, saves it under a new name and prints that after a restart on it;
// registered for the user, the desktop opens a document with it.
#include "document/RegisterDocument.h"
#include "document/ULabelData.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <map>
#include <set>

using namespace pemtrix::test;

namespace {

// Runs a program to its end and answers its output (empty when it failed).
QString RunTool(const QProcessEnvironment& Env, const QString& Program, const QStringList& Args,
                int Millis = 30000) {
    QProcess P;
    P.setProcessEnvironment(Env);
    P.start(Program, Args);
    if (!P.waitForFinished(Millis)) {
        P.kill();
        P.waitForFinished();
        return {};
    }
    return P.exitCode() == 0 ? QString::fromUtf8(P.readAllStandardOutput()).trimmed() : QString();
}

// The first visible window whose name matches the pattern, waiting for it.
QString WaitForWindow(const QProcessEnvironment& Env, const QString& Pattern, int Seconds = 60) {
    return RunTool(
               Env, "timeout",
               {QString::number(Seconds), "xdotool", "search", "--sync", "--onlyvisible", "--name", Pattern},
               (Seconds + 5) * 1000)
        .section('\n', 0, 0);
}

std::map<QString, int> Geometry(const QProcessEnvironment& Env, const QString& Window) {
    std::map<QString, int> G;
    for (const QString& Line : RunTool(Env, "xdotool", {"getwindowgeometry", "--shell", Window}).split('\n'))
        G[Line.section('=', 0, 0)] = Line.section('=', 1).toInt();
    return G;
}

QImage Screenshot(const QProcessEnvironment& Env, const QString& Path) {
    QProcess P;
    P.setProcessEnvironment(Env);
    P.start("import", {"-window", "root", Path});
    P.waitForFinished(30000);
    return QImage(Path);
}

// Gives a window the keyboard focus and waits until the server has moved it there (there is no
// window manager to do it), then types keys (xdotool's names) or text into it as a keyboard would.
void Focus(const QProcessEnvironment& Env, const QString& Window) {
    RunTool(Env, "xdotool", {"windowfocus", "--sync", Window});
}

void Keys(const QProcessEnvironment& Env, const QString& Window, const QStringList& Names) {
    Focus(Env, Window);
    RunTool(Env, "xdotool", QStringList{"key", "--delay", "100"} + Names);
}

void Type(const QProcessEnvironment& Env, const QString& Window, const QString& Text) {
    Focus(Env, Window);
    RunTool(Env, "xdotool", {"type", "--delay", "20", Text});
}

// Waits until no visible window's name matches the pattern; false when one is still there after
// the time given.
bool WaitUntilGone(const QProcessEnvironment& Env, const QString& Pattern, int Seconds = 30) {
    QElapsedTimer Clock;
    Clock.start();
    while (!RunTool(Env, "xdotool", {"search", "--onlyvisible", "--name", Pattern}).isEmpty()) {
        if (Clock.elapsed() > Seconds * 1000) return false;
        QThread::msleep(100);
    }
    return true;
}

// Keys that open a window (a command's dialog), tried again when the window does not come: a busy
// display may drop a key that arrives while a popup menu is still opening.
QString OpenWithKeys(const QProcessEnvironment& Env, const QString& Window, const QStringList& Names,
                     const QString& Pattern) {
    for (int Try = 0; Try < 3; ++Try) {
        Keys(Env, Window, Names);
        const QString Opened = WaitForWindow(Env, Pattern, 15);
        if (!Opened.isEmpty()) return Opened;
        Keys(Env, Window, {"Escape"});
    }
    return {};
}

// The page of a printed calendar at 150 dpi: the photo above, the month's block below with Sunday
// in its first column (both placed by the data folder's sample calendar).
void ExpectPhotoAndRedSunday(const QString& Pdf) {
    QProcess Info;
    Info.start("pdfinfo", {Pdf});
    ASSERT_TRUE(Info.waitForFinished(30000));
    const QString Text = QString::fromUtf8(Info.readAllStandardOutput());
    EXPECT_TRUE(Text.contains(QRegularExpression("Pages:\\s+1\\n"))) << Text.toStdString();
    EXPECT_TRUE(Text.contains("595 x 842 pts (A4)")) << Text.toStdString();
    QProcess Render;
    Render.start("pdftoppm", {"-r", "150", "-png", "-singlefile", Pdf, Pdf + ".page"});
    ASSERT_TRUE(Render.waitForFinished(30000));
    const QImage Page(Pdf + ".page.png");
    ASSERT_FALSE(Page.isNull());
    // 0.1 mm to pixels.
    const auto P = [](int Tenths) { return Tenths * 150 / 254; };
    // The photo: mostly coloured (sky and hills), and not one flat colour.
    std::set<QRgb> Colours;
    int Samples = 0, Coloured = 0;
    for (int y = P(300); y < P(1350); y += 4)
        for (int x = P(300); x < P(1800); x += 4) {
            const QColor C = Page.pixelColor(x, y);
            Colours.insert(C.rgb() & 0xF0F0F0);
            ++Samples;
            if (std::max({C.red(), C.green(), C.blue()}) - std::min({C.red(), C.green(), C.blue()}) > 40)
                ++Coloured;
        }
    EXPECT_GT(Colours.size(), 20u);
    EXPECT_GT(Coloured, Samples / 2);
    // Red figures in the Sunday column, none in the Wednesday column (January 2027 has no
    // holiday on a Wednesday).
    const auto RedIn = [&](int Column) {
        const int Left = 150 + 1800 * Column / 7, Right = 150 + 1800 * (Column + 1) / 7;
        int Red = 0;
        for (int y = P(1650); y < P(2820); ++y)
            for (int x = P(Left); x < P(Right); ++x) {
                const QColor C = Page.pixelColor(x, y);
                if (C.red() > 180 && C.green() < 100 && C.blue() < 100) ++Red;
            }
        return Red;
    };
    EXPECT_GT(RedIn(0), 30);
    EXPECT_EQ(RedIn(3), 0);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = QString::fromStdString(ScratchDir());
        Display = std::make_unique<TDisplay>(Dir, "1024x768x24", 96);
        std::string Why;
        ASSERT_TRUE(Display->Start(&Why)) << Why;
        Cups.AddQueue("pdf", true);
        Env = Display->Environment("user");
        Env.insert("CUPS_SERVER", QString::fromStdString(Cups.Address()));
    }
    void TearDown() override {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished();
        }
    }
    // The next PDF the default queue receives after Count earlier ones.
    QString Printed(size_t Count) {
        for (int i = 0; i < 600; ++i) {
            const auto Files = Cups.Received("pdf");
            if (Files.size() > Count) return QString::fromStdString(Files[Count]);
            QThread::msleep(100);
        }
        return {};
    }
    // Ctrl+P in the main window, then "印刷開始" (the print dialog's default button).
    void PrintFrom(const QString& Main) {
        const QString Dialog = OpenWithKeys(Env, Main, {"ctrl+p"}, "^カレンダーの印刷$");
        ASSERT_FALSE(Dialog.isEmpty()) << "no print dialog";
        Keys(Env, Dialog, {"Return"});
    }
    void Start(const QStringList& Args = {}) {
        Program.setProcessEnvironment(Env);
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        Program.start(QString::fromStdString(BinaryDir() + "/app/pemtrix"), Args);
        ASSERT_TRUE(Program.waitForStarted(10000));
    }

    QString Dir;
    std::unique_ptr<TDisplay> Display;
    CupsServer Cups;
    QProcessEnvironment Env;
    QProcess Program;
};

} // namespace

TEST_F(StartupTest, ANewUserGetsTheMainWindowAndTheChooserAndExitEndsTheProgram) {
    Start();
    const QString Main = WaitForWindow(Env, "^PemtrixVer\\.3 - 新規作成$");
    ASSERT_FALSE(Main.isEmpty()) << "no main window";
    const QString Chooser = WaitForWindow(Env, "^PemtrixVer\\.3$");
    ASSERT_FALSE(Chooser.isEmpty()) << "no start-up chooser";
    QThread::msleep(500);
    const QImage Shot = Screenshot(Env, Dir + "/startup.png");
    ASSERT_FALSE(Shot.isNull());
    // Kept in the build tree to be looked at.
    Shot.save(QString::fromStdString(BinaryDir() + "/tests/ui/startup.png"));
    auto M = Geometry(Env, Main), C = Geometry(Env, Chooser);
    // The main window is the default 800 x 600, centred; the chooser lies over it.
    EXPECT_EQ(M["WIDTH"], 800);
    EXPECT_EQ(M["HEIGHT"], 600);
    EXPECT_NEAR(M["X"] + M["WIDTH"] / 2, 512, 20);
    EXPECT_GT(C["X"], M["X"]);
    EXPECT_LT(C["X"] + C["WIDTH"], M["X"] + M["WIDTH"]);
    // The chooser's light background near its corner, the layout editor's page background at the
    // main window's left edge (which the chooser does not cover).
    const QColor Corner = Shot.pixelColor(C["X"] + 4, C["Y"] + 4);
    EXPECT_GT(Corner.red(), 0xF0) << Corner.name().toStdString();
    EXPECT_GT(Corner.green(), 0xD0) << Corner.name().toStdString();
    EXPECT_EQ(Shot.pixelColor(M["X"] + 5, M["Y"] + M["HEIGHT"] / 2), QColor(0x5A, 0x78, 0xA8));

    // "終了": the third button.
    RunTool(Env, "xdotool", {"mousemove", "--window", Chooser, "456", "84", "click", "1"});
    ASSERT_TRUE(Program.waitForFinished(30000)) << "still running after 終了";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 0);
    // The tables went into the user's system folder.
    const QString System = Dir + "/user/data/PemtrixVer.3";
    bool Found = false;
    for (const QString& Sub : QDir(System).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        Found = Found || QFileInfo::exists(System + "/" + Sub + "/System/Holiday.tbl");
    EXPECT_TRUE(Found);
}

TEST_F(StartupTest, ANewUserOpensAReadyMadeCalendarPrintsItAndPrintsItsCopyAfterARestart) {
    const QString Folder = QString::fromStdString(BinaryDir() + "/app/Data/Wizard/Sample");
    ASSERT_TRUE(QFileInfo::exists(Folder + "/Scenery.qvd"));
    Start();
    const QString Chooser = WaitForWindow(Env, "^PemtrixVer\\.3$");
    ASSERT_FALSE(Chooser.isEmpty()) << "no start-up chooser";
    // "ファイルを開く", the chooser's second button, brings up the document browser.
    RunTool(Env, "xdotool", {"mousemove", "--window", Chooser, "280", "84", "click", "1"});
    const QString Open = WaitForWindow(Env, "^ファイルを開く$");
    ASSERT_FALSE(Open.isEmpty()) << "no open dialog";
    // The folder typed into its path field (which has the focus); Return asks for the folder,
    // starting at the typed one, and choosing that lists its documents.
    Keys(Env, Open, {"ctrl+a"});
    Type(Env, Open, Folder);
    Keys(Env, Open, {"Return"});
    const QString Choose = WaitForWindow(Env, "^フォルダの選択$");
    ASSERT_FALSE(Choose.isEmpty()) << "no folder dialog";
    Keys(Env, Choose, {"Return"});
    ASSERT_TRUE(WaitUntilGone(Env, "^フォルダの選択$")) << "the folder dialog stays";
    // A click on the empty part of the thumbnail grid gives it the focus; Home selects the
    // folder's one document, and Return opens it as a double click would.
    RunTool(Env, "xdotool", {"mousemove", "--window", Open, "400", "250", "click", "1"});
    Keys(Env, Open, {"Home", "Return"});
    const QString Main = WaitForWindow(Env, "^PemtrixVer\\.3 - Scenery\\.qvd$");
    ASSERT_FALSE(Main.isEmpty()) << "the calendar did not open";
    ASSERT_TRUE(WaitUntilGone(Env, "^ファイルを開く$"));

    PrintFrom(Main);
    const QString First = Printed(0);
    ASSERT_FALSE(First.isEmpty()) << Cups.Log();
    ExpectPhotoAndRedSunday(First);
    // Kept in the build tree to be looked at: the window with the calendar it printed.
    Screenshot(Env, Dir + "/opened.png").save(QString::fromStdString(BinaryDir() + "/tests/ui/opened.png"));

    // Save as, through the file menu of the view's tool bar.
    const QString Copy = Dir + "/copy.qvd";
    const QString Save = OpenWithKeys(Env, Main, {"alt+f", "a"}, "^(Save As|名前を付けて保存)$");
    ASSERT_FALSE(Save.isEmpty()) << "no save dialog";
    Keys(Env, Save, {"ctrl+a"});
    Type(Env, Save, Copy);
    Keys(Env, Save, {"Return"});
    ASSERT_FALSE(WaitForWindow(Env, "^PemtrixVer\\.3 - copy\\.qvd$").isEmpty()) << "not saved";
    ASSERT_TRUE(QFileInfo::exists(Copy));
    Program.kill();
    Program.waitForFinished();

    Start({Copy});
    const QString Again = WaitForWindow(Env, "^PemtrixVer\\.3 - copy\\.qvd$");
    ASSERT_FALSE(Again.isEmpty()) << "the copy did not open";
    PrintFrom(Again);
    const QString Second = Printed(1);
    ASSERT_FALSE(Second.isEmpty()) << Cups.Log();
    ExpectPhotoAndRedSunday(Second);
}

TEST_F(StartupTest, WithoutADefaultPrinterTheProgramSaysSoAndEnds) {
    Cups.RemoveQueue("pdf");
    Start();
    const QString Box = WaitForWindow(Env, ".");
    ASSERT_FALSE(Box.isEmpty());
    QThread::msleep(300);
    RunTool(Env, "xdotool", {"key", "--window", Box, "Return"});
    ASSERT_TRUE(Program.waitForFinished(30000));
    EXPECT_EQ(Program.exitCode(), 0);
}

TEST_F(StartupTest, RegisteredForTheUserTheDesktopOpensADocumentWithIt) {
    pemtrix::RegisterImaging();
    pemtrix::RegisterDocument();
    pemtrix::RegisterPapers();
    const QString Doc = Dir + "/予定.qvd";
    {
        pemtrix::TLabelData Document(nullptr);
        auto Paper = pemtrix::MakeDefaultPaper();
        Document.SetPaperInfo(Paper.get());
        Document.SaveToFile(Doc.toStdString());
    }
    const QString Data = Env.value("XDG_DATA_HOME");
    QProcess Register;
    Register.setProcessEnvironment(Env);
    Register.setProcessChannelMode(QProcess::ForwardedChannels);
    Register.start(QString::fromStdString(SourceDir() + "/scripts/register-desktop.sh"),
                   {QString::fromStdString(BinaryDir() + "/app/pemtrix")});
    ASSERT_TRUE(Register.waitForFinished(60000));
    ASSERT_EQ(Register.exitCode(), 0);
    const QString Desktop = Data + "/applications/pemtrix.desktop";
    ASSERT_TRUE(QFileInfo::exists(Desktop));
    QProcess Validate;
    Validate.start("desktop-file-validate", {Desktop});
    ASSERT_TRUE(Validate.waitForFinished(30000));
    EXPECT_EQ(Validate.exitCode(), 0) << Validate.readAllStandardOutput().toStdString();
    EXPECT_EQ(RunTool(Env, "xdg-mime", {"query", "filetype", Doc}), "application/x-pemtrix-qvd");
    EXPECT_EQ(RunTool(Env, "xdg-mime", {"query", "default", "application/x-pemtrix-qvd"}), "pemtrix.desktop");

    QProcess Launch;
    Launch.setProcessEnvironment([&] {
        QProcessEnvironment E = Env;
        E.insert("ASAN_OPTIONS", "detect_leaks=0");
        return E;
    }());
    Launch.start("gio", {"launch", Desktop, Doc});
    ASSERT_TRUE(Launch.waitForFinished(30000));
    const QString Main = WaitForWindow(Env, "^PemtrixVer\\.3 - 予定\\.qvd$");
    EXPECT_FALSE(Main.isEmpty()) << "the document did not open";
    // The program the desktop started ends here.
    const int Pid = RunTool(Env, "xdotool", {"getwindowpid", Main}).toInt();
    if (Pid > 0) ::kill(Pid, SIGKILL);
}
