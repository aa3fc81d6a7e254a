// Two instances of the program exchange objects through the system clipboard: on a display of the
// test's own (Xvfb with its own authority), one instance copies and keeps serving, another one,
// with its own home and runtime folders, pastes.
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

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

using pemtrix::test::TDisplay;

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
        // Refused quietly: no object and no error.
        EXPECT_EQ(pasted.size(), 1) << pasted.join("|").toStdString();
    }
}
