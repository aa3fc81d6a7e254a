// The text engine on a font of fixed metrics (tests/document/textfixture.h): positions of lines and
// characters worked out from the layout rules for alignment, columns, spacing, tabs, the staircase,
// turned and arched text and the bars; what is measured once and when it is measured again; the
// change notifications. On the installed fonts: the advances against HarfBuzz's shaping.
#include "document/USimpleText.h"

#include "document/UStroke.h"
#include "platform/graphics/Bitmap.h"
#include "tests/document/textfixture.h"
#include "tests/testsupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace pemtrix {
namespace {

using test::TFixedTextBackend;

// Lines of "\n"-separated text in a 24-point font: em 85, ASCII advance 42 (ink 38), others 85.
std::unique_ptr<TSimpleText> Text(const std::string& lines) {
    auto t = std::make_unique<TSimpleText>();
    t->Font()->SetName("IPAGothic");
    t->Font()->SetSize(24);
    TStringList l;
    l.SetText(lines);
    t->SetText(&l);
    return t;
}

std::vector<test::TTextCall> DrawCalls(TSimpleText& t, const TRect& r, TFixedTextBackend& fake) {
    QImage img(1200, 1200, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    fake.Calls.clear();
    t.Draw(&c, r);
    c.ReleaseHandle();
    return fake.Calls;
}

std::vector<std::pair<int, int>> Points(const std::vector<test::TTextCall>& calls) {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : calls) out.emplace_back(c.X, c.Y);
    return out;
}

TEST(SimpleText, AlignmentPlacesTheInkAndEachCharacter) {
    TFixedTextBackend fake;
    const TRect r{100, 50, 600, 400};
    struct Case {
        bool Vertical;
        int Align;
        TRect Bounds;
        std::vector<std::pair<int, int>> At;
    };
    const Case cases[] = {
        // "AB": widths (2, 38, 2) twice; the ink of the line is 80 long.
        {false, 0, {100, 50, 180, 135}, {{98, 50}, {140, 50}}},
        {false, 1, {310, 50, 390, 135}, {{308, 50}, {350, 50}}},
        {false, 2, {520, 50, 600, 135}, {{518, 50}, {560, 50}}},
        {false, 3, {100, 50, 600, 135}, {{98, 50}, {560, 50}}}, // spread over the whole width
        {true, 0, {515, 50, 600, 130}, {{600, 48}, {600, 90}}}, // one column at the right edge
        {true, 2, {515, 320, 600, 400}, {{600, 318}, {600, 360}}},
        {true, 3, {515, 50, 600, 400}, {{600, 48}, {600, 360}}},
    };
    for (const Case& c : cases) {
        auto t = Text("AB");
        t->SetVertical(c.Vertical);
        t->SetAlign(c.Align);
        EXPECT_EQ(t->GetTextBounds(r), c.Bounds) << c.Vertical << " " << c.Align;
        const auto calls = DrawCalls(*t, r, fake);
        EXPECT_EQ(Points(calls), c.At) << c.Vertical << " " << c.Align;
        for (const auto& call : calls) {
            EXPECT_EQ(call.Escapement, c.Vertical ? 2700 : 0);
            EXPECT_EQ(call.Face, c.Vertical ? "@IPAGothic" : "IPAGothic");
        }
    }
}

TEST(SimpleText, LinesFollowEachOtherWithTheirSpacing) {
    TFixedTextBackend fake;
    const TRect r{100, 50, 600, 400};
    auto t = Text("AB\n\nCCC");
    t->SetLineSpacing(15);
    EXPECT_EQ(t->GetTextBounds(r), (TRect{100, 50, 222, 50 + 3 * 100 - 15}));
    auto calls = DrawCalls(*t, r, fake);
    ASSERT_EQ(calls.size(), 5u); // the empty line draws nothing
    EXPECT_EQ(calls[0].Y, 50);
    EXPECT_EQ(calls[2].Y, 250); // two lines of 85 and 15 further down
    EXPECT_EQ(calls[2].Ch, "C");

    t->SetVertical(true); // columns from the right
    EXPECT_EQ(t->GetTextBounds(r), (TRect{600 - 285, 50, 600, 172}));
    calls = DrawCalls(*t, r, fake);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].X, 600);
    EXPECT_EQ(calls[2].X, 400);

    // Two lines of height 85 with a spacing of 15 are 185 high.
    auto two = Text("A\nB");
    two->SetLineSpacing(15);
    const TRect b = two->GetTextBounds(r);
    EXPECT_EQ(b.Bottom - b.Top, 185);
    EXPECT_EQ(two->GetTextHeight(), 85);
}

TEST(SimpleText, EdgeCasesOfOneLine) {
    TFixedTextBackend fake;
    const TRect r{100, 50, 400, 400};

    // An empty text shows the placeholder.
    auto empty = Text("");
    auto calls = DrawCalls(*empty, r, fake);
    std::string shown;
    for (const auto& c : calls) shown += c.Ch;
    EXPECT_EQ(shown, "未入力項目");
    EXPECT_EQ(empty->GetDisplayLines()->Text(), "未入力項目\r\n");

    // Justify in an empty rectangle acts as left.
    auto ab = Text("AB");
    ab->SetAlign(3);
    EXPECT_EQ(ab->GetTextBounds(TRect{100, 50, 100, 400}), (TRect{100, 50, 180, 135}));
    EXPECT_EQ(ab->GetTextBounds(TRect{100, 50, 400, 50}), (TRect{100, 50, 180, 135}));

    // A line longer than the rectangle stays one line: past the right edge, or squeezed.
    auto longLine = Text("ABCDEFGHIJKL"); // ink 500
    EXPECT_EQ(longLine->GetTextBounds(r), (TRect{100, 50, 600, 135}));
    longLine->SetAlign(3);
    EXPECT_EQ(longLine->GetTextBounds(r), (TRect{100, 50, 400, 135}));
    calls = DrawCalls(*longLine, r, fake);
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls.front().X, 98);
    EXPECT_EQ(calls.back().X, 360); // its ink ends at the right edge

    // A tab at index 2 is as wide as six "0" and is never drawn.
    auto tab = Text("ab\tc");
    calls = DrawCalls(*tab, r, fake);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].X, 100 + 84 + 6 * 42 - 2);

    // Character spacing comes after every character but the last ink; justify ignores it.
    auto abc = Text("ABC");
    const int plain = abc->GetTextBounds(r).Right;
    abc->SetCharSpacing(10);
    EXPECT_EQ(abc->GetTextBounds(r).Right, plain + 20);
    abc->SetAlign(3);
    const auto spaced = Points(DrawCalls(*abc, r, fake));
    abc->SetCharSpacing(0);
    EXPECT_EQ(Points(DrawCalls(*abc, r, fake)), spaced);
}

TEST(SimpleText, StaircasePlacesEachLineBetweenTwoAnchors) {
    TFixedTextBackend fake;
    struct Case {
        bool Vertical;
        int Diagonal;
        std::string Lines;
        std::vector<std::pair<int, int>> Ink; // of each line along the line direction
    };
    // "A", "BB", "CCC" have inks of 38, 80 and 122; a rectangle 1000 long along the lines.
    const Case cases[] = {
        {false, 1, "A\nBB\nCCC", {{961, 999}, {480, 560}, {0, 122}}},
        {false, 2, "A\nBB\nCCC", {{0, 38}, {439, 519}, {877, 999}}},
        {false, 3, "A\nBB\nCCC", {{0, 38}, {439, 519}, {877, 999}}},
        {false, 4, "A\nBB\nCCC", {{961, 999}, {480, 560}, {0, 122}}},
        {true, 2, "A\nBB\nCCC", {{961, 999}, {480, 560}, {0, 122}}},
        {true, 3, "A\nBB\nCCC", {{961, 999}, {480, 560}, {0, 122}}},
        {false, 2, "A", {{-1, 37}}}, // one line stands one unit before the first anchor
        // The middle line would cross the far edge: it is aligned to that edge instead.
        {false, 2, "A\nABCDEFGHIJKLMN\nC", {{0, 38}, {416, 1000}, {961, 999}}},
        {false, 7, "A\nBB\nCCC", {{0, 38}, {0, 80}, {0, 122}}}, // other values: left
    };
    for (const Case& c : cases) {
        auto t = Text(c.Lines);
        t->SetVertical(c.Vertical);
        t->SetDiagonalAlign(c.Diagonal);
        const TRect r = c.Vertical ? TRect{0, 0, 600, 1000} : TRect{0, 0, 1000, 600};
        const TRect b = t->GetTextBounds(r);
        const auto calls = DrawCalls(*t, r, fake);
        // The first character of each line starts its ink 2 units after its origin.
        std::vector<std::pair<int, int>> ink;
        size_t k = 0;
        for (int line = 0; line < t->Text()->Count(); ++line) {
            const int n = int(t->Text()->Strings(line).size());
            const int start = (c.Vertical ? calls[k].Y : calls[k].X) + 2;
            const int end = (c.Vertical ? calls[k + n - 1].Y : calls[k + n - 1].X) + 40;
            ink.emplace_back(start, end);
            k += size_t(n);
        }
        EXPECT_EQ(ink, c.Ink) << c.Vertical << " " << c.Diagonal << " " << c.Lines;
        int lo = 1 << 30, hi = -(1 << 30);
        for (auto [s, e] : c.Ink) lo = std::min(lo, s), hi = std::max(hi, e);
        EXPECT_EQ(c.Vertical ? b.Top : b.Left, lo);
        EXPECT_EQ(c.Vertical ? b.Bottom : b.Right, hi);
    }
}

TEST(SimpleText, TurnedTextIsTheStraightOutlineTurnedAboutTheCentre) {
    TFixedTextBackend fake;
    const TRect r{0, 0, 400, 100};
    for (bool vertical : {false, true}) {
        auto t = Text("AB\nC");
        t->SetVertical(vertical);
        TStroke straight;
        t->BuildOutlineStroke(&straight, r, false);
        ASSERT_EQ(straight.GetCount(), 12); // three ink boxes
        for (int angle : {90, 180, 270, 30}) {
            t->SetAngle(angle);
            TStroke turned;
            t->BuildOutlineStroke(&turned, r, false);
            ASSERT_EQ(turned.GetCount(), 12);
            // Every corner of the straight outline, turned about (200, 50), is a corner of the turned one.
            const double a = angle * std::numbers::pi / 180;
            for (int i = 0; i < 12; ++i) {
                const TPoint p = *straight.GetPoints(i);
                const double x = 200 + (p.X - 200) * std::cos(a) - (p.Y - 50) * std::sin(a);
                const double y = 50 + (p.X - 200) * std::sin(a) + (p.Y - 50) * std::cos(a);
                double best = 1e9;
                for (int j = 0; j < 12; ++j)
                    best = std::min(best, std::hypot(turned.GetPoints(j)->X - x, turned.GetPoints(j)->Y - y));
                EXPECT_LE(best, 2.0) << "vertical " << vertical << " angle " << angle << " corner " << i;
            }
        }
        t->SetAngle(0);
    }
}

TEST(SimpleText, ArchedTextFollowsTheArc) {
    TFixedTextBackend fake;
    // The chord (0, 200)-(1000, 200) with a bulge of 200: radius 725 about (500, 725); the arc runs
    // from 226.4 to 313.6 degrees. Characters stand on it turned by their angle + 90.
    const TRect r{0, 0, 1000, 400};
    const double s = std::atan2(-525.0, -500.0) * 180 / std::numbers::pi + 360; // 226.4
    auto own = [](const test::TTextCall& c) { return -c.Escapement / 10.0; };
    for (int align : {1, 3}) {
        auto t = Text("ABCDE");
        t->SetBulge(200);
        t->SetAlign(align);
        const auto calls = DrawCalls(*t, r, fake);
        ASSERT_EQ(calls.size(), 5u);
        // Symmetric about the top of the arc; the middle character upright.
        EXPECT_NEAR(own(calls[0]) + own(calls[4]), 2 * 360.0, 0.2) << align;
        EXPECT_NEAR(own(calls[2]), 360.0, 0.1) << align;
        // Half the ink of a character (19) at the inner radius 682 is 1.6 degrees.
        const double half = 19.0 / 682 * 180 / std::numbers::pi;
        if (align == 3) {
            EXPECT_NEAR(own(calls[0]) - 90, s + half, 0.2); // spread over the whole arc
        } else {
            // Centred: the line's own length on the arc (the ink of 5 characters, 206, at the
            // inner radius) is split evenly about the middle.
            EXPECT_NEAR(own(calls[0]) - 90, 270 - (206.0 / 682 * 180 / std::numbers::pi) / 2 + half, 0.2);
            EXPECT_GT(own(calls[0]) - 90, s + half);
        }
    }

    // No bars on arched text, and the canvas font is never underlined.
    auto t = Text("ABC");
    t->Font()->SetStyle(fsUnderline | fsStrikeOut);
    TStroke straight, arched;
    t->BuildOutlineStroke(&straight, r, true);
    EXPECT_EQ(straight.GetCount(), 5 * 4); // three boxes and two bars
    t->SetBulge(200);
    t->BuildOutlineStroke(&arched, r, true);
    EXPECT_EQ(arched.GetCount(), 3 * 4);
    for (const auto& c : DrawCalls(*t, r, fake)) EXPECT_EQ(c.Style & (fsUnderline | fsStrikeOut), 0);
    // A chord too short for an arc draws the text straight.
    TStroke flat;
    t->BuildOutlineStroke(&flat, TRect{0, 0, 0, 400}, false);
    EXPECT_EQ(flat.GetCount(), 3 * 4);
}

TEST(SimpleText, BarsSitAtTheDecorationOffsets) {
    TFixedTextBackend fake;
    // Without outline metrics: the underline at ascent (63) below the top, the strikeout at 3/4 of
    // the ascent (47); both one unit high, as long as the ink.
    const TRect r{0, 0, 400, 100};
    for (int angle : {0, 90}) {
        auto t = Text("AB");
        t->Font()->SetStyle(fsUnderline | fsStrikeOut);
        t->SetAngle(angle);
        TStroke s;
        t->BuildOutlineStroke(&s, r, true);
        ASSERT_EQ(s.GetCount(), 16) << angle;
        std::vector<TPoint> bars(s.GetPoints(8), s.GetPoints(8) + 8);
        if (angle == 90)
            for (TPoint& p : bars) p = TPoint{p.Y + 150, 250 - p.X}; // turned back about (200, 50)
        const std::vector<TPoint> expected = {{0, 63}, {79, 63}, {79, 63}, {0, 63},
                                              {0, 47}, {79, 47}, {79, 47}, {0, 47}};
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(bars[i].X, expected[i].X, 1) << angle << " " << i;
            EXPECT_NEAR(bars[i].Y, expected[i].Y, 1) << angle << " " << i;
        }
        TStroke none;
        t->BuildOutlineStroke(&none, r, false);
        EXPECT_EQ(none.GetCount(), 8);
    }
}

TEST(SimpleText, MeasuresOnceUntilAMeasuredPropertyChanges) {
    TFixedTextBackend fake;
    const TRect r{0, 0, 400, 300};
    struct Case {
        const char* What;
        std::function<void(TSimpleText&)> Change;
        bool Remeasures;
    };
    const Case cases[] = {
        {"Align", [](TSimpleText& t) { t.SetAlign(2); }, false},
        {"Angle", [](TSimpleText& t) { t.SetAngle(45); }, false},
        {"Bulge", [](TSimpleText& t) { t.SetBulge(100); }, false},
        {"LineSpacing", [](TSimpleText& t) { t.SetLineSpacing(30); }, false},
        {"DiagonalAlign", [](TSimpleText& t) { t.SetDiagonalAlign(2); }, false},
        {"CharSpacing", [](TSimpleText& t) { t.SetCharSpacing(5); }, true},
        {"Vertical", [](TSimpleText& t) { t.SetVertical(true); }, true},
        {"HanToZen", [](TSimpleText& t) { t.SetHanToZen(true); }, true},
        {"NumToKnj", [](TSimpleText& t) { t.SetNumToKnj(true); }, true},
        {"MinusExc", [](TSimpleText& t) { t.SetMinusExc(true); }, true},
        {"Font",
         [](TSimpleText& t) {
             TFont f;
             f.Assign(*t.Font());
             f.SetSize(30);
             t.SetFont(&f);
         },
         true},
        {"Text",
         [](TSimpleText& t) {
             TStringList l;
             l.SetText("AB\nCD");
             t.SetText(&l);
         },
         true},
    };
    for (const Case& c : cases) {
        auto t = Text("AB\nCE");
        t->GetTextBounds(r);
        const int first = fake.Measures;
        EXPECT_GT(first, 0);
        fake.Measures = 0;
        t->GetTextBounds(TRect{5, 5, 200, 200}); // another rectangle re-aligns only
        EXPECT_EQ(fake.Measures, 0) << c.What;
        c.Change(*t);
        t->GetTextBounds(r);
        EXPECT_EQ(fake.Measures > 0, c.Remeasures) << c.What;
        fake.Measures = 0;
    }
}

TEST(SimpleText, NotifiesOncePerChange) {
    auto t = Text("AB");
    int changes = 0;
    t->OnChange = [&](TObject*) { ++changes; };
    t->SetAlign(0);
    TStringList same;
    same.SetText("AB");
    t->SetText(&same);
    TFont sameFont;
    sameFont.Assign(*t->Font());
    t->SetFont(&sameFont);
    EXPECT_EQ(changes, 0);
    t->SetAlign(1);
    t->SetBulge(40);
    EXPECT_EQ(changes, 2);
    t->BeginUpdate();
    t->SetAngle(10);
    t->SetVertical(true);
    t->SetCharSpacing(3);
    EXPECT_EQ(changes, 2);
    t->EndUpdate();
    EXPECT_EQ(changes, 3);

    // Assignment notifies once per property that differs; the drawing colour stays.
    TSimpleText other;
    other.DrawColor = 0x123456;
    int otherChanges = 0;
    other.OnChange = [&](TObject*) { ++otherChanges; };
    other.Assign(t.get());
    EXPECT_EQ(otherChanges, 7); // text, font, align, vertical, spacing, bulge, angle
    EXPECT_EQ(other.DrawColor, TColor(0x123456));
    EXPECT_EQ(other.Text()->Text(), "AB\r\n");
    EXPECT_EQ(other.Angle(), 10);
}

TEST(SimpleText, DisplayLinesApplyTheConversions) {
    struct Case {
        bool HanToZen, NumToKnj, MinusExc;
        const char* Shown;
    };
    const Case cases[] = {
        {false, false, false, "03-1234 ２０２４"},     {true, false, false, "０３－１２３４ ２０２４"},
        {true, false, true, "０３-１２３４ ２０２４"}, {false, true, false, "03-1234 二〇二四"},
        {true, true, true, "〇三-一二三四 二〇二四"},
    };
    for (const Case& c : cases) {
        auto t = Text("03-1234 ２０２４");
        t->SetHanToZen(c.HanToZen);
        t->SetNumToKnj(c.NumToKnj);
        t->SetMinusExc(c.MinusExc);
        EXPECT_EQ(t->GetDisplayLines()->Strings(0), c.Shown);
        EXPECT_EQ(t->Text()->Strings(0), "03-1234 ２０２４");
    }
}

// The advances the engine lays a line out with equal HarfBuzz's shaping of it in the same face at
// the same size (24 points at 254 dpi: 85 pixels to the em).
TEST(SimpleText, AdvancesMatchHarfBuzz) {
    const std::string line = "日本語のテキスト、カナ。ABC gj";
    for (const auto& [face, file] :
         {std::pair<std::string, std::string>{"IPAGothic", "ipag.ttf"}, {"IPAPGothic", "ipagp.ttf"}}) {
        const std::string path = "/usr/share/fonts/opentype/ipafont-gothic/" + file;
        const std::string cmd = "hb-shape --font-size=85 --no-glyph-names --no-clusters --features=-kern '" +
                                path + "' '" + line + "'";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        ASSERT_EQ(pclose(pipe), 0) << cmd;
        // "[3039+85|3477+85|...]": each glyph's advance follows its "+".
        std::vector<int> hb;
        for (size_t i = out.find('+'); i != std::string::npos; i = out.find('+', i + 1))
            hb.push_back(std::atoi(out.c_str() + i + 1));

        TSimpleText t;
        t.Font()->SetName(face);
        t.Font()->SetSize(24);
        TCanvas* c = TextMeasureBitmap()->Canvas();
        t.PrepareCanvasFont(c);
        TCharLayout l;
        BuildCharLayout(c, l, line, 0, 0, 0);
        std::vector<int> ours;
        for (const TABC& a : l.ABC) ours.push_back(a.abcA + a.abcB + a.abcC);
        EXPECT_EQ(ours, hb) << face << ": " << out;
    }
}

} // namespace
} // namespace pemtrix
