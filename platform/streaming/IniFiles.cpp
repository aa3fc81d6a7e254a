/*
 * Parses INI text into an ordered list of sections with their lines and answers lookups from that
 * list. Each load replaces what was held before, so a pointer from FindSection must not be kept
 * across another load. Lookups by name scan from the front and stop at the first matching section,
 * so the keys of a later section with the same name are reached through Section(Index).
 */
#include "platform/streaming/IniFiles.h"

#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"

namespace pemtrix {

namespace {

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

} // namespace

TIniText::TIniText(const std::string& FileName) : FFileName(FileName) {
    LoadFromText(ReadTextFile(FileName));
}

void TIniText::LoadFromText(const std::string& Text) {
    FSections.clear();
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = Text.size();
        const std::string line = Trimmed(Text.substr(pos, end - pos));
        pos = end;
        // CR, LF and CR LF each end one line, so a CR LF pair adds no blank line.
        if (pos < Text.size() && Text[pos] == '\r') ++pos;
        if (pos < Text.size() && Text[pos] == '\n') ++pos;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Without a "]" the rest of the line is the name. Text after the "]" is dropped: "[ a
            // ] x" gives "a".
            const size_t close = line.find(']');
            FSections.push_back(
                {Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            continue;
        }
        if (FSections.empty()) continue;
        // The first "=" splits the line, so "k = a=b" gives key "k" and value "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            FSections.back().Lines.push_back({line, {}});
        else
            FSections.back().Lines.push_back({Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))});
    }
}

const TIniSection* TIniText::FindSection(const std::string& Name) const {
    for (const TIniSection& s : FSections)
        if (SameText(s.Name, Name)) return &s;
    return nullptr;
}

void TIniText::ReadSections(TStrings* List) const {
    for (const TIniSection& s : FSections) List->Add(s.Name);
}

void TIniText::ReadSection(const std::string& Section, TStrings* Keys) const {
    if (const TIniSection* s = FindSection(Section))
        for (const TIniLine& l : s->Lines) Keys->Add(l.Key);
}

std::string TIniText::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
    // A key that is present with an empty value answers "", not Default.
    if (const TIniSection* s = FindSection(Section))
        for (const TIniLine& l : s->Lines)
            if (SameText(l.Key, Key)) return l.Value;
    return Default;
}

} // namespace pemtrix
