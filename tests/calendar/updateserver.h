// The loopback HTTP server of the download tests (tests/calendar/update_server.py) serving a
// scratch folder at a free port for the life of the object.
#pragma once
#include "tests/testsupport.h"

#include <QProcess>

#include <fstream>
#include <string>

namespace pemtrix::test {

class TUpdateServer {
public:
    TUpdateServer() : fDir(ScratchDir()) {
        fProcess.setProgram("/usr/bin/python3");
        fProcess.setArguments({QString::fromStdString(Script()), QString::fromStdString(fDir)});
        fProcess.start();
        if (fProcess.waitForStarted(10000) && fProcess.waitForReadyRead(10000))
            fPort = fProcess.readLine().trimmed().toInt();
    }
    ~TUpdateServer() {
        fProcess.kill();
        fProcess.waitForFinished(5000);
    }
    static std::string Script() { return SourceDir() + "/tests/calendar/update_server.py"; }

    int Port() const { return fPort; }
    const std::string& Dir() const { return fDir; }
    std::string URL(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(fPort) + "/" + name;
    }
    std::string Put(const std::string& name, const std::string& bytes) const {
        const std::string path = fDir + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Name as a compressed container of Source's bytes, made by Python's zlib; StatedSize
    // overrides the size in its header.
    bool PutContainer(const std::string& name, const std::string& source, long long statedSize = -1) const {
        const std::string src = Put(name + ".src", source);
        std::string cmd =
            "/usr/bin/python3 '" + Script() + "' --container '" + src + "' '" + fDir + "/" + name + "'";
        if (statedSize >= 0) cmd += " " + std::to_string(statedSize);
        int status = -1;
        CommandOutput(cmd, &status);
        return status == 0;
    }

private:
    std::string fDir;
    QProcess fProcess;
    int fPort = 0;
};

} // namespace pemtrix::test
