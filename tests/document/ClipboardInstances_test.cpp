// Two instances of the program exchange objects through the system clipboard: on a display of the
// test's own (Xvfb with its own authority), one instance copies and keeps serving, another one,
// with its own home and runtime folders, pastes.
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A display of the test's own, ended with the test.
class TDisplay {
public:
    explicit TDisplay(const QString& Dir) : FDir(Dir) {}
    ~TDisplay() {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.terminate();
            if (!FServer.waitForFinished(5000)) FServer.kill();
            FServer.waitForFinished(5000);
        }
    }
    // Starts Xvfb on the first free display from a number of this process's own.
    bool Start(std::string* Why) {
        FAuth = FDir + "/Xauthority";
        const QString cookie =
            QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') +
            QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
        for (int n = 100 + ::getpid() % 400, tries = 0; tries < 20; ++n, ++tries) {
            if (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            QFile::remove(FAuth);
            if (QProcess::execute("xauth", {"-q", "-f", FAuth, "add", QString(":%1").arg(n),
                                            "MIT-MAGIC-COOKIE-1", cookie}) != 0) {
                *Why = "xauth failed";
                return false;
            }
            FServer.setProcessChannelMode(QProcess::MergedChannels);
            FServer.start("Xvfb", {QString(":%1").arg(n), "-auth", FAuth, "-nolisten", "tcp", "-screen", "0",
                                   "640x480x24"});
            if (!FServer.waitForStarted(5000)) {
                *Why = "Xvfb does not start";
                return false;
            }
            for (int wait = 0; wait < 100 && FServer.state() == QProcess::Running; ++wait) {
                if (QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
                    FNumber = n;
                    return true;
                }
                QThread::msleep(100);
            }
            FServer.kill();
            FServer.waitForFinished(5000);
        }
        *Why = "no free display";
        return false;
    }
    // The environment of one instance on this display, with folders of its own.
    QProcessEnvironment Environment(const QString& Instance) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = FDir + "/" + Instance;
        for (const char* sub : {"/run", "/config", "/data", "/cache"}) QDir().mkpath(home + sub);
        ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
        env.insert("DISPLAY", QString(":%1").arg(FNumber));
        env.insert("XAUTHORITY", FAuth);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        return env;
    }

private:
    QString FDir, FAuth;
    QProcess FServer;
    int FNumber = -1;
};

QString Peer() {
    return QString::fromStdString(pemtrix::test::BinaryDir() + "/tests/document/document_clipboard_peer");
}

// Reads lines until one equals Last (or the process ends or the time runs out).
QStringList LinesUntil(QProcess& P, const QString& Last, int Millis = 30000) {
    QStringList lines;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Millis) {
        const bool ended = P.state() == QProcess::NotRunning;
        while (P.canReadLine()) {
            lines << QString::fromUtf8(P.readLine()).trimmed();
            if (lines.back() == Last) return lines;
        }
        if (ended) break;
        P.waitForReadyRead(200);
    }
    return lines;
}

class ClipboardInstances : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(Display.Start(&why)) << why;
    }
    // Starts a serving instance; its description lines up to "READY".
    QStringList Serve(QProcess& P, const QStringList& Args) {
        P.setProcessEnvironment(Display.Environment("server"));
        P.setProcessChannelMode(QProcess::SeparateChannels);
        P.start(Peer(), Args);
        EXPECT_TRUE(P.waitForStarted(10000));
        QStringList lines = LinesUntil(P, "READY");
        EXPECT_FALSE(lines.isEmpty() || lines.back() != "READY") << P.readAllStandardError().toStdString();
        if (!lines.isEmpty()) lines.removeLast();
        return lines;
    }
    QStringList Paste() {
        QProcess p;
        p.setProcessEnvironment(Display.Environment("client"));
        p.start(Peer(), {"paste"});
        EXPECT_TRUE(p.waitForStarted(10000));
        QStringList lines = LinesUntil(p, "DONE");
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_FALSE(lines.isEmpty() || lines.back() != "DONE");
        if (!lines.isEmpty()) lines.removeLast();
        return lines;
    }
    static void End(QProcess& P) {
        P.closeWriteChannel();
        if (!P.waitForFinished(10000)) P.kill();
        P.waitForFinished(5000);
    }
    TDisplay Display{QString::fromStdString(pemtrix::test::ScratchDir())};
};

} // namespace

TEST_F(ClipboardInstances, ObjectsCopiedInOnePasteInTheOther) {
    QProcess server;
    const QStringList copied = Serve(server, {"copy"});
    ASSERT_EQ(copied.size(), 2);
    const QStringList pasted = Paste();
    End(server);
    ASSERT_EQ(pasted.size(), 3);
    EXPECT_EQ(pasted[0], "ENABLED 1");
    // The same objects in the same order, with their own properties.
    EXPECT_EQ(pasted.mid(1), copied);
    EXPECT_TRUE(copied[0].startsWith("TLORect ") && copied[0].endsWith("frame=12"));
    EXPECT_TRUE(copied[1].startsWith("TLOLine ") && copied[1].endsWith("width=25"));
}

TEST_F(ClipboardInstances, AHostileBlockFromAnotherProcessCreatesNothing) {
    // A count of a million objects in eight bytes, then an object of a class nobody registered.
    for (const char* hex : {"40420f0054504630", "0100000054504630075445766976585800000000"}) {
        QProcess server;
        Serve(server, {"post", hex});
        const QStringList pasted = Paste();
        End(server);
        ASSERT_FALSE(pasted.isEmpty()) << hex;
        EXPECT_EQ(pasted[0], "ENABLED 1");
        ASSERT_EQ(pasted.size(), 2) << pasted.join("|").toStdString();
        EXPECT_TRUE(pasted[1].startsWith("ERROR ")) << pasted[1].toStdString();
    }
}
