// Exceptions, string formatting and conversion, string helpers and file-name functions, with the
// class library's semantics. Strings are UTF-8; character positions count code points.
#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pemtrix {

// ---- Exceptions ---------------------------------------------------------------------------------

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}) : fMessage(std::move(message)) {}
    const std::string& Message() const { return fMessage; }
    void SetMessage(std::string message) { fMessage = std::move(message); }
    const char* what() const noexcept override { return fMessage.c_str(); }

private:
    std::string fMessage;
};

#define PEMTRIX_EXCEPTION(Name, Base)                                                                        \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };

// Silent: the application's handlers swallow it without a message.
class EAbort : public Exception {
public:
    explicit EAbort(std::string message = "Operation aborted") : Exception(std::move(message)) {}
};
PEMTRIX_EXCEPTION(EStreamError, Exception)
PEMTRIX_EXCEPTION(EFCreateError, EStreamError)
PEMTRIX_EXCEPTION(EFOpenError, EStreamError)
PEMTRIX_EXCEPTION(EFilerError, EStreamError)
PEMTRIX_EXCEPTION(EReadError, EFilerError)
PEMTRIX_EXCEPTION(EWriteError, EFilerError)
PEMTRIX_EXCEPTION(EClassNotFound, EFilerError)
PEMTRIX_EXCEPTION(EConvertError, Exception)
PEMTRIX_EXCEPTION(EListError, Exception)
PEMTRIX_EXCEPTION(EStringListError, EListError)
PEMTRIX_EXCEPTION(EOutOfMemory, Exception)
PEMTRIX_EXCEPTION(EInvalidOperation, Exception)
PEMTRIX_EXCEPTION(EInvalidCast, Exception)
PEMTRIX_EXCEPTION(EInvalidGraphic, Exception)
PEMTRIX_EXCEPTION(EMathError, Exception)
PEMTRIX_EXCEPTION(EInvalidOp, EMathError)
PEMTRIX_EXCEPTION(EInOutError, Exception)

// Raises EAbort.
[[noreturn]] void Abort();

// ---- Format -------------------------------------------------------------------------------------

// One argument of Format: an integer (remembering whether it was 32 or 64 bits wide, for %u and
// %x of negative values), a float, a string or a pointer.
class TVarRec {
public:
    enum class Kind { Int32, Int64, UInt64, Float, String, Pointer };
    TVarRec(int v) : fKind(Kind::Int32), fInt(v) {}
    TVarRec(unsigned v) : fKind(Kind::Int64), fInt(int64_t(v)) {}
    TVarRec(long v) : fKind(Kind::Int64), fInt(v) {}
    TVarRec(unsigned long v) : fKind(Kind::UInt64), fInt(int64_t(v)) {}
    TVarRec(long long v) : fKind(Kind::Int64), fInt(v) {}
    TVarRec(unsigned long long v) : fKind(Kind::UInt64), fInt(int64_t(v)) {}
    TVarRec(short v) : TVarRec(int(v)) {}
    TVarRec(unsigned short v) : TVarRec(int(v)) {}
    TVarRec(double v) : fKind(Kind::Float), fFloat(v) {}
    TVarRec(float v) : fKind(Kind::Float), fFloat(v) {}
    TVarRec(long double v) : fKind(Kind::Float), fFloat(double(v)) {}
    TVarRec(char c) : fKind(Kind::String), fString(1, c) {}
    TVarRec(const char* s) : fKind(Kind::String), fString(s ? s : "") {}
    TVarRec(const std::string& s) : fKind(Kind::String), fString(s) {}
    TVarRec(std::string_view s) : fKind(Kind::String), fString(s) {}
    TVarRec(const void* p) : fKind(Kind::Pointer), fPointer(p) {}

    Kind GetKind() const { return fKind; }
    bool IsInteger() const { return fKind == Kind::Int32 || fKind == Kind::Int64 || fKind == Kind::UInt64; }
    int64_t AsInt() const { return fInt; }
    double AsFloat() const {
        return fKind == Kind::Float ? fFloat : fKind == Kind::UInt64 ? double(uint64_t(fInt)) : double(fInt);
    }
    const std::string& AsString() const { return fString; }
    const void* AsPointer() const { return fPointer; }

private:
    Kind fKind;
    int64_t fInt = 0;
    double fFloat = 0;
    std::string fString;
    const void* fPointer = nullptr;
};

// "%" ["index:"] ["-"] [width] ["." precision] type, with "*" for index, width or precision taken
// from the arguments; types d u x s f e g n m p and "%%". Widths and string precisions count
// characters. Raises EConvertError for a bad format, a missing or an incompatible argument.
std::string FormatV(std::string_view format, const std::vector<TVarRec>& args);
inline std::string Format(std::string_view format, std::initializer_list<TVarRec> args) {
    return FormatV(format, std::vector<TVarRec>(args));
}
template <class... A> std::string Format(std::string_view format, const A&... args) {
    return FormatV(format, std::vector<TVarRec>{TVarRec(args)...});
}

// ---- Numbers and strings ------------------------------------------------------------------------

std::string IntToStr(int64_t value);
// Upper-case hex with at least `digits` digits; negative values are shown in their width's two's
// complement.
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(int64_t value, int digits);
std::string IntToHex(uint32_t value, int digits);
std::string IntToHex(uint64_t value, int digits);

// Leading spaces, a sign, then decimal digits or hex after "$", "0x" or "x". Nothing may follow.
// The 32-bit forms accept hex up to $FFFFFFFF (wrapping to negative values).
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
int StrToInt(std::string_view s); // EConvertError "'s' is not a valid integer value"
int64_t StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int def);
int64_t StrToInt64Def(std::string_view s, int64_t def);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
using enum TFloatFormat;
// The class library's float formatting: precision is the number of significant digits (at most
// 18), digits the decimals (fixed, number, currency) or the least exponent digits (general,
// exponent). The value is first taken to 18 significant digits, then rounded half away from zero.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Shortest general form with 15 significant digits ("0.1", "1E20", "-1.5E-10").
std::string FloatToStr(double value);
// Leading and trailing blanks allowed, "." as the decimal separator, optional exponent.
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloat(std::string_view s); // EConvertError "'s' is not a valid floating point value"
double StrToFloatDef(std::string_view s, double def);

// Characters at or below the space are trimmed.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII letters only.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// All letters that have a case (full-width Latin included).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// ASCII case-insensitive byte comparison: < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// Code point by code point, letters of every script compared upper-cased.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Code point order.
int AnsiCompareStr(std::string_view a, std::string_view b);

// 'It''s' style quoting and its reverse.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// Reads a quoted string starting at p (which must point at the quote), undoubling quotes, and moves
// p past the closing quote (or to the end when it is missing). Empty result when p is not at a
// quote.
std::string AnsiExtractQuotedStr(const char*& p, const char* end, char quote);
// The unquoted text when s is quoted, else s itself.
std::string AnsiDequotedStr(std::string_view s, char quote);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags);

// Number of code points in UTF-8 text.
int Length(std::string_view s);
// 1-based, in code points: count characters from index (clamped as the class library does).
std::string Copy(std::string_view s, int index, int count = 0x7FFFFFFF);
// 1-based code-point position of sub in s, 0 when absent or sub is empty.
int Pos(std::string_view sub, std::string_view s);
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
// Removes count characters from index / inserts sub before character index (1-based).
void Delete(std::string& s, int index, int count);
void Insert(std::string_view sub, std::string& s, int index);
// Byte offsets of 1-based character positions: the byte index of character `index` (1-based).
size_t CharToByteIndex(std::string_view s, int index);
// The same, 1-based in bytes (the string's raw storage).
std::string CopyBytes(std::string_view s, int index, int count = 0x7FFFFFFF);
int PosBytes(std::string_view sub, std::string_view s);

std::string StringOfChar(char c, int count);

// ---- File names ---------------------------------------------------------------------------------

constexpr char PathDelim = '/';
std::string ExtractFilePath(std::string_view fileName); // with the trailing "/"
std::string ExtractFileDir(std::string_view fileName);  // without it
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName); // ".txt", or empty
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view s);
std::string ExcludeTrailingPathDelimiter(std::string_view s);
std::string ExpandFileName(std::string_view fileName);
bool FileExists(const std::string& fileName); // a file, not a folder
bool DirectoryExists(const std::string& dir);
bool ForceDirectories(const std::string& dir);
bool DeleteFile(const std::string& fileName);
// Renames; fails (false) when the new name already exists.
bool RenameFile(const std::string& oldName, const std::string& newName);
int64_t FileSizeOf(const std::string& fileName); // -1 when missing

} // namespace pemtrix
