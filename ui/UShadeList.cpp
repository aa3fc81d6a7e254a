/*
 * Turns an ini catalogue into an ordered list of genres, each with a folder and its picture
 * entries. The constructor does all the parsing in one pass over the sections, splitting values at
 * commas and filtering the names; the other methods only look up the result.
 */
#include "ui/UShadeList.h"

#include "papers/UTemplateList.h"
#include "platform/base/IniFiles.h"

#include <algorithm>
#include <cctype>

namespace pemtrix {

namespace {

bool StartsWithNoCase(const std::string& S, const char* Prefix) {
    for (size_t i = 0; Prefix[i]; ++i)
        if (i >= S.size() || std::tolower(static_cast<unsigned char>(S[i])) !=
                                 std::tolower(static_cast<unsigned char>(Prefix[i])))
            return false;
    return true;
}

bool EqualsNoCase(const std::string& A, const char* B) {
    // A matching prefix of equal length is the whole string.
    return A.size() == std::char_traits<char>::length(B) && StartsWithNoCase(A, B);
}

// The items of a value split at commas, empty ones kept; none for an empty value.
std::vector<std::string> SplitAtCommas(const std::string& Value) {
    std::vector<std::string> items;
    if (Value.empty()) return items;
    size_t start = 0;
    for (;;) {
        const size_t comma = Value.find(',', start);
        // "a,,b" gives "a", "" and "b", and a trailing comma gives a last empty item. The empty
        // ones matter because an item's position decides which field it fills.
        items.push_back(Value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string Trimmed(const std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && S[b] == ' ') ++b;
    while (e > b && S[e - 1] == ' ') --e;
    return S.substr(b, e - b);
}

} // namespace

const std::string& TShadeFile::FileToUse(bool Shade) const {
    if (Shade && !Shaded.empty()) return Shaded;
    // An entry that has only a shaded name gives an empty string when Shade is false.
    return Plain.empty() ? Listed : Plain;
}

bool IsPlainFileName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..") return false;
    if (Name.find_first_of("\\/:") != std::string::npos) return false;
    // An embedded null would cut the name short in a C string call, so the name checked and the
    // name opened could differ.
    return std::none_of(Name.begin(), Name.end(), [](char c) { return c == '\0'; });
}

TShadeList::TShadeList(const TMemIniFile& Ini) {
    for (const TMemIniFile::TSection& s : Ini.Sections()) {
        TShadeInfo info;
        info.Caption = s.Name;
        for (const TMemIniFile::TEntry& e : s.Entries) {
            // The first value that passes wins: a refused one leaves the folder empty, so a later
            // key may still fill it.
            if (EqualsNoCase(e.Key, "Folder")) {
                // A folder that would leave the data roots is no folder.
                if (info.Folder.empty())
                    info.Folder = IsSafeDataPath(e.Value, false) ? e.Value : std::string();
                continue;
            }
            if (!StartsWithNoCase(e.Key, "File")) continue;
            const std::vector<std::string> items = SplitAtCommas(e.Value);
            if (items.empty()) continue;
            TShadeFile f;
            std::string* fields[3] = {&f.Listed, &f.Plain, &f.Shaded};
            // Items after the third are ignored, and a refused name empties only its own field:
            // "a.bmp,x/b.bmp,c.bmp" keeps the listed and shaded names.
            for (size_t i = 0; i < 3 && i < items.size(); ++i) {
                const std::string name = Trimmed(items[i]);
                if (IsPlainFileName(name)) *fields[i] = name;
            }
            if (f.Listed.empty() && f.Plain.empty() && f.Shaded.empty()) continue;
            info.Files.push_back(std::move(f));
        }
        // A section without usable files is still added, so genre indices match section order.
        FGenres.push_back(std::move(info));
    }
}

TShadeList TShadeList::FromFile(const std::string& FileName) {
    return TShadeList(TMemIniFile(FileName));
}

const TShadeInfo* TShadeList::GetInfo(int Index) const {
    // The pointer refers into the list and must not outlive it.
    return Index >= 0 && Index < GetCount() ? &FGenres[size_t(Index)] : nullptr;
}

std::vector<std::string> TShadeList::Captions() const {
    std::vector<std::string> out;
    for (const TShadeInfo& g : FGenres) out.push_back(g.Caption);
    return out;
}

} // namespace pemtrix
