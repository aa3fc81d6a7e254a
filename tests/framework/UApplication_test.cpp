// The application object: an exception that leaves an event handler is reported in the frame's
// box and the program goes on. Each case runs in a program of its own (one application object
// per process).
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

using namespace pemtrix;

namespace {

struct TProbeRun {
    bool Crashed;
    int ExitCode;
    std::string Output;
};

TProbeRun RunProbe(const std::string& what, const std::string& folder) {
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QString::fromStdString(test::BinaryDir() + "/tests/framework/framework_exception_probe"),
                {QString::fromStdString(what), QString::fromStdString(folder)});
    EXPECT_TRUE(probe.waitForFinished(60000)) << what;
    return {probe.exitStatus() == QProcess::CrashExit, probe.exitCode(),
            QString::fromUtf8(probe.readAllStandardOutput()).toStdString()};
}

} // namespace

TEST(TApplication, ExceptionsFromTheEventLoopAreReportedAndTheProgramGoesOn) {
    const std::string folder = test::ScratchDir();
    const std::string unexpected = "BOX:予期しないエラーが発生しました|";
    struct Case {
        const char* what;
        std::string boxes; // every box shown, in order
    } cases[] = {
        {"timer", unexpected + "timer boom\n"},
        {"event", unexpected + "event boom\n"},
        {"thread", unexpected + "event boom\n"},
        {"unknown", unexpected + "不明な例外が発生しました\n"},
        {"abort", ""}, // EAbort is silent
        {"release", unexpected + "cannot save " + folder + "/doc.cfb"},
    };
    for (const auto& c : cases) {
        const TProbeRun run = RunProbe(c.what, folder);
        EXPECT_FALSE(run.Crashed) << c.what << "\n" << run.Output;
        EXPECT_EQ(run.ExitCode, 0) << c.what;
        const size_t alive = run.Output.find("ALIVE\n");
        ASSERT_NE(alive, std::string::npos) << c.what << "\n" << run.Output;
        EXPECT_EQ(run.Output.substr(0, std::min(alive, c.boxes.size())), c.boxes) << c.what;
        if (c.boxes.empty()) {
            EXPECT_EQ(alive, 0u) << run.Output;
        }
    }
    // On Qt's own application object the same exception ends the program.
    const TProbeRun plain = RunProbe("plain:timer", folder);
    EXPECT_TRUE(plain.Crashed || plain.ExitCode != 0);
    EXPECT_EQ(plain.Output.find("ALIVE"), std::string::npos);
}
