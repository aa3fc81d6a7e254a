// Schedules: the user's dated entries (a text, a mark, a stamp and whether the day counts as a
// holiday) that calendar blocks show on their days, the schedule file they are kept in (a component
// resource named "TCALSCHEDULE") and the current schedule named by the setting "ScheduleFileName".
//
// Schedule files come from anyone: reading creates nothing but one TCalSchedule with
// TCalScheduleItem children, checks the resource header against the file and never reads beyond
// the size it declares.
#pragma once
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <string>
#include <vector>

namespace pemtrix {

class TStream;

// A schedule file that cannot be read (damaged, not a schedule, unreadable).
PEMTRIX_EXCEPTION(EScheduleFileError, EReadError)

// The key of a date as lookups see it; they compare day numbers only.
struct TScheduleDateKey {
    int Year = 0, Month = 0, Day = 0;
    int DayNumber = 0;
    int DayOfWeek = 0;
    bool Holiday = false;
};
TScheduleDateKey MakeScheduleDateKey(int Year, int Month, int Day);

class TCalScheduleItem : public TComponent {
    PEMTRIX_CLASS(TCalScheduleItem, TComponent)
public:
    explicit TCalScheduleItem(TComponent* AOwner);

    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { FDescription = Value; }
    int Year() const { return FYear; }
    void SetYear(int Value);
    int Month() const { return FMonth; }
    void SetMonth(int Value);
    int Day() const { return FDay; }
    void SetDay(int Value);
    void SetDate(int AYear, int AMonth, int ADay);
    bool AsHoliday() const { return FAsHoliday; }
    void SetAsHoliday(bool Value) { FAsHoliday = Value; }
    // The schedule mark: an index into the schedule-style list, -1 for none.
    int HowToDisplay() const { return FHowToDisplay; }
    void SetHowToDisplay(int Value) { FHowToDisplay = Value; }
    // The stamp: genre x 100 + index into the stamp list, -1 for none.
    int Icon() const { return FIcon; }
    void SetIcon(int Value) { FIcon = Value; }

    int DayNumber() const { return FDayNumber; }
    // The item's day number minus the key's (negative: the item lies before the key).
    virtual int64_t CompareDate(const TScheduleDateKey& Key) const;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCalScheduleItem>& p);
    void UpdateDayNumber();

    std::string FDescription;
    int FYear = 0, FMonth = 0, FDay = 0;
    bool FAsHoliday = false;
    int FHowToDisplay = 0;
    int FIcon = 0;
    int FDayNumber = 0;
};

// References to items of a schedule (not owned).
class TCalScheduleList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TCalScheduleItem* GetItem(int i) const { return FItems.at(static_cast<size_t>(i)); }
    void Add(TCalScheduleItem* Item) { FItems.push_back(Item); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TCalScheduleItem*> FItems;
};

class TCalSchedule : public TComponent {
    PEMTRIX_CLASS(TCalSchedule, TComponent)
public:
    explicit TCalSchedule(TComponent* AOwner);

    const std::string& Memo() const { return FMemo; }
    void SetMemo(const std::string& Value) { FMemo = Value; }

    // The items are the schedule's owned components, in their order.
    int ItemCount() const { return ComponentCount(); }
    TCalScheduleItem* GetItem(int i) const;
    // The schedule becomes the item's owner (taking it from any other).
    void AddItem(TCalScheduleItem* Item);
    // Removes and frees item i.
    void DeleteItem(int i);
    // The first item on the date, or -1.
    int IndexOfDate(int Year, int Month, int Day);
    // Every item on the nearest day after (before) the date, in component order; the list is
    // emptied first.
    void FindNext(TCalScheduleList* List, int Year, int Month, int Day);
    void FindPrevious(TCalScheduleList* List, int Year, int Month, int Day);
    // Forgets the day flags (after items change outside AddItem and DeleteItem).
    void DropCache() { FCachedYear = -1; }

    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCalSchedule>& p);
    void BuildCache(int Year);
    // Direction 1: the items after the date; -1: before it.
    void FindNearest(TCalScheduleList* List, int Year, int Month, int Day, int Direction);
    void Flag(const TCalScheduleItem* Item);

    std::string FMemo;
    int FCachedYear = -1;
    bool FDayFlags[12][31] = {};
};

// Frees every item of the schedule.
void ClearSchedule(TCalSchedule* Schedule);

// The schedule file's resource: header (byte 0xFF, type 10, "TCALSCHEDULE", flags 0x1030, data
// size) and the component stream. Reading replaces the schedule's memo and items only when the
// whole resource has been read; anything else raises EScheduleFileError and leaves it as it was.
void ReadScheduleStream(TCalSchedule* Schedule, TStream* Stream);
void WriteScheduleStream(TCalSchedule* Schedule, TStream* Stream);

// The current schedule file: "$(ScheduleFilePath)" + the setting "ScheduleFileName".
std::string CurrentScheduleFileName();
// Reads the current schedule file into the schedule (opened for reading only). Without the file
// the previous version's schedule is looked for (MigrateOldSchedule) and the schedule is left
// alone. A damaged file is renamed aside (its name + ".damaged"), the schedule is left empty and
// EScheduleFileError says so.
void LoadCurrentSchedule(TCalSchedule* Schedule);
// LoadCurrentSchedule for the start of the program: a damaged file is reported through the
// message box and the program goes on with the empty schedule.
void LoadCurrentScheduleAtStartUp(TCalSchedule* Schedule);
// Writes the schedule beside the current file and renames it over, creating the folder first.
// Raises EFCreateError when the file cannot be written; the previous file is then unchanged.
void SaveCurrentSchedule(TCalSchedule* Schedule);
// The previous version kept its schedule where only its Windows installation could name it; on
// this system there is none to find. Answers whether one was taken over.
bool MigrateOldSchedule();

} // namespace pemtrix
