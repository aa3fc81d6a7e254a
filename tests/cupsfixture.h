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
    // Stops the queue from printing: it accepts jobs and keeps them pending.
    void DisableQueue(const std::string& name);
    // Adds the client-side instance "queue/instance" that this process's CUPS client lists.
    void AddInstance(const std::string& queue, const std::string& instance);
    // Submits a file with lp and the given further arguments (-U user, -H hold); answers the job id.
    int Submit(const std::string& queue, const std::string& file, const std::vector<std::string>& args);
    void CancelJob(int id);
    std::string OutputDir(const std::string& name) const;
    // The PDF files that the queue has received, oldest first.
    std::vector<std::string> Received(const std::string& name) const;
    // The scheduler's error log, for failure messages.
    std::string Log() const;
    // The scheduler's access log: one line for every request, naming its operation.
    std::string AccessLog() const;
    // Stops the scheduler (the client then finds nothing to talk to).
    void Stop();

private:
    void Admin(const std::vector<std::string>& args);
    void Run(const std::string& program, const std::vector<std::string>& args);
    std::string FDir;
    std::string FAddress;
    int FPid = -1;
};

// Runs a program and returns its standard output; the exit code in *status when given.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr);

} // namespace pemtrix::test
