// The catalogue of ready-made calendar documents ("Data\Wizard\Wizard.dat"), grouped by paper,
// its entry records, and the date and photo rules of the new-calendar wizard.
#pragma once
#include "platform/base/IniFiles.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

// One entry of the catalogue, and the wizard's record of the chosen calendar type.
struct TWizFileInfo {
    std::string FileName;               // full path of the calendar-type document
    std::string Caption;                // caption pattern with one integer
    std::vector<std::string> Templates; // paths from the entry's "Templates"
    int PhotoGroup = -1;                // photo set of the photo catalogue; -1: no photos
    std::string Photos;                 // up to twelve photo numbers
    bool Ver2Design = false;            // the paper section's Type is "Ver2"
    bool Ver2Photos = false;            // the photo catalogue's second index

    bool HasPhotoList() const { return !Photos.empty(); }
};

// The paper sections in the order of the type page's buttons.
struct TWizardPaper {
    const char* Section;
    bool Sample;
    const char* Caption;
};
const std::array<TWizardPaper, 14>& WizardPapers();

class TWizardInfo {
public:
    // Locates the catalogue without asking; a missing one leaves Opened false.
    explicit TWizardInfo(const std::string& FileName);
    // From a file already found (tests and tools).
    static std::unique_ptr<TWizardInfo> FromFile(const std::string& Path);

    std::string DefaultExt;    // always begins with "."
    std::string DefaultFolder; // of the selected section, relative to the catalogue's folder
    bool Opened = false;
    std::vector<std::string> Entries;
    std::string PaperType;

    // Selects a paper section: its DefaultFolder, Type and entry names in key order. The number
    // of entries; 0 when the catalogue is not open. Names and folders that would lead out of the
    // catalogue's folder are not taken.
    int SelectPaper(const std::string& Section);
    // A new record for Entries[Index]; none out of range.
    std::unique_ptr<TWizFileInfo> GetEntry(int Index) const;
    const std::string& Folder() const { return FFolder; }

private:
    TWizardInfo() = default;
    void Open(const std::string& Path);
    std::unique_ptr<TMemIniFile> FIni;
    std::string FFolder; // with a trailing "/"
};

// ---- rules of the wizard ----------------------------------------------------------------------

struct TWizardRules {
    // The month after Year/Month (December gives January of the next year).
    static void NextMonth(int& Year, int& Month);
    // Where the calendar of a document dated Year/Month starts: a month above 1 moves to January
    // of the next year.
    static void CalendarStart(int& Year, int& Month);
    // Month moved on by Count months, wrapping into the following years.
    static void StepMonths(int& Year, int& Month, int Count);
    // A month count a catalogue document may carry.
    static bool ValidMonthCount(int MonthCount) { return MonthCount >= 1 && MonthCount <= 12; }
    // The twelve numbers of a photo list split at blanks and commas; missing or unreadable ones
    // are 0, those beyond twelve are ignored.
    static std::array<int, 12> PhotoList(const std::string& Photos);
    // The photo number of a photo object: from the list by its sheet position when the entry has
    // one, else the calendar month.
    static int PhotoNumberFor(const TWizFileInfo& Entry, int MonthSlot, int MonthIndex);
    // The file of photo number N with month offset in a set of Count files: N + Offset mod 12, or
    // -1 when that falls outside the set (the photo stays empty).
    static int PhotoFileIndex(int Number, int Offset, int Count);
    // The sheet caption "%d月".
    static std::string MonthCaption(int Month);
};

} // namespace pemtrix
