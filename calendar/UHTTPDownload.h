// Fetching one URL over HTTP/1.0, into a string or a file, directly or through a proxy with Basic
// proxy authentication. Get waits in a nested event loop; Abort (from an event, a button or a
// closing dialog) ends the wait.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QTcpSocket;
class QTimer;

namespace pemtrix {

// Whether this machine can open a TCP socket at all.
bool IsNetworkAvailable();

// Base64 of User ":" Password as one line (no breaks, whatever the length).
std::string EncodeBasicCredentials(const std::string& user, const std::string& password);

// (MulDiv(received, 1000, total) + 5) div 10, 0 while the total is unknown.
int DownloadPercent(int64_t received, int64_t total);

class THTTPDownload {
public:
    using TNotifyEvent = std::function<void()>;

    // No data for this long ends a transfer in OnFailure.
    static constexpr int kDefaultTimeoutMs = 30000;

    THTTPDownload();
    ~THTTPDownload();
    THTTPDownload(const THTTPDownload&) = delete;
    THTTPDownload& operator=(const THTTPDownload&) = delete;

    bool Available() const { return fAvailable; }

    // True: the body goes to DownloadFileName; false: into DownloadFileStr.
    bool DownloadMode() const { return fAvailable && fFileMode; }
    void SetDownloadMode(bool fileMode);
    std::string DownloadFileName() const { return DownloadMode() ? fFileName : std::string(); }
    // Switches file mode on.
    void SetDownloadFileName(const std::string& fileName);
    std::string DownloadFileStr() const { return fAvailable && !fFileMode ? fBody : std::string(); }

    // The server port unless the URL names one.
    int Port() const { return fAvailable ? fPort : 0; }
    void SetPort(int port);
    std::string Proxy() const { return fAvailable ? fProxy : std::string(); }
    void SetProxy(const std::string& host);
    int ProxyPort() const { return fAvailable ? fProxyPort : 0; }
    void SetProxyPort(int port);
    std::string URL() const { return fAvailable ? fURL : std::string(); }
    void SetURL(const std::string& url);
    std::string ProxyUserName() const { return fAvailable ? fUser : std::string(); }
    void SetProxyUserName(const std::string& user);
    // Kept only in memory and sent only to the proxy; never logged.
    void SetProxyUserPass(const std::string& password);

    int BytesTotal() const { return fAvailable ? static_cast<int>(fTotal) : 0; }
    int BytesRecieved() const { return fAvailable ? static_cast<int>(fReceived) : 0; }
    int BytesPercent() const { return fAvailable ? DownloadPercent(fReceived, fTotal) : 0; }
    // The status of the last response, 0 before one arrived.
    int StatusCode() const { return fStatus; }

    // A larger body ends the transfer in OnFailure; 0 = no limit.
    void SetMaxBodySize(int64_t bytes) { fMaxBody = bytes; }
    void SetTimeout(int milliseconds) { fTimeoutMs = milliseconds; }

    // OnConnect: connected, the request is sent. OnConnectionFailed: no connection (also an
    // unknown host or an address that is not http://host). OnPacketRecieved: data arrived.
    // OnSuccess: a 2xx status and the whole body. OnFailure: any other status (redirects too), a
    // body that ended short or grew past the limit, a broken connection, the time-out.
    // An abort fires none of them.
    TNotifyEvent OnConnect, OnConnectionFailed, OnPacketRecieved, OnFailure, OnSuccess;

    // Fetches URL and returns when the transfer has ended; nothing when the component is inert.
    // The component must outlive the call: a dialog closed meanwhile aborts and is deleted later.
    void Get();
    void Abort();
    bool Aborted() const { return fAborted; }

    // The request head for the current settings, one entry a line (the proxy authorization third).
    std::vector<std::string> RequestLines() const;

private:
    struct Target;
    bool ResolveTarget(Target& target) const;
    void OnReadyRead();
    void ParseHead();
    void Finish(bool ok, bool connectionFailed);
    void Fire(const TNotifyEvent& event);

    bool fAvailable = false;
    bool fFileMode = false;
    std::string fFileName, fBody, fProxy, fURL, fUser, fPass, fHead;
    int fPort = 80, fProxyPort = 0, fStatus = 0, fTimeoutMs = kDefaultTimeoutMs;
    int64_t fTotal = 0, fReceived = 0, fMaxBody = 0, fContentLength = -1;
    bool fHeadDone = false, fRunning = false, fAborted = false, fConnected = false;
    std::unique_ptr<QTcpSocket> fSocket;
    std::unique_ptr<QTimer> fTimer;
    QEventLoop* fLoop = nullptr;
};

} // namespace pemtrix
