#include "framework/UExecuteCheck.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace pemtrix {

std::string InstanceLockPath(const std::string& name) {
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (file.empty() || file == "." || file == "..") file = "_" + file;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return QDir(dir).filePath(QString::fromStdString(file + ".lock")).toStdString();
}

TExecuteBlocker::TExecuteBlocker(const std::string& name) : FPath(InstanceLockPath(name)) {
    int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    FFile = fd;
}

TExecuteBlocker::~TExecuteBlocker() {
    if (FFile >= 0) ::close(FFile); // closing the descriptor releases the lock
}

std::shared_ptr<TExecuteBlocker> AcquireInstanceLock(const std::string& name) {
    auto blocker = std::make_shared<TExecuteBlocker>(name);
    if (!blocker->Holds()) return nullptr;
    return blocker;
}

bool IsAlreadyRunning(const std::string& name) {
    static std::mutex guard;
    static std::vector<std::shared_ptr<TExecuteBlocker>> kept; // held until the process ends
    auto blocker = AcquireInstanceLock(name);
    if (!blocker) return true;
    std::lock_guard<std::mutex> lock(guard);
    kept.push_back(std::move(blocker));
    return false;
}

} // namespace pemtrix
