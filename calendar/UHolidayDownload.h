// Bringing the holiday table up to date: the update descriptor, the download of the table it names
// (plain or in a compressed container), the checks before it is installed and the installation.
#pragma once

#include "calendar/UHTTPDownload.h"
#include "platform/base/DateUtils.h"

#include <cstdint>
#include <string>

namespace pemtrix {

class THolidays;

// The descriptor's first line, compared without regard to case.
extern const char* const kUpdateDescriptorMagic;
// "HolidayUpdaterURL" when it is not set.
extern const char* const kDefaultHolidayUpdaterURL;

// Year, month, day, hour, minute and second from tokens 1, 3, 5, 6, 8 and 10 of Text (UTF-8): a
// token is a run of ASCII digits or one other character; blanks and the full-width blank before a
// token are skipped; a missing or non-numeric token counts 0. 0 when the date or time is invalid.
TDateTime ParseUpdateDate(const std::string& text);

struct TUpdateInfo {
    int Version = 0;
    TDateTime Date = 0;
    std::string DataURL;
    bool Compressed = false;
};

// Reads a descriptor (the downloaded bytes, CP932 or UTF-8) fetched from DescriptorURL: exactly
// three lines, the magic first. False when it is not one.
bool ParseUpdateDescriptor(const std::string& bytes, const std::string& descriptorURL, TUpdateInfo& info);

// The pattern number and date of a table's first line beginning with ";" (0 and 0 without one, or
// when the file cannot be read).
struct TTableVersion {
    int Version = 0;
    TDateTime Date = 0;
};
TTableVersion ReadTableVersion(const std::string& fileName);

// "0007"; "2002年12月1日", or "未更新" for no date.
std::string FormatPatternNumber(int number);
std::string FormatUpdateDate(TDateTime date);

// The file loads as a holiday table with both sections and at least one definition.
bool IsUsableHolidayTable(const std::string& fileName);

// The proxy part of the settings.
struct TProxySettings {
    bool UseProxy = false;
    std::string Host;
    int Port = 80;
    bool UseAccount = false;
    std::string User, Password;
};
// From "ProxyUse" (true = no proxy), "ProxyAddress", "ProxyPort" (80 when not a number),
// "ProxyUseAccount", "ProxyAccount" and the stored proxy password.
TProxySettings ReadProxySettings();
// "ProxyPort" as a port: 80 when it is not a decimal number in 1..65535.
int ProxyPortFromSetting(const std::string& text);
// Port 80, then the proxy, user and password of Settings when a proxy is used.
void ApplyProxySettings(THTTPDownload& http, const TProxySettings& settings);

class THolidayDownload {
public:
    // Descriptors, tables and containers larger than this, and containers that claim to hold
    // more, are refused.
    static constexpr int64_t kMaxDownloadSize = 1024 * 1024;

    THolidayDownload();
    // Removes the temporary files.
    ~THolidayDownload();
    THolidayDownload(const THolidayDownload&) = delete;
    THolidayDownload& operator=(const THolidayDownload&) = delete;

    // The transfer itself: port, proxy, time-out.
    THTTPDownload& HTTP() { return fHttp; }

    std::string UpdaterURL;
    int Version() const { return fVersion; }
    TDateTime Date() const { return fDate; }
    // The checked table waiting to be installed ("" when there is none).
    std::string DownloadFileName() const { return fTableFile; }
    int BytesTotal() const { return fHttp.BytesTotal(); }
    int BytesRecieved() const { return fHttp.BytesRecieved(); }
    int BytesPercent() const { return fHttp.BytesPercent(); }

    THTTPDownload::TNotifyEvent OnConnect, OnConnectionFailed, OnPacketRecieved, OnFailure, OnSuccess;

    // Fetches and reads the descriptor at UpdaterURL; true when it is one. Earlier temporary
    // files are removed first.
    bool CheckUpdate();
    // Fetches the table the descriptor named, expands a container and trial-loads the result;
    // true only when a 2xx response brought the whole body under the size limit and the table is
    // usable. On false no temporary file is left.
    bool Download();
    void Abort();
    // Writes the downloaded table over TableFile in one step (the old file stays whole until the
    // new one has been written), then loads Live (when given) from it. The temporary file is
    // removed in every case. False when nothing was installed or the installed file did not load.
    bool Install(const std::string& tableFile, THolidays* live);
    void RemoveTemporaryFiles();

private:
    bool Fetch();

    THTTPDownload fHttp;
    int fVersion = 0;
    TDateTime fDate = 0;
    std::string fTableFile, fCompressedFile;
    bool fSucceeded = false;
};

} // namespace pemtrix
