// Splits a line into tokens at single-byte delimiter characters, keeping double-quoted stretches
// whole (quotes included). Works on the bytes of UTF-8 text.
#pragma once
#include "platform/streaming/Classes.h"

#include <memory>
#include <string>

namespace pemtrix {

// Empty tokens (two delimiters in a row) are skipped.
std::unique_ptr<TStringList> SplitTokens(const std::string& text, const std::string& delimiters);
// Two delimiters in a row give an empty token.
std::unique_ptr<TStringList> SplitTokensKeepEmpty(const std::string& text, const std::string& delimiters);
// The text between a first and last double quote when the text is longer than one character and
// both ends are quotes; the text unchanged otherwise.
std::string StripQuotes(const std::string& text);

} // namespace pemtrix
