/*
 * Converts Japanese UTF-8 text between character forms, and measures and cuts it by characters,
 * counting CP932 widths where a position or limit is in bytes. The conversions look characters up
 * in position-matched tables that are built on first use and then kept, so the pointers returned
 * by the lookups stay valid. StrHanToZen widens single-byte characters, while StrHiraToKata and
 * StrNumToKnj leave them alone; ASCII digits therefore become kanji only if StrHanToZen runs
 * first. The list functions apply the string conversions to each entry in place.
 */
#include "document/UStringUtil.h"

#include "platform/base/Codec.h"
#include "platform/streaming/Classes.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pemtrix {

namespace {

// The characters of UTF-8 text, each as its own string.
std::vector<std::string> SplitChars(std::string_view s) {
    std::vector<std::string> out;
    // Relies on Utf8CharLength giving at least 1 inside the text, since pos advances by nothing
    // else.
    for (size_t pos = 0; pos < s.size();) {
        const size_t n = Utf8CharLength(s, pos);
        out.emplace_back(s.substr(pos, n));
        pos += n;
    }
    return out;
}

// The is_transparent mark, together with std::equal_to<>, lets Find search with a string_view
// without building a std::string for each character.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A conversion table: entries (one character, or a character and its voicing mark) and their
// partners, matched by position.
struct TConvTable {
    std::vector<std::string> From;
    std::vector<std::string> To;
    // Each entry's first position: texts are converted character by character.
    std::unordered_map<std::string, size_t, TTextHash, std::equal_to<>> Index;

    // Only the from side is grouped by charsPerEntry; a partner is one character. With 2, "ｶﾞｷﾞ"
    // gives the entries "ｶﾞ" and "ｷﾞ" for "ガギ". An incomplete group at the end is dropped.
    TConvTable(std::string_view from, std::string_view to, int charsPerEntry) {
        const std::vector<std::string> chars = SplitChars(from);
        for (size_t i = 0; i + charsPerEntry <= chars.size(); i += charsPerEntry) {
            std::string e;
            for (int k = 0; k < charsPerEntry; ++k) e += chars[i + k];
            From.push_back(std::move(e));
        }
        To = SplitChars(to);
        // Entries without a partner are cut off, so that each position in Index is valid in To.
        if (To.size() < From.size()) From.resize(To.size());
        // emplace keeps the first position of a repeated entry: "ｶｶ" against "カヵ" converts ｶ to カ,
        // and the second pair has no effect.
        for (size_t i = 0; i < From.size(); ++i) Index.emplace(From[i], i);
    }
    // The partner of the first entry equal to c; null when there is none.
    const std::string* Find(std::string_view c) const {
        const auto it = Index.find(c);
        return it == Index.end() ? nullptr : &To[it->second];
    }
};

// A character in none of these tables, such as the space, passes through unchanged. The two
// voicing marks in the first table serve marks that join no preceding character.
const std::vector<TConvTable>& HanToZenTables() {
    static const std::vector<TConvTable> tables = {
        // ASCII symbols (0x22 quotation mark, 0x5C backslash, 0x60 grave, 0x7C bar), then the
        // half-width punctuation, the prolonged sound mark and the two voicing marks.
        TConvTable("!\"#$%&'()*+,-./:;<=>?@_^[\\]`{|}~｡｢｣､･ｰﾞﾟ",
                   "！”＃＄％＆’（）×＋，－．／：；＜＝＞？＠＿＾［￥］｀｛｜｝″。「」、・ー゛゜", 1),
        TConvTable("0123456789", "０１２３４５６７８９", 1),
        TConvTable("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz",
                   "ＡａＢｂＣｃＤｄＥｅＦｆＧｇＨｈＩｉＪｊＫｋＬｌＭｍＮｎＯｏＰｐＱｑＲｒＳｓＴｔＵｕＶｖ"
                   "ＷｗＸｘＹｙＺｚ",
                   1),
        TConvTable("ｱｧｲｨｳｩｴｪｵｫｶｶｷｸｹｹｺｻｼｽｾｿﾀﾁﾂｯﾃﾄﾅﾆﾇﾈﾉ",
                   "アァイィウゥエェオォカヵキクケヶコサシスセソタチツッテトナニヌネノ", 1),
        TConvTable("ﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔｬｬﾕｭｭﾖｮﾗﾘﾙﾚﾛﾜﾜｦﾝ", "ハヒフヘホマミムメモヤャヰユュヱヨョラリルレロワヮヲン",
                   1),
        TConvTable("ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ",
                   "ガギグゲゴザジズゼゾダヂヅデドバビブヴベボパピプペポ", 2),
    };
    return tables;
}

const std::vector<TConvTable>& HiraToKataTables() {
    static const std::vector<TConvTable> tables = {
        TConvTable("がぎぐげござじずぜぞだぢづでどばびぶぶべぼぱぴぷぺぽ",
                   "ガギグゲゴザジズゼゾダヂヅデドバビブヴベボパピプペポ", 1),
        TConvTable("あぁいぃうぅえぇおぉかかきくけけこさしすせそたちつってとなにぬねの",
                   "アァイィウゥエェオォカヵキクケヶコサシスセソタチツッテトナニヌネノ", 1),
        TConvTable("はひふへほまみむめもやゃゐゆゅゑよょらりるれろわゎをん",
                   "ハヒフヘホマミムメモヤャヰユュヱヨョラリルレロワヮヲン", 1),
    };
    return tables;
}

// The keys are full-width digits; an ASCII digit has no entry.
const TConvTable& KanjiDigitTable() {
    static const TConvTable table("０１２３４５６７８９", "〇一二三四五六七八九", 1);
    return table;
}

const std::string* FindIn(const std::vector<TConvTable>& tables, std::string_view c) {
    for (const TConvTable& t : tables)
        if (const std::string* to = t.Find(c)) return to;
    return nullptr;
}

constexpr std::string_view kVoicedMark = "ﾞ";
constexpr std::string_view kSemiVoicedMark = "ﾟ";

// BeginUpdate and EndUpdate stay paired when fn or the list throws; entries converted before the
// exception keep their new text. A null list is ignored.
template <class Fn> void ConvertList(TStrings* list, Fn fn) {
    if (!list) return;
    list->BeginUpdate();
    try {
        for (int i = 0; i < list->Count(); ++i) list->SetStrings(i, fn(list->Strings(i)));
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

} // namespace

// The width a character has in CP932, not its UTF-8 length: 2 for あ, which takes three bytes in
// UTF-8. Empty input counts as 1.
int CharByteLen(std::string_view utf8Char) {
    return !utf8Char.empty() && IsDoubleByteChar(utf8Char) ? 2 : 1;
}

bool StartsWithDBCS(std::string_view s) {
    return !s.empty() && IsDoubleByteChar(s);
}

int MbcsLength(std::string_view s) {
    return static_cast<int>(Utf8Length(s));
}

// A count below 1 is raised to 1, so a count of 0 on "abc" gives "a". Text shorter than count
// comes back whole, and empty text stays empty.
std::string MbcsLeft(std::string_view s, int count) {
    if (count < 1) count = 1;
    size_t pos = 0;
    for (int n = 0; n < count && pos < s.size(); ++n) pos += Utf8CharLength(s, pos);
    return std::string(s.substr(0, pos));
}

// The index is 1-based and counts characters: index 2, count 2 of "aあbc" gives "あb". An index past
// the end gives an empty string. Below 2 the call goes straight to MbcsLeft, without the byte
// limit applied further down.
std::string MbcsCopy(std::string_view s, int index, int count) {
    if (index < 2) return MbcsLeft(s, count);
    size_t pos = 0;
    for (int n = 1; n < index && pos < s.size(); ++n) pos += Utf8CharLength(s, pos);
    // Of the rest, at most 255 CP932 bytes (a character that starts inside the limit is whole).
    size_t end = pos;
    int bytes = 0;
    // For purely double-byte text, 127 characters make 254 bytes, so one more is taken and the
    // result has at most 128 characters, whatever count asks for.
    while (end < s.size() && bytes < 255) {
        const size_t n = Utf8CharLength(s, end);
        bytes += CharByteLen(s.substr(end, n));
        end += n;
    }
    return MbcsLeft(s.substr(pos, end - pos), count);
}

// The position is 1-based and counts CP932 bytes, so "b" in "aあb" is found at 4. Comparing only at
// character starts keeps a match from beginning inside a character. On failure or empty ch, pos is
// 0.
bool PosInCharTable(std::string_view ch, std::string_view table, int& pos) {
    pos = 0;
    if (ch.empty()) return false;
    int bytePos = 1;
    for (size_t i = 0; i < table.size();) {
        if (table.substr(i, ch.size()) == ch) {
            pos = bytePos;
            return true;
        }
        const size_t n = Utf8CharLength(table, i);
        bytePos += CharByteLen(table.substr(i, n));
        i += n;
    }
    return false;
}

std::string StrHanToZen(std::string_view s) {
    return StrHanToZenExcept(s, {});
}

// Only the first character of exempt counts; an empty exempt excludes nothing.
std::string StrHanToZenExcept(std::string_view s, std::string_view exempt) {
    const std::vector<std::string> chars = SplitChars(s);
    const std::string exemptChar = MbcsLeft(exempt, 1);
    const std::vector<TConvTable>& tables = HanToZenTables();
    std::string out;
    out.reserve(s.size() * 2);
    for (size_t n = 0; n < chars.size(); ++n) {
        const std::string& c = chars[n];
        if ((!exemptChar.empty() && c == exemptChar) || IsDoubleByteChar(c)) {
            out += c;
            continue;
        }
        // The pair has to be tried before the single character, or "ｶﾞ" would become "カ゛" instead
        // of "ガ". In "ｱﾞ" the pair has no entry, so the result is "ア゛".
        if (n + 1 < chars.size() && (chars[n + 1] == kVoicedMark || chars[n + 1] == kSemiVoicedMark)) {
            const std::string joined = c + chars[n + 1];
            // This pair needs its own case because no table has it as an entry: ヴ stands there
            // only against a repeated "ﾌﾞ", which already converts to ブ.
            if (joined == "ｳﾞ") {
                out += "ヴ";
                // Skips the mark, which is now part of the output; the loop's own increment passes
                // the base character.
                ++n;
                continue;
            }
            if (const std::string* to = FindIn(tables, joined)) {
                out += *to;
                ++n;
                continue;
            }
            // The mark does not join this character: the character is converted alone and the
            // mark is read again as a character of its own.
        }
        const std::string* to = FindIn(tables, c);
        out += to ? *to : c;
    }
    return out;
}

namespace {
// Replaces each double-byte character that the lookup knows; single-byte characters stay.
template <class Lookup> std::string MapDoubleByteChars(std::string_view s, Lookup lookup) {
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        const size_t n = Utf8CharLength(s, pos);
        const std::string_view c = s.substr(pos, n);
        pos += n;
        // The width test comes before the lookup, so half-width katakana and ASCII are copied
        // unchanged: StrNumToKnj turns "3３" into "3三".
        const std::string* to = IsDoubleByteChar(c) ? lookup(c) : nullptr;
        if (to)
            out += *to;
        else
            out += c;
    }
    return out;
}
} // namespace

std::string StrHiraToKata(std::string_view s) {
    return MapDoubleByteChars(s, [](std::string_view c) { return FindIn(HiraToKataTables(), c); });
}

std::string StrNumToKnj(std::string_view s) {
    return MapDoubleByteChars(s, [](std::string_view c) { return KanjiDigitTable().Find(c); });
}

void ListHanToZen(TStrings* list) {
    ConvertList(list, [](const std::string& s) { return StrHanToZen(s); });
}

void ListHanToZenExcept(TStrings* list, std::string_view exempt) {
    // The lambda holds only a view, which is enough because ConvertList finishes before this call
    // returns.
    ConvertList(list, [exempt](const std::string& s) { return StrHanToZenExcept(s, exempt); });
}

void ListNumToKnj(TStrings* list) {
    ConvertList(list, [](const std::string& s) { return StrNumToKnj(s); });
}

} // namespace pemtrix
