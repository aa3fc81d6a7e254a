/*
 * Runs a throwaway CUPS scheduler for tests. The constructor lays out a work folder, writes a
 * backend script and two configuration files, forks cupsd and waits until its port accepts
 * connections. Queue and job methods then run the CUPS command line programs against that address
 * through RunProgram and turn a failing exit code into an exception. Documents come back through
 * the file system: the backend writes them into a queue's output folder, and Received lists them
 * from there.
 */
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <cups/cups.h>

namespace fs = std::filesystem;

namespace pemtrix::test {

namespace {

// Binding to port 0 lets the kernel pick an unused loopback port, and getsockname reads back which
// one. The socket is closed again so that cupsd can bind the number itself.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(s);
    return port;
}

// A completed TCP connect is the sign of readiness; no CUPS request is sent.
bool PortAnswers(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p);
    out << text;
}

// The client's own configuration folder for the whole test program (its instances); set before
// the CUPS client first reads its settings.
const std::string& ClientRoot() {
    // The static initialiser runs once per process, so every CupsServer shares this folder and the
    // instances added to it.
    static const std::string dir = [] {
        std::string d = ScratchDir();
        setenv("CUPS_SERVERROOT", d.c_str(), 1);
        return d;
    }();
    return dir;
}

} // namespace

// Runs through the shell, so each argument is single-quoted and an inner quote closes, escapes and
// reopens: it's becomes 'it'\''s'. Standard error is merged into the result, which lets callers
// put it in their messages. The status is -1 when the shell did not exit normally.
std::string RunProgram(const std::vector<std::string>& argv, int* status) {
    std::string cmd;
    for (const auto& a : argv) {
        std::string q = "'";
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += q + "' ";
    }
    cmd += "2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + argv.at(0));
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

CupsServer::CupsServer() {
    ClientRoot();
    FDir = ScratchDir();
    fs::path d(FDir);
    chmod(FDir.c_str(), 0755); // the scheduler's filters and backends run as another user
    // The mode is set with chmod because the umask would trim the one given at creation. The
    // prefix test matches both "bin" and "bin/backend".
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "bin", "bin/backend"}) {
        fs::create_directories(d / sub);
        // Programs the scheduler runs must not be writable by others; its work folders must be.
        chmod((d / sub).c_str(), std::string(sub).rfind("bin", 0) == 0 ? 0755 : 0777);
    }
    // Links the installed filters and helpers into the private ServerBin, but leaves out the
    // system's backends, so pmxfile is the one backend this scheduler finds.
    for (auto& e : fs::directory_iterator("/usr/lib/cups"))
        if (e.path().filename() != "backend") fs::create_symlink(e.path(), d / "bin" / e.path().filename());
    // Called without arguments, a backend lists its devices; for a job, $1 is the job id and $6
    // the file, or the data comes on standard input. Writing to .tmp and renaming keeps Received
    // from seeing a half-written document. Job 7 on pmxfile:/x/out/q ends as /x/out/q/job-7.pdf.
    WriteFile(d / "bin/backend/pmxfile",
              "#!/bin/sh\n"
              "# Virtual printer: keeps each job's document in the folder named by the device URI.\n"
              "if [ $# -eq 0 ]; then echo 'direct pmxfile \"Unknown\" \"Pemtrix test printer\"'; exit 0; fi\n"
              "dir=${DEVICE_URI#pmxfile:}\n"
              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/job-$1.tmp\" && "
              "chmod 644 \"$dir/job-$1.tmp\" && mv \"$dir/job-$1.tmp\" \"$dir/job-$1.pdf\"\n");
    chmod((d / "bin/backend/pmxfile").c_str(), 0755);

    int port = FreePort();
    FAddress = "127.0.0.1:" + std::to_string(port);
    // No authentication and an open policy let lpadmin and the other tools work without a
    // password. AccessLogLevel all is what makes AccessLog show every request.
    WriteFile(d / "cupsd.conf",
              "Listen " + FAddress +
                  "\nLogLevel warn\nAccessLogLevel all\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    WriteFile(d / "cups-files.conf", "ServerRoot " + FDir + "\nRequestRoot " + FDir + "/spool\nCacheDir " +
                                         FDir + "/cache\nStateDir " + FDir + "/state\nTempDir " + FDir +
                                         "/tmp\nAccessLog " + FDir + "/log/access_log\nErrorLog " + FDir +
                                         "/log/error_log\nPageLog " + FDir + "/log/page_log\nServerBin " +
                                         FDir + "/bin\n");
    std::string conf = (d / "cupsd.conf").string(), files = (d / "cups-files.conf").string();
    if (access("/usr/sbin/cupsd", X_OK) != 0)
        throw std::runtime_error("/usr/sbin/cupsd is missing (install the Debian package cups)");
    pid_t pid = fork();
    if (pid == 0) {
        // A session of its own keeps terminal signals such as Ctrl-C from reaching the scheduler
        // directly.
        setsid();
        // With -f cupsd stays in the foreground, so the forked pid remains the scheduler's own,
        // which Stop signals.
        execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), (char*)nullptr);
        // Reached only if execl fails; _exit skips the exit handlers and buffers copied from the
        // test program.
        _exit(127);
    }
    FPid = pid;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!PortAnswers(port)) {
        int st;
        // WNOHANG returns 0 while the child runs, so an early exit is reported at once with the
        // error log instead of after 20 seconds.
        if (waitpid(FPid, &st, WNOHANG) == FPid) {
            FPid = -1;
            throw std::runtime_error("cupsd did not start: " + Log());
        }
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error("cupsd did not answer in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The variable reaches programs started later; cupsSetServer changes the setting inside this
    // process.
    setenv("CUPS_SERVER", FAddress.c_str(), 1);
    cupsSetServer(FAddress.c_str());
}

CupsServer::~CupsServer() {
    Stop();
}

// Allows about 5 seconds (100 waits of 50 ms) after SIGTERM. Resetting FPid makes a second call,
// such as the destructor's, do nothing.
void CupsServer::Stop() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        int st;
        for (int i = 0; i < 100 && waitpid(FPid, &st, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(FPid, SIGKILL);
        waitpid(FPid, &st, WNOHANG);
        FPid = -1;
    }
}

// Gives an empty string when the log does not exist yet.
std::string CupsServer::Log() const {
    std::ifstream in(fs::path(FDir) / "log/error_log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CupsServer::AccessLog() const {
    std::ifstream in(fs::path(FDir) / "log/access_log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CupsServer::Run(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program, "-h", FAddress};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    std::string out = RunProgram(argv, &status);
    if (status != 0) throw std::runtime_error(program + " failed: " + out);
}

void CupsServer::Admin(const std::vector<std::string>& args) {
    Run("/usr/sbin/lpadmin", args);
}

std::string CupsServer::OutputDir(const std::string& name) const {
    fs::path p = fs::path(FDir) / "out" / name;
    return p.string();
}

// The folder must exist and be writable by the backend's user before a job arrives. The -E has to
// follow -p: there it enables the queue and accepts jobs, while before it lpadmin would take it as
// a request for encryption.
void CupsServer::AddQueue(const std::string& name, bool makeDefault) {
    fs::create_directories(OutputDir(name));
    chmod(OutputDir(name).c_str(), 0777);
    Admin({"-p", name, "-E", "-v", "pmxfile:" + OutputDir(name), "-P",
           SourceDir() + "/tests/fixtures/cups-test.ppd"});
    if (makeDefault) Admin({"-d", name});
}

void CupsServer::RemoveQueue(const std::string& name) {
    Admin({"-x", name});
}

void CupsServer::RejectJobs(const std::string& name) {
    Run("/usr/sbin/cupsreject", {name});
}

void CupsServer::DisableQueue(const std::string& name) {
    Run("/usr/sbin/cupsdisable", {name});
}

// Appends, so earlier instances stay; the temporary stream is closed at the end of the statement,
// which puts the line on disk before returning.
void CupsServer::AddInstance(const std::string& queue, const std::string& instance) {
    std::ofstream(fs::path(ClientRoot()) / "lpoptions", std::ios::app)
        << "Dest " << queue << "/" << instance << "\n";
}

// The id is read from lp's reply: for queue q, "request id is q-42 (1 file(s))" gives 42, as atoi
// stops at the space.
int CupsServer::Submit(const std::string& queue, const std::string& file,
                       const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/lp", "-h", FAddress, "-d", queue};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(file);
    int status = 0;
    const std::string out = RunProgram(argv, &status);
    const std::string mark = "request id is " + queue + "-";
    const auto at = out.find(mark);
    if (status != 0 || at == std::string::npos) throw std::runtime_error("lp failed: " + out);
    return std::atoi(out.c_str() + at + mark.size());
}

void CupsServer::CancelJob(int id) {
    Run("/usr/bin/cancel", {std::to_string(id)});
}

// Does not wait for printing, so a caller may have to poll. Throws if the queue's folder does not
// exist.
std::vector<std::string> CupsServer::Received(const std::string& name) const {
    std::vector<std::pair<int, std::string>> jobs;
    for (auto& e : fs::directory_iterator(OutputDir(name))) {
        auto f = e.path().filename().string();
        if (f.rfind("job-", 0) == 0 && e.path().extension() == ".pdf")
            jobs.push_back({std::atoi(f.c_str() + 4), e.path()});
    }
    // Sorts by numeric job id, since by name job-10 would come before job-9.
    std::sort(jobs.begin(), jobs.end());
    std::vector<std::string> out;
    for (auto& j : jobs) out.push_back(j.second);
    return out;
}

} // namespace pemtrix::test
