// A display of the test's own: Xvfb with its own authority on the first free display number, and
// the environment of a program instance on it with home, runtime, config, data and cache folders
// of its own.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pemtrix::test {

// A display of the test's own, ended with the test.
class TDisplay {
public:
    explicit TDisplay(const QString& Dir, const QString& Screen = "640x480x24", int Dpi = 96)
        : FDir(Dir), FScreen(Screen), FDpi(Dpi) {}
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
            FServer.start("Xvfb", {QString(":%1").arg(n), "-auth", FAuth, "-noreset", "-nolisten", "tcp",
                                   "-screen", "0", FScreen, "-dpi", QString::number(FDpi)});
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

    int Number() const { return FNumber; }
    const QString& Authority() const { return FAuth; }

private:
    QString FDir, FAuth, FScreen;
    int FDpi;
    QProcess FServer;
    int FNumber = -1;
};

} // namespace pemtrix::test
