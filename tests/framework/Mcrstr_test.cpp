// Macro table expansion and the tokenizer.
#include "framework/Mcrstr.h"
#include "framework/Splittok.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pemtrix;

namespace {

// Lines are added in the order given, which matters where a name occurs twice.
TMacroString& Fill(TMacroString& m, std::initializer_list<const char*> lines) {
    for (const char* l : lines) m.Add(l);
    return m;
}

// Returns the message of the macro error and drops a successful result. The fixed text for success
// makes an unexpected expansion readable in the failure output; other exception types pass
// through.
std::string ErrorOf(TMacroString& m, const std::string& text) {
    try {
        m.Expand(text);
    } catch (const EMacroString& e) {
        return e.Message();
    }
    return "(no error)";
}

std::vector<std::string> Items(const TStringList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.Count(); ++i) v.push_back(l.Strings(i));
    return v;
}

} // namespace

TEST(MacroString, ExpandsNestedReferencesAndModifiers) {
    TMacroString m;
    Fill(m, {"AppName=X", "Title=$(AppName) - %s", "appname=shadowed", "Path=C:\\Data\\x", "Which=App",
             "Empty=", "Quoted=\"q v\"", "Unix=/home/u/"});
    // In "$($(Which)Name)" the inner reference gives "App", the joined name AppName is then looked
    // up and gives "X". The inessential modifier turns both a missing and an empty macro into an
    // empty string instead of an error.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"$(Title)", "X - %s"},
        {"[$(APPNAME)]", "[X]"},  // case-insensitive, first line wins
        {"$($(Which)Name)", "X"}, // a name built from another macro
        {"$(Missing:inessential)!", "!"},
        {"$(Missing:Unessential)", ""},
        {"$(Empty:inessential)", ""},
        {"$(Path:Drive)", "C"},
        {"$(Unix:drive)", "/"},
        {"$(Unix:shortPath)", "/home/u/"},
        {"$(Quoted)", "q v"},
        {"no refs (just text)", "no refs (just text)"},
        {"a(b)$(AppName)", "a(b)X"},
    };
    for (const auto& c : cases) EXPECT_EQ(m.Expand(c.in), c.out) << c.in;
}

TEST(MacroString, StripQuotesOffKeepsQuotes) {
    TMacroString m;
    Fill(m, {"Quoted=\"q v\""});
    m.SetStripQuotes(false);
    EXPECT_EQ(m.Expand("$(Quoted)"), "\"q v\"");
    m.SetStripQuotes(true);
    // The value loses its quotes first, leaving "q v" inside the literal pair, which is then
    // removed from the whole result.
    EXPECT_EQ(m.Expand("\"$(Quoted)\""), "q v"); // stripped inside, then the outer pair
}

TEST(MacroString, ErrorsNameTheCulprit) {
    TMacroString m;
    Fill(m, {"A=$(B)", "B=$(A)", "Self=x$(Self)", "Empty=", "V=value"});
    // The name reported is the one met again while still being expanded: A leads to B, and B back
    // to A.
    EXPECT_EQ(ErrorOf(m, "$(A)"), "A マクロが循環参照されています");
    EXPECT_EQ(ErrorOf(m, "$(Self)"), "Self マクロが循環参照されています");
    EXPECT_EQ(ErrorOf(m, "$(Nope)"), "未定義のNopeマクロが使用されています");
    // An empty value counts as undefined unless the reference is marked inessential.
    EXPECT_EQ(ErrorOf(m, "$(Empty)"), "未定義のEmptyマクロが使用されています");
    EXPECT_EQ(ErrorOf(m, "$(V:Upper)"), "未定義のフォーマット指定(Upper)が使用されています");
    // The position is one-based and points at the opening parenthesis: in "abc$()" the dollar is
    // character 4, so 5 is reported.
    EXPECT_EQ(ErrorOf(m, "abc$()"), "abc$()の5文字目から始まるマクロが間違っています");
    EXPECT_EQ(ErrorOf(m, "abc$(V"), "abc$(Vの5文字目から始まるマクロが閉じていません");
    EXPECT_EQ(ErrorOf(m, "100%d$(V"),
              "100%d$(Vの7文字目から始まるマクロが閉じていません"); // text kept as it is
    // Positions count characters, not UTF-8 bytes.
    EXPECT_EQ(ErrorOf(m, "日本$()"), "日本$()の4文字目から始まるマクロが間違っています");
}

TEST(MacroString, UnknownModifierIsCheckedAfterTheValue) {
    TMacroString m;
    Fill(m, {"V=$(Missing)"});
    // The value fails first, so the undefined name is what gets reported.
    EXPECT_EQ(ErrorOf(m, "$(V:Bogus)"), "未定義のMissingマクロが使用されています");
}

TEST(MacroString, InProgressIsCleanAfterAnError) {
    TMacroString m;
    // The chain C, A, B fails at its innermost link, so three expansions are abandoned at once.
    Fill(m, {"A=$(B)", "B=$(Missing)", "C=$(A)"});
    EXPECT_EQ(ErrorOf(m, "$(C)"), "未定義のMissingマクロが使用されています");
    m.Add("Missing=ok");
    // Were A, B or C left in progress, this would report a cycle.
    EXPECT_EQ(m.Expand("$(C)"), "ok");
}

TEST(MacroString, DeepChainsExpandUntilTheyLookLikeALoop) {
    TMacroString m;
    // M0 refers to M1 and so on up to M4999, which refers to M5000. Starting at M0, the macros M0
    // to M255 are open when M256 is refused, so the depth limit is 256 and is reported as a cycle.
    for (int i = 0; i < 5000; ++i) m.Add("M" + std::to_string(i) + "=$(M" + std::to_string(i + 1) + ")");
    m.Add("M5000=end");
    EXPECT_EQ(m.Expand("$(M4800)"), "end"); // 200 levels
    EXPECT_EQ(ErrorOf(m, "$(M0)"), "M256 マクロが循環参照されています");
    // Text nested as deep fails the same way instead of exhausting the stack.
    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "$(";
    nested += "M5000";
    for (int i = 0; i < 20000; ++i) nested += ")";
    // Only the kind of error is checked, not the name it carries.
    EXPECT_NE(ErrorOf(m, nested).find("循環参照"), std::string::npos);
}

TEST(Tokenizer, SplitsAndKeepsQuotedStretches) {
    // The keep-empty variant keeps empty tokens at the start and in the middle but not after a
    // final delimiter, so "a,b," gives two tokens in both. Quotes stay in the token, and an
    // unclosed one runs to the end of the text. In the restart case the leading "ab" is dropped.
    struct Case {
        const char* text;
        const char* delims;
        std::vector<std::string> plain, keepEmpty;
    } cases[] = {
        {"a,,b", ",", {"a", "b"}, {"a", "", "b"}},
        {"a,b,", ",", {"a", "b"}, {"a", "b"}},
        {",a", ",", {"a"}, {"", "a"}},
        {"x,\"y,z\",w", ",", {"x", "\"y,z\"", "w"}, {"x", "\"y,z\"", "w"}},
        {"a b\tc", " \t", {"a", "b", "c"}, {"a", "b", "c"}},
        {"", ",", {}, {}},
        {"\"open,never closed", ",", {"\"open,never closed"}, {"\"open,never closed"}},
        // A quote inside a token restarts the token at the quote.
        {"ab\"c,d\"e,f", ",", {"\"c,d\"e", "f"}, {"\"c,d\"e", "f"}},
        {"日本,語", ",", {"日本", "語"}, {"日本", "語"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Items(*SplitTokens(c.text, c.delims)), c.plain) << c.text;
        EXPECT_EQ(Items(*SplitTokensKeepEmpty(c.text, c.delims)), c.keepEmpty) << c.text;
    }
}

TEST(Tokenizer, StripQuotes) {
    EXPECT_EQ(StripQuotes("\"abc\""), "abc");
    EXPECT_EQ(StripQuotes("\"\""), "");
    // A lone quote is both first and last character but not a pair, so it stays; the shortest text
    // that is stripped has two characters.
    EXPECT_EQ(StripQuotes("\""), "\"");
    EXPECT_EQ(StripQuotes("\"abc"), "\"abc");
    EXPECT_EQ(StripQuotes("abc"), "abc");
}
