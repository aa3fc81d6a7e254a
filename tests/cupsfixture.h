// A private CUPS scheduler for tests: cupsd on a free loopback port with its own configuration,
// spool and queues, so that tests print without touching the machine's printers. Each queue
// is a virtual printer that keeps every document it receives as a PDF file in a folder.
#pragma once
#include <string>
#include <vector>

namespace pemtrix::test {

class CupsServer {
public:
    // Starts cupsd and points this process's CUPS client at it. Fails the test when it cannot.
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // "127.0.0.1:port"
    const std::string& Address() const { return FAddress; }
    // Adds a queue whose documents land in OutputDir(name); makes it the default when asked.
    void AddQueue(const std::string& name, bool makeDefault);
    void RemoveQueue(const std::string& name);
    // Stops the queue from accepting jobs.
    void RejectJobs(const std::string& name);
    std::string OutputDir(const std::string& name) const;
    // The PDF files that the queue has received, oldest first.
    std::vector<std::string> Received(const std::string& name) const;
    // The scheduler's error log, for failure messages.
    std::string Log() const;
    // Stops the scheduler (the client then finds nothing to talk to).
    void Stop();

private:
    void Admin(const std::vector<std::string>& args);
    std::string FDir;
    std::string FAddress;
    int FPid = -1;
};

// Runs a program and returns its standard output; the exit code in *status when given.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr);

} // namespace pemtrix::test
