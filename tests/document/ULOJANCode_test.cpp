// JAN codes: the check digit, completion and validity; the drawn codes read back by zbarimg at
// several module widths and turned; quiet zones, guards, the digit row, the frame; what is not a
// code draws nothing; the object's stored form and its digit colour.
#include "document/UJANCode.h"
#include "document/objects/ULOJANCode.h"
#include "objtest.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pemtrix {
namespace {

using test::PaintOnImage;

TEST(JanCode, CheckDigitsCompletionAndValidity) {
    const std::pair<const char*, int> checks[] = {
        {"490123456789", 4}, {"4901234", 7},  {"1234567", 0},        {"4901234567890", 4},
        {"12345", -1},       {"123456", -1},  {"49012345678", -1}, // 11: EAN-13 needs twelve
        {"4901234A", 7},     {"49012X4", -1}, {"49012345678X9", -1}, {"0000000", 0},
    };
    for (auto [code, check] : checks) EXPECT_EQ(JanCheckDigit(code), check) << code;
    const std::pair<const char*, const char*> normal[] = {
        {"490123456789", "4901234567894"},
        {"4901234567890", "4901234567894"},
        {"4901234", "49012347"},
        {"49012345", "49012347"},
        {"12345", ""},
        {"49012345678901", ""},
        {"49012A4", ""},
    };
    for (auto [code, out] : normal) EXPECT_EQ(JanNormalize(code), out) << code;
    for (const char* ok : {"4901234567894", "49012347", "96385074"}) EXPECT_TRUE(JanIsValid(ok)) << ok;
    for (const char* bad : {"490123456789", "4901234567890", "49012346", "4901234567894 ", "", "4901234A"})
        EXPECT_FALSE(JanIsValid(bad)) << bad;
}

std::unique_ptr<TLOJANCode> Code(const std::string& digits, const TRect& r) {
    test::RegisterObjectsOnce();
    auto j = std::make_unique<TLOJANCode>(nullptr);
    j->SetJANCode(digits);
    j->SetLogBounds(r);
    j->Font()->SetName("IPAGothic");
    j->Font()->SetSize(8);
    return j;
}

// zbarimg's reading of the image, "" when it finds no code.
std::string Decode(const QImage& img) {
    const std::string file = test::ScratchDir() + "/code.png";
    img.save(QString::fromStdString(file));
    int rc = -1;
    std::string out = test::RunProgram({"zbarimg", "-q", "--raw", file}, &rc);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // The last line is the symbol (the tool may report its session bus before it).
    const size_t nl = out.rfind('\n');
    return nl == std::string::npos ? out : out.substr(nl + 1);
}

TEST(JanCode, DrawnCodesDecodeToTheirDigits) {
    struct Case {
        const char* Digits;
        int Module; // units per module
        int Angle;
        bool Frame;
        bool Numbers;
    };
    const Case cases[] = {
        {"4901234567894", 2, 0, false, true}, {"4901234567894", 3, 90, false, true},
        {"4512345678906", 4, 0, true, true},  {"4512345678906", 3, 0, false, false},
        {"49012347", 3, 0, false, true},      {"49012347", 2, 90, true, false},
        {"96385074", 4, 270, false, true},
    };
    for (const Case& c : cases) {
        const int modules = std::strlen(c.Digits) == 13 ? 109 : 81;
        const int inset = c.Frame ? 10 : 0;
        const int w = modules * c.Module + 2 * inset, h = 60 * c.Module;
        // Drawn with white space around it: the code's own quiet zone is 7 modules, the standard's 11.
        const int side = std::max(w, h) + 40 * c.Module;
        auto j =
            Code(c.Digits, TRect{(side - w) / 2, (side - h) / 2, (side - w) / 2 + w, (side - h) / 2 + h});
        j->SetShowFrame(c.Frame);
        j->SetShowNumber(c.Numbers);
        j->SetAngle(c.Angle);
        const QImage img = PaintOnImage(j.get(), side, side);
        EXPECT_EQ(Decode(img), c.Digits) << c.Digits << " module " << c.Module << " angle " << c.Angle;
    }
}

TEST(JanCode, QuietZonesGuardsDigitRowAndFrame) {
    // EAN-13 at 4 units a module in (0, 0, 436, 200): modules 0..6 quiet, 7..9 the start guard.
    auto j = Code("4901234567894", TRect{0, 0, 436, 200});
    const QImage img = PaintOnImage(j.get(), 436, 220);
    auto dark = [&](int x, int y) { return img.pixelColor(x, y).lightness() < 100; };
    for (int m = 0; m < 7; ++m) EXPECT_FALSE(dark(m * 4 + 2, 20)) << m;
    EXPECT_TRUE(dark(7 * 4 + 2, 20));
    EXPECT_FALSE(dark(8 * 4 + 2, 20));
    EXPECT_TRUE(dark(9 * 4 + 2, 20));
    for (int m = 102; m < 109; ++m) EXPECT_FALSE(dark(m * 4 + 2, 20)) << m;
    // The first digit stands under the quiet zone, left of the start guard.
    bool digit = false;
    for (int x = 0; x < 28; ++x)
        for (int y = 150; y < 200; ++y) digit = digit || dark(x, y);
    EXPECT_TRUE(digit);
    // Guard bars reach halfway into the digit row, data bars stop above it.
    auto bottomOf = [&](int x) {
        int y = 20;
        while (y < 199 && dark(x, y + 1)) ++y;
        return y;
    };
    const int guard = bottomOf(7 * 4 + 1), data = bottomOf(10 * 4 + 14); // a bar of digit 9's L pattern
    const int row = 200 - data;
    EXPECT_GT(guard, data + row / 3);
    EXPECT_LT(guard, 199);
    // Without digits every bar reaches the bottom.
    j->SetShowNumber(false);
    const QImage bare = PaintOnImage(j.get(), 436, 220);
    EXPECT_LT(bare.pixelColor(7 * 4 + 1, 199).lightness(), 100);

    // The frame: 3 units of black inside the rectangle, the code 10 units inside.
    auto f = Code("49012347", TRect{0, 0, 20 + 81 * 3, 150});
    f->SetShowFrame(true);
    f->SetShowNumber(false);
    const QImage framed = PaintOnImage(f.get(), 300, 160);
    for (int x : {0, 1, 2}) EXPECT_LT(framed.pixelColor(x, 75).lightness(), 100) << x;
    EXPECT_GT(framed.pixelColor(3, 75).lightness(), 200);
    EXPECT_GT(framed.pixelColor(10 + 7 * 3 - 1, 75).lightness(), 200); // the quiet zone
    EXPECT_LT(framed.pixelColor(10 + 7 * 3 + 1, 75).lightness(), 100); // the start guard
}

TEST(JanCode, WhatIsNoCodeDrawsNothing) {
    for (const char* digits : {"", "490123456789", "49012345678945", "49012A47", "4901234567 94"}) {
        auto j = Code(digits, TRect{10, 10, 300, 110});
        QImage img(320, 130, QImage::Format_RGB32);
        img.fill(Qt::gray);
        TCanvas c(&img);
        j->PaintTo(&c);
        c.ReleaseHandle();
        int other = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) other += img.pixelColor(x, y) != QColor(Qt::gray);
        EXPECT_EQ(other, 0) << "\"" << digits << "\"";
    }
}

TEST(JanCode, ObjectStreamColourAndGeometry) {
    auto j = Code("4901234567894", TRect{0, 0, 327, 120});
    TLOJANCode fresh(nullptr);
    EXPECT_EQ(fresh.LogRect(), (TRect{0, 0, 300, 100}));
    EXPECT_TRUE(fresh.ShowNumber());
    j->SetAngle(450); // kept as given
    j->SetShowFrame(true);
    auto back = test::RoundTrip(j.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Angle(), 450);
    EXPECT_EQ(back->JANCode(), "4901234567894");
    EXPECT_TRUE(back->ShowFrame());
    TRect b;
    back->GetLogBounds(b);
    EXPECT_EQ(b, (TRect{103, -103, 223, 224})); // a quarter turn about (163, 60)
    EXPECT_TRUE(back->HitTest({163, 200}));
    EXPECT_FALSE(back->HitTest({20, 60}));

    // The pen colour colours the digits; the bars stay black.
    auto red = Code("4901234567894", TRect{0, 0, 327, 120});
    TColorSpec spec;
    test::SetSolid(&spec, clRed);
    GetDOInterface<IDOPenColor>(red.get())->SetPenColor(&spec);
    EXPECT_EQ(red->Font()->Color(), TColor(clRed));
    const QImage img = PaintOnImage(red.get(), 340, 130);
    int reds = 0, blacks = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            reds += c.red() > 200 && c.green() < 80;
            blacks += c.lightness() < 40;
        }
    EXPECT_GT(reds, 50);
    EXPECT_GT(blacks, 2000);
}

} // namespace
} // namespace pemtrix
