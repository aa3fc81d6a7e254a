// The HTTP/1.0 client against a loopback Python server: events, body, failures, the proxy request.
#include "calendar/UHTTPDownload.h"
#include "tests/calendar/updateserver.h"
#include "tests/testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace pemtrix;

namespace {

// Records the events of a download as letters: c connect, p packet, s success, f failure,
// x connection failed.
struct TRecorder {
    std::string events;
    // The handlers capture this, so the recorder has to stay at its address and no Get of h may
    // run after it is gone.
    explicit TRecorder(THTTPDownload& h) {
        h.OnConnect = [this] { events += 'c'; };
        h.OnPacketRecieved = [this] { events += 'p'; };
        h.OnSuccess = [this] { events += 's'; };
        h.OnFailure = [this] { events += 'f'; };
        h.OnConnectionFailed = [this] { events += 'x'; };
    }
    // The events with runs of packets folded into one "p".
    std::string Folded() const {
        // A 'p' is dropped when the last letter kept is also a 'p', so "cppps" becomes "cps". How
        // many packets a body arrives in depends on how the socket splits it, so tests of longer
        // bodies compare this form.
        std::string out;
        for (char c : events)
            if (!(c == 'p' && !out.empty() && out.back() == 'p')) out += c;
        return out;
    }
};

// Splits at line feeds and drops one trailing carriage return, so CR LF and bare LF text give the
// same lines. A final line break adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Listening on port 0 makes the system pick a free port; closing the server leaves that number
// with nobody listening. Another process could take it before the caller uses it. TProxy also gets
// its port here.
int ClosedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

} // namespace

TEST(HTTPDownload, FetchesIntoStringAndFileWithEventsAndPercent) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    std::string body;
    // The body is 208890 bytes: six fixed characters on each of 20000 lines, plus 88890 digits.
    for (int i = 0; i < 20000; ++i) body += "line " + std::to_string(i) + "\n";
    server.Put("table.tbl", body);

    THTTPDownload h;
    ASSERT_TRUE(h.Available());
    TRecorder rec(h);
    h.SetURL(server.URL("table.tbl"));
    h.Get();
    // The events are folded because the packet count is not fixed; the order connect, packets,
    // success is.
    EXPECT_EQ(rec.Folded(), "cps");
    EXPECT_EQ(h.DownloadFileStr(), body);
    EXPECT_EQ(h.BytesTotal(), static_cast<int>(body.size()));
    EXPECT_EQ(h.BytesRecieved(), static_cast<int>(body.size()));
    EXPECT_EQ(h.BytesPercent(), 100);
    EXPECT_EQ(h.StatusCode(), 200);

    const std::string file = test::ScratchDir() + "/body.bin";
    // The same object is used again. With a file name set, the second Get writes the body to that
    // file and leaves the string empty, so the first download's text must be gone too.
    h.SetDownloadFileName(file);
    EXPECT_TRUE(h.DownloadMode());
    h.Get();
    EXPECT_EQ(h.DownloadFileStr(), "");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
}

// Every way a transfer goes wrong ends in its failure event and never in success.
TEST(HTTPDownload, FailuresEndInTheFailureEvent) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    // Nothing listens on this port, so the connection itself fails and 'x' is expected instead of
    // 'f'.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/a.tbl";
    struct Case {
        std::string url, events;
    } cases[] = {
        {server.URL("error.tbl"), "f"},     // 404 with a page
        {server.URL("redirect.tbl"), "f"},  // 302 is not followed
        {server.URL("missing.tbl"), "f"},   // the server's own 404
        {server.URL("truncated.tbl"), "f"}, // shorter than its length
        {server.URL("huge.tbl"), "f"},      // past the size limit
        {server.URL("slow.tbl"), "f"},      // stops sending: the time-out
        {closed, "x"},
        {"ftp://127.0.0.1/a.tbl", "x"},
        {"not a url", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        THTTPDownload h;
        TRecorder rec(h);
        // The limit is 1 MiB, which the body of huge.tbl exceeds.
        h.SetMaxBodySize(1024 * 1024);
        // Half a second without data ends slow.tbl, well inside the 4000 ms allowed below.
        h.SetTimeout(500);
        h.SetURL(c.url);
        QElapsedTimer t;
        t.start();
        h.Get();
        std::string ends = rec.events;
        // Connects and packets are removed because their number depends on how far the transfer
        // got. What is left must be exactly one letter, so a second failure event, or a success
        // next to a failure, also fails the case.
        std::erase_if(ends, [](char e) { return e == 'c' || e == 'p'; });
        EXPECT_EQ(ends, c.events);
        EXPECT_LT(t.elapsed(), 4000);
    }
}

TEST(HTTPDownload, AbortFromAnEventEndsTheWaitWithoutEvents) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    THTTPDownload h;
    TRecorder rec(h);
    // This replaces the recorder's own packet handler, so it has to append the 'p' itself before
    // it aborts.
    h.OnPacketRecieved = [&] {
        rec.events += 'p';
        h.Abort();
    };
    h.SetURL(server.URL("slow.tbl"));
    QElapsedTimer t;
    t.start();
    h.Get();
    // slow.tbl stops sending, so Get has to return because of the abort and not because the body
    // is complete.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(h.Aborted());
    // The string is compared unfolded: the first packet aborts, so no second 'p' may follow, and
    // no 'f' or 's' either.
    EXPECT_EQ(rec.events, "cp");
}

// Through a proxy the request names the absolute URI, and the authorization is the third line
// with the same base64 token as coreutils gives.
TEST(HTTPDownload, ProxyRequestCarriesAbsoluteURIAndAuthorization) {
    // The update server plays the proxy. The client connects to it whatever host the URL names, so
    // update.invalid never has to resolve, and the echo address returns the request as the body.
    test::TUpdateServer proxy;
    ASSERT_GT(proxy.Port(), 0);
    struct Case {
        std::string user, pass;
        bool authorized;
    } cases[] = {
        {"user", "secret", true},
        {"a-rather-long-account-name@example.invalid", "and-a-long-password-too-0123456789", true},
        {"", "secret", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        THTTPDownload h;
        h.SetProxy("127.0.0.1");
        h.SetProxyPort(proxy.Port());
        h.SetProxyUserName(c.user);
        h.SetProxyUserPass(c.pass);
        h.SetURL("http://update.invalid:8080/updater/echo");
        h.Get();
        ASSERT_EQ(h.StatusCode(), 200);
        const std::vector<std::string> lines = Lines(h.DownloadFileStr());
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "GET http://update.invalid:8080/updater/echo HTTP/1.0");
        // The Host line carries the port of the URL, 8080, and not the port of the proxy.
        EXPECT_EQ(lines[1], "Host: update.invalid:8080");
        if (c.authorized) {
            int status = -1;
            // printf adds no newline that would be encoded too, and -w0 stops base64 from breaking
            // lines after 76 characters. The long pair needs that: 42 + 1 + 34 = 77 bytes give 104
            // characters. The pair stands in single quotes, so no case may contain one.
            const std::string token =
                test::CommandOutput("printf %s '" + c.user + ":" + c.pass + "' | base64 -w0", &status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(lines[2], "Proxy-Authorization: Basic " + token);
            EXPECT_EQ(EncodeBasicCredentials(c.user, c.pass), token);
        } else {
            // With an empty user name no authorization line is sent, even though a password is
            // set.
            for (const std::string& l : lines) EXPECT_EQ(l.find("Proxy-Authorization"), std::string::npos);
        }
    }
}

// Without a proxy the credentials stay home, and a port in the URL wins over the port setting.
TEST(HTTPDownload, DirectRequestSendsNoCredentialsAndUsesTheURLPort) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    THTTPDownload h;
    // Nothing of the test listens on port 80. The echo can only be fetched if the port in the URL
    // replaces this one.
    h.SetPort(80);
    h.SetProxyUserName("user");
    h.SetProxyUserPass("secret");
    h.SetURL(server.URL("echo"));
    h.Get();
    ASSERT_EQ(h.StatusCode(), 200);
    const std::vector<std::string> lines = Lines(h.DownloadFileStr());
    ASSERT_GE(lines.size(), 2u);
    // Sent directly, the request line holds the path alone; the absolute URI is for proxies.
    EXPECT_EQ(lines[0], "GET /echo HTTP/1.0");
    EXPECT_EQ(lines[1], "Host: 127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(h.DownloadFileStr().find("secret"), std::string::npos);
    EXPECT_EQ(h.DownloadFileStr().find("Authorization"), std::string::npos);
}

// The percentage is rounded to the nearest whole number with halves going up: 1 of 300 is 0.33 and
// gives 0, 2 of 300 is 0.67 and gives 1, 1 of 200 is 0.5 and gives 1. A total of 0 gives 0, so
// there is no division by zero.
TEST(HTTPDownload, PercentRoundsLikeMulDiv) {
    struct Case {
        int64_t received, total;
        int percent;
    } cases[] = {{1, 300, 0}, {2, 300, 1},    {0, 0, 0},      {5, 0, 0},
                 {1, 200, 1}, {150, 300, 50}, {299, 300, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(DownloadPercent(c.received, c.total), c.percent) << c.received << "/" << c.total;
}

namespace {

// tinyproxy on loopback with Basic authentication, from a configuration of its own.
class TProxy {
public:
    // Picks a port, writes the configuration, starts the process and polls until a connection
    // succeeds. If the start fails or no probe gets through, fReady stays false, so a test has to
    // check Ready() before using Port().
    TProxy() {
        fPort = ClosedPort();
        const std::string conf = test::ScratchDir() + "/tinyproxy.conf";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before tinyproxy reads it.
        std::ofstream(conf) << "Port " << fPort << "\nListen 127.0.0.1\nTimeout 10\nAllow 127.0.0.1\n"
                            << "BasicAuth proxyuser proxy-secret\nLogLevel Critical\nMaxClients 10\n";
        // With -d tinyproxy stays in the foreground, so fProcess is the proxy itself and the
        // destructor's kill reaches it.
        fProcess.start("/usr/bin/tinyproxy", {"-d", "-c", QString::fromStdString(conf)});
        if (!fProcess.waitForStarted(5000)) return;
        // A started process need not be listening yet. A round takes at most about 150 ms, 100 for
        // the probe and 50 for the sleep, so the wait ends after roughly 15 seconds at the latest.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", static_cast<quint16>(fPort));
            if (probe.waitForConnected(100)) {
                fReady = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~TProxy() {
        fProcess.kill();
        // A QProcess should not be destroyed while its program runs, so the destructor waits for
        // the end after the kill.
        fProcess.waitForFinished(5000);
    }
    bool Ready() const { return fReady; }
    int Port() const { return fPort; }

private:
    QProcess fProcess;
    int fPort = 0;
    bool fReady = false;
};

} // namespace

// A real proxy lets the right credentials through and refuses wrong or missing ones.
TEST(HTTPDownload, ThroughTinyproxyWithBasicAuthentication) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    server.Put("table.tbl", "[HolidayName]\r\n1,x\r\n");
    TProxy proxy;
    ASSERT_TRUE(proxy.Ready());
    struct Case {
        std::string user, pass, events;
    } cases[] = {
        {"proxyuser", "proxy-secret", "s"},
        {"proxyuser", "wrong", "f"},
        {"", "proxy-secret", "f"},
    };
    // Refused credentials end in 'f' and not in 'x', because the connection to the proxy is made
    // and the refusal comes back as its answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + ":" + c.pass);
        THTTPDownload h;
        TRecorder rec(h);
        h.SetProxy("127.0.0.1");
        h.SetProxyPort(proxy.Port());
        h.SetProxyUserName(c.user);
        h.SetProxyUserPass(c.pass);
        h.SetTimeout(5000);
        h.SetURL(server.URL("table.tbl"));
        h.Get();
        std::string ends = rec.events;
        std::erase_if(ends, [](char e) { return e == 'c' || e == 'p'; });
        EXPECT_EQ(ends, c.events);
        if (c.events == "s") {
            EXPECT_EQ(h.DownloadFileStr(), "[HolidayName]\r\n1,x\r\n");
        }
    }
}
