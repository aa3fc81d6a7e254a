/*
 * Get clears the last result, resolves the URL, connects a socket and waits in a local event loop
 * while the socket's signals drive the transfer. Incoming bytes collect as the response head until
 * its blank line, then as the body, which ends at the announced length or when the server closes.
 * fRunning guards the whole run: Finish and Abort clear it before touching the socket, so signals
 * arriving later are ignored. Settings have to be made before Get, and the body is held in memory
 * until the loop has returned, even when it goes to a file.
 */
#include "calendar/UHTTPDownload.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

namespace pemtrix {

bool IsNetworkAvailable() {
    // Creates an IPv4 socket and closes it without connecting, so true does not mean that a server
    // can be reached.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    ::close(s);
    return true;
}

// The bytes are encoded as they come, without a change of character set: "a" and "b" give "a:b",
// which becomes "YTpi".
std::string EncodeBasicCredentials(const std::string& user, const std::string& password) {
    const std::string plain = user + ":" + password;
    return QByteArray(plain.data(), static_cast<qsizetype>(plain.size())).toBase64().toStdString();
}

int DownloadPercent(int64_t received, int64_t total) {
    if (total <= 0) return 0;
    // MulDiv rounds half away from zero.
    const int64_t scaled = (received * 1000 * 2 + total) / (2 * total);
    // Turns tenths of a percent into rounded percent: 2 of 3 bytes give 667, then 672 / 10 = 67.
    // Since 995 of 1000 gives 100, a display of 100 does not prove that the transfer is complete.
    return static_cast<int>((scaled + 5) / 10);
}

// Keeps where the socket connects apart from what the request names, since the two differ when a
// proxy is used.
struct THTTPDownload::Target {
    std::string connectHost;
    int connectPort = 80;
    std::string requestURI, hostHeader;
};

// Tested once per object; when it is false the setters keep nothing and Get returns at once.
THTTPDownload::THTTPDownload() : fAvailable(IsNetworkAvailable()) {}

THTTPDownload::~THTTPDownload() {
    // The events are emptied first, so nothing set off by the abort can call into an owner that is
    // being destroyed.
    OnConnect = OnConnectionFailed = OnPacketRecieved = OnFailure = OnSuccess = nullptr;
    Abort();
}

void THTTPDownload::SetDownloadMode(bool fileMode) {
    if (fAvailable) fFileMode = fileMode;
}
void THTTPDownload::SetDownloadFileName(const std::string& fileName) {
    if (!fAvailable) return;
    fFileMode = true;
    fFileName = fileName;
}
void THTTPDownload::SetPort(int port) {
    if (fAvailable) fPort = port;
}
void THTTPDownload::SetProxy(const std::string& host) {
    if (fAvailable) fProxy = host;
}
void THTTPDownload::SetProxyPort(int port) {
    if (fAvailable) fProxyPort = port;
}
void THTTPDownload::SetURL(const std::string& url) {
    if (fAvailable) fURL = url;
}
void THTTPDownload::SetProxyUserName(const std::string& user) {
    if (fAvailable) fUser = user;
}
void THTTPDownload::SetProxyUserPass(const std::string& password) {
    if (fAvailable) fPass = password;
}

bool THTTPDownload::ResolveTarget(Target& t) const {
    const QUrl url(QString::fromStdString(fURL), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare("http", Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return false;
    // A port in the URL wins over fPort. Port 80 is left out of the Host line, while 8080 gives
    // "host:8080".
    const int port = url.port(fPort);
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    t.hostHeader = port == 80 ? host : host + ":" + std::to_string(port);
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty()) path = "/";
    if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded);
    if (fProxy.empty()) {
        t.connectHost = host;
        t.connectPort = port;
        t.requestURI = path.toStdString();
    } else {
        t.connectHost = fProxy;
        t.connectPort = fProxyPort > 0 ? fProxyPort : 80;
        // A proxy needs the absolute address in the request line to know where to forward it; a
        // server asked directly gets just path and query, such as "/a?b=1".
        t.requestURI = "http://" + t.hostHeader + path.toStdString();
    }
    return true;
}

std::vector<std::string> THTTPDownload::RequestLines() const {
    Target t;
    if (!ResolveTarget(t)) return {};
    // HTTP/1.0 keeps the reply free of chunked coding, so body bytes can be stored as they arrive.
    std::vector<std::string> lines{"GET " + t.requestURI + " HTTP/1.0", "Host: " + t.hostHeader};
    // Credentials go to a proxy only, never to the server named in the URL.
    if (!fUser.empty() && !fProxy.empty())
        lines.push_back("Proxy-Authorization: Basic " + EncodeBasicCredentials(fUser, fPass));
    lines.push_back("User-Agent: " +
                    QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    lines.push_back("Accept: */*");
    return lines;
}

void THTTPDownload::Fire(const TNotifyEvent& event) {
    // Calling an empty std::function throws, so events nobody has set are skipped.
    if (event) event();
}

void THTTPDownload::Get() {
    // Calling Get from OnConnect or OnPacketRecieved does nothing, because the transfer is still
    // running then.
    if (!fAvailable || fRunning) return;
    fBody.clear();
    fHead.clear();
    fTotal = fReceived = 0;
    // -1 stands for an unknown length, which has to differ from an announced length of 0.
    fContentLength = -1;
    fStatus = 0;
    fHeadDone = fAborted = fConnected = false;

    Target t;
    if (!ResolveTarget(t)) {
        Fire(OnConnectionFailed);
        return;
    }
    fRunning = true;
    fSocket = std::make_unique<QTcpSocket>();
    fTimer = std::make_unique<QTimer>();
    // Restarted on connecting and on each arrival of data, so it limits the silence between them
    // and not the whole transfer.
    fTimer->setSingleShot(true);
    fTimer->setInterval(fTimeoutMs);
    QEventLoop loop;
    fLoop = &loop;

    QObject::connect(fTimer.get(), &QTimer::timeout, [this] { Finish(false, !fConnected); });
    QObject::connect(fSocket.get(), &QTcpSocket::connected, [this] {
        fConnected = true;
        std::string request;
        for (const std::string& line : RequestLines()) request += line + "\r\n";
        request += "\r\n";
        fSocket->write(request.data(), static_cast<qint64>(request.size()));
        fTimer->start();
        Fire(OnConnect);
    });
    QObject::connect(fSocket.get(), &QTcpSocket::readyRead, [this] { OnReadyRead(); });
    // The server closing the connection ends a body without a length.
    auto closed = [this] {
        // Aborting the socket can itself emit disconnected; by then fRunning is false and the call
        // ends here.
        if (!fRunning) return;
        // Takes in bytes still buffered when the connection closed. That may already finish the
        // transfer, hence the second check.
        OnReadyRead();
        if (!fRunning) return;
        // With 1000 bytes announced and 800 received the body is short and the transfer fails;
        // without a length, whatever came before the close counts as whole.
        const bool whole = fHeadDone && (fContentLength < 0 || fReceived == fContentLength);
        Finish(whole && fStatus >= 200 && fStatus < 300, false);
    };
    QObject::connect(fSocket.get(), &QTcpSocket::disconnected, closed);
    QObject::connect(fSocket.get(), &QTcpSocket::errorOccurred,
                     [this, closed](QAbstractSocket::SocketError e) {
                         if (!fRunning) return;
                         if (e == QAbstractSocket::RemoteHostClosedError && fConnected)
                             closed();
                         else
                             Finish(false, !fConnected);
                     });
    fTimer->start();
    fSocket->connectToHost(QString::fromStdString(t.connectHost), static_cast<quint16>(t.connectPort));
    // If connecting has already failed inside connectToHost, quit was called before exec and would
    // have no effect, so the loop must not be entered.
    if (fRunning) loop.exec();
    fLoop = nullptr;
    // The socket and the timer go only after the loop has returned.
    fSocket->disconnect();
    fSocket->abort();
    fSocket.reset();
    fTimer.reset();
    // Runs after the loop, so OnSuccess fires before the file is written; a caller should open the
    // file once Get has returned.
    if (fFileMode && !fFileName.empty()) {
        QFile f(QString::fromStdString(fFileName));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(fBody.data(), static_cast<qint64>(fBody.size()));
        fBody.clear();
    }
}

void THTTPDownload::OnReadyRead() {
    if (!fRunning) return;
    const QByteArray data = fSocket->readAll();
    if (data.isEmpty()) return;
    fTimer->start();
    if (!fHeadDone) {
        fHead.append(data.constData(), static_cast<size_t>(data.size()));
        ParseHead();
        // Either the blank line has not come yet, or the head was rejected and the transfer is
        // over.
        if (!fRunning || !fHeadDone) return;
    } else {
        fBody.append(data.constData(), static_cast<size_t>(data.size()));
    }
    fReceived = static_cast<int64_t>(fBody.size());
    // Reaching a limit exactly is allowed: with a maximum of 1000, byte 1001 ends the transfer.
    if ((fMaxBody > 0 && fReceived > fMaxBody) || (fContentLength >= 0 && fReceived > fContentLength)) {
        Finish(false, false);
        return;
    }
    Fire(OnPacketRecieved);
    // The handler may have called Abort, so fRunning is checked again. An announced length of 0
    // finishes here as soon as the head is complete.
    if (fRunning && fContentLength >= 0 && fReceived == fContentLength)
        Finish(fStatus >= 200 && fStatus < 300, false);
}

void THTTPDownload::ParseHead() {
    size_t end = fHead.find("\r\n\r\n"), skip = 4;
    // Bare line feeds are accepted as well, and the earlier of the two endings wins, so a blank
    // line inside the body is not taken for the end of the head.
    if (const size_t lf = fHead.find("\n\n");
        lf != std::string::npos && (end == std::string::npos || lf < end)) {
        end = lf;
        skip = 2;
    }
    if (end == std::string::npos) {
        // Keeps a reply that never ends its head from growing without bound.
        if (fHead.size() > 65536) Finish(false, false);
        return;
    }
    const std::string head = fHead.substr(0, end);
    // Bytes behind the blank line already belong to the body and must be saved before fHead is
    // cleared.
    fBody = fHead.substr(end + skip);
    fHead.clear();
    fHeadDone = true;
    size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
        size_t nl = head.find('\n', pos);
        if (nl == std::string::npos) nl = head.size();
        std::string line = head.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = nl + 1;
        if (first) {
            first = false;
            // "HTTP/1.x NNN reason"
            if (line.rfind("HTTP/", 0) != 0 || line.size() < 12 || line[8] != ' ') {
                Finish(false, false);
                return;
            }
            // In "HTTP/1.1 200 OK" the code stands at positions 9 to 11. Text that is not a number
            // gives 0, which later counts as a failure.
            fStatus = std::atoi(line.substr(9, 3).c_str());
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (QByteArray::fromStdString(line.substr(0, colon)).trimmed().toLower() == "content-length") {
            bool ok = false;
            const qlonglong n = QByteArray::fromStdString(line.substr(colon + 1)).trimmed().toLongLong(&ok);
            // An unreadable or negative length is ignored, and the body then runs until the
            // connection closes.
            if (ok && n >= 0) {
                fContentLength = n;
                fTotal = n;
            }
        }
    }
    fReceived = static_cast<int64_t>(fBody.size());
}

void THTTPDownload::Finish(bool ok, bool connectionFailed) {
    // The first outcome wins, so one transfer reports one result even if a time-out, an error and
    // a close follow each other.
    if (!fRunning) return;
    fRunning = false;
    if (fTimer) fTimer->stop();
    if (fSocket) fSocket->abort();
    if (fLoop) fLoop->quit();
    // Fired last, when timer, socket and loop have been told to stop; Get returns after the
    // handler does.
    Fire(connectionFailed ? OnConnectionFailed : ok ? OnSuccess : OnFailure);
}

void THTTPDownload::Abort() {
    // Outside a transfer nothing changes, so Aborted keeps telling how the last one ended.
    if (!fRunning) return;
    fAborted = true;
    fRunning = false;
    if (fTimer) fTimer->stop();
    if (fSocket) fSocket->abort();
    if (fLoop) fLoop->quit();
}

} // namespace pemtrix
