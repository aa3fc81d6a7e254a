/*
 * Formats and parses numbers, fills format templates, edits UTF-8 strings and handles file names.
 * Floating-point output has one path: FloatToDecimal reduces the value to rounded decimal digits,
 * and the layout helpers print them as general, exponent or fixed text. FormatV walks its template
 * and hands the arguments to the same number and string functions. Parsing rests on Try functions
 * that report failure, which the raising and Def forms wrap. Positions in strings are 1-based and
 * count characters, except in the Bytes functions; a search returns 0 when nothing is found.
 */
#include "platform/base/SysUtils.h"
#include "platform/base/Codec.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pemtrix {

void Abort() {
    throw EAbort();
}

// ---- Float formatting ---------------------------------------------------------------------------

namespace {

// value = 0.Digits x 10^Exponent; Digits has no trailing zeros; zero has no digits.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    std::string Digits;
};

// Takes the value to 18 significant digits, then rounds half up to at most `precision`
// significant digits and `decimals` digits after the point.
TFloatRec FloatToDecimal(double value, int precision, int decimals) {
    TFloatRec r;
    r.Negative = std::signbit(value);
    double a = std::fabs(value);
    if (a == 0) {
        r.Negative = false;
        return r;
    }
    char buf[40];
    // One digit, the point and 17 more digits; the two copies below skip the point.
    std::snprintf(buf, sizeof buf, "%.17e", a);
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 17);
    // One is added because the digits are read as 0.Digits: 1234.5 prints as 1.2345e+03 and gets
    // exponent 4.
    int exp10 = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    // The number of digits to keep, whichever limit is tighter. 1234.5 with 0 decimals keeps 4
    // digits, and the fifth, '5', rounds it up to 1235.
    int keep = std::min<int64_t>(precision, int64_t(exp10) + decimals);
    // The value is below a tenth of the last place wanted, such as 0.05 with 0 decimals, and
    // becomes zero. A keep of 0 still goes on, since 0.5 must round up to 1.
    if (keep < 0) {
        r.Negative = false;
        return r;
    }
    if (keep < int(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // All kept digits were nines, or none were kept, so the carry makes a new leading
                // digit: 9.96 with 1 decimal has "99" kept, turns into "100" and its exponent goes
                // from 1 to 2, giving 10.
                digits.insert(digits.begin(), '1');
                ++exp10;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) {
        // A value rounded to zero loses its sign, so "-0.00" is not printed.
        r.Negative = false;
        return r;
    }
    r.Digits = digits;
    r.Exponent = exp10;
    return r;
}

// Gives '0' outside the stored digits on either side. That restores the stripped trailing zeros
// and also supplies the zeros between the point and the first digit, where the index is negative.
char DigitAt(const TFloatRec& r, int i) {
    return i >= 0 && i < int(r.Digits.size()) ? r.Digits[i] : '0';
}

// The digits are zero-padded to minDigits: 5 with a minimum of 3 and a plus sign gives "E+005".
std::string ExponentPart(int e, int minDigits, bool plusSign) {
    std::string s = "E";
    if (e < 0)
        s += '-';
    else if (plusSign)
        s += '+';
    std::string d = std::to_string(std::abs(e));
    if (int(d.size()) < minDigits) s.append(minDigits - d.size(), '0');
    return s + d;
}

// Integer part and `decimals` fraction digits of a fixed-point number.
std::string FixedDigits(const TFloatRec& r, int decimals, bool thousands) {
    std::string ip;
    if (r.Exponent <= 0) {
        ip = "0";
    } else {
        for (int i = 0; i < r.Exponent; ++i) ip += DigitAt(r, i);
    }
    if (thousands) {
        std::string t;
        int n = int(ip.size());
        for (int i = 0; i < n; ++i) {
            // A comma goes in wherever the digits left are a multiple of three: for 1234567 that
            // is before indexes 1 and 4, giving 1,234,567.
            if (i > 0 && (n - i) % 3 == 0) t += ',';
            t += ip[i];
        }
        ip = t;
    }
    if (decimals > 0) {
        ip += '.';
        // With 0.0012 the digits are "12" and the exponent is -2, so the indexes run -2, -1, 0, 1
        // and give 0, 0, 1, 2.
        for (int i = 0; i < decimals; ++i) ip += DigitAt(r, r.Exponent + i);
    }
    return ip;
}

std::string FormatGeneral(const TFloatRec& r, int precision, int expDigits) {
    if (r.Digits.empty()) return "0";
    std::string s = r.Negative ? "-" : "";
    int n = int(r.Digits.size());
    // Switches to scientific form outside the plain range. 0.0001 has exponent -3 and stays plain,
    // while 0.00001 has -4 and prints as 1E-5; at precision 15, 1E15 has exponent 16 and is
    // scientific too.
    if (r.Exponent > precision || r.Exponent < -3) {
        s += r.Digits[0];
        if (n > 1) s += "." + r.Digits.substr(1);
        return s + ExponentPart(r.Exponent - 1, expDigits, false);
    }
    if (r.Exponent <= 0) {
        s += "0." + std::string(-r.Exponent, '0') + r.Digits;
    } else {
        for (int i = 0; i < r.Exponent; ++i) s += DigitAt(r, i);
        if (n > r.Exponent) s += "." + r.Digits.substr(r.Exponent);
    }
    return s;
}

const char* kCurrencyString = "\xC2\xA5"; // the yen sign

} // namespace

// Precision limits the significant digits. The digits argument means decimals for the fixed,
// number and currency forms, but the least number of exponent digits for the general and exponent
// forms.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    precision = std::clamp(precision, 1, 18);
    switch (format) {
    case ffGeneral: {
        // 9999 decimals is more than a double can use, so precision alone decides the rounding.
        TFloatRec r = FloatToDecimal(value, precision, 9999);
        return FormatGeneral(r, precision, std::clamp(digits, 0, 4));
    }
    case ffExponent: {
        TFloatRec r = FloatToDecimal(value, precision, 9999);
        std::string s = r.Negative ? "-" : "";
        s += DigitAt(r, 0);
        if (precision > 1) {
            s += '.';
            for (int i = 1; i < precision; ++i) s += DigitAt(r, i);
        }
        return s + ExponentPart(r.Digits.empty() ? 0 : r.Exponent - 1, std::clamp(digits, 0, 4), true);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        digits = std::clamp(digits, 0, 18);
        TFloatRec r = FloatToDecimal(value, precision, digits);
        // The integer part has more digits than the precision can vouch for, so the value is
        // rounded again without the decimals limit and printed in general form. With precision 18,
        // 1E18 has exponent 19 and takes this way.
        if (r.Exponent > precision)
            return FormatGeneral(FloatToDecimal(value, precision, 9999), precision, 0);
        std::string body = FixedDigits(r, digits, format != ffFixed);
        if (format == ffCurrency) body = kCurrencyString + body;
        // The sign goes before the currency mark, not between it and the number.
        return r.Negative ? "-" + body : body;
    }
    }
    return {};
}

std::string FloatToStr(double value) {
    // Fifteen digits hide the binary rounding noise of a double: 0.1 + 0.2 prints as 0.3.
    return FloatToStrF(value, ffGeneral, 15, 0);
}

// ---- Format -------------------------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidFormat(std::string_view format) {
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

[[noreturn]] void ArgumentMissing(std::string_view format) {
    throw EConvertError("No argument for format '" + std::string(format) + "'");
}

// Width counts characters as Utf8Length sees them, not bytes, so multi-byte text still lines up.
// Longer text is never cut.
std::string PadToWidth(std::string s, int width, bool left) {
    int len = int(Utf8Length(s));
    if (len >= width) return s;
    std::string pad(width - len, ' ');
    return left ? s + pad : pad + s;
}

std::string ZeroPadDigits(std::string digits, int precision) {
    // A precision of -1, meaning none was given, falls through unchanged because of the signed
    // comparison.
    if (int(digits.size()) < precision) digits.insert(0, precision - digits.size(), '0');
    return digits;
}

} // namespace

// A placeholder is read as %[index:][-][width][.precision]type. The cursor i and argIndex are
// shared with the two lambdas, so parts must be read in exactly this order; "*" takes its argument
// at the moment it is met, before the value being formatted.
std::string FormatV(std::string_view format, const std::vector<TVarRec>& args) {
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    const size_t n = format.size();
    auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= args.size()) ArgumentMissing(format);
        return args[argIndex++];
    };
    // A number, "*" (an integer argument), or nothing (-1).
    auto number = [&]() -> int64_t {
        if (i < n && format[i] == '*') {
            ++i;
            const TVarRec& a = nextArg();
            if (!a.IsInteger()) InvalidFormat(format);
            return a.AsInt();
        }
        if (i >= n || format[i] < '0' || format[i] > '9') return -1;
        int64_t v = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            // Capping at each step keeps a long run of digits from overflowing and limits the
            // padding it can ask for.
            v = std::min<int64_t>(v * 10 + (format[i] - '0'), 1 << 20);
            ++i;
        }
        return v;
    };
    while (i < n) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // This number may be an index or a width, and only a following ':' tells which. In "%2:5d"
        // the 2 is the index and the 5 is read later as the width; in "%5d" the 5 is kept as the
        // width.
        int64_t num = number();
        if (i < n && format[i] == ':') {
            ++i;
            if (num < 0) num = 0;
            // The index stays in effect for what follows: in "%1:s %s" the second placeholder
            // takes argument 2. An index past the end is caught by nextArg.
            argIndex = size_t(num);
            num = -1;
        }
        bool left = false;
        if (i < n && format[i] == '-') {
            left = true;
            ++i;
        }
        int64_t width = num >= 0 ? num : number();
        if (width < 0) width = 0;
        // A literal is already capped, but a width from a "*" argument is not; the same holds for
        // the precision below.
        width = std::min<int64_t>(width, 1 << 20);
        // -1 stands for no precision, which is not the same as 0: "%s" prints the whole text and
        // "%.0s" prints nothing.
        int64_t prec = -1;
        if (i < n && format[i] == '.') {
            ++i;
            prec = number();
            if (prec < 0) prec = 0;
            prec = std::min<int64_t>(prec, 1 << 20);
        }
        if (i >= n) InvalidFormat(format);
        // Type letters work in either case, but "%x" and "%X" both print upper-case digits.
        char type = char(std::tolower(static_cast<unsigned char>(format[i])));
        ++i;
        const TVarRec& a = nextArg();
        std::string text;
        switch (type) {
        case 'd': {
            if (!a.IsInteger()) InvalidFormat(format);
            int64_t v = a.AsInt();
            std::string digits;
            // AsInt hands back a signed number, so an unsigned 64-bit argument is cast back before
            // printing. For the rest, subtracting in unsigned arithmetic gives the magnitude of
            // even the lowest int64_t without overflow.
            if (a.GetKind() == TVarRec::Kind::UInt64)
                digits = std::to_string(uint64_t(v));
            else
                digits = std::to_string(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v));
            digits = ZeroPadDigits(digits, int(prec));
            // The sign is added after the zero padding, so "%.3d" of -5 gives "-005".
            text = (v < 0 && a.GetKind() != TVarRec::Kind::UInt64) ? "-" + digits : digits;
            break;
        }
        case 'u': {
            if (!a.IsInteger()) InvalidFormat(format);
            // A 32-bit argument is narrowed first so its sign is not extended to 64 bits: -1
            // prints as 4294967295.
            uint64_t v =
                a.GetKind() == TVarRec::Kind::Int32 ? uint64_t(uint32_t(a.AsInt())) : uint64_t(a.AsInt());
            text = ZeroPadDigits(std::to_string(v), int(prec));
            break;
        }
        case 'x': {
            if (!a.IsInteger()) InvalidFormat(format);
            // As with "%u", the argument's own size decides: a 32-bit -1 prints as FFFFFFFF, not
            // as sixteen digits.
            text = a.GetKind() == TVarRec::Kind::Int32 ? IntToHex(uint32_t(a.AsInt()), int(prec))
                                                       : IntToHex(uint64_t(a.AsInt()), int(prec));
            break;
        }
        case 's': {
            if (a.GetKind() != TVarRec::Kind::String) InvalidFormat(format);
            // The precision counts characters, because Copy does.
            text = prec >= 0 ? Copy(a.AsString(), 1, int(prec)) : a.AsString();
            break;
        }
        case 'p': {
            if (a.GetKind() != TVarRec::Kind::Pointer) InvalidFormat(format);
            text = IntToHex(uint64_t(reinterpret_cast<uintptr_t>(a.AsPointer())), int(sizeof(void*) * 2));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            // Only strings and pointers are refused; other kinds, integers among them, are taken
            // through AsFloat.
            if (a.GetKind() == TVarRec::Kind::String || a.GetKind() == TVarRec::Kind::Pointer)
                InvalidFormat(format);
            double v = a.AsFloat();
            switch (type) {
            case 'e':
                text = FloatToStrF(v, ffExponent, prec < 0 ? 15 : int(prec), 3);
                break;
            case 'g':
                // Asks for at least three exponent digits, so "%g" of 1E20 gives 1E020 where
                // FloatToStr gives 1E20.
                text = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : int(prec), 3);
                break;
            case 'f':
                // Precision is fixed at the maximum of 18, so the placeholder's own precision sets
                // only the decimals: 2 when left out, and 0 for "%m".
                text = FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : int(prec));
                break;
            case 'n':
                text = FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : int(prec));
                break;
            default:
                text = FloatToStrF(v, ffCurrency, 18, prec < 0 ? 0 : int(prec));
                break;
            }
            break;
        }
        default:
            InvalidFormat(format);
        }
        out += PadToWidth(std::move(text), int(width), left);
    }
    return out;
}

// ---- Integers -----------------------------------------------------------------------------------

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

std::string IntToHex(uint64_t value, int digits) {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    // Runs at least once so that 0 gives "0". Digits come out lowest first, which is why the
    // padding is appended before the reversal: 0x1F with 4 digits goes "F1", "F100", "001F".
    do {
        s += hex[value & 0xF];
        value >>= 4;
    } while (value);
    digits = std::min(digits, 1 << 20);
    if (int(s.size()) < digits) s.append(digits - s.size(), '0');
    std::reverse(s.begin(), s.end());
    return s;
}
std::string IntToHex(uint32_t value, int digits) {
    return IntToHex(uint64_t(value), digits);
}
std::string IntToHex(int32_t value, int digits) {
    // Passing through uint32_t keeps a negative value at eight digits instead of extending its
    // sign to sixteen.
    return IntToHex(uint64_t(uint32_t(value)), digits);
}
std::string IntToHex(int64_t value, int digits) {
    return IntToHex(uint64_t(value), digits);
}

namespace {

// Parses into magnitude and sign; `limitDec` and `limitHex` bound the magnitude.
bool ParseInteger(std::string_view s, uint64_t limitPositive, uint64_t limitNegative, uint64_t limitHex,
                  uint64_t& magnitude, bool& negative) {
    // Spaces are skipped in front only, so a trailing space makes the text invalid, unlike in
    // TryStrToFloat. Hexadecimal may start with "$", "x" or "0x", after an optional sign.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or a prefix with no digit after it is not a number.
    if (i >= s.size()) return false;
    uint64_t v = 0;
    uint64_t limit = hex ? limitHex : (negative ? limitNegative : limitPositive);
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        int base = hex ? 16 : 10;
        // Tests before multiplying, so v never passes the limit. For 2147483647 with v at
        // 214748364, a next digit 7 gives (limit - 7) / 10 = 214748364 and is accepted, while 8
        // gives 214748363 and is refused.
        if (v > (limit - d) / base) return false;
        v = v * base + d;
    }
    magnitude = v;
    return true;
}

} // namespace

bool TryStrToInt(std::string_view s, int& value) {
    uint64_t m;
    bool neg;
    // The negative limit is one larger to admit -2147483648, and hexadecimal may use all 32 bits,
    // so "$FFFFFFFF" gives -1. On failure value is left as it was.
    if (!ParseInteger(s, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, m, neg)) return false;
    uint32_t u = uint32_t(m);
    // Negated while unsigned, because the magnitude 0x80000000 has no positive int to negate.
    if (neg) u = 0u - u;
    value = static_cast<int>(u);
    return true;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
    uint64_t m;
    bool neg;
    if (!ParseInteger(s, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, ~0ull, m, neg)) return false;
    if (neg) m = 0 - m;
    value = static_cast<int64_t>(m);
    return true;
}

int StrToInt(std::string_view s) {
    int v;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64(std::string_view s) {
    int64_t v;
    if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int StrToIntDef(std::string_view s, int def) {
    int v;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& value) {
    std::string_view t = s;
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    // sign, digits [. digits], [E sign digits]; at least one mantissa digit.
    size_t i = 0;
    // Collects a copy without a leading '+', which std::from_chars does not accept.
    std::string clean;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') clean += '-';
        ++i;
    }
    size_t mantissa = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) clean += t[i++], ++mantissa;
    if (i < t.size() && t[i] == '.') {
        clean += t[i++];
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) clean += t[i++], ++mantissa;
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass, while "." and "E5" do
    // not.
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        clean += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) clean += t[i++];
        size_t ed = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) clean += t[i++], ++ed;
        if (ed == 0) return false;
    }
    if (i != t.size()) return false;
    double v = 0;
    auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow is a zero; overflow is not a value.
        if (std::fabs(std::strtod(clean.c_str(), nullptr)) > 1) return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != clean.data() + clean.size()) {
        return false;
    }
    value = v;
    return true;
}

double StrToFloat(std::string_view s) {
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view s, double def) {
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

// ---- Strings ------------------------------------------------------------------------------------

namespace {
bool IsBlank(char c) {
    // The cast matters where char is signed: the bytes of multi-byte UTF-8 characters would be
    // negative and count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}
QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string FromQ(const QString& s) {
    return s.toUtf8().toStdString();
}
} // namespace

std::string Trim(std::string_view s) {
    return TrimLeft(TrimRight(s));
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiUpper(c);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

std::string AnsiUpperCase(std::string_view s) {
    // Case is mapped by Qt over Unicode, so the result may differ in byte length from the input;
    // UpperCase changes ASCII letters only and keeps the length.
    return FromQ(ToQ(s).toUpper());
}
std::string AnsiLowerCase(std::string_view s) {
    return FromQ(ToQ(s).toLower());
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Letters are compared in upper case, so '_' sorts after them; the unsigned values put
        // non-ASCII bytes after all ASCII ones.
        int ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        int cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b) {
    // Folding ASCII never changes the length, so texts of different sizes can be ruled out at
    // once.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool SameStr(std::string_view a, std::string_view b) {
    return a == b;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = DecodeUtf8(a, i), cb = DecodeUtf8(b, j);
        // Equal characters skip the case mapping; the rest are mapped one code point to one, so a
        // letter never matches a pair of letters.
        if (ca == cb) continue;
        ca = QChar::toUpper(ca);
        cb = QChar::toUpper(cb);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
    // Plain byte order, which for valid UTF-8 is also code point order.
    return CompareStr(a, b);
}

std::string QuotedStr(std::string_view s) {
    return AnsiQuotedStr(s, '\'');
}

std::string AnsiQuotedStr(std::string_view s, char quote) {
    std::string r;
    r.reserve(s.size() + 2);
    r += quote;
    for (char c : s) {
        r += c;
        // A quote inside the text is doubled, so it's becomes 'it''s'.
        if (c == quote) r += quote;
    }
    r += quote;
    return r;
}

// Moves p past the closing quote so the caller can go on from there. Without an opening quote p
// stays put and the result is empty; if the closing quote is missing, the text up to end is
// returned.
std::string AnsiExtractQuotedStr(const char*& p, const char* end, char quote) {
    std::string r;
    if (p >= end || *p != quote) return r;
    ++p;
    while (p < end) {
        if (*p == quote) {
            if (p + 1 < end && p[1] == quote) {
                r += quote;
                p += 2;
                continue;
            }
            ++p;
            return r;
        }
        r += *p++;
    }
    return r;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
    if (s.empty() || s[0] != quote) return std::string(s);
    const char* p = s.data();
    const char* end = p + s.size();
    std::string r = AnsiExtractQuotedStr(p, end, quote);
    // Only a string that is wholly one quoted item is unquoted.
    if (p != end || s.size() < 2 || s.back() != quote) return std::string(s);
    return r;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
    if (oldPattern.empty()) return std::string(s);
    bool ignoreCase = flags & rfIgnoreCase;
    // Searches an upper-cased copy but copies from s, so the text between matches keeps its case.
    // This relies on UpperCase keeping each byte at its position.
    std::string hay = ignoreCase ? UpperCase(s) : std::string(s);
    std::string needle = ignoreCase ? UpperCase(oldPattern) : std::string(oldPattern);
    std::string r;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t f = hay.find(needle, pos);
        if (f == std::string::npos) break;
        r.append(s.substr(pos, f - pos));
        r.append(newPattern);
        // Continues behind the match in the source text, so the replacement itself is never
        // searched.
        pos = f + needle.size();
        if (!(flags & rfReplaceAll)) break;
    }
    r.append(s.substr(std::min(pos, s.size())));
    return r;
}

int Length(std::string_view s) {
    return int(Utf8Length(s));
}

// Walks from the start, so the cost grows with the index. An index below 1 gives 0, and the walk
// stops once the end is reached.
size_t CharToByteIndex(std::string_view s, int index) {
    size_t pos = 0;
    for (int i = 1; i < index && pos < s.size(); ++i) pos += Utf8CharLength(s, pos);
    return pos;
}

std::string Copy(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0) return {};
    size_t start = CharToByteIndex(s, index);
    // Steps by whole characters: with three-byte characters, index 2 and count 1 take bytes 3 to
    // 5.
    size_t end = start;
    for (int i = 0; i < count && end < s.size(); ++i) end += Utf8CharLength(s, end);
    return std::string(s.substr(start, end - start));
}

int PosEx(std::string_view sub, std::string_view s, int offset) {
    if (sub.empty() || offset < 1) return 0;
    size_t start = CharToByteIndex(s, offset);
    if (start >= s.size()) return 0;
    // Search on character boundaries only, so a match never begins inside a character.
    int ch = offset;
    for (size_t pos = start; pos < s.size(); pos += Utf8CharLength(s, pos), ++ch) {
        // Returns the character index, not the byte offset: a match after one three-byte character
        // is at 2.
        if (s.compare(pos, sub.size(), sub) == 0) return ch;
    }
    return 0;
}

int Pos(std::string_view sub, std::string_view s) {
    return PosEx(sub, s, 1);
}

void Delete(std::string& s, int index, int count) {
    int len = Length(s);
    // An index out of range leaves the string unchanged, whereas Copy and Insert raise an index
    // below 1 to 1.
    if (index < 1 || index > len || count <= 0) return;
    size_t start = CharToByteIndex(s, index);
    size_t end = start;
    for (int i = 0; i < count && end < s.size(); ++i) end += Utf8CharLength(s, end);
    s.erase(start, end - start);
}

void Insert(std::string_view sub, std::string& s, int index) {
    if (index < 1) index = 1;
    s.insert(CharToByteIndex(s, index), sub);
}

std::string CopyBytes(std::string_view s, int index, int count) {
    if (index < 1) index = 1;
    // Checked first because substr throws when it starts beyond the end. Counting is in bytes
    // here, so a multi-byte character can be split.
    if (count <= 0 || size_t(index) > s.size()) return {};
    return std::string(s.substr(size_t(index) - 1, size_t(count)));
}

int PosBytes(std::string_view sub, std::string_view s) {
    if (sub.empty()) return 0;
    size_t f = s.find(sub);
    return f == std::string::npos ? 0 : int(f) + 1;
}

std::string StringOfChar(char c, int count) {
    return count > 0 ? std::string(size_t(count), c) : std::string();
}

// ---- File names ---------------------------------------------------------------------------------

namespace {
size_t LastDelimiter(std::string_view s, std::string_view delims) {
    size_t p = s.find_last_of(delims);
    return p;
}
} // namespace

std::string ExtractFilePath(std::string_view fileName) {
    size_t p = LastDelimiter(fileName, "/");
    return p == std::string::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
    size_t p = LastDelimiter(fileName, "/");
    if (p == std::string::npos) return {};
    // For a file directly under the root, the slash is the directory itself and is kept.
    if (p == 0) return "/";
    return std::string(fileName.substr(0, p));
}

std::string ExtractFileName(std::string_view fileName) {
    size_t p = LastDelimiter(fileName, "/");
    return std::string(p == std::string::npos ? fileName : fileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
    // Searching for the slash too keeps a dot in a directory name from counting: "a.d/file" stops
    // at '/' and has no extension. A name such as ".profile" is all extension.
    size_t p = LastDelimiter(fileName, "./");
    if (p == std::string::npos || fileName[p] != '.') return {};
    return std::string(fileName.substr(p));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
    size_t p = LastDelimiter(fileName, "./");
    // With no extension to replace, the new one is appended. It must bring its own dot, since the
    // old one is removed with the rest.
    if (p == std::string::npos || fileName[p] != '.') p = fileName.size();
    return std::string(fileName.substr(0, p)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
    std::string r(s);
    if (r.empty() || r.back() != '/') r += '/';
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
    std::string r(s);
    // A lone "/" is left alone, as removing it would turn the root into an empty path.
    if (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

std::string ExpandFileName(std::string_view fileName) {
    std::error_code ec;
    auto p = std::filesystem::absolute(std::filesystem::path(std::string(fileName)), ec);
    if (ec) return std::string(fileName);
    // Removes "." and ".." by text alone, so the file need not exist and symbolic links are not
    // resolved.
    return p.lexically_normal().string();
}

bool FileExists(const std::string& fileName) {
    struct stat st;
    // Anything but a directory counts as a file, devices included. stat follows symbolic links, so
    // a link whose target is gone does not exist here.
    return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dir) {
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Judged by the outcome, because create_directories also returns false when the directory was
    // already there.
    return DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName) {
    if (!FileExists(fileName)) return false;
    return ::unlink(fileName.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    // The kernel refuses an existing target in the same step as the rename, so nothing can be
    // overwritten in between.
    if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot refuse to replace: check first.
    struct stat st;
    // lstat looks at the link itself, so even a symbolic link with no target blocks the rename.
    if (::lstat(newName.c_str(), &st) == 0) return false;
    return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

int64_t FileSizeOf(const std::string& fileName) {
    struct stat st;
    // -1 marks a missing file or a directory and so differs from 0, the size of an empty file.
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

} // namespace pemtrix
