// The program as a new user starts it: on a display of the test's own (96 dpi) with a private CUPS
// scheduler whose default queue keeps PDFs, and private home and XDG folders, it comes up into the
// main window with the start-up chooser over it, and "終了" ends it; registered for the user, the
// desktop opens a document with it.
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
#include <QThread>

#include <csignal>
#include <map>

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
QString WaitForWindow(const QProcessEnvironment& Env, const QString& Pattern) {
    return RunTool(Env, "timeout", {"60", "xdotool", "search", "--sync", "--onlyvisible", "--name", Pattern},
                   65000)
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
