/*
 * Cuts a string into tokens in one pass over its bytes; both public splitters share that loop and
 * differ only in whether a delimiter with no token before it yields an empty string.
 */
#include "framework/Splittok.h"

namespace pemtrix {

namespace {

std::unique_ptr<TStringList> Split(const std::string& text, const std::string& delimiters, bool keepEmpty) {
    auto list = std::make_unique<TStringList>();
    bool open = false, inQuote = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (!inQuote) {
                open = true;
                start = i;
            }
            inQuote = !inQuote;
        } else if (inQuote) {
            // part of the quoted stretch
        } else if (delimiters.find(c) != std::string::npos) {
            // With keepEmpty, ",a" gives an empty token and "a", but "a," gives just "a", because
            // the end of the text adds nothing unless a token is open.
            if (open)
                list->Add(text.substr(start, i - start));
            else if (keepEmpty)
                list->Add(std::string());
            open = false;
        } else if (!open) {
            open = true;
            start = i;
        }
    }
    // A quote that is never closed hides later delimiters, so the rest of the text ends up here as
    // one token.
    if (open) list->Add(text.substr(start));
    return list;
}

} // namespace

std::unique_ptr<TStringList> SplitTokens(const std::string& text, const std::string& delimiters) {
    return Split(text, delimiters, false);
}

std::unique_ptr<TStringList> SplitTokensKeepEmpty(const std::string& text, const std::string& delimiters) {
    return Split(text, delimiters, true);
}

std::string StripQuotes(const std::string& text) {
    if (text.size() > 1 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

} // namespace pemtrix
