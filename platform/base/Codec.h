// UTF-8 inside the program, CP932 (the Japanese system code page) at the edges. This module is the
// only place that converts between them; it also holds the UTF-8 and UTF-16 helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pemtrix {

// ---- UTF-8 / UTF-16 -----------------------------------------------------------------------------

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at byte offset pos and advances pos past it. A malformed sequence (bad
// lead or continuation byte, overlong form, surrogate, beyond U+10FFFF, truncated) yields
// kReplacementChar and advances one byte, so every byte is consumed exactly once.
char32_t DecodeUtf8(std::string_view s, size_t& pos);
// Byte length of the character at pos (1 for a malformed byte).
size_t Utf8CharLength(std::string_view s, size_t pos);
void AppendUtf8(std::string& out, char32_t ch);
std::string Utf8FromCodePoint(char32_t ch);
bool IsValidUtf8(std::string_view s);
// Number of code points (malformed bytes count one each).
size_t Utf8Length(std::string_view s);

// Unpaired surrogates and malformed input become U+FFFD; `replaced` (when given) counts them.
std::u16string Utf8ToUtf16(std::string_view utf8, int* replaced = nullptr);
std::string Utf16ToUtf8(std::u16string_view utf16, int* replaced = nullptr);

// ---- CP932 --------------------------------------------------------------------------------------

// A character is held by CP932 when its bytes decode back to it. A few others have a one-way
// nearest form (U+00A5 YEN SIGN as the backslash byte, U+301C WAVE DASH as 0x8160, ...).
//
// Strict: raises EConvertError naming the first character that CP932 does not hold exactly (or
// malformed UTF-8).
std::string Utf8ToCp932(std::string_view utf8);
// Lossy: characters with a one-way form take it, every other character CP932 cannot hold (and
// every malformed UTF-8 byte) becomes '?'; `replaced` (when given) counts both.
std::string Utf8ToCp932Lossy(std::string_view utf8, int* replaced = nullptr);
// False (out unchanged) when some character cannot be held.
bool TryUtf8ToCp932(std::string_view utf8, std::string& out);
// Invalid or unassigned byte sequences become U+FFFD; `replaced` counts them.
std::string Cp932ToUtf8(std::string_view cp932, int* replaced = nullptr);

// True when every character of the UTF-8 text survives a round trip through CP932 (malformed
// UTF-8 does not).
bool IsCp932Encodable(std::string_view utf8);
bool IsCp932Encodable(char32_t ch);
// A character whose CP932 form has two bytes. ASCII and half-width katakana are single; a
// character CP932 cannot hold counts as double (it is as wide as one).
bool IsDoubleByteChar(char32_t ch);
// The same test for the first character of UTF-8 text.
bool IsDoubleByteChar(std::string_view utf8Char);
// Lead bytes of CP932 double-byte characters in raw CP932 text.
constexpr bool IsCp932LeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Bytes the text takes in CP932 in the lossy form (a character without one counts one: its '?').
size_t Cp932Length(std::string_view utf8);
// CP932 byte length of one character in the lossy form: 1 or 2, 0 when it has none.
int Cp932CharLength(char32_t ch);

// ---- Text files ---------------------------------------------------------------------------------

// Text bytes as UTF-8: UTF-8 (a BOM dropped) when the bytes are valid UTF-8, otherwise CP932.
// `wasUtf8` tells which.
std::string DecodeText(std::string_view bytes, bool* wasUtf8 = nullptr);
// Reads a whole file through DecodeText; raises EFOpenError when it cannot be read.
std::string ReadTextFile(const std::string& path, bool* wasUtf8 = nullptr);

} // namespace pemtrix
