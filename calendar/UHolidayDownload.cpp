/*
 * Brings a newer holiday table from an update server to the local file and the loaded list.
 * CheckUpdate fetches the descriptor, keeps its version, date and data address and makes up
 * temporary file names; Download fetches the data into them and trial-loads it; Install copies the
 * result over the real table. The steps must run in that order, and the temporary names carry the
 * state between them: an empty fTableFile makes Download and Install return false, and a filled
 * fCompressedFile means the data arrives in a container.
 */
#include "calendar/UHolidayDownload.h"

#include "calendar/UHolidays.h"
#include "framework/Pathutil.h"
#include "framework/UAppFrame.h"
#include "imaging/UZLIB.h"
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <fstream>
#include <vector>

namespace pemtrix {

const char* const kUpdateDescriptorMagic = "TESSALINE VERSION UP FILE";
const char* const kDefaultHolidayUpdaterURL = "http://127.0.0.1/updater/Pmx3/holiday/holiday.tup";

namespace {

// A decimal integer with an optional sign; Def when the text is not one or out of range.
int DecimalOr(const std::string& s, int def) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return def;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return def;
        v = v * 10 + (s[i] - '0');
        // The limit is one above the largest int so that "-2147483648" gets through; a positive
        // 2147483648 is refused after the sign is applied. Testing inside the loop keeps a long
        // run of digits from overflowing v.
        if (v > 2147483648LL) return def;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return def;
    return static_cast<int>(v);
}

// Reads at most Limit + 1 bytes of the file, so a caller can tell that it is larger.
bool ReadBounded(const std::string& fileName, int64_t limit, std::string& bytes) {
    std::ifstream f(fileName, std::ios::binary);
    if (!f) return false;
    bytes.assign(static_cast<size_t>(limit) + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(f.gcount()));
    // A file shorter than the buffer ends the read with the fail and end bits set, which is normal
    // here, so just the bad bit counts as an error.
    return !f.bad();
}

// Clears the name together with the file, because an empty name is how the class marks that there
// is no such file. A second call then does nothing.
void RemoveFile(std::string& fileName) {
    if (!fileName.empty()) std::remove(fileName.c_str());
    fileName.clear();
}

} // namespace

// "2002/12/1 10:30:00" splits into 2002 / 12 / 1 10 : 30 : 00, so tokens 1, 3 and 5 give the date
// and 6, 8 and 10 the time.
TDateTime ParseUpdateDate(const std::string& text) {
    std::vector<std::string> tokens;
    size_t p = 0;
    while (p < text.size() && tokens.size() < 10) {
        const auto c = static_cast<unsigned char>(text[p]);
        if (c <= ' ') {
            ++p;
            continue;
        }
        if (text.compare(p, 3, "\xE3\x80\x80") == 0) { // the full-width blank
            p += 3;
            continue;
        }
        size_t q = p + 1;
        // A digit run is one token. A character above ASCII takes its UTF-8 continuation bytes
        // along, so that it counts as one token and the positions stay right.
        if (c >= '0' && c <= '9') {
            while (q < text.size() && text[q] >= '0' && text[q] <= '9') ++q;
        } else if (c >= 0x80) {
            while (q < text.size() && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80) ++q;
        }
        tokens.push_back(text.substr(p, q - p));
        p = q;
    }
    auto number = [&](size_t n) {
        if (n > tokens.size()) return 0;
        const std::string& t = tokens[n - 1];
        if (t[0] < '0' || t[0] > '9') return 0;
        // Nine digits always fit an int, so stoi cannot throw.
        return t.size() > 9 ? -1 : std::stoi(t); // too long for any date part
    };
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(number(1), number(3), number(5), date)) return 0;
    if (!TryEncodeTime(number(6), number(8), number(10), 0, time)) return 0;
    return date + time;
}

bool ParseUpdateDescriptor(const std::string& bytes, const std::string& descriptorURL, TUpdateInfo& info) {
    const std::vector<std::string> lines = SplitTableLines(DecodeText(bytes));
    if (lines.size() != 3 || !SameText(lines[0], kUpdateDescriptorMagic)) return false;
    const std::vector<std::string> fields = SplitTableFields(lines[1]);
    if (fields.size() < 2) return false;
    const size_t slash = descriptorURL.rfind('/');
    if (slash == std::string::npos) return false;
    info.Version = DecimalOr(fields[0], 0);
    info.Date = ParseUpdateDate(fields[1]);
    // The third line is relative to the descriptor's folder: with a descriptor at
    // "base/holiday.tup", the line "new.tbl" gives "base/new.tbl". The fields of info are written
    // only after all checks have passed.
    info.DataURL = descriptorURL.substr(0, slash) + "/" + lines[2];
    const std::string ext = lines[2].size() >= 4 ? lines[2].substr(lines[2].size() - 4) : std::string();
    // Whatever does not end in ".tbl" is treated as a container, including a name shorter than
    // four characters.
    info.Compressed = !SameText(ext, ".tbl");
    return true;
}

TTableVersion ReadTableVersion(const std::string& fileName) {
    TTableVersion v;
    std::string bytes;
    if (!ReadBounded(fileName, THolidays::kMaxFileSize, bytes)) return v;
    for (const std::string& line : SplitTableLines(DecodeText(bytes))) {
        if (line.empty() || line[0] != ';') continue;
        // ";7,2002/12/1" gives version 7 and that date. A date followed by a time has to be
        // quoted, since an unquoted field ends at a blank.
        const std::vector<std::string> fields = SplitTableFields(line.substr(1));
        if (fields.size() >= 2) {
            v.Version = DecimalOr(fields[0], 0);
            v.Date = ParseUpdateDate(fields[1]);
        }
        // The search ends at the first ";" line even when it has too few fields; a later one is
        // not tried.
        break;
    }
    return v;
}

std::string FormatPatternNumber(int number) {
    std::string s = std::to_string(number);
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    return s;
}

std::string FormatUpdateDate(TDateTime date) {
    if (date == 0) return "未更新";
    return FormatDateTime("yyyy'年'm'月'd'日'", date);
}

// Loads into a scratch list, so the list in use is untouched. A table lacking a section loads
// without an exception but with no definitions, which is why the count is tested too.
bool IsUsableHolidayTable(const std::string& fileName) {
    THolidays scratch;
    try {
        scratch.LoadFromFile(fileName);
    } catch (const std::exception&) {
        return false;
    }
    return scratch.DefinitionCount() > 0;
}

int ProxyPortFromSetting(const std::string& text) {
    const int port = DecimalOr(text, 80);
    // Both "0" and "70000" are numbers but not ports, so they become 80 like text that is no
    // number.
    return port >= 1 && port <= 65535 ? port : 80;
}

TProxySettings ReadProxySettings() {
    TProxySettings s;
    s.UseProxy = !ReadSettingBool("ProxyUse", true);
    s.Host = ReadSettingString("ProxyAddress", "");
    s.Port = ProxyPortFromSetting(ReadSettingString("ProxyPort", ""));
    s.UseAccount = ReadSettingBool("ProxyUseAccount", false);
    s.User = ReadSettingString("ProxyAccount", "");
    s.Password = ReadProxyPassword();
    return s;
}

void ApplyProxySettings(THTTPDownload& http, const TProxySettings& settings) {
    // Everything is reset first, so that a proxy or account from an earlier call does not linger
    // when the new settings do without it.
    http.SetPort(80);
    http.SetProxy("");
    http.SetProxyPort(0);
    http.SetProxyUserName("");
    http.SetProxyUserPass("");
    if (!settings.UseProxy) return;
    http.SetProxy(settings.Host);
    http.SetProxyPort(settings.Port);
    if (!settings.UseAccount) return;
    http.SetProxyUserName(settings.User);
    http.SetProxyUserPass(settings.Password);
}

THolidayDownload::THolidayDownload() {
    // The closure refers to the event member itself, not to its value now, so a handler assigned
    // after construction is still called.
    auto forward = [](THTTPDownload::TNotifyEvent& event) {
        return [&event] {
            if (event) event();
        };
    };
    fHttp.OnConnect = forward(OnConnect);
    fHttp.OnConnectionFailed = forward(OnConnectionFailed);
    fHttp.OnPacketRecieved = forward(OnPacketRecieved);
    fHttp.OnFailure = forward(OnFailure);
    fHttp.OnSuccess = [this] {
        fSucceeded = true;
        if (OnSuccess) OnSuccess();
    };
    fHttp.SetMaxBodySize(kMaxDownloadSize);
}

THolidayDownload::~THolidayDownload() {
    fHttp.Abort();
    RemoveTemporaryFiles();
}

void THolidayDownload::RemoveTemporaryFiles() {
    RemoveFile(fTableFile);
    RemoveFile(fCompressedFile);
}

// The flag is cleared first, or an earlier success would count for this transfer. OnSuccess sets
// it, so the result depends on that event having fired by the time Get returns.
bool THolidayDownload::Fetch() {
    fSucceeded = false;
    // Set again before each transfer because HTTP() hands the transfer object to callers, who can
    // change its limit.
    fHttp.SetMaxBodySize(kMaxDownloadSize);
    fHttp.Get();
    return fSucceeded && !fHttp.Aborted();
}

bool THolidayDownload::CheckUpdate() {
    RemoveTemporaryFiles();
    fVersion = 0;
    fDate = 0;
    fHttp.SetURL(UpdaterURL);
    fHttp.SetDownloadMode(false);
    if (!Fetch()) return false;
    TUpdateInfo info;
    if (!ParseUpdateDescriptor(fHttp.DownloadFileStr(), UpdaterURL, info)) return false;
    try {
        // If the second name cannot be made, the handler removes the first, so a failed check
        // leaves no file name that Download would accept.
        fTableFile = MakeTempFileName("TBL");
        if (info.Compressed) fCompressedFile = MakeTempFileName("TBZ");
    } catch (const std::exception&) {
        RemoveTemporaryFiles();
        return false;
    }
    // Set last, so version and date stay 0 after a failed check. The address set here is the one
    // Download fetches.
    fVersion = info.Version;
    fDate = info.Date;
    fHttp.SetURL(info.DataURL);
    return true;
}

bool THolidayDownload::Download() {
    if (fTableFile.empty()) return false;
    const bool compressed = !fCompressedFile.empty();
    fHttp.SetDownloadFileName(compressed ? fCompressedFile : fTableFile);
    bool ok = Fetch();
    if (ok && compressed) {
        // The container's stated size is checked before anything is inflated.
        std::string head;
        // ReadBounded may return one byte more than the header, hence the test for at least the
        // header size; a shorter file is no container.
        ok = ReadBounded(fCompressedFile, ZLIBCompressHeaderSize, head) &&
             head.size() >= static_cast<size_t>(ZLIBCompressHeaderSize) &&
             std::memcmp(head.data(), ZLIBCompressMagic, sizeof ZLIBCompressMagic) == 0;
        if (ok) {
            uint32_t size = 0;
            // The size is stored low byte first at offset 13, so the loop starts at the highest
            // byte: 00 10 00 00 gives 0x1000, or 4096.
            for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(head[13 + i]);
            ok = size > 0 && size <= kMaxDownloadSize;
        }
        if (ok) {
            try {
                ZLIBDecompressFile(fCompressedFile, fTableFile);
            } catch (const std::exception&) {
                ok = false;
            }
        }
    }
    // The container is no longer needed whatever the outcome; the table file survives only if it
    // loads.
    RemoveFile(fCompressedFile);
    if (ok) ok = IsUsableHolidayTable(fTableFile);
    if (!ok) RemoveFile(fTableFile);
    return ok;
}

void THolidayDownload::Abort() {
    fHttp.Abort();
}

bool THolidayDownload::Install(const std::string& tableFile, THolidays* live) {
    if (fTableFile.empty()) return false;
    std::string bytes;
    bool ok = ReadBounded(fTableFile, kMaxDownloadSize, bytes) &&
              static_cast<int64_t>(bytes.size()) <= kMaxDownloadSize;
    // The bytes are in memory by now, so the temporary file can go. After a failure below,
    // CheckUpdate and Download must run again.
    RemoveFile(fTableFile);
    if (!ok) return false;
    const QString target = QString::fromStdString(tableFile);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !out.commit())
        return false;
    // Loaded separately and moved only on success, so live keeps its old content if the newly
    // written file does not load.
    THolidays fresh;
    try {
        fresh.LoadFromFile(tableFile);
    } catch (const std::exception&) {
        return false;
    }
    if (live) *live = std::move(fresh);
    return true;
}

} // namespace pemtrix
