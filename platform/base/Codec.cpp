/*
 * Converts text between UTF-8, UTF-16 and CP932, and decides whether a text file holds UTF-8 or
 * CP932. UTF-8 input is read through DecodeUtf8, which steps one byte past a fault, so the loops
 * here also end on malformed text. CP932 work runs on lookup tables that iconv fills once, on
 * first use, and that are only read afterwards. Strict and lossy encoding share one loop and
 * differ in which table entries they accept.
 */
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"

#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace pemtrix {

// ---- UTF-8 / UTF-16 -----------------------------------------------------------------------------

char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    // pos must be below s.size(): the first byte is read without a check.
    auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t b0 = at(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only start overlong forms and F5 upward lies beyond U+10FFFF, so they fall
    // to the last branch together with stray continuation bytes. min is the smallest value that
    // needs the chosen length.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacementChar;
    }
    if (pos + len > s.size()) {
        ++pos;
        return kReplacementChar;
    }
    for (int i = 1; i < len; ++i) {
        uint8_t b = at(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacementChar;
        }
        // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1, then 0x3042.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte cannot rule these out: E0 80 80 decodes to 0, below its min of 0x800, and F4
    // 90 80 80 decodes to 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += len;
    return cp;
}

size_t Utf8CharLength(std::string_view s, size_t pos) {
    size_t p = pos;
    DecodeUtf8(s, p);
    return p - pos;
}

void AppendUtf8(std::string& out, char32_t ch) {
    // Surrogates and values past the Unicode range have no UTF-8 form; replacing them keeps the
    // output valid.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacementChar;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        // U+3042 splits into the bit groups 3, 1 and 2, hence E3 81 82.
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

std::string Utf8FromCodePoint(char32_t ch) {
    std::string s;
    AppendUtf8(s, ch);
    return s;
}

namespace {
// True when the character at pos is a well-formed sequence (not a replacement for a bad byte).
bool DecodeChecked(std::string_view s, size_t& pos, char32_t& ch) {
    size_t start = pos;
    ch = DecodeUtf8(s, pos);
    if (ch != kReplacementChar) return true;
    // A literal U+FFFD is three bytes; a replacement for a bad byte consumed one.
    return pos - start == 3;
}
} // namespace

bool IsValidUtf8(std::string_view s) {
    size_t pos = 0;
    char32_t ch;
    while (pos < s.size()) {
        if (!DecodeChecked(s, pos, ch)) return false;
    }
    return true;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) DecodeUtf8(s, pos);
    return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8, int* replaced) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, and four bytes give
    // two.
    out.reserve(utf8.size());
    int bad = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t ch;
        if (!DecodeChecked(utf8, pos, ch)) ++bad;
        if (ch >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its top bits 0x3D make D83D and its low ten bits 0x200
            // make DE00.
            ch -= 0x10000;
            out += char16_t(0xD800 + (ch >> 10));
            out += char16_t(0xDC00 + (ch & 0x3FF));
        } else {
            out += char16_t(ch);
        }
    }
    if (replaced) *replaced = bad;
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16, int* replaced) {
    std::string out;
    out.reserve(utf16.size());
    int bad = 0;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate is taken as a pair when a low one follows directly. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200, which is U+1F600; a half without its partner falls to the next
        // branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementChar;
            ++bad;
        }
        AppendUtf8(out, c);
    }
    if (replaced) *replaced = bad;
    return out;
}

// ---- CP932 ---------------------------------------------------------------------------------------

namespace {

// iconv describes the code page once; conversions then run on the tables it filled, so they are
// fast and need no converter state shared between threads.
//
// iconv maps a few characters one way only (U+00A5 to the backslash byte, U+301C to the code of
// U+FF5E): those are held lossily, without kExact.
constexpr uint8_t kExact = 4;

struct Cp932Tables {
    std::vector<uint16_t> encBytes; // per BMP code point: the byte, or lead << 8 | trail
    std::vector<uint8_t> encInfo;   // per BMP code point: byte length (0: none) | kExact
    std::vector<char32_t> dec1;     // per single byte: its code point, 0 when unassigned
    std::vector<char32_t> dec2;     // per lead << 8 | trail: its code point, 0 when unassigned
};

// Converts one whole sequence; false when iconv refuses any of it.
bool ConvertAll(iconv_t cd, std::string_view in, std::string& out) {
    // Puts the converter back into its initial state, so a refused sequence leaves nothing behind
    // for the next call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char buf[16];
    out.clear();
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, size_t(op - buf));
        // A full buffer (E2BIG) just means another round. A positive result counts irreversible
        // conversions and passes as success, which lets one-way characters reach the tables.
        if (r == size_t(-1) && errno != E2BIG) return false;
    }
    return true;
}

// The single code point that CP932 bytes decode to, or 0.
char32_t DecodeOne(iconv_t cd, std::string_view bytes) {
    std::string utf8;
    if (!ConvertAll(cd, bytes, utf8) || utf8.empty()) return 0;
    size_t pos = 0;
    char32_t c = DecodeUtf8(utf8, pos);
    // Bytes that decode to more than one code point count as unassigned.
    return pos == utf8.size() ? c : 0;
}

const Cp932Tables& Tables() {
    static Cp932Tables t;
    static std::once_flag once;
    // If a converter cannot be opened, the exception leaves the flag unset and the next caller
    // tries again.
    std::call_once(once, [] {
        iconv_t toCp = iconv_open("CP932", "UTF-8");
        iconv_t fromCp = iconv_open("UTF-8", "CP932");
        if (toCp == iconv_t(-1) || fromCp == iconv_t(-1)) {
            if (toCp != iconv_t(-1)) iconv_close(toCp);
            if (fromCp != iconv_t(-1)) iconv_close(fromCp);
            throw EConvertError("The CP932 converter of the C library is not available");
        }
        t.encBytes.assign(0x10000, 0);
        t.encInfo.assign(0x10000, 0);
        t.dec1.assign(0x100, 0);
        t.dec2.assign(0x10000, 0);
        for (int b = 0; b < 0x100; ++b) {
            if (IsCp932LeadByte(uint8_t(b))) continue;
            t.dec1[b] = b < 0x80 ? char32_t(b) : DecodeOne(fromCp, std::string(1, char(b)));
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932LeadByte(uint8_t(lead))) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                char pair[2] = {char(lead), char(trail)};
                t.dec2[lead << 8 | trail] = DecodeOne(fromCp, std::string_view(pair, 2));
            }
        }
        std::string utf8, out;
        // Runs after both decode tables are filled, because back is looked up in them. U+3042
        // becomes 82 A0, stored as 0x82A0 with info 2 | kExact = 6, since dec2[0x82A0] leads back
        // to it.
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            utf8.clear();
            AppendUtf8(utf8, c);
            if (!ConvertAll(toCp, utf8, out) || out.empty() || out.size() > 2) continue;
            uint16_t bytes =
                out.size() == 1 ? uint8_t(out[0]) : uint16_t(uint8_t(out[0]) << 8 | uint8_t(out[1]));
            char32_t back = out.size() == 1 ? t.dec1[bytes] : t.dec2[bytes];
            t.encBytes[c] = bytes;
            t.encInfo[c] = uint8_t(out.size()) | (back == c ? kExact : 0);
        }
        iconv_close(toCp);
        iconv_close(fromCp);
    });
    return t;
}

// ASCII is answered without building the tables, and the test for 0x10000 keeps the index inside
// them.
uint8_t Cp932Info(char32_t ch) {
    if (ch < 0x80) return 1 | kExact;
    if (ch >= 0x10000) return 0;
    return Tables().encInfo[ch];
}

std::string HexCodePoint(char32_t ch) {
    return "U+" + IntToHex(uint32_t(ch), 4);
}

// Character by character, so that unmappable ones can be reported or replaced.
bool EncodeCp932(std::string_view utf8, std::string& out, bool lossy, int* replaced, std::string* error) {
    // A strict failure leaves out partly filled and replaced unwritten, so TryUtf8ToCp932 encodes
    // into a temporary to keep its promise.
    const Cp932Tables& t = Tables();
    out.clear();
    out.reserve(utf8.size());
    int bad = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t ch;
        bool wellFormed = DecodeChecked(utf8, pos, ch);
        if (wellFormed && ch < 0x80) {
            out += char(ch);
            continue;
        }
        uint8_t info = wellFormed ? Cp932Info(ch) : 0;
        // Lossy mode takes an entry that has a byte length; strict mode also wants the way back to
        // be exact. Info 0 fails both tests.
        bool usable = lossy ? (info & 3) != 0 : (info & kExact) != 0;
        if (usable) {
            // A usable character has a nonzero info, which Cp932Info gives only below 0x10000, so
            // the index is in range.
            uint16_t bytes = t.encBytes[ch];
            if ((info & 3) == 2) out += char(bytes >> 8);
            out += char(bytes & 0xFF);
            // Reached in lossy mode only: a one-way form counts as a replacement although no '?'
            // is written.
            if (!(info & kExact)) ++bad;
            continue;
        }
        if (!lossy) {
            if (error) {
                *error = wellFormed ? "The character " + HexCodePoint(ch) +
                                          " cannot be stored in the Japanese code page"
                                    : "The text is not valid UTF-8";
            }
            return false;
        }
        out += '?';
        ++bad;
    }
    if (replaced) *replaced = bad;
    return true;
}

} // namespace

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out, error;
    if (!EncodeCp932(utf8, out, false, nullptr, &error)) throw EConvertError(error);
    return out;
}

std::string Utf8ToCp932Lossy(std::string_view utf8, int* replaced) {
    std::string out;
    EncodeCp932(utf8, out, true, replaced, nullptr);
    return out;
}

bool TryUtf8ToCp932(std::string_view utf8, std::string& out) {
    std::string tmp;
    if (!EncodeCp932(utf8, tmp, false, nullptr, nullptr)) return false;
    out = std::move(tmp);
    return true;
}

std::string Cp932ToUtf8(std::string_view cp932, int* replaced) {
    const Cp932Tables& t = Tables();
    std::string out;
    out.reserve(cp932.size() * 3 / 2 + 1);
    int bad = 0;
    size_t i = 0;
    // A bad byte costs exactly itself: a lead byte whose trail does not make a character costs only
    // the lead.
    while (i < cp932.size()) {
        uint8_t b = uint8_t(cp932[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        char32_t c = 0;
        size_t len = 1;
        if (IsCp932LeadByte(b)) {
            // A lead byte at the very end of the text keeps c at 0 and is replaced like a bad one.
            if (i + 1 < cp932.size()) {
                c = t.dec2[b << 8 | uint8_t(cp932[i + 1])];
                len = 2;
            }
        } else {
            c = t.dec1[b];
        }
        if (c != 0) {
            AppendUtf8(out, c);
            i += len;
            continue;
        }
        // Stepping by one and not by len lets the byte after a bad lead be read again: 82 20 gives
        // U+FFFD and then a space.
        AppendUtf8(out, kReplacementChar);
        ++bad;
        ++i;
    }
    if (replaced) *replaced = bad;
    return out;
}

int Cp932CharLength(char32_t ch) {
    return Cp932Info(ch) & 3;
}

bool IsCp932Encodable(char32_t ch) {
    return (Cp932Info(ch) & kExact) != 0;
}

bool IsCp932Encodable(std::string_view utf8) {
    size_t pos = 0;
    char32_t ch;
    while (pos < utf8.size()) {
        // The same condition as in strict encoding, without building the text; empty text passes.
        if (!DecodeChecked(utf8, pos, ch) || !IsCp932Encodable(ch)) return false;
    }
    return true;
}

bool IsDoubleByteChar(char32_t ch) {
    // Testing against 1, not for 2, is what makes length 0 count as double.
    return Cp932CharLength(ch) != 1;
}

bool IsDoubleByteChar(std::string_view utf8Char) {
    if (utf8Char.empty()) return false;
    size_t pos = 0;
    return IsDoubleByteChar(DecodeUtf8(utf8Char, pos));
}

size_t Cp932Length(std::string_view utf8) {
    size_t n = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t ch;
        bool ok = DecodeChecked(utf8, pos, ch);
        // Agrees with EncodeCp932 in lossy mode: length 0 and a malformed byte each cost one '?'.
        n += ok && Cp932CharLength(ch) == 2 ? 2 : 1;
    }
    return n;
}

// ---- Text files ---------------------------------------------------------------------------------

std::string DecodeText(std::string_view bytes, bool* wasUtf8) {
    std::string_view body = bytes;
    bool bom = body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) body.remove_prefix(3);
    // ASCII-only and empty text are valid UTF-8 and so report true.
    if (IsValidUtf8(body)) {
        if (wasUtf8) *wasUtf8 = true;
        return std::string(body);
    }
    if (wasUtf8) *wasUtf8 = false;
    // When a BOM is followed by invalid UTF-8, its three bytes are decoded as CP932 along with the
    // rest.
    return Cp932ToUtf8(bytes);
}

std::string ReadTextFile(const std::string& path, bool* wasUtf8) {
    // Binary mode keeps line ends as they are stored.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw EFOpenError("Cannot open file \"" + path + "\"");
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) throw EFOpenError("Cannot read file \"" + path + "\"");
    return DecodeText(bytes, wasUtf8);
}

} // namespace pemtrix
