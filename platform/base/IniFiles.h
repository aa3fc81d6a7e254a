// INI files read whole into memory, keeping what the file holds in its order: sections and the
// entries of each section in file order, duplicate sections and duplicate keys included. Lookups
// by name ignore ASCII case and find the first match. The text is UTF-8 or CP932 (DecodeText).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pemtrix {

class TMemIniFile {
public:
    struct TEntry {
        std::string Key, Value;
    };
    struct TSection {
        std::string Name;
        std::vector<TEntry> Entries;
    };

    // The largest file read; larger ones are refused.
    static constexpr int64_t kMaxFileSize = int64_t(4) << 20;

    // An empty file.
    TMemIniFile() = default;
    // Reads the file. Raises EFOpenError when it cannot be read or is larger than kMaxFileSize.
    explicit TMemIniFile(const std::string& FileName);
    // From text that is already UTF-8.
    static TMemIniFile FromText(std::string_view Utf8);

    const std::string& FileName() const { return FFileName; }
    const std::vector<TSection>& Sections() const { return FSections; }
    // The first section of that name; none when there is none.
    const TSection* FindSection(std::string_view Name) const;
    bool SectionExists(std::string_view Name) const { return FindSection(Name) != nullptr; }
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    // The value of the first entry of that key in the first section of that name.
    std::string ReadString(std::string_view Section, std::string_view Key, const std::string& Default) const;
    // The value as a decimal (or "$" hexadecimal) integer; Default when missing or not a number.
    int ReadInteger(std::string_view Section, std::string_view Key, int Default) const;

private:
    void Parse(std::string_view Utf8);
    const TEntry* FindEntry(std::string_view Section, std::string_view Key) const;

    std::string FFileName;
    std::vector<TSection> FSections;
};

} // namespace pemtrix
