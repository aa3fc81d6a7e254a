// Tests that run parts of themselves as separate processes on a display of their own: the parent
// starts Xvfb and runs this test program again, once per role, with a gtest filter that picks the
// child test and the role in an environment variable; each child has its own home, runtime and
// XDG folders. Clipboard tests use this to copy in one process and paste in another.
#pragma once
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace pemtrix::test {

// Runs the event loop until Done answers true or Millis have passed.
inline void SpinUntil(int Millis, const std::function<bool()>& Done) {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < Millis && !Done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

class TDisplayChildren {
public:
    // RoleVariable names the environment variable that carries a child's role; Filter is the
    // gtest filter of the child test.
    TDisplayChildren(const char* RoleVariable, const char* Filter) : FRole(RoleVariable), FFilter(Filter) {}

    // Starts the display in a scratch folder (Dir); false with the reason when it cannot.
    bool Start(std::string* Why) {
        Dir = QString::fromStdString(ScratchDir());
        FDisplay = std::make_unique<TDisplay>(Dir);
        if (!FDisplay->Start(Why)) return false;
        Env = FDisplay->Environment("one");
        return true;
    }
    // Starts the child of Role, with the further environment Extra.
    void Run(QProcess& P, const char* Role, const QProcessEnvironment& Extra = {}) {
        QProcessEnvironment E = Env;
        E.insert(FRole, Role);
        for (const QString& K : Extra.keys()) E.insert(K, Extra.value(K));
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.setProcessEnvironment(E);
        P.start(QFile::symLinkTarget("/proc/self/exe"), {QString("--gtest_filter=") + FFilter});
        ASSERT_TRUE(P.waitForStarted(10000)) << Role;
    }
    // Waits until the child prints Word (within about 30 s).
    static bool WaitForOutput(QProcess& P, const char* Word) {
        QByteArray Seen;
        for (int i = 0; i < 300 && P.state() == QProcess::Running; ++i)
            if (P.waitForReadyRead(100)) {
                Seen += P.readAll();
                if (Seen.contains(Word)) return true;
            }
        return false;
    }
    static void Finish(QProcess& P, const char* Role) {
        ASSERT_TRUE(P.waitForFinished(60000)) << Role;
        EXPECT_EQ(P.exitCode(), 0) << Role << ":\n" << P.readAll().toStdString();
    }

    QString Dir;
    QProcessEnvironment Env;

private:
    QString FRole;
    const char* FFilter;
    std::unique_ptr<TDisplay> FDisplay;
};

} // namespace pemtrix::test
