// The holiday list: for every day of 1990..2150 whether it is a public holiday and which one, read
// from the holiday table text ("[HolidayName]" and "[HolidayDef]" sections).
#pragma once

#include "calendar/UYearMonthDay.h"

#include <string>
#include <vector>

namespace pemtrix {

// Lines as a string list reads them: broken at CR LF, LF or CR; a final break adds no line.
std::vector<std::string> SplitTableLines(const std::string& text);
// Fields of comma text: separated by commas and, outside double quotes, by characters up to the
// space; a doubled quote inside quotes is one quote. A comma at the end of the text opens no
// field, so "1," has no second field. A NUL byte ends the text, as it ends the string that the
// class library parses.
std::vector<std::string> SplitTableFields(const std::string& text);

class THolidays {
public:
    // Name indexes above this are refused (a name line) or ignored (a definition).
    static constexpr int kMaxIndex = 9999;
    // Larger files are refused without being read.
    static constexpr int64_t kMaxFileSize = 4 * 1024 * 1024;

    THolidays() = default;

    // Replaces the whole content by the file's. Raises EFOpenError when the file cannot be read,
    // EStringListError for a name line without a name or with an index out of bounds; the list is
    // empty after a failure.
    void LoadFromFile(const std::string& fileName);
    // The same from text already read (UTF-8).
    void LoadFromText(const std::string& text);

    int GetHolidayIndex(int year, int month, int day) const;
    std::string GetName(int index) const;
    int NameCount() const { return static_cast<int>(fNames.size()); }
    // Definition lines of the last load that were well formed (both sections were found).
    int DefinitionCount() const { return fDefinitions; }

private:
    void Clear();
    bool ParseDefinition(const std::string& line);

    std::vector<std::string> fNames;
    TYMDCacheData fDays;
    int fDefinitions = 0;
};

} // namespace pemtrix
