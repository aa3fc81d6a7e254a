// Font lists, availability and fallback, the substitution of the Windows Japanese faces, turning
// fonts, and the "@" faces drawn with their vertical glyph forms (checked on pixels).
#include "document/TextUtil.h"

#include "document/UPointBasedFont.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace pemtrix {
namespace {

bool Has(TStringList* list, const std::string& s) {
    return list->IndexOf(s) >= 0;
}

TEST(TextUtil, FaceListsSeparateHorizontalVerticalAndRejectedFaces) {
    TStringList* usable = UsableFontList();
    TStringList* vertical = VerticalFontList();
    // The Windows Japanese faces and the UI face count as installed faces of their own.
    for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ Ｐ明朝", "ＭＳ ゴシック", "ＭＳ 明朝", "標準ゴシック",
                             "標準明朝", "MS UI Gothic", "IPAGothic"}) {
        EXPECT_TRUE(Has(usable, face)) << face;
        EXPECT_FALSE(IsFontUnavailable(face)) << face;
        EXPECT_TRUE(Has(vertical, std::string("@") + face)) << face;
        EXPECT_EQ(GetFontCharset(face), SHIFTJIS_CHARSET) << face;
    }
    // Every installed CJK face has its "@" variant; no "@" face is in the horizontal list.
    int cjk = 0;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) continue;
        ++cjk;
        EXPECT_TRUE(Has(vertical, "@" + family.toStdString())) << family.toStdString();
    }
    EXPECT_GT(cjk, 3);
    for (int i = 0; i < usable->Count(); ++i) EXPECT_NE(usable->Strings(i)[0], '@');
    for (int i = 0; i < vertical->Count(); ++i) EXPECT_EQ(vertical->Strings(i)[0], '@');
    for (int i = 1; i < usable->Count(); ++i)
        EXPECT_LE(CompareText(usable->Strings(i - 1), usable->Strings(i)), 0);

    TStringList names;
    GetUsableFontNames(&names);
    EXPECT_EQ(names.Count(), usable->Count());

    // Unknown faces are rejected and remembered.
    EXPECT_TRUE(IsFontUnavailable("No Such Face 123"));
    EXPECT_TRUE(Has(RejectedFontList(), "No Such Face 123"));
    // The answers follow the lists when someone edits them.
    EXPECT_FALSE(IsFontUnavailable("IPAGothic"));
    RejectedFontList()->Add("IPAGothic");
    EXPECT_TRUE(IsFontUnavailable("IPAGothic"));
    RejectedFontList()->Delete(RejectedFontList()->IndexOf("IPAGothic"));
    EXPECT_FALSE(IsFontUnavailable("IPAGothic"));
    RejectedFontList()->Delete(RejectedFontList()->IndexOf("No Such Face 123"));
    EXPECT_FALSE(Has(RejectedFontList(), "No Such Face 123"));
    EXPECT_TRUE(IsFontUnavailable("No Such Face 123"));
    EXPECT_TRUE(Has(RejectedFontList(), "No Such Face 123"));
    EXPECT_EQ(GetFontCharset("No Such Face 123"), DEFAULT_CHARSET);
    EXPECT_FALSE(IsTrueTypeFont(nullptr, "No Such Face 123"));
    EXPECT_TRUE(IsTrueTypeFont(nullptr, "@IPAMincho"));
    // A face without Japanese glyphs answers the default character set.
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese) &&
            QFontDatabase::isSmoothlyScalable(family)) {
            EXPECT_EQ(GetFontCharset(family.toStdString()), DEFAULT_CHARSET) << family.toStdString();
            EXPECT_FALSE(Has(vertical, "@" + family.toStdString()));
            break;
        }
}

TEST(TextUtil, SubstitutedFacesLayOutAsTheirInstalledFaces) {
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas c(&img);
    const std::string text = "Wij 漢字かな iiii";
    auto width = [&](const std::string& face) {
        c.Font()->SetName(face);
        c.Font()->SetHeight(-100);
        return c.TextWidth(text);
    };
    EXPECT_EQ(width("ＭＳ Ｐゴシック"), width("IPAPGothic"));
    EXPECT_EQ(width("ＭＳ ゴシック"), width("IPAGothic"));
    EXPECT_EQ(width("ＭＳ Ｐ明朝"), width("IPAPMincho"));
    EXPECT_EQ(width("ＭＳ 明朝"), width("IPAMincho"));
    EXPECT_EQ(width("標準ゴシック"), width("IPAGothic"));
    EXPECT_EQ(width("標準明朝"), width("IPAMincho"));
    EXPECT_EQ(width("MS UI Gothic"), width("IPAPGothic"));
    // Proportional and fixed faces differ, so the table is really used.
    EXPECT_NE(width("ＭＳ Ｐゴシック"), width("ＭＳ ゴシック"));
}

TEST(TextUtil, FallbackReplacesUnavailableFacesAndSetsTheCharacterSet) {
    QImage img(10, 10, QImage::Format_RGB32);
    TCanvas c(&img);
    c.Font()->SetName("No Such Face 456");
    c.Font()->SetCharset(0);
    ApplyFontFallback(&c);
    EXPECT_EQ(c.Font()->Name(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(c.Font()->Charset(), SHIFTJIS_CHARSET);
    // An available face stays; its character set is set all the same.
    c.Font()->SetName("IPAMincho");
    c.Font()->SetCharset(0);
    ApplyFontFallback(&c);
    EXPECT_EQ(c.Font()->Name(), "IPAMincho");
    EXPECT_EQ(c.Font()->Charset(), SHIFTJIS_CHARSET);
    // With no default face available the face ends as "System".
    std::vector<std::string> saved = DefaultFontFaces();
    DefaultFontFaces() = {"Gone Face A", "Gone Face B", "System"};
    RejectedFontList()->Add("System");
    c.Font()->SetName("No Such Face 456");
    ApplyFontFallback(&c);
    EXPECT_EQ(c.Font()->Name(), "System");
    DefaultFontFaces() = saved;
    RejectedFontList()->Delete(RejectedFontList()->IndexOf("System"));
}

TEST(TextUtil, TurningFonts) {
    TFont f;
    f.SetName("ＭＳ 明朝");
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    SetVerticalFont(&f, 0);
    EXPECT_EQ(f.Name(), "@ＭＳ 明朝");
    EXPECT_EQ(f.Escapement(), 2700);
    EXPECT_EQ(f.Orientation(), 2700);
    EXPECT_EQ(changes, 1);
    SetVerticalFont(&f, 0); // nothing changes
    EXPECT_EQ(changes, 1);
    SetVerticalFont(&f, 450);
    EXPECT_EQ(f.Name(), "@ＭＳ 明朝");
    EXPECT_EQ(f.Escapement(), 2250);
    // A face without an "@" variant is turned as the plain face.
    f.SetName("No Such Face 789");
    SetVerticalFont(&f, 100);
    EXPECT_EQ(f.Name(), "No Such Face 789");
    EXPECT_EQ(f.Escapement(), 2600);
    f.SetName("@No Such Face 789");
    SetVerticalFont(&f, 100);
    EXPECT_EQ(f.Name(), "No Such Face 789");
    SetFontEscapement(&f, 300);
    EXPECT_EQ(f.Escapement(), -300);
    EXPECT_EQ(f.Orientation(), -300);
    EXPECT_EQ(f.Name(), "No Such Face 789");
}

TEST(TextUtil, PointBasedFontStoresItsSizeAndDerivesTheHeight) {
    TPointBasedFont f;
    f.SetPixelsPerInch(96);
    f.SetName("ＭＳ Ｐゴシック");
    f.SetSize(24);
    TFont canvasFont;
    canvasFont.SetPixelsPerInch(254);
    canvasFont.Assign(static_cast<TPersistent*>(&f));
    EXPECT_EQ(canvasFont.Name(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(canvasFont.PixelsPerInch(), 254);
    EXPECT_EQ(canvasFont.Height(), -MulDiv(24, 254, 72));
    // Stored: Size, never Height.
    const TPropInfo* height = GetPropInfo(&f, "Height");
    const TPropInfo* size = GetPropInfo(&f, "Size");
    ASSERT_TRUE(height && size);
    EXPECT_FALSE(IsStoredProp(&f, height));
    EXPECT_TRUE(IsStoredProp(&f, size));
}

// Bounding box of the dark pixels.
QRect Ink(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) box = box.united(QRect(x, y, 1, 1));
    return box;
}

// The character drawn on a canvas with the face, turned to the escapement (a text line running
// downward for 2700).
QImage DrawOnCanvas(const std::string& face, int escapement, const std::string& ch) {
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.Font()->SetName(face);
    c.Font()->SetHeight(-160);
    c.Font()->SetEscapement(escapement, escapement);
    c.SetBkMode(TRANSPARENT);
    c.TextOut(escapement ? 230 : 60, 60, ch);
    c.ReleaseHandle();
    return img;
}

// The horizontal form of the character drawn by Qt directly and turned a quarter clockwise.
QImage HorizontalTurned(const QString& family, const QString& ch) {
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f(family);
    f.setPixelSize(160);
    p.setFont(f);
    p.setPen(Qt::black);
    p.translate(150, 150);
    p.rotate(90);
    p.drawText(QPointF(-80, 60), ch);
    p.end();
    return img;
}

TEST(TextUtil, AtFacesDrawTheVerticalGlyphForms) {
    // The prolonged sound mark: horizontal in the plain face, a vertical bar in the "@" face of a
    // line that runs downward (its vertical form, standing upright).
    const QRect plain = Ink(DrawOnCanvas("IPAGothic", 0, "ー"));
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_GT(plain.width(), 3 * plain.height());
    const QRect bar = Ink(DrawOnCanvas("@IPAGothic", 2700, "ー"));
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_GT(bar.height(), 3 * bar.width());
    const QRect turned = Ink(HorizontalTurned("IPAGothic", "ー"));
    EXPECT_NEAR(bar.height(), turned.height(), 4);
    EXPECT_NEAR(bar.width(), turned.width(), 4);
    // The same through the substituted Windows face.
    const QRect barMs = Ink(DrawOnCanvas("@ＭＳ ゴシック", 2700, "ー"));
    EXPECT_EQ(barMs.size(), bar.size());

    // The opening bracket: upright it is an angle open to the lower right (the stroke down its
    // left side); its vertical form is the horizontal one turned, open to the lower left (the
    // stroke down its right side).
    const QImage upright = DrawOnCanvas("IPAGothic", 0, "「");
    const QImage vert = DrawOnCanvas("@IPAGothic", 2700, "「");
    auto columnInk = [](const QImage& img, const QRect& box, int x) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    const QRect ub = Ink(upright), vb = Ink(vert);
    ASSERT_FALSE(ub.isEmpty());
    ASSERT_FALSE(vb.isEmpty());
    EXPECT_GT(columnInk(upright, ub, ub.left() + 2), ub.height() * 3 / 4);
    EXPECT_LT(columnInk(upright, ub, ub.right() - 2), ub.height() / 3);
    EXPECT_GT(columnInk(vert, vb, vb.right() - 2), vb.height() * 3 / 4);
    EXPECT_LT(columnInk(vert, vb, vb.left() + 2), vb.height() / 3);
    const QRect tb = Ink(HorizontalTurned("IPAGothic", "「"));
    EXPECT_NEAR(vb.width(), tb.width(), 4);
    EXPECT_NEAR(vb.height(), tb.height(), 4);

    // Outlines (paths) take the vertical forms too.
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.Font()->SetName("@IPAGothic");
    c.Font()->SetHeight(-160);
    c.Font()->SetEscapement(2700, 2700);
    c.BeginPath();
    c.TextOut(230, 60, "ー");
    c.EndPath();
    c.Brush()->SetColor(clBlack);
    c.Pen()->SetStyle(TPenStyle::psClear);
    c.FillPath();
    c.ReleaseHandle();
    const QRect filled = Ink(img);
    EXPECT_NEAR(filled.width(), bar.width(), 3);
    EXPECT_NEAR(filled.height(), bar.height(), 3);
}

} // namespace
} // namespace pemtrix
