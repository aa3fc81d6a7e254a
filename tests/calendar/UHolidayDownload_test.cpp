// The holiday table update: the descriptor, the installed table's version, the proxy settings and
// the download and installation against a loopback Python server.
#include "calendar/UHolidayDownload.h"
#include "calendar/UHolidays.h"
#include "platform/base/Codec.h"
#include "tests/calendar/updateserver.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace pemtrix;

namespace {

// Both tables name 1 January, and this one adds name 2 on 2 January 2003. A lookup of 2 January
// therefore tells which table is loaded: -1 means the old one. The text is UTF-8 here and is
// converted to code page 932 before it is written or served.
const std::string kGoodTable =
    ";7,2002/12/01\r\n[HolidayName]\r\n1,元日\r\n2,新しい日\r\n\r\n[HolidayDef]\r\n"
    "1990-2150;1;1;1\r\n2003;1;2;2\r\n";
const std::string kOldTable =
    ";3,2001/05/01\r\n[HolidayName]\r\n1,元日\r\n\r\n[HolidayDef]\r\n1990-2150;1;1;1\r\n";

// The file is read in binary so that line ends and code page 932 bytes compare exactly. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The three lines are the signature, the version with its date, and the name of the data file.
// Version 5 differs on purpose from the 7 inside kGoodTable, so a test can tell which of the two
// numbers it reads.
std::string Descriptor(const std::string& dataName) {
    return "TESSALINE VERSION UP FILE\r\n5,2004/03/20\r\n" + dataName + "\r\n";
}

// An installed table and its live list in a scratch per-user folder.
struct TInstalled {
    std::string path = test::ScratchDir() + "/System/Holiday.tbl";
    THolidays live;
    // Opening the file for output truncates it, so an instance starts from the old table even if
    // the path already holds another. The unnamed stream closes at the end of its statement,
    // before LoadFromFile reads the file.
    TInstalled() {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << Utf8ToCp932(kOldTable);
        live.LoadFromFile(path);
    }
};

} // namespace

// Slashes, hyphens and the Japanese year, month and day signs all separate, and blanks between the
// parts, the wide one included, are skipped. A time is added to the date. Any bad part makes the
// whole result 0: 30 February, hour 25, a missing day, or a year too large for 32 bits.
TEST(HolidayUpdate, ParsesDates) {
    struct Case {
        std::string text;
        TDateTime expected;
    } cases[] = {
        {"2003/01/15", EncodeDate(2003, 1, 15)},
        {"2003年1月15日", EncodeDate(2003, 1, 15)},
        {"2003年　1月 15日", EncodeDate(2003, 1, 15)},
        {"2003/01/15 12:30:00", EncodeDate(2003, 1, 15) + EncodeTime(12, 30, 0, 0)},
        {"2003-1-15 8:05", EncodeDate(2003, 1, 15) + EncodeTime(8, 5, 0, 0)},
        {"2003/02/30", 0},
        {"2003/01/15 25:00", 0},
        {"2003/01", 0},
        {"x/01/15", 0},
        {"99999999999/01/15", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseUpdateDate(c.text), c.expected) << c.text;
}

TEST(HolidayUpdate, ReadsDescriptors) {
    const std::string url = "http://127.0.0.1:8000/updater/Pmx3/holiday/holiday.tup";
    // The data URL is the descriptor's own URL up to its last slash, followed by the name on the
    // third line.
    const std::string base = "http://127.0.0.1:8000/updater/Pmx3/holiday/";
    struct Case {
        std::string text;
        bool accepted;
        int version;
        TDateTime date;
        std::string dataURL;
        bool compressed;
    } cases[] = {
        {"TESSALINE VERSION UP FILE\r\n3,2003/01/15\r\nholiday.tbz\r\n", true, 3, EncodeDate(2003, 1, 15),
         base + "holiday.tbz", true},
        {"tessaline version up file\n3,2003/01/15\nholiday.TBL", true, 3, EncodeDate(2003, 1, 15),
         base + "holiday.TBL", false},
        {"TESSALINE VERSION UP FILE\r3, 2003/01/15 12:30:00\rh.tbl\r", true, 3, EncodeDate(2003, 1, 15),
         base + "h.tbl", false},
        {"TESSALINE VERSION UP FILE\n3,\"2003/01/15 12:30:00\"\nh.tbl\n", true, 3,
         EncodeDate(2003, 1, 15) + EncodeTime(12, 30, 0, 0), base + "h.tbl", false},
        {"TESSALINE VERSION UP FILE\nx,2003年1月15日\nh.dat\n", true, 0, EncodeDate(2003, 1, 15),
         base + "h.dat", true},
        {"TESSALINE VERSION UP FILE\n3,2003/02/30\nh.tbl\n", true, 3, 0, base + "h.tbl", false},
        {"TESSALINE VERSION UP FILE\n3,2003/01/15\nholiday.tbz\n\n", false, 0, 0, "", false},
        {"TESSALINE VERSION UP FILE\n3,2003/01/15\n", false, 0, 0, "", false},
        {"TESSALINE VERSION UP FILE \n3,2003/01/15\nh.tbl\n", false, 0, 0, "", false},
        {"TESSALINE VERSION UP FILE\n3\nh.tbl\n", false, 0, 0, "", false},
        {"<html>\n<body>Not Found</body>\n</html>\n", false, 0, 0, "", false},
    };
    // The accepted cases show what is tolerated: CR LF, LF or CR as line end, a signature in any
    // case, no final line break. An unquoted date ends at the blank, so 12:30:00 is lost, while
    // the quoted one keeps it. A version that is no number becomes 0, and so does an impossible
    // date. Refused are a fourth, empty line, a missing line, a blank after the signature and a
    // second line without a date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TUpdateInfo info;
        ASSERT_EQ(ParseUpdateDescriptor(Utf8ToCp932(c.text), url, info), c.accepted);
        // For a refused text nothing is expected of the fields of info, so they are not looked at.
        if (!c.accepted) continue;
        EXPECT_EQ(info.Version, c.version);
        EXPECT_DOUBLE_EQ(info.Date, c.date);
        EXPECT_EQ(info.DataURL, c.dataURL);
        // A name ending in .tbl in either case counts as plain; the .tbz and .dat names count as
        // compressed.
        EXPECT_EQ(info.Compressed, c.compressed);
    }
}

// Version and date come from the first line alone: in the third case the lines with 7 and 8 come
// after a section heading and are ignored. The number is padded to four digits, so 7 shows as
// 0007, while 12345 keeps its five. Without a date the text 未更新 (not updated) appears.
TEST(HolidayUpdate, ShowsTheInstalledVersion) {
    struct Case {
        std::string table, number, date;
    } cases[] = {
        {";7,2002/12/01\n[HolidayName]\n", "0007", "2002年12月1日"},
        {"; 12345 , 2010/10/10\n", "12345", "2010年10月10日"},
        {"[HolidayName]\n;7\n;8,2002/12/01\n", "0000", "未更新"},
        {"[HolidayName]\n1,元日\n", "0000", "未更新"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string path = test::ScratchDir() + "/Holiday.tbl";
        std::ofstream(path, std::ios::binary) << Utf8ToCp932(c.table);
        const TTableVersion v = ReadTableVersion(path);
        EXPECT_EQ(FormatPatternNumber(v.Version), c.number);
        EXPECT_EQ(FormatUpdateDate(v.Date), c.date);
    }
    // A table file that does not exist gives the same text as one without a version line.
    EXPECT_EQ(FormatUpdateDate(ReadTableVersion(test::ScratchDir() + "/none.tbl").Date), "未更新");
}

TEST(HolidayUpdate, ProxySettingsOnAndOff) {
    struct Case {
        TProxySettings settings;
        std::string firstLine;
        bool authorized;
    } cases[] = {
        {{false, "10.0.0.1", 3128, true, "user", "pw"}, "GET /x.tup HTTP/1.0", false},
        {{true, "127.0.0.1", 3128, false, "user", "pw"}, "GET http://update.invalid/x.tup HTTP/1.0", false},
        {{true, "127.0.0.1", 3128, true, "user", "pw"}, "GET http://update.invalid/x.tup HTTP/1.0", true},
    };
    for (const Case& c : cases) {
        THTTPDownload h;
        // This port must not survive: ApplyProxySettings puts it back to 80, as checked below.
        h.SetPort(8080);
        ApplyProxySettings(h, c.settings);
        EXPECT_EQ(h.Port(), 80);
        EXPECT_EQ(h.Proxy(), c.settings.UseProxy ? c.settings.Host : "");
        h.SetURL("http://update.invalid/x.tup");
        // RequestLines builds the request without connecting, so the proxy addresses of the cases
        // need not exist.
        const std::vector<std::string> lines = h.RequestLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.firstLine);
        // The comparison itself is compared with the flag, so the two cases without authorization
        // also prove that the third line is something else. In the first of them the switch for
        // the proxy overrules complete settings; in the second the switch for authentication does.
        EXPECT_EQ(lines[2] == "Proxy-Authorization: Basic " + EncodeBasicCredentials("user", "pw"),
                  c.authorized);
    }
    struct PortCase {
        std::string text;
        int port;
    } ports[] = {{"8080", 8080}, {"", 80}, {"abc", 80}, {"80x", 80}, {"70000", 80}, {"-1", 80}};
    // A text that is not entirely a number, or lies outside the port range such as 70000 or -1,
    // falls back to 80.
    for (const PortCase& p : ports) EXPECT_EQ(ProxyPortFromSetting(p.text), p.port) << p.text;
}

// A plain and a compressed table are installed over the old one and the live list is reloaded.
TEST(HolidayUpdate, InstallsPlainAndCompressedTables) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    server.Put("plain.tbl", Utf8ToCp932(kGoodTable));
    ASSERT_TRUE(server.PutContainer("packed.tbz", Utf8ToCp932(kGoodTable)));
    for (const std::string name : {"plain.tbl", "packed.tbz"}) {
        SCOPED_TRACE(name);
        server.Put("holiday.tup", Descriptor(name));
        TInstalled installed;
        // Before the update 2 January is no holiday, so finding it later can only come from the
        // reloaded list.
        ASSERT_EQ(installed.live.GetHolidayIndex(2003, 1, 2), -1);
        THolidayDownload d;
        // The steps build on each other: CheckUpdate reads the descriptor and sets the temporary
        // file name, Download fills that file, and Install checks it and puts it in place.
        d.UpdaterURL = server.URL("holiday.tup");
        ASSERT_TRUE(d.CheckUpdate());
        EXPECT_EQ(d.Version(), 5);
        EXPECT_DOUBLE_EQ(d.Date(), EncodeDate(2004, 3, 20));
        // The name is kept before Install, which removes the temporary file.
        const std::string temp = d.DownloadFileName();
        ASSERT_TRUE(d.Download());
        ASSERT_TRUE(d.Install(installed.path, &installed.live));
        // The bytes on disk equal the plain table in both rounds, so the packed one has been
        // unpacked before it was put in place.
        EXPECT_EQ(ReadAll(installed.path), Utf8ToCp932(kGoodTable));
        EXPECT_EQ(installed.live.GetName(installed.live.GetHolidayIndex(2003, 1, 2)), "新しい日");
        EXPECT_FALSE(std::filesystem::exists(temp));
        // The number shown is the 7 from the table's first line, not the 5 the descriptor
        // announced.
        EXPECT_EQ(FormatPatternNumber(ReadTableVersion(installed.path).Version), "0007");
    }
}

// Bad downloads end in failure and leave the installed table and the live list as they were, with
// no temporary file left behind.
TEST(HolidayUpdate, BadDownloadsLeaveTheInstalledTable) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    // The tables here arrive whole but are unusable: a negative name number, no rules section,
    // rules without any heading, and plain text under a name that counts as compressed.
    server.Put("badname.tbl", Utf8ToCp932("[HolidayName]\r\n-1,x\r\n\r\n[HolidayDef]\r\n2003;1;2;1\r\n"));
    server.Put("nodefs.tbl", Utf8ToCp932("[HolidayName]\r\n1,x\r\n\r\n"));
    server.Put("nosections.tbl", Utf8ToCp932("2003;1;2;1\r\n"));
    server.Put("notpacked.tbz", Utf8ToCp932(kGoodTable));
    // These two containers hold the good table but are made with 4294967280 and 10 as the third
    // argument, neither of which is the table's length.
    ASSERT_TRUE(server.PutContainer("claimshuge.tbz", Utf8ToCp932(kGoodTable), 0xFFFFFFF0LL));
    ASSERT_TRUE(server.PutContainer("shortclaim.tbz", Utf8ToCp932(kGoodTable), 10));
    // The container is in order and the table inside is not: name 1 is empty. The check of the
    // table therefore has to come after the unpacking as well.
    ASSERT_TRUE(
        server.PutContainer("badtable.tbz", "[HolidayName]\r\n1,\r\n\r\n[HolidayDef]\r\n2003;1;2;1\r\n"));
    struct Case {
        std::string descriptor;
        bool checks;
    } cases[] = {
        {"error.tbl", true},     {"truncated.tbl", true},   {"huge.tbl", true},
        {"slow.tbl", true},      {"redirect.tbl", true},    {"missing.tbl", true},
        {"badname.tbl", true},   {"nodefs.tbl", true},      {"nosections.tbl", true},
        {"notpacked.tbz", true}, {"claimshuge.tbz", true},  {"shortclaim.tbz", true},
        {"badtable.tbz", true},  {"error.tup", false},      {"huge.tup", false},
        {"slow.tup", false},     {"notadescriptor", false},
    };
    server.Put("notadescriptor", "<html><body>Moved</body></html>\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        // The field descriptor has two uses. If the check should succeed, it is the data file that
        // holiday.tup names; otherwise it is fetched as the descriptor itself and CheckUpdate has
        // to fail.
        const bool direct = !c.checks;
        server.Put("holiday.tup", Descriptor(c.descriptor));
        TInstalled installed;
        THolidayDownload d;
        d.HTTP().SetTimeout(500);
        d.UpdaterURL = server.URL(direct ? c.descriptor : "holiday.tup");
        ASSERT_EQ(d.CheckUpdate(), c.checks);
        // The name is taken between check and download, because it is empty at the end of every
        // case. It may be empty here already when the check failed, hence the test before the last
        // expectation.
        const std::string temp = d.DownloadFileName();
        if (c.checks) {
            EXPECT_FALSE(d.Download());
            // Install is called although Download failed: it has to refuse and must not touch the
            // table or the list.
            EXPECT_FALSE(d.Install(installed.path, &installed.live));
        }
        EXPECT_EQ(ReadAll(installed.path), Utf8ToCp932(kOldTable));
        // Index 1 for 1 January and -1 for 2 January are the answers of the old table, so the live
        // list was neither reloaded nor emptied.
        EXPECT_EQ(installed.live.GetHolidayIndex(2003, 1, 1), 1);
        EXPECT_EQ(installed.live.GetHolidayIndex(2003, 1, 2), -1);
        EXPECT_EQ(d.DownloadFileName(), "");
        if (!temp.empty()) {
            EXPECT_FALSE(std::filesystem::exists(temp));
        }
    }
}

TEST(HolidayUpdate, AbortDuringTheDownloadKeepsTheInstalledTable) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    server.Put("holiday.tup", Descriptor("slow.tbl"));
    TInstalled installed;
    THolidayDownload d;
    d.UpdaterURL = server.URL("holiday.tup");
    ASSERT_TRUE(d.CheckUpdate());
    // The handler is set after CheckUpdate, so that it stops the data transfer and not the
    // fetching of the descriptor.
    d.OnPacketRecieved = [&] { d.Abort(); };
    EXPECT_FALSE(d.Download());
    EXPECT_FALSE(d.Install(installed.path, &installed.live));
    EXPECT_EQ(ReadAll(installed.path), Utf8ToCp932(kOldTable));
    EXPECT_EQ(d.DownloadFileName(), "");
}

// No packed.tbz is put on the server, and none is needed: the temporary file exists as soon as the
// check succeeds, before any data is downloaded. The names are declared outside the block so that
// they outlive the object.
TEST(HolidayUpdate, NewCheckAndDestructionRemoveTemporaryFiles) {
    test::TUpdateServer server;
    ASSERT_GT(server.Port(), 0);
    server.Put("holiday.tup", Descriptor("packed.tbz"));
    std::string first, second;
    {
        THolidayDownload d;
        d.UpdaterURL = server.URL("holiday.tup");
        ASSERT_TRUE(d.CheckUpdate());
        first = d.DownloadFileName();
        ASSERT_TRUE(std::filesystem::exists(first));
        // A second check drops the first file and makes a new one under another name; otherwise
        // the two expectations below could not both hold.
        ASSERT_TRUE(d.CheckUpdate());
        second = d.DownloadFileName();
        EXPECT_FALSE(std::filesystem::exists(first));
        EXPECT_TRUE(std::filesystem::exists(second));
    }
    // The object went out of scope without a download or an installation, so its destructor
    // removed the file.
    EXPECT_FALSE(std::filesystem::exists(second));
}
