// INI-style text (catalogues, ID lists) read into memory in file order: sections as they come,
// each with its lines as they come, repeated keys and repeated sections kept. Section names and
// keys are looked up without regard to case, the first match winning. The text is UTF-8 when it
// decodes as UTF-8 (a BOM is dropped), otherwise CP932.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace pemtrix {

class TStrings;

struct TIniLine {
    std::string Key;
    std::string Value;
};

struct TIniSection {
    std::string Name;
    std::vector<TIniLine> Lines;
};

class TIniText {
public:
    TIniText() = default;
    // Reads the file; EFOpenError when it cannot be read.
    explicit TIniText(const std::string& FileName);
    // Lines are "[section]", "key=value" (blanks around key and value dropped), comments starting
    // with ";" and blank lines; a line without "=" is a key with an empty value; lines before the
    // first section belong to none and are ignored.
    void LoadFromText(const std::string& Text);

    const std::string& FileName() const { return FFileName; }
    int SectionCount() const { return static_cast<int>(FSections.size()); }
    const TIniSection& Section(int Index) const { return FSections.at(size_t(Index)); }
    // The first section of that name; nullptr when there is none.
    const TIniSection* FindSection(const std::string& Name) const;
    bool SectionExists(const std::string& Name) const { return FindSection(Name) != nullptr; }
    // Appends the section names in file order.
    void ReadSections(TStrings* List) const;
    // Appends the keys of the first section of that name, in file order.
    void ReadSection(const std::string& Section, TStrings* Keys) const;
    // The value of the first line of Key in the first section of that name; Default when none.
    std::string ReadString(const std::string& Section, const std::string& Key,
                           const std::string& Default) const;

private:
    std::string FFileName;
    std::vector<TIniSection> FSections;
};

} // namespace pemtrix
