// Runs a screenshot program of the test tree on a display of its own: the program takes the
// scratch folder it saves its pictures in (and, with WithApp, the folder of the program and its
// data), prints what it measured and ends with "DONE".
#pragma once
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

#include <QProcess>
#include <QString>

#include <string>

namespace pemtrix::test {

// The program's output in Out; an empty answer when it ran to "DONE", otherwise why not.
inline std::string RunShots(const std::string& Dir, const std::string& Program, bool WithApp, int Millis,
                            QString& Out) {
    TDisplay Display(QString::fromStdString(Dir), "1280x1024x24");
    std::string Why;
    if (!Display.Start(&Why)) return Why;
    QProcess Shots;
    Shots.setProcessEnvironment(Display.Environment("shots"));
    Shots.setProcessChannelMode(QProcess::MergedChannels);
    QStringList Args{QString::fromStdString(Dir)};
    if (WithApp) Args << QString::fromStdString(BinaryDir() + "/app");
    Shots.start(QString::fromStdString(BinaryDir() + "/" + Program), Args);
    const bool Finished = Shots.waitForFinished(Millis);
    Out = QString::fromLocal8Bit(Shots.readAll());
    if (!Finished) return Program + " did not finish\n" + Out.toStdString();
    if (Shots.exitCode() != 0 || !Out.contains("DONE"))
        return Program + " ended with " + std::to_string(Shots.exitCode()) + "\n" + Out.toStdString();
    return {};
}

} // namespace pemtrix::test
