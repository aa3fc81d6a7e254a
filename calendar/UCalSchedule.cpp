/*
 * Keeps dated schedule entries, finds them by day and stores them in a file. The schedule owns its
 * items as components and holds day flags for one cached year, which let a lookup skip days
 * without entries. Changing the date of an item already in a schedule does not update those flags,
 * so DropCache must follow. Files are checked and read into a temporary schedule before the target
 * is changed, and are saved by way of memory and a replacing write.
 */
#include "calendar/UCalSchedule.h"

#include "calendar/UHolidays.h"
#include "calendar/UYearMonthDay.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "framework/UDataLocator.h"
#include "platform/streaming/ComponentStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>
#include <cstring>
#include <memory>

namespace pemtrix {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A schedule file larger than this is not read (a schedule of a hundred thousand entries is far
// below it).
constexpr int64_t kMaxScheduleFileSize = 16 * 1024 * 1024;

constexpr const char* kScheduleResName = "TCALSCHEDULE";

[[noreturn]] void NotASchedule() {
    throw EScheduleFileError("スケジュールファイルが壊れているか、スケジュールのデータではありません");
}

// One component of a schedule stream without creating anything: the header must name the
// expected class and carry no flags, the properties are skipped, and only a schedule may have
// children (items, which have none).
void ScanComponent(TReader& Reader, const char* ClassName, bool Root) {
    // The root's prefix has already been read by ScanSchedule; only children still have theirs
    // ahead.
    if (!Root) {
        TFilerFlags flags = 0;
        int childPos = 0;
        Reader.ReadPrefix(flags, childPos);
        if (flags != 0) NotASchedule();
    }
    if (!SameText(Reader.ReadStr(), ClassName)) NotASchedule();
    Reader.ReadStr(); // the component's name
    // Two lists follow each other in the stream, properties and then children, each closed by its
    // own end mark. Both marks must be consumed or the reader is out of step for the next
    // component.
    while (!Reader.EndOfList()) {
        Reader.ReadStr();
        Reader.SkipValue();
    }
    Reader.ReadListEnd();
    while (!Reader.EndOfList()) {
        // Refusing children of an item also limits the recursion to one level, however deeply a
        // file nests.
        if (!Root) NotASchedule();
        ScanComponent(Reader, "TCalScheduleItem", false);
    }
    Reader.ReadListEnd();
}

void ScanSchedule(const void* Data, int64_t Size) {
    TCustomMemoryStream m(Data, Size);
    TReader r(&m);
    r.ReadSignature();
    TFilerFlags flags = 0;
    int childPos = 0;
    r.ReadPrefix(flags, childPos);
    if (flags != 0) NotASchedule();
    ScanComponent(r, "TCalSchedule", true);
}

// The component data of the resource: the header checked (type, name, flags) and its size against
// what follows it.
std::string ReadScheduleResource(TStream* Stream) {
    // Counted from the current position, so the resource need not begin at the start of the
    // stream.
    const int64_t left = Stream->Size() - Stream->Position();
    if (left > kMaxScheduleFileSize) throw EScheduleFileError("スケジュールファイルが大きすぎます");
    std::string bytes(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
    if (Stream->Read(bytes.data(), left) != left) NotASchedule();
    const size_t nameLen = std::strlen(kScheduleResName);
    // 22 bytes with the twelve-letter name: three for the type, the name and its closing zero, two
    // for the flags and four for the size.
    const size_t headerLen = 3 + nameLen + 1 + 2 + 4;
    if (bytes.size() < headerLen || uint8_t(bytes[0]) != 0xFF || bytes[1] != 10 || bytes[2] != 0)
        NotASchedule();
    if (!SameText(bytes.substr(3, nameLen), kScheduleResName) || bytes[3 + nameLen] != 0) NotASchedule();
    const size_t at = 3 + nameLen + 1;
    if (uint8_t(bytes[at]) != 0x30 || uint8_t(bytes[at + 1]) != 0x10) NotASchedule();
    // Little-endian: the bytes 2C 01 00 00 give 300. Each byte goes through uint8_t first, as a
    // negative char would otherwise spread its sign over the higher bits.
    const uint32_t size = uint32_t(uint8_t(bytes[at + 2])) | uint32_t(uint8_t(bytes[at + 3])) << 8 |
                          uint32_t(uint8_t(bytes[at + 4])) << 16 | uint32_t(uint8_t(bytes[at + 5])) << 24;
    // The subtraction cannot wrap, because at least headerLen bytes were required above. Bytes
    // after the stated size are ignored.
    if (size > bytes.size() - headerLen) NotASchedule();
    return bytes.substr(headerLen, size);
}

} // namespace

// ---- date keys ----------------------------------------------------------------------------------

TScheduleDateKey MakeScheduleDateKey(int Year, int Month, int Day) {
    TScheduleDateKey k;
    k.Year = Year;
    k.Month = Month;
    k.Day = Day;
    k.DayNumber = DateToDayNumber(Year, Month, Day);
    k.DayOfWeek = CalDayOfWeek(Year, Month, Day);
    // HolidayOfDate gives a negative number for a day that is no holiday.
    k.Holiday = HolidayOfDate(Year, Month, Day) >= 0;
    return k;
}

// ---- TCalScheduleItem ---------------------------------------------------------------------------

TCalScheduleItem::TCalScheduleItem(TComponent* AOwner) : TComponent(AOwner) {
    // Makes the day number agree with the initial date even if no setter is ever called.
    UpdateDayNumber();
}

void TCalScheduleItem::DeclareProperties(TPropertyBuilder<TCalScheduleItem>& p) {
    p.Str("Description", &TCalScheduleItem::Description, &TCalScheduleItem::SetDescription);
    p.Int("Year", &TCalScheduleItem::Year, &TCalScheduleItem::SetYear);
    p.Int("Month", &TCalScheduleItem::Month, &TCalScheduleItem::SetMonth);
    p.Int("Day", &TCalScheduleItem::Day, &TCalScheduleItem::SetDay);
    p.Bool("AsHoliday", &TCalScheduleItem::AsHoliday, &TCalScheduleItem::SetAsHoliday);
    p.Int("HowToDisplay", &TCalScheduleItem::HowToDisplay, &TCalScheduleItem::SetHowToDisplay);
    p.Int("Icon", &TCalScheduleItem::Icon, &TCalScheduleItem::SetIcon);
}

void TCalScheduleItem::UpdateDayNumber() {
    // Derived from the three date fields and to be renewed after every change to them: IndexOfDate
    // and FindNearest compare this number, not year, month and day.
    FDayNumber = DateToDayNumber(FYear, FMonth, FDay);
}

void TCalScheduleItem::SetYear(int Value) {
    FYear = Value;
    UpdateDayNumber();
}

void TCalScheduleItem::SetMonth(int Value) {
    FMonth = Value;
    UpdateDayNumber();
}

void TCalScheduleItem::SetDay(int Value) {
    FDay = Value;
    UpdateDayNumber();
}

// Sets all three before computing. Going from 31 January to 28 February with the single setters
// could pass through 31 February.
void TCalScheduleItem::SetDate(int AYear, int AMonth, int ADay) {
    FYear = AYear;
    FMonth = AMonth;
    FDay = ADay;
    UpdateDayNumber();
}

int64_t TCalScheduleItem::CompareDate(const TScheduleDateKey& Key) const {
    // Positive when the item is later than the key. Widened before subtracting, so that extreme
    // day numbers cannot overflow.
    return int64_t(FDayNumber) - Key.DayNumber;
}

// Copies the entry's contents only; the destination keeps its owner, and with it its place in a
// schedule.
void TCalScheduleItem::AssignTo(TPersistent* Dest) {
    auto* d = dynamic_cast<TCalScheduleItem*>(Dest);
    if (!d) {
        TComponent::AssignTo(Dest);
        return;
    }
    d->SetDescription(FDescription);
    d->SetDate(FYear, FMonth, FDay);
    d->SetAsHoliday(FAsHoliday);
    d->SetHowToDisplay(FHowToDisplay);
    d->SetIcon(FIcon);
}

// ---- TCalSchedule -------------------------------------------------------------------------------

TCalSchedule::TCalSchedule(TComponent* AOwner) : TComponent(AOwner) {}

// The items are not properties: they are written as child components, which GetChildren supplies.
void TCalSchedule::DeclareProperties(TPropertyBuilder<TCalSchedule>& p) {
    p.Str("Memo", &TCalSchedule::Memo, &TCalSchedule::SetMemo);
}

TCalScheduleItem* TCalSchedule::GetItem(int i) const {
    // Null for a component that is not an item, which is why the loops test the result. The index
    // is the component index, the same one that IndexOfDate returns and DeleteItem takes.
    return dynamic_cast<TCalScheduleItem*>(Components(i));
}

void TCalSchedule::Flag(const TCalScheduleItem* Item) {
    // Items from files may hold any month and day; those outside the grid flag nothing.
    const int m = Item->Month(), d = Item->Day();
    // 5 March sets FDayFlags[2][4]. A flag says that the day has at least one item, not how many.
    if (m >= 1 && m <= 12 && d >= 1 && d <= 31) FDayFlags[m - 1][d - 1] = true;
}

// The schedule becomes the owner; an item belonging to another component is taken out of it first.
void TCalSchedule::AddItem(TCalScheduleItem* Item) {
    if (!Item) return;
    if (Item->Owner() != this) {
        if (Item->Owner()) Item->Owner()->RemoveComponent(Item);
        InsertComponent(Item);
    }
    // A new item can only add a flag, so the cache is extended here instead of being rebuilt.
    if (FCachedYear != -1 && Item->Year() == FCachedYear) Flag(Item);
}

void TCalSchedule::DeleteItem(int i) {
    TComponent* c = Components(i);
    RemoveComponent(c);
    delete c;
    // The day's flag cannot simply be cleared, as another item may fall on the same date.
    DropCache();
}

void TCalSchedule::BuildCache(int Year) {
    FCachedYear = Year;
    std::memset(FDayFlags, 0, sizeof FDayFlags);
    for (int i = 0; i < ComponentCount(); ++i)
        if (const TCalScheduleItem* item = GetItem(i); item && item->Year() == Year) Flag(item);
}

// Switches the cache to Year when needed, so lookups that alternate between years rebuild it each
// time. Of several items on one date the first in component order is returned; the index holds
// until items are added or removed.
int TCalSchedule::IndexOfDate(int Year, int Month, int Day) {
    // The year -1 is what "no year cached" is written as; it has no items worth a cache.
    if (Year != FCachedYear || Year == -1) BuildCache(Year);
    // The range tests must come before the flag, which would otherwise be read outside the array.
    if (Month < 1 || Month > 12 || Day < 1 || Day > 31 || !FDayFlags[Month - 1][Day - 1]) return -1;
    const int dn = DateToDayNumber(Year, Month, Day);
    for (int i = 0; i < ComponentCount(); ++i)
        if (const TCalScheduleItem* item = GetItem(i); item && item->DayNumber() == dn) return i;
    return -1;
}

// Direction is 1 for later and -1 for earlier dates, which makes d the distance in days on the
// wanted side. From day 100 forward, items on days 98, 103, 103 and 105 give -2, 3, 3 and 5: both
// items of day 103 are listed. The list stays empty when nothing lies on that side.
void TCalSchedule::FindNearest(TCalScheduleList* List, int Year, int Month, int Day, int Direction) {
    List->Clear();
    const TScheduleDateKey key = MakeScheduleDateKey(Year, Month, Day);
    int64_t best = INT64_MAX;
    for (int i = 0; i < ComponentCount(); ++i) {
        TCalScheduleItem* item = GetItem(i);
        if (!item) continue;
        const int64_t d = Direction * item->CompareDate(key);
        if (d <= 0 || d > best) continue; // the date itself is neither after nor before it
        // A nearer date makes everything collected so far obsolete; an equal distance is the same
        // date and is added.
        if (d < best) {
            List->Clear();
            best = d;
        }
        List->Add(item);
    }
}

void TCalSchedule::FindNext(TCalScheduleList* List, int Year, int Month, int Day) {
    FindNearest(List, Year, Month, Day, 1);
}

void TCalSchedule::FindPrevious(TCalScheduleList* List, int Year, int Month, int Day) {
    FindNearest(List, Year, Month, Day, -1);
}

void TCalSchedule::GetChildren(const TGetChildProc& Proc, TComponent* /*Root*/) {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
}

// Deletes the items but leaves the memo as it is. Pointers to the items are invalid afterwards.
void ClearSchedule(TCalSchedule* Schedule) {
    if (!Schedule) return;
    while (Schedule->ComponentCount() > 0) {
        TComponent* c = Schedule->Components(Schedule->ComponentCount() - 1);
        Schedule->RemoveComponent(c);
        delete c;
    }
    Schedule->DropCache();
}

// ---- schedule files -----------------------------------------------------------------------------

void ReadScheduleStream(TCalSchedule* Schedule, TStream* Stream) {
    const std::string data = ReadScheduleResource(Stream);
    TCalSchedule read(nullptr);
    try {
        // Scanned before any object is created, so that a stream with other classes or nesting is
        // refused first.
        ScanSchedule(data.data(), int64_t(data.size()));
        // The two classes are there for this read whatever the program has registered.
        TClassRegistration classes({TCalSchedule::StaticClass(), TCalScheduleItem::StaticClass()});
        TCustomMemoryStream m(data.data(), int64_t(data.size()));
        TReader r(&m);
        r.ReadRootComponent(&read);
    } catch (const EScheduleFileError&) {
        // Keeps the more exact message; other exceptions of the reader are turned into the general
        // one below.
        throw;
    } catch (const Exception&) {
        NotASchedule();
    }
    // From here on the stream has been read completely. Any failure above leaves Schedule with its
    // former contents.
    Schedule->SetMemo(read.Memo());
    ClearSchedule(Schedule);
    // Each item leaves the temporary schedule before it joins the new owner, so that it is not
    // destroyed along with the former. Taking the first one each time keeps the order of the file.
    while (read.ComponentCount() > 0) {
        TComponent* c = read.Components(0);
        read.RemoveComponent(c);
        Schedule->InsertComponent(c);
    }
    Schedule->DropCache();
}

void WriteScheduleStream(TCalSchedule* Schedule, TStream* Stream) {
    // The class name serves as the resource name; ReadScheduleResource compares it without regard
    // to case.
    WriteComponentRes(Stream, Schedule->ClassName(), Schedule);
}

// ---- the current schedule -----------------------------------------------------------------------

std::string CurrentScheduleFileName() {
    std::string name = ReadSettingString(kSettingScheduleFileName, kDefaultScheduleFileName);
    // The setting may exist and yet be empty, which the default passed to ReadSettingString does
    // not cover.
    if (name.empty()) name = kDefaultScheduleFileName;
    // No separator is inserted between the folder and the name.
    return DataPathToNative(ExpandMacros("$(ScheduleFilePath)") + name);
}

bool MigrateOldSchedule() {
    return false;
}

void LoadCurrentSchedule(TCalSchedule* Schedule) {
    const std::string path = CurrentScheduleFileName();
    if (!QFileInfo(Q(path)).isFile()) {
        MigrateOldSchedule();
        return;
    }
    // The default name is written to the settings only once a file of that name has been found.
    if (ReadSettingString(kSettingScheduleFileName, "").empty())
        WriteSettingString(kSettingScheduleFileName, kDefaultScheduleFileName);
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite);
    } catch (const Exception&) {
        // A file that cannot be opened is not moved aside: it may be sound and merely in use.
        throw EFOpenError(Format("スケジュールファイル「%s」を開けません", path));
    }
    try {
        // ReadScheduleStream would keep the old items on failure; clearing first makes the
        // schedule really empty, as the message below says.
        ClearSchedule(Schedule);
        ReadScheduleStream(Schedule, file.get());
    } catch (const EScheduleFileError& e) {
        // The file must be closed before it is renamed, since Windows refuses to rename one opened
        // this way.
        file.reset();
        // Kept aside, so that the next save does not write over what the user may still want.
        const QString aside = Q(path) + ".damaged";
        // QFile::rename does not overwrite, so an earlier copy has to go first; only the latest
        // damaged file is kept.
        QFile::remove(aside);
        const bool kept = QFile::rename(Q(path), aside);
        throw EScheduleFileError(
            Format("スケジュールファイル「%s」を読み込めませんでした（%s）。", path, e.Message()) +
            (kept ? Format("ファイルは「%s」として残し、空のスケジュールで始めます。", aside.toStdString())
                  : std::string("空のスケジュールで始めます。")));
    }
}

// A damaged file is only reported and the program goes on with an empty schedule. EFOpenError, for
// a file that cannot be opened, still reaches the caller.
void LoadCurrentScheduleAtStartUp(TCalSchedule* Schedule) {
    try {
        LoadCurrentSchedule(Schedule);
    } catch (const EScheduleFileError& e) {
        AppInform(e.Message());
    }
}

void SaveCurrentSchedule(TCalSchedule* Schedule) {
    const std::string path = CurrentScheduleFileName();
    const QString dir = QFileInfo(Q(path)).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(dir)) throw EFCreateError(Format("フォルダ「%s」を作れません", dir.toStdString()));
    // Written to memory first, so that an error while streaming happens before the file is
    // touched.
    TMemoryStream m;
    WriteScheduleStream(Schedule, &m);
    // QSaveFile writes to a temporary file and replaces the target in commit(); after a failed or
    // short write the previous schedule file remains.
    QSaveFile out(Q(path));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(static_cast<const char*>(m.Memory()), m.Size()) != m.Size() || !out.commit())
        throw EFCreateError(Format("スケジュールファイル「%s」を保存できません", path));
}

} // namespace pemtrix
