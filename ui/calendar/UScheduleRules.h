// The rules of the schedule editor and its file dialogs, without widgets: the date steps of the
// up-downs, stamp and mark codes, the working item's commit and the names of schedule files.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pemtrix {

class TCalSchedule;
class TCalScheduleItem;

struct TScheduleDate {
    int Year = 0, Month = 0, Day = 0;
    bool operator==(const TScheduleDate&) const = default;
};

constexpr int ScheduleFirstYear = 1990;
constexpr int ScheduleLastYear = 2150;

// The date a step of the day up-down asks for: within the month the step itself (none, so the
// box takes it), past the month's last day day 1 of the next month (January of the next year
// from December, not beyond 2150), below 1 the last day of the previous month (December of the
// previous year from January, not before 1990).
struct TStepResult {
    std::optional<TScheduleDate> Show; // the date to show in place of the box's step
    bool Refused = false;              // the box's own step is refused
};
TStepResult StepDay(const TScheduleDate& Date, int Steps);
// The month up-down: above 12 to January of the next year (below 2150 only), below 1 to December
// of the previous year (above 1990 only). The day keeps its value; the day check shortens it.
TStepResult StepMonth(const TScheduleDate& Date, int Steps);
// The day check: a day beyond the month's length becomes the month's last day.
TScheduleDate CheckedDay(const TScheduleDate& Date);

// Stamp codes: genres from 14 on are offered, by combo index (genre - 14).
constexpr int FirstOfferedStampGenre = 14;
constexpr int FirstOfferedMark = 20;
int StampCode(int ComboIndex, int Thumbnail);
int MarkCode(int Thumbnail);
// The combo index and thumbnail a stamp code preselects among GenreCount genres; none when the
// genre is not offered.
struct TStampSelection {
    int ComboIndex = -1;
    int Thumbnail = -1;
};
std::optional<TStampSelection> StampSelectionOf(int Code, int GenreCount);
// The thumbnail a mark code preselects; -1 when none.
int MarkSelectionOf(int Code);

// An item that holds nothing (no text, not a holiday, no mark, no stamp).
bool IsEmptyScheduleItem(const TCalScheduleItem& Item);
// Writes the working item into the schedule: the first item on its date takes its values in
// place (or is removed when the working item is empty); without one, a copy is added unless it is
// empty.
void CommitScheduleItem(TCalSchedule& Schedule, const TCalScheduleItem& Working);

// Schedule names. A name holding one of / \ < > * ? " | : ; is refused with this message.
extern const char* const ScheduleNameCharsMessage;
bool HasForbiddenScheduleNameChar(const std::string& Name);
// The file of a typed name: the name + ".sch", a typed ".sch" (any case) not doubled.
std::string ScheduleFileNameOf(const std::string& TypedName);
// The list entry of a file name: the name without its ".sch".
std::string ScheduleEntryOf(const std::string& FileName);
// An entry of the file list: the name shown and the file's real name ("*.sch" in any case).
struct TScheduleEntry {
    std::string Name;
    std::string FileName;
};
// The schedule files of Folder, sorted by name; none when the folder does not exist.
std::vector<TScheduleEntry> ListScheduleEntries(const std::string& Folder);
// Whether a typed name names the same file as an entry, ignoring case.
bool ScheduleNameTaken(const std::vector<TScheduleEntry>& Entries, const std::string& TypedName);

} // namespace pemtrix
