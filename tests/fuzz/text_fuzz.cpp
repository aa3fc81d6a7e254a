// Fuzz target: text as it arrives from files: code page detection and conversion, line, comma and
// delimited splitting, number parsing, and format strings.
#include "platform/base/Codec.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pemtrix;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    bool utf8 = false;
    std::string text = DecodeText(bytes, &utf8);
    Check(IsValidUtf8(text));
    int replaced = 0;
    std::string cp = Cp932ToUtf8(bytes, &replaced);
    Check(IsValidUtf8(cp));
    // Text that decoded cleanly from CP932 is held by CP932 and survives a second round.
    if (replaced == 0) {
        std::string again;
        Check(TryUtf8ToCp932(cp, again));
        Check(Cp932ToUtf8(again) == cp);
    }
    std::string lossy = Utf8ToCp932Lossy(bytes, &replaced);
    Check(lossy.size() == Cp932Length(bytes));
    Check(Utf16ToUtf8(Utf8ToUtf16(text)) == text);

    TStringList list;
    list.SetText(text);
    TStringList back;
    back.SetText(list.Text());
    Check(back.Equals(&list));
    list.SetCommaText(text);
    if (text.find('\0') == std::string::npos) {
        back.SetCommaText(list.CommaText());
        Check(back.Equals(&list));
    }
    list.SetStrictDelimiter(true);
    list.SetDelimiter(';');
    list.SetDelimitedText(text);

    int i = 0;
    TryStrToInt(text, i);
    double d = 0;
    TryStrToFloat(text, d);
    Check(Copy(text, 2, 3).size() <= text.size());
    Pos(Copy(text, 3, 2), text);
    try {
        Format(text, 42, "str", 2.5, int64_t(-1));
    } catch (const EConvertError&) {
    }
    return 0;
}
