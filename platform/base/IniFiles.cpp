/*
 * Turns INI text into an ordered list of sections and answers lookups by scanning that list.
 * Loading from a path checks the file's kind and size, reads its bytes and passes them through
 * DecodeText to Parse; FromText hands its text to Parse directly. Parse appends to FSections in
 * text order, and the value readers go through FindEntry, which starts at FindSection, so that
 * order decides which duplicate wins.
 */
#include "platform/base/IniFiles.h"

#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace pemtrix {

TMemIniFile::TMemIniFile(const std::string& FileName) : FFileName(FileName) {
    struct stat St;
    if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
        throw EFOpenError("Cannot open file \"" + FileName + "\"");
    if (St.st_size > kMaxFileSize) throw EFOpenError("The file \"" + FileName + "\" is too large");
    std::ifstream F(FileName, std::ios::binary);
    if (!F) throw EFOpenError("Cannot open file \"" + FileName + "\"");
    // Read at most one byte beyond the limit, in case the file grew since it was measured.
    std::string Bytes;
    Bytes.resize(size_t(kMaxFileSize) + 1);
    F.read(Bytes.data(), std::streamsize(Bytes.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here; only
    // badbit means a real read error, and gcount gives the true length.
    if (F.bad()) throw EFOpenError("Cannot read file \"" + FileName + "\"");
    Bytes.resize(size_t(F.gcount()));
    if (int64_t(Bytes.size()) > kMaxFileSize) throw EFOpenError("The file \"" + FileName + "\" is too large");
    Parse(DecodeText(Bytes));
}

TMemIniFile TMemIniFile::FromText(std::string_view Utf8) {
    TMemIniFile Ini;
    Ini.Parse(Utf8);
    return Ini;
}

void TMemIniFile::Parse(std::string_view Text) {
    TSection* Current = nullptr;
    size_t Pos = 0;
    while (Pos <= Text.size()) {
        size_t End = Text.find_first_of("\r\n", Pos);
        if (End == std::string_view::npos) End = Text.size();
        const std::string Line = Trim(Text.substr(Pos, End - Pos));
        Pos = End + 1;
        // A CR LF pair ends one line; a lone CR or a lone LF ends a line as well.
        if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++Pos;
        if (Line.empty() || Line[0] == ';') continue;
        if (Line.front() == '[' && Line.back() == ']' && Line.size() >= 2) {
            FSections.push_back({Trim(std::string_view(Line).substr(1, Line.size() - 2)), {}});
            // The pointer stays valid while entries are added, because FSections grows only here
            // and Current is set again right after.
            Current = &FSections.back();
            continue;
        }
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Entries before the
        // first section header are dropped, as are lines without '='.
        const size_t Eq = Line.find('=');
        if (!Current || Eq == std::string::npos) continue;
        Current->Entries.push_back(
            {Trim(std::string_view(Line).substr(0, Eq)), Trim(std::string_view(Line).substr(Eq + 1))});
    }
}

const TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view Name) const {
    for (const TSection& S : FSections)
        if (SameText(S.Name, Name)) return &S;
    return nullptr;
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(std::string_view Section, std::string_view Key) const {
    const TSection* S = FindSection(Section);
    if (!S) return nullptr;
    // Only the first section of that name is searched: a key found solely in a later duplicate
    // section counts as missing.
    for (const TEntry& E : S->Entries)
        if (SameText(E.Key, Key)) return &E;
    return nullptr;
}

bool TMemIniFile::ValueExists(std::string_view Section, std::string_view Key) const {
    return FindEntry(Section, Key) != nullptr;
}

std::string TMemIniFile::ReadString(std::string_view Section, std::string_view Key,
                                    const std::string& Default) const {
    const TEntry* E = FindEntry(Section, Key);
    // An entry with an empty value counts as present: "Key=" yields an empty string, not Default.
    return E ? E->Value : Default;
}

int TMemIniFile::ReadInteger(std::string_view Section, std::string_view Key, int Default) const {
    const TEntry* E = FindEntry(Section, Key);
    return E ? StrToIntDef(E->Value, Default) : Default;
}

} // namespace pemtrix
