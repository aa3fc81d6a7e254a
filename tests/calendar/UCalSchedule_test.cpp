// Schedules: lookups by date and the day-flag cache, the schedule file (round trips, damaged and
// foreign files) and the current schedule's loading and saving.
#include "calendar/UCalSchedule.h"
#include "calendar/ULOCalendar.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/objtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

TCalScheduleItem* Add(TCalSchedule& S, int y, int m, int d, const std::string& text = "", int mark = -1,
                      int icon = -1, bool holiday = false) {
    auto* item = new TCalScheduleItem(nullptr);
    item->SetDate(y, m, d);
    item->SetDescription(text);
    item->SetHowToDisplay(mark);
    item->SetIcon(icon);
    item->SetAsHoliday(holiday);
    S.AddItem(item);
    return item;
}

std::vector<std::string> Found(const TCalScheduleList& L) {
    std::vector<std::string> out;
    for (int i = 0; i < L.Count(); ++i) out.push_back(L.GetItem(i)->Description());
    return out;
}

std::string Written(TCalSchedule& S) {
    TMemoryStream m;
    WriteScheduleStream(&S, &m);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

void ReadBytesInto(TCalSchedule& S, const std::string& Bytes) {
    TMemoryStream m;
    m.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    m.SetPosition(0);
    ReadScheduleStream(&S, &m);
}

// A component resource named TCALSCHEDULE around any component stream.
std::string Resource(const std::string& Stream, int64_t DeclaredSize = -1) {
    std::string r = "\xFF\x0A";
    r += '\0';
    r += "TCALSCHEDULE";
    r += '\0';
    r += "\x30\x10";
    const uint32_t n = uint32_t(DeclaredSize < 0 ? int64_t(Stream.size()) : DeclaredSize);
    for (int i = 0; i < 4; ++i) r += char((n >> (8 * i)) & 0xFF);
    return r + Stream;
}

// The frame of a test: a settings folder of its own and the schedule folder in the scratch area.
struct TFrameScope {
    TFrameScope() {
        Dir = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Dir + "/config"));
        Frame.SetMacro(
            std::vector<std::string>{"SysRegistryKey=Pemtrix\\Test", "ScheduleFilePath=" + Dir + "/prefs/"});
    }
    std::string Dir;
    TAppFrame Frame;
};

} // namespace

TEST(Schedule, LookupsByDate) {
    TCalSchedule s(nullptr);
    Add(s, 2003, 5, 10, "first");
    Add(s, 2003, 5, 10, "second");
    Add(s, 2003, 5, 20, "later");
    Add(s, 2002, 12, 31, "last year");
    EXPECT_EQ(s.IndexOfDate(2003, 5, 10), 0);
    EXPECT_EQ(s.IndexOfDate(2003, 5, 11), -1);
    EXPECT_EQ(s.IndexOfDate(2002, 12, 31), 3);
    TCalScheduleList l;
    s.FindNext(&l, 2003, 5, 9);
    EXPECT_EQ(Found(l), (std::vector<std::string>{"first", "second"}));
    s.FindNext(&l, 2003, 5, 10); // the date itself is not after it
    EXPECT_EQ(Found(l), std::vector<std::string>{"later"});
    s.FindNext(&l, 2003, 5, 20);
    EXPECT_TRUE(Found(l).empty());
    s.FindPrevious(&l, 2003, 5, 20);
    EXPECT_EQ(Found(l), (std::vector<std::string>{"first", "second"}));
    s.FindPrevious(&l, 2003, 1, 1);
    EXPECT_EQ(Found(l), std::vector<std::string>{"last year"});
}

TEST(Schedule, TheDayFlagCacheFollowsAddsAndDeletes) {
    TCalSchedule s(nullptr);
    Add(s, 2003, 5, 10, "a");
    EXPECT_EQ(s.IndexOfDate(2003, 5, 10), 0); // 2003 cached
    Add(s, 2003, 6, 1, "same year");
    EXPECT_EQ(s.IndexOfDate(2003, 6, 1), 1); // flagged when added
    Add(s, 2004, 2, 29, "other year");
    EXPECT_EQ(s.IndexOfDate(2004, 2, 29), 2); // the cache is built again for 2004
    EXPECT_EQ(s.IndexOfDate(2003, 5, 10), 0);
    s.DeleteItem(0);
    EXPECT_EQ(s.IndexOfDate(2003, 5, 10), -1);
    EXPECT_EQ(s.IndexOfDate(2003, 6, 1), 0);
    // Items from files may hold any month and day: they flag nothing and break nothing.
    Add(s, 2003, 13, 40, "odd");
    Add(s, 2003, -1, 0, "odder");
    EXPECT_EQ(s.IndexOfDate(2003, 6, 1), 0);
    EXPECT_EQ(s.IndexOfDate(2003, 13, 40), -1);
    ClearSchedule(&s);
    EXPECT_EQ(s.ItemCount(), 0);
    EXPECT_EQ(s.IndexOfDate(2003, 6, 1), -1);
}

TEST(ScheduleFile, RoundTripsWithTheResourceHeader) {
    RegisterCalendarOnce();
    TCalSchedule s(nullptr);
    s.SetMemo("家族の予定");
    Add(s, 2003, 5, 10, "歯医者", 3, 1203, true);
    Add(s, 2003, 5, 11, "", 0, 0);
    const std::string bytes = Written(s);
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 18), std::string("\xFF\x0A\0TCALSCHEDULE\0\x30\x10", 18));
    const uint32_t size = uint8_t(bytes[18]) | uint8_t(bytes[19]) << 8 | uint8_t(bytes[20]) << 16 |
                          uint32_t(uint8_t(bytes[21])) << 24;
    EXPECT_EQ(size, bytes.size() - 22);
    EXPECT_EQ(bytes.substr(22, 4), "TPF0");

    TCalSchedule back(nullptr);
    Add(back, 1999, 1, 1, "replaced");
    ReadBytesInto(back, bytes);
    EXPECT_EQ(back.Memo(), "家族の予定");
    ASSERT_EQ(back.ItemCount(), 2);
    const TCalScheduleItem* a = back.GetItem(0);
    EXPECT_EQ(a->Description(), "歯医者");
    EXPECT_EQ((std::vector<int>{a->Year(), a->Month(), a->Day(), a->HowToDisplay(), a->Icon()}),
              (std::vector<int>{2003, 5, 10, 3, 1203}));
    EXPECT_TRUE(a->AsHoliday());
    EXPECT_EQ(back.GetItem(1)->Description(), "");
    EXPECT_EQ(back.IndexOfDate(2003, 5, 11), 1);
    EXPECT_EQ(Written(back), bytes);
}

// Files from anyone: nothing but a schedule with items is created, the declared size is checked
// against the file, and a refused file leaves the schedule as it was.
TEST(ScheduleFile, RefusesWhatIsNotASchedule) {
    RegisterCalendarOnce();
    TCalSchedule good(nullptr);
    Add(good, 2003, 5, 10, "x");
    const std::string bytes = Written(good);
    const std::string stream = bytes.substr(22);

    auto calendar = std::make_unique<TLOCalendar>(nullptr);
    const std::string foreignRoot = StreamBytes(calendar.get());
    // A schedule whose child is a registered drawing-object class.
    const std::string foreignChild = HandStream("TCalSchedule", [](TWriter& w) {
        w.WriteListEnd(); // no properties
        w.WritePrefix(0, 0);
        w.WriteStr("TLOCalendar");
        w.WriteStr("");
        w.WriteListEnd();
        w.WriteListEnd();
    });
    // An item with an item inside it.
    const std::string nested = HandStream("TCalSchedule", [](TWriter& w) {
        w.WriteListEnd();
        w.WritePrefix(0, 0);
        w.WriteStr("TCalScheduleItem");
        w.WriteStr("");
        w.WriteListEnd();
        w.WritePrefix(0, 0);
        w.WriteStr("TCalScheduleItem");
        w.WriteStr("");
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    });
    std::string wrongName = bytes;
    wrongName[3] = 'X';
    const std::string cases[] = {
        "",
        bytes.substr(0, 10),
        Resource(stream, int64_t(stream.size()) + 1),  // the size runs past the file
        Resource(stream.substr(0, stream.size() - 3)), // truncated data
        wrongName,
        Resource(foreignRoot),
        // The hand streams end with the root's child list; their last byte closes it.
        Resource(foreignChild.substr(0, foreignChild.size() - 1)),
        Resource(nested.substr(0, nested.size() - 1)),
        Resource(std::string("TPF0") + std::string(200, '\x01')),
    };
    for (const std::string& c : cases) {
        TCalSchedule s(nullptr);
        Add(s, 2001, 1, 1, "kept");
        s.SetMemo("memo");
        EXPECT_THROW(ReadBytesInto(s, c), EScheduleFileError) << c.size();
        ASSERT_EQ(s.ItemCount(), 1);
        EXPECT_EQ(s.GetItem(0)->Description(), "kept");
        EXPECT_EQ(s.Memo(), "memo");
    }
    // The declared size may end before the file does: what follows is not read.
    TCalSchedule s(nullptr);
    ReadBytesInto(s, bytes + "trailing bytes");
    EXPECT_EQ(s.ItemCount(), 1);
}

TEST(CurrentSchedule, LoadsSavesAndKeepsADamagedFileAside) {
    TFrameScope scope;
    const std::string file = scope.Dir + "/prefs/マイスケジュール.sch";
    EXPECT_EQ(CurrentScheduleFileName(), file);

    // No file yet: nothing to load (and no previous version to take over), the schedule stays.
    TCalSchedule s(nullptr);
    Add(s, 2003, 5, 10, "mine");
    LoadCurrentSchedule(&s);
    EXPECT_EQ(s.ItemCount(), 1);
    EXPECT_FALSE(MigrateOldSchedule());

    SaveCurrentSchedule(&s); // makes the folder
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    // A read-only file still loads (it is opened for reading only).
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    TCalSchedule back(nullptr);
    LoadCurrentSchedule(&back);
    ASSERT_EQ(back.ItemCount(), 1);
    EXPECT_EQ(back.GetItem(0)->Description(), "mine");
    EXPECT_EQ(ReadSettingString(kSettingScheduleFileName, ""), kDefaultScheduleFileName);
    chmod(file.c_str(), 0644);

    // A save that cannot be written leaves the previous file whole.
    const std::string before = [&] {
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    chmod((scope.Dir + "/prefs").c_str(), 0555);
    Add(s, 2003, 5, 11, "more");
    if (::geteuid() != 0) EXPECT_THROW(SaveCurrentSchedule(&s), EFCreateError);
    chmod((scope.Dir + "/prefs").c_str(), 0755);
    {
        std::ifstream f(file, std::ios::binary);
        if (::geteuid() != 0) EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), before);
    }

    // A file that cannot be replaced (a folder stands in its place) fails the same way.
    WriteSettingString(kSettingScheduleFileName, "folder.sch");
    QDir().mkpath(QString::fromStdString(scope.Dir + "/prefs/folder.sch"));
    EXPECT_THROW(SaveCurrentSchedule(&s), EFCreateError);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(scope.Dir + "/prefs/folder.sch")).isDir());
    EXPECT_EQ(QDir(QString::fromStdString(scope.Dir + "/prefs")).entryList(QDir::Files).size(),
              1); // no temporary left
    WriteSettingString(kSettingScheduleFileName, kDefaultScheduleFileName);

    // A damaged file: the schedule is empty, the file kept aside, and the message names both.
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << "not a schedule";
    }
    TCalSchedule damaged(nullptr);
    Add(damaged, 2000, 1, 1, "old");
    try {
        LoadCurrentSchedule(&damaged);
        ADD_FAILURE() << "no error";
    } catch (const EScheduleFileError& e) {
        EXPECT_NE(e.Message().find(file), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(".damaged"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(damaged.ItemCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file + ".damaged")));

    // At start-up the same is reported in the message box and the program goes on.
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << "still not one";
    }
    std::vector<std::string> shown;
    scope.Frame.OnMessageBox = [&](const std::string& m, const std::vector<TBitBtnKind>&, int, int) {
        shown.push_back(m);
        return mrOk;
    };
    TCalSchedule startUp(nullptr);
    LoadCurrentScheduleAtStartUp(&startUp);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(startUp.ItemCount(), 0);

    // Another schedule file named by the setting.
    WriteSettingString(kSettingScheduleFileName, "仕事.sch");
    EXPECT_EQ(CurrentScheduleFileName(), scope.Dir + "/prefs/仕事.sch");
}
