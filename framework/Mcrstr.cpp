#include "framework/Mcrstr.h"

#include "framework/Splittok.h"

#include <algorithm>

namespace pemtrix {

namespace {

bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The 1-based character (not byte) position of the byte at index i of UTF-8 text.
int CharPosition(const std::string& text, size_t i) {
    int pos = 0;
    for (size_t k = 0; k <= i && k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++pos;
    return pos;
}

// The first n characters of UTF-8 text.
std::string FirstChars(const std::string& text, size_t n) {
    size_t count = 0, i = 0;
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == n) break;
            ++count;
        }
    }
    return text.substr(0, i);
}

// The number goes into the pattern before the text, so that a "%d" in the text stays as it is.
std::string Fill(std::string pattern, const std::string& s, int d) {
    auto p = pattern.find("%d");
    if (p != std::string::npos) pattern.replace(p, 2, std::to_string(d));
    return FillPattern(std::move(pattern), s);
}

constexpr int kMaxDepth = 256;
constexpr const char* kCircular = "%s マクロが循環参照されています";
constexpr const char* kUndefined = "未定義の%sマクロが使用されています";
constexpr const char* kBadModifier = "未定義のフォーマット指定(%s)が使用されています";
constexpr const char* kEmptyReference = "%sの%d文字目から始まるマクロが間違っています";
constexpr const char* kUnclosed = "%sの%d文字目から始まるマクロが閉じていません";

} // namespace

std::string FillPattern(std::string pattern, const std::string& arg) {
    auto p = pattern.find("%s");
    if (p != std::string::npos) pattern.replace(p, 2, arg);
    return pattern;
}

TMacroString::TMacroString() = default;

std::string TMacroString::MacroValue(const std::string& name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = Strings(i);
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (SameTextAscii(line.substr(0, eq), name)) return line.substr(eq + 1);
    }
    return {};
}

std::string TMacroString::Expand(const std::string& text) {
    std::string result;
    int depth = 0;
    size_t start = 0; // byte index of the "(" of the open reference + 1; 0 = none open
    for (size_t i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && text[i] == '$' && text[i + 1] == '(') {
            ++depth;
            if (start == 0) start = i + 2;
        }
        if (start == 0) {
            result += text[i];
        } else if (text[i] == ')') {
            --depth;
            if (depth == 0) {
                size_t open = start - 1; // index of "("
                if (i - open <= 1) throw EMacroString(Fill(kEmptyReference, text, CharPosition(text, open)));
                result += ExpandName(text.substr(open + 1, i - open - 1));
                start = 0;
            }
        }
    }
    if (start != 0) throw EMacroString(Fill(kUnclosed, text, CharPosition(text, start - 1)));
    if (FStripQuotes) result = pemtrix::StripQuotes(result);
    return result;
}

std::string TMacroString::ExpandName(const std::string& reference) {
    // References nested deeper than any real table needs (through values or within the text)
    // are treated as a loop, so that hostile text cannot exhaust the stack.
    struct TDepth {
        int& d;
        explicit TDepth(int& v) : d(v) { ++d; }
        ~TDepth() { --d; }
    } depth(FDepth);
    if (FDepth > kMaxDepth) throw EMacroString(FillPattern(kCircular, FirstChars(reference, 64)));
    std::string name = Expand(reference);
    std::string modifier;
    auto colon = name.find(':');
    if (colon != std::string::npos) {
        modifier = FirstChars(name.substr(colon + 1), 255);
        name.erase(colon);
    }
    for (const auto& n : InProgress)
        if (SameTextAscii(n, name)) throw EMacroString(FillPattern(kCircular, name));
    const bool optional = SameTextAscii(modifier, "unessential") || SameTextAscii(modifier, "inessential");

    InProgress.push_back(name);
    std::string value;
    try {
        value = MacroValue(name);
        if (value.empty() && !optional) throw EMacroString(FillPattern(kUndefined, name));
        value = Expand(value);
    } catch (...) {
        InProgress.pop_back();
        throw;
    }
    InProgress.pop_back();

    if (FStripQuotes) value = pemtrix::StripQuotes(value);
    if (modifier.empty() || optional) return value;
    if (SameTextAscii(modifier, "Drive")) return FirstChars(value, 1);
    // Linux paths have no short form: the path stands as it is.
    if (SameTextAscii(modifier, "shortPath")) return value;
    throw EMacroString(FillPattern(kBadModifier, modifier));
}

} // namespace pemtrix
