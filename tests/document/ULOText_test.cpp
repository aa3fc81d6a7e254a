// The text object: its stored form (shadow presets, angles, old streams), geometry (quarter turns,
// bending, the chord edit, bounds with effect margins, hit tests, automatic size), interfaces, the
// painted layers on pixels (outline, shadow, vertical glyph forms, distortion, the text-area clip,
// greyscale edges, the shape mask) and values from hostile streams.
#include "document/UDrawSite.h"
#include "document/objects/ULOText.h"
#include "doshapes.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UPaletteUtil.h"
#include "objtest.h"
#include "platform/graphics/Bitmap.h"
#include "streamedit.h"
#include "textfixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace pemtrix {
namespace {

using test::PaintOnImage;
using test::SetSolid;
using test::StreamBytes;

std::unique_ptr<TLOText> Text(const std::string& lines, const TRect& r, int points = 24,
                              const std::string& face = "IPAGothic") {
    test::RegisterObjectsOnce();
    auto t = std::make_unique<TLOText>(nullptr);
    t->Font()->SetName(face);
    t->Font()->SetSize(points);
    TStringList l;
    l.SetText(lines);
    t->SetText(&l);
    t->SetLogBounds(r);
    SetSolid(t->TextColor(), clBlack);
    return t;
}

// The box around the pixels that match.
TRect Box(const QImage& img, const std::function<bool(QColor)>& match) {
    TRect b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (match(img.pixelColor(x, y))) {
                b.Left = std::min(b.Left, x);
                b.Top = std::min(b.Top, y);
                b.Right = std::max(b.Right, x + 1);
                b.Bottom = std::max(b.Bottom, y + 1);
            }
    return b;
}
bool Dark(QColor c) {
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}
bool Reddish(QColor c) {
    return c.red() > 150 && c.green() < 100 && c.blue() < 100;
}
bool Bluish(QColor c) {
    return c.blue() > 150 && c.red() < 100 && c.green() < 100;
}

TEST(TextObject, ShadowPresetsAndWhatIsStored) {
    auto t = Text("A", {0, 0, 100, 100});
    t->SetShadowOffsetX(7);
    t->SetShadowOffsetY(7);
    EXPECT_EQ(t->Shadow(), 8);
    std::string bytes = StreamBytes(t.get());
    EXPECT_NE(bytes.find("\x06Shadow\x02\x08"), std::string::npos);
    EXPECT_EQ(bytes.find("ShadowOffsetX"), std::string::npos);
    t->SetShadowOffsetX(3);
    t->SetShadowOffsetY(3);
    EXPECT_EQ(t->Shadow(), 9);
    bytes = StreamBytes(t.get());
    EXPECT_EQ(bytes.find("\x06Shadow"), std::string::npos);
    EXPECT_NE(bytes.find("\x0DShadowOffsetX\x02\x03"), std::string::npos);
    EXPECT_NE(bytes.find("\x0DShadowOffsetY\x02\x03"), std::string::npos);
    t->SetShadow(12); // not a preset: nothing changes
    EXPECT_EQ(t->ShadowOffsetX(), 3);
    for (int preset = 0; preset <= 8; ++preset) {
        t->SetShadow(preset);
        EXPECT_EQ(t->Shadow(), preset);
        EXPECT_EQ(t->ShadowOffsetX(), ShadowPresets[preset][0]);
    }
}

TEST(TextObject, AnglesStayInOneTurn) {
    auto t = Text("A", {0, 0, 100, 100});
    const std::pair<int, int> cases[] = {{-90, 270}, {360, 0},       {-361, 359},   {-450, 270},
                                         {725, 5},   {INT_MIN, 232}, {INT_MAX, 127}};
    for (auto [set, kept] : cases) {
        t->SetAngle(set);
        EXPECT_EQ(t->Angle(), kept) << set;
        EXPECT_EQ(t->SimpleText()->Angle(), kept) << set;
    }
    // A document that holds -450.
    t->SetAngle(5);
    auto back = test::ReadBytes<TLOText>(test::WithIntProperty(StreamBytes(t.get()), "Angle", -450));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Angle(), 270);
    // A chord edit of a column that ends 179 degrees round: g - 270 = -449, kept as 271.
    auto column = Text("A", {0, 0, 100, 400});
    column->SetVertical(true);
    column->BeginEdit();
    column->SetStartPoint({0, 0});
    column->SetEndPoint({400, 7});
    column->EndEdit();
    EXPECT_EQ(column->Angle(), 271);
}

TEST(TextObject, QuarterTurnBendingAndTheChordEdit) {
    auto t = Text("AB", {100, 100, 500, 200});
    t->SetVertical(true);
    EXPECT_EQ(t->LogRect(), (TRect{250, -50, 350, 350})); // 100 x 400 about the same centre
    t->SetVertical(false);
    EXPECT_EQ(t->LogRect(), (TRect{100, 100, 500, 200}));
    // Reading a stream does not turn the rectangle.
    t->SetVertical(true);
    auto back = test::RoundTrip(t.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->LogRect(), t->LogRect());
    EXPECT_TRUE(back->Vertical());

    // Snapping while the bulge handle is dragged.
    const std::pair<int, int> snaps[] = {{49, 0}, {50, 50}, {-49, 0}, {-50, -50}, {0, 0}};
    auto bent = Text("AB", {0, 0, 400, 100});
    bent->BulgeSnapping = true;
    for (auto [set, kept] : snaps) {
        bent->SetBulge(set);
        EXPECT_EQ(bent->Bulge(), kept) << set;
    }
    bent->BulgeSnapping = false;
    bent->SetBulge(49);
    EXPECT_EQ(bent->Bulge(), 49);

    // The chord's end dragged round by 90 degrees: the rectangle turns about the chord's middle.
    auto edit = Text("AB", {0, 0, 400, 100});
    edit->BeginEdit();
    TPoint s, e;
    edit->GetStartPoint(s);
    edit->GetEndPoint(e);
    EXPECT_EQ(s, (TPoint{0, 50}));
    EXPECT_EQ(e, (TPoint{400, 50}));
    edit->SetEndPoint({0, 450});
    EXPECT_EQ(edit->LogRect(), (TRect{0, 0, 400, 100})); // applied by EndEdit only
    edit->EndEdit();
    EXPECT_EQ(edit->LogRect(), (TRect{-200, 200, 200, 300}));
    EXPECT_EQ(edit->Angle(), 90);
    edit->GetChordPoints(s, e);
    EXPECT_EQ(s, (TPoint{0, 50}));
    EXPECT_EQ(e, (TPoint{0, 450}));

    // The bulge point lies the bulge away from the chord's middle.
    auto arc = Text("AB", {0, 0, 400, 100});
    arc->SetBulge(80);
    TPoint p;
    arc->GetBulgePoint(p);
    EXPECT_EQ(p, (TPoint{200, -30}));
    arc->SetBulgePoint({200, 10});
    EXPECT_EQ(arc->Bulge(), 40);
}

TEST(TextObject, BoundsHitsAndResizing) {
    test::TFixedTextBackend fake;
    auto t = Text("AB", {100, 100, 500, 200});
    t->SetOutLineWidth(3);
    t->SetShadow(8); // 7 % of 85: 6 units right and down
    TRect b;
    t->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{97, 97, 506, 206}));
    t->SetEncloseSize(600, 300); // the margins are kept
    t->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{97, 97, 697, 397}));
    EXPECT_EQ(t->LogRect(), (TRect{100, 100, 691, 391}));

    // Straight hits: the point turned back into the rectangle.
    auto turned = Text("AB", {100, 100, 500, 200});
    turned->SetAngle(90);
    EXPECT_TRUE(turned->HitTest({300, 300}));
    EXPECT_FALSE(turned->HitTest({450, 150}));
    turned->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{250, -50, 350, 350}));

    // A bent text: the band of its line along the arc through (500, 0) about (500, 725).
    auto bent = Text("ABCDE", {0, 0, 1000, 400});
    bent->SetBulge(200);
    EXPECT_TRUE(bent->HitTest({500, 0}));
    EXPECT_TRUE(bent->HitTest({500, -38}));
    EXPECT_FALSE(bent->HitTest({500, -60}));
    EXPECT_FALSE(bent->HitTest({500, 200}));
    EXPECT_TRUE(bent->HitTest({60, 190}));
    bent->GetLogBounds(b);
    EXPECT_NEAR(b.Top, -42, 2); // the apex minus half the band
    EXPECT_LT(b.Left, 0);
    EXPECT_GT(b.Right, 1000);
}

TEST(TextObject, AutoSizeFitsTheTextAndKeepsTheVisibleAnchor) {
    test::TFixedTextBackend fake;
    // "あ" at 4 points: 14 high, its ink 6 wide; the fitted rectangle is at least 20 each way.
    struct Case {
        bool Vertical;
        int Align;
        std::string Lines;
        TRect Fitted;
    };
    const Case cases[] = {
        {false, 0, "あ", {100, 100, 120, 120}},
        {false, 2, "あ", {280, 100, 300, 120}}, // the right edge stays
        {false, 1, "あ", {190, 100, 210, 120}},
        {true, 0, "あ", {280, 100, 300, 120}},
        {true, 2, "あ", {280, 180, 300, 200}},
        {false, 0, "", {100, 100, 100 + 5 * 14 - 8, 120}}, // the placeholder's five characters
    };
    for (const Case& c : cases) {
        TDrawSite site(nullptr);
        site.SetLogSize(1000, 1000);
        auto* t = new TLOText(&site);
        t->Font()->SetSize(4);
        t->SetVertical(c.Vertical);
        t->SetLogBounds({100, 100, 300, 200});
        t->SetAlign(c.Align);
        TStringList l;
        l.SetText(c.Lines);
        t->SetText(&l);
        t->SetAutoSize(true);
        site.AddDrawObject(t);
        EXPECT_EQ(t->LogRect(), c.Fitted) << c.Vertical << " " << c.Align << " " << c.Lines;
    }

    // Turned by 90 degrees: the turned top-left corner stays where it was on the page.
    TDrawSite site(nullptr);
    auto* t = new TLOText(&site);
    t->Font()->SetSize(4);
    t->SetLogBounds({100, 100, 300, 200});
    t->SetAngle(90);
    TStringList l;
    l.SetText("あ");
    t->SetText(&l);
    TPoint corner{100, 100};
    t->Rotator()->TransformPoint(corner);
    t->SetAutoSize(true);
    site.AddDrawObject(t);
    EXPECT_EQ(t->Width(), 20);
    TPoint now{t->Left(), t->Top()};
    t->Rotator()->TransformPoint(now);
    EXPECT_NEAR(now.X, corner.X, 1);
    EXPECT_NEAR(now.Y, corner.Y, 1);

    // Off a site or bent, nothing is fitted.
    auto loose = Text("あ", {100, 100, 300, 200}, 4);
    loose->SetAutoSize(true);
    loose->SetAlign(1);
    EXPECT_EQ(loose->LogRect(), (TRect{100, 100, 300, 200}));
}

TEST(TextObject, OldStreamsAreConverted) {
    test::TFixedTextBackend fake;
    auto t = Text("first\nsecond", {100, 100, 500, 300});
    t->SetBulge(120);
    t->SetCharSpacing(8);
    t->SetOutline(true);
    const std::string current = StreamBytes(t.get());

    // No version: bent text is centred, without character spacing, with its first line only.
    auto old = test::ReadBytes<TLOText>(test::WithoutProperty(current, "Version"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Align(), 1);
    EXPECT_EQ(old->CharSpacing(), 0);
    EXPECT_EQ(old->Text()->Text(), "first\r\n");
    EXPECT_EQ(old->OutLineWidth(), 1); // an outline of no width is one unit wide
    EXPECT_EQ(old->LogRect(), (TRect{100, 100, 500, 300}));
    // The current version keeps all of it.
    auto same = test::ReadBytes<TLOText>(current);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->CharSpacing(), 8);
    EXPECT_EQ(same->Text()->Count(), 2);
    EXPECT_EQ(same->OutLineWidth(), 1); // any stream: an outline of no width becomes one unit wide
    // Old vertical bent text: a square about the centre, turned back by a quarter.
    t->SetVertical(true);
    t->SetAngle(100);
    auto column = test::ReadBytes<TLOText>(test::WithoutProperty(StreamBytes(t.get()), "Version"));
    ASSERT_TRUE(column);
    const TRect r = column->LogRect();
    EXPECT_EQ(r.Right - r.Left, r.Bottom - r.Top);
    EXPECT_EQ(column->Angle(), 10);

    // Texts on a circle (Align 4 and 5): a bulge over the square of the shorter side, shrunk by
    // half a line height (85 at 24 points).
    for (int align : {4, 5}) {
        auto c = Text("ring", {0, 0, 600, 400});
        c->SetAlign(align);
        auto ring = test::ReadBytes<TLOText>(StreamBytes(c.get()));
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring->Bulge(), align == 4 ? (400 - 85) / 2 : (85 - 400) / 2);
        EXPECT_EQ(ring->LogRect(), (TRect{100 + 42, 42, 500 - 42, 400 - 42}));
    }
}

TEST(TextObject, InterfacesFollowWhatTheTextCanDo) {
    auto t = Text("A", {0, 0, 100, 100});
    auto has = [&](const TGUID& iid) {
        void* p = nullptr;
        return t->QueryInterface(iid, &p) == S_OK && p;
    };
    for (const TGUID& iid : {IDOBlend::IID, IDOPenColor::IID, IDOAlign::IID, IDOFont::IID, IDOVertical::IID,
                             IDOAutoSize::IID, IDORotate::IID, IDOPosSize::IID, IDOEncloseBounds::IID})
        EXPECT_TRUE(has(iid));
    EXPECT_FALSE(has(IDOFill::IID));
    EXPECT_TRUE(has(IDOCurve::IID)); // straight, undistorted
    t->CoonsDistortion()->SetCount(ccTop, 2);
    EXPECT_FALSE(has(IDOCurve::IID)); // distorted and straight: no bend handle
    t->SetBulge(60);
    EXPECT_TRUE(has(IDOCurve::IID));
    EXPECT_EQ(GetDOInterface<IDOPenColor>(t.get())->GetPenColor(), t->TextColor());
    GetDOInterface<IDOAlign>(t.get())->SetAlign(2);
    EXPECT_EQ(t->SimpleText()->Align(), 2);
}

TEST(TextObject, StreamRoundTripAndAssignment) {
    auto t = Text("一行目\n2nd line", {10, 20, 410, 220});
    t->SetAngle(33);
    t->SetCharSpacing(4);
    t->SetLineSpacing(9);
    t->SetOutline(true);
    t->SetOutLineWidth(5);
    SetSolid(t->OutlineColor(), 0x123456);
    t->SetShadowOffsetX(3);
    t->SetShadowOffsetY(-4);
    SetSolid(t->ShadowColor(), 0x808080);
    t->SetDistortionRatio(55);
    t->SetFieldNo(2);
    t->SetFieldType(ftCreatorEnglish);
    t->SetHanToZen(true);
    t->SetMinusExc(true);
    t->SetDiagonalAlign(3);
    t->Font()->SetStyle(fsBold | fsUnderline);
    std::string bytes;
    auto back = test::RoundTrip(t.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Angle(), 33);
    EXPECT_EQ(back->FieldType(), ftCreatorEnglish);
    EXPECT_EQ(back->Font()->Size(), 24);
    EXPECT_EQ(back->OutlineColor()->Color(), TColor(0x123456));
    EXPECT_EQ(back->Text()->Strings(0), "一行目");
    EXPECT_EQ(bytes.find("Font.Height"), std::string::npos); // the size in points only

    TLOText copy(nullptr);
    copy.Assign(t.get());
    EXPECT_EQ(StreamBytes(&copy), bytes);
}

// ---- painting --------------------------------------------------------------------------------

TEST(TextObjectPaint, OutlineLiesOutsideTheGlyphsAndTheFillOverItsInnerHalf) {
    const TRect r{50, 50, 450, 350};
    auto plain = Text("■", r, 72);
    const TRect glyph = Box(PaintOnImage(plain.get(), 500, 400), Dark);
    ASSERT_GT(glyph.Right - glyph.Left, 100);
    const int y = (glyph.Top + glyph.Bottom) / 2;

    auto outlined = Text("■", r, 72);
    outlined->SetOutline(true);
    outlined->SetOutLineWidth(3);
    SetSolid(outlined->OutlineColor(), clRed);
    const QImage img = PaintOnImage(outlined.get(), 500, 400);
    const TRect red = Box(img, Reddish);
    EXPECT_NEAR(red.Left, glyph.Left - 3, 1);
    EXPECT_NEAR(red.Right, glyph.Right + 3, 1);
    EXPECT_NEAR(red.Top, glyph.Top - 3, 1);
    const TRect fill = Box(img, Dark); // the fill covers the glyph itself
    EXPECT_NEAR(fill.Left, glyph.Left, 1);
    EXPECT_NEAR(fill.Right, glyph.Right, 1);
    EXPECT_NEAR(fill.Top, glyph.Top, 1);
    EXPECT_TRUE(Dark(img.pixelColor(glyph.Left + 1, y)));
    EXPECT_TRUE(Reddish(img.pixelColor(glyph.Left - 2, y)));
    EXPECT_EQ(img.pixelColor(glyph.Left - 6, y), QColor(Qt::white));

    // An outline fill that is not solid paints through the widened outline.
    auto hatched = Text("■", r, 72);
    hatched->SetOutline(true);
    hatched->SetOutLineWidth(3);
    hatched->OutlineColor()->SetKind(cskGradation);
    hatched->OutlineColor()->GradColors()->SetCount(2);
    hatched->OutlineColor()->GradColors()->SetColor(0, clRed);
    hatched->OutlineColor()->GradColors()->SetColor(1, clRed);
    const QImage himg = PaintOnImage(hatched.get(), 500, 400);
    EXPECT_NEAR(Box(himg, Reddish).Left, glyph.Left - 3, 1);
    EXPECT_NEAR(Box(himg, Dark).Left, glyph.Left, 1);
}

TEST(TextObjectPaint, ShadowIsALayerUnderTheTextAndNeverOutlined) {
    const TRect r{50, 50, 450, 350};
    auto plain = Text("■", r, 72);
    const TRect glyph = Box(PaintOnImage(plain.get(), 500, 400), Dark);

    auto none = Text("■", r, 72);
    none->SetShadow(0);
    SetSolid(none->ShadowColor(), clBlue);
    EXPECT_EQ(Box(PaintOnImage(none.get(), 500, 400), Bluish).Left, INT_MAX);

    auto shadowed = Text("■", r, 72);
    shadowed->SetShadow(5); // 7 % of a line height (254) to the right: 18
    SetSolid(shadowed->ShadowColor(), clBlue);
    shadowed->SetOutline(true);
    shadowed->SetOutLineWidth(3);
    SetSolid(shadowed->OutlineColor(), clRed);
    const QImage img = PaintOnImage(shadowed.get(), 500, 400);
    const TRect shadow = Box(img, Bluish);
    EXPECT_NEAR(shadow.Right, glyph.Right + 18, 1);
    EXPECT_NEAR(shadow.Top, glyph.Top, 1);
    const int y = (glyph.Top + glyph.Bottom) / 2;
    EXPECT_TRUE(Dark(img.pixelColor(glyph.Right - 2, y))); // the text over its shadow
    EXPECT_TRUE(Bluish(img.pixelColor(glyph.Right + 10, y)));
    // Red only around the text: nothing red beyond the shadow's edge.
    EXPECT_EQ(img.pixelColor(glyph.Right + 18 + 2, y), QColor(Qt::white));
    EXPECT_LE(Box(img, Reddish).Right, glyph.Right + 4);
}

TEST(TextObjectPaint, DirectGlyphsOnlyForSolidUndistortedText) {
    test::TFixedTextBackend fake;
    auto t = Text("AB", {0, 0, 200, 100});
    PaintOnImage(t.get(), 300, 200);
    ASSERT_FALSE(fake.Calls.empty());
    for (const auto& c : fake.Calls) EXPECT_FALSE(c.InPath);
    fake.Calls.clear();
    t->TextColor()->SetKind(cskGradation);
    PaintOnImage(t.get(), 300, 200);
    ASSERT_FALSE(fake.Calls.empty());
    for (const auto& c : fake.Calls) EXPECT_TRUE(c.InPath);

    // A distorted text outlines its glyphs again on every paint (the outlines live for one paint).
    auto d = Text("AB", {0, 0, 200, 100});
    d->CoonsDistortion()->SetCount(ccTop, 2);
    for (int c = 0; c < 4; ++c) d->CoonsDistortion()->SetCount(TCoonsCurve(c), 2);
    d->CoonsDistortion()->SetPoint(ccTop, 1, {1, 0});
    d->CoonsDistortion()->SetPoint(ccBottom, 0, {0, 1});
    d->CoonsDistortion()->SetPoint(ccBottom, 1, {1, 1});
    std::vector<size_t> perPaint;
    for (int k = 0; k < 2; ++k) {
        fake.Calls.clear();
        PaintOnImage(d.get(), 300, 200);
        perPaint.push_back(fake.Calls.size());
    }
    EXPECT_GT(perPaint[0], 0u);
    EXPECT_EQ(perPaint[0], perPaint[1]);
}

TEST(TextObjectPaint, LinesPastTheRectangleAreCutAtItsFrame) {
    for (int shadow : {0, 5}) {
        auto t = Text("■■■■■■", {50, 50, 150, 150});
        t->SetShadow(shadow); // 7 % of 85: 6
        SetSolid(t->ShadowColor(), clBlack);
        const QImage img = PaintOnImage(t.get(), 600, 300);
        EXPECT_EQ(Box(img, Dark).Right, 150 + (shadow ? 6 : 0)) << shadow;
    }
}

TEST(TextObjectPaint, ColumnsDrawTheVerticalGlyphForms) {
    // The prolonged sound mark is a horizontal bar in lines and a vertical one in columns.
    auto line = Text("ー", {50, 50, 350, 350}, 72);
    const TRect h = Box(PaintOnImage(line.get(), 400, 400), Dark);
    EXPECT_GT(h.Right - h.Left, 3 * (h.Bottom - h.Top));
    auto column = Text("ー", {50, 50, 350, 350}, 72);
    column->SetVertical(true);
    const TRect v = Box(PaintOnImage(column.get(), 400, 400), Dark);
    EXPECT_GT(v.Bottom - v.Top, 3 * (v.Right - v.Left));
    EXPECT_NEAR(v.Right, 350 - 127, 40); // in the column at the right edge
}

TEST(TextObjectPaint, DistortionBendsTheGlyphsAgainstTheirOutline) {
    // The patch maps the text's bounds onto the rectangle: with the rectangle just as large, the
    // identity patch paints the glyph where it was.
    auto plain = Text("■", {50, 50, 450, 350}, 72);
    const TRect r = plain->SimpleText()->GetTextBounds(plain->LogRect());
    plain->SetLogBounds(r);
    const QImage straight = PaintOnImage(plain.get(), 500, 400);
    const TRect glyph = Box(straight, Dark);
    auto same = Text("■", r, 72);
    TCoonsDistortion* d = same->CoonsDistortion();
    for (int c = 0; c < 4; ++c) d->SetCount(TCoonsCurve(c), 2);
    d->SetPoint(ccTop, 0, {0, 0});
    d->SetPoint(ccTop, 1, {1, 0});
    d->SetPoint(ccBottom, 0, {0, 1});
    d->SetPoint(ccBottom, 1, {1, 1});
    const QImage identity = PaintOnImage(same.get(), 500, 400);
    const TRect idBox = Box(identity, Dark);
    EXPECT_NEAR(idBox.Left, glyph.Left, 2);
    EXPECT_NEAR(idBox.Right, glyph.Right, 2);
    EXPECT_NEAR(idBox.Top, glyph.Top, 2);
    EXPECT_NEAR(idBox.Bottom, glyph.Bottom, 2);

    // The top-left corner pulled right: the glyph's top edge starts further right than its bottom.
    d->SetPoint(ccTop, 0, {0.3, 0});
    same->SetCoonsDistortion(d);
    const QImage bent = PaintOnImage(same.get(), 500, 400);
    auto leftAt = [](const QImage& img, int y) {
        for (int x = 0; x < img.width(); ++x)
            if (Dark(img.pixelColor(x, y))) return x;
        return -1;
    };
    const TRect b = Box(bent, Dark);
    EXPECT_LE(std::abs(leftAt(straight, glyph.Top + 3) - leftAt(straight, glyph.Bottom - 3)), 2);
    EXPECT_GT(leftAt(bent, b.Top + 3) - leftAt(bent, b.Bottom - 3), 25);
    EXPECT_NEAR(leftAt(bent, b.Bottom - 3), glyph.Left, 12);

    // A 10-point text is outlined at 72 points and mapped back onto its own rectangle.
    auto small = Text("■", {50, 50, 90, 90}, 10);
    small->SetLogBounds(small->SimpleText()->GetTextBounds(small->LogRect()));
    small->SetCoonsDistortion(d);
    d->SetPoint(ccTop, 0, {0, 0});
    small->SetCoonsDistortion(d);
    TStroke* s = small->GetDistortedStroke();
    const TRect sb = s->GetBounds();
    TStroke own;
    small->SimpleText()->BuildOutlineStroke(&own, small->LogRect(), false);
    const TRect ob = own.GetBounds();
    EXPECT_NEAR(sb.Left, ob.Left, 2);
    EXPECT_NEAR(sb.Right, ob.Right, 2);
    EXPECT_GT(s->GetCount(), own.GetCount());
}

TEST(TextObjectPaint, EdgesAreGreyAndTheMaskHoldsTheShape) {
    // White text on black: antialiased edges, never coloured.
    auto t = Text("漢字あA", {20, 20, 600, 200}, 36);
    SetSolid(t->TextColor(), clWhite);
    QImage img(640, 240, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        TCanvas c(&img);
        t->PaintTo(&c);
        c.ReleaseHandle();
    }
    int partial = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y;
            if (c.red() > 0 && c.red() < 255) ++partial;
        }
    EXPECT_GT(partial, 50);

    // The mask: full inside the glyph and its shadow, none outside, partial at the edges.
    auto m = Text("■", {50, 50, 450, 350}, 72);
    m->SetShadow(8);
    QImage page(500, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    TCanvas pc(&page);
    TRect bounds;
    m->GetLogBounds(bounds);
    auto alpha = CreateOffscreenBitmap(&pc, bounds, pf8bit, 5, false, GetGrayPalette());
    alpha->Canvas()->Brush()->SetColor(clBlack);
    alpha->Canvas()->FillRect(bounds);
    m->PaintMask(alpha.get());
    const TRect glyph = Box(PaintOnImage(Text("■", {50, 50, 450, 350}, 72).get(), 500, 400), Dark);
    auto maskAt = [&](int x, int y) { return alpha->ScanLine(y - bounds.Top)[x - bounds.Left]; };
    const int y = (glyph.Top + glyph.Bottom) / 2;
    EXPECT_EQ(maskAt((glyph.Left + glyph.Right) / 2, y), 255);
    EXPECT_EQ(maskAt(glyph.Right + 10, y), 255); // the shadow, 18 to the right
    EXPECT_EQ(maskAt(glyph.Right + 30, y), 0);
    EXPECT_EQ(maskAt(glyph.Left - 5, y), 0);
    // Antialiased edges of curved glyphs become partial opacity.
    auto round = Text("あ", {50, 50, 450, 350}, 72);
    round->GetLogBounds(bounds);
    auto roundAlpha = CreateOffscreenBitmap(&pc, bounds, pf8bit, 5, false, GetGrayPalette());
    roundAlpha->Canvas()->Brush()->SetColor(clBlack);
    roundAlpha->Canvas()->FillRect(bounds);
    round->PaintMask(roundAlpha.get());
    int soft = 0, full = 0;
    for (int yy = 0; yy < roundAlpha->Height(); ++yy)
        for (int x = 0; x < roundAlpha->Width(); ++x) {
            const uint8_t v = roundAlpha->ScanLine(yy)[x];
            soft += v > 0 && v < 255;
            full += v == 255;
        }
    EXPECT_GT(soft, 100);
    EXPECT_GT(full, 1000);
    pc.ReleaseHandle();
}

TEST(TextObjectPaint, OnItsSiteTheTextPaintsFromAKeptPicture) {
    auto paintCount = [](TDrawSite& site, test::TFixedTextBackend& fake) {
        fake.Calls.clear();
        site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
        return fake.Calls.size();
    };
    {
        test::TFixedTextBackend fake;
        TDrawSite site(nullptr);
        test::MakePixelPage(site, 400, 300);
        auto* t = new TLOText(&site);
        t->SetLogBounds({20, 20, 300, 200});
        TStringList l;
        l.SetText("AB\nCD");
        t->SetText(&l);
        t->SetShadow(8);
        site.AddDrawObject(t);
        EXPECT_GT(paintCount(site, fake), 0u);
        EXPECT_EQ(paintCount(site, fake), 0u); // from the picture
        // A repaint of a part of the site (its buffer's corner elsewhere) uses the same picture.
        fake.Calls.clear();
        site.PaintBuffer(TRect{50, 40, 130, 90});
        EXPECT_EQ(fake.Calls.size(), 0u);
        l.SetText("AB\nCE");
        t->SetText(&l); // any change paints the layers again
        EXPECT_GT(paintCount(site, fake), 0u);
        SetSolid(t->ShadowColor(), clRed);
        EXPECT_GT(paintCount(site, fake), 0u);
        EXPECT_EQ(paintCount(site, fake), 0u);
        site.Scaler()->SetScale(200); // another scale, another picture
        EXPECT_GT(paintCount(site, fake), 0u);
        // An assignment (as undo makes) that changes only what has no setter of its own.
        TLOText other(nullptr);
        other.Assign(t);
        other.SetDistortionRatio(40);
        EXPECT_EQ(paintCount(site, fake), 0u);
        t->Assign(&other);
        EXPECT_GT(paintCount(site, fake), 0u);
    }
    // The kept picture shows what painting afresh shows.
    TDrawSite site(nullptr);
    test::MakePixelPage(site, 500, 300);
    auto* t = Text("漢字あA", {20, 20, 480, 200}, 36).release();
    t->SetOutline(true);
    t->SetOutLineWidth(2);
    SetSolid(t->OutlineColor(), clRed);
    t->SetShadow(8);
    SetSolid(t->ShadowColor(), clBlue);
    site.InsertComponent(t);
    site.AddDrawObject(t);
    site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
    site.PaintBuffer(TRect{0, 0, site.width(), site.height()});
    // Parts painted again from the picture land where the whole did.
    site.PaintBuffer(TRect{37, 23, 211, 97});
    site.PaintBuffer(TRect{150, 60, 420, 180});
    const QImage kept = site.Surface().convertToFormat(QImage::Format_RGB32);
    QImage fresh(kept.size(), QImage::Format_RGB32);
    fresh.fill(Qt::white);
    {
        TCanvas c(&fresh);
        site.DrawTo(&c, TPoint{0, 0}, 100);
        c.ReleaseHandle();
    }
    int differ = 0, dark = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const QColor a = kept.pixelColor(x, y), b = fresh.pixelColor(x, y);
            differ += std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
                      std::abs(a.blue() - b.blue()) > 2;
            dark += Dark(a);
        }
    EXPECT_GT(dark, 500);
    EXPECT_EQ(differ, 0);
}

// ---- hostile documents -----------------------------------------------------------------------

TEST(TextObject, HostileValuesGiveBoundedResults) {
    auto t = Text("AB\nCD", {100, 100, 400, 300});
    t->SetShadowOffsetX(3);
    t->SetShadowOffsetY(3);
    t->SetOutline(true);
    t->SetOutLineWidth(2);
    t->SetBulge(40);
    t->SetLineSpacing(5);
    t->SetCharSpacing(3);
    t->SetDiagonalAlign(1);
    t->SetAlign(1);
    const std::string bytes = StreamBytes(t.get());
    const std::pair<const char*, int32_t> values[] = {
        {"Bulge", INT_MAX},
        {"Bulge", INT_MIN},
        {"Width", INT_MAX},
        {"Left", INT_MIN},
        {"LineSpacing", INT_MAX},
        {"LineSpacing", INT_MIN},
        {"CharSpacing", INT_MIN},
        {"CharSpacing", INT_MAX},
        {"Angle", INT_MIN},
        {"Font.Size", INT_MAX},
        {"Font.Size", -30000},
        {"OutLineWidth", INT_MAX},
        {"ShadowOffsetX", INT_MAX},
        {"ShadowOffsetY", INT_MIN},
        {"DiagonalAlign", 3},
        {"DistortionRatio", INT_MIN},
        {"Align", 5},
        {"Align", INT_MIN},
    };
    for (auto [name, v] : values) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(v));
        std::unique_ptr<TLOText> o;
        try {
            o = test::ReadBytes<TLOText>(test::WithIntProperty(bytes, name, v));
        } catch (const Exception&) {
            continue; // refused with a clear error
        }
        ASSERT_TRUE(o);
        EXPECT_GE(o->Angle(), 0);
        EXPECT_LT(o->Angle(), 360);
        TRect b;
        o->GetLogBounds(b);
        o->HitTest({150, 150});
        PaintOnImage(o.get(), 200, 200);
        o->SetBulge(0);
        PaintOnImage(o.get(), 200, 200);
    }
}

} // namespace
} // namespace pemtrix
