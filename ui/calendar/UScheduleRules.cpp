/*
 * Answers date steps, converts stamp and mark codes, commits an edited item and handles schedule
 * file names. A step function returns an empty result when the box may take the step itself,
 * otherwise a refusal with or without a date to show. The name functions build on one suffix test,
 * so listed and typed names are compared in the same form, without ".sch".
 */
#include "ui/calendar/UScheduleRules.h"

#include "calendar/UCalSchedule.h"
#include "calendar/UYearMonthDay.h"

#include <QDir>
#include <QString>

#include <algorithm>

namespace pemtrix {

const char* const ScheduleNameCharsMessage = "スケジュール名に「/ \\ < > * ? \" | : ; 」の文字は使えません";

TStepResult StepDay(const TScheduleDate& Date, int Steps) {
    // The size of a step is lost when it leaves the month: day 30 of January plus 5 shows 1
    // February, not 4 February. At the first or last year the step is refused and Show stays
    // empty.
    const int target = Date.Day + Steps;
    const int length = CalDaysInMonth(Date.Year, Date.Month);
    if (target >= 1 && target <= length) return {};
    TStepResult r;
    r.Refused = true;
    if (target > length) {
        if (Date.Month < 12)
            r.Show = TScheduleDate{Date.Year, Date.Month + 1, 1};
        else if (Date.Year < ScheduleLastYear)
            r.Show = TScheduleDate{Date.Year + 1, 1, 1};
    } else {
        if (Date.Month > 1)
            r.Show = TScheduleDate{Date.Year, Date.Month - 1, CalDaysInMonth(Date.Year, Date.Month - 1)};
        else if (Date.Year > ScheduleFirstYear)
            r.Show = TScheduleDate{Date.Year - 1, 12, 31};
    }
    return r;
}

TStepResult StepMonth(const TScheduleDate& Date, int Steps) {
    const int target = Date.Month + Steps;
    // The day is not checked on this path: 31 January plus 1 returns an empty result, and
    // shortening the day is left to a call of CheckedDay.
    if (target >= 1 && target <= 12) return {};
    TStepResult r;
    r.Refused = true;
    if (target > 12 && Date.Year < ScheduleLastYear)
        r.Show = CheckedDay(TScheduleDate{Date.Year + 1, 1, Date.Day});
    else if (target < 1 && Date.Year > ScheduleFirstYear)
        r.Show = CheckedDay(TScheduleDate{Date.Year - 1, 12, Date.Day});
    return r;
}

TScheduleDate CheckedDay(const TScheduleDate& Date) {
    TScheduleDate d = Date;
    // Days below 1 are raised to 1 as well. The month must be a real one, since std::clamp needs a
    // length of at least 1.
    d.Day = std::clamp(d.Day, 1, CalDaysInMonth(d.Year, d.Month));
    return d;
}

int StampCode(int ComboIndex, int Thumbnail) {
    // Combo index 2 and thumbnail 7 give 1607. Thumbnail must stay below 100, or the code reads
    // back as a later genre.
    return (ComboIndex + FirstOfferedStampGenre) * 100 + Thumbnail;
}

int MarkCode(int Thumbnail) {
    return Thumbnail + FirstOfferedMark;
}

std::optional<TStampSelection> StampSelectionOf(int Code, int GenreCount) {
    if (Code < 0) return std::nullopt;
    const int genre = Code / 100;
    // GenreCount includes the genres that are not offered: 1607 is genre 16, so it needs a count
    // of at least 17.
    if (genre < FirstOfferedStampGenre || genre >= GenreCount) return std::nullopt;
    return TStampSelection{genre - FirstOfferedStampGenre, Code % 100};
}

int MarkSelectionOf(int Code) {
    return Code >= FirstOfferedMark ? Code - FirstOfferedMark : -1;
}

bool IsEmptyScheduleItem(const TCalScheduleItem& Item) {
    // -1 is the unset value of both codes; 0 counts as content.
    return Item.Description().empty() && !Item.AsHoliday() && Item.HowToDisplay() == -1 && Item.Icon() == -1;
}

void CommitScheduleItem(TCalSchedule& Schedule, const TCalScheduleItem& Working) {
    const int i = Schedule.IndexOfDate(Working.Year(), Working.Month(), Working.Day());
    const bool empty = IsEmptyScheduleItem(Working);
    if (i >= 0) {
        if (empty) {
            Schedule.DeleteItem(i);
        } else {
            // In place, so a second item on the same day keeps its place and its values.
            Schedule.GetItem(i)->Assign(const_cast<TCalScheduleItem*>(&Working));
            // The item changed without the schedule taking part, so what it has cached may no
            // longer match.
            Schedule.DropCache();
        }
        return;
    }
    if (empty) return;
    auto* copy = new TCalScheduleItem(nullptr);
    copy->Assign(const_cast<TCalScheduleItem*>(&Working));
    Schedule.AddItem(copy);
}

bool HasForbiddenScheduleNameChar(const std::string& Name) {
    return Name.find_first_of("/\\<>*?\"|:;") != std::string::npos;
}

namespace {
bool EndsWithSch(const QString& s) {
    return s.endsWith(QStringLiteral(".sch"), Qt::CaseInsensitive);
}
} // namespace

std::string ScheduleFileNameOf(const std::string& TypedName) {
    const QString name = QString::fromStdString(TypedName);
    return EndsWithSch(name) ? TypedName : TypedName + ".sch";
}

std::string ScheduleEntryOf(const std::string& FileName) {
    const QString name = QString::fromStdString(FileName);
    return EndsWithSch(name) ? name.chopped(4).toStdString() : FileName;
}

std::vector<TScheduleEntry> ListScheduleEntries(const std::string& Folder) {
    std::vector<TScheduleEntry> out;
    QDir dir(QString::fromStdString(Folder));
    // An empty path is tested separately because QDir would take it as the current directory.
    if (Folder.empty() || !dir.exists()) return out;
    // "*.sch" in any case; each entry keeps its file's real name.
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // A file named just ".sch" would give an entry without a name.
        if (!EndsWithSch(f) || f.size() <= 4) continue;
        out.push_back({f.chopped(4).toStdString(), f.toStdString()});
    }
    return out;
}

bool ScheduleNameTaken(const std::vector<TScheduleEntry>& Entries, const std::string& TypedName) {
    // Adding the suffix and taking it off again makes "Trip" and "trip.SCH" both match an entry
    // "Trip".
    const QString typed = QString::fromStdString(ScheduleEntryOf(ScheduleFileNameOf(TypedName)));
    return std::any_of(Entries.begin(), Entries.end(), [&](const TScheduleEntry& e) {
        return QString::fromStdString(e.Name).compare(typed, Qt::CaseInsensitive) == 0;
    });
}

} // namespace pemtrix
