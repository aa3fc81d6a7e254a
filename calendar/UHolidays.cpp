/*
 * Turns the text of a holiday table into two lookups, from a date to a holiday number and from
 * that number to a name. LoadFromFile reads and decodes the bytes and passes them to LoadFromText,
 * which finds the two section headers, fills fNames from the comma lines and hands the semicolon
 * lines to ParseDefinition. That reads lists of years, months and days through a token reader into
 * flag sets and stores the number plus one in fDays for the matching dates, so that 0 can stand
 * for a day without a holiday. The two splitters at the top also serve the update descriptor.
 */
#include "calendar/UHolidays.h"

#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace pemtrix {

std::vector<std::string> SplitTableLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            // Skips the LF of a CR LF pair, which would otherwise add an empty line. Two breaks of
            // the same kind in a row do give an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> SplitTableFields(const std::string& s) {
    std::vector<std::string> fields;
    size_t p = 0;
    // Without a NUL byte, find returns npos, the largest size, and min falls back to the length of
    // the text.
    const size_t n = std::min(s.size(), s.find('\0'));
    auto blank = [&](size_t i) {
        return i < n && static_cast<unsigned char>(s[i]) >= 1 && static_cast<unsigned char>(s[i]) <= ' ';
    };
    while (blank(p)) ++p;
    while (p < n) {
        std::string field;
        // A quoted field may hold blanks and commas: "a ""b"", c" in quotes yields a "b", c as one
        // field. An unclosed quote runs to the end of the text.
        if (s[p] == '"') {
            ++p;
            while (p < n) {
                if (s[p] == '"') {
                    if (p + 1 < n && s[p + 1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += s[p++];
            }
        } else {
            // May come out empty: for ",x" the scan stops at once and the first field is "". The
            // comma is then consumed below, so the outer loop still moves on.
            const size_t start = p;
            while (p < n && (static_cast<unsigned char>(s[p]) > ' ') && s[p] != ',') ++p;
            field = s.substr(start, p - start);
        }
        fields.push_back(std::move(field));
        while (blank(p)) ++p;
        if (p < n && s[p] == ',') {
            do ++p;
            while (blank(p));
        }
    }
    return fields;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A plain decimal integer within 32 bits, else 0.
int TokenNumber(const std::string& token) {
    // Ten digits cannot overflow the 64-bit sum; a value such as 2147483648 is caught at the end
    // and gives 0.
    if (token.empty() || token.size() > 10) return 0;
    int64_t v = 0;
    for (char c : token) {
        if (!IsDigit(c)) return 0;
        v = v * 10 + (c - '0');
    }
    return v > INT32_MAX ? 0 : static_cast<int>(v);
}

// A name line's index field: an optionally signed decimal number, 0 when it is not one. Values
// beyond 32 bits are kept large so that the bounds check refuses them.
int64_t DecimalField(const std::string& s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return 0;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return 0;
        // Digits past this limit are checked but no longer added, so v cannot overflow and still
        // lies far above kMaxIndex.
        if (v < INT64_C(1) << 40) v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// The definition line's tokens, read one at a time; a token can be put back.
class TTokenReader {
public:
    // Keeps a reference to the line, which therefore has to outlive the reader.
    explicit TTokenReader(const std::string& line) : fLine(line) {}

    // The next token; empty at the end of the line.
    std::string Next() {
        fMark = fPos;
        SkipBlanks();
        const size_t n = fLine.size();
        if (fPos >= n) return {};
        const size_t start = fPos;
        const char c = fLine[fPos];
        if (c == '"' || c == '\'') {
            // The token keeps its quotes, so the parser never takes quoted digits for a number.
            // Without a closing quote it runs to the end of the line.
            const size_t close = fLine.find(c, fPos + 1);
            fPos = close == std::string::npos ? n : close + 1;
        } else if (c == '$' && fPos + 1 < n && IsHex(fLine[fPos + 1])) {
            ++fPos;
            while (fPos < n && IsHex(fLine[fPos])) ++fPos;
        } else if (IsDigit(c)) {
            while (fPos < n && IsDigit(fLine[fPos])) ++fPos;
            // The point is taken only when a digit follows: "1.5" is one token, while "1." gives
            // "1" and then ".". The exponent below follows the same rule.
            if (fPos + 1 < n && fLine[fPos] == '.' && IsDigit(fLine[fPos + 1])) {
                ++fPos;
                while (fPos < n && IsDigit(fLine[fPos])) ++fPos;
            }
            if (fPos < n && (fLine[fPos] == 'E' || fLine[fPos] == 'e')) {
                size_t q = fPos + 1;
                if (q < n && (fLine[q] == '+' || fLine[q] == '-')) ++q;
                if (q < n && IsDigit(fLine[q])) {
                    fPos = q;
                    while (fPos < n && IsDigit(fLine[fPos])) ++fPos;
                }
            }
        } else if (c == '<') {
            ++fPos;
            if (fPos < n && (fLine[fPos] == '>' || fLine[fPos] == '=')) ++fPos;
        } else if (c == '>') {
            ++fPos;
            if (fPos < n && fLine[fPos] == '=') ++fPos;
        } else if (IsIdentStart(c)) {
            while (fPos < n && (IsIdentStart(fLine[fPos]) || IsDigit(fLine[fPos]))) ++fPos;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            fPos += Utf8CharLength(fLine, fPos);
        } else {
            ++fPos;
        }
        return fLine.substr(start, fPos - start);
    }
    // Goes back to where the last Next began, blanks included. There is one mark, so only the
    // latest token can be put back.
    void PutBack() { fPos = fMark; }

private:
    static bool IsHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
    static bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    void SkipBlanks() {
        // compare accepts a position equal to the line's length, so the end of the line needs no
        // test of its own there.
        for (;;) {
            if (fPos < fLine.size() && static_cast<unsigned char>(fLine[fPos]) <= ' ') {
                ++fPos;
            } else if (fLine.compare(fPos, 3, "\xE3\x80\x80") == 0) { // full-width space
                fPos += 3;
            } else {
                return;
            }
        }
    }

    const std::string& fLine;
    size_t fPos = 0;
    size_t fMark = 0;
};

// The values of one field's list, as flags over lo..hi. Values outside lo..hi are never stored,
// so ranges are clipped to the bounds while they are read.
struct TValueSet {
    int lo, hi;
    std::vector<bool> has;
    TValueSet(int l, int h) : lo(l), hi(h), has(static_cast<size_t>(h - l + 1), false) {}
    void AddRange(int64_t from, int64_t to) {
        // Clipping before the loop keeps the index inside has and the loop short, even for a huge
        // upper bound. A reversed range such as 10-5 adds nothing.
        if (from < lo) from = lo;
        if (to > hi) to = hi;
        for (int64_t v = from; v <= to; ++v) has[static_cast<size_t>(v - lo)] = true;
    }
    bool Contains(int v) const { return v >= lo && v <= hi && has[static_cast<size_t>(v - lo)]; }
};

// Reads one item: "*", a number, or a range open at either end. For days 1..31, "-5" means 1..5,
// "20-" means 20..31 and "7" the 7th alone. Any other token is put back and adds no value, so an
// empty list matches no date.
void ReadItem(TTokenReader& r, TValueSet& set) {
    const std::string t = r.Next();
    if (t.empty()) return;
    if (t == "*") {
        set.AddRange(set.lo, set.hi);
    } else if (t == "-") {
        const std::string m = r.Next();
        if (!m.empty() && IsDigit(m[0])) {
            set.AddRange(set.lo, TokenNumber(m));
        } else {
            r.PutBack();
        }
    } else if (IsDigit(t[0])) {
        const int n = TokenNumber(t);
        const std::string dash = r.Next();
        if (dash == "-") {
            const std::string m = r.Next();
            if (!m.empty() && IsDigit(m[0])) {
                set.AddRange(n, TokenNumber(m));
            } else {
                r.PutBack();
                set.AddRange(n, set.hi);
            }
        } else {
            r.PutBack();
            set.AddRange(n, n);
        }
    } else {
        r.PutBack();
    }
}

void ReadList(TTokenReader& r, TValueSet& set) {
    ReadItem(r, set);
    for (;;) {
        // The token that ends the list is put back, because ParseDefinition expects to read the
        // semicolon itself. "1,3-5" sets 1, 3, 4 and 5.
        if (r.Next() != ",") {
            r.PutBack();
            return;
        }
        ReadItem(r, set);
    }
}

} // namespace

void THolidays::Clear() {
    fNames.clear();
    fDays.Clear();
    fDefinitions = 0;
}

void THolidays::LoadFromFile(const std::string& fileName) {
    Clear();
    std::ifstream f(fileName, std::ios::binary);
    if (!f) throw EFOpenError(Format("ファイル「%s」を開けません", fileName));
    std::string bytes;
    char buf[65536];
    // The last block is usually short, which makes read fail although bytes arrived; the gcount
    // test still appends them.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        bytes.append(buf, static_cast<size_t>(f.gcount()));
        // Checked after each block, so an oversized file is given up at most one buffer past the
        // limit.
        if (static_cast<int64_t>(bytes.size()) > kMaxFileSize)
            throw EReadError(Format("「%s」は祝日表として大きすぎます", fileName));
    }
    if (f.bad()) throw EReadError(Format("ファイル「%s」を読めません", fileName));
    LoadFromText(DecodeText(bytes));
}

void THolidays::LoadFromText(const std::string& text) {
    Clear();
    const std::vector<std::string> lines = SplitTableLines(text);
    std::optional<size_t> nameHeader, defHeader;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first header of each kind counts, and the sections may come in either order.
        if (!nameHeader && SameText(lines[i], "[HolidayName]")) nameHeader = i;
        if (!defHeader && SameText(lines[i], "[HolidayDef]")) defHeader = i;
    }
    // A missing section is not an error here: the list stays empty and DefinitionCount returns 0,
    // which IsUsableHolidayTable relies on.
    if (!nameHeader || !defHeader) return;

    try {
        // The section ends at the first line without a comma, so a blank line closes it.
        for (size_t i = *nameHeader + 1; i < lines.size() && lines[i].find(',') != std::string::npos; ++i) {
            const std::vector<std::string> fields = SplitTableFields(lines[i]);
            if (fields.size() < 2)
                throw EStringListError(Format("祝日表の %d 行目: 名前がありません", int(i + 1)));
            const int64_t index = DecimalField(fields[0]);
            if (index < 0 || index > kMaxIndex)
                throw EStringListError(Format("祝日表の %d 行目: 番号 %s が範囲 0..%d の外です", int(i + 1),
                                              fields[0], kMaxIndex));
            // Indexes may come in any order and with gaps: a first line with index 5 makes six
            // entries, of which 0 to 4 are empty names.
            if (static_cast<int>(fNames.size()) <= index) fNames.resize(static_cast<size_t>(index) + 1);
            fNames[static_cast<size_t>(index)] = fields[1];
        }
    } catch (...) {
        // Drops the names read before the bad line, so a failed load leaves no partial list.
        Clear();
        throw;
    }
    // Ends at the first line without a semicolon. A malformed line that has one is skipped and not
    // counted, and reading goes on.
    for (size_t i = *defHeader + 1; i < lines.size() && lines[i].find(';') != std::string::npos; ++i)
        if (ParseDefinition(lines[i])) ++fDefinitions;
}

// Reads "years;months;days;index" and ignores what follows the index. "2003-;11;3;5" marks 3
// November from 2003 to the last year with holiday 5, stored as 6. Nothing is written to fDays
// until the whole line has been accepted.
bool THolidays::ParseDefinition(const std::string& line) {
    TTokenReader r(line);
    TValueSet years(TYMDCacheData::kFirstYear, TYMDCacheData::kLastYear), months(1, 12), days(1, 31);
    ReadList(r, years);
    if (r.Next() != ";") return false;
    ReadList(r, months);
    if (r.Next() != ";") return false;
    ReadList(r, days);
    if (r.Next() != ";") return false;
    const std::string indexToken = r.Next();
    if (indexToken.empty() || !IsDigit(indexToken[0])) return false;
    const int index = TokenNumber(indexToken);
    if (index > kMaxIndex) return false;
    // The largest index, 9999, becomes 10000 and so fits 16 bits.
    const auto value = static_cast<uint16_t>(index + 1);
    for (int y = 1990; y <= 2150; ++y) {
        if (!years.Contains(y)) continue;
        for (int m = 1; m <= 12; ++m) {
            if (!months.Contains(m)) continue;
            // The length of the month is not checked here, so SetValue also receives dates such as
            // 31 April when the sets contain them.
            for (int d = 1; d <= 31; ++d)
                if (days.Contains(d)) fDays.SetValue(y, m, d, value);
        }
    }
    return true;
}

int THolidays::GetHolidayIndex(int year, int month, int day) const {
    // Undoes the shift by one: a stored 0 becomes -1, for which GetName returns an empty string.
    return static_cast<int>(fDays.GetValue(year, month, day)) - 1;
}

std::string THolidays::GetName(int index) const {
    if (index < 0 || index >= static_cast<int>(fNames.size())) return {};
    return fNames[static_cast<size_t>(index)];
}

} // namespace pemtrix
