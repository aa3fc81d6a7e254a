// Macro expansion and the tokenizer on arbitrary input: the first line is the text to expand,
// the other lines fill the table. Errors must come as EMacroString, never as a crash or a hang.
#include "framework/Mcrstr.h"
#include "framework/Splittok.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pemtrix;
    const std::string input(reinterpret_cast<const char*>(data), size);
    TMacroString table;
    std::string text;
    size_t start = 0;
    bool first = true;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        if (first)
            text = line;
        else
            table.Add(line);
        first = false;
        start = end + 1;
    }
    for (bool strip : {true, false}) {
        table.SetStripQuotes(strip);
        try {
            table.Expand(text);
        } catch (const EMacroString&) {
        }
    }
    SplitTokens(input, ",;\t ");
    SplitTokensKeepEmpty(input, ",");
    return 0;
}
