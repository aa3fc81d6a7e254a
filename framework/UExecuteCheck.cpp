#include "framework/UExecuteCheck.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pemtrix {

namespace {

// A folder (not a link) of this user that no one else may enter.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// The user's runtime folder when it is private; otherwise a private folder below the user's cache
// folder. Never a folder that other users can write, where they could plant the lock; empty when
// there is none.
QString LockFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return {};
    const QString folder = cache + "/pemtrix/run";
    QDir().mkpath(cache + "/pemtrix");
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return IsPrivateFolder(QFile::encodeName(folder)) ? folder : QString();
}

} // namespace

std::string InstanceLockPath(const std::string& name) {
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (file.empty() || file == "." || file == "..") file = "_" + file;
    const QString dir = LockFolder();
    if (dir.isEmpty()) return {};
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
