// The year/month heading: its captions (the era rule across April and May 2019 included), fitting
// to content, the picture-font string, and how it is stored.
#include "calendar/ULOYearMonth.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/objtest.h"
#include "tests/document/textfixture.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

std::unique_ptr<TLOYearMonth> MakeHeading(int Year, int Month) {
    RegisterCalendarOnce();
    auto h = std::make_unique<TLOYearMonth>(nullptr);
    h->SetYear(Year);
    h->SetMonth(Month);
    return h;
}

QImage Painted(TLOYearMonth& H, int W, int Ht) {
    QImage img(W, Ht, QImage::Format_RGB32);
    img.fill(Qt::white);
    TCanvas c(&img);
    H.PaintTo(&c);
    c.ReleaseHandle();
    return img;
}

} // namespace

TEST(YearMonthHeading, Captions) {
    struct Case {
        bool isYear;
        int yearStyle, monthStyle, year, month, origin;
        bool kanji;
        const char *header, *footer, *caption;
    } cases[] = {
        {true, 0, 0, 2002, 1, 0, false, "", "", "2002"},
        {true, 1, 0, 2005, 1, 0, false, "", "", "05"},
        {true, 1, 0, 2000, 3, 0, false, "", "年", "00年"},
        {true, 2, 0, 2002, 1, 0, false, "", "", "14"},
        // The era in force for the month shown: 平成 to April 2019, 令和 from May.
        {true, 2, 0, 2019, 4, 0, false, "", "", "31"},
        {true, 2, 0, 2019, 5, 0, false, "", "", "1"},
        {true, 2, 0, 2019, 4, 1, false, "", "", "1"},
        {true, 2, 0, 2027, 1, 0, false, "", "年", "9年"},
        {true, 2, 0, 2027, 1, 0, false, "平成", "年", "令和9年"},
        {true, 2, 0, 2019, 4, 0, false, "令和", "年", "平成31年"},
        {true, 2, 0, 2019, 5, 0, true, "平成", "年", "令和一年"},
        {true, 0, 0, 2027, 1, 0, false, "平成", "", "平成2027"}, // another style keeps its header
        {true, 0, 0, 2002, 12, 1, false, "", "", "2003"},
        {true, 0, 0, 2010, 1, 0, true, "", "", "二０一０"},
        {false, 0, 7, 2002, 6, 0, false, "", "", "水無月"},
        {false, 0, 0, 2002, 6, 0, false, "", "月", "6月"},
        {false, 0, 8, 2002, 6, 0, false, "", "", "6"},
        {false, 0, 1, 2002, 9, 0, false, "", "", "September"},
        {false, 0, 6, 2002, 12, 1, false, "", "", "JAN"},
        {false, 0, 0, 2002, 10, 0, true, "", "", "一０"},
    };
    for (const Case& c : cases) {
        auto h = MakeHeading(c.year, c.month);
        h->SetIsYear(c.isYear);
        h->SetYearStyle(c.yearStyle);
        h->SetMonthStyle(c.monthStyle);
        h->SetMonthOrigin(c.origin);
        h->SetKanji(c.kanji);
        h->SetHeaderText(c.header);
        h->SetFooterText(c.footer);
        EXPECT_EQ(h->GetCaption(), c.caption) << c.year << "-" << c.month << " style " << c.yearStyle;
        EXPECT_EQ(h->YearStyle(), c.yearStyle); // the stored style never changes
    }
}

TEST(YearMonthHeading, FitsToItsContent) {
    // A month picture of 180 x 90 pixels at 180 dpi is 254 x 127 tenths of a millimetre.
    auto h = MakeHeading(2002, 3);
    h->SetIsYear(false);
    h->SetYMStyle(1);
    std::vector<std::pair<int, int>> asked;
    h->MonthPictureHook = [&](int set, int month, TPicture* p) {
        asked.emplace_back(set, month);
        FillPicture(p, 180, 90, clRed);
    };
    h->SetPicNum(2);
    h->SetMonthOrigin(1);
    h->FitToContent();
    EXPECT_EQ((std::vector<int>{h->Width(), h->Height()}), (std::vector<int>{254, 127}));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_TRUE(h->KeepAspect());
    // A year heading has no month picture: unchanged (and then at least 30 x 30).
    auto y = MakeHeading(2002, 3);
    y->SetYMStyle(1);
    y->MonthPictureHook = h->MonthPictureHook;
    y->SetLogBounds({0, 0, 100, 20});
    y->FitToContent();
    EXPECT_EQ((std::vector<int>{y->Width(), y->Height()}), (std::vector<int>{100, 30}));

    // Glyphs: the sum of the widths and the largest height.
    auto p = MakeHeading(2002, 3);
    p->SetYMStyle(2);
    p->PictureFontHook = [](int, const std::string& ch, TPicture* pic) {
        if (ch != "x") FillPicture(pic, 90, ch == "2" ? 180 : 90, clBlue);
    };
    p->SetFooterText("x"); // no glyph: no width
    p->FitToContent();
    EXPECT_EQ((std::vector<int>{p->Width(), p->Height()}), (std::vector<int>{508, 254})); // 360 x 180
    EXPECT_FALSE(p->KeepAspect());

    // Text: the rectangle the caption covers; small ones become 30 x 30.
    TFixedTextBackend text;
    auto t = MakeHeading(2002, 3);
    t->SetLogBounds({0, 0, 1000, 1000});
    t->FitToContent(); // "2002" at 9 points: lines of 32, four characters of 12 ink a 16 step
    EXPECT_EQ((std::vector<int>{t->Width(), t->Height()}), (std::vector<int>{60, 32}));
    t->Font()->SetSize(1);
    t->FitToContent();
    EXPECT_EQ((std::vector<int>{t->Width(), t->Height()}), (std::vector<int>{30, 30}));
    t->SetYMStyle(5);
    t->FitToContent();
    EXPECT_EQ((std::vector<int>{t->Width(), t->Height()}), (std::vector<int>{300, 200}));
}

// The picture-font string fills the heading's width or height, whichever limits it, centred the
// other way, glyph after glyph.
TEST(YearMonthHeading, PictureFontStringIsLaidOutInTheRectangle) {
    auto h = MakeHeading(2002, 3);
    h->SetIsYear(false);
    h->SetYMStyle(2);
    h->SetFooterText("月");
    std::vector<std::string> asked;
    h->PictureFontHook = [&](int font, const std::string& ch, TPicture* p) {
        asked.push_back(ch);
        EXPECT_EQ(font, 4);
        FillPicture(p, 100, 100, ch == "3" ? clRed : clBlue);
    };
    h->SetPicStrNum(4);
    h->SetLogBounds({0, 0, 400, 100}); // the height limits: 200 wide from x = 100
    QImage img = Painted(*h, 400, 100);
    EXPECT_EQ(asked, (std::vector<std::string>{"3", "月"}));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(105, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(195, 95), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(205, 50), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(305, 50), QColor(Qt::white));

    h->SetLogBounds({0, 0, 100, 400}); // the width limits: 50 high from y = 175
    img = Painted(*h, 100, 400);
    EXPECT_EQ(img.pixelColor(25, 170), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(25, 180), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(75, 220), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(75, 230), QColor(Qt::white));

    // Only the first ten characters are laid out.
    asked.clear();
    h->SetHeaderText("ABCDEFGHIJKL");
    Painted(*h, 100, 400);
    EXPECT_EQ(asked.size(), 10u);
}

TEST(YearMonthHeading, TextIsDrawnInItsFontAndColour) {
    auto h = MakeHeading(2002, 3);
    h->SetLogBounds({0, 0, 400, 200});
    h->Font()->SetSize(30);
    h->Font()->SetColor(clRed);
    const QImage img = Painted(*h, 400, 200);
    int red = 0, top = 200, bottom = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 60) {
                ++red;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(red, 200);
    // The line is centred down the heading.
    EXPECT_NEAR((top + bottom) / 2.0, 100, 20);
}

TEST(YearMonthHeading, StoredWithItsDefaultsLeftOut) {
    auto h = MakeHeading(2002, 3);
    std::string bytes = StreamBytes(h.get());
    for (const char* key : {"Align", "Vertical", "Kanji", "LineCenter", "IsYear", "Transparent", "HeaderText",
                            "FooterText", "CharSpacing"})
        EXPECT_EQ(bytes.find(key), std::string::npos) << key;
    for (const char* key : {"YMStyle", "PicNum", "YearStyle", "MonthStyle", "MonthOrigin"})
        EXPECT_NE(bytes.find(key), std::string::npos) << key;
    h->SetIsYear(false);
    h->SetAlign(2);
    h->SetHeaderText("第");
    h->SetConnectNo(4);
    h->Font()->SetName("ＭＳ 明朝");
    std::unique_ptr<TLOYearMonth> back = RoundTrip(h.get(), &bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->IsYear());
    EXPECT_EQ(back->Align(), 2);
    EXPECT_EQ(back->HeaderText(), "第");
    EXPECT_EQ(back->ConnectNo(), 4);
    EXPECT_EQ(back->Font()->Name(), "ＭＳ 明朝");
}
