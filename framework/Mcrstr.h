// The configuration macro table: Name=Value lines whose values refer to other entries as "$(Name)"
// or "$(Name:modifier)". Expansion detects cycles and reports malformed references.
#pragma once
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"

#include <string>
#include <vector>

namespace pemtrix {

class EMacroString : public Exception {
public:
    using Exception::Exception;
};

// A message pattern of the macro table with its first "%s" replaced by the argument; other "%"
// sequences are left as they are.
std::string FillPattern(std::string pattern, const std::string& arg);

class TMacroString : public TStringList {
    PEMTRIX_CLASS(TMacroString, TStringList)
public:
    TMacroString();

    // Replaces every outermost reference of the text by its expansion. Raises EMacroString.
    std::string Expand(const std::string& text);
    // The expansion of one reference (what stands between "$(" and ")"), possibly itself holding
    // references and a ":modifier". Raises EMacroString.
    std::string ExpandName(const std::string& reference);

    bool StripQuotes() const { return FStripQuotes; }
    void SetStripQuotes(bool v) { FStripQuotes = v; }

    // The value of the first line whose name equals the name without regard to case; empty when
    // there is none.
    std::string MacroValue(const std::string& name) const;

private:
    std::vector<std::string> InProgress;
    int FDepth = 0; // ExpandName calls in progress
    bool FStripQuotes = true;
};

} // namespace pemtrix
