// The Windows Japanese faces on a system without the IPA fonts (fontconfig is told to reject them,
// see tests/fixtures/fonts-without-ipa.conf): the Noto CJK faces stand in, so the faces stay
// available and lay out as their stand-ins instead of falling to an arbitrary default face.
#include "document/TextUtil.h"

#include <QFontDatabase>
#include <QImage>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

TEST(TextUtilWithoutIpa, NotoCjkStandsBehindTheIpaFaces) {
    ASSERT_FALSE(QFontDatabase::hasFamily("IPAGothic")) << "the IPA fonts are still installed";
    ASSERT_TRUE(QFontDatabase::hasFamily("Noto Sans CJK JP"));
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas c(&img);
    const std::string text = "Wij 漢字かな iiii";
    auto width = [&](const std::string& face) {
        c.Font()->SetName(face);
        c.Font()->SetHeight(-100);
        return c.TextWidth(text);
    };
    struct Case {
        const char* face;
        const char* standIn;
    };
    for (const Case& k :
         {Case{"ＭＳ Ｐゴシック", "Noto Sans CJK JP"}, Case{"ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
          Case{"ＭＳ Ｐ明朝", "Noto Serif CJK JP"}, Case{"ＭＳ 明朝", "Noto Serif CJK JP"},
          Case{"標準ゴシック", "Noto Sans Mono CJK JP"}, Case{"標準明朝", "Noto Serif CJK JP"},
          Case{"System", "Noto Sans CJK JP"}}) {
        EXPECT_EQ(width(k.face), width(k.standIn)) << k.face;
        if (std::string(k.face) == "System") continue;
        EXPECT_FALSE(IsFontUnavailable(k.face)) << k.face;
        EXPECT_EQ(GetFontCharset(k.face), SHIFTJIS_CHARSET) << k.face;
    }
    // A document naming a Gothic face keeps it through the fallback.
    c.Font()->SetName("ＭＳ ゴシック");
    ApplyFontFallback(&c);
    EXPECT_EQ(c.Font()->Name(), "ＭＳ ゴシック");
}

} // namespace
} // namespace pemtrix
