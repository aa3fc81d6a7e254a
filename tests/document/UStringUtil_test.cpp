// Character-wise string routines and the Japanese conversions, as tables of cases.
#include "document/UStringUtil.h"

#include "platform/base/Codec.h"
#include "platform/streaming/Classes.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

struct Conv {
    const char* in;
    const char* out;
};

TEST(UStringUtil, CharacterStepping) {
    EXPECT_EQ(MbcsLength("aあb"), 3);
    EXPECT_EQ(MbcsCopy("aあb", 2, 1), "あ");
    EXPECT_EQ(MbcsCopy("aあb", 1, 1), "a"); // the count holds from the first character too
    EXPECT_EQ(MbcsCopy("aあb", 0, 2), "aあ");
    EXPECT_EQ(MbcsCopy("aあb", 3, 5), "b");
    EXPECT_EQ(MbcsCopy("aあb", 4, 1), "");
    EXPECT_EQ(MbcsLeft("ｱあ", 0), "ｱ"); // at least one character
    EXPECT_EQ(MbcsLeft("ｱあ", 5), "ｱあ");
    EXPECT_EQ(MbcsLeft("", 3), "");
    // Half-width katakana are single-byte characters, whatever their UTF-8 length.
    EXPECT_EQ(CharByteLen("ｱ"), 1);
    EXPECT_EQ(CharByteLen("ア"), 2);
    EXPECT_EQ(CharByteLen("A"), 1);
    EXPECT_TRUE(StartsWithDBCS("漢a"));
    EXPECT_FALSE(StartsWithDBCS("ｶﾅ"));
    EXPECT_FALSE(StartsWithDBCS(""));
    // At most 255 CP932 bytes after the skipped characters.
    const std::string longText = "x" + std::string(300, 'a');
    EXPECT_EQ(MbcsCopy(longText, 2, 1000).size(), 255u);
    int pos = 0;
    EXPECT_TRUE(PosInCharTable("ウ", "アイウ", pos));
    EXPECT_EQ(pos, 5);
    EXPECT_TRUE(PosInCharTable("c", "aｱc", pos));
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(PosInCharTable("z", "アイウ", pos));
}

TEST(UStringUtil, HalfWidthToFullWidth) {
    const Conv cases[] = {
        {"ｶﾞｷﾞ", "ガギ"},
        {"ｳﾞ", "ヴ"},
        {"ﾊﾟ", "パ"},
        {"ﾜ", "ワ"},
        {"A b", "Ａ ｂ"}, // the space stays half-width
        {"~", "″"},
        {"*\\'\"", "×￥’”"},
        {"!#$%&()+,-./:;<=>?@_^[]`{|}", "！＃＄％＆（）＋，－．／：；＜＝＞？＠＿＾［］｀｛｜｝"},
        {"｡｢｣､･ｰ", "。「」、・ー"},
        {"ﾞﾟ", "゛゜"},
        {"0123456789", "０１２３４５６７８９"},
        {"Zz", "Ｚｚ"},
        // First occurrence wins where a half-width entry stands twice.
        {"ｶｹｬｭﾜﾌﾞ", "カケャュワブ"},
        {"ｱｧｲｨｳｩｴｪｵｫｷｸｺｻｼｽｾｿﾀﾁﾂｯﾃﾄﾅﾆﾇﾈﾉ", "アァイィウゥエェオォキクコサシスセソタチツッテトナニヌネノ"},
        {"ﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖｮﾗﾘﾙﾚﾛｦﾝ", "ハヒフヘホマミムメモヤユヨョラリルレロヲン"},
        {"ｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾍﾞﾎﾞﾋﾟﾌﾟﾍﾟﾎﾟ", "ザジズゼゾダヂヅデドバビベボピプペポ"},
        // A mark that does not join: the character alone, then the mark as a character.
        {"ｱﾞ", "ア゛"},
        {"Aﾟ", "Ａ゜"},
        {"漢ﾞ", "漢゛"}, // a double-byte character stays, its mark converts alone
        {"ｶﾞﾞ", "ガ゛"},
        {"ﾊﾟﾟﾊ", "パ゜ハ"},
        // Double-byte characters and characters of no table stay.
        {"かなＡ", "かなＡ"},
        {"é€", "é€"},
        {"", ""},
    };
    for (const Conv& c : cases) EXPECT_EQ(StrHanToZen(c.in), c.out) << c.in;
    // Every character the conversion writes is a double-byte character of CP932.
    const std::string all = StrHanToZen("!\"#$%&'()*+,-./:;<=>?@_^[\\]`{|}~｡｢｣､･ｰﾞﾟ09AzｱﾝｶﾞﾎﾟｳﾞAｱ");
    for (size_t pos = 0; pos < all.size();) {
        const size_t n = Utf8CharLength(all, pos);
        EXPECT_EQ(Cp932CharLength(DecodeUtf8(all, pos)), 2) << all.substr(pos - n, n);
    }
}

TEST(UStringUtil, HalfWidthToFullWidthWithAnExemptCharacter) {
    const Conv cases[] = {
        {"03-1234", "０３-１２３４"},
        {"a-b--c", "ａ-ｂ--ｃ"},
        {"ｶﾞ-", "ガ-"},
    };
    for (const Conv& c : cases) EXPECT_EQ(StrHanToZenExcept(c.in, "-"), c.out) << c.in;
    EXPECT_EQ(StrHanToZenExcept("ｶﾞｶ", "ｶ"), "ｶ゛ｶ"); // the exempt character keeps even its mark apart
}

TEST(UStringUtil, HiraganaToKatakana) {
    const Conv cases[] = {
        {"ぶどう", "ブドウ"},
        {"ゐ", "ヰ"},
        {"abc", "abc"},
        {"かけ", "カケ"}, // first occurrence wins (not ヵ, ヶ)
        {"がぎぐげござじずぜぞだぢづでどばびべぼぱぴぷぺぽ",
         "ガギグゲゴザジズゼゾダヂヅデドバビベボパピプペポ"},
        {"あぁいぃうぅえぇおぉきくこさしすせそたちつってとなにぬねの",
         "アァイィウゥエェオォキクコサシスセソタチツッテトナニヌネノ"},
        {"はひふへほまみむめもやゃゆゅゑよょらりるれろわゎをん",
         "ハヒフヘホマミムメモヤャユュヱヨョラリルレロワヮヲン"},
        {"ｶなカ漢ー", "ｶナカ漢ー"},
    };
    for (const Conv& c : cases) EXPECT_EQ(StrHiraToKata(c.in), c.out) << c.in;
}

TEST(UStringUtil, DigitsToKanji) {
    const Conv cases[] = {
        {"2024年", "2024年"}, // half-width digits stay
        {"２０２４年", "二〇二四年"},
        {"０１２３４５６７８９", "〇一二三四五六七八九"},
        {"第１号a", "第一号a"},
    };
    for (const Conv& c : cases) EXPECT_EQ(StrNumToKnj(c.in), c.out) << c.in;
    // With both conversions, half-width digits end as kanji.
    EXPECT_EQ(StrNumToKnj(StrHanToZen("12月")), "一二月");
}

TEST(UStringUtil, ListConversionsConvertEveryLine) {
    TStringList list;
    list.Add("ｱ1");
    list.Add("03-9");
    list.Add("");
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    ListHanToZenExcept(&list, "-");
    EXPECT_EQ(list.Strings(0), "ア１");
    EXPECT_EQ(list.Strings(1), "０３-９");
    EXPECT_EQ(changes, 1); // one change for the whole list
    ListNumToKnj(&list);
    EXPECT_EQ(list.Strings(0), "ア一");
    ListHanToZen(&list);
    EXPECT_EQ(list.Strings(1), "〇三－九");
    ListHanToZen(nullptr);
}

} // namespace
} // namespace pemtrix
