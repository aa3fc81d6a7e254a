// Character-wise handling of Japanese text and the three conversions of Japanese typesetting:
// half-width to full-width, hiragana to katakana, full-width digits to kanji numerals.
//
// Text is UTF-8. A "character" is one code point; a double-byte character is one whose CP932 form
// has two bytes (half-width katakana are single-byte). Byte positions in tables are CP932 byte
// positions, so they agree with the stored (CP932) form of the text.
#pragma once
#include <string>
#include <string_view>

namespace pemtrix {

class TStrings;

// 2 when the first character of the text is double-byte, else 1 (also for empty text).
int CharByteLen(std::string_view utf8Char);
// True when the text is not empty and its first character is double-byte.
bool StartsWithDBCS(std::string_view s);
// Number of characters.
int MbcsLength(std::string_view s);
// The first Count characters; at least the first character (empty only for empty text).
std::string MbcsLeft(std::string_view s, int count);
// Count characters from the 1-based character Index on (at least one when any is there). At most
// 255 CP932 bytes after the skipped characters are looked at.
std::string MbcsCopy(std::string_view s, int index, int count);
// Searches the table for the character at character boundaries; True with the 1-based CP932 byte
// position of the match in pos.
bool PosInCharTable(std::string_view ch, std::string_view table, int& pos);

std::string StrHanToZen(std::string_view s);
// The same, leaving every occurrence of the exempt character unchanged.
std::string StrHanToZenExcept(std::string_view s, std::string_view exempt);
std::string StrHiraToKata(std::string_view s);
std::string StrNumToKnj(std::string_view s);

// Convert every line of the list in place.
void ListHanToZen(TStrings* list);
void ListHanToZenExcept(TStrings* list, std::string_view exempt);
void ListNumToKnj(TStrings* list);

} // namespace pemtrix
