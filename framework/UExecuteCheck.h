// The single-instance guard: an exclusive flock on a lock file in the user's runtime folder, named
// after the instance name. The kernel drops the lock when the process ends, so a crashed instance
// never blocks the next start.
#pragma once
#include <memory>
#include <string>

namespace pemtrix {

class TExecuteBlocker {
public:
    explicit TExecuteBlocker(const std::string& name);
    ~TExecuteBlocker();
    TExecuteBlocker(const TExecuteBlocker&) = delete;
    TExecuteBlocker& operator=(const TExecuteBlocker&) = delete;

    bool Holds() const { return FFile >= 0; }
    const std::string& LockPath() const { return FPath; }

private:
    int FFile = -1;
    std::string FPath;
};

// The lock file for an instance name: the user's private runtime folder (or, without one, a
// private folder in the user's cache folder) joined with the name, with path separators replaced
// so that the name stays one file name. Empty when the user has no private folder for it; the
// lock then cannot be taken.
std::string InstanceLockPath(const std::string& name);

// A blocker that holds the lock, or none when another holder has it (or it cannot be made).
std::shared_ptr<TExecuteBlocker> AcquireInstanceLock(const std::string& name);

// True when another instance holds the name. Otherwise the lock is kept until the process ends.
bool IsAlreadyRunning(const std::string& name);

} // namespace pemtrix
